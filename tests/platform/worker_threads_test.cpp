#include "platform/worker_threads.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

using vyn::platform::runOnPool;
using vyn::platform::startOnPool;

// A pool that must start a thread for the job starts it on the hand-off thread: the thread object of the job's
// thread belongs to the thread that started it, never to the caller (the event loop starts a search's jobs).
TEST(RunOnPool, TheCallerStartsNoThreadOfThePool) {
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    std::vector<QFuture<std::pair<QThread *, QThread *>>> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.push_back(runOnPool(pool, [] {
            QThread *const running = QThread::currentThread();
            return std::pair(running, running->thread());
        }));
    for (auto &job : jobs) {
        const auto [running, startedBy] = job.result();
        EXPECT_NE(running, QThread::currentThread());
        EXPECT_NE(startedBy, QThread::currentThread());
    }
}

// The result reaches the future; an exception the work throws is thrown again where the result is read, and
// work without a result finishes its future.
TEST(RunOnPool, CarriesTheResultOrTheException) {
    QThreadPool pool;
    EXPECT_EQ(runOnPool(pool, [] { return QStringLiteral("página"); }).result(), QStringLiteral("página"));

    QFuture<int> failing = runOnPool(pool, []() -> int { throw std::runtime_error("sem resposta"); });
    EXPECT_THROW(failing.waitForFinished(), std::runtime_error);

    bool ran = false;
    QFuture<void> done = runOnPool(pool, [&ran] { ran = true; });
    done.waitForFinished();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(done.isFinished());
}

// Jobs reach the pool in the order they were given: a pool of one thread runs them in that order.
TEST(StartOnPool, HandsJobsOverInTheOrderGiven) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    constexpr int jobCount = 200;
    std::vector<int> order;
    QSemaphore ran;
    for (int i = 0; i < jobCount; ++i)
        startOnPool(pool, [&order, &ran, i] {
            order.push_back(i);
            ran.release();
        });
    ran.acquire(jobCount);
    ASSERT_EQ(order.size(), static_cast<size_t>(jobCount));
    for (int i = 0; i < jobCount; ++i)
        EXPECT_EQ(order[i], i);
}

#ifdef Q_OS_LINUX
int niceOfThisThread() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// A lowered thread gives way to the others, and only that thread changes: the event loop's thread, and the
// threads started later, keep their priority. Lowering twice lowers no further.
TEST(LowerCurrentThreadPriority, LowersOnlyTheCallingThreadOnce) {
    const int mine = niceOfThisThread();
    int loweredOnce = 0;
    int loweredTwice = 0;
    std::thread worker([&] {
        vyn::platform::lowerCurrentThreadPriority();
        loweredOnce = niceOfThisThread();
        vyn::platform::lowerCurrentThreadPriority();
        loweredTwice = niceOfThisThread();
    });
    worker.join();
    EXPECT_GT(loweredOnce, mine);
    EXPECT_EQ(loweredTwice, loweredOnce);
    EXPECT_EQ(niceOfThisThread(), mine);

    int later = 0;
    std::thread other([&] { later = niceOfThisThread(); });
    other.join();
    EXPECT_EQ(later, mine);
}
#endif

} // namespace
