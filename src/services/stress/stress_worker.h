#pragma once

#include "services/stress/stress_workloads.h"

#include <QString>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <stop_token>

namespace vyn {

// The periods of a CPU stress worker; the defaults are the program's.
struct StressWorkerTiming {
    // Before any work a worker waits startDelayBase + startDelayStep * min(index, startDelaySteps).
    std::chrono::milliseconds startDelayBase{120};
    std::chrono::milliseconds startDelayStep{15};
    int startDelaySteps = 12;
    // Time spent in each workload before the next one; the cycle of three starts again after 3 periods.
    std::chrono::milliseconds phaseLength{4000};
    // Least time between two progress messages, unless a batch found errors.
    std::chrono::milliseconds reportInterval{250};
    // Pause after every message: the only moment a working worker yields.
    std::chrono::milliseconds pauseAfterReport{2};
    // The phase clock, read once before every batch on the worker's thread: the time since the work began.
    // The steady clock when empty; a test gives its own, safe to call from several threads at once.
    std::function<std::chrono::milliseconds()> phaseClock;
};

// Test hook: runs on the worker's thread after every batch, before its counts are added; it may change them
// (for instance add a mismatch). Must be safe to call from several threads at once.
using StressBatchHook = std::function<void(int workerIndex, StressBatchMetrics &batch)>;

// Receives the worker's progress messages on the worker's thread: a list of exactly five integers (qint64),
// the phase number, operations, blocks, errors and bytes.
using StressMessageSink = std::function<void(const QVariantList &message)>;

// What a worker is started with; copied into its thread, nothing shared but the sink.
struct StressWorkerStart {
    StressMessageSink send;
    int index = 0;
    StressWorkerTiming timing;
    StressBatchHook afterBatch;
};

// "vyn-safe-stress-" and the index: the worker's name in the program.
QString stressWorkerName(int index);
// "vyn-stress-" and the index: the system thread's name, within the 15 bytes a Linux thread name holds.
QString stressWorkerThreadName(int index);

std::chrono::milliseconds stressWorkerStartDelay(int index, const StressWorkerTiming &timing = {});
// The workload of the time `sinceStart` on the worker's phase clock: (t div phaseLength) mod 3.
StressWorkloadPhase stressWorkloadPhaseAt(std::chrono::milliseconds sinceStart,
                                          std::chrono::milliseconds phaseLength = std::chrono::milliseconds(4000));
// Seed of batch k of the worker `index` in the integer phase: (index * 0x45D9F3B) ^ 0x41C64E6D ^ k.
qint64 stressIntegerSeed(int index, qint64 batch);
// Seed of batch k of the worker `index` in the memory phase: (index * 0x27D4EB2D) ^ 0x9E3779B9 ^ k.
qint64 stressMemorySeed(int index, qint64 batch);
// The five-integer progress message of a phase and the summed counts.
QVariantList stressProgressMessage(StressWorkloadPhase phase, const StressBatchMetrics &totals);

// The worker's entry routine. Waits its start delay, allocates its buffer and workspace (seed index + 1),
// then runs batches of the phase its clock says, batch counter k from index + 1 up, and sends the summed
// counts when they hold an error or when the report interval has passed, pausing after each message. It ends
// only when a stop is requested: the delay and the pause wait on the stop token, and the token is checked
// between batches, so a stop ends the worker within one batch.
void runCpuStressWorker(std::stop_token stop, StressWorkerStart start);

} // namespace vyn
