// A full automatic upgrade plan for the default sample machine against a stand-in six-store search that answers
// each store page after a fixed delay: the wall time of one plan beside what one round of searches in flight
// allows (every card is searched at once, so one round), and the longest stall of the event loop meanwhile,
// beside the longest stall of an idle loop ticking as long on the same machine (what other processes' load
// alone causes).

#include "bench_support.h"
#include "services/analysis/upgrade_recommendation_service.h"
#include "services/upgrades/upgrade_plan.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace vyn;
using namespace std::chrono_literals;

namespace {

const QStringList storeNames{QStringLiteral("KaBuM"),         QStringLiteral("Pichau"),
                             QStringLiteral("Terabyte"),      QStringLiteral("Mercado Livre"),
                             QStringLiteral("Amazon Brasil"), QStringLiteral("Magazine Luiza")};

HardwareInventory defaultMachine() { return vyn::bench::fixtureInventory("machines/default/hardware_scan.json"); }

// Each store's page arrives after the delay, all six at once; every store has one in-stock offer.
QCoro::Task<StoreSearchResult> storePage(std::chrono::milliseconds delay, QString store, QString query) {
    co_await QCoro::sleepFor(delay);
    co_return StoreSearchResult(store, QStringLiteral("https://www.kabum.com.br/busca/x"),
                                {std::make_shared<const StoreOffer>(store, query, 300.0,
                                                                    QStringLiteral("https://www.kabum.com.br/p/1"),
                                                                    std::nullopt, false, OfferStock::inStock)},
                                std::nullopt, {});
}

QCoro::Task<QList<StoreSearchResult>> answer(std::chrono::milliseconds delay, std::shared_ptr<int> searches,
                                             QString query) {
    ++*searches;
    std::vector<QCoro::Task<StoreSearchResult>> pages;
    for (const QString &store : storeNames)
        pages.push_back(storePage(delay, store, query));
    QList<StoreSearchResult> results;
    for (auto &page : pages)
        results.append(co_await std::move(page));
    co_return results;
}

// The drift of a 1 ms timer while it lives: the longest time the event loop went without serving it.
class StallMeter {
public:
    explicit StallMeter(qint64 &longestUs) {
        ticker_.setInterval(1);
        QObject::connect(&ticker_, &QTimer::timeout, [this, &longestUs] {
            longestUs = std::max(longestUs, sinceTick_.nsecsElapsed() / 1000);
            sinceTick_.restart();
        });
        sinceTick_.start();
        ticker_.start();
    }

private:
    QElapsedTimer sinceTick_;
    QTimer ticker_;
};

QCoro::Task<void> planInto(UpgradePlanService service, QList<UpgradeRecommendation> ordered,
                           HardwareInventory inventory, UpgradeBudgets budgets, qsizetype *items, bool *done) {
    const QSet<QString> noHiddenCategories;
    const QString strategy = upgrade_strategy::value();
    const auto found = co_await service.verifiedOffers(ordered, noHiddenCategories, inventory, strategy, budgets);
    *items = UpgradePlanService::planWithin(found, budgets.planBudgetFor(ordered, {})).items.size();
    *done = true;
}

void fullPlan(benchmark::State &state) {
    const auto delay = std::chrono::milliseconds(state.range(0));
    const HardwareInventory inventory = defaultMachine();
    const UpgradeBudgets budgets;
    const QList<UpgradeRecommendation> ordered = orderedRecommendations(
        UpgradeRecommendationService().evaluate(inventory), upgrade_strategy::value());
    auto searches = std::make_shared<int>(0);
    const UpgradePlanService service(
        [delay, searches](QString query) { return answer(delay, searches, std::move(query)); });
    qint64 longestStallUs = 0;
    qsizetype items = 0;
    for (auto _ : state) {
        bool done = false;
        const StallMeter meter(longestStallUs);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done)
                loop.quit();
        });
        poll.start(1);
        auto task = planInto(service, ordered, inventory, budgets, &items, &done);
        if (!done)
            loop.exec();
    }
    state.counters["rounds"] = 1;
    state.counters["wall_per_round_delay"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(delay.count()) / 1000.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["longest_stall_ms"] = static_cast<double>(longestStallUs) / 1000.0;
    state.counters["searches_per_plan"] = static_cast<double>(*searches) / static_cast<double>(state.iterations());
    state.counters["items"] = static_cast<double>(items);
}

// The same 1 ms ticks for as long as a plan at the given delay takes, with nothing else on the loop.
void idleLoop(benchmark::State &state) {
    const auto delay = std::chrono::milliseconds(state.range(0));
    qint64 longestStallUs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(delay + delay / 2, &loop, &QEventLoop::quit);
        const StallMeter meter(longestStallUs);
        loop.exec();
    }
    state.counters["longest_stall_ms"] = static_cast<double>(longestStallUs) / 1000.0;
}

} // namespace

BENCHMARK(idleLoop)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fullPlan)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
