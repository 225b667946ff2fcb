/*
 * Decides and draws the deal's price state, plus the warning card shown when the budget falls
 * short. referencePrice and isShort form the one test the summary uses: with no best offer, the
 * budget is compared with the lowest exact offer or, failing that, the planned minimum. A short
 * budget adds an UpgradeBudgetGapCard that slides in through Reveal. Its adjust request is
 * forwarded as budgetAdjusted, and the refresh button emits refreshRequested. The gap card paints
 * its own glowing gradient background.
 */
#include "features/upgrades/upgrade_price_summary.h"

#include "features/shared/page_parts.h"
#include "services/store/money_text.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_label.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vyn {

using namespace upgrades_ui;

// A found offer means the budget is never short. Example: no offer, budget 1500 and lowest offer
// 1800 gives true; the same budget against a planned minimum of 1200 gives false.
bool UpgradePriceSummary::isShort(const PriceSummaryInputs &inputs) {
    return !inputs.offer && inputs.budget < referencePrice(inputs);
}

double UpgradePriceSummary::referencePrice(const PriceSummaryInputs &inputs) {
    return inputs.lowestOffer ? inputs.lowestOffer->price : double(inputs.minPrice);
}

UpgradePriceSummary::UpgradePriceSummary(const PriceSummaryInputs &inputs, const UpgradesTimings &timings,
                                         QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("upgrade-price-summary"));
    // Computed once, so the label, the shortfall line and the gap card all measure against the
    // same price.
    const double value = referencePrice(inputs);
    const bool isShortNow = isShort(inputs);

    auto *texts = new QWidget;
    auto *textColumn = column(texts, 6);
    // Three label cases: a best price, a short budget, or no price read while the budget would
    // still reach the reference.
    if (inputs.offer)
        textColumn->addWidget(new VynLabel(QStringLiteral("MELHOR PREÇO AGORA"), VynTheme::color(VynTheme::secondaryText)));
    else
        textColumn->addWidget(new VynLabel(isShortNow ? QStringLiteral("ORÇAMENTO INSUFICIENTE")
                                                      : QStringLiteral("PREÇO NÃO LIDO"),
                                           VynTheme::color(VynTheme::warning)));
    if (inputs.offer) {
        // The best price counts up, drawn in full text colour only when highlighted.
        QWidget *price = moneyCounter(inputs.offer->price, timings.dealPrice, 30, 900,
                                      inputs.highlight ? VynTheme::text : VynTheme::secondaryText);
        price->setObjectName(QStringLiteral("deal-best-price"));
        textColumn->addWidget(price);
    } else {
        textColumn->addWidget(plainText(isShortNow ? QStringLiteral("Este upgrade começa em ") + groupedMoneyText(value)
                                                   : QStringLiteral("Abra as lojas abaixo para conferir manualmente."),
                                        17, 800, VynTheme::text));
    }
    if (inputs.blocked)
        textColumn->addWidget(new VynStatusBadge(QStringLiteral("NÃO COMPATÍVEL COM SUA PLACA-MÃE"),
                                                 VynTheme::color(VynTheme::error), vynIcon(QStringLiteral("cancel"))),
                              0, Qt::AlignLeft);
    // With an offer, the accepted maximum shown is the budget plus 100, so a budget of 1500 shows
    // 1600. When short, a budget of 1500 against a reference of 1800 shows 300 missing.
    QString line;
    if (inputs.offer)
        line = inputs.offer->store + QStringLiteral(" · orçamento ") + groupedMoneyText(inputs.budget) +
               QStringLiteral(" · máximo aceito ") + groupedMoneyText(inputs.budget + 100);
    else if (isShortNow)
        line = QStringLiteral("Orçamento atual ") + groupedMoneyText(inputs.budget) + QStringLiteral(" · faltam ") +
               groupedMoneyText(value - inputs.budget);
    else
        line = QStringLiteral("Faixa planejada: ") + groupedMoneyText(inputs.minPrice) + QStringLiteral("–") +
               groupedMoneyText(inputs.maxPrice);
    textColumn->addWidget(plainText(line, 11, 500, VynTheme::mutedText));
    if (isShortNow) {
        auto *gap = new UpgradeBudgetGapCard(inputs.budget, value, timings);
        // The card asks for the reference price as the new budget, and this widget re-emits it
        // unchanged as budgetAdjusted.
        connect(gap, &UpgradeBudgetGapCard::adjustRequested, this, &UpgradePriceSummary::budgetAdjusted);
        // The card enters over timings.gapCard with an OutBack curve, rising 12 px, after a 6 px
        // gap.
        RevealOptions entrance;
        entrance.duration = timings.gapCard;
        entrance.curve = QEasingCurve::OutBack;
        entrance.slidePixels = 12;
        addGap(textColumn, 6);
        textColumn->addWidget(new Reveal(gap, entrance));
    }

    QPushButton *refresh = outlinedButton(QStringLiteral("ATUALIZAR PREÇOS"), QStringLiteral("refresh_rounded"),
                                          [this] { Q_EMIT refreshRequested(); });
    refresh->setObjectName(QStringLiteral("refresh-upgrade-prices"));
    // Texts and refresh button sit side by side from 650 px wide and stack below that, 16 px
    // apart.
    column(this)->addWidget(textsAndButton(texts, refresh, sideBySideFrom, 16));
}

// --- budget gap card ---

double UpgradeBudgetGapCard::fillOf(double budget, double price) {
    // A price at or below zero gives an empty bar rather than a division by zero. A budget of 1500
    // against 1800 fills about 0.83, and a budget above the price fills the whole bar.
    return price > 0 ? std::clamp(budget / price, 0.0, 1.0) : 0.0;
}

UpgradeBudgetGapCard::UpgradeBudgetGapCard(double budget, double price, const UpgradesTimings &timings,
                                           QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("budget-gap-card"));
    auto *layout = column(this, 10);
    layout->setContentsMargins(14, 14, 14, 14);
    auto *head = new QWidget;
    auto *headRow = row(head, 12);
    // A round badge: its corners rounded by half its size.
    QWidget *badge = iconBox(QStringLiteral("savings"), 38, 20, VynTheme::warning, 0.14, 0, 19);
    badge->setObjectName(QStringLiteral("budget-gap-badge"));
    headRow->addWidget(badge, 0, Qt::AlignTop);
    auto *texts = new QWidget;
    auto *textColumn = column(texts, 4);
    VynText *caption = plainText(QStringLiteral("ORÇAMENTO AINDA NÃO ALCANÇA ESTE UPGRADE"), 10, 800, VynTheme::warning);
    caption->setFont(VynTheme::font(10, 800, 0.55));
    textColumn->addWidget(caption);
    // The missing amount is floored at 0, so a budget above the price shows 0 rather than a
    // negative value.
    textColumn->addWidget(plainText(QStringLiteral("Reserve no mínimo ") + groupedMoneyText(price) +
                                        QStringLiteral(" · faltam ") + groupedMoneyText(std::max(0.0, price - budget)),
                                    12, 600, VynTheme::text));
    headRow->addWidget(texts, 1);
    layout->addWidget(head);
    auto *bar = new FillBar(fillOf(budget, price), 6, VynTheme::warning, timings.gapBar);
    bar->setObjectName(QStringLiteral("budget-gap-bar"));
    layout->addWidget(bar);
    // The button carries the price as the new budget, so pressing it asks to raise the budget
    // exactly to this upgrade's cost.
    QPushButton *adjust = outlinedButton(QStringLiteral("AJUSTAR ORÇAMENTO PARA ") + groupedMoneyText(price),
                                         QStringLiteral("auto_fix"), [this, price] { Q_EMIT adjustRequested(price); },
                                         VynTheme::warning);
    adjust->setObjectName(QStringLiteral("adjust-upgrade-budget"));
    layout->addWidget(adjust, 0, Qt::AlignLeft);
}

void UpgradeBudgetGapCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 3.5 px inset leaves room for the three rings drawn up to 3 px outside the box. The extra
    // half pixel centres the 1 px pen on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5);
    // A soft warning glow around a faint warning-to-error gradient.
    for (int ring = 3; ring >= 1; --ring) {
        // Opacity grows inward: ring 3 at 0.05, ring 2 at 0.10, ring 1 at 0.15. Each ring's radius
        // grows with its distance, so the rings stay parallel to the box.
        painter.setPen(QPen(VynTheme::withOpacity(VynTheme::warning, 0.05 * (4 - ring)), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(-ring, -ring, ring, ring), 7 + ring, 7 + ring);
    }
    // The fill runs corner to corner, from a faint warning tint to a fainter error tint.
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, VynTheme::withOpacity(VynTheme::warning, 0.10));
    gradient.setColorAt(1, VynTheme::withOpacity(VynTheme::error, 0.06));
    painter.setBrush(gradient);
    painter.setPen(QPen(VynTheme::withOpacity(VynTheme::warning, 0.55), 1));
    painter.drawRoundedRect(box, 7, 7);
}

} // namespace vyn
