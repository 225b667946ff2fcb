/*
 * Tests the hardware analyzer that runs a Lua script over a HardwareInventory and reads the
 * script's answer into a LuaAnalysis with a score and a summary. The helpers build an analyzer
 * whose loader coroutine yields fixed script text, run its analyze task to completion with a
 * ten-second limit, and capture the message of any FormatError. The cases cover parsing of the
 * four pipe-separated answer fields, clamping of the score, engine errors passing through
 * unchanged, the inventory facts the script can read, and the shipped script's verdicts on JSON
 * fixture machines.
 */
#include "services/scripts/lua_analyzer_service.h"

#include "domain/errors.h"
#include "lua/lua_errors.h"
#include "support/run_task.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace vyn {
namespace {

// An analyzer whose script is the given text.
LuaAnalyzerService analyzerRunning(const QString &script) {
    // The loader ignores the path it is asked for and captures the script by value, so the text
    // lives as long as the analyzer does.
    return LuaAnalyzerService([script](QString) -> QCoro::Task<QString> { co_return script; });
}

// runTask drives the coroutine until it finishes or ten seconds pass. An empty inventory is used
// when the test passes none.
LuaAnalysis analyze(const LuaAnalyzerService &analyzer, const HardwareInventory &inventory = {}) {
    return test::runTask(analyzer.analyze(inventory), 10s);
}

// The message of the FormatError an analysis fails with.
QString formatFailure(const QString &script) {
    // Only FormatError is caught here; any other exception leaves the helper and fails the calling
    // test.
    try {
        analyze(analyzerRunning(script));
    } catch (const FormatError &error) {
        return error.message();
    }
    // A script that unexpectedly succeeds produces this sentinel, so the comparison fails with
    // readable text instead of passing.
    return QStringLiteral("no FormatError");
}

HardwareInventory fixtureMachine(const QString &name) {
    // VYN_TEST_FIXTURES is a compile-time path prefix, so the name "starved" reads
    // analyzer/starved.json.
    QFile file(QStringLiteral(VYN_TEST_FIXTURES "/analyzer/") + name + QStringLiteral(".json"));
    // EXPECT rather than ASSERT because GoogleTest's ASSERT macros only compile in functions
    // returning void. On a failed open, readAll yields nothing and fromJson is handed an empty
    // object.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return HardwareInventory::fromJson(QJsonDocument::fromJson(file.readAll()).object());
}

TEST(LuaAnalyzerService, ScoreField) {
    // The second answer field is the score. It is trimmed, may carry a leading plus, and is
    // clamped into 0..100: "150" gives 100 and "-3" gives 0. Decimals, letters, empty text and a
    // number too large to parse all give 0.
    const QList<std::pair<QString, int>> cases = {
        {QStringLiteral("85"), 85},
        {QStringLiteral("150"), 100},
        {QStringLiteral("-3"), 0},
        {QStringLiteral(" 85 "), 85},
        {QStringLiteral("+7"), 7},
        {QStringLiteral("0"), 0},
        {QStringLiteral("100"), 100},
        {QStringLiteral("85.0"), 0},
        {QStringLiteral("85.5"), 0},
        {QStringLiteral("abc"), 0},
        {QString(), 0},
        {QStringLiteral("99999999999999999999"), 0},
    };
    for (const auto &[field, score] : cases) {
        const LuaAnalysis analysis = analyze(
            analyzerRunning(QStringLiteral("return \"ok|") + field + QStringLiteral("|x|Tudo certo\"\n")));
        EXPECT_EQ(analysis.score, score) << field.toStdString();
        EXPECT_EQ(analysis.summary, QStringLiteral("Tudo certo"));
    }
}

TEST(LuaAnalyzerService, AnswerMustBeATextOfFourFields) {
    const QString wrongFields = QStringLiteral("Resposta inválida do analisador Lua.");
    const QString notText = QStringLiteral("O analisador Lua não retornou texto.");
    // Three or five fields give the invalid-answer message. A number, table, nil, an empty return
    // or two return values give the not-text message instead, even when the first value is a valid
    // four-field string.
    EXPECT_EQ(formatFailure(QStringLiteral("return \"ok|85|x\"")), wrongFields);
    EXPECT_EQ(formatFailure(QStringLiteral("return \"ok|85|x|y|z\"")), wrongFields);
    EXPECT_EQ(formatFailure(QStringLiteral("return 85")), notText);
    EXPECT_EQ(formatFailure(QStringLiteral("return {1, 2}")), notText);
    EXPECT_EQ(formatFailure(QStringLiteral("return nil")), notText);
    EXPECT_EQ(formatFailure(QStringLiteral("return")), notText);
    EXPECT_EQ(formatFailure(QStringLiteral("return \"a|1|b|c\", \"d\"")), notText);

    // Empty fields count; a chunk without return answers with its last statement's value.
    EXPECT_EQ(analyze(analyzerRunning(QStringLiteral("return \"a||b|c\""))),
              (LuaAnalysis{0, QStringLiteral("c")}));
    // The trailing empty fourth field yields an empty summary while the score 42 is still read.
    EXPECT_EQ(analyze(analyzerRunning(QStringLiteral("answer = \"ok|42|x|\""))),
              (LuaAnalysis{42, QString()}));
}

TEST(LuaAnalyzerService, EngineFailuresPassUnchanged) {
    // A syntax error reaches the caller as the engine's own lua::FormatException and is not
    // wrapped into FormatError.
    EXPECT_THROW(analyze(analyzerRunning(QStringLiteral("x = = 1"))), lua::FormatException);
    try {
        // Reading an undefined global raises EvaluationException naming the key, rather than
        // yielding nil.
        analyze(analyzerRunning(QStringLiteral("return missing_fact")));
        FAIL() << "no failure";
    } catch (const lua::EvaluationException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("reference to unknown key: missing_fact"));
    }
    // The unreachable co_return keeps the lambda a coroutine, so the throw happens inside the
    // loader task and must travel out through analyze.
    LuaAnalyzerService missing([](QString) -> QCoro::Task<QString> {
        throw FormatError(QStringLiteral("recurso ausente"));
        co_return QString();
    });
    EXPECT_THROW(analyze(missing), FormatError);
}

TEST(LuaAnalyzerService, FactsOfTheInventory) {
    // The script joins every fact into the summary field, so each fact's Lua formatting can be
    // compared as one string.
    const auto analyzer = analyzerRunning(
        QStringLiteral("return \"x|0|x|\" .. memory_gb .. \" \" .. memory_modules .. \" \" .. "
                       "memory_slots_total .. \" \" .. "
                       "storage_free_ratio .. \" \" .. cpu_cores .. \" \" .. tostring(chipset_known)\n"));

    HardwareInventory small;
    // 8LL << 30 bytes is 8 GiB, which memory_gb shows as "8.0". No drive sizes are set, so
    // storage_free_ratio is 0.0. This board text gives chipset_known false.
    small.memoryTotalBytes = 8LL << 30;
    small.memoryModules = 2;
    small.memorySlotsTotal = 4;
    small.cpuCores = 6;
    small.motherboard = QStringLiteral("Foxconn 2ABF");
    EXPECT_EQ(analyze(analyzer, small).summary, QStringLiteral("8.0 2 4 0.0 6 false"));

    HardwareInventory board;
    // 3LL << 29 bytes is 1.5 GiB. 100 GiB free of 400 gives the ratio 0.25. Modules, slots and
    // cores are left unset and read as 0. This board text gives chipset_known true.
    board.memoryTotalBytes = 3LL << 29;
    board.systemDriveTotalBytes = 400LL << 30;
    board.systemDriveFreeBytes = 100LL << 30;
    board.motherboard = QStringLiteral("ASUSTeK COMPUTER INC. TUF GAMING B550M-PLUS");
    EXPECT_EQ(analyze(analyzer, board).summary, QStringLiteral("1.5 0 0 0.25 0 true"));
}

TEST(LuaAnalyzerService, ShippedScriptJudgesFixtureMachines) {
    // A default-constructed analyzer runs the shipped script.
    const LuaAnalyzerService analyzer;
    const LuaAnalysis starved = analyze(analyzer, fixtureMachine(QStringLiteral("starved")));
    const LuaAnalysis balanced = analyze(analyzer, fixtureMachine(QStringLiteral("balanced")));
    const LuaAnalysis strong = analyze(analyzer, fixtureMachine(QStringLiteral("strong")));

    // The three fixtures must fall into separate bands, below 40, from 60 up to 89, and 90 or
    // more, and must be strictly ordered.
    EXPECT_LT(starved.score, 40);
    EXPECT_GE(balanced.score, 60);
    EXPECT_LT(balanced.score, 90);
    EXPECT_GE(strong.score, 90);
    EXPECT_LT(starved.score, balanced.score);
    EXPECT_LT(balanced.score, strong.score);
    EXPECT_TRUE(starved.summary.contains(QStringLiteral("memória RAM"))) << starved.summary.toStdString();
    for (const LuaAnalysis &analysis : {starved, balanced, strong})
        EXPECT_FALSE(analysis.summary.isEmpty());
}

// A drive whose size the scan could not read gives the ratio 0: the summary says the size is unknown, where a
// drive that is really almost full is still told to free space.
TEST(LuaAnalyzerService, ShippedScriptTellsAnUnknownDriveSizeFromAFullDrive) {
    const LuaAnalyzerService analyzer;
    HardwareInventory machine = fixtureMachine(QStringLiteral("balanced"));
    // Both sizes at zero stand for a drive whose size the scan could not read.
    machine.systemDriveTotalBytes = 0;
    machine.systemDriveFreeBytes = 0;
    const QString unknown = analyze(analyzer, machine).summary;
    EXPECT_TRUE(unknown.contains(QStringLiteral("desconhecido"))) << unknown.toStdString();
    EXPECT_FALSE(unknown.contains(QStringLiteral("quase cheio"))) << unknown.toStdString();

    // 10 GiB free of 500 gives a ratio of 0.02, which the script must report as a nearly full
    // drive.
    machine.systemDriveTotalBytes = 500LL << 30;
    machine.systemDriveFreeBytes = 10LL << 30;
    const QString full = analyze(analyzer, machine).summary;
    EXPECT_TRUE(full.startsWith(QStringLiteral("Disco do sistema quase cheio"))) << full.toStdString();
}

} // namespace
} // namespace vyn
