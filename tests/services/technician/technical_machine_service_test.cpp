#include "services/technician/technical_machine_service.h"

#include "domain/errors.h"
#include "services/technician/standin_session.h"
#include "support/living_processes.h"
#include "support/powershell_errors.h"
#include "support/run_task.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;
using vyn::TechnicalMachineReport;
using vyn::TechnicalMachineService;
using vyn::TechnicalScanProgress;
using vyn::test::runTask;

namespace {

QString readSource(const QString &relativePath) {
    QFile file(QStringLiteral(VYN_SOURCE_DIR "/") + relativePath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relativePath.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The keys the script writes into its ordered objects ("key = value").
bool scriptWrites(const QString &key) {
    const QRegularExpression written(QStringLiteral(R"((^|[\s{;])%1 = )").arg(key),
                                     QRegularExpression::MultilineOption);
    return written.match(TechnicalMachineService::inventoryScript()).hasMatch();
}

void collectKeys(const QJsonValue &value, QSet<QString> &keys) {
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            collectKeys(element, keys);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            keys.insert(it.key());
            collectKeys(it.value(), keys);
        }
    }
}

const QStringList progressStages = {QStringLiteral("Identificando sistema, CPU e placa-mãe"),
                                    QStringLiteral("Lendo memória e vídeo"),
                                    QStringLiteral("Consultando armazenamento e volumes"),
                                    QStringLiteral("Lendo rede, áudio e dispositivos"),
                                    QStringLiteral("Verificando segurança e energia"),
                                    QStringLiteral("Analisando estabilidade dos últimos 7 dias"),
                                    QStringLiteral("Montando relatório técnico")};
const QList<int> progressPercents = {8, 24, 42, 58, 70, 80, 94};

class MachineScan : public vyn::test::StandInSession {
protected:
    // Makes the stand-in print `contents` as the inventory, with no progress lines.
    void answerWith(const QByteArray &contents) {
        answerScript(QStringLiteral("machine-inventory"), contents);
    }

    QString scanFailure(std::chrono::milliseconds timeout = 20s) {
        try {
            runTask(TechnicalMachineService(timeout).scan({}), 30s);
        } catch (const vyn::TechnicalMachineException &error) {
            return error.message();
        }
        return QStringLiteral("(no TechnicalMachineException)");
    }
};

} // namespace

TEST(MachineInventoryScript, OpensWithItsMarkerAndSettingsAndWritesOneObject) {
    const QStringList lines = TechnicalMachineService::inventoryScript().split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 250);
    EXPECT_EQ(lines[0], QStringLiteral("# vyn-script: machine-inventory"));
    EXPECT_EQ(lines[1], QStringLiteral("$ErrorActionPreference = 'SilentlyContinue'"));
    EXPECT_EQ(lines[2], QStringLiteral("[Console]::OutputEncoding = [System.Text.Encoding]::UTF8"));
    const QString &script = TechnicalMachineService::inventoryScript();
    EXPECT_TRUE(script.contains(
        QStringLiteral("function Progress([int]$percent, [string]$stage) {\n"
                       "    [Console]::Error.WriteLine(\"VYN_PROGRESS:${percent}:${stage}\")\n}")));
    EXPECT_EQ(script.count(QStringLiteral("ConvertTo-Json")), 1);
    EXPECT_TRUE(script.trimmed().endsWith(
        QStringLiteral("$result | ConvertTo-Json -Depth 7 -Compress | ConvertTo-VynAsciiJson")));
    EXPECT_FALSE(script.contains(QStringLiteral("Write-Output")));
    EXPECT_FALSE(script.contains(QStringLiteral("Write-Host")));
}

TEST(MachineInventoryScript, ReportsItsSevenStepsInOrderAndNeverCompletion) {
    const QString &script = TechnicalMachineService::inventoryScript();
    static const QRegularExpression call(QStringLiteral(R"(^Progress (\d+) '([^']*)'$)"),
                                         QRegularExpression::MultilineOption);
    QList<int> percents;
    QStringList stages;
    for (const QRegularExpressionMatch &match : call.globalMatch(script)) {
        percents.append(match.captured(1).toInt());
        stages.append(match.captured(2));
    }
    EXPECT_EQ(percents, progressPercents);
    EXPECT_EQ(stages, progressStages);
}

TEST(MachineInventoryScript, BuildsTheNineGroupsInOrder) {
    static const QRegularExpression group(QStringLiteral(R"(New-Group '(\w+)' '([^']+)')"));
    QStringList groups;
    for (const QRegularExpressionMatch &match : group.globalMatch(TechnicalMachineService::inventoryScript()))
        groups.append(match.captured(1) + QLatin1Char('=') + match.captured(2));
    EXPECT_EQ(groups,
              (QStringList{QStringLiteral("system=Sistema"), QStringLiteral("cpu=Processador"),
                           QStringLiteral("motherboard=Placa-mãe e BIOS"), QStringLiteral("memory=Memória"),
                           QStringLiteral("graphics=Vídeo e monitores"),
                           QStringLiteral("storage=Armazenamento e volumes"), QStringLiteral("network=Rede"),
                           QStringLiteral("devices=Áudio e dispositivos"),
                           QStringLiteral("security=Segurança e energia")}));
}

TEST(MachineInventoryScript, WritesEveryKeyTheReportReads) {
    // The report reads each key as member(object, "key"); a key the script never writes would silently read
    // as its fallback.
    static const QRegularExpression read(QStringLiteral(R"re(member\(\s*\w+\s*,\s*"(\w+)"\s*\))re"));
    QSet<QString> keys;
    for (const QRegularExpressionMatch &match :
         read.globalMatch(readSource(QStringLiteral("src/domain/technical_machine_report.cpp"))))
        keys.insert(match.captured(1));
    ASSERT_GE(keys.size(), 30) << "the reader's keys were not found";
    for (const QString &key : keys)
        EXPECT_TRUE(scriptWrites(key)) << key.toStdString();

    // The sample machine's answer uses the script's keys only.
    QFile fixture(QStringLiteral(VYN_TEST_FIXTURES "/machines/default/technician/machine-inventory.json"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QSet<QString> answered;
    collectKeys(QJsonDocument::fromJson(fixture.readAll()).object(), answered);
    for (const QString &key : answered)
        EXPECT_TRUE(scriptWrites(key)) << key.toStdString();
    EXPECT_TRUE(answered.contains(keys)) << "the sample answer leaves keys out";
}

TEST_F(MachineScan, ReadsTheSampleMachineWithLiveProgress) {
    environment_.unset("VYN_STANDIN_MACHINE");
    QList<TechnicalScanProgress> seen;
    const TechnicalMachineReport report =
        runTask(TechnicalMachineService(20s).scan(
                    [&seen](const TechnicalScanProgress &value) { seen.append(value); }),
                30s);

    ASSERT_EQ(seen.size(), 9);
    EXPECT_EQ(seen.first().percent, 2);
    EXPECT_EQ(seen.first().stage, QStringLiteral("Iniciando inventário"));
    EXPECT_FALSE(seen.first().estimated);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(seen[i + 1].percent, progressPercents[i]);
        EXPECT_EQ(seen[i + 1].stage, progressStages[i]);
        EXPECT_TRUE(seen[i + 1].estimated);
    }
    EXPECT_EQ(seen.last().percent, 100);
    EXPECT_EQ(seen.last().stage, QStringLiteral("Inventário concluído"));
    EXPECT_FALSE(seen.last().estimated);

    QStringList ids;
    for (const vyn::TechnicalInformationGroup &group : report.groups)
        ids.append(group.id);
    EXPECT_EQ(
        ids, (QStringList{QStringLiteral("system"), QStringLiteral("cpu"), QStringLiteral("motherboard"),
                          QStringLiteral("memory"), QStringLiteral("graphics"), QStringLiteral("storage"),
                          QStringLiteral("network"), QStringLiteral("devices"), QStringLiteral("security")}));
    EXPECT_EQ(report.groups[1].items[0].value, QStringLiteral("AMD Ryzen 5 5600 6-Core Processor"));
    ASSERT_EQ(report.disks.size(), 1);
    EXPECT_EQ(report.disks[0].name, QStringLiteral("KINGSTON SNV2S1000G"));
    EXPECT_EQ(report.disks[0].capacityLabel(), QStringLiteral("1.0 TB"));
    EXPECT_TRUE(report.disks[0].isHealthy());
    EXPECT_EQ(report.disks[0].temperatureC, 38.0);
    EXPECT_EQ(report.stability.kernelPowerCount, 1);
    ASSERT_EQ(report.stability.events.size(), 2);
    EXPECT_TRUE(report.stability.events[0].occurredAt.has_value());
    EXPECT_EQ(report.overallSeverity(), vyn::TechnicalFindingSeverity::attention);
    EXPECT_GT(report.informationCount(), 40);
    EXPECT_LE(
        qAbs(vyn::TechnicalInstant::now().microsecondsSinceEpoch - report.collectedAt.microsecondsSinceEpoch),
        60LL * 1000 * 1000);
    EXPECT_TRUE(report.toText().startsWith(QStringLiteral("VYN CORE · RELATÓRIO TÉCNICO\nColetado em: ")));

    const QList<QJsonObject> log = logEntries();
    ASSERT_EQ(log.size(), 1);
    const QStringList arguments = argumentsOf(log[0]);
    ASSERT_EQ(arguments.size(), 7);
    EXPECT_EQ(arguments.mid(0, 6),
              (QStringList{QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"),
                           QStringLiteral("-NonInteractive"), QStringLiteral("-ExecutionPolicy"),
                           QStringLiteral("Bypass"), QStringLiteral("-File")}));
    const QFileInfo script(arguments[6]);
    EXPECT_EQ(script.fileName(), QStringLiteral("scan.ps1"));
    EXPECT_TRUE(script.dir().dirName().startsWith(QLatin1String("vyn-core-technical-")));
    EXPECT_EQ(QFileInfo(script.dir().absolutePath()).dir().absolutePath(),
              QDir(temporaryFolder()).absolutePath());
    EXPECT_EQ(QByteArray::fromBase64(log[0].value(QLatin1String("scriptFileBytes")).toString().toLatin1()),
              QByteArray("\xEF\xBB\xBF") + TechnicalMachineService::inventoryScript().toUtf8());
    EXPECT_TRUE(temporaryEntries().isEmpty()) << temporaryEntries().join(QLatin1Char(' ')).toStdString();
}

TEST_F(MachineScan, ReportsEachFailureInItsOwnWords) {
    struct Case {
        const char *answer; // null: the sample machine's answer
        const char *exitCode;
        const char *stderrText; // null: none
        const char *message;    // null: starts with the incomplete-inventory prefix, any cause
    };
    const Case cases[] = {
        {"  \n\t", nullptr, nullptr, "O Windows não retornou o inventário técnico."},
        {"   ", nullptr, "  Acesso negado ao WMI.  ", "Falha ao consultar o Windows: Acesso negado ao WMI."},
        {"{}", "1", " boom ", "Falha ao consultar o Windows: boom"},
        {"{}", "1", nullptr, "O Windows não retornou o inventário técnico."},
        {"[1]", nullptr, nullptr, "O Windows retornou um inventário incompleto: objeto esperado"},
        {"42", nullptr, nullptr, "O Windows retornou um inventário incompleto: objeto esperado"},
        {"\"texto\"", nullptr, nullptr, "O Windows retornou um inventário incompleto: objeto esperado"},
        {"{\"groups\": [", nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        answerWith(QByteArray(c.answer));
        if (c.exitCode)
            environment_.set("VYN_STANDIN_EXIT_CODE", c.exitCode);
        else
            environment_.unset("VYN_STANDIN_EXIT_CODE");
        if (c.stderrText)
            environment_.set("VYN_STANDIN_STDERR", c.stderrText);
        else
            environment_.unset("VYN_STANDIN_STDERR");
        const QString failure = scanFailure();
        if (c.message) {
            EXPECT_EQ(failure, QString::fromUtf8(c.message)) << c.answer;
        } else {
            EXPECT_TRUE(failure.startsWith(QStringLiteral("O Windows retornou um inventário incompleto: ")))
                << c.answer;
            EXPECT_FALSE(failure.endsWith(QStringLiteral("objeto esperado"))) << c.answer;
        }
        EXPECT_TRUE(temporaryEntries().isEmpty()) << c.answer;
    }

    // The script file's error as PowerShell writes it: only its words reach the message.
    environment_.set("VYN_STANDIN_EXIT_CODE", "1");
    for (const char *sample : {"file", "encoded-command", "windows-powershell"}) {
        answerWith("{}");
        environment_.set("VYN_STANDIN_STDERR", vyn::test::powerShellErrorSample(sample));
        EXPECT_EQ(scanFailure(), QStringLiteral("Falha ao consultar o Windows: ") + vyn::test::powerShellSampleWords())
            << sample;
    }

    environment_.unset("VYN_STANDIN_EXIT_CODE");
    environment_.unset("VYN_STANDIN_STDERR");
    environment_.set("VYN_STANDIN_MALFORMED", "1");
    EXPECT_TRUE(scanFailure().startsWith(QStringLiteral("O Windows retornou um inventário incompleto: ")));
}

TEST_F(MachineScan, AFailingCompletionCallMakesTheInventoryIncomplete) {
    answerWith("{\"groups\": []}");
    const auto refuseCompletion = [](const TechnicalScanProgress &value) {
        if (value.percent == 100)
            throw std::runtime_error("tela fechada");
    };
    try {
        runTask(TechnicalMachineService(20s).scan(refuseCompletion), 30s);
        ADD_FAILURE() << "no failure";
    } catch (const vyn::TechnicalMachineException &error) {
        EXPECT_EQ(error.textForm(),
                  QStringLiteral("O Windows retornou um inventário incompleto: tela fechada"));
    }
}

TEST_F(MachineScan, PassesTheRunnersTimeOutOnUnchangedAndLeavesNoFolder) {
    environment_.unset("VYN_STANDIN_MACHINE");
    environment_.set("VYN_STANDIN_SLEEP_MS", "10000");
    environment_.set("VYN_STANDIN_GRANDCHILD", "1");
    QList<TechnicalScanProgress> seen;
    try {
        runTask(TechnicalMachineService(1500ms).scan(
                    [&seen](const TechnicalScanProgress &value) { seen.append(value); }),
                30s);
        ADD_FAILURE() << "no time-out";
    } catch (const vyn::TimeoutException &error) {
        EXPECT_EQ(error.textForm(),
                  QStringLiteral("TimeoutException: Processo técnico excedeu o tempo limite."));
    }
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].percent, 2);
    ASSERT_EQ(logEntries().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(argumentsOf(logEntries()[0]).value(6)));
    EXPECT_TRUE(temporaryEntries().isEmpty()) << temporaryEntries().join(QLatin1Char(' ')).toStdString();
}

TEST_F(MachineScan, ServesScansThatOverlapEachInItsOwnFolder) {
    environment_.unset("VYN_STANDIN_MACHINE");
    const TechnicalMachineService service(20s);
    auto first = service.scan({});
    auto second = service.scan({});
    const TechnicalMachineReport a = runTask(std::move(first), 30s);
    const TechnicalMachineReport b = runTask(std::move(second), 30s);
    EXPECT_EQ(a.informationCount(), b.informationCount());
    const QList<QJsonObject> log = logEntries();
    ASSERT_EQ(log.size(), 2);
    EXPECT_NE(argumentsOf(log[0]).value(6), argumentsOf(log[1]).value(6));
    EXPECT_TRUE(temporaryEntries().isEmpty());
}

TEST_F(MachineScan, AReadingWhoseOwnerGoesEndsWithItsChildrenAndItsFolder) {
    environment_.unset("VYN_STANDIN_MACHINE");
    environment_.set("VYN_STANDIN_SLEEP_MS", "120000");
    environment_.set("VYN_STANDIN_GRANDCHILD", "1");
    const QByteArray marker = "machine-owner-" + vyn::test::uniqueProcessMarker();
    environment_.set("VYN_TEST_TREE", marker);

    // A time-out far past the test: only the owner's end can stop the script and what it started.
    auto read = std::make_unique<TechnicalMachineService::Reader>(TechnicalMachineService(120s).reader());
    QList<TechnicalScanProgress> seen;
    auto reading = (*read)([&seen](const TechnicalScanProgress &value) { seen.append(value); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return vyn::test::livingProcessesMarked(marker).size() >= 2; }, 20000));

    read.reset();
    EXPECT_THROW(runTask(std::move(reading), 20s), vyn::CancelledError);
    EXPECT_TRUE(QTest::qWaitFor([&] { return vyn::test::livingProcessesMarked(marker).isEmpty(); }, 5000))
        << vyn::test::livingProcessesMarked(marker).size() << " children left";
    ASSERT_EQ(seen.size(), 1); // the start, and nothing after the owner went
    EXPECT_TRUE(temporaryEntries().isEmpty()) << temporaryEntries().join(QLatin1Char(' ')).toStdString();
}
