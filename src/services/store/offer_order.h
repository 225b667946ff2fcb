#pragma once

#include "domain/store_offer.h"

#include <QList>

namespace vyn {

// The order of offers wherever they are ranked or shown: exact before variants, then in stock, unknown, out of
// stock, then cheaper first. Negative, zero or positive.
int compareOffers(const StoreOffer &a, const StoreOffer &b);

// The results with every out-of-stock offer left out; store, links, message and suggestions stay.
QList<StoreSearchResult> hideOutOfStock(const QList<StoreSearchResult> &results);

} // namespace vyn
