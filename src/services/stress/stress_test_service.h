#pragma once

#include "services/stress/stress_worker.h"
#include "services/stress/stress_workloads.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace vyn {

class StressMessagePort;

// Phase of a stress run, in this order.
enum class StressTestState { idle, starting, running, completed, stopped, error };

// The engine's clock and periods; the defaults are the program's.
struct StressTestOptions {
    // A monotonic reading; the run's stopwatch is read from it. None: the steady clock.
    std::function<std::chrono::milliseconds()> clock;
    // Period of the run's tick, which advances `elapsed`, notifies and ends the run at its duration.
    std::chrono::milliseconds tickPeriod{200};
    StressWorkerTiming workerTiming;
    // Test hooks: after every batch on a worker's thread; before a worker's thread is started on the
    // interface thread (it may throw, as a thread that cannot be started does).
    StressBatchHook afterBatch;
    std::function<void(int workerIndex)> beforeWorkerStart;
};

// Runs one stress test at a time for the stress screen: the run's clock, state and counters, and for a CPU
// run a pool of CPU workers (one thread each, sharing nothing with the rest of the program; they send five
// plain integers per message) that can be resized while the run goes on. A GPU run starts no worker but keeps
// time, progress and state the same way. A mismatch reported by any worker ends the run at once in `error`.
//
// Everything here runs on the interface thread. `changed()` follows every change of state, every tick of a
// run and every resize; nothing is emitted after `dispose()`. Stopping, failing and disposing stop and join
// every worker before they return, which takes at most one batch of a few milliseconds.
class StressTestService : public QObject {
    Q_OBJECT

public:
    // The worker cap of p logical processors: p - max(ceil(p / 4), 1), from 1 to 48.
    static int safeWorkerCount(int logicalProcessors);

    // `logicalProcessors` is the platform's count (platform::logicalProcessorCount()), at least 1 is kept.
    explicit StressTestService(int logicalProcessors, StressTestOptions options = {}, QObject *parent = nullptr);
    // The engine of a machine with that many logical processors, idle, its worker cap computed.
    static std::unique_ptr<StressTestService> forProcessors(int logicalProcessors, StressTestOptions options = {});
    ~StressTestService() override;

    int logicalProcessors() const { return logicalProcessors_; }
    int maxCpuWorkers() const { return maxCpuWorkers_; }
    int generation() const { return generation_; }
    bool isDisposed() const { return disposed_; }
    StressTestState state() const { return state_; }
    // Length of the current or last run; 60 s before the first.
    std::chrono::milliseconds duration() const { return duration_; }
    // Run time so far, advanced by the tick; zero before the first run.
    std::chrono::milliseconds elapsed() const { return elapsed_; }
    // Sums of the workers' messages of the current or last run.
    qint64 operations() const { return operations_; }
    qint64 verifiedBlocks() const { return verifiedBlocks_; }
    qint64 errors() const { return errors_; }
    qint64 bytesMoved() const { return bytesMoved_; }
    // Phase of the latest message; integerAndCache at each start.
    StressWorkloadPhase phase() const { return phase_; }
    // Workers running now; 0 outside a CPU run.
    int activeCpuWorkers() const { return activeCpuWorkers_; }
    // The cap of the current CPU run; 0 for a GPU run and outside a run.
    int cpuWorkerLimit() const { return cpuWorkerLimit_; }
    // Text of the last failure; cleared at each start.
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    // elapsed / duration in whole milliseconds, from 0 to 1.
    double progress() const;
    // Program names ("vyn-safe-stress-<n>") of the running workers, oldest first.
    QStringList workerNames() const;

    // Begins a run of `duration` (kept within 1 to 60 s); ignored while a run is starting or running.
    // `cpuEnabled` false is a GPU run. A CPU run starts clamp(initialWorkers, 1, limit) workers with limit =
    // clamp(maxWorkers, 1, maxCpuWorkers()) and is running once all have started. A worker that cannot be
    // started ends the run in `error` with the failure's text. Never throws.
    QCoro::Task<void> start(std::chrono::milliseconds duration, bool cpuEnabled, int initialWorkers, int maxWorkers);
    // Ends a starting or running run as `stopped` (`completed` is the engine's own end at the duration).
    QCoro::Task<void> stop(bool completed = false);
    // Resizes the pool of a starting or running CPU run to clamp(count, 1, cpuWorkerLimit()), newest workers
    // removed first. A resize asked while another one still starts workers changes that one's goal, so the
    // pool ends at the size asked for last.
    QCoro::Task<void> setCpuWorkers(int count);
    // Ends everything for good; notifies no more.
    void dispose();

    // One worker message: a list whose first five items are integers (phase number, operations, blocks,
    // errors, bytes); anything else is ignored. Adds the counts, and fails a starting or running run when the
    // error count is above 0. Does not notify: the next tick does.
    void handleWorkerProgress(const QVariantList &message);

Q_SIGNALS:
    void changed();

private:
    struct Worker {
        QString name;
        std::jthread thread;
    };

    std::chrono::milliseconds now() const;
    void notify();
    void tick();
    void openPort();
    void closePort();
    Worker *launchWorker(int index, QFuture<void> &started);
    QCoro::Task<void> resizePool(int generation);
    void finishRun(StressTestState endState, std::optional<std::chrono::milliseconds> endElapsed);
    void failVerification();
    void failWorkerStart(int generation, const QString &message);
    void releaseWorkers();
    void killWorkers();
    std::chrono::milliseconds stopwatchReading() const;

    StressTestOptions options_;
    int logicalProcessors_;
    int maxCpuWorkers_;
    std::vector<std::unique_ptr<Worker>> workers_;
    // Started but not yet confirmed running; killed with the pool.
    std::vector<std::unique_ptr<Worker>> launching_;
    StressMessagePort *port_ = nullptr;
    quint64 portSerial_ = 0;
    quint64 openPortSerial_ = 0;
    QTimer tickTimer_;
    std::optional<std::chrono::milliseconds> stopwatchStart_;
    int generation_ = 0;
    int targetWorkers_ = 0;
    // The generation whose resize loop is starting workers now, 0 when none.
    int resizingGeneration_ = 0;
    bool disposed_ = false;
    StressTestState state_ = StressTestState::idle;
    std::chrono::milliseconds duration_{60000};
    std::chrono::milliseconds elapsed_{0};
    qint64 operations_ = 0;
    qint64 verifiedBlocks_ = 0;
    qint64 errors_ = 0;
    qint64 bytesMoved_ = 0;
    StressWorkloadPhase phase_ = StressWorkloadPhase::integerAndCache;
    int activeCpuWorkers_ = 0;
    int cpuWorkerLimit_ = 0;
    std::optional<QString> errorMessage_;
};

} // namespace vyn
