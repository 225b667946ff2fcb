#pragma once

#include "domain/hardware_inventory.h"
#include "domain/store_offer.h"
#include "services/upgrades/upgrade_candidates.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <stdexcept>

namespace vyn {

// One part of the automatic plan: a recommendation and the cheapest exact offer read for it just now.
struct VerifiedPlanItem {
    UpgradeRecommendation recommendation;
    StoreOfferPtr offer;
};

// What the plan panel shows once a plan has been built: the taken items, or the reason there are none.
struct UpgradePlan {
    QList<VerifiedPlanItem> items;
    std::optional<QString> message;
};

// The plan's searches reached none of the stores.
class StoresUnreachable : public std::runtime_error {
public:
    StoresUnreachable()
        : std::runtime_error("no store could be reached") {}
};

// The automatic upgrade plan: for each visible part one safe product, its cheapest exact offer in the six
// stores now, and as many of those offers, in priority order and at most four, as fit the summed budget of
// the visible parts. The strategy's choice and each card's own budget play no part. A constant value.
class UpgradePlanService {
public:
    static constexpr int searchedRecommendations = 5;
    static constexpr int maximumItems = 4;

    explicit UpgradePlanService(UpgradeStoreSearch search);

    // The offers of the first five recommendations of `ordered` whose category is not hidden, all searched at
    // the same time, in recommendation order. Each searches its first candidate that is not blocked; one
    // without such a candidate, or whose results hold no exact offer that is not out of stock, yields no
    // item. `strategy` and `budgets` only shape the candidates' queries. Fails with the failure of a store
    // search, or with StoresUnreachable when not one search reached a store; never with a partial list.
    QCoro::Task<QList<VerifiedPlanItem>> verifiedOffers(QList<UpgradeRecommendation> ordered,
                                                        QSet<QString> hiddenCategories,
                                                        HardwareInventory inventory, QString strategy,
                                                        UpgradeBudgets budgets) const;

    // The walk over the found items in order, in whole cents: an item above what remains of the budget, or
    // after four were taken, is skipped and the walk goes on; a taken item's price is subtracted.
    static QList<VerifiedPlanItem> takeWithinBudget(const QList<VerifiedPlanItem> &found, double budget);
    // The taken items with the sentence shown when none fit.
    static UpgradePlan planWithin(const QList<VerifiedPlanItem> &found, double budget);

    // "Nenhuma oferta exata e disponível encontrada dentro do orçamento atual."
    static QString nothingFitsMessage();
    // "As lojas não responderam o suficiente para montar um plano confiável."
    static QString storesFailedMessage();

private:
    UpgradeStoreSearch search_;
};

// The texts of the plan panel.
namespace upgrade_plan_text {
// The largest gainPercent among the items' recommendations (a missing one counts as 0); 0 without items.
int gain(const QList<VerifiedPlanItem> &items);
// "Consultando seis lojas" while loading, "Impacto por componente" below a gain of 1, else "Até +G% no
// benchmark".
QString caption(bool loading, int gain);
// The sum of the items' offer prices.
double total(const QList<VerifiedPlanItem> &items);
// "Total verificado: R$ 1.600,00 · sobra R$ 200,00" for a total of 1,600 and a budget of 1,800.
QString totalLine(double total, double budget);
// The line under an item: category, store and "oferta verificada agora".
QString itemLine(const VerifiedPlanItem &item);
// The panel's text when it has neither items nor a message.
QString emptyText();
} // namespace upgrade_plan_text

} // namespace vyn
