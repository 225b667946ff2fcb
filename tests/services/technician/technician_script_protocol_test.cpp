#include "services/technician/technician_script_protocol.h"

#include "domain/errors.h"
#include "platform/process_tree.h"
#include "services/technician/standin_session.h"
#include "support/run_task.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;
using vyn::TechnicalScanProgress;
using vyn::test::runTask;

namespace {

QList<TechnicalScanProgress> progressOf(const QStringList &chunks) {
    QList<TechnicalScanProgress> seen;
    for (const QString &chunk : chunks)
        vyn::readProgressChunk(chunk, [&seen](const TechnicalScanProgress &value) { seen.append(value); });
    return seen;
}

QString answerFailure(const QString &output) {
    try {
        vyn::decodeScriptAnswer(output);
    } catch (const vyn::FormatError &error) {
        return error.message();
    }
    return QStringLiteral("(no FormatError)");
}

const QString probeScript = QStringLiteral("# vyn-script: protocol-probe\n"
                                           "$ErrorActionPreference = 'SilentlyContinue'\n"
                                           "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8\n"
                                           "Write-Output 'Configuração'\n");

const vyn::ScriptFileLocation probeLocation{QStringLiteral("vyn-core-technical-"),
                                            QStringLiteral("scan.ps1")};

} // namespace

TEST(TechnicianProgressLine, ReadsPercentAndStageOfOneLine) {
    struct Case {
        const char *line;
        std::optional<int> percent; // none: not a progress line
        const char *stage;
    };
    const Case cases[] = {
        {"VYN_PROGRESS:42:Consultando armazenamento e volumes", 42, "Consultando armazenamento e volumes"},
        {"VYN_PROGRESS:150:Além", 100, "Além"},
        {"VYN_PROGRESS:999:x", 100, "x"},
        {"VYN_PROGRESS:007:Sete", 7, "Sete"},
        {"VYN_PROGRESS:0:Zero", 0, "Zero"},
        {"aviso antes VYN_PROGRESS:30:   Lendo rede  ", 30, "Lendo rede"},
        {"VYN_PROGRESS:55:", 55, ""},
        {"VYN_PROGRESS:12:a:b:c", 12, "a:b:c"},
        {"VYN_PROGRESS:1500:Quatro dígitos", std::nullopt, ""},
        {"vyn_progress:42:minúsculas", std::nullopt, ""},
        {"VYN_PROGRESS::sem dígitos", std::nullopt, ""},
        {"VYN_PROGRESS:42", std::nullopt, ""},
        {"VYN_PROGRESS:4a:x", std::nullopt, ""},
        {"Get-CimInstance : Acesso negado", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        const std::optional<TechnicalScanProgress> value = vyn::progressLineValue(QString::fromUtf8(c.line));
        ASSERT_EQ(value.has_value(), c.percent.has_value()) << c.line;
        if (!value)
            continue;
        EXPECT_EQ(value->percent, *c.percent) << c.line;
        EXPECT_EQ(value->stage, QString::fromUtf8(c.stage)) << c.line;
        EXPECT_TRUE(value->estimated) << c.line;
    }
}

TEST(TechnicianProgressChunk, GivesOneCallPerProgressLineInLineOrder) {
    const QList<TechnicalScanProgress> seen =
        progressOf({QStringLiteral("VYN_PROGRESS:58:Lendo rede\r\nGet-CimInstance : Falha genérica\r"
                                   "VYN_PROGRESS:24:Lendo memória\nVYN_PROGRESS:70:Verificando")});
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].percent, 58);
    EXPECT_EQ(seen[0].stage, QStringLiteral("Lendo rede"));
    EXPECT_EQ(seen[1].percent, 24); // percents are passed on as they come
    EXPECT_EQ(seen[1].stage, QStringLiteral("Lendo memória"));
    EXPECT_EQ(seen[2].percent, 70); // a last piece without a line break is a line
    EXPECT_EQ(seen[2].stage, QStringLiteral("Verificando"));
}

TEST(TechnicianProgressChunk, DoesNotJoinALineSplitBetweenChunks) {
    // Cut inside the marker or the digits: neither half counts.
    EXPECT_TRUE(progressOf({QStringLiteral("VYN_PROG"), QStringLiteral("RESS:40:Verificando\n")}).isEmpty());
    EXPECT_TRUE(progressOf({QStringLiteral("VYN_PROGRESS:4"), QStringLiteral("0:Verificando\n")}).isEmpty());
    // Cut inside the stage: the first half counts with its stage cut there, the second half never does.
    const QList<TechnicalScanProgress> seen = progressOf(
        {QStringLiteral("VYN_PROGRESS:40:Verif"), QStringLiteral("icando\nVYN_PROGRESS:41:Fim\n")});
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].percent, 40);
    EXPECT_EQ(seen[0].stage, QStringLiteral("Verif"));
    EXPECT_EQ(seen[1].percent, 41);
}

TEST(TechnicianScriptAnswer, TakesOnlyAJsonObject) {
    EXPECT_EQ(vyn::decodeScriptAnswer(QStringLiteral("  \n{\"groups\":[]}\r\n")).keys(),
              QStringList{QStringLiteral("groups")});
    // JSON that is not an object, Qt's reader refusing the bare values among them.
    for (const char *value : {"[1]", "[]", "42", "-1.5e3", "\"texto\"", "true", "false", "null"})
        EXPECT_EQ(answerFailure(QString::fromLatin1(value)), QStringLiteral("objeto esperado")) << value;
    // Not JSON at all: the reader's own description.
    for (const char *text :
         {"{\"groups\":", "1,2", "texto livre", "{\"a\":1}\n[VYN_OUTPUT_TRUNCATED]", "[1]]"}) {
        const QString failure = answerFailure(QString::fromLatin1(text));
        EXPECT_NE(failure, QStringLiteral("objeto esperado")) << text;
        EXPECT_NE(failure, QStringLiteral("(no FormatError)")) << text;
        EXPECT_FALSE(failure.isEmpty()) << text;
    }
}

TEST(TechnicianScriptLaunch, FileArgumentsAreExactlyTheProtocolsList) {
    EXPECT_EQ(vyn::scriptFileArguments(QStringLiteral("C:\\Temp\\vyn-core-technical-a1b2c3\\scan.ps1")),
              (QStringList{QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"),
                           QStringLiteral("-NonInteractive"), QStringLiteral("-ExecutionPolicy"),
                           QStringLiteral("Bypass"), QStringLiteral("-File"),
                           QStringLiteral("C:\\Temp\\vyn-core-technical-a1b2c3\\scan.ps1")}));
    EXPECT_EQ(vyn::technicianScriptMarker(QStringLiteral("machine-inventory")),
              QStringLiteral("# vyn-script: machine-inventory"));
}

class TechnicianScriptRun : public vyn::test::StandInSession {};

TEST_F(TechnicianScriptRun, RunsAFileScriptWithBomAndDeletesItsFolder) {
    answerScript(QStringLiteral("protocol-probe"), "{\"ok\": true}",
                 "VYN_PROGRESS:8:Início\nlinha qualquer\nVYN_PROGRESS:94:Quase\n");
    QList<TechnicalScanProgress> seen;
    const vyn::TechnicalProcessResult result =
        runTask(vyn::runScriptFromFile(probeScript, probeLocation, 20s,
                                       [&seen](const TechnicalScanProgress &value) { seen.append(value); }),
                30s);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, QStringLiteral("{\"ok\":true}\n"));
    EXPECT_EQ(result.standardError,
              QStringLiteral("VYN_PROGRESS:8:Início\nlinha qualquer\nVYN_PROGRESS:94:Quase\n"));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].percent, 8);
    EXPECT_EQ(seen[0].stage, QStringLiteral("Início"));
    EXPECT_EQ(seen[1].percent, 94);

    const QList<QJsonObject> log = logEntries();
    ASSERT_EQ(log.size(), 1);
    const QStringList arguments = argumentsOf(log[0]);
    ASSERT_EQ(arguments.size(), 7);
    EXPECT_EQ(arguments.mid(0, 6), vyn::scriptFileArguments(QString()).mid(0, 6));
    const QFileInfo script(arguments[6]);
    EXPECT_EQ(script.fileName(), QStringLiteral("scan.ps1"));
    EXPECT_EQ(script.absoluteDir().absolutePath(),
              QDir(temporaryFolder()).absoluteFilePath(script.dir().dirName()));
    EXPECT_TRUE(script.dir().dirName().startsWith(QLatin1String("vyn-core-technical-")));
    EXPECT_GT(script.dir().dirName().size(), QStringLiteral("vyn-core-technical-").size());
    EXPECT_EQ(QByteArray::fromBase64(log[0].value(QLatin1String("scriptFileBytes")).toString().toLatin1()),
              QByteArray("\xEF\xBB\xBF") + probeScript.toUtf8());
    EXPECT_EQ(log[0].value(QLatin1String("script")).toString(), probeScript);
    EXPECT_FALSE(script.dir().exists());
    EXPECT_TRUE(temporaryEntries().isEmpty()) << temporaryEntries().join(QLatin1Char(' ')).toStdString();
}

TEST_F(TechnicianScriptRun, DeletesTheFolderWhenTheScriptFailsOrTimesOut) {
    answerScript(QStringLiteral("protocol-probe"), "{}");
    environment_.set("VYN_STANDIN_EXIT_CODE", "3");
    environment_.set("VYN_STANDIN_STDERR", " boom ");
    const vyn::TechnicalProcessResult failed =
        runTask(vyn::runScriptFromFile(probeScript, probeLocation, 20s, {}), 30s);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_EQ(failed.standardError, QStringLiteral(" boom \n"));
    EXPECT_TRUE(temporaryEntries().isEmpty());

    environment_.set("VYN_STANDIN_SLEEP_MS", "10000");
    environment_.set("VYN_STANDIN_GRANDCHILD", "1");
    try {
        runTask(vyn::runScriptFromFile(
                    probeScript, {QStringLiteral("vyn_core_toolkit_"), QStringLiteral("diagnostic.ps1")},
                    1500ms, {}),
                30s);
        ADD_FAILURE() << "no time-out";
    } catch (const vyn::TimeoutException &error) {
        EXPECT_EQ(error.textForm(),
                  QStringLiteral("TimeoutException: Processo técnico excedeu o tempo limite."));
    }
    const QList<QJsonObject> log = logEntries();
    ASSERT_EQ(log.size(), 2);
    const QFileInfo script(argumentsOf(log[1]).value(6));
    EXPECT_EQ(script.fileName(), QStringLiteral("diagnostic.ps1"));
    EXPECT_TRUE(script.dir().dirName().startsWith(QLatin1String("vyn_core_toolkit_")));
    EXPECT_TRUE(temporaryEntries().isEmpty()) << temporaryEntries().join(QLatin1Char(' ')).toStdString();
}

TEST_F(TechnicianScriptRun, PassesStartAndFileFailuresOnWithNothingLeft) {
    environment_.set("VYN_POWERSHELL", dir_.filePath(QStringLiteral("nao-existe")).toLocal8Bit());
    EXPECT_THROW(runTask(vyn::runScriptFromFile(probeScript, probeLocation, 5s, {}), 30s),
                 vyn::platform::ProcessStartError);
    EXPECT_TRUE(temporaryEntries().isEmpty());

    environment_.set("VYN_POWERSHELL", QByteArray(VYN_TOOLS_DIR "/vyn-powershell"));
    // A temporary folder that is a file, then one that does not exist.
    write(dir_.filePath(QStringLiteral("um-arquivo")), "x");
    for (const char *root : {"um-arquivo", "pasta-que-falta"}) {
        environment_.set("TMPDIR", dir_.filePath(QString::fromLatin1(root)).toLocal8Bit());
        EXPECT_THROW(runTask(vyn::runScriptFromFile(probeScript, probeLocation, 5s, {}), 30s),
                     vyn::FileSystemError)
            << root;
    }
    EXPECT_TRUE(logEntries().isEmpty()); // no process was started
    EXPECT_TRUE(QDir::current().entryList({QStringLiteral("vyn-core-technical-*")}, QDir::Dirs).isEmpty());
}

TEST_F(TechnicianScriptRun, RunsAnEncodedCommandOfUtf16LittleEndianBytes) {
    answerScript(QStringLiteral("protocol-probe"), "{\"ok\": 1}");
    const vyn::TechnicalProcessResult result = runTask(vyn::runEncodedScript(probeScript, 20s), 30s);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(vyn::decodeScriptAnswer(result.standardOutput).value(QLatin1String("ok")).toInt(), 1);

    const QList<QJsonObject> log = logEntries();
    ASSERT_EQ(log.size(), 1);
    const QStringList arguments = argumentsOf(log[0]);
    ASSERT_EQ(arguments.size(), 5);
    EXPECT_EQ(arguments.mid(0, 4),
              (QStringList{QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"),
                           QStringLiteral("-NonInteractive"), QStringLiteral("-EncodedCommand")}));
    EXPECT_EQ(arguments[4].size() % 4, 0);
    const QByteArray bytes =
        QByteArray::fromBase64(arguments[4].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_EQ(bytes.size(), probeScript.size() * 2);
    for (qsizetype i = 0; i < probeScript.size(); ++i) {
        const char16_t unit = probeScript.at(i).unicode();
        ASSERT_EQ(static_cast<unsigned char>(bytes[2 * i]), unit & 0xFF) << i;
        ASSERT_EQ(static_cast<unsigned char>(bytes[2 * i + 1]), unit >> 8) << i;
    }
    EXPECT_EQ(log[0].value(QLatin1String("script")).toString(), probeScript);
    EXPECT_TRUE(temporaryEntries().isEmpty());
}
