/*
 * Builds a several-part upgrade plan from the first visible recommendations. verifiedOffers
 * searches, concurrently, the first unblocked candidate query of each and keeps the cheapest offer
 * found, failing with StoresUnreachable when no search reached any store. takeWithinBudget and
 * planWithin then greedily take those offers in recommendation order while cents remain, and
 * upgrade_plan_text formats the caption, total and item lines.
 */
#include "services/upgrades/upgrade_plan.h"

#include "services/store/budget_offer_service.h"
#include "services/store/money_text.h"
#include "services/store/store_price_service.h"
#include "services/upgrades/all_tasks.h"

#include <algorithm>
#include <vector>

namespace vyn {

namespace {

// The offer of one recommendation (null when it yields no item), and whether its search reached no store.
struct CheapestFound {
    StoreOfferPtr offer;
    bool noStoreReached = false;
};

QCoro::Task<CheapestFound> cheapestFor(UpgradeStoreSearch search, std::optional<QString> query) {
    // No unblocked candidate means no search; the default result has noStoreReached false, so it
    // counts as reached and prevents the unreachable failure.
    if (!query)
        co_return CheapestFound();
    const QList<StoreSearchResult> results = co_await search(*query);
    co_return CheapestFound{BudgetOfferService().cheapestOffer(results), StorePriceService::noStoreReached(results)};
}

// The query of the first candidate that is not blocked.
std::optional<QString> safeQuery(const QList<UpgradeCandidate> &candidates) {
    for (const UpgradeCandidate &candidate : candidates) {
        if (!candidate.blocked())
            return candidate.query;
    }
    return std::nullopt;
}

} // namespace

UpgradePlanService::UpgradePlanService(UpgradeStoreSearch search)
    : search_(std::move(search)) {}

QCoro::Task<QList<VerifiedPlanItem>> UpgradePlanService::verifiedOffers(QList<UpgradeRecommendation> ordered,
                                                                        QSet<QString> hiddenCategories,
                                                                        HardwareInventory inventory,
                                                                        QString strategy,
                                                                        UpgradeBudgets budgets) const {
    QList<UpgradeRecommendation> searched;
    std::vector<QCoro::Task<CheapestFound>> running;
    for (const UpgradeRecommendation &recommendation : ordered) {
        // At most searchedRecommendations are searched; hidden ones are skipped without counting.
        if (searched.size() == searchedRecommendations)
            break;
        if (hiddenCategories.contains(recommendation.category))
            continue;
        searched.append(recommendation);
        const QList<UpgradeCandidate> candidates =
            upgradeCandidates(recommendation, inventory, strategy, budgets.budgetFor(recommendation));
        // `searched` and `running` grow together, so offers[i] below belongs to searched[i].
        running.push_back(cheapestFor(search_, safeQuery(candidates)));
    }
    const QList<CheapestFound> offers = co_await awaitAll(std::move(running));
    QList<VerifiedPlanItem> items;
    bool anyStoreReached = false;
    // One search that reached a store is enough to avoid the failure, even when it found no offer.
    for (qsizetype i = 0; i < offers.size(); ++i) {
        anyStoreReached = anyStoreReached || !offers[i].noStoreReached;
        if (offers[i].offer)
            items.append(VerifiedPlanItem{searched[i], offers[i].offer});
    }
    // Searches that reached no store at all read nothing: the plan fails like a failed search.
    if (!offers.isEmpty() && !anyStoreReached)
        throw StoresUnreachable();
    co_return items;
}

QList<VerifiedPlanItem> UpgradePlanService::takeWithinBudget(const QList<VerifiedPlanItem> &found,
                                                             double budget) {
    // Greedy in list order: an item that does not fit is skipped and later cheaper ones may still
    // fit. Budget 2,000 with prices 1,500, 800 and 400 takes 1,500 and 400, leaving 100.
    qint64 remaining = centsOf(budget);
    QList<VerifiedPlanItem> taken;
    for (const VerifiedPlanItem &item : found) {
        const qint64 price = centsOf(item.offer->price);
        // Once maximumItems are taken, every remaining item is skipped.
        if (taken.size() == maximumItems || price > remaining)
            continue;
        taken.append(item);
        remaining -= price;
    }
    return taken;
}

UpgradePlan UpgradePlanService::planWithin(const QList<VerifiedPlanItem> &found, double budget) {
    UpgradePlan plan{takeWithinBudget(found, budget), std::nullopt};
    // The message is set only when nothing was taken.
    if (plan.items.isEmpty())
        plan.message = nothingFitsMessage();
    return plan;
}

QString UpgradePlanService::nothingFitsMessage() {
    return QStringLiteral("Nenhuma oferta exata e disponível encontrada dentro do orçamento atual.");
}

QString UpgradePlanService::storesFailedMessage() {
    return QStringLiteral("As lojas não responderam o suficiente para montar um plano confiável.");
}

namespace upgrade_plan_text {

// The largest single gain, not a sum; an item without a gain counts as 0.
int gain(const QList<VerifiedPlanItem> &items) {
    int largest = 0;
    for (const VerifiedPlanItem &item : items)
        largest = std::max(largest, item.recommendation.gainPercent.value_or(0));
    return largest;
}

QString caption(bool loading, int gain) {
    if (loading)
        return QStringLiteral("Consultando seis lojas");
    // A gain below 1 shows the generic caption instead of "Até +0%".
    if (gain < 1)
        return QStringLiteral("Impacto por componente");
    return QStringLiteral("Até +") + QString::number(gain) + QStringLiteral("% no benchmark");
}

double total(const QList<VerifiedPlanItem> &items) {
    // Summed in cents to avoid floating drift, then converted back to reais.
    qint64 cents = 0;
    for (const VerifiedPlanItem &item : items)
        cents += centsOf(item.offer->price);
    return static_cast<double>(cents) / 100.0;
}

QString totalLine(double total, double budget) {
    // The leftover is budget minus total in cents; a negative leftover is written with its minus
    // sign.
    return QStringLiteral("Total verificado: ") + groupedMoneyText(total) + QStringLiteral(" · sobra ") +
           groupedMoneyTextOfCents(centsOf(budget) - centsOf(total));
}

QString itemLine(const VerifiedPlanItem &item) {
    return item.recommendation.category + QStringLiteral(" · ") + item.offer->store +
           QStringLiteral(" · oferta verificada agora");
}

QString emptyText() {
    return QStringLiteral("Nenhuma oferta verificada coube no orçamento.");
}

} // namespace upgrade_plan_text

} // namespace vyn
