#include "features/upgrades/upgrade_explanation.h"

#include "features/shared/page_parts.h"
#include "widgets/vyn_animated_number.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_text.h"

#include <QBoxLayout>

#include <cmath>

namespace vyn {

using namespace upgrades_ui;

namespace {

// An icon in `color` beside a caption in that colour and the text under it.
QWidget *infoRow(const QString &icon, QRgb color, const QString &label, const QString &text) {
    auto *box = new QWidget;
    auto *line = row(box, 10);
    line->addWidget(iconLabel(icon, 18, color), 0, Qt::AlignTop);
    auto *texts = new QWidget;
    auto *textColumn = column(texts, 3);
    VynText *caption = plainText(label, 10, 800, color);
    caption->setFont(VynTheme::font(10, 800, 0.7));
    textColumn->addWidget(caption);
    textColumn->addWidget(plainText(text, 12, 400, VynTheme::secondaryText));
    line->addWidget(texts, 1);
    return box;
}

QWidget *gainIndicator(const UpgradeRecommendation &recommendation, const UpgradesTimings &timings) {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("gain-indicator"));
    auto *layout = column(box, 6);
    auto *head = new QWidget;
    auto *headRow = row(head, 10);
    headRow->addWidget(iconLabel(QStringLiteral("show_chart"), 18, VynTheme::accent));
    headRow->addWidget(plainText(recommendation.gainPercent ? QStringLiteral("Ganho pelo benchmark do catálogo")
                                                            : recommendation.benefit,
                                 12, 700, VynTheme::text),
                       1);
    if (const std::optional<int> gain = recommendation.gainPercent) {
        headRow->addWidget(new VynAnimatedNumber(
            *gain,
            [](QWidget *previous, double current) -> QWidget * {
                auto *label = static_cast<VynText *>(previous);
                if (!label) {
                    label = plainText({}, 14, 900, VynTheme::accent);
                    label->setWordWrap(false);
                }
                label->setText(QStringLiteral("+") + QString::number(std::lround(current)) + QStringLiteral("%"));
                return label;
            },
            timings.gain));
        layout->addWidget(head);
        layout->addWidget(new FillBar(*gain / 100.0, 5, VynTheme::accent, timings.gain));
    } else {
        layout->addWidget(head);
    }
    layout->addWidget(plainText(recommendation.reason, 12, 400, VynTheme::mutedText));
    return box;
}

} // namespace

UpgradeExplanation::UpgradeExplanation(const UpgradeRecommendation &recommendation, const QString &message,
                                       const QString &compatibilityText, bool expanded,
                                       const UpgradesTimings &timings, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("upgrade-explanation"));
    auto *header = new QWidget;
    auto *headRow = row(header, 10);
    headRow->addWidget(iconLabel(QStringLiteral("insights"), 18, VynTheme::accent));
    VynText *title = plainText(recommendation.gainPercent ? QStringLiteral("Ganho calculado com o benchmark do catálogo")
                                                          : recommendation.benefit,
                               13, 800, VynTheme::text);
    title->setWordWrap(false);
    title->setElided(true);
    headRow->addWidget(title, 1);

    auto *body = new QWidget;
    auto *bodyColumn = column(body, 12);
    bodyColumn->setContentsMargins(0, 12, 0, 0);
    bodyColumn->addWidget(infoRow(QStringLiteral("price_check"), VynTheme::secondaryText,
                                  QStringLiteral("Escolha dinâmica"), message));
    bodyColumn->addWidget(gainIndicator(recommendation, timings));
    bodyColumn->addWidget(
        infoRow(QStringLiteral("rule"), VynTheme::warning, QStringLiteral("Compatibilidade"), compatibilityText));

    fold_ = new FoldingPanel(header, body, expanded, timings.chevronTurn, timings.fold);
    fold_->setOnToggled([this](bool now) { Q_EMIT toggled(now); });
    VynPanel::Options options;
    options.padding = QMargins(14, 14, 14, 14);
    options.color = VynTheme::color(VynTheme::barSurface);
    options.hoverable = true;
    options.onTap = [fold = fold_] { fold->toggle(); };
    column(this)->addWidget(new VynPanel(fold_, options));
}

bool UpgradeExplanation::isExpanded() const {
    return fold_->isExpanded();
}

} // namespace vyn
