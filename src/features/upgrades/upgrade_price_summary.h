#pragma once

#include "domain/store_offer.h"
#include "features/upgrades/upgrade_view_parts.h"

#include <QWidget>

namespace vyn {

// What the price summary is drawn from.
struct PriceSummaryInputs {
    StoreOfferPtr offer; // the best offer within the budget, or null
    int budget = 0;
    int minPrice = 0;
    int maxPrice = 0;
    bool highlight = false;
    bool blocked = false;
    StoreOfferPtr lowestOffer; // the cheapest exact offer over the searched candidates, or null
};

// The price line of the deal: the best price now, or why there is none ("ORÇAMENTO INSUFICIENTE" with the
// budget gap card, or "PREÇO NÃO LIDO"), the budget line and "ATUALIZAR PREÇOS".
class UpgradePriceSummary : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideBySideFrom = 650;

    UpgradePriceSummary(const PriceSummaryInputs &inputs, const UpgradesTimings &timings, QWidget *parent = nullptr);

    // The budget does not reach the lowest price (or the planned minimum when nothing was read).
    static bool isShort(const PriceSummaryInputs &inputs);
    // The price the budget is measured against: the lowest offer's, else the planned minimum.
    static double referencePrice(const PriceSummaryInputs &inputs);

Q_SIGNALS:
    void budgetAdjusted(double budget);
    void refreshRequested();
};

// The card under a short budget: what to reserve, how much is missing, a bar of budget / price and the
// button that raises the budget to the price.
class UpgradeBudgetGapCard : public QWidget {
    Q_OBJECT

public:
    UpgradeBudgetGapCard(double budget, double price, const UpgradesTimings &timings, QWidget *parent = nullptr);

    // budget / price clamped to 0..1; 0 for a price not above 0.
    static double fillOf(double budget, double price);

Q_SIGNALS:
    void adjustRequested(double budget);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vyn
