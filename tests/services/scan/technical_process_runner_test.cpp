#include "services/scan/technical_process_runner.h"

#include "domain/errors.h"
#include "platform/process_tree.h"
#include "services/scan/hardware_scanner_service.h"
#include "support/living_processes.h"
#include "support/run_task.h"
#include "support/scoped_environment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;
using vyn::TechnicalProcessResult;
using vyn::TechnicalProcessRunner;
using vyn::test::runTask;

namespace {

// Runs small shell scripts in place of PowerShell.
class ProcessRunner : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Writes an executable /bin/sh script and makes it the PowerShell of the runner.
    QString usePowerShell(const QByteArray &body) {
        const QString path = dir_.filePath(QStringLiteral("fake-powershell-%1.sh").arg(++scripts_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment_.set("VYN_POWERSHELL", path.toLocal8Bit());
        return path;
    }

    QString path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

    QByteArray pathBytes(const char *name) const { return path(name).toLocal8Bit(); }

    static TechnicalProcessResult run(QStringList arguments = {}, std::chrono::milliseconds timeout = 10s,
                                      qsizetype cap = 8388608,
                                      std::function<void(const QString &)> onStderr = {}) {
        return runTask(TechnicalProcessRunner::run(std::move(arguments), timeout, cap, std::move(onStderr)),
                       30s);
    }

    // The process ids written to a file by a script, one a line.
    QList<qint64> pidsIn(const char *name) const {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<qint64> pids;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                pids.append(line.trimmed().toLongLong());
        }
        return pids;
    }

    // Gone, or a zombie waiting for a parent that is not this test. A killed process closes its pipes a
    // moment before it is marked as ended, so this waits a little for that.
    static bool processGone(qint64 pid) {
        return QTest::qWaitFor([pid] { return livingProcess(pid) == false; }, 3000);
    }

    static bool livingProcess(qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        return !(close >= 0 && text.mid(close + 2, 1) == "Z");
    }

    QTemporaryDir dir_;
    vyn::test::ScopedEnvironment environment_;
    int scripts_ = 0;
};

} // namespace

TEST_F(ProcessRunner, PassesTheArgumentsUnchangedAndReturnsCodeAndBothTexts) {
    usePowerShell("for a in \"$@\"; do printf '[%s]' \"$a\"; done\nprintf 'falhou' >&2\nexit 3\n");
    const TechnicalProcessResult result =
        run({QStringLiteral("-NoLogo"), QStringLiteral("two words"), QStringLiteral("$HOME;`x`"), QString()});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.standardOutput, QStringLiteral("[-NoLogo][two words][$HOME;`x`][]"));
    EXPECT_EQ(result.standardError, QStringLiteral("falhou"));
}

TEST_F(ProcessRunner, CapsEachTextAndMarksIt) {
    const QString marker = QStringLiteral("\n[VYN_OUTPUT_TRUNCATED]");
    usePowerShell("printf 'abcdefghij'\nprintf '0123456789' >&2\n");
    const struct {
        qsizetype cap;
        QString output;
        QString error;
    } cases[] = {
        {10, QStringLiteral("abcdefghij"), QStringLiteral("0123456789")},
        {11, QStringLiteral("abcdefghij"), QStringLiteral("0123456789")},
        {9, QStringLiteral("abcdefghi") + marker, QStringLiteral("012345678") + marker},
        {1, QStringLiteral("a") + marker, QStringLiteral("0") + marker},
    };
    for (const auto &entry : cases) {
        const TechnicalProcessResult result = run({}, 10s, entry.cap);
        EXPECT_EQ(result.standardOutput, entry.output) << entry.cap;
        EXPECT_EQ(result.standardError, entry.error) << entry.cap;
    }
}

TEST_F(ProcessRunner, MarksAFullTextWhenAFurtherChunkArrivesAndStillHandsItToTheCallback) {
    // The pause makes the second write a chunk of its own, which finds the text already full.
    usePowerShell("printf 'abcd' >&2\nsleep 0.3\nprintf 'efgh' >&2\n");
    QStringList chunks;
    const TechnicalProcessResult result =
        run({}, 10s, 4, [&chunks](const QString &chunk) { chunks.append(chunk); });
    EXPECT_EQ(result.standardError, QStringLiteral("abcd\n[VYN_OUTPUT_TRUNCATED]"));
    EXPECT_EQ(chunks.join(QString()), QStringLiteral("abcdefgh"));
}

TEST_F(ProcessRunner, RejectsACapBelowOneBeforeStartingAnything) {
    usePowerShell("touch '" + pathBytes("started") + "'\n");
    for (const qsizetype cap : {qsizetype(0), qsizetype(-5)}) {
        try {
            run({}, 10s, cap);
            ADD_FAILURE() << "no error for cap " << cap;
        } catch (const vyn::InvalidArgumentError &error) {
            EXPECT_EQ(error.argumentName(), QStringLiteral("maximumOutputCharacters"));
            EXPECT_EQ(error.invalidValue(), cap);
            EXPECT_EQ(error.message(), QStringLiteral("O limite deve ser positivo."));
        }
    }
    EXPECT_FALSE(QFile::exists(path("started")));
}

TEST_F(ProcessRunner, DecodesCharactersSplitAcrossReadsAndReplacesInvalidBytes) {
    // "é" = C3 A9 and "€" = E2 82 AC, each cut in two by a pause; FF is never valid; the output ends inside
    // a character.
    usePowerShell("printf 'caf\\303'\nsleep 0.2\nprintf '\\251 \\342\\202'\nsleep 0.2\nprintf '\\254 \\377 "
                  "ok \\342\\202'\n"
                  "printf 'x\\303' >&2\nsleep 0.2\nprintf '\\251' >&2\n");
    QString received;
    const TechnicalProcessResult result =
        run({}, 10s, 8388608, [&received](const QString &chunk) { received += chunk; });
    EXPECT_EQ(result.standardOutput, QStringLiteral("café € \uFFFD ok \uFFFD"));
    EXPECT_EQ(result.standardError, QStringLiteral("xé"));
    EXPECT_EQ(received, QStringLiteral("xé"));
}

TEST_F(ProcessRunner, ReadsBothStreamsToTheEndPastTheCap) {
    // 1 MiB on each stream, far more than a pipe holds: a runner that stopped reading would stall the child.
    usePowerShell("head -c 1048576 /dev/zero | tr '\\0' 'o'\nhead -c 1048576 /dev/zero | tr '\\0' 'e' >&2\n"
                  "echo fim >&2\n");
    qsizetype seen = 0;
    const TechnicalProcessResult result =
        run({}, 20s, 1000, [&seen](const QString &chunk) { seen += chunk.size(); });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput,
              QString(1000, QLatin1Char('o')) + QStringLiteral("\n[VYN_OUTPUT_TRUNCATED]"));
    EXPECT_EQ(seen, 1048576 + 4);
}

TEST_F(ProcessRunner, ClosesTheChildsStandardInput) {
    usePowerShell("cat\necho lido\n");
    const TechnicalProcessResult result = run({}, 5s);
    EXPECT_EQ(result.standardOutput, QStringLiteral("lido\n"));
}

TEST_F(ProcessRunner, ReportsACrashedOrKilledChildWithANonZeroCode) {
    const struct {
        const char *signal;
        int code;
    } cases[] = {{"KILL", 128 + SIGKILL}, {"SEGV", 128 + SIGSEGV}, {"TERM", 128 + SIGTERM}};
    for (const auto &entry : cases) {
        usePowerShell(QByteArray("echo antes\nkill -") + entry.signal + " $$\nsleep 5\n");
        const TechnicalProcessResult result = run({}, 10s);
        EXPECT_EQ(result.exitCode, entry.code) << entry.signal;
        EXPECT_EQ(result.standardOutput, QStringLiteral("antes\n"));
    }
}

TEST_F(ProcessRunner, KillsTheWholeTreeOfAChildThatOutlivesItsTimeout) {
    usePowerShell("sleep 30 &\necho $! > '" + pathBytes("pids") + "'\necho $$ >> '" + pathBytes("pids") +
                  "'\necho parcial\nsleep 30\n");
    QElapsedTimer clock;
    clock.start();
    try {
        run({}, 1500ms);
        ADD_FAILURE() << "no time-out";
    } catch (const vyn::TimeoutException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Processo técnico excedeu o tempo limite."));
    }
    EXPECT_LT(clock.elapsed(), 1500 + 1500);
    const QList<qint64> pids = pidsIn("pids");
    ASSERT_EQ(pids.size(), 2);
    for (qint64 pid : pids)
        EXPECT_TRUE(processGone(pid)) << pid;
}

TEST_F(ProcessRunner, TreatsPipesHeldPastTheExitAsATimeout) {
    // The child exits at once; what it started keeps both streams open.
    usePowerShell("sleep 30 &\necho $! > '" + pathBytes("pids") + "'\nexit 0\n");
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(run({}, 1500ms), vyn::TimeoutException);
    EXPECT_LT(clock.elapsed(), 1500 + 1500);
    const QList<qint64> pids = pidsIn("pids");
    ASSERT_EQ(pids.size(), 1);
    EXPECT_TRUE(processGone(pids[0]));
}

TEST_F(ProcessRunner, KeepsWhatAGrandchildWritesBeforeItClosesThePipes) {
    usePowerShell("(sleep 0.3; echo neto; echo aviso >&2) &\necho filho\n");
    const TechnicalProcessResult result = run({}, 10s);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, QStringLiteral("filho\nneto\n"));
    EXPECT_EQ(result.standardError, QStringLiteral("aviso\n"));
}

TEST_F(ProcessRunner, PassesOnTheStartFailure) {
    environment_.set("VYN_POWERSHELL", pathBytes("nao-existe"));
    EXPECT_THROW(run(), vyn::platform::ProcessStartError);
}

TEST_F(ProcessRunner, RunsConcurrentCallsAsIndependentProcesses) {
    usePowerShell("sleep 0.2\necho \"$1\"\nexit \"$2\"\n");
    auto first = TechnicalProcessRunner::run({QStringLiteral("um"), QStringLiteral("1")}, 10s);
    auto second = TechnicalProcessRunner::run({QStringLiteral("dois"), QStringLiteral("2")}, 10s);
    const TechnicalProcessResult a = runTask(std::move(first), 30s);
    const TechnicalProcessResult b = runTask(std::move(second), 30s);
    EXPECT_EQ(a.standardOutput, QStringLiteral("um\n"));
    EXPECT_EQ(a.exitCode, 1);
    EXPECT_EQ(b.standardOutput, QStringLiteral("dois\n"));
    EXPECT_EQ(b.exitCode, 2);
}

using vyn::test::livingProcessesMarked;

TEST(ProcessRunnerWithStandIn, EndsASleepingChildAndItsPipeHoldingGrandchildAtTheTimeout) {
    vyn::test::ScopedEnvironment environment;
    environment.set("VYN_POWERSHELL", QByteArray(VYN_TOOLS_DIR "/vyn-powershell"));
    environment.set("VYN_STANDIN_SLEEP_MS", "30000");
    environment.set("VYN_STANDIN_GRANDCHILD", "1");
    const QByteArray marker = "VYN_TEST_TREE=" + QByteArray::number(QCoreApplication::applicationPid()) +
                              "-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    environment.set("VYN_TEST_TREE", marker.mid(marker.indexOf('=') + 1));

    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(runTask(TechnicalProcessRunner::run(vyn::HardwareScannerService::arguments(), 1s), 30s),
                 vyn::TimeoutException);
    EXPECT_LT(clock.elapsed(), 1000 + 1500);
    EXPECT_TRUE(QTest::qWaitFor([&marker] { return livingProcessesMarked(marker).isEmpty(); }, 3000));
}

TEST_F(ProcessRunner, EndsTheTreeAtOnceWhenTheAskerGoesAndFailsAsCancelled) {
    // The child and what it started would both run far past the test; only the asker's end can stop them.
    usePowerShell("sleep 120 &\necho $! > '" + pathBytes("pids") + "'\necho $$ >> '" + pathBytes("pids") +
                  "'\necho parcial\nsleep 120\n");
    auto asker = std::make_unique<QObject>();
    auto running = TechnicalProcessRunner::run({}, 120s, 8388608, {}, asker.get());
    ASSERT_TRUE(QTest::qWaitFor([this] { return pidsIn("pids").size() == 2; }, 20000));

    asker.reset();
    EXPECT_THROW(runTask(std::move(running), 20s), vyn::CancelledError);
    const QList<qint64> pids = pidsIn("pids");
    for (qint64 pid : pids)
        EXPECT_TRUE(processGone(pid)) << pid;
}

TEST_F(ProcessRunner, AnAskerThatOutlivesTheRunChangesNothing) {
    usePowerShell("echo pronto\nexit 3\n");
    auto asker = std::make_unique<QObject>();
    const TechnicalProcessResult result =
        runTask(TechnicalProcessRunner::run({}, 10s, 8388608, {}, asker.get()), 30s);
    asker.reset();
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.standardOutput, QStringLiteral("pronto\n"));
}
