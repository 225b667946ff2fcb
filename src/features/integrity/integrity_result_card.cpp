/*
 * Shows one IntegrityCheckResult as a card. Two static switches map the status to a badge label
 * and a colour. That colour then tints the badge, the summary line and the card's border. The
 * collapsible technical details are built only for a non-empty output, so toggle_ and details_
 * stay null otherwise.
 */
#include "features/integrity/integrity_result_card.h"

#include "features/shared/page_parts.h"
#include "widgets/vyn_kit.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vyn {

QString IntegrityResultCard::badgeText(IntegrityCheckStatus status) {
    switch (status) {
    case IntegrityCheckStatus::healthy:
        return QStringLiteral("Aprovado");
    case IntegrityCheckStatus::attention:
        return QStringLiteral("Atenção");
    case IntegrityCheckStatus::unavailable:
        return QStringLiteral("Indisponível");
    case IntegrityCheckStatus::error:
        return QStringLiteral("Falhou");
    }
    // This fallback is reached only by a value outside the four named statuses, and it gives an
    // empty label.
    return {};
}

QRgb IntegrityResultCard::statusColor(IntegrityCheckStatus status) {
    switch (status) {
    case IntegrityCheckStatus::healthy:
        return VynTheme::success;
    case IntegrityCheckStatus::attention:
        return VynTheme::warning;
    case IntegrityCheckStatus::unavailable:
        return VynTheme::mutedText;
    case IntegrityCheckStatus::error:
        return VynTheme::error;
    }
    // Such an unnamed status gets the same muted colour as unavailable.
    return VynTheme::mutedText;
}

IntegrityResultCard::IntegrityResultCard(const IntegrityCheckResult &result, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("integrity-result-card"));
    // Through this dynamic property, code that holds only the widget can read property("checkId")
    // to learn which check it shows.
    setProperty("checkId", result.id);
    const QRgb color = statusColor(result.status);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(plainText(result.title, 15, 800, VynTheme::text));
    texts->addWidget(plainText(result.description, 12.5, 500, VynTheme::mutedText));
    head->addLayout(texts, 1);
    // The badge is aligned to the top so it stays level with the title when the description wraps.
    head->addWidget(new VynStatusBadge(badgeText(result.status), VynTheme::color(color)), 0, Qt::AlignTop);
    column->addLayout(head);
    addGap(column, 10);
    column->addWidget(plainText(result.summary, 13, 700, color));

    if (!result.output.isEmpty()) {
        addGap(column, 10);
        toggle_ = new QPushButton(QStringLiteral("DETALHES TÉCNICOS"));
        VynTheme::setButtonKind(toggle_, VynButtonKind::text);
        toggle_->setObjectName(QStringLiteral("integrity-details-toggle"));
        toggle_->setCursor(Qt::PointingHandCursor);
        auto *chevron = new TurningChevron(16);
        auto *toggleRow = new QHBoxLayout;
        toggleRow->setSpacing(4);
        toggleRow->addWidget(toggle_);
        toggleRow->addWidget(chevron);
        toggleRow->addStretch(1);
        column->addLayout(toggleRow);

        VynText *output = plainText(result.output, 12, 400, VynTheme::secondaryText);
        // setFont replaces the font plainText gave the output with the system's fixed-width font
        // at 12 px, so the columns of tool output line up.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(12);
        output->setFont(mono);
        // Makes the output selectable with the mouse but not editable.
        output->setTextInteractionFlags(Qt::TextSelectableByMouse);
        VynPanelOptions inset;
        inset.color = VynTheme::color(VynTheme::background);
        inset.borderColor = VynTheme::color(VynTheme::border);
        inset.padding = QMargins(12, 10, 12, 10);
        details_ = new VynPanel(output, inset);
        details_->setObjectName(QStringLiteral("integrity-details"));
        // The details start hidden, which matches the chevron's starting turn of 0.
        details_->setVisible(false);
        addGap(column, 6);
        column->addWidget(details_);
        // Visibility is flipped first and then read back, so the chevron follows the new state:
        // turn 1 while the details are open, 0 while they are closed.
        connect(toggle_, &QPushButton::clicked, this, [this, chevron] {
            details_->setVisible(!details_->isVisible());
            chevron->setTurn(details_->isVisible() ? 1 : 0);
        });
    }

    VynPanelOptions options;
    // The border uses the status colour at 38 % opacity.
    options.borderColor = VynTheme::withOpacity(color, 0.38);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VynPanel(content, options));
}

} // namespace vyn
