#include "services/technician/driver_diagnostics_service.h"

#include "services/technician/driver_names.h"
#include "services/technician/driver_scan_progress.h"
#include "services/technician/standin_session.h"
#include "support/powershell_errors.h"
#include "support/run_task.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using vyn::DriverDiagnosticReport;
using vyn::DriverDiagnosticsService;
using vyn::DriverScanProgressReader;
using vyn::InstalledDriverInfo;
using vyn::TechnicalScanProgress;
using vyn::test::namesOf;
using vyn::test::runTask;

namespace {

const QDateTime fixedNow(QDate(2025, 3, 14), QTime(9, 30), QTimeZone(-3 * 3600));

// A service with the program's time-out whose estimate never ticks within a test, dated `fixedNow`.
DriverDiagnosticsService service(std::chrono::milliseconds timeout = 20s,
                                 std::chrono::milliseconds estimatePeriod = 1h) {
    return DriverDiagnosticsService(timeout, estimatePeriod, [] { return fixedNow; });
}

QList<int> percentsOf(const QList<TechnicalScanProgress> &values) {
    QList<int> percents;
    for (const TechnicalScanProgress &value : values)
        percents.append(value.percent);
    return percents;
}

QString decodedScript(const QStringList &arguments) {
    const QByteArray bytes = QByteArray::fromBase64(arguments.value(4).toLatin1());
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

// Reads chunks through one reader and keeps what it reported.
struct ReaderProbe {
    explicit ReaderProbe(std::chrono::milliseconds period = 1h)
        : reader([this](const TechnicalScanProgress &value) { seen.append(value); }, period) {}
    QList<TechnicalScanProgress> seen;
    DriverScanProgressReader reader;
};

} // namespace

TEST(DriverScript, OpensWithItsMarkerAndSettingsAndDiffersOfflineOnlyInTheLookupLine) {
    const QString &script = DriverDiagnosticsService::driverScript();
    const QStringList lines = script.split(QLatin1Char('\n'));
    EXPECT_EQ(lines[0], QStringLiteral("# vyn-script: driver-diagnostics"));
    EXPECT_EQ(lines[1], QStringLiteral("$ErrorActionPreference = 'Stop'"));
    EXPECT_EQ(lines[2], QStringLiteral("[Console]::OutputEncoding = [System.Text.Encoding]::UTF8"));
    EXPECT_EQ(script.count(QStringLiteral("$includeOnlineUpdates = $true")), 1);
    EXPECT_TRUE(script.contains(
        QStringLiteral("function Write-VynProgress([int]$percent, [string]$stage) {\n"
                       "    [Console]::Error.WriteLine(\"VYN_PROGRESS:${percent}:${stage}\")\n}")));
    EXPECT_EQ(script.count(QStringLiteral("ConvertTo-Json")), 1);
    EXPECT_TRUE(script.contains(QStringLiteral("ConvertTo-Json -InputObject $answer -Depth 6 -Compress")));
    EXPECT_TRUE(script.contains(QStringLiteral("New-Object -ComObject Microsoft.Update.Session")));
    EXPECT_TRUE(script.contains(QStringLiteral("$searcher.Online = $true")));
    EXPECT_TRUE(
        script.contains(QStringLiteral("$searcher.Search(\"IsInstalled=0 and Type='Driver' and IsHidden=0\")")));

    EXPECT_EQ(DriverDiagnosticsService::scriptFor(true), script);
    const QStringList offline = DriverDiagnosticsService::scriptFor(false).split(QLatin1Char('\n'));
    ASSERT_EQ(offline.size(), lines.size());
    QList<int> changed;
    for (int i = 0; i < lines.size(); ++i) {
        if (offline[i] != lines[i])
            changed.append(i);
    }
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(lines[changed[0]], QStringLiteral("$includeOnlineUpdates = $true"));
    EXPECT_EQ(offline[changed[0]], QStringLiteral("$includeOnlineUpdates = $false"));
}

TEST(DriverScript, ReportsItsStepsInOrderAndEndsWith100) {
    static const QRegularExpression call(QStringLiteral(R"(Write-VynProgress (\d+) '([^']*)')"));
    QStringList steps;
    for (const QRegularExpressionMatch &match : call.globalMatch(DriverDiagnosticsService::driverScript()))
        steps.append(match.captured(1) + QLatin1Char(' ') + match.captured(2));
    EXPECT_EQ(steps, (QStringList{QStringLiteral("3 Preparando inventário de dispositivos"),
                                  QStringLiteral("14 Lendo todos os drivers locais"),
                                  QStringLiteral("48 Consultando catálogo do Windows Update"),
                                  QStringLiteral("92 Consulta online reservada para a tela de drivers"),
                                  QStringLiteral("96 Cruzando inventário, erros e versões"),
                                  QStringLiteral("100 Análise de drivers concluída")}));
}

TEST(DriverScript, WritesEveryKeyTheServiceReads) {
    QFile source(QStringLiteral(VYN_SOURCE_DIR "/src/domain/driver_diagnostic_report.cpp"));
    QFile service(QStringLiteral(VYN_SOURCE_DIR "/src/services/technician/driver_diagnostics_service.cpp"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    static const QRegularExpression read(QStringLiteral(R"re(member\(\s*\w+\s*,\s*"(\w+)"\s*\))re"));
    QSet<QString> keys;
    for (const QByteArray &text : {source.readAll(), service.readAll()}) {
        for (const QRegularExpressionMatch &match : read.globalMatch(QString::fromUtf8(text)))
            keys.insert(match.captured(1));
    }
    ASSERT_EQ(keys.size(), 27);
    for (const QString &key : keys) {
        const QRegularExpression written(QStringLiteral(R"((^|\s)%1 = )").arg(key),
                                         QRegularExpression::MultilineOption);
        EXPECT_TRUE(written.match(DriverDiagnosticsService::driverScript()).hasMatch()) << key.toStdString();
    }
}

TEST(DriverScanProgress, JoinsALineCutAcrossChunksAndReadsTheLastLineAtTheEnd) {
    ReaderProbe probe;
    probe.reader.read(QStringLiteral("VYN_PROG"));
    EXPECT_TRUE(probe.seen.isEmpty());
    probe.reader.read(QStringLiteral("RESS:40:Verificando\r\nruído do PowerShell\nVYN_PROGRESS:5"));
    ASSERT_EQ(probe.seen.size(), 1);
    EXPECT_EQ(probe.seen[0].percent, 40);
    EXPECT_EQ(probe.seen[0].stage, QStringLiteral("Verificando"));
    EXPECT_FALSE(probe.seen[0].estimated);
    probe.reader.read(QStringLiteral("0:Meio"));
    EXPECT_EQ(probe.seen.size(), 1);
    probe.reader.finish();
    ASSERT_EQ(probe.seen.size(), 2);
    EXPECT_EQ(probe.seen[1].percent, 50);
    EXPECT_EQ(probe.seen[1].stage, QStringLiteral("Meio"));
}

TEST(DriverScanProgress, ReadsEachLineByItsOwnRules) {
    struct Case {
        QString line;
        std::optional<std::pair<int, QString>> report;
    };
    const QList<Case> cases = {
        {QStringLiteral("VYN_PROGRESS:250:Fim"), std::pair{100, QStringLiteral("Fim")}},
        {QStringLiteral("VYN_PROGRESS:1234:x"), std::nullopt},
        {QStringLiteral("VYN_PROGRESS:30:Etapa <b>negrito</b>"), std::pair{30, QStringLiteral("Etapa")}},
        {QStringLiteral("aviso VYN_PROGRESS:007:  Sete  VYN_PROGRESS:80:outra"),
         std::pair{7, QStringLiteral("Sete  VYN_PROGRESS:80:outra")}},
        {QStringLiteral("vyn_progress:30:minúsculas"), std::nullopt},
        {QStringLiteral("VYN_PROGRESS:30:"), std::nullopt},
        {QStringLiteral("VYN_PROGRESS::sem número"), std::nullopt},
    };
    for (const Case &c : cases) {
        ReaderProbe probe;
        probe.reader.read(c.line + QStringLiteral("\n"));
        if (!c.report) {
            EXPECT_TRUE(probe.seen.isEmpty()) << c.line.toStdString();
            continue;
        }
        ASSERT_EQ(probe.seen.size(), 1) << c.line.toStdString();
        EXPECT_EQ(probe.seen[0].percent, c.report->first) << c.line.toStdString();
        EXPECT_EQ(probe.seen[0].stage, c.report->second) << c.line.toStdString();
    }

    // A lone carriage return ends no line: both markers sit on one line and the first one counts.
    ReaderProbe carriage;
    carriage.reader.read(QStringLiteral("VYN_PROGRESS:20:Um\rVYN_PROGRESS:30:Dois\n"));
    ASSERT_EQ(carriage.seen.size(), 1);
    EXPECT_EQ(carriage.seen[0].percent, 20);
    EXPECT_EQ(carriage.seen[0].stage, QStringLiteral("Um"));
}

TEST(DriverScanProgress, NeverReportsALowerPercent) {
    ReaderProbe probe;
    probe.reader.read(QStringLiteral("VYN_PROGRESS:54:Meio\nVYN_PROGRESS:30:Voltou\nVYN_PROGRESS:0:Zero\n"));
    ASSERT_EQ(probe.seen.size(), 3);
    EXPECT_EQ(percentsOf(probe.seen), (QList<int>{54, 54, 54}));
    EXPECT_EQ(probe.seen[1].stage, QStringLiteral("Voltou"));
    // The first report is never below the service's own 1.
    ReaderProbe first;
    first.reader.read(QStringLiteral("VYN_PROGRESS:0:Início\n"));
    EXPECT_EQ(percentsOf(first.seen), QList<int>{1});
}

TEST(DriverScanProgress, EstimatesOnePointPerPeriodUpTo90WhileWindowsUpdateIsSearched) {
    ReaderProbe probe(1ms);
    probe.reader.read(QStringLiteral("VYN_PROGRESS:48:Consultando catálogo do Windows Update\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.seen.last().percent == 90; }, 10000));
    const QList<TechnicalScanProgress> estimates = probe.seen.mid(1);
    ASSERT_EQ(estimates.size(), 42);
    for (int i = 0; i < estimates.size(); ++i) {
        EXPECT_EQ(estimates[i].percent, 49 + i);
        EXPECT_TRUE(estimates[i].estimated);
        EXPECT_EQ(estimates[i].stage, QStringLiteral("Consultando catálogo do Windows Update"));
    }
    probe.reader.read(QStringLiteral("VYN_PROGRESS:96:Cruzando inventário, erros e versões\n"));
    EXPECT_EQ(probe.seen.last().percent, 96);
    EXPECT_FALSE(probe.seen.last().estimated);
    // Nothing more while the stopped estimate would have ticked many times, not even after a later 50.
    probe.reader.read(QStringLiteral("VYN_PROGRESS:50:de novo\n"));
    const qsizetype reported = probe.seen.size();
    QTest::qWait(40);
    EXPECT_EQ(probe.seen.size(), reported);
}

TEST(DriverScanProgress, FinishingStopsTheEstimate) {
    ReaderProbe probe(5ms);
    probe.reader.read(QStringLiteral("VYN_PROGRESS:60:Consultando\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.seen.size() >= 3; }, 10000));
    probe.reader.finish();
    const qsizetype reported = probe.seen.size();
    QTest::qWait(40);
    EXPECT_EQ(probe.seen.size(), reported);
    EXPECT_LT(probe.seen.last().percent, 90);
}

namespace {

class DriverScan : public vyn::test::StandInSession {
protected:
    QString scanFailure(const DriverDiagnosticsService &driverService, bool online = true) {
        try {
            runTask(driverService.scan({}, online), 30s);
        } catch (const vyn::DriverDiagnosticsException &error) {
            return error.message();
        }
        return QStringLiteral("(no DriverDiagnosticsException)");
    }

    // Makes the stand-in answer the driver script with `answer` in both modes.
    void answerDrivers(const QByteArray &answer, const QByteArray &stderrLines = {}) {
        for (const QString &id : {QStringLiteral("driver-diagnostics"), QStringLiteral("driver-diagnostics-offline")}) {
            QFile::remove(dir_.filePath(QStringLiteral("machine/technician/") + id + QStringLiteral(".stderr")));
            answerScript(id, answer, stderrLines);
        }
    }
};

} // namespace

TEST_F(DriverScan, ReadsTheSampleMachineWithWindowsUpdate) {
    QList<TechnicalScanProgress> seen;
    const DriverDiagnosticReport report = runTask(
        service().scan([&seen](const TechnicalScanProgress &value) { seen.append(value); }), 30s);

    EXPECT_EQ(percentsOf(seen), (QList<int>{1, 3, 14, 48, 96, 100, 100}));
    EXPECT_EQ(seen.first().stage, QStringLiteral("Iniciando análise de drivers"));
    EXPECT_EQ(seen.last().stage, QStringLiteral("Análise de drivers concluída"));
    EXPECT_FALSE(seen.first().estimated);
    EXPECT_FALSE(seen.last().estimated);

    EXPECT_TRUE(report.includeOnlineUpdates);
    EXPECT_EQ(report.scannedAt, fixedNow);
    EXPECT_EQ(report.motherboardManufacturer, QStringLiteral("ASUSTeK COMPUTER INC."));
    EXPECT_EQ(report.motherboardProduct, QStringLiteral("TUF GAMING B550M-PLUS"));
    EXPECT_EQ(report.platformVendor, QStringLiteral("AuthenticAMD"));
    EXPECT_FALSE(report.updateError.has_value());
    ASSERT_EQ(report.drivers.size(), 19);
    // Those to review first, then by name.
    EXPECT_EQ(namesOf(report.drivers.mid(0, 4)),
              (QStringList{QStringLiteral("Controlador de criptografia PCI"),
                           QStringLiteral("Realtek Gaming 2.5GbE Family Controller"),
                           QStringLiteral("Alto-falantes (Realtek(R) Audio)"), QStringLiteral("AMD GPIO Controller")}));
    EXPECT_EQ(namesOf(report.missingDrivers()), QStringList{QStringLiteral("Controlador de criptografia PCI")});
    EXPECT_EQ(report.problemDevices().size(), 1);
    EXPECT_TRUE(report.unsignedDrivers().isEmpty());
    EXPECT_TRUE(report.genericFallbackDrivers().isEmpty());
    EXPECT_EQ(namesOf(report.oldCriticalDrivers()),
              QStringList{QStringLiteral("Realtek Gaming 2.5GbE Family Controller")});
    EXPECT_EQ(report.networkDrivers().size(), 3);
    EXPECT_EQ(report.networkReviewDrivers().size(), 1);
    EXPECT_EQ(report.availableUpdates.size(), 4);
    ASSERT_EQ(report.offeredUpdates().size(), 2);
    EXPECT_EQ(report.optionalCatalogCandidates().size(), 2);
    // 100 - 18 (problem) - 3 (incomplete) - 2 (old critical) - 8 (two offered updates)
    EXPECT_EQ(report.healthScore(), 69);
    EXPECT_TRUE(report.needsAttention());

    // The board's page for its network adapter, the makers' for the graphics card and the offered packages.
    EXPECT_EQ(report.supportLinkFor(report.drivers[1])->url,
              QStringLiteral("https://www.asus.com/support/download-center/"));
    const auto graphics = std::find_if(report.drivers.begin(), report.drivers.end(), [](const auto &driver) {
        return driver.deviceClass == QLatin1String("DISPLAY");
    });
    ASSERT_NE(graphics, report.drivers.end());
    EXPECT_EQ(report.supportLinkFor(*graphics)->url, QStringLiteral("https://www.nvidia.com/en-us/drivers/"));
    EXPECT_FALSE(report.supportLinkFor(report.drivers[0]).has_value());
    EXPECT_EQ(report.supportLinkForUpdate(report.offeredUpdates()[1])->url,
              QStringLiteral("https://www.realtek.com/Download/List?cate_id=584"));

    const QList<QJsonObject> log = logEntries();
    ASSERT_EQ(log.size(), 1);
    const QStringList arguments = argumentsOf(log[0]);
    ASSERT_EQ(arguments.size(), 5);
    EXPECT_EQ(arguments.mid(0, 4), (QStringList{QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"),
                                                QStringLiteral("-NonInteractive"),
                                                QStringLiteral("-EncodedCommand")}));
    EXPECT_EQ(decodedScript(arguments), DriverDiagnosticsService::driverScript());
    EXPECT_TRUE(temporaryEntries().isEmpty());
}

TEST_F(DriverScan, WithoutTheLookupReportsItsFixedStepsAndNoUpdates) {
    QList<TechnicalScanProgress> seen;
    // The 92 starts the estimate, whose ticks report nothing above 90.
    const DriverDiagnosticReport report =
        runTask(service(20s, 1ms).scan([&seen](const TechnicalScanProgress &value) { seen.append(value); },
                                       false),
                30s);
    EXPECT_EQ(percentsOf(seen), (QList<int>{1, 3, 14, 92, 96, 100, 100}));
    for (const TechnicalScanProgress &value : seen)
        EXPECT_FALSE(value.estimated) << value.percent;
    EXPECT_FALSE(report.includeOnlineUpdates);
    EXPECT_TRUE(report.availableUpdates.isEmpty());
    EXPECT_EQ(report.drivers.size(), 19);
    EXPECT_EQ(report.healthScore(), 77);
    EXPECT_EQ(decodedScript(argumentsOf(logEntries().value(0))), DriverDiagnosticsService::scriptFor(false));
}

TEST_F(DriverScan, ProgressRisesWithEstimatesWhileTheSearchRuns) {
    environment_.set("VYN_STANDIN_LINE_DELAY_MS", "150");
    QList<TechnicalScanProgress> seen;
    runTask(service(20s, 5ms).scan([&seen](const TechnicalScanProgress &value) { seen.append(value); }), 30s);
    QList<int> measured;
    for (int i = 0; i < seen.size(); ++i) {
        if (i > 0) {
            EXPECT_GE(seen[i].percent, seen[i - 1].percent);
        }
        if (seen[i].estimated) {
            EXPECT_GT(seen[i].percent, 48);
            EXPECT_LE(seen[i].percent, 90);
        } else {
            measured.append(seen[i].percent);
        }
    }
    EXPECT_EQ(measured, (QList<int>{1, 3, 14, 48, 96, 100, 100}));
}

TEST_F(DriverScan, KeepsTheUpdatesReadBeforeTheSearchFailed) {
    answerDrivers(R"({"drivers": [{"deviceName": "Teclado HID", "provider": "Microsoft", "version": "1",
        "infName": "keyboard.inf", "isSigned": true}],
        "availableUpdates": [{"title": "A"}, {"title": "  "}, {"title": "B", "deploymentAction": 4}, 7,
                             {"title": "C", "isAssigned": false, "autoSelectOnWebSites": false}],
        "updateError": "  O serviço do Windows Update não respondeu (0x8024401C).  ",
        "motherboardManufacturer": null})");
    const DriverDiagnosticReport report = runTask(service().scan({}), 30s);
    ASSERT_EQ(report.availableUpdates.size(), 3);
    EXPECT_EQ(report.availableUpdates[2].title, QStringLiteral("C"));
    EXPECT_EQ(report.updateError, QStringLiteral("O serviço do Windows Update não respondeu (0x8024401C)."));
    EXPECT_EQ(report.offeredUpdates().size(), 1);
    EXPECT_EQ(report.motherboardManufacturer, QString());
    // 4 for the offered update, 5 for the failed search.
    EXPECT_EQ(report.healthScore(), 91);
}

TEST_F(DriverScan, ReportsEachFailureInItsOwnWords) {
    struct Case {
        const char *name;
        QByteArray answer;
        QByteArray progress;
        QByteArray exitCode;
        QString message;
    };
    const QList<Case> cases = {
        {"script failed with error text", R"({"drivers": []})",
         "VYN_PROGRESS:3:Preparando inventário de dispositivos\nGet-CimInstance : Acesso negado.\n", "1",
         QStringLiteral("Acesso negado.")},
        {"script failed as PowerShell writes it", R"({"drivers": []})", vyn::test::powerShellErrorSample("encoded-command"),
         "1", vyn::test::powerShellSampleWords()},
        {"script failed as Windows PowerShell writes it", R"({"drivers": []})",
         vyn::test::powerShellErrorSample("windows-powershell"), "1", vyn::test::powerShellSampleWords()},
        {"only progress before the failure", R"({"drivers": []})", "VYN_PROGRESS:3:Preparando inventário de dispositivos\n",
         "1", QStringLiteral("O Windows não concluiu a leitura dos drivers.")},
        {"script failed silently", "", "", "1", QStringLiteral("O Windows não concluiu a leitura dos drivers.")},
        {"a list", R"([{"deviceName": "Teclado HID"}])", "", "0",
         QStringLiteral("Não foi possível interpretar os dados de drivers do Windows.")},
        {"cut off", R"({"drivers": [{"deviceName": )", "", "0",
         QStringLiteral("Não foi possível interpretar os dados de drivers do Windows.")},
        {"nothing at all", "", "", "0", QStringLiteral("Não foi possível interpretar os dados de drivers do Windows.")},
        {"only blank names", R"({"drivers": [{"deviceName": "  "}, {"deviceName": null}, "Teclado"]})", "", "0",
         QStringLiteral("O Windows não retornou nenhum driver instalado.")},
        {"drivers not a list", R"({"drivers": {"deviceName": "Teclado HID"}})", "", "0",
         QStringLiteral("O Windows não retornou nenhum driver instalado.")},
        {"the driver query failed and no device has a problem",
         R"({"drivers": [], "queryError": {"query": "Win32_PnPSignedDriver", "message": "Falha genérica"}})", "", "0",
         QStringLiteral("O Windows não respondeu à consulta dos drivers instalados (Win32_PnPSignedDriver): Falha "
                        "genérica.")},
    };
    for (const Case &c : cases) {
        answerDrivers(c.answer, c.progress);
        environment_.set("VYN_STANDIN_EXIT_CODE", c.exitCode);
        EXPECT_EQ(scanFailure(service()), c.message) << c.name;
        EXPECT_EQ(scanFailure(service(), false), c.message) << c.name;
    }
}

TEST_F(DriverScan, ATimeOutIsTheWindowsUpdateTimeOutAndStopsTheProgress) {
    answerDrivers(R"({"drivers": [{"deviceName": "Teclado HID"}]})",
                  "VYN_PROGRESS:48:Consultando catálogo do Windows Update\nVYN_PROGRESS:96:Cruzando\n");
    environment_.set("VYN_STANDIN_LINE_DELAY_MS", "10000");
    QList<TechnicalScanProgress> seen;
    try {
        runTask(service(3s, 20ms).scan([&seen](const TechnicalScanProgress &value) { seen.append(value); }),
                30s);
        FAIL() << "no time-out";
    } catch (const vyn::DriverDiagnosticsException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("A consulta ao Windows Update ultrapassou 10 minutos."));
    }
    const qsizetype reported = seen.size();
    QTest::qWait(40);
    EXPECT_EQ(seen.size(), reported);
    EXPECT_EQ(percentsOf(seen).mid(0, 2), (QList<int>{1, 48}));
    EXPECT_LT(seen.last().percent, 96);
}

TEST_F(DriverScan, APowerShellThatCannotStartIsNamed) {
    environment_.set("VYN_POWERSHELL", dir_.filePath(QStringLiteral("nao-existe")).toLocal8Bit());
    const QString message = scanFailure(service());
    EXPECT_TRUE(message.startsWith(QStringLiteral("Não foi possível consultar os drivers: "))) << message.toStdString();
    EXPECT_GT(message.size(), QStringLiteral("Não foi possível consultar os drivers: ").size());
}

TEST(DriverList, PutsTheDriversToReviewFirstThenSortsByName) {
    const QJsonArray entries = QJsonDocument::fromJson(R"([
        {"deviceName": "teclado HID", "provider": "Microsoft", "version": "1", "infName": "a.inf", "isSigned": true},
        {"deviceName": "Zumbido", "provider": "Microsoft", "version": "1", "infName": "a.inf", "isSigned": false},
        {"deviceName": "Áudio", "provider": "Microsoft", "version": "1", "infName": "a.inf", "isSigned": true},
        {"deviceName": "Mouse HID", "provider": "Microsoft", "version": "1", "infName": "a.inf", "isSigned": true},
        {"deviceName": "  "},
        "texto",
        {"deviceName": "Dispositivo sem driver", "hasInstalledDriver": false, "problemCode": 28},
        {"deviceName": "Rede antiga", "deviceClass": "NET", "provider": "Realtek", "version": "1",
         "infName": "b.inf", "isSigned": true, "date": "2020-03-14T12:29:59Z"},
        {"deviceName": "Rede no limite", "deviceClass": "NET", "provider": "Realtek", "version": "1",
         "infName": "b.inf", "isSigned": true, "date": "2020-03-14T12:30:00Z"}
    ])").array();
    const QDateTime reference = fixedNow;
    EXPECT_EQ(namesOf(DriverDiagnosticsService::parseDrivers(entries, reference)),
              (QStringList{QStringLiteral("Dispositivo sem driver"), QStringLiteral("Rede antiga"),
                           QStringLiteral("Zumbido"), QStringLiteral("Mouse HID"),
                           QStringLiteral("Rede no limite"), QStringLiteral("teclado HID"),
                           QStringLiteral("Áudio")}));
    EXPECT_TRUE(DriverDiagnosticsService::parseDrivers(QJsonValue(QStringLiteral("x")), reference).isEmpty());
    EXPECT_TRUE(DriverDiagnosticsService::parseUpdates(QJsonObject{{QStringLiteral("title"), 1}}).isEmpty());
}
