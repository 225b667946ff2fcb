/*
 * Builds the offers and store results that the store tests compare. `offer` makes a shared,
 * immutable `StoreOffer` with a default store, link and in-stock state. `storeResult` wraps a list
 * of offers with a fixed search link and one suggestion. Expectations compare the `shared_ptr`s by
 * identity, so two offers at the same price remain distinct.
 */
#pragma once

// Store results made up in the test, one offer at a time.

#include "domain/store_offer.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vyn::test {

inline StoreOfferPtr offer(double price, OfferStock stock = OfferStock::inStock, bool isVariant = false,
                           const QString &store = QStringLiteral("KaBuM"), const QString &name = {}) {
    // With no name given, the name is built from the price with two decimals, so 800 becomes
    // "Oferta 800.00".
    return std::make_shared<const StoreOffer>(
        store, name.isEmpty() ? QStringLiteral("Oferta %1").arg(price, 0, 'f', 2) : name, price,
        QStringLiteral("https://www.kabum.com.br/produto/1"), std::nullopt, isVariant, stock);
}

inline StoreSearchResult storeResult(const QList<StoreOfferPtr> &offers,
                                     const QString &store = QStringLiteral("KaBuM"),
                                     std::optional<QString> message = std::nullopt) {
    // An empty result with no message gets the no-exact-offer text, the same message the filter
    // tests expect for an empty store.
    if (offers.isEmpty() && !message)
        message = QStringLiteral("Nenhuma oferta exata encontrada.");
    return StoreSearchResult(
        store, QStringLiteral("https://www.kabum.com.br/busca/x"), offers, message,
        {StoreSearchSuggestion(QStringLiteral("Ver X"), QStringLiteral("https://www.kabum.com.br/busca/y"))});
}

} // namespace vyn::test
