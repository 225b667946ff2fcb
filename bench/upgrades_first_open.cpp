// The first open of the upgrades screen with a scanned PC (the default sample machine), as the shell opens it:
// built as not shown, told at once that it is shown, then shown at 1366×768, offscreen. Two times per open,
// from the start of the construction: to the first painted frame (the intro and the placeholder) and to the
// page filled with its parts, budgets and deal. The store search answers at once with six empty results, so
// only the screen's own work is measured.
#include "bench_support.h"
#include "controllers/hardware_inventory_controller.h"
#include "features/upgrades/upgrades_page.h"
#include "services/analysis/upgrade_recommendation_service.h"
#include "theme/vyn_theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>

#include <chrono>
#include <cstdlib>
#include <iostream>

using namespace vyn;

namespace {

HardwareInventory defaultMachine() { return vyn::bench::fixtureInventory("machines/default/hardware_scan.json"); }

// Notes the first paint of any widget of the page.
class FirstPaint : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void BM_UpgradesFirstOpen(benchmark::State &state) {
    HardwareInventoryController inventory(
        []() -> QCoro::Task<HardwareInventory> { co_return defaultMachine(); },
        [](const HardwareInventory &pc) { return UpgradeRecommendationService().evaluate(pc); },
        [](HardwareInventory) -> QCoro::Task<LuaAnalysis> { co_return LuaAnalysis{}; });
    auto scan = inventory.scan();
    QEventLoop loop;
    while (inventory.state() == HardwareScanState::scanning)
        loop.processEvents();
    UpgradesPageSeams seams;
    seams.inventory = &inventory;
    seams.search = [](QString query) -> QCoro::Task<QList<StoreSearchResult>> {
        QList<StoreSearchResult> results;
        for (const char *store : {"KaBuM", "Pichau", "Terabyte", "Mercado Livre", "Amazon Brasil", "Magazine Luiza"})
            results.append(StoreSearchResult(QString::fromLatin1(store), QStringLiteral("https://www.kabum.com.br/busca/") + query,
                                             {}, QStringLiteral("Nenhuma oferta exata encontrada."), {}));
        co_return results;
    };
    double firstFrame = 0;
    double filled = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        FirstPaint paints;
        qApp->installEventFilter(&paints);
        auto *page = new UpgradesPage(false, seams);
        page->setActive(true);
        page->resize(1366, 768);
        page->show();
        while (!paints.painted)
            loop.processEvents();
        const double painted = clock.nsecsElapsed() / 1e6;
        while (!page->findChild<UpgradePartsGrid *>() || page->isSearching())
            loop.processEvents();
        const double done = clock.nsecsElapsed() / 1e6;
        qApp->removeEventFilter(&paints);
        state.SetIterationTime(done / 1000.0);
        firstFrame += painted;
        filled += done;
        delete page;
    }
    state.counters["first_frame_ms"] = benchmark::Counter(firstFrame / state.iterations());
    state.counters["filled_ms"] = benchmark::Counter(filled / state.iterations());
}
BENCHMARK(BM_UpgradesFirstOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv) { return vyn::bench::runWidgetBenchmarks(argc, argv); }
