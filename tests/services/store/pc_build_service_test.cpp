// The build search against a scripted six-store search and a clock that moves only when told: tier order,
// the entry-tier choice, the flexible-part swaps, the query map and cache, the deadline and cancellation.

#include "services/store/pc_build_service.h"

#include "domain/errors.h"
#include "services/store/scripted_store_search.h"
#include "support/run_task.h"

#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using namespace vyn;
using namespace std::chrono_literals;
using vyn::test::runTask;

namespace {

// The two entry-tier titles checked below: one uses integrated video, the other is the 1080p entry
// tier.
const QString integrated = QStringLiteral("Entrada com vídeo integrado");
const QString entry = QStringLiteral("Entrada 1080p");

// Every test shares the scripted stores and a manual clock. `service()` passes 90 s and 600 s,
// which the tests below treat as the build deadline and the cache lifetime.
class PcBuildSearch : public ::testing::Test {
protected:
    PcBuildService service() { return PcBuildService(stores.function(), 90s, 600s, clock.function()); }

    // Prices every part of a tier at `each`.
    void priceTier(int tier, double each) {
        // A query shared with another tier takes whichever price was inserted last.
        for (const PcBuildPartSpec &spec : PcBuildService::tiers()[tier].parts)
            stores.prices.insert(spec.query, each);
    }

    // Runs the build coroutine to the end with a ten-second limit; the default token is not
    // cancelled.
    PcBuildPlan build(const PcBuildService &builder, double budget, PcBuildCancellationToken token = {}) {
        return runTask(builder.build(token, budget), 10s);
    }

    QStringList queriesOf(int tier) const {
        QStringList queries;
        for (const PcBuildPartSpec &spec : PcBuildService::tiers()[tier].parts)
            queries << spec.query;
        return queries;
    }

    // Records each searched query, the number of searches in flight, and answers from the price
    // map.
    vyn::test::ScriptedStoreSearch stores;
    // Time moves only when a test sets `now`.
    vyn::test::ManualClock clock;
};

// A budget of 1000 is raised to 2500. Tier 0 is priced first. Tier 1 then adds only three queries,
// so its other parts reuse results already fetched in this build. At most two searches run at
// once.
TEST_F(PcBuildSearch, AnEntryBudgetIsClampedAndPricesBothEntryTiersTwoPartsAtATime) {
    priceTier(0, 100);
    priceTier(1, 100);
    const PcBuildPlan plan = build(service(), 1000);
    // Tier 0 first, then the queries of tier 1 that the build has not priced yet.
    const QStringList expected =
        queriesOf(0) + QStringList{QStringLiteral("Ryzen 5 4500"), QStringLiteral("Radeon RX 6600 8GB"),
                                   QStringLiteral("Fonte 550W 80 Plus Bronze")};
    EXPECT_EQ(stores.searched, expected);
    EXPECT_EQ(stores.maxInFlight, 2);
    EXPECT_EQ(plan.budget, 2500.0);
    EXPECT_EQ(plan.primaryTitle, integrated);
    // Both fit with every price: the dedicated entry tier scores higher.
    EXPECT_EQ(plan.blueprint.title, entry);
    EXPECT_FALSE(plan.adjusted);
    ASSERT_EQ(plan.parts.size(), 7);
    // The first part's reservation is 18% of the raised budget: 2500 × 0.18 = 450.
    EXPECT_EQ(plan.parts[0].reservedAmount, 2500 * 0.18);
    // Each query returns one result per store, six in all.
    EXPECT_EQ(plan.parts[0].results.size(), 6);
    EXPECT_TRUE(plan.complete());
}

// A budget of 25000 is lowered to 20000. Tier 5 costs 7 × 100 and fits, so no other tier is
// searched.
TEST_F(PcBuildSearch, ATopBudgetIsClampedAndStopsAtTheFirstTierThatFits) {
    priceTier(5, 100);
    const PcBuildPlan plan = build(service(), 25000);
    EXPECT_EQ(stores.searched, queriesOf(5));
    EXPECT_EQ(plan.budget, 20000.0);
    EXPECT_EQ(plan.blueprint.title, QStringLiteral("Entusiasta"));
    EXPECT_EQ(plan.primaryTitle, QStringLiteral("Entusiasta"));
}

// At 3500, tier 1 is priced first, and its 5000 graphics card makes it too dear. The plan falls
// back to tier 0, which fits, while `primaryTitle` still names tier 1.
TEST_F(PcBuildSearch, AnEntryBudgetFallsBackToTheIntegratedTierWhenOnlyItFits) {
    priceTier(0, 100);
    priceTier(1, 100);
    stores.prices.insert(QStringLiteral("Radeon RX 6600 8GB"), 5000);
    const PcBuildPlan plan = build(service(), 3500);
    EXPECT_EQ(stores.searched.first(), QStringLiteral("Ryzen 5 4500"));
    EXPECT_EQ(plan.blueprint.title, integrated);
    EXPECT_EQ(plan.primaryTitle, entry);
    EXPECT_TRUE(plan.fits());
    // Reservations come from the build's own budget, also in the lower tier.
    EXPECT_EQ(plan.parts[0].reservedAmount, 3500 * 0.32);
}

// Tier 2 totals 900 + 600 + 1800 + 450 + 700 + 450 + 300 = 5200, over the 5000 budget. Storage is
// swapped first. Its alternatives give 4900 (500GB NVMe), 4800 (SATA) and 4750 (HD); the largest
// total that fits wins, so the 500GB NVMe is chosen. The memory alternative would only bring the
// total to 5170, and memory stays unswapped. Because tier 2 fits, tier 1 (Ryzen 5 4500) is never
// searched.
TEST_F(PcBuildSearch, AStorageSwapMakesTheTierFitWithoutSearchingLowerTiers) {
    const QList<QPair<QString, double>> prices{
        {QStringLiteral("Ryzen 5 5600"), 900},
        {QStringLiteral("Placa mãe B550M AM4"), 600},
        {QStringLiteral("Radeon RX 7600 8GB"), 1800},
        {QStringLiteral("Memória RAM DDR4 16GB 3200MHz 2x8GB"), 450},
        {QStringLiteral("SSD NVMe 1TB"), 700},
        {QStringLiteral("Fonte 650W 80 Plus Bronze"), 450},
        {QStringLiteral("Gabinete gamer mesh airflow"), 300},
        // The alternatives: the larger total that still fits wins.
        {QStringLiteral("Memória RAM DDR4 8GB 3200MHz 1x8GB"), 420},
        {QStringLiteral("SSD NVMe 500GB"), 400},
        {QStringLiteral("SSD SATA 480GB"), 300},
        {QStringLiteral("HD interno 1TB"), 250},
    };
    for (const auto &[query, price] : prices)
        stores.prices.insert(query, price);
    const PcBuildPlan plan = build(service(), 5000);
    EXPECT_EQ(plan.blueprint.title, QStringLiteral("Custo-benefício 1080p"));
    EXPECT_EQ(plan.primaryTitle, QStringLiteral("Custo-benefício 1080p"));
    EXPECT_TRUE(plan.adjusted);
    EXPECT_TRUE(plan.fits());
    EXPECT_DOUBLE_EQ(plan.projectedTotal(), 4900);
    ASSERT_EQ(plan.parts.size(), 7);
    EXPECT_EQ(plan.parts[4].spec.query, QStringLiteral("SSD NVMe 500GB"));
    EXPECT_TRUE(plan.parts[4].spec.isAlternative);
    EXPECT_EQ(plan.parts[4].spec.reason,
              QStringLiteral(
                  "Armazenamento ajustado antes das peças de desempenho; HD é o último recurso e deixa o "
                  "sistema mais lento que um SSD."));
    EXPECT_FALSE(plan.parts[3].spec.isAlternative);
    EXPECT_EQ(stores.timesSearched(QStringLiteral("Ryzen 5 4500")), 0);
    EXPECT_EQ(stores.maxInFlight, 2);
}

// Every tier 2 part costs 100, but the 16GB memory has no price. The plan would fit yet not be
// complete, so the memory is swapped for its priced 8GB alternative.
TEST_F(PcBuildSearch, AFittingPlanWithAnUnpricedFlexiblePartTakesAPricedAlternative) {
    priceTier(2, 100);
    stores.prices.remove(QStringLiteral("Memória RAM DDR4 16GB 3200MHz 2x8GB"));
    stores.prices.insert(QStringLiteral("Memória RAM DDR4 8GB 3200MHz 1x8GB"), 100);
    const PcBuildPlan plan = build(service(), 5000);
    EXPECT_EQ(plan.blueprint.title, QStringLiteral("Custo-benefício 1080p"));
    EXPECT_TRUE(plan.adjusted);
    EXPECT_TRUE(plan.complete());
    EXPECT_EQ(plan.parts[3].spec.query, QStringLiteral("Memória RAM DDR4 8GB 3200MHz 1x8GB"));
    // The priced parts were not swapped: their alternatives cost no less.
    EXPECT_FALSE(plan.parts[4].spec.isAlternative);
}

// At 1000 per part, each of tiers 0 to 2 costs 7000, over 4000. With no tier fitting, the plan is
// tier 0, marked as not fitting, while the primary title stays tier 2.
TEST_F(PcBuildSearch, FromFourThousandOnWithNoTierFittingTheIntegratedPlanComesBack) {
    for (int tier = 0; tier <= 2; ++tier)
        priceTier(tier, 1000);
    const PcBuildPlan plan = build(service(), 4000);
    EXPECT_EQ(plan.blueprint.title, integrated);
    EXPECT_EQ(plan.primaryTitle, QStringLiteral("Custo-benefício 1080p"));
    EXPECT_FALSE(plan.fits());
    // Each text is priced once in the build, whichever tiers share it.
    EXPECT_EQ(stores.timesSearched(QStringLiteral("SSD NVMe 500GB")), 1);
    EXPECT_EQ(stores.timesSearched(QStringLiteral("Gabinete gamer mesh airflow")), 1);
}

// The processor queries come in tier order 3, 2, 1, 0. From 4000 on, lower tiers are searched from
// the top down, unlike entry budgets, where tier 0 goes first.
TEST_F(PcBuildSearch, FromFourThousandOnTheLowerTiersArePricedFromTheTopDown) {
    for (int tier = 0; tier <= 3; ++tier)
        priceTier(tier, 5000);
    const PcBuildPlan plan = build(service(), 7000);
    QStringList processors;
    for (const QString &query : std::as_const(stores.searched))
        if (query.startsWith(QStringLiteral("Ryzen")))
            processors << query;
    EXPECT_EQ(processors, (QStringList{QStringLiteral("Ryzen 5 7600"), QStringLiteral("Ryzen 5 5600"),
                                       QStringLiteral("Ryzen 5 4500"), QStringLiteral("Ryzen 5 5600GT")}));
    EXPECT_EQ(plan.blueprint.title, integrated);
    EXPECT_EQ(plan.primaryTitle, QStringLiteral("Equilibrado 1440p"));
    EXPECT_FALSE(plan.fits());
}

// The case query has no offers, so it is reused only inside one build and searched again by the
// next one. Priced queries stay cached: 599 s later only the case query is searched again, and at
// exactly 600 s everything expires.
TEST_F(PcBuildSearch, ResultsWithOffersAreCachedForTheirLifetimeAndOthersOnlyWithinOneBuild) {
    priceTier(0, 100);
    priceTier(1, 100);
    stores.prices.remove(QStringLiteral("Gabinete gamer mesh airflow"));
    const PcBuildService builder = service();
    build(builder, 3500);
    // Both entry tiers use the case query; it had no offer but is priced once in the build.
    EXPECT_EQ(stores.timesSearched(QStringLiteral("Gabinete gamer mesh airflow")), 1);
    const qsizetype first = stores.searched.size();

    clock.now = clock.now.addSecs(599);
    build(builder, 3500);
    EXPECT_EQ(stores.searched.mid(first), QStringList{QStringLiteral("Gabinete gamer mesh airflow")});

    // An entry that expires right now counts as expired.
    clock.now = clock.now.addSecs(1);
    stores.searched.clear();
    build(builder, 3500);
    EXPECT_EQ(stores.timesSearched(QStringLiteral("Ryzen 5 4500")), 1);
    EXPECT_EQ(stores.timesSearched(QStringLiteral("Gabinete gamer mesh airflow")), 1);
}

// The cancel happens while the second tier 5 query is being searched. The pair in flight finishes,
// no third search starts, and the build throws. The second build searches all of tier 5 again,
// which shows that the cancelled build cached nothing.
TEST_F(PcBuildSearch, CancellingDuringAPairStartsNoFurtherSearchAndCachesNothing) {
    priceTier(5, 100);
    PcBuildCancellationToken token;
    stores.onSearch = [&](const QString &query) {
        if (query == QStringLiteral("Placa mãe B650E AM5"))
            token.cancel();
    };
    const PcBuildService builder = service();
    try {
        build(builder, 20000, token);
        FAIL() << "the build was cancelled";
    } catch (const PcBuildSearchCancelled &cancelled) {
        EXPECT_EQ(QString::fromUtf8(cancelled.what()), QStringLiteral("Pesquisa de montagem cancelada."));
    }
    EXPECT_EQ(stores.searched, queriesOf(5).mid(0, 2));

    stores.onSearch = {};
    stores.searched.clear();
    build(builder, 20000);
    EXPECT_EQ(stores.searched, queriesOf(5));
}

// A token cancelled before the build throws without starting any search.
TEST_F(PcBuildSearch, ACancelledTokenSearchesNothing) {
    PcBuildCancellationToken token;
    token.cancel();
    EXPECT_THROW(build(service(), 5000, token), PcBuildSearchCancelled);
    EXPECT_TRUE(stores.searched.isEmpty());
}

// The first build, not late, caches all of tier 5. The second build is past its deadline after the
// first clock reading, yet is answered entirely from the cache and searches nothing. At 10000,
// tier 4 needs uncached queries, so the build times out before any search.
TEST_F(PcBuildSearch, PastTheDeadlineOnlyQueriesAlreadyKnownAreAnswered) {
    priceTier(5, 100);
    bool late = false;
    int reads = 0;
    const QDateTime start = clock.now;
    // Once late, the deadline is read at the start and every later reading is 91 s on.
    const PcBuildService builder(stores.function(), 90s, 600s,
                                 [&] { return late && reads++ > 0 ? start.addSecs(91) : start; });
    build(builder, 20000);
    stores.searched.clear();

    late = true;
    const PcBuildPlan plan = build(builder, 20000);
    EXPECT_TRUE(stores.searched.isEmpty());
    EXPECT_EQ(plan.blueprint.title, QStringLiteral("Entusiasta"));

    // Tier 4 needs queries the cache does not hold.
    reads = 0;
    try {
        build(builder, 10000);
        FAIL() << "the deadline passed";
    } catch (const TimeoutException &timeout) {
        EXPECT_EQ(timeout.message(), QStringLiteral("A pesquisa da montagem ultrapassou 90 segundos."));
    }
    EXPECT_TRUE(stores.searched.isEmpty());
}

TEST_F(PcBuildSearch, TheTimeLeftLimitsTheWaitForAStoreSearch) {
    priceTier(5, 100);
    stores.delay = 400ms;
    // Each search takes 400 ms while the deadline is 30 ms, so waiting on the first pair runs out
    // of time.
    const PcBuildService builder(stores.function(), 30ms, 600s, {});
    try {
        build(builder, 20000);
        FAIL() << "the search ran past the time left";
    } catch (const TimeoutException &timeout) {
        EXPECT_EQ(timeout.message(), PcBuildService::deadlineMessage());
    }
    // The abandoned store searches end by themselves.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stores.inFlight == 0; }, 5000));
}

TEST_F(PcBuildSearch, AFailedStoreSearchFailsTheBuild) {
    // The search function throws `FormatError` on its first call; the `co_return` after the throw
    // only makes the lambda a coroutine.
    const PcBuildService builder(
        [](QString) -> QCoro::Task<QList<StoreSearchResult>> {
            throw FormatError(QStringLiteral("As regras de produto não carregaram."));
            co_return {};
        },
        90s, 600s, clock.function());
    try {
        build(builder, 5000);
        FAIL() << "the store search failed";
    } catch (const FormatError &error) {
        // The store's own error type and message reach the caller unchanged.
        EXPECT_EQ(error.message(), QStringLiteral("As regras de produto não carregaram."));
    }
}

// The service is destroyed before the build runs, yet the task still finishes and searches all of
// tier 5, so the running build must not depend on the service object staying alive.
TEST_F(PcBuildSearch, ABuildRunsOnAfterItsServiceIsGone) {
    priceTier(5, 100);
    stores.delay = 20ms;
    std::optional<QCoro::Task<PcBuildPlan>> running;
    {
        const PcBuildService builder = service();
        running.emplace(builder.build(PcBuildCancellationToken(), 20000));
    }
    const PcBuildPlan plan = runTask(std::move(*running), 10s);
    EXPECT_EQ(plan.blueprint.title, QStringLiteral("Entusiasta"));
    EXPECT_EQ(stores.searched, queriesOf(5));
}

} // namespace
