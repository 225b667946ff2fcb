#pragma once

#include "domain/store_offer.h"

#include <QList>
#include <QString>

namespace vyn {

// The choices among the offers of a price search when a budget is involved. A constant value without fields.
//
// Tolerance: an offer is within a limit when its price is above zero and at most the limit plus 100 reais.
class BudgetOfferService {
public:
    // "Há ofertas nesta loja, mas todas estão acima do limite atual."
    static QString filterMessage();

    // True when the price is above 0 and at most limit + 100; false for a price or limit that is not a
    // number.
    bool accepts(double price, double limit) const;

    // The exact, not out-of-stock offer within the budget, in stock before unknown stock, then cheapest.
    StoreOfferPtr bestOffer(const QList<StoreSearchResult> &results, double budget) const;

    // The cheapest exact, not out-of-stock offer with a price above 0; stock does not order here.
    StoreOfferPtr cheapestOffer(const QList<StoreSearchResult> &results) const;

    // One result per given result, each holding only the offers within the limit (variants kept), cheapest
    // first.
    QList<StoreSearchResult> filter(const QList<StoreSearchResult> &results, double limit) const;

    // The filter of one store.
    StoreSearchResult filterResult(const StoreSearchResult &result, double limit) const;
};

} // namespace vyn
