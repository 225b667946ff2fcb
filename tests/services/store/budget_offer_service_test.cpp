// The budget rules: the tolerance, the best offer within a budget, the cheapest exact offer and the filter.

#include "services/store/budget_offer_service.h"

#include "services/store/offer_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vyn;
using vyn::test::offer;
using vyn::test::storeResult;

namespace {

// One call of `accepts`: the price, the limit, and whether the offer must be accepted.
struct AcceptCase {
    double price;
    double limit;
    bool accepted;
};

// The cases trace the rule. 1100 at a limit of 1000 is exactly the limit plus 100 and passes,
// while 1100.01 is one cent over and fails. Zero and negative prices are refused. A negative limit
// still works arithmetically: 50 at -50 is within -50 + 100. A NaN price or a NaN limit is
// refused.
TEST(BudgetOfferRules, AcceptsUpToTheLimitPlusOneHundred) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const AcceptCase cases[] = {
        {1100.0, 1000.0, true}, {1100.01, 1000.0, false}, {999.0, 1000.0, true}, {0.0, 1000.0, false},
        {-5.0, 1000.0, false},  {50.0, -50.0, true},      {nan, 1000.0, false},  {500.0, nan, false},
    };
    const BudgetOfferService service;
    for (const AcceptCase &c : cases)
        EXPECT_EQ(service.accepts(c.price, c.limit), c.accepted) << c.price << " within " << c.limit;
}

// At a budget of 1500, `bestOffer` takes the 1400 in-stock offer over a cheaper 1200 of unknown
// stock. `cheapestOffer` takes the 1200 regardless of its stock state.
TEST(BudgetOfferRules, BestOfferPrefersStockWhileCheapestOfferIgnoresIt) {
    const auto inStock = offer(1400, OfferStock::inStock);
    const auto unknown = offer(1200, OfferStock::unknown);
    const QList<StoreSearchResult> results{storeResult({inStock}),
                                           storeResult({unknown}, QStringLiteral("Pichau"))};
    const BudgetOfferService service;
    EXPECT_EQ(service.bestOffer(results, 1500), inStock);
    EXPECT_EQ(service.cheapestOffer(results), unknown);
}

// Of the five offers, only the 900 one is neither a variant, sold out, NaN-priced nor over 1000 +
// 100, so both choosers return it. With nothing eligible, both return null.
TEST(BudgetOfferRules, VariantsOutOfStockAndUnacceptedPricesAreNeverChosen) {
    const auto variant = offer(300, OfferStock::inStock, true);
    const auto soldOut = offer(350, OfferStock::outOfStock);
    const auto tooDear = offer(2000, OfferStock::inStock);
    const auto nanPrice = offer(std::numeric_limits<double>::quiet_NaN());
    const auto exact = offer(900, OfferStock::unknown);
    const QList<StoreSearchResult> results{storeResult({variant, soldOut, nanPrice, exact, tooDear})};
    const BudgetOfferService service;
    EXPECT_EQ(service.bestOffer(results, 1000), exact);
    EXPECT_EQ(service.cheapestOffer(results), exact);
    EXPECT_EQ(service.bestOffer({storeResult({variant, soldOut})}, 1000), nullptr);
    EXPECT_EQ(service.cheapestOffer({storeResult({variant, soldOut})}), nullptr);
}

// Two offers at 800 in different results: the first in result order wins in both choosers, so the
// comparison must not reorder ties.
TEST(BudgetOfferRules, EqualPricesKeepTheOrderOfTheResults) {
    const auto first = offer(800);
    const auto second = offer(800);
    const BudgetOfferService service;
    const QList<StoreSearchResult> results{storeResult({first}),
                                           storeResult({second}, QStringLiteral("Pichau"))};
    EXPECT_EQ(service.bestOffer(results, 1000), first);
    EXPECT_EQ(service.cheapestOffer(results), first);
}

// An empty result list gives null from both choosers and an empty list from `filter`.
TEST(BudgetOfferRules, NothingToChooseFromGivesNothing) {
    const BudgetOfferService service;
    EXPECT_EQ(service.bestOffer({}, 1000), nullptr);
    EXPECT_EQ(service.cheapestOffer({}), nullptr);
    EXPECT_TRUE(service.filter({}, 1000).isEmpty());
}

// Unlike the choosers, the filter keeps variants. The limit plus 100 keeps the 1050 offer and
// drops the 1200 one; the sold-out offer goes whatever its price. The kept offers are sorted
// cheapest first (700 variant, then 1050). Store, search link and suggestions carry over, and no
// message is added while offers remain.
TEST(BudgetOfferFilter, KeepsOffersWithinTheLimitCheapestFirstAndVariantsToo) {
    const auto dear = offer(1050);
    const auto variant = offer(700, OfferStock::inStock, true);
    const auto soldOut = offer(100, OfferStock::outOfStock);
    const auto tooDear = offer(1200);
    const StoreSearchResult source = storeResult({dear, tooDear, soldOut, variant});
    const StoreSearchResult filtered = BudgetOfferService().filterResult(source, 1000);
    EXPECT_EQ(filtered.offers, (QList<StoreOfferPtr>{variant, dear}));
    EXPECT_EQ(filtered.message, std::nullopt);
    EXPECT_EQ(filtered.store, source.store);
    EXPECT_EQ(filtered.searchUrl, source.searchUrl);
    ASSERT_EQ(filtered.suggestions.size(), 1);
    EXPECT_EQ(filtered.suggestions[0].label, QStringLiteral("Ver X"));
}

// The 2400 and 2399.99 checks trace the tolerance: 2400 + 100 = 2500 keeps both offers, while
// 2399.99 + 100 = 2499.99 drops the 2500 one and leaves a single offer with no message.
TEST(BudgetOfferFilter, MessagesOfFilteredResults) {
    const BudgetOfferService service;
    const StoreSearchResult dear = storeResult({offer(2000), offer(2500)});
    const QList<StoreSearchResult> atThousand = service.filter({dear}, 1000);
    ASSERT_EQ(atThousand.size(), 1);
    EXPECT_TRUE(atThousand[0].offers.isEmpty());
    EXPECT_EQ(atThousand[0].message,
              QStringLiteral("Há ofertas nesta loja, mas todas estão acima do limite atual."));

    // At 2,400 the 2,500 offer is still within the tolerance; one real below it is not.
    EXPECT_EQ(service.filter({dear}, 2400)[0].offers.size(), 2);
    const QList<StoreSearchResult> atHigher = service.filter({dear}, 2399.99);
    ASSERT_EQ(atHigher[0].offers.size(), 1);
    EXPECT_EQ(atHigher[0].offers[0]->price, 2000);
    EXPECT_EQ(atHigher[0].message, std::nullopt);

    // A result's own message stays; all offers out of stock leave neither offers nor a message.
    const StoreSearchResult blocked = storeResult(
        {}, QStringLiteral("Pichau"), QStringLiteral("A loja bloqueou a consulta automática neste momento."));
    const StoreSearchResult none = storeResult({});
    const StoreSearchResult soldOut = storeResult({offer(500, OfferStock::outOfStock)});
    const QList<StoreSearchResult> rest = service.filter({blocked, none, soldOut}, 1000);
    ASSERT_EQ(rest.size(), 3);
    EXPECT_EQ(rest[0].message, QStringLiteral("A loja bloqueou a consulta automática neste momento."));
    EXPECT_EQ(rest[0].store, QStringLiteral("Pichau"));
    // This message comes from `storeResult`, which supplies it to a result built with no offers
    // and no message; the filter keeps it.
    EXPECT_EQ(rest[1].message, QStringLiteral("Nenhuma oferta exata encontrada."));
    EXPECT_TRUE(rest[2].offers.isEmpty());
    EXPECT_EQ(rest[2].message, std::nullopt);
}

} // namespace
