/*
 * These tests cover the worker's schedule helpers (start delay, phase at a given time, batch
 * seeds, names) and its loop running on a real jthread. WorkerRun hands the worker a callback that
 * appends each message under a mutex and wakes waiters through a condition variable. stop()
 * requests a stop on the jthread and joins it. quickTiming removes every delay, and single tests
 * then stretch one delay or interval to an hour to check that a stop cuts it short.
 */
#include "services/stress/stress_worker.h"

#include <gtest/gtest.h>

#include <QList>
#include <QSet>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vyn {
namespace {

using std::chrono::milliseconds;

TEST(StressWorkerSchedule, StartDelayGrowsByFifteenMillisecondsUpToWorkerTwelve) {
    // The delay is 120 ms plus 15 ms per index, with the index capped at 12. For example, index 2
    // gives 150 ms, and both 13 and 47 give 300 ms.
    const std::pair<int, int> cases[] = {{0, 120}, {1, 135}, {2, 150}, {11, 285}, {12, 300}, {13, 300}, {47, 300}};
    for (const auto &[index, delay] : cases)
        EXPECT_EQ(stressWorkerStartDelay(index), milliseconds(delay)) << index;
}

TEST(StressWorkerSchedule, FourSecondsPerPhaseInARepeatingCycleOfThree) {
    // The phase is (t / 4000) mod 3. For example, 40000 ms is slot 10, and 10 mod 3 = 1, which is
    // floatingPoint.
    const std::pair<int, StressWorkloadPhase> cases[] = {
        {0, StressWorkloadPhase::integerAndCache},     {3999, StressWorkloadPhase::integerAndCache},
        {4000, StressWorkloadPhase::floatingPoint},    {7999, StressWorkloadPhase::floatingPoint},
        {8000, StressWorkloadPhase::memoryPattern},    {11999, StressWorkloadPhase::memoryPattern},
        {12000, StressWorkloadPhase::integerAndCache}, {40000, StressWorkloadPhase::floatingPoint},
    };
    for (const auto &[t, phase] : cases)
        EXPECT_EQ(stressWorkloadPhaseAt(milliseconds(t)), phase) << t;
}

TEST(StressWorkerSchedule, BatchSeedsMixTheIndexAndTheBatchCounter) {
    EXPECT_EQ(stressIntegerSeed(0, 1), 0x41C64E6D ^ 1);
    // The index is multiplied by a factor and XORed with a constant and with the batch counter.
    EXPECT_EQ(stressIntegerSeed(3, 9), (3 * 73244475LL) ^ 0x41C64E6D ^ 9);
    EXPECT_EQ(stressMemorySeed(0, 1), 0x9E3779B9LL ^ 1);
    EXPECT_EQ(stressMemorySeed(5, 6), (5 * 668265261LL) ^ 0x9E3779B9LL ^ 6);
    // 64-bit arithmetic: large indices do not wrap.
    EXPECT_EQ(stressMemorySeed(47, 48), (47 * 668265261LL) ^ 0x9E3779B9LL ^ 48);
}

TEST(StressWorkerSchedule, ProgramNameAndShortSystemThreadName) {
    EXPECT_EQ(stressWorkerName(7), "vyn-safe-stress-7");
    EXPECT_EQ(stressWorkerThreadName(47), "vyn-stress-47");
    // Linux limits a thread name to 15 bytes plus the terminator, so the system name must stay
    // within that.
    EXPECT_LE(stressWorkerThreadName(47).toUtf8().size(), 15);
}

// Runs one worker on its own thread and collects its messages.
class WorkerRun {
public:
    explicit WorkerRun(StressWorkerTiming timing, StressBatchHook hook = {}, int index = 0) {
        // This callback runs on the worker thread, so every access to messages_ holds the mutex.
        StressWorkerStart start{[this](const QVariantList &message) {
                                    std::lock_guard lock(mutex_);
                                    messages_.append(message);
                                    arrived_.notify_all();
                                },
                                index, timing, std::move(hook)};
        // stop() ends this thread through the jthread's stop request, and the timing tests below
        // rely on the worker seeing it.
        thread_ = std::jthread(runCpuStressWorker, std::move(start));
    }
    // Stopping in the destructor joins the thread even when an assertion returns early.
    ~WorkerRun() { stop(); }

    // Waits (bounded by the test's time-out) until `count` messages came.
    QList<QVariantList> waitFor(qsizetype count) {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [&] { return messages_.size() >= count; });
        // A copy is returned while the lock is held, so the worker can keep appending.
        return messages_;
    }
    void stop() {
        thread_.request_stop();
        // The joinable check makes the destructor's second stop harmless after an explicit stop.
        if (thread_.joinable())
            thread_.join();
    }
    qsizetype received() {
        std::lock_guard lock(mutex_);
        return messages_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    QList<QVariantList> messages_;
    std::jthread thread_;
};

StressWorkerTiming quickTiming() {
    StressWorkerTiming timing;
    timing.startDelayBase = milliseconds(0);
    timing.startDelayStep = milliseconds(0);
    timing.reportInterval = milliseconds(0); // one message per batch
    timing.pauseAfterReport = milliseconds(0);
    // A 1 ms phase lets a few batches pass through every workload.
    timing.phaseLength = milliseconds(1);
    return timing;
}

TEST(StressWorkerLoop, EachMessageCarriesFiveIntegersOfTheBatchesItSums) {
    StressWorkerTiming timing = quickTiming();
    // Each batch finds the phase clock 1 ms on, however long the batch took: the phases follow one another.
    auto now = std::make_shared<std::atomic<qint64>>(0);
    // fetch_add returns the old value, so each call reads 1 ms later than the one before. The
    // shared_ptr keeps the counter alive for every copy of the lambda.
    timing.phaseClock = [now] { return milliseconds(now->fetch_add(1)); };
    WorkerRun run(timing);
    const QList<QVariantList> messages = run.waitFor(40);
    run.stop();
    QSet<qint64> phases;
    for (const QVariantList &message : messages) {
        ASSERT_EQ(message.size(), 5);
        for (const QVariant &item : message)
            ASSERT_EQ(item.typeId(), QMetaType::LongLong);
        const qint64 phase = message[0].toLongLong();
        phases.insert(phase);
        const qint64 blocks = message[2].toLongLong();
        ASSERT_GE(blocks, 1);
        EXPECT_EQ(message[3].toLongLong(), 0);
        // Every batch of a message may belong to another phase than the last one; the sums still split into
        // whole batches of 1,048,576 / 1,769,472 / 2,621,440 operations.
        if (phase == 1 && blocks == 4) {
            // A floating-point batch counts 4 blocks, 1769472 operations and 221184 bytes.
            EXPECT_EQ(message[1].toLongLong(), 1769472);
            EXPECT_EQ(message[4].toLongLong(), 221184);
        } else if (phase == 0 && blocks == 1) {
            EXPECT_EQ(message[1].toLongLong(), 1048576);
            EXPECT_EQ(message[4].toLongLong(), 4194304);
        } else if (phase == 2 && blocks == 1) {
            EXPECT_EQ(message[1].toLongLong(), 2621440);
            EXPECT_EQ(message[4].toLongLong(), 10485760);
        }
    }
    // Seeing all three phase numbers shows the loop follows the phase clock from batch to batch.
    EXPECT_EQ(phases.size(), 3) << "a 1 ms phase cycles through all three workloads";
}

TEST(StressWorkerLoop, AMismatchIsSentAtOnceWithoutWaitingForTheReportInterval) {
    StressWorkerTiming timing = quickTiming();
    // With an hour-long interval and phase, only a mismatch can make the worker send a message.
    timing.reportInterval = std::chrono::hours(1);
    timing.phaseLength = std::chrono::hours(1);
    std::atomic<int> batches{0};
    WorkerRun run(timing, [&batches](int index, StressBatchMetrics &batch) {
        EXPECT_EQ(index, 3);
        if (++batches == 3)
            batch.errors += 2;
    }, 3);
    const QVariantList message = run.waitFor(1).first();
    EXPECT_EQ(message[0].toLongLong(), 0);
    // The message sums the three integer batches run up to and including the faulty one: 3 ×
    // 1048576 operations.
    EXPECT_EQ(message[1].toLongLong(), 3 * 1048576);
    EXPECT_EQ(message[2].toLongLong(), 3);
    EXPECT_EQ(message[3].toLongLong(), 2);
    EXPECT_EQ(message[4].toLongLong(), 3 * 4194304);
}

TEST(StressWorkerLoop, AStopDuringTheStartDelayEndsTheWorkerAtOnce) {
    StressWorkerTiming timing = quickTiming();
    timing.startDelayBase = std::chrono::hours(1);
    WorkerRun run(timing);
    run.stop(); // would hang for an hour if the delay ignored the stop token
    EXPECT_EQ(run.received(), 0);
}

TEST(StressWorkerLoop, AStopDuringThePauseEndsTheWorkerAtOnce) {
    StressWorkerTiming timing = quickTiming();
    timing.pauseAfterReport = std::chrono::hours(1);
    WorkerRun run(timing);
    // With a zero interval, the first batch is sent at once, and then the worker enters its
    // hour-long pause.
    EXPECT_EQ(run.waitFor(1).size(), 1);
    run.stop();
    // No second message arrives, because the stop ends the pause before another batch runs.
    EXPECT_EQ(run.received(), 1);
}

} // namespace
} // namespace vyn
