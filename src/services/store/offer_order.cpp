/*
 * Orders offers for display and drops out-of-stock ones. compareOffers is a three-way comparison
 * that checks the variant flag, then the stock rank, then the price, and only moves to the next
 * key on a tie.
 */
#include "services/store/offer_order.h"

namespace vyn {

int compareOffers(const StoreOffer &a, const StoreOffer &b) {
    if (a.isVariant != b.isVariant)
        return a.isVariant ? 1 : -1;
    if (stockRank(a.stock) != stockRank(b.stock))
        return stockRank(a.stock) < stockRank(b.stock) ? -1 : 1;
    // Two separate comparisons, so equal prices, and any price that compares false both ways, give
    // 0.
    if (a.price < b.price)
        return -1;
    if (b.price < a.price)
        return 1;
    return 0;
}

QList<StoreSearchResult> hideOutOfStock(const QList<StoreSearchResult> &results) {
    QList<StoreSearchResult> shown;
    shown.reserve(results.size());
    for (const StoreSearchResult &result : results) {
        QList<StoreOfferPtr> offers;
        for (const StoreOfferPtr &offer : result.offers)
            if (offer->stock != OfferStock::outOfStock)
                offers.append(offer);
        // The store's message is kept even when every offer was dropped.
        shown.append(
            StoreSearchResult(result.store, result.searchUrl, offers, result.message, result.suggestions));
    }
    return shown;
}

} // namespace vyn
