#include "services/scan/task_timeout.h"
#include "support/run_task.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vyn;
using namespace std::chrono_literals;

namespace {

QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value, std::shared_ptr<bool> ended = {}) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
    if (ended)
        *ended = true;
    co_return value;
}

QCoro::Task<int> failAfter(std::chrono::milliseconds delay) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
    throw std::runtime_error("broken");
}

QCoro::Task<int> immediate() {
    co_return 7;
}

} // namespace

TEST(TaskTimeout, PassesOnValueAndErrorWithinTheLimit) {
    EXPECT_EQ(vyn::test::runTask(withTimeout(valueAfter(5ms, 42), 5s, QStringLiteral("x")), 10s), 42);
    EXPECT_EQ(vyn::test::runTask(withTimeout(immediate(), 5s, QStringLiteral("x")), 10s), 7);
    EXPECT_THROW(vyn::test::runTask(withTimeout(failAfter(5ms), 5s, QStringLiteral("x")), 10s),
                 std::runtime_error);
}

TEST(TaskTimeout, FailsAtTheLimitAndLetsTheTaskEndOnItsOwn) {
    auto ended = std::make_shared<bool>(false);
    try {
        vyn::test::runTask(withTimeout(valueAfter(300ms, 1, ended), 20ms, QStringLiteral("demorou")), 10s);
        FAIL() << "no time-out";
    } catch (const TimeoutException &timeout) {
        EXPECT_EQ(timeout.message(), QStringLiteral("demorou"));
    }
    EXPECT_FALSE(*ended);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *ended; }, 5000));
}

TEST(TaskTimeout, NeverFailsBeforeItsLimit) {
    // A coarse timer may fire up to 5 % early; the limit is a promise to the user, so it must not.
    for (const auto limit : {50ms, 200ms, 400ms}) {
        auto ended = std::make_shared<bool>(false);
        QElapsedTimer clock;
        clock.start();
        EXPECT_THROW(vyn::test::runTask(withTimeout(valueAfter(2 * limit + 200ms, 1, ended), limit,
                                                    QStringLiteral("x")),
                                        10s),
                     TimeoutException);
        EXPECT_GE(clock.elapsed(), limit.count());
        EXPECT_TRUE(QTest::qWaitFor([&] { return *ended; }, 5000));
    }
}
