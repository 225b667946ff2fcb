#include "domain/store_offer.h"

namespace vyn {

QString offerStockText(OfferStock stock) {
    switch (stock) {
    case OfferStock::inStock:
        return QStringLiteral("OfferStock.inStock");
    case OfferStock::outOfStock:
        return QStringLiteral("OfferStock.outOfStock");
    case OfferStock::unknown:
        return QStringLiteral("OfferStock.unknown");
    }
    return {};
}

} // namespace vyn
