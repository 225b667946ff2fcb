// CPU time of one frame of the boot screen at 1920 × 1080, offscreen, while the hardware scan runs:
// the animations brought to the frame's time, then the whole screen painted into an image, as the
// window does about every 16 ms.
#include "bench_support.h"
#include "features/shell/startup_intro.h"

#include "theme/vyn_theme.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

using namespace vyn;
using namespace std::chrono_literals;

namespace {

// A controller whose scan never ends while the benchmark runs.
std::unique_ptr<HardwareInventoryController> scanningController(bool &stop) {
    auto controller = std::make_unique<HardwareInventoryController>(
        [&stop]() -> QCoro::Task<HardwareInventory> {
            while (!stop)
                co_await QCoro::sleepFor(5ms);
            co_return HardwareInventory{};
        },
        [](const HardwareInventory &) { return QList<UpgradeRecommendation>{}; },
        [](HardwareInventory) -> QCoro::Task<LuaAnalysis> { co_return LuaAnalysis{}; });
    return controller;
}

void runFrames(benchmark::State &state, qint64 firstFrame, qint64 cycle) {
    bool stop = false;
    auto controller = scanningController(stop);
    auto task = controller->scan();
    qint64 clock = 0;
    VynStartupIntroTimings timings;
    timings.clock = [&clock] {
        return clock;
    };
    timings.framePeriod = 1h;
    {
        VynStartupIntro intro({}, nullptr, *controller, timings);
        intro.resize(1920, 1080);
        intro.show();
        QCoreApplication::processEvents();
        QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        qint64 index = 0;
        for (auto _ : state) {
            clock = firstFrame + (index * 16) % cycle;
            ++index;
            intro.tick();
            QPainter painter(&frame);
            intro.render(&painter);
            painter.end();
            benchmark::DoNotOptimize(frame.constBits());
        }
    }
    stop = true;
    while (!task.isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    state.SetLabel("1920x1080, scan running");
}

// The entrance: wordmark reveal, fades and the moving centre.
void BM_StartupIntroFrameEntrance(benchmark::State &state) {
    runFrames(state, 0, 1450);
}
// After the entrance: the ambient glow, dots and line keep it repainting.
void BM_StartupIntroFrameAmbient(benchmark::State &state) {
    runFrames(state, 1500, 3200);
}

// The circuit board alone, the layer under everything else: with its kept layers, and painted from
// scratch every frame.
void runCircuit(benchmark::State &state, bool kept) {
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    VynStartupCircuit circuit;
    qint64 index = 0;
    for (auto _ : state) {
        QPainter painter(&frame);
        const double phase = static_cast<double>(index++ % 200) / 200.0;
        if (kept)
            circuit.paint(painter, frame.size(), phase, 1.0);
        else
            VynStartupCircuit::paintDirect(painter, frame.size(), phase, 1.0);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
void BM_StartupIntroCircuitKept(benchmark::State &state) {
    runCircuit(state, true);
}
void BM_StartupIntroCircuitDirect(benchmark::State &state) {
    runCircuit(state, false);
}

} // namespace

BENCHMARK(BM_StartupIntroCircuitKept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupIntroCircuitDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupIntroFrameEntrance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupIntroFrameAmbient)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return vyn::bench::runWidgetBenchmarks(argc, argv); }
