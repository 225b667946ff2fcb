// The dashboard's two costly moments: one refresh after a controller notification (the analysis rules and
// the in-place update of every part, with the layout it triggers) at a width of 1380, offscreen; and one PDF
// export of the sample PC into a temporary user folder.
#include "bench_support.h"
#include "controllers/cleanup_controller.h"
#include "controllers/hardware_inventory_controller.h"
#include "features/dashboard/dashboard_page.h"
#include "services/report/report_service.h"
#include "services/analysis/upgrade_recommendation_service.h"
#include "theme/vyn_theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>

using namespace vyn;

namespace {

HardwareInventory samplePc() { return vyn::bench::fixtureInventory("dashboard/sample_pc.json"); }

// Runs a task to completion and returns its value. If the task finishes without suspending, value
// is already set and exec is skipped, because a quit issued before exec would be lost. `running`
// keeps the runner coroutine alive until the function returns.
template <typename T> T finish(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> value;
    auto runner = [&]() -> QCoro::Task<void> {
        value = co_await std::move(task);
        loop.quit();
    };
    auto running = runner();
    if (!value)
        loop.exec();
    return *value;
}

void BM_DashboardRefreshAfterNotification(benchmark::State &state) {
    // A controller whose scan returns the fixture, whose recommendations come from the real
    // service and whose script analysis is a fixed answer, so no script runs.
    HardwareInventoryController inventory(
        []() -> QCoro::Task<HardwareInventory> { co_return samplePc(); },
        [](const HardwareInventory &pc) { return UpgradeRecommendationService().evaluate(pc); },
        [](HardwareInventory) -> QCoro::Task<LuaAnalysis> {
            co_return LuaAnalysis{72, QStringLiteral("Bom PC")};
        });
    CleanupController cleanup(CleanupController::Jobs{[] { return CleanupReport{}; },
                                                      [](const QStringList &) {
                                                          return CleanupExecutionResult{};
                                                      }});
    DashboardSeams seams;
    seams.inventory = &inventory;
    seams.cleanup = &cleanup;
    seams.pictures.host = QStringLiteral("pictures.invalid"); // no network in the measurement
    DashboardPage page(seams);
    page.resize(1380, 860);
    page.show();
    // The scan task is held in `scan` while the loop spins until the controller leaves the
    // scanning state. The extra processEvents then flushes what the scan posted, so the first
    // measured iteration doesn't pay for the initial layout.
    auto scan = inventory.scan();
    QEventLoop loop;
    while (inventory.state() == HardwareScanState::scanning)
        loop.processEvents();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // Each iteration repeats one controller notification. Delivering the posted events here
        // keeps the layout work inside the measured time.
        Q_EMIT inventory.changed();
        QCoreApplication::sendPostedEvents(); // layout requests of the updated parts
    }
}
BENCHMARK(BM_DashboardRefreshAfterNotification)->Unit(benchmark::kMicrosecond);

void BM_ReportExportSamplePc(benchmark::State &state) {
    QTemporaryDir folder;
    const QString profile = folder.filePath(QStringLiteral("user"));
    ReportServiceSeams seams;
    // Only USERPROFILE resolves, to a folder inside the temporary directory; every other variable
    // is empty. Each export writes into that same folder.
    seams.environment = [profile](const QString &name) {
        return name == QStringLiteral("USERPROFILE") ? profile : QString();
    };
    const ReportService service(seams);
    const HardwareInventory pc = samplePc();
    for (auto _ : state)
        benchmark::DoNotOptimize(finish(service.exportReport(pc)));
}
BENCHMARK(BM_ReportExportSamplePc)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return vyn::bench::runWidgetBenchmarks(argc, argv); }
