/*
 * Runs one CPU stress worker on its own thread and provides the helpers it uses to name itself,
 * compute its start delay, pick the workload for the current time and seed each batch.
 * runCpuStressWorker() sleeps its staggered delay, then loops over batches, summing their metrics
 * and sending the sums through the sink as a five-integer message. Totals reset after each
 * message, so every message holds only the counts since the one before. The stop token ends both
 * waits early and is checked between batches.
 */
#include "services/stress/stress_worker.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vyn {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Waits for `length` unless a stop comes first; true when the stop came.
bool waitUnlessStopped(const std::stop_token &stop, milliseconds length) {
    // The mutex and condition variable are local and never notified; they serve only as a sleep
    // that a stop request can cut short.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The predicate is always false, so wait_for returns false both on timeout and on stop;
    // stop_requested() tells the two apart.
    return wake.wait_for(lock, stop, length, [] { return false; }) || stop.stop_requested();
}

milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

} // namespace

QString stressWorkerName(int index) {
    return QStringLiteral("vyn-safe-stress-") + QString::number(index);
}

QString stressWorkerThreadName(int index) {
    return QStringLiteral("vyn-stress-") + QString::number(index);
}

milliseconds stressWorkerStartDelay(int index, const StressWorkerTiming &timing) {
    // Examples with the defaults: index 3 waits 120 + 15 * 3 = 165 ms; index 20 is clamped to 12
    // and waits 300 ms; a negative index waits 120 ms.
    return timing.startDelayBase + timing.startDelayStep * std::clamp(index, 0, timing.startDelaySteps);
}

StressWorkloadPhase stressWorkloadPhaseAt(milliseconds sinceStart, milliseconds phaseLength) {
    // A length of 0 or below is raised to 1 ms to avoid division by zero, and a negative time
    // counts as 0. Example: 9000 ms with 4000 ms periods gives 9000 / 4000 = 2, and 2 mod 3 is
    // phase number 2.
    const qint64 length = std::max<qint64>(phaseLength.count(), 1);
    return static_cast<StressWorkloadPhase>((std::max<qint64>(sinceStart.count(), 0) / length) % 3);
}

qint64 stressIntegerSeed(int index, qint64 batch) {
    // The batch number is XORed in, so each batch of a worker writes a different sequence.
    return (qint64(index) * 0x45D9F3B) ^ 0x41C64E6D ^ batch;
}

qint64 stressMemorySeed(int index, qint64 batch) {
    return (qint64(index) * 0x27D4EB2D) ^ 0x9E3779B9LL ^ batch;
}

QVariantList stressProgressMessage(StressWorkloadPhase phase, const StressBatchMetrics &totals) {
    return {qint64(static_cast<int>(phase)), totals.operations, totals.blocks, totals.errors, totals.bytes};
}

void runCpuStressWorker(std::stop_token stop, StressWorkerStart start) {
    const StressWorkerTiming &timing = start.timing;
    if (waitUnlessStopped(stop, stressWorkerStartDelay(start.index, timing)))
        return;
    std::vector<quint32> words(stressWordCount);
    FloatingPointWorkspace workspace = createFloatingPointWorkspace(qint64(start.index) + 1);
    const Clock::time_point workStart = Clock::now();
    // The clock is copied once; the default measures from workStart, after the buffer and
    // workspace are allocated.
    std::function<milliseconds()> phaseClock = timing.phaseClock;
    if (!phaseClock)
        phaseClock = [workStart] { return since(workStart); };
    Clock::time_point reportClock = workStart;
    // Batch numbers begin at index + 1, so two workers do not begin on the same batch number.
    qint64 batchCounter = qint64(start.index) + 1;
    StressBatchMetrics totals;
    while (!stop.stop_requested()) {
        const StressWorkloadPhase phase = stressWorkloadPhaseAt(phaseClock(), timing.phaseLength);
        StressBatchMetrics batch;
        switch (phase) {
        case StressWorkloadPhase::integerAndCache:
            batch = runPseudoRandomBatch(words, stressIntegerSeed(start.index, batchCounter));
            break;
        case StressWorkloadPhase::floatingPoint:
            batch = runFloatingPointBatch(workspace);
            break;
        case StressWorkloadPhase::memoryPattern:
            batch = runMovingInversionBatch(words, stressMemorySeed(start.index, batchCounter));
            break;
        }
        ++batchCounter;
        if (start.afterBatch)
            start.afterBatch(start.index, batch);
        totals += batch;
        // A batch with an error is sent at once, without waiting for the report interval, so the
        // engine can end the run promptly.
        if (totals.errors > 0 || since(reportClock) >= timing.reportInterval) {
            start.send(stressProgressMessage(phase, totals));
            reportClock = Clock::now();
            if (waitUnlessStopped(stop, timing.pauseAfterReport))
                return;
            // Totals reset only after the pause; a stop during the pause returns without resetting
            // them, and they are not sent.
            totals = {};
        }
    }
}

} // namespace vyn
