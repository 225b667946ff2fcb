#include "services/scan/hardware_scanner_service.h"
#include "services/scan/technical_process_runner.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct StandInRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray error;
};

// Runs the stand-in directly with the given arguments and extra environment.
StandInRun runStandIn(const QStringList &arguments,
                      const QList<std::pair<QString, QString>> &environment = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : env.keys()) {
        if (name.startsWith(QLatin1String("VYN_STANDIN_")))
            env.remove(name);
    }
    for (const auto &[name, value] : environment)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VYN_TOOLS_DIR "/vyn-powershell"), arguments);
    EXPECT_TRUE(process.waitForFinished(20000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QStringList encodedScan() {
    return vyn::HardwareScannerService::arguments();
}

QByteArray fixture(const char *name) {
    QFile file(QStringLiteral(VYN_TEST_FIXTURES "/machines/default/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &contents) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

TEST(PowerShellStandIn, AnswersTheEncodedScanWithOneCompactObjectInScriptOrder) {
    const StandInRun run = runStandIn(encodedScan());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.error.isEmpty()) << run.error.constData();
    EXPECT_TRUE(run.output.startsWith("{\"cpu\":{\"name\":\"AMD Ryzen 5 5600 6-Core Processor\""));
    EXPECT_TRUE(run.output.endsWith("}\n"));
    EXPECT_EQ(run.output.count('\n'), 1);
    EXPECT_EQ(QJsonDocument::fromJson(run.output), QJsonDocument::fromJson(fixture("hardware_scan.json")));
}

TEST(PowerShellStandIn, ReadsAScriptFileAndOptionsInAnyCase) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("scan.ps1"));
    writeFile(script, vyn::HardwareScannerService::scanScript().toUtf8());
    const StandInRun run =
        runStandIn({QStringLiteral("-nologo"), QStringLiteral("-NOPROFILE"),
                    QStringLiteral("-NonInteractive"), QStringLiteral("-ExecutionPolicy"),
                    QStringLiteral("Bypass"), QStringLiteral("-File"), script, QStringLiteral("extra")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.startsWith("{\"cpu\":"));
}

TEST(PowerShellStandIn, RefusesWhatItDoesNotKnow) {
    const QByteArray unknown = QByteArray::fromRawData("W\0r\0i\0t\0e\0-\0H\0o\0s\0t\0", 20).toBase64();
    const StandInRun runs[] = {
        runStandIn(
            {QStringLiteral("-NoLogo"), QStringLiteral("-EncodedCommand"), QString::fromLatin1(unknown)}),
        runStandIn({QStringLiteral("-Command"), QStringLiteral("Get-Date")}),
        runStandIn({QStringLiteral("-NoLogo")}),
        runStandIn({QStringLiteral("-File"), QStringLiteral("/nao/existe.ps1")}),
    };
    for (const StandInRun &run : runs) {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.output.isEmpty());
        EXPECT_TRUE(run.error.startsWith("vyn-powershell: ")) << run.error.constData();
    }
}

TEST(PowerShellStandIn, AnswersFromAnotherMachineWithItsProgressLines) {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("hardware_scan.json")),
              "{\n  \"cpu\": {\"name\": \"Intel  Core\"}\n}\n");
    writeFile(dir.filePath(QStringLiteral("hardware_scan.stderr")), "VYN_PROGRESS:50:Lendo\n");
    const StandInRun run = runStandIn(encodedScan(), {{QStringLiteral("VYN_STANDIN_MACHINE"), dir.path()}});
    EXPECT_EQ(run.output, QByteArray("{\"cpu\":{\"name\":\"Intel  Core\"}}\n"));
    EXPECT_EQ(run.error, QByteArray("VYN_PROGRESS:50:Lendo\n"));

    const StandInRun missing =
        runStandIn(encodedScan(), {{QStringLiteral("VYN_STANDIN_MACHINE"), QStringLiteral("nenhuma")}});
    EXPECT_EQ(missing.exitCode, 1);
}

TEST(PowerShellStandIn, InjectsTheFaultsTestsAskFor) {
    const StandInRun failing =
        runStandIn(encodedScan(), {{QStringLiteral("VYN_STANDIN_EXIT_CODE"), QStringLiteral("7")},
                                   {QStringLiteral("VYN_STANDIN_STDERR"), QStringLiteral("falhou")}});
    EXPECT_EQ(failing.exitCode, 7);
    EXPECT_EQ(failing.error, QByteArray("falhou\n"));

    const StandInRun flooding =
        runStandIn(encodedScan(), {{QStringLiteral("VYN_STANDIN_FLOOD_BYTES"), QStringLiteral("200000")}});
    EXPECT_EQ(flooding.error, QByteArray(200000, 'e'));
    EXPECT_EQ(flooding.output.left(200000), QByteArray(200000, 'x'));
    EXPECT_TRUE(flooding.output.mid(200000).startsWith("{\"cpu\":"));

    const StandInRun malformed =
        runStandIn(encodedScan(), {{QStringLiteral("VYN_STANDIN_MALFORMED"), QStringLiteral("1")}});
    QJsonParseError error;
    QJsonDocument::fromJson(malformed.output, &error);
    EXPECT_NE(error.error, QJsonParseError::NoError);
    EXPECT_FALSE(malformed.output.isEmpty());

    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("any.txt")), "texto livre");
    const StandInRun answered =
        runStandIn({QStringLiteral("-Comando"), QStringLiteral("x")},
                   {{QStringLiteral("VYN_STANDIN_ANSWER"), dir.filePath(QStringLiteral("any.txt"))}});
    EXPECT_EQ(answered.exitCode, 1); // the command line itself is still refused
    const QByteArray unknown = QByteArray::fromRawData("x\0", 2).toBase64();
    const StandInRun answeredUnknown =
        runStandIn({QStringLiteral("-EncodedCommand"), QString::fromLatin1(unknown)},
                   {{QStringLiteral("VYN_STANDIN_ANSWER"), dir.filePath(QStringLiteral("any.txt"))}});
    EXPECT_EQ(answeredUnknown.exitCode, 0);
    EXPECT_EQ(answeredUnknown.output, QByteArray("texto livre"));
}

TEST(PowerShellStandIn, AnswersTheTelemetryScriptsGivenWithCommandLiveFromTheFixtureTree) {
    const QString root = QStringLiteral(VYN_TEST_FIXTURES "/machines/laptop-battery");
    const StandInRun light = runStandIn(
        {QStringLiteral("-NoProfile"), QStringLiteral("-Command"),
         QStringLiteral("$x = Get-CimInstance -ClassName Win32_PerfFormattedData_Counters_ProcessorInformation")},
        {{QStringLiteral("VYN_SYSFS_ROOT"), root}});
    EXPECT_EQ(light.exitCode, 0);
    EXPECT_EQ(light.output, QByteArray("{\"cpuLoadPercent\":50,\"cpuClockMhz\":2500,\"cpuTemperatureC\":null,"
                                       "\"cpuTemperatureSource\":null,\"gpuLoadPercent\":41,\"gpuTemperatureC\":null,"
                                       "\"gpuTemperatureSource\":null,\"memoryLoadPercent\":75,\"diskLoadPercent\":null,"
                                       "\"hardwareSensors\":[],\"onBatteryPower\":null}\n"));
}

TEST(PowerShellStandIn, AnswersATechnicianScriptByTheIdOfItsMarkerLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("technician")));
    writeFile(dir.filePath(QStringLiteral("technician/sample-check.json")), "{\n  \"ok\": true\n}\n");
    writeFile(dir.filePath(QStringLiteral("technician/sample-check.stderr")),
              "VYN_PROGRESS:10:Um\nVYN_PROGRESS:60:Dois\n");
    const QString script = QStringLiteral("# vyn-script: sample-check\r\n$ErrorActionPreference = 'Stop'\n"
                                          "Get-CimInstance -ClassName Win32_PhysicalMemoryArray\n");
    const QString scriptPath = dir.filePath(QStringLiteral("diagnostic.ps1"));
    writeFile(scriptPath, QByteArray("\xEF\xBB\xBF") + script.toUtf8());
    const QString log = dir.filePath(QStringLiteral("log.jsonl"));
    const QList<std::pair<QString, QString>> environment = {
        {QStringLiteral("VYN_STANDIN_MACHINE"), dir.path()},
        {QStringLiteral("VYN_STANDIN_LINE_DELAY_MS"), QStringLiteral("1")},
        {QStringLiteral("VYN_STANDIN_LOG"), log}};
    const QStringList fileArguments = {QStringLiteral("-NoLogo"), QStringLiteral("-File"), scriptPath};

    const StandInRun fromFile = runStandIn(fileArguments, environment);
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.error.constData();
    EXPECT_EQ(fromFile.output, QByteArray("{\"ok\":true}\n"));
    EXPECT_EQ(fromFile.error, QByteArray("VYN_PROGRESS:10:Um\nVYN_PROGRESS:60:Dois\n"));
    const StandInRun encoded = runStandIn(vyn::encodedCommandArguments(script), environment);
    EXPECT_EQ(encoded.output, QByteArray("{\"ok\":true}\n"));

    // The log holds one line per run: the arguments, the script and the file's own bytes.
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = logFile.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(first.value(QLatin1String("arguments")).toVariant().toStringList(), fileArguments);
    EXPECT_EQ(first.value(QLatin1String("script")).toString(), script);
    EXPECT_EQ(first.value(QLatin1String("scriptFile")).toString(), scriptPath);
    EXPECT_EQ(QByteArray::fromBase64(first.value(QLatin1String("scriptFileBytes")).toString().toLatin1()),
              QByteArray("\xEF\xBB\xBF") + script.toUtf8());
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value(QLatin1String("script")).toString(), script);

    // An id without answer files, or one that would leave the machine folder, is not answered.
    for (const char *marker : {"# vyn-script: no-such-check", "# vyn-script: ../technician/sample-check",
                               "# vyn-script: .hidden"}) {
        const StandInRun unknown = runStandIn(
            vyn::encodedCommandArguments(QString::fromLatin1(marker) + QStringLiteral("\nWrite-Output 1\n")),
            environment);
        EXPECT_EQ(unknown.exitCode, 1) << marker;
        EXPECT_TRUE(unknown.output.isEmpty()) << marker;
    }
}

TEST(PowerShellStandIn, AnswersTheDriverScriptWithoutItsOnlineLookupFromItsOwnFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("technician")));
    writeFile(dir.filePath(QStringLiteral("technician/driver-diagnostics.json")), "{\"online\":true}");
    writeFile(dir.filePath(QStringLiteral("technician/driver-diagnostics-offline.json")), "{\"online\":false}");
    writeFile(dir.filePath(QStringLiteral("technician/driver-diagnostics-offline.stderr")), "VYN_PROGRESS:92:x\n");
    const QList<std::pair<QString, QString>> environment = {{QStringLiteral("VYN_STANDIN_MACHINE"), dir.path()}};
    const QString script = QStringLiteral("# vyn-script: driver-diagnostics\n$includeOnlineUpdates = $true\n");

    const StandInRun online = runStandIn(vyn::encodedCommandArguments(script), environment);
    EXPECT_EQ(online.output, QByteArray("{\"online\":true}\n"));
    EXPECT_TRUE(online.error.isEmpty());
    QString offlineScript = script;
    offlineScript.replace(QStringLiteral("$true"), QStringLiteral("$false"));
    const StandInRun offline = runStandIn(vyn::encodedCommandArguments(offlineScript), environment);
    EXPECT_EQ(offline.output, QByteArray("{\"online\":false}\n"));
    EXPECT_EQ(offline.error, QByteArray("VYN_PROGRESS:92:x\n"));
    // The variant belongs to the driver script only.
    writeFile(dir.filePath(QStringLiteral("technician/other.json")), "{\"other\":1}");
    const StandInRun other = runStandIn(
        vyn::encodedCommandArguments(QStringLiteral("# vyn-script: other\n$includeOnlineUpdates = $false\n")),
        environment);
    EXPECT_EQ(other.output, QByteArray("{\"other\":1}\n"));
}
