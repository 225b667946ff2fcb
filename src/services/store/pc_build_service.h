#pragma once

#include "domain/pc_build.h"
#include "domain/store_offer.h"
#include "services/store/store_price_service.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace vyn {

// The six-store search a build prices its parts with: `StorePriceService::search` unless a test gives
// another.
using PcBuildStoreSearch = std::function<QCoro::Task<QList<StoreSearchResult>>(QString query)>;
// The local clock the deadline and the cache are read from.
using PcBuildClock = std::function<QDateTime()>;

// Turns a budget into one priced complete PC build.
//
// It picks the tier of the budget, prices every part with the six-store search, two parts at a time, takes
// the cheapest acceptable exact offer of each, swaps memory, storage and power supply for cheaper
// alternatives when the build overshoots or one of them has no price, and falls back to lower tiers. A build
// has a deadline and can be cancelled through its token. Store results that had offers stay in a cache for
// `cacheLifetime`.
//
// A handle: copies share one cache. A running build holds the cache and the search itself, so it runs on to
// its end even when every copy of the service (and the screen that held it) is gone.
class PcBuildService {
public:
    static constexpr std::chrono::milliseconds defaultSearchLimit = std::chrono::seconds(90);
    static constexpr std::chrono::milliseconds defaultCacheLifetime = std::chrono::seconds(600);

    explicit PcBuildService(StorePriceService storePriceService,
                            std::chrono::milliseconds searchLimit = defaultSearchLimit,
                            std::chrono::milliseconds cacheLifetime = defaultCacheLifetime,
                            PcBuildClock clock = {});
    explicit PcBuildService(PcBuildStoreSearch search,
                            std::chrono::milliseconds searchLimit = defaultSearchLimit,
                            std::chrono::milliseconds cacheLifetime = defaultCacheLifetime,
                            PcBuildClock clock = {});

    // The whole build search. Fails with PcBuildSearchCancelled when cancelled, with TimeoutException
    // ("A pesquisa da montagem ultrapassou 90 segundos.") at the deadline, or with the failure of a store
    // search as a whole; never with a partial plan.
    QCoro::Task<PcBuildPlan> build(PcBuildCancellationToken token, double budget) const;

    // The tier of a budget: below 3,200 tier 0, below 4,000 tier 1, below 6,000 tier 2, below 8,500 tier 3,
    // below 12,000 tier 4, else (also for a value that is not a number) tier 5. Each cut belongs to the
    // higher tier.
    static const PcBuildBlueprint &blueprintForBudget(double budget);
    // The six tiers, index 0 ("Entrada com vídeo integrado") to 5 ("Entusiasta").
    static const QList<PcBuildBlueprint> &tiers();
    // The index of a tier, by its title; -1 for a title that is no tier.
    static int tierIndex(const PcBuildBlueprint &blueprint);

    // Cheaper queries for a part of a flexible category ("Memória RAM", "Armazenamento", "Fonte").
    static QList<PcBuildPartSpec> alternativesFor(const PcBuildPartSpec &spec, int minimumPsuWatts);
    // The order on plans of the optimisation.
    static bool isBetterPlan(const PcBuildPlan &candidate, const PcBuildPlan &current);
    // The order between the two entry tiers.
    static bool isBetterEntryStrategy(const PcBuildPlan &candidate, const PcBuildPlan &current);
    // Some part of a flexible category has no offer.
    static bool needsFlexibleAdjustment(const PcBuildPlan &plan);

    // "A pesquisa da montagem ultrapassou 90 segundos."
    static QString deadlineMessage();

    std::chrono::milliseconds searchLimit() const;
    std::chrono::milliseconds cacheLifetime() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace vyn
