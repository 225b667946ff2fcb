/*
 * Builds the fixed grid of four cards that explain how the screen checks and repairs Windows.
 * methodCard puts an icon beside a bold title and muted text inside a padded VynPanel. The
 * constructor adds the four cards in a fixed order to one VynCardGrid and holds that grid in a
 * margin-free layout.
 */
#include "features/integrity/integrity_method_grid.h"

#include "features/shared/page_parts.h"
#include "widgets/vyn_card_grid.h"
#include "widgets/vyn_kit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vyn {

namespace {

// In QRgb form and used only by the DISM card. The other three cards take their colours from
// VynTheme.
constexpr QRgb methodBlue = 0xFF75A7D8;

QWidget *methodCard(const QString &iconName, const QString &title, const QString &text, QRgb color) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The icon is aligned to the top so it stays beside the title when the text wraps onto several
    // lines.
    row->addWidget(iconLabel(iconName, 24, color), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(plainText(title, 14, 800, VynTheme::text));
    texts->addWidget(plainText(text, 12.5, 500, VynTheme::mutedText));
    // The stretch keeps the title and text at the top when the card is taller than its content.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    VynPanelOptions options;
    options.padding = QMargins(16, 16, 16, 16);
    return new VynPanel(content, options);
}

} // namespace

IntegrityMethodGrid::IntegrityMethodGrid(QWidget *parent)
    : QWidget(parent)
    , grid_(new VynCardGrid({}, {{1000, 4}, {620, 2}, {0, 1}}, 12, VynCardGridHeight::row, VynCardGridSizing::tiles())) {
    setObjectName(QStringLiteral("integrity-method-grid"));
    grid_->addCard(methodCard(QStringLiteral("package_box"), QStringLiteral("DISM ScanHealth"),
                              QStringLiteral("Examina o repositório usado para manter e recuperar o Windows."),
                              methodBlue));
    grid_->addCard(methodCard(QStringLiteral("policy"), QStringLiteral("SFC VerifyOnly"),
                              QStringLiteral("Confere a integridade dos arquivos protegidos sem repará-los."),
                              VynTheme::accent));
    grid_->addCard(methodCard(QStringLiteral("monitor_heart_outlined"), QStringLiteral("Análise VYN independente"),
                              QStringLiteral("Cruza discos, eventos críticos, alertas de hardware e reinicialização "
                                             "pendente."),
                              VynTheme::warmAccent));
    grid_->addCard(methodCard(QStringLiteral("build_circle_outlined"), QStringLiteral("Reparo somente após confirmação"),
                              QStringLiteral("DISM e SFC só alteram o Windows depois do botão, da confirmação e do "
                                             "UAC."),
                              VynTheme::success));
    // Adding grid_ to this layout makes it a child of this widget, and the zero margins leave the
    // spacing to the parent's layout.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
}

} // namespace vyn
