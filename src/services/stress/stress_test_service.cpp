/*
 * Runs the stress engine's state machine on the interface thread. start() resets the counters,
 * opens a message port and, for a CPU run, awaits resizePool(), which launches worker threads one
 * at a time until the pool reaches targetWorkers_. Worker messages come back through the port as
 * queued signals, and handleWorkerProgress() adds them up. The timer's tick() advances elapsed_
 * and ends the run at its duration. generation_ is bumped by every start, finish and dispose, so a
 * coroutine resumed after its run ended sees the mismatch and returns. finishRun() and dispose()
 * join the workers before they close the port.
 */
#include "services/stress/stress_test_service.h"

#include "platform/worker_threads.h"
#include "services/stress/stress_message_port.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vyn {

namespace {

using std::chrono::milliseconds;

// Upper bound of safeWorkerCount(), whatever the processor count.
constexpr int workerCeiling = 48;
constexpr milliseconds shortestRun{1000};
constexpr milliseconds longestRun{60000};

// Accepts only QVariants that hold an integer type, so a double or string item makes
// handleWorkerProgress() drop the whole message.
bool isInteger(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Only these two states count as a run in progress; completed, stopped, error and idle all let a
// new start() through.
bool isActive(StressTestState state) {
    return state == StressTestState::starting || state == StressTestState::running;
}

} // namespace

// Examples: 8 processors keep back (8 + 3) / 4 = 2 and give 6 workers; 1 processor gives 1 - 1 =
// 0, raised to 1; 100 processors give 75, capped at 48. A count of 0 or below is treated as 1.
int StressTestService::safeWorkerCount(int logicalProcessors) {
    const int processors = std::max(logicalProcessors, 1);
    const int keptBack = std::max((processors + 3) / 4, 1);
    return std::clamp(processors - keptBack, 1, workerCeiling);
}

StressTestService::StressTestService(int logicalProcessors, StressTestOptions options, QObject *parent)
    : QObject(parent)
    , options_(std::move(options))
    , logicalProcessors_(std::max(logicalProcessors, 1))
    , maxCpuWorkers_(safeWorkerCount(logicalProcessors)) {
    // The timer is only started in start() once the run is running, and releaseWorkers() stops it.
    tickTimer_.setInterval(options_.tickPeriod);
    connect(&tickTimer_, &QTimer::timeout, this, &StressTestService::tick);
}

std::unique_ptr<StressTestService> StressTestService::forProcessors(int logicalProcessors,
                                                                  StressTestOptions options) {
    return std::make_unique<StressTestService>(logicalProcessors, std::move(options));
}

StressTestService::~StressTestService() {
    dispose();
}

double StressTestService::progress() const {
    if (duration_.count() <= 0)
        return 0.0;
    // Example: 1500 ms elapsed of a 3000 ms run gives 0.5; the clamp keeps an overshooting
    // stopwatch at 1.
    return std::clamp(double(elapsed_.count()) / double(duration_.count()), 0.0, 1.0);
}

QStringList StressTestService::workerNames() const {
    QStringList names;
    for (const std::unique_ptr<Worker> &worker : workers_)
        names.append(worker->name);
    return names;
}

QCoro::Task<void> StressTestService::start(milliseconds duration, bool cpuEnabled, int initialWorkers,
                                           int maxWorkers) {
    if (disposed_ || isActive(state_))
        co_return;
    // Clears any pool, port or stopwatch left by an earlier run before the new counters are set.
    releaseWorkers();
    // Example: 500 ms becomes 1000 ms and 90 s becomes 60 s.
    duration_ = std::clamp(duration, shortestRun, longestRun);
    elapsed_ = milliseconds(0);
    operations_ = verifiedBlocks_ = errors_ = bytesMoved_ = 0;
    phase_ = StressWorkloadPhase::integerAndCache;
    if (cpuEnabled) {
        // Example: with maxCpuWorkers_ 6, maxWorkers 10 gives a limit of 6 and initialWorkers 0
        // gives 1 active worker.
        cpuWorkerLimit_ = std::clamp(maxWorkers, 1, maxCpuWorkers_);
        activeCpuWorkers_ = std::clamp(initialWorkers, 1, cpuWorkerLimit_);
    } else {
        cpuWorkerLimit_ = activeCpuWorkers_ = 0;
    }
    errorMessage_.reset();
    state_ = StressTestState::starting;
    // Captures this run's generation so later steps can tell whether a stop, failure or dispose
    // happened while they waited.
    const int run = ++generation_;
    const QPointer<StressTestService> self(this);
    // A slot connected to changed() may stop, restart or delete the engine, so ownership and
    // generation are checked before going on.
    notify();
    if (!self || generation_ != run)
        co_return;

    openPort();
    // A GPU run sets a goal of 0 and skips the resize, so it opens a port but starts no worker.
    targetWorkers_ = activeCpuWorkers_;
    if (cpuEnabled)
        co_await resizePool(run);
    // A stop, a mismatch, a failed worker or the screen's end while the workers started: that event has
    // already set the state.
    if (!self || generation_ != run || disposed_)
        co_return;
    // The stopwatch starts only after every initial worker is confirmed running, so the start
    // delay of the threads is not counted in elapsed_.
    stopwatchStart_ = now();
    state_ = StressTestState::running;
    tickTimer_.start();
    notify();
}

QCoro::Task<void> StressTestService::stop(bool completed) {
    // A completed stop pins elapsed_ to the full duration; a plain stop reads the stopwatch, or
    // keeps 0 when the run was still starting.
    if (isActive(state_))
        finishRun(completed ? StressTestState::completed : StressTestState::stopped,
                  completed ? std::optional(duration_) : std::nullopt);
    co_return;
}

QCoro::Task<void> StressTestService::setCpuWorkers(int count) {
    // port_ is null outside a run, and a limit of 0 marks a GPU run, so both cases are ignored.
    if (disposed_ || !isActive(state_) || !port_ || cpuWorkerLimit_ == 0)
        co_return;
    targetWorkers_ = std::clamp(count, 1, cpuWorkerLimit_);
    const QPointer<StressTestService> self(this);
    // When a resize loop of this generation is already running, this call only changes
    // targetWorkers_ and returns at once; the running loop picks up the new goal.
    co_await resizePool(generation_);
    if (self)
        notify();
}

void StressTestService::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    // Bumping the generation makes every suspended start or resize coroutine return when it
    // resumes.
    ++generation_;
    tickTimer_.stop();
    // Workers are joined before the port is closed, so no thread still emits through the port
    // pointer it captured.
    killWorkers();
    closePort();
}

void StressTestService::handleWorkerProgress(const QVariantList &message) {
    if (message.size() < 5)
        return;
    for (qsizetype i = 0; i < 5; ++i)
        if (!isInteger(message[i]))
            return;
    const qint64 phase = message[0].toLongLong();
    // An out-of-range phase number leaves phase_ as it was, but the counts of the message are
    // still added.
    if (phase >= 0 && phase <= 2)
        phase_ = static_cast<StressWorkloadPhase>(phase);
    operations_ += message[1].toLongLong();
    verifiedBlocks_ += message[2].toLongLong();
    const qint64 found = message[3].toLongLong();
    errors_ += found;
    bytesMoved_ += message[4].toLongLong();
    // Counts are added even outside a run, but failVerification() acts only while a run is
    // starting or running.
    if (found > 0)
        failVerification();
}

milliseconds StressTestService::now() const {
    // The clock from the options takes precedence, so a test can drive the stopwatch.
    if (options_.clock)
        return options_.clock();
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void StressTestService::notify() {
    if (!disposed_)
        Q_EMIT changed();
}

void StressTestService::tick() {
    elapsed_ = stopwatchReading();
    if (elapsed_ < duration_)
        notify();
    else
        finishRun(StressTestState::completed, duration_);
}

void StressTestService::openPort() {
    port_ = new StressMessagePort(this);
    // portSerial_ keeps growing across runs, so a new port's serial never matches a message queued
    // for an earlier one.
    openPortSerial_ = ++portSerial_;
    connect(
        port_, &StressMessagePort::message, this,
        [this, serial = openPortSerial_](const QVariantList &message) {
            // A message queued before its run ended arrives after the port closed: dropped.
            if (serial == openPortSerial_)
                handleWorkerProgress(message);
        },
        Qt::QueuedConnection);
}

StressTestService::Worker *StressTestService::launchWorker(int index, QFuture<void> &started) {
    if (options_.beforeWorkerStart)
        options_.beforeWorkerStart(index);
    // The worker's sink captures the raw port pointer; the port stays valid because it is only
    // deleted after the workers are joined.
    StressMessagePort *const port = port_;
    StressWorkerStart start{[port](const QVariantList &message) { Q_EMIT port->message(message); }, index,
                            options_.workerTiming, options_.afterBatch};
    QPromise<void> running;
    // The future resolves when the new thread calls finish(), which is before its workload begins.
    started = running.future();
    running.start();
    auto worker = std::make_unique<Worker>();
    worker->name = stressWorkerName(index);
    // A jthread that is destroyed requests a stop and joins, so dropping the Worker from either
    // vector ends its thread.
    worker->thread = std::jthread(
        [start = std::move(start), running = std::move(running)](std::stop_token stop) mutable {
            platform::nameCurrentThread(stressWorkerThreadName(start.index));
            running.finish();
            runCpuStressWorker(std::move(stop), std::move(start));
        });
    // The worker waits in launching_ until resizePool() confirms it has started, so killWorkers()
    // reaches it even during that wait.
    launching_.push_back(std::move(worker));
    return launching_.back().get();
}

QCoro::Task<void> StressTestService::resizePool(int run) {
    // The loop already starting workers for this run reads the new goal.
    if (resizingGeneration_ == run)
        co_return;
    resizingGeneration_ = run;
    const QPointer<StressTestService> self(this);
    while (true) {
        // Shrinking pops the newest workers first; each pop destroys the jthread, which joins it
        // before the next one is asked to stop.
        while (int(workers_.size()) > targetWorkers_) {
            workers_.back()->thread.request_stop();
            workers_.pop_back();
        }
        if (int(workers_.size()) >= targetWorkers_)
            break;
        QFuture<void> started;
        Worker *launched = nullptr;
        try {
            // A throwing beforeWorkerStart hook or a thread that cannot be created ends the run in
            // error with the exception's text.
            launched = launchWorker(int(workers_.size()), started);
        } catch (const std::exception &e) {
            failWorkerStart(run, QString::fromUtf8(e.what()));
            co_return;
        }
        co_await started;
        // The run ended meanwhile: its release already stopped and joined the new worker.
        if (!self || generation_ != run || disposed_)
            co_return;
        // The worker is looked up by address because killWorkers() may have emptied launching_
        // while this loop waited.
        const auto pending = std::find_if(launching_.begin(), launching_.end(),
                                          [launched](const auto &worker) { return worker.get() == launched; });
        if (pending == launching_.end())
            co_return;
        workers_.push_back(std::move(*pending));
        launching_.erase(pending);
    }
    // The active count is published only once the loop has reached the goal, which setCpuWorkers()
    // may have moved while the loop ran.
    activeCpuWorkers_ = int(workers_.size());
    resizingGeneration_ = 0;
}

void StressTestService::finishRun(StressTestState endState, std::optional<milliseconds> endElapsed) {
    if (!isActive(state_))
        return;
    // elapsed_ is read before releaseWorkers() resets the stopwatch; without an explicit value or
    // a running stopwatch it keeps its last tick.
    if (endElapsed)
        elapsed_ = *endElapsed;
    else if (stopwatchStart_)
        elapsed_ = stopwatchReading();
    state_ = endState;
    // A new generation makes pending start and resize coroutines of this run stop at their next
    // check.
    ++generation_;
    releaseWorkers();
    notify();
}

void StressTestService::failVerification() {
    if (!isActive(state_))
        return;
    // errors_ already holds the count of the message that triggered the failure.
    errorMessage_ = QStringLiteral("A carga encontrou ") + QString::number(errors_) +
                    QStringLiteral(" erro(s) de cálculo ou memória e foi interrompida.");
    finishRun(StressTestState::error, std::nullopt);
}

void StressTestService::failWorkerStart(int run, const QString &message) {
    // A failure that arrives from an older run or after dispose is ignored.
    if (generation_ != run || disposed_ || !isActive(state_))
        return;
    errorMessage_ = message;
    finishRun(StressTestState::error, std::nullopt);
}

void StressTestService::releaseWorkers() {
    tickTimer_.stop();
    stopwatchStart_.reset();
    killWorkers();
    activeCpuWorkers_ = 0;
    cpuWorkerLimit_ = 0;
    resizingGeneration_ = 0;
    closePort();
}

void StressTestService::closePort() {
    // Zeroing the open serial makes the connected lambda drop every message still queued for this
    // port.
    openPortSerial_ = 0;
    if (port_) {
        port_->disconnect();
        // deleteLater() defers the deletion, so a queued event that still refers to the port does
        // not meet a deleted object.
        port_->deleteLater();
        port_ = nullptr;
    }
}

void StressTestService::killWorkers() {
    // Every worker is asked first so that they all end together; the clears then join them.
    for (const std::unique_ptr<Worker> &worker : workers_)
        worker->thread.request_stop();
    for (const std::unique_ptr<Worker> &worker : launching_)
        worker->thread.request_stop();
    // Clearing the vectors destroys the jthreads, and each destruction joins its thread.
    workers_.clear();
    launching_.clear();
}

milliseconds StressTestService::stopwatchReading() const {
    // Reads zero while no stopwatch runs, that is while starting and after a run ends.
    return stopwatchStart_ ? now() - *stopwatchStart_ : milliseconds(0);
}

} // namespace vyn
