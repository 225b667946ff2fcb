#include "domain/store_offer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vyn;

TEST(StoreOffer, StockRankPutsUnknownBetweenInStockAndOutOfStock) {
    std::vector<OfferStock> stocks{OfferStock::outOfStock, OfferStock::unknown, OfferStock::inStock};
    std::stable_sort(stocks.begin(), stocks.end(),
                     [](OfferStock a, OfferStock b) { return stockRank(a) < stockRank(b); });
    EXPECT_EQ(stocks,
              (std::vector<OfferStock>{OfferStock::inStock, OfferStock::unknown, OfferStock::outOfStock}));
    EXPECT_EQ(offerStockText(OfferStock::outOfStock), QStringLiteral("OfferStock.outOfStock"));
}

TEST(StoreOffer, OffersAreTheSameOnlyWhenTheyAreTheSameRecord) {
    const auto a = std::make_shared<const StoreOffer>(QStringLiteral("KaBuM"), QStringLiteral("X"), 10.0,
                                                      QStringLiteral("https://www.kabum.com.br/p"),
                                                      std::nullopt, false, OfferStock::inStock);
    const auto b = std::make_shared<const StoreOffer>(a->store, a->name, a->price, a->url, a->imageUrl,
                                                      a->isVariant, a->stock);
    const StoreOfferPtr sameRecord = a;
    EXPECT_EQ(sameRecord, a);
    EXPECT_NE(a, b);
}

TEST(StoreOffer, FailedStoreResultKeepsItsLinkAndSuggestions) {
    const StoreSearchResult result(
        QStringLiteral("Pichau"), QStringLiteral("https://www.pichau.com.br/x"), {},
        QStringLiteral("A loja bloqueou a consulta automática neste momento."),
        {StoreSearchSuggestion(QStringLiteral("Ver Ryzen 5 5600G"), QStringLiteral("u"))});
    EXPECT_TRUE(result.offers.isEmpty());
    EXPECT_TRUE(result.message.has_value());
    EXPECT_EQ(result.searchUrl, QStringLiteral("https://www.pichau.com.br/x"));
    EXPECT_EQ(result.suggestions.size(), 1);
}
