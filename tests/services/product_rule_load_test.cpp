/*
 * Tests the loading of the product-rule script through a swappable asset loader: loads started
 * while one is pending share its single read and its result, a failed read is dropped so the next
 * load reads again, and the default loader reads the shipped script.
 */
#include "services/product_rule_script_service.h"

#include "domain/errors.h"
#include "support/run_task.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace vyn {
namespace {

using Service = LuaProductRuleService;

// Restores the application's resources after each test.
class ProductRuleLoad : public ::testing::Test {
protected:
    // A null loader puts back the default one, so a loader that captures a test's locals never
    // outlives that test.
    void TearDown() override { Service::setAssetLoader(nullptr); }
};

TEST_F(ProductRuleLoad, CallersDuringTheFirstLoadShareIt) {
    int reads = 0;
    QString requested;
    Service::setAssetLoader([&](QString path) -> QCoro::Task<QString> {
        ++reads;
        requested = path;
        // The sleep keeps the first load pending while the second one is started.
        co_await QCoro::sleepFor(5ms);
        co_return QStringLiteral("return \"1|0|generic|\"\n");
    });

    auto first = Service::load();
    auto second = Service::load();
    const auto a = test::runTask(std::move(first), 5s);
    const auto b = test::runTask(std::move(second), 5s);
    // Started after the first load has finished, yet the read count stays at 1, so a successful
    // result is kept.
    const auto c = test::runTask(Service::load(), 5s);

    EXPECT_EQ(reads, 1);
    EXPECT_EQ(requested, QStringLiteral(":/assets/lua/product_rules.lua"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
}

TEST_F(ProductRuleLoad, FailedLoadIsForgotten) {
    int reads = 0;
    Service::setAssetLoader([&](QString) -> QCoro::Task<QString> {
        ++reads;
        co_await QCoro::sleepFor(1ms);
        // Only the first read fails; any later read returns a valid script.
        if (reads == 1)
            throw FormatError(QStringLiteral("recurso ausente"));
        co_return QStringLiteral("return \"1|0|generic|\"\n");
    });

    auto first = Service::load();
    auto waiting = Service::load();
    EXPECT_THROW(test::runTask(std::move(first), 5s), FormatError);
    // The load that was waiting shares the failed read and gets the same error.
    EXPECT_THROW(test::runTask(std::move(waiting), 5s), FormatError);
    EXPECT_EQ(reads, 1);

    // The failure was not kept: a fresh load reads again and succeeds.
    EXPECT_TRUE(test::runTask(Service::load(), 5s));
    EXPECT_EQ(reads, 2);
}

TEST_F(ProductRuleLoad, ReadsTheShippedScriptFromTheResources) {
    EXPECT_TRUE(test::runTask(Service::load(), 5s));
}

} // namespace
} // namespace vyn
