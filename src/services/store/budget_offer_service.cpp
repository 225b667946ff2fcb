/*
 * Chooses and filters the offers of a price search against a budget. accepts is the one price
 * test, allowing 100 over the limit. bestOffer and cheapestOffer gather the offers of every store
 * into one list and return the first after a stable sort. filter keeps one result per store,
 * prunes and reorders each store's offers, and replaces a store's message when it had available
 * offers but none passed the limit.
 */
#include "services/store/budget_offer_service.h"

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

// Added to the limit inside accepts: with a limit of 3000, a price of 3100 passes and 3100.01 does
// not.
constexpr double budgetTolerance = 100.0;

bool isExactAvailable(const StoreOffer &offer) {
    // Excludes both out-of-stock offers and variants; filterResult applies only the stock half of
    // this test.
    return offer.stock != OfferStock::outOfStock && !offer.isVariant;
}

bool cheaper(const StoreOfferPtr &a, const StoreOfferPtr &b) {
    return a->price < b->price;
}

} // namespace

QString BudgetOfferService::filterMessage() {
    return QStringLiteral("Há ofertas nesta loja, mas todas estão acima do limite atual.");
}

bool BudgetOfferService::accepts(double price, double limit) const {
    if (std::isnan(price) || std::isnan(limit))
        return false;
    return price > 0 && price <= limit + budgetTolerance;
}

StoreOfferPtr BudgetOfferService::bestOffer(const QList<StoreSearchResult> &results, double budget) const {
    QList<StoreOfferPtr> collected;
    for (const StoreSearchResult &result : results)
        for (const StoreOfferPtr &offer : result.offers)
            if (isExactAvailable(*offer) && accepts(offer->price, budget))
                collected.append(offer);
    // A stable sort, so offers of equal stock rank and price keep the order of the stores and of
    // each store's offers, and the earlier store wins a tie.
    std::stable_sort(collected.begin(), collected.end(), [](const StoreOfferPtr &a, const StoreOfferPtr &b) {
        if (stockRank(a->stock) != stockRank(b->stock))
            return stockRank(a->stock) < stockRank(b->stock);
        return cheaper(a, b);
    });
    // Null when no offer passes, which includes an empty results list.
    return collected.isEmpty() ? nullptr : collected.first();
}

StoreOfferPtr BudgetOfferService::cheapestOffer(const QList<StoreSearchResult> &results) const {
    QList<StoreOfferPtr> collected;
    for (const StoreSearchResult &result : results)
        for (const StoreOfferPtr &offer : result.offers)
            if (isExactAvailable(*offer) && offer->price > 0)
                collected.append(offer);
    std::stable_sort(collected.begin(), collected.end(), cheaper);
    return collected.isEmpty() ? nullptr : collected.first();
}

QList<StoreSearchResult> BudgetOfferService::filter(const QList<StoreSearchResult> &results,
                                                    double limit) const {
    QList<StoreSearchResult> filtered;
    filtered.reserve(results.size());
    for (const StoreSearchResult &result : results)
        filtered.append(filterResult(result, limit));
    return filtered;
}

StoreSearchResult BudgetOfferService::filterResult(const StoreSearchResult &result, double limit) const {
    QList<StoreOfferPtr> kept;
    bool hadAvailable = false;
    for (const StoreOfferPtr &offer : result.offers) {
        // Only out-of-stock offers are dropped here; variants and offers of unknown stock stay,
        // cheapest first.
        if (offer->stock == OfferStock::outOfStock)
            continue;
        hadAvailable = true;
        if (accepts(offer->price, limit))
            kept.append(offer);
    }
    std::stable_sort(kept.begin(), kept.end(), cheaper);
    std::optional<QString> message = result.message;
    // A store with no offers, or only out-of-stock ones, keeps its own message; only one whose
    // available offers all failed the limit gets the filter message.
    if (kept.isEmpty() && hadAvailable)
        message = filterMessage();
    return StoreSearchResult(result.store, result.searchUrl, kept, message, result.suggestions);
}

} // namespace vyn
