/*
 * These tests cover the stress engine: how the worker cap is worked out, the values before any
 * run, and the whole run lifecycle. The StressEngine fixture replaces the clock with a lambda that
 * reads `now`, so a test moves time by assigning to `now` and then waits for a tick to see it.
 * Worker threads are counted through their kernel names under /proc, which checks that each stop,
 * shrink, failure, dispose or destruction really ends its threads. The last test feeds hand-built
 * progress messages straight into handleWorkerProgress to check which shapes are accepted and how
 * their fields are summed.
 */
#include "services/stress/stress_test_service.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <stdexcept>

namespace vyn {
namespace {

using std::chrono::milliseconds;
using test::runTask;

// Stopping joins every worker before it returns; the limit only covers the kernel's removal of an exited
// thread from /proc. How long a stop takes is measured in bench/stress_workloads.cpp.
constexpr int threadExitLimit = 1000;

// Threads of this process whose system name is "vyn-stress-<n>".
int stressThreadCount() {
    int count = 0;
    // Each entry under /proc/self/task is one thread of this process, and its comm file holds the
    // thread's kernel name.
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/comm"));
        // A thread can exit between the listing and the open; the open then fails and that thread
        // is simply not counted.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("vyn-stress-"))
            ++count;
    }
    return count;
}

TEST(StressWorkerCap, KeepsAQuarterOfTheProcessorsBackAndAtMostFortyEight) {
    // The cap removes a rounded-up quarter of the processors, then keeps the result between 1 and
    // 48. For example, 63 loses 16 and gives 47, 6 loses 2 and gives 4, and 200 is cut to 48.
    const std::pair<int, int> cases[] = {{-3, 1}, {0, 1}, {1, 1},   {2, 1},   {3, 2},   {4, 3},   {6, 4},  {8, 6},
                                         {12, 9}, {16, 12}, {24, 18}, {32, 24}, {63, 47}, {64, 48}, {200, 48}, {256, 48}};
    for (const auto &[processors, cap] : cases) {
        EXPECT_EQ(StressTestService::safeWorkerCount(processors), cap) << processors;
        const StressTestService service(processors);
        EXPECT_EQ(service.maxCpuWorkers(), cap) << processors;
        // A processor count below one is stored as one, so -3 and 0 both report a single logical
        // processor.
        EXPECT_EQ(service.logicalProcessors(), std::max(processors, 1));
        // The forProcessors factory must give the same cap as the constructor, and it must start
        // idle.
        const auto named = StressTestService::forProcessors(processors);
        EXPECT_EQ(named->maxCpuWorkers(), cap) << processors;
        EXPECT_EQ(named->state(), StressTestState::idle);
    }
}

TEST(StressTestServiceDefaults, IdleWithASixtySecondDurationBeforeTheFirstRun) {
    const StressTestService service(8);
    EXPECT_EQ(service.state(), StressTestState::idle);
    EXPECT_EQ(service.duration(), milliseconds(60000));
    EXPECT_EQ(service.elapsed(), milliseconds(0));
    EXPECT_EQ(service.progress(), 0.0);
    EXPECT_EQ(service.activeCpuWorkers(), 0);
    // The run limit stays 0 until a CPU run sets it.
    EXPECT_EQ(service.cpuWorkerLimit(), 0);
    EXPECT_FALSE(service.errorMessage());
}

// An engine on a hand-driven clock with a fast tick and workers that start and report at once.
class StressEngine : public ::testing::Test {
protected:
    StressTestOptions options(StressBatchHook afterBatch = {}) {
        StressTestOptions o;
        // The clock captures `this`, so every service built from these options reads the fixture's
        // `now`. Each service is local to a test body, so the fixture outlives it.
        o.clock = [this] { return now; };
        o.tickPeriod = milliseconds(5);
        // Zero start delays let every worker begin at once instead of being staggered.
        o.workerTiming.startDelayBase = milliseconds(0);
        o.workerTiming.startDelayStep = milliseconds(0);
        o.workerTiming.reportInterval = milliseconds(5);
        o.afterBatch = std::move(afterBatch);
        return o;
    }

    void startCpu(StressTestService &service, int initial, int max, milliseconds length = milliseconds(30000)) {
        // Passing true asks for a CPU run with `initial` workers and a limit of `max`. runTask
        // waits for the start to finish.
        runTask(service.start(length, true, initial, max));
    }

    // Moves the clock to `to` after a run's start at `origin` and waits for the tick that reads it.
    void advanceTo(StressTestService &service, milliseconds to) {
        now = origin + to;
        // A run that has ended no longer ticks, so the wait also stops once the state leaves
        // running.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return service.elapsed() >= to || service.state() != StressTestState::running; }, 5000));
    }

    // A nonzero origin checks that elapsed is measured from the run's start and not read from the
    // raw clock value.
    const milliseconds origin{1000000};
    milliseconds now = origin;
};

TEST_F(StressEngine, RequestedDurationIsKeptWithinOneAndSixtySeconds) {
    // Requests are clamped to the range 1000 to 60000 ms. For example, 500 becomes 1000 and 90000
    // becomes 60000.
    const std::pair<int, int> cases[] = {{0, 1000}, {500, 1000}, {15000, 15000}, {60000, 60000}, {90000, 60000}};
    for (const auto &[requested, kept] : cases) {
        StressTestService service(8, options());
        runTask(service.start(milliseconds(requested), false, 0, 0));
        EXPECT_EQ(service.duration(), milliseconds(kept)) << requested;
    }
}

TEST_F(StressEngine, AGpuRunStartsNoWorkerAndCompletesAtItsDuration) {
    StressTestService service(8, options());
    QList<StressTestState> states;
    QObject::connect(&service, &StressTestService::changed, [&] {
        // changed also fires on progress ticks, so only a change of state is recorded.
        if (states.isEmpty() || states.last() != service.state())
            states.append(service.state());
    });
    runTask(service.start(milliseconds(1000), false, 4, 6));
    EXPECT_EQ(service.state(), StressTestState::running);
    EXPECT_EQ(service.activeCpuWorkers(), 0);
    EXPECT_EQ(service.cpuWorkerLimit(), 0);
    // A resize during a run that has no CPU workers changes nothing and starts no thread.
    runTask(service.setCpuWorkers(3));
    EXPECT_EQ(service.activeCpuWorkers(), 0);
    EXPECT_EQ(stressThreadCount(), 0);

    advanceTo(service, milliseconds(400));
    EXPECT_EQ(service.elapsed(), milliseconds(400));
    // 400 ms of a 1000 ms run gives a progress of 0.4.
    EXPECT_DOUBLE_EQ(service.progress(), 0.4);
    now += milliseconds(5000); // past the end: the run's elapsed stops at its duration
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.state() == StressTestState::completed; }, 5000));
    // Although the clock moved 5400 ms past the start, elapsed stops at the 1000 ms duration.
    EXPECT_EQ(service.elapsed(), milliseconds(1000));
    EXPECT_EQ(service.progress(), 1.0);
    EXPECT_EQ(states, (QList<StressTestState>{StressTestState::starting, StressTestState::running,
                                              StressTestState::completed}));
}

TEST_F(StressEngine, ACpuRunStartsItsWorkersSumsTheirMessagesAndCompletesClean) {
    StressTestService service(8, options());
    startCpu(service, 2, 4, milliseconds(2000));
    ASSERT_EQ(service.state(), StressTestState::running);
    EXPECT_EQ(service.cpuWorkerLimit(), 4);
    EXPECT_EQ(service.activeCpuWorkers(), 2);
    // The program-facing names use "vyn-safe-stress-", while the kernel thread names counted by
    // stressThreadCount use the shorter "vyn-stress-".
    EXPECT_EQ(service.workerNames(), (QStringList{"vyn-safe-stress-0", "vyn-safe-stress-1"}));
    EXPECT_EQ(stressThreadCount(), 2);

    // Waiting for reports before ending checks that worker messages are summed into the service's
    // counts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.verifiedBlocks() >= 4; }, 10000));
    now += milliseconds(2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.state() == StressTestState::completed; }, 5000));
    EXPECT_EQ(service.errors(), 0);
    EXPECT_FALSE(service.errorMessage());
    EXPECT_EQ(service.progress(), 1.0);
    EXPECT_EQ(service.activeCpuWorkers(), 0);
    EXPECT_EQ(service.cpuWorkerLimit(), 0);
    EXPECT_EQ(stressThreadCount(), 0);
    // The last run's counts stay readable; integer batches only at the start of the phase cycle.
    EXPECT_EQ(service.operations() % 1048576, 0);
    // An integer batch moves 4194304 bytes for 1048576 operations, so the byte count is four times
    // the operation count.
    EXPECT_EQ(service.bytesMoved(), service.operations() * 4);
}

TEST_F(StressEngine, LimitsFollowTheCapOfTheMachine) {
    StressTestService service(6, options()); // cap 4
    // On a machine capped at 4, both the initial count of 9 and the limit of 10 are cut to 4.
    startCpu(service, 9, 10);
    EXPECT_EQ(service.cpuWorkerLimit(), 4);
    EXPECT_EQ(service.activeCpuWorkers(), 4);
    // The stop is needed because a start during a running run is ignored.
    runTask(service.stop());
    // Asking for zero workers still gives one worker and a limit of one.
    startCpu(service, 0, 0);
    EXPECT_EQ(service.cpuWorkerLimit(), 1);
    EXPECT_EQ(service.activeCpuWorkers(), 1);
}

TEST_F(StressEngine, StopEndsTheRunAndJoinsEveryWorkerThread) {
    StressTestService service(16, options());
    startCpu(service, 4, 8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.verifiedBlocks() > 0; }, 10000));
    advanceTo(service, milliseconds(1200));
    now += milliseconds(33); // read by the stop itself, not by a tick
    ASSERT_EQ(stressThreadCount(), 4);

    runTask(service.stop());
    // Once the stop has joined the workers, only the kernel's cleanup of /proc is left to wait
    // for.
    ASSERT_TRUE(QTest::qWaitFor([] { return stressThreadCount() == 0; }, threadExitLimit));
    EXPECT_EQ(service.state(), StressTestState::stopped);
    // 1200 ms from the last tick plus the 33 ms read by the stop gives 1233 ms, which is not
    // rounded to a tick.
    EXPECT_EQ(service.elapsed(), milliseconds(1233));
    EXPECT_FALSE(service.errorMessage());

    const qint64 operations = service.operations();
    const int generation = service.generation();
    // A second stop after the run has ended must not bump the generation. Any worker messages
    // still queued must not change the counts.
    runTask(service.stop());
    QTest::qWait(20);
    EXPECT_EQ(service.operations(), operations) << "messages of an ended run are dropped";
    EXPECT_EQ(service.generation(), generation) << "stop outside a run does nothing";
}

// A worker waits its start delay and its pause after each message on the stop token: a stop does not wait
// them out (an hour here).
TEST_F(StressEngine, StopDoesNotWaitForAWorkersStartDelayOrPause) {
    for (const bool inStartDelay : {true, false}) {
        SCOPED_TRACE(inStartDelay ? "start delay" : "pause");
        StressTestOptions o = options();
        (inStartDelay ? o.workerTiming.startDelayBase : o.workerTiming.pauseAfterReport) = std::chrono::hours(1);
        // A zero report interval sends a message after every batch, so in the pause case workers
        // enter their long pause right away.
        o.workerTiming.reportInterval = milliseconds(0);
        StressTestService service(8, o);
        startCpu(service, 3, 3);
        ASSERT_EQ(service.state(), StressTestState::running);
        if (!inStartDelay) {
            // Reports must have arrived, so some workers are already inside their hour-long pause
            // when the stop comes.
            ASSERT_TRUE(QTest::qWaitFor([&] { return service.verifiedBlocks() >= 3; }, 10000));
        }
        runTask(service.stop());
        EXPECT_EQ(service.state(), StressTestState::stopped);
        EXPECT_TRUE(QTest::qWaitFor([] { return stressThreadCount() == 0; }, threadExitLimit));
    }
}

TEST_F(StressEngine, StartWhileRunningChangesNothing) {
    StressTestService service(8, options());
    startCpu(service, 2, 3);
    const int generation = service.generation();
    // The second start is ignored, so the 30000 ms duration and the two workers from the first
    // start remain.
    runTask(service.start(milliseconds(5000), false, 1, 1));
    EXPECT_EQ(service.generation(), generation);
    EXPECT_EQ(service.duration(), milliseconds(30000));
    EXPECT_EQ(service.activeCpuWorkers(), 2);
}

TEST_F(StressEngine, ResizesUpAndDownWhileRunningNewestWorkersFirst) {
    StressTestService service(8, options()); // cap 6
    startCpu(service, 2, 4);
    // The spy is attached after the start, so it counts only notifications caused by resizes.
    QSignalSpy notifications(&service, &StressTestService::changed);

    runTask(service.setCpuWorkers(4));
    EXPECT_EQ(service.activeCpuWorkers(), 4);
    EXPECT_EQ(service.workerNames().last(), "vyn-safe-stress-3");
    EXPECT_EQ(stressThreadCount(), 4);
    EXPECT_GE(notifications.size(), 1);

    runTask(service.setCpuWorkers(1));
    // Shrinking removes the newest workers first, so only index 0 remains.
    EXPECT_EQ(service.workerNames(), QStringList{"vyn-safe-stress-0"});
    EXPECT_TRUE(QTest::qWaitFor([] { return stressThreadCount() == 1; }, threadExitLimit));

    // Growth is clamped to this run's limit of 4, not to the machine cap of 6.
    runTask(service.setCpuWorkers(40)); // the run's limit is 4
    EXPECT_EQ(service.activeCpuWorkers(), 4);
    // Zero is raised to one worker, and the run keeps going.
    runTask(service.setCpuWorkers(0));
    EXPECT_EQ(service.activeCpuWorkers(), 1);
    EXPECT_EQ(service.state(), StressTestState::running);

    // Two resizes at once: the pool ends at the size asked for last.
    auto growing = service.setCpuWorkers(4);
    auto shrinking = service.setCpuWorkers(2);
    runTask(std::move(growing));
    runTask(std::move(shrinking));
    // The two resizes may be applied one after the other, so the final size is polled for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.activeCpuWorkers() == 2; }, 5000));
    EXPECT_EQ(service.workerNames(), (QStringList{"vyn-safe-stress-0", "vyn-safe-stress-1"}));
    EXPECT_TRUE(QTest::qWaitFor([] { return stressThreadCount() == 2; }, threadExitLimit));
}

TEST_F(StressEngine, AMismatchEndsTheRunAsFailedWithTheSummedErrorCount) {
    std::atomic<int> batches{0};
    // The hook runs on worker threads, hence the atomic counter. It injects 3 errors only on
    // worker 1's second batch.
    StressTestService service(8, options([&batches](int index, StressBatchMetrics &batch) {
        if (index == 1 && ++batches == 2)
            batch.errors += 3;
    }));
    startCpu(service, 3, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.state() == StressTestState::error; }, 10000));
    // The run's error count is the sum of the errors field over all messages, which here is the 3
    // injected ones.
    EXPECT_EQ(service.errors(), 3);
    EXPECT_EQ(service.errorMessage(),
              QStringLiteral("A carga encontrou 3 erro(s) de cálculo ou memória e foi interrompida."));
    EXPECT_EQ(service.activeCpuWorkers(), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return stressThreadCount() == 0; }, threadExitLimit));

    // A new start clears the failure and the counts.
    batches = 100;
    startCpu(service, 1, 1);
    EXPECT_EQ(service.state(), StressTestState::running);
    EXPECT_FALSE(service.errorMessage());
    EXPECT_EQ(service.errors(), 0);
}

TEST_F(StressEngine, AWorkerThatCannotStartFailsTheStartWithItsText) {
    StressTestOptions o = options();
    // Workers 0 and 1 start before worker 2 throws, so the failed start must also end those two
    // threads.
    o.beforeWorkerStart = [](int index) {
        if (index == 2)
            throw std::runtime_error("Resource temporarily unavailable");
    };
    StressTestService service(8, o);
    startCpu(service, 4, 4);
    EXPECT_EQ(service.state(), StressTestState::error);
    // The exception's text becomes the run's error message unchanged.
    EXPECT_EQ(service.errorMessage(), QStringLiteral("Resource temporarily unavailable"));
    EXPECT_EQ(service.activeCpuWorkers(), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return stressThreadCount() == 0; }, threadExitLimit));
}

TEST_F(StressEngine, AStopWhileWorkersStartLeavesTheRunStoppedForGood) {
    StressTestService service(16, options());
    QList<StressTestState> states;
    QObject::connect(&service, &StressTestService::changed, [&] { states.append(service.state()); });
    // The start is not awaited, so the stop arrives while the workers are still starting.
    auto starting = service.start(milliseconds(30000), true, 6, 6);
    ASSERT_EQ(service.state(), StressTestState::starting);
    runTask(service.stop());
    // Finishing the start afterwards must not move the stopped run to running.
    runTask(std::move(starting));
    // This short wait lets queued events run before the final state is checked.
    QTest::qWait(20);
    EXPECT_EQ(service.state(), StressTestState::stopped);
    EXPECT_FALSE(states.contains(StressTestState::running));
    EXPECT_EQ(service.activeCpuWorkers(), 0);
    EXPECT_TRUE(service.workerNames().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([] { return stressThreadCount() == 0; }, threadExitLimit));
}

TEST_F(StressEngine, DisposeEndsEveryWorkerAndNotifiesNoMore) {
    StressTestService service(8, options());
    startCpu(service, 3, 3);
    // The spy is attached before dispose, so any later notification would be counted.
    QSignalSpy notifications(&service, &StressTestService::changed);
    service.dispose();
    EXPECT_TRUE(QTest::qWaitFor([] { return stressThreadCount() == 0; }, threadExitLimit));
    // After dispose, a clock step, a stop and a start must all produce no notification.
    now += milliseconds(5000);
    runTask(service.stop());
    runTask(service.start(milliseconds(1000), false, 0, 0));
    QTest::qWait(20);
    EXPECT_EQ(notifications.size(), 0);
    EXPECT_TRUE(service.isDisposed());
}

TEST_F(StressEngine, DestroyingTheEngineWhileWorkersStartJoinsThemAll) {
    auto service = std::make_unique<StressTestService>(16, options());
    auto starting = service->start(milliseconds(30000), true, 5, 5);
    // Destroying the service mid-start must join all five workers.
    service.reset();
    EXPECT_TRUE(QTest::qWaitFor([] { return stressThreadCount() == 0; }, threadExitLimit));
    // The abandoned start task is still awaited here and must finish on its own.
    runTask(std::move(starting));
}

TEST(StressWorkerMessages, OnlyListsOfFiveIntegersCount) {
    StressTestService service(8);
    // These are ignored: an empty list, a list of three items, one holding a string, and one
    // holding a double.
    const QVariantList ignored[] = {
        {},
        {qint64(0), qint64(10), qint64(1)},
        {qint64(0), QStringLiteral("10"), qint64(1), qint64(0), qint64(40)},
        {qint64(0), qint64(10), qint64(1), 0.0, qint64(40)},
    };
    // Message fields, in order, are phase, operations, blocks, errors and bytes.
    for (const QVariantList &message : ignored)
        service.handleWorkerProgress(message);
    EXPECT_EQ(service.operations(), 0);
    EXPECT_EQ(service.verifiedBlocks(), 0);

    // Plain ints and a sixth element are accepted, and phase 2 means memoryPattern.
    service.handleWorkerProgress({2, 10, 1, 0, 40, QStringLiteral("extra")});
    EXPECT_EQ(service.phase(), StressWorkloadPhase::memoryPattern);
    service.handleWorkerProgress({qint64(7), qint64(5), qint64(4), qint64(0), qint64(2)});
    EXPECT_EQ(service.phase(), StressWorkloadPhase::memoryPattern) << "an unknown phase number keeps the phase";
    // The two accepted messages sum to 10+5 operations, 1+4 blocks and 40+2 bytes.
    EXPECT_EQ(service.operations(), 15);
    EXPECT_EQ(service.verifiedBlocks(), 5);
    EXPECT_EQ(service.bytesMoved(), 42);
    // Outside a run an error is counted but fails nothing.
    service.handleWorkerProgress({qint64(1), qint64(0), qint64(0), qint64(2), qint64(0)});
    EXPECT_EQ(service.errors(), 2);
    EXPECT_EQ(service.state(), StressTestState::idle);
    EXPECT_FALSE(service.errorMessage());
}

} // namespace
} // namespace vyn
