// Time per call of the analysis rules the dashboard runs on every rebuild: the game estimates with the PC
// rating, the bottleneck verdict and the upgrade recommendations, for one scanned machine.
#include "bench_support.h"
#include "domain/hardware_inventory.h"
#include "services/analysis/bottleneck_service.h"
#include "services/analysis/compatibility_service.h"
#include "services/analysis/game_performance_service.h"
#include "services/analysis/upgrade_recommendation_service.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonDocument>

#include <cstdlib>
#include <iostream>

namespace {

vyn::HardwareInventory sampleMachine() { return vyn::bench::fixtureInventory("rules/am4_b550_ddr4.json"); }

const vyn::HardwareInventory &machine() {
    static const vyn::HardwareInventory inventory = sampleMachine();
    return inventory;
}

// The four analyses of one dashboard rebuild.
void BM_DashboardAnalyses(benchmark::State &state) {
    const vyn::HardwareInventory &inventory = machine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vyn::GamePerformanceService().estimate(inventory));
        benchmark::DoNotOptimize(vyn::GamePerformanceService().rating(inventory));
        benchmark::DoNotOptimize(vyn::BottleneckService().analyze(inventory));
        benchmark::DoNotOptimize(vyn::UpgradeRecommendationService().evaluate(inventory));
    }
}
BENCHMARK(BM_DashboardAnalyses);

void BM_GameEstimate(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(vyn::GamePerformanceService().estimate(machine()));
    }
}
BENCHMARK(BM_GameEstimate);

void BM_GameRating(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(vyn::GamePerformanceService().rating(machine()));
    }
}
BENCHMARK(BM_GameRating);

void BM_BottleneckAnalyze(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(vyn::BottleneckService().analyze(machine()));
    }
}
BENCHMARK(BM_BottleneckAnalyze);

void BM_UpgradeEvaluate(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(vyn::UpgradeRecommendationService().evaluate(machine()));
    }
}
BENCHMARK(BM_UpgradeEvaluate);

// The upgrades screen rates every catalog part against the machine.
void BM_CompatibilityWholeCatalog(benchmark::State &state) {
    for (auto _ : state) {
        for (const vyn::ComponentSpec &item : vyn::ComponentCatalog::items()) {
            benchmark::DoNotOptimize(vyn::CompatibilityService().evaluate(machine(), item));
        }
    }
}
BENCHMARK(BM_CompatibilityWholeCatalog);

} // namespace

BENCHMARK_MAIN();
