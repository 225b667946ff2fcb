// The CPU stress workloads and their engine:
// - one batch of each workload (Google Benchmark, with operations per second);
// - operations per second per workload at 1, 2, 4 and 8 workers (at most the machine's processors), each
//   worker on its own thread and buffer, with the scaling against the one-worker rate (goal: at least 0.9 of
//   the worker count);
// - the reference, measured in the same run: stress-ng's lfsr32 CPU method, 48 x 48 matrix product and
//   move-inv VM method (bogo operations per second, another unit, shown beside ours);
// - how long the engine's stop takes with every allowed worker running;
// - with VYN_STRESS_FULL_RUN set, one whole 60 s run on every allowed worker, which must end completed with
//   no mismatch.

#include "../tests/support/run_task.h"
#include "platform/worker_threads.h"
#include "services/stress/stress_test_service.h"
#include "services/stress/stress_workloads.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// One worker's state: its own buffer and workspace, as in the engine.
struct WorkerMemory {
    std::vector<quint32> words = std::vector<quint32>(vyn::stressWordCount);
    vyn::FloatingPointWorkspace workspace = vyn::createFloatingPointWorkspace(1);
};

vyn::StressBatchMetrics runBatch(vyn::StressWorkloadPhase phase, WorkerMemory &memory, qint64 k) {
    switch (phase) {
    case vyn::StressWorkloadPhase::integerAndCache:
        return vyn::runPseudoRandomBatch(memory.words, vyn::stressIntegerSeed(0, k));
    case vyn::StressWorkloadPhase::floatingPoint:
        return vyn::runFloatingPointBatch(memory.workspace);
    case vyn::StressWorkloadPhase::memoryPattern:
        break;
    }
    return vyn::runMovingInversionBatch(memory.words, vyn::stressMemorySeed(0, k));
}

void oneBatch(benchmark::State &state) {
    const auto phase = static_cast<vyn::StressWorkloadPhase>(state.range(0));
    WorkerMemory memory;
    qint64 operations = 0;
    qint64 errors = 0;
    qint64 k = 1;
    for (auto _ : state) {
        const vyn::StressBatchMetrics batch = runBatch(phase, memory, k++);
        operations += batch.operations;
        errors += batch.errors;
    }
    state.counters["ops/s"] = benchmark::Counter(double(operations), benchmark::Counter::kIsRate);
    state.counters["errors"] = double(errors);
}
BENCHMARK(oneBatch)->ArgName("phase")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Total operations per second of `workers` threads each running batches of one phase for `length`.
double parallelRate(vyn::StressWorkloadPhase phase, int workers, std::chrono::milliseconds length,
                    qint64 &errors) {
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    std::atomic<qint64> operations{0};
    std::atomic<qint64> mismatches{0};
    std::vector<std::jthread> threads;
    for (int i = 0; i < workers; ++i) {
        threads.emplace_back([&] {
            WorkerMemory memory;
            while (!go.load())
                std::this_thread::yield();
            qint64 k = 1;
            while (!done.load()) {
                const vyn::StressBatchMetrics batch = runBatch(phase, memory, k++);
                operations += batch.operations;
                mismatches += batch.errors;
            }
        });
    }
    QElapsedTimer timer;
    go = true;
    timer.start();
    std::this_thread::sleep_for(length);
    done = true;
    threads.clear();
    errors += mismatches.load();
    return double(operations.load()) / (double(timer.nsecsElapsed()) / 1e9);
}

// stress-ng's bogo operations per second (real time) for one stressor, none when it is missing or fails.
std::optional<double> stressNgRate(const QStringList &arguments, const QString &stressor, int seconds) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("stress-ng"));
    if (program.isEmpty())
        return std::nullopt;
    QTemporaryDir folder;
    const QString yaml = folder.filePath(QStringLiteral("metrics.yaml"));
    QProcess process;
    process.start(program, arguments + QStringList{"--timeout", QString::number(seconds) + "s", "--metrics-brief",
                                                   "--yaml", yaml});
    if (!process.waitForFinished((seconds + 30) * 1000) || process.exitCode() != 0)
        return std::nullopt;
    QFile file(yaml);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "- stressor: cpu" is followed by "bogo-ops-per-second-real-time: <n>".
    bool inStressor = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("- stressor:"))
            inStressor = line.mid(11).trimmed() == stressor.toUtf8();
        else if (inStressor && line.startsWith("bogo-ops-per-second-real-time:"))
            return line.mid(30).trimmed().toDouble();
    }
    return std::nullopt;
}

void printScalingAndReference() {
    const int processors = vyn::platform::logicalProcessorCount();
    struct Workload {
        vyn::StressWorkloadPhase phase;
        const char *name;
        QString stressor;
        QStringList method;
    };
    const Workload workloads[] = {
        {vyn::StressWorkloadPhase::integerAndCache, "integer (xorshift32)", "cpu", {"--cpu-method", "lfsr32"}},
        {vyn::StressWorkloadPhase::floatingPoint, "floating point (48x48)", "matrix",
         {"--matrix-method", "prod", "--matrix-size", "48"}},
        {vyn::StressWorkloadPhase::memoryPattern, "memory (moving inversion)", "vm",
         {"--vm-bytes", "2m", "--vm-method", "move-inv"}},
    };
    std::printf("\nThroughput per workload on %d logical processors; scaling goal >= 0.9 x workers.\n"
                "stress-ng counts bogo operations (another unit); its scaling shows what this machine allows.\n",
                processors);
    qint64 errors = 0;
    for (const Workload &workload : workloads) {
        std::printf("%s\n", workload.name);
        double single = 0;
        std::optional<double> referenceSingle;
        for (const int workers : {1, 2, 4, 8}) {
            if (workers > processors)
                break;
            const double rate = parallelRate(workload.phase, workers, 2s, errors);
            const std::optional<double> reference = stressNgRate(
                QStringList{"--" + workload.stressor, QString::number(workers)} + workload.method, workload.stressor, 2);
            if (workers == 1) {
                single = rate;
                referenceSingle = reference;
            }
            std::printf("  %d worker(s): %7.3f G ops/s, %.3f per worker, scaling %.2f", workers, rate / 1e9,
                        rate / workers / 1e9, rate / single);
            if (reference && referenceSingle && *referenceSingle > 0)
                std::printf("   stress-ng %s: %.0f bogo ops/s, scaling %.2f\n", qPrintable(workload.stressor),
                            *reference, *reference / *referenceSingle);
            else
                std::printf("   stress-ng: not available\n");
        }
    }
    std::printf("mismatches: %lld\n", static_cast<long long>(errors));
}

// Runs the event loop until the condition holds or the limit passes.
void waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void printStopLatency() {
    vyn::StressTestService service(vyn::platform::logicalProcessorCount());
    const int workers = service.maxCpuWorkers();
    std::vector<double> stops;
    for (int round = 0; round < 5; ++round) {
        vyn::test::runTask(service.start(60s, true, workers, workers));
        // Past every start delay: all workers compute.
        waitUntil([&] { return service.verifiedBlocks() >= 2 * workers; }, 10s);
        QElapsedTimer timer;
        timer.start();
        vyn::test::runTask(service.stop());
        stops.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(stops.begin(), stops.end());
    std::printf("\nStop with %d workers running: median %.2f ms, worst %.2f ms (about 50 ms allowed)\n", workers,
                stops[stops.size() / 2], stops.back());
}

// With VYN_STRESS_FULL_RUN set: one whole run of 60 s on every allowed worker through the engine.
void printFullRun() {
    vyn::StressTestService service(vyn::platform::logicalProcessorCount());
    const int workers = service.maxCpuWorkers();
    vyn::test::runTask(service.start(60s, true, workers, workers));
    waitUntil([&] { return service.state() != vyn::StressTestState::running; }, 70s);
    const char *states[] = {"idle", "starting", "running", "completed", "stopped", "error"};
    std::printf("\nFull run, %d workers: %s after %lld ms, %lld mismatches, %.1f G operations, %lld blocks, "
                "%.1f GiB moved\n",
                workers, states[static_cast<int>(service.state())], static_cast<long long>(service.elapsed().count()),
                static_cast<long long>(service.errors()), double(service.operations()) / 1e9,
                static_cast<long long>(service.verifiedBlocks()), double(service.bytesMoved()) / (1 << 30));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printScalingAndReference();
    printStopLatency();
    if (qEnvironmentVariableIsSet("VYN_STRESS_FULL_RUN"))
        printFullRun();
    return 0;
}
