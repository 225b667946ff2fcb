// A complete PC build against a stand-in six-store search that answers each query after a fixed delay: the
// wall time of one build per tier, beside what two searches in flight allow (one delay per round of the pairs
// that needs the stores; a round answered from the build's own query map costs nothing).

#include "services/store/pc_build_service.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace vyn;
using namespace std::chrono_literals;

namespace {

const QStringList storeNames{QStringLiteral("KaBuM"),         QStringLiteral("Pichau"),
                             QStringLiteral("Terabyte"),      QStringLiteral("Mercado Livre"),
                             QStringLiteral("Amazon Brasil"), QStringLiteral("Magazine Luiza")};

struct Stand {
    std::chrono::milliseconds delay{};
    int searches = 0;
    int inFlight = 0;
    int maxInFlight = 0;
};

// Every query has one cheap in-stock offer at each store, so the first tier priced fits.
QCoro::Task<QList<StoreSearchResult>> answer(std::shared_ptr<Stand> stand, QString query) {
    ++stand->searches;
    stand->maxInFlight = std::max(stand->maxInFlight, ++stand->inFlight);
    co_await QCoro::sleepFor(stand->delay);
    --stand->inFlight;
    QList<StoreSearchResult> results;
    for (const QString &store : storeNames)
        results.append(StoreSearchResult(
            store, QStringLiteral("https://www.kabum.com.br/busca/x"),
            {std::make_shared<const StoreOffer>(store, query, 100.0,
                                                QStringLiteral("https://www.kabum.com.br/p/1"), std::nullopt,
                                                false, OfferStock::inStock)},
            std::nullopt, {}));
    co_return results;
}

QCoro::Task<void> buildInto(PcBuildService service, double budget, bool *done, QString *title) {
    const PcBuildCancellationToken token;
    const PcBuildPlan plan = co_await service.build(token, budget);
    *title = plan.blueprint.title;
    *done = true;
}

// Rounds of pairs that need the stores when the tiers are priced in this order.
int storeRounds(const QList<int> &tiers) {
    QSet<QString> known;
    int rounds = 0;
    for (const int tier : tiers) {
        const QList<PcBuildPartSpec> &parts = PcBuildService::tiers()[tier].parts;
        for (qsizetype first = 0; first < parts.size(); first += 2) {
            bool needsStores = false;
            for (qsizetype i = first; i < std::min(first + 2, parts.size()); ++i)
                if (!known.contains(parts[i].query)) {
                    needsStores = true;
                    known.insert(parts[i].query);
                }
            rounds += needsStores;
        }
    }
    return rounds;
}

void buildTier(benchmark::State &state, double budget, QList<int> pricedTiers) {
    const auto delay = std::chrono::milliseconds(state.range(0));
    int searches = 0;
    int maxInFlight = 0;
    for (auto _ : state) {
        auto stand = std::make_shared<Stand>();
        stand->delay = delay;
        // A fresh service each time: no cache carried over.
        const PcBuildService service([stand](QString query) { return answer(stand, std::move(query)); });
        bool done = false;
        QString title;
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        auto task = buildInto(service, budget, &done, &title);
        while (!done)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        searches = stand->searches;
        maxInFlight = stand->maxInFlight;
    }
    const int parts = static_cast<int>(PcBuildService::tiers()[pricedTiers.first()].parts.size());
    state.counters["parts"] = parts;
    state.counters["store_searches"] = searches;
    state.counters["max_in_flight"] = maxInFlight;
    state.counters["half_parts_x_delay_ms"] = static_cast<double>((parts + 1) / 2 * delay.count());
    state.counters["store_rounds_x_delay_ms"] = static_cast<double>(storeRounds(pricedTiers) * delay.count());
}

// Entry budgets price both entry tiers; from 4,000 on the first tier fits and is the only one priced.
void BM_EntryIntegrated(benchmark::State &state) {
    buildTier(state, 3000, {0, 1});
}
void BM_Entry1080p(benchmark::State &state) {
    buildTier(state, 3500, {1, 0});
}
void BM_CustoBeneficio(benchmark::State &state) {
    buildTier(state, 5000, {2});
}
void BM_Equilibrado(benchmark::State &state) {
    buildTier(state, 7000, {3});
}
void BM_Forte(benchmark::State &state) {
    buildTier(state, 10000, {4});
}
void BM_Entusiasta(benchmark::State &state) {
    buildTier(state, 15000, {5});
}

BENCHMARK(BM_EntryIntegrated)
    ->Arg(50)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Entry1080p)->Arg(50)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CustoBeneficio)
    ->Arg(50)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Equilibrado)->Arg(50)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Forte)->Arg(50)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Entusiasta)->Arg(50)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
