/*
 * Checks runTask against coroutines driven by single-shot timers. It returns a value the task
 * produced after waiting, and rethrows an exception whether it comes after a delay or at once. It
 * also throws TaskTimedOut when a task outlasts the given bound.
 */
#include "support/run_task.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;
using vyn::test::runTask;

namespace {

QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
    co_return value;
}

QCoro::Task<int> failAfter(std::chrono::milliseconds delay)
{
    co_await valueAfter(delay, 0);
    throw std::logic_error("boom");
}

} // namespace

TEST(RunTask, ReturnsTheValueOfATaskThatWaits) { EXPECT_EQ(runTask(valueAfter(5ms, 42)), 42); }

TEST(RunTask, RethrowsWhatTheTaskThrew)
{
    EXPECT_THROW(runTask(failAfter(5ms)), std::logic_error);
    EXPECT_THROW(runTask(failAfter(0ms)), std::logic_error);
}

TEST(RunTask, GivesUpOnATaskThatNeverEnds)
{
    // The 300 ms task outlives the 50 ms bound; the 400 ms wait lets its timer fire and the task
    // end inside this test.
    EXPECT_THROW(runTask(valueAfter(300ms, 1), 50ms), vyn::test::TaskTimedOut);
    // The abandoned task still ends later without touching the test's stack.
    QTest::qWait(400);
}
