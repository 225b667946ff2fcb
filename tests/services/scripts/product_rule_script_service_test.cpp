/*
 * Tests how LuaProductRuleService loads and runs its rule script. load() reads the script through
 * a replaceable static asset loader; callers that arrive during a load share it, a finished load
 * is reused, and a failed load is dropped so the next call reads again. fromSource compiles a
 * script directly, and evaluate runs it on a query and a title and parses the four-field pipe
 * answer into a ProductRuleResult. The fixture clears the loader after each test so later tests
 * read the shipped resource.
 */
#include "services/scripts/product_rule_script_service.h"

#include "domain/errors.h"
#include "lua/lua_errors.h"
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
    // nullptr goes back to reading the built-in resource. The test loaders capture locals by
    // reference, so leaving one installed would let later loads touch dead stack variables.
    void TearDown() override { Service::setAssetLoader(nullptr); }
};

TEST_F(ProductRuleLoad, CallersDuringTheFirstLoadShareIt) {
    int reads = 0;
    QString requested;
    Service::setAssetLoader([&](QString path) -> QCoro::Task<QString> {
        ++reads;
        requested = path;
        // The sleep keeps the first load pending, so the second call arrives while the read is
        // still in progress.
        co_await QCoro::sleepFor(5ms);
        co_return QStringLiteral("return \"1|0|generic|\"\n");
    });

    // Both tasks are created before either one runs.
    auto first = Service::load();
    auto second = Service::load();
    const auto a = test::runTask(std::move(first), 5s);
    const auto b = test::runTask(std::move(second), 5s);
    const auto c = test::runTask(Service::load(), 5s);

    // One read in total: the second call waited on the first load, and the third, made after it
    // finished, reused the result.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(requested, QStringLiteral(":/assets/lua/product_rules.lua"));
    ASSERT_TRUE(a);
    // The results are shared pointers, so these checks require the very same service object.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
}

TEST_F(ProductRuleLoad, FailedLoadIsForgotten) {
    int reads = 0;
    Service::setAssetLoader([&](QString) -> QCoro::Task<QString> {
        ++reads;
        co_await QCoro::sleepFor(1ms);
        if (reads == 1)
            throw FormatError(QStringLiteral("recurso ausente"));
        co_return QStringLiteral("return \"1|0|generic|\"\n");
    });

    auto first = Service::load();
    auto waiting = Service::load();
    // The caller that was waiting receives the same failure rather than starting a retry, so reads
    // stays at 1.
    EXPECT_THROW(test::runTask(std::move(first), 5s), FormatError);
    EXPECT_THROW(test::runTask(std::move(waiting), 5s), FormatError);
    EXPECT_EQ(reads, 1);

    // The failure was not kept, so this load reads again and now succeeds.
    EXPECT_TRUE(test::runTask(Service::load(), 5s));
    EXPECT_EQ(reads, 2);
}

TEST_F(ProductRuleLoad, SyntaxErrorFailsTheLoadAndIsForgotten) {
    int reads = 0;
    Service::setAssetLoader([&](QString) -> QCoro::Task<QString> {
        ++reads;
        co_return reads == 1 ? QStringLiteral("x = = 1") : QStringLiteral("return \"1|0|generic|\"\n");
    });
    // A compile error fails the load just as a read error does, and it is forgotten in the same
    // way.
    EXPECT_THROW(test::runTask(Service::load(), 5s), lua::FormatException);
    EXPECT_TRUE(test::runTask(Service::load(), 5s));
    EXPECT_EQ(reads, 2);
}

TEST_F(ProductRuleLoad, ReadsTheShippedScriptFromTheResources) {
    // With no loader installed, load reads the script from the application's resources.
    EXPECT_TRUE(test::runTask(Service::load(), 5s));
}

// The message of the FormatError a script's answer fails with.
QString answerFailure(const QString &script) {
    try {
        // The query and title are placeholders, because the scripts tested here ignore them.
        Service::fromSource(script)->evaluate(QStringLiteral("q"), QStringLiteral("t"));
    } catch (const FormatError &error) {
        return error.message();
    }
    return QStringLiteral("no FormatError");
}

TEST(ProductRuleAnswer, FieldsOfTheAnswer) {
    const auto verdict = [](const QString &answer) {
        return Service::fromSource(QStringLiteral("return \"") + answer + QStringLiteral("\"\n"))
            ->evaluate(QStringLiteral("q"), QStringLiteral("t"));
    };
    // The fields are accepted, a second flag, the category, and a fourth field that is not stored.
    // Only the exact text "1" counts as true: "true", " 1" and "1 " all give false, since nothing
    // is trimmed here.
    EXPECT_EQ(verdict(QStringLiteral("1|0|memory|")),
              (ProductRuleResult{true, false, QStringLiteral("memory")}));
    EXPECT_EQ(verdict(QStringLiteral("1|1|memory|x")),
              (ProductRuleResult{true, true, QStringLiteral("memory")}));
    EXPECT_EQ(verdict(QStringLiteral("true|0|memory|")),
              (ProductRuleResult{false, false, QStringLiteral("memory")}));
    EXPECT_EQ(verdict(QStringLiteral(" 1|1 |cpu|")),
              (ProductRuleResult{false, false, QStringLiteral("cpu")}));
    EXPECT_EQ(verdict(QStringLiteral("1|0||")), (ProductRuleResult{true, false, QString()}));

    const QString wrongFields = QStringLiteral("Resposta inválida do classificador Lua.");
    const QString notText = QStringLiteral("O classificador Lua não retornou texto.");
    // Three fields and five fields both give the invalid-answer message.
    EXPECT_EQ(answerFailure(QStringLiteral("return \"1|0|memory\"")), wrongFields);
    EXPECT_EQ(answerFailure(QStringLiteral("return \"1|0|memory||\"")), wrongFields);
    EXPECT_EQ(answerFailure(QStringLiteral("return true")), notText);
    EXPECT_EQ(answerFailure(QStringLiteral("return nil")), notText);
    // An unknown global surfaces as the engine's EvaluationException, not as FormatError.
    EXPECT_THROW(Service::fromSource(QStringLiteral("return unknown_fact"))->evaluate(QString(), QString()),
                 lua::EvaluationException);
}

TEST(ProductRuleAnswer, ScriptSeesTheFacts) {
    const auto rules = Service::fromSource(QStringLiteral(
        "return \"1|0|\" .. expected_memory_capacity .. \" \" .. title_memory_generation .. \" \" .. "
        "tostring(title_capacity_matches) .. \" \" .. tostring(query_memory) .. \"|\"\n"));
    // 32 comes from the query, 5 from the title's DDR5, and the 2x16 kit matches 32.
    EXPECT_EQ(
        rules->evaluate(QStringLiteral("Memória DDR5 32GB"), QStringLiteral("Kit 2x16GB DDR5")).category,
        QStringLiteral("32 5 true true"));
    // Each run has its own environment: what one run assigns never reaches the next.
    const auto changing = Service::fromSource(QStringLiteral(
        "seen = tostring(query_memory)\nquery_memory = \"changed\"\nreturn \"1|0|\" .. seen .. \"|\"\n"));
    // The second run sees its own query_memory and not "changed", which shows that each evaluate
    // call starts from fresh facts.
    EXPECT_EQ(changing->evaluate(QStringLiteral("memoria"), QString()).category, QStringLiteral("true"));
    EXPECT_EQ(changing->evaluate(QStringLiteral("fonte"), QString()).category, QStringLiteral("false"));
}

// Beside the facts, the script reads the normalised texts and their words, for rules of its own.
TEST(ProductRuleAnswer, ScriptSeesTheNormalisedTextsAndTheirWords) {
    const auto rules = Service::fromSource(QStringLiteral(
        "return \"1|0|\" .. query_text .. \"/\" .. #query_words .. \" \" .. tostring(query_words[2]) .. \"/\" .. "
        "#title_words .. \" \" .. title_words[1] .. \" \" .. tostring(title_words[3]) .. \"|\"\n"));
    // The hyphen splits the title into four words, so title_words[3] is "hyper". The arrays are
    // 1-based Lua tables.
    EXPECT_EQ(
        rules->evaluate(QStringLiteral("  Memória  DDR4 "), QStringLiteral("Cooler-Master Hyper 212")).category,
        QStringLiteral("memoria ddr4/2 ddr4/4 cooler hyper"));
    // An index past the end reads nil, which tostring turns into "nil".
    EXPECT_EQ(rules->evaluate(QStringLiteral("SSD"), QStringLiteral("Gaveta")).category,
              QStringLiteral("ssd/1 nil/1 gaveta nil"));
}

} // namespace
} // namespace vyn
