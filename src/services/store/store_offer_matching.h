#pragma once

#include "domain/product_rule_result.h"
#include "domain/store_offer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vyn::store {

// Judges one offer title against the query (the product rules). May throw; the error ends the page's reading.
using TitleJudge = std::function<ProductRuleResult(const QString &query, const QString &title)>;

// The text sent to a store's search: category words added so the store returns desktop parts.
QString refinedStoreQuery(const QString &query);
// Zero or three sibling-model queries (Ryzen 5 5600 and Ryzen 7 5700 only).
QStringList variantQueries(const QString &query);

bool matches(const QString &query, const QString &title);
bool hasVariantSuffix(const QString &query, const QString &title);
bool matchesVariant(const QString &query, const QString &title);
bool matchesCatalogProduct(const QString &category, const QString &query, const QString &title);
bool matchesStorageProduct(const QString &query, const QString &foldedTitle);

// The verdict on one title: false the exact model, true a variant, none rejected. Errors of the judge pass
// on.
std::optional<bool> matchQuality(const TitleJudge &judge, const QString &query, const QString &title);

// One offer per normalised title, exact before variant, then by stock, then cheapest; the first five.
QList<StoreOfferPtr> rank(const QList<StoreOfferPtr> &offers);

} // namespace vyn::store
