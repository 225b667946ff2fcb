#include "services/technician/technician_toolkit_service.h"

#include "domain/errors.h"
#include "platform/process_tree.h"
#include "platform/program_launcher.h"
#include "services/technician/standin_session.h"
#include "support/living_processes.h"
#include "support/powershell_errors.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using vyn::TechnicalScanProgress;
using vyn::TechnicianDiagnosticStatus;
using vyn::TechnicianOperationResult;
using vyn::TechnicianToolkitReport;
using vyn::TechnicianToolkitService;
using vyn::TechnicianVolume;
using vyn::test::runTask;
using Status = vyn::TechnicianDiagnosticStatus;

namespace {

const QString triageId = QStringLiteral("toolkit-triage");

QString readSource(const QString &relativePath) {
    QFile file(QStringLiteral(VYN_SOURCE_DIR "/") + relativePath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relativePath.toStdString();
    return QString::fromUtf8(file.readAll());
}

TechnicianVolume volumeOf(const char *driveLetter) {
    TechnicianVolume volume;
    volume.driveLetter = QString::fromUtf8(driveLetter);
    return volume;
}

QString metricsText(const TechnicianOperationResult &result) {
    QStringList pairs;
    for (const auto &[label, value] : result.metrics)
        pairs.append(label + QLatin1Char('=') + value);
    return pairs.join(QLatin1String("; "));
}

class Toolkit : public vyn::test::StandInSession {
protected:
    TechnicianToolkitService service() const {
        vyn::TechnicianToolkitSettings settings;
        settings.scanTimeout = 20s;
        settings.longTimeout = 20s;
        settings.networkTimeout = 20s;
        settings.diskReadTimeout = 20s;
        return TechnicianToolkitService(settings);
    }

    template <typename T> QString failureOf(QCoro::Task<T> task) {
        try {
            runTask(std::move(task), 30s);
        } catch (const vyn::TechnicianToolkitException &error) {
            return error.textForm();
        }
        return QStringLiteral("(no TechnicianToolkitException)");
    }

    // The script the stand-in was last handed, and the checks every file script passes.
    QString lastFileScript() {
        const QList<QJsonObject> log = logEntries();
        if (log.isEmpty())
            return {};
        const QStringList arguments = argumentsOf(log.last());
        EXPECT_EQ(arguments.mid(0, 6),
                  (QStringList{QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"),
                               QStringLiteral("-NonInteractive"), QStringLiteral("-ExecutionPolicy"),
                               QStringLiteral("Bypass"), QStringLiteral("-File")}));
        const QFileInfo script(arguments.value(6));
        EXPECT_EQ(script.fileName(), QStringLiteral("diagnostic.ps1"));
        EXPECT_TRUE(script.dir().dirName().startsWith(QLatin1String("vyn_core_toolkit_")));
        EXPECT_EQ(QFileInfo(script.dir().absolutePath()).dir().absolutePath(),
                  QDir(temporaryFolder()).absolutePath());
        const QByteArray bytes =
            QByteArray::fromBase64(log.last().value(QLatin1String("scriptFileBytes")).toString().toLatin1());
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_TRUE(temporaryEntries().isEmpty()) << temporaryEntries().join(QLatin1Char(' ')).toStdString();
        return QString::fromUtf8(bytes.mid(3));
    }
};

// The keys the triage script writes into its ordered objects ("key = value").
bool triageWrites(const QString &key) {
    const QRegularExpression written(QStringLiteral(R"((^|[\s{;])%1 = )").arg(key),
                                     QRegularExpression::MultilineOption);
    return written.match(TechnicianToolkitService::triageScript()).hasMatch();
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

} // namespace

TEST(ToolkitScripts, OpenWithTheirMarkerAndTheProtocolsSettings) {
    const struct {
        QString script;
        const char *id;
        const char *errorAction;
    } scripts[] = {
        {TechnicianToolkitService::triageScript(), "toolkit-triage", "SilentlyContinue"},
        {TechnicianToolkitService::networkTestScript(), "toolkit-network", "SilentlyContinue"},
        {TechnicianToolkitService::defenderQuickScanScript(), "toolkit-defender-quick-scan", "Stop"},
        {TechnicianToolkitService::diskReadScript(QStringLiteral("C:")), "toolkit-disk-read", "SilentlyContinue"},
        {TechnicianToolkitService::volumeScanScript(QStringLiteral("C:")), "toolkit-volume-scan", "SilentlyContinue"},
    };
    for (const auto &s : scripts) {
        QStringList lines = s.script.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.takeFirst(), QStringLiteral("# vyn-script: ") + QLatin1String(s.id));
        if (lines.first().startsWith(QLatin1String("$drive"))) {
            EXPECT_EQ(lines.takeFirst(), QStringLiteral("$drive = 'C:'"));
        }
        EXPECT_EQ(lines[0], QStringLiteral("$ErrorActionPreference = '") + QLatin1String(s.errorAction) +
                                QLatin1Char('\''));
        EXPECT_EQ(lines[1], QStringLiteral("[Console]::OutputEncoding = [System.Text.Encoding]::UTF8"));
        EXPECT_TRUE(s.script.contains(
            QStringLiteral("function Progress([int]$percent, [string]$stage) {\n"
                           "    [Console]::Error.WriteLine(\"VYN_PROGRESS:${percent}:${stage}\")\n}")));
        EXPECT_EQ(s.script.count(QStringLiteral("ConvertTo-Json")), 1) << s.id;
        EXPECT_TRUE(s.script.trimmed().endsWith(QStringLiteral("-Compress | ConvertTo-VynAsciiJson"))) << s.id;
    }
    EXPECT_TRUE(TechnicianToolkitService::triageScript().contains(QStringLiteral("ConvertTo-Json -Depth 7 -Compress")));
}

TEST(ToolkitScripts, TheDriveReachesTheDiskScriptsOnlyAsOneLiteral) {
    for (const QString &script : {TechnicianToolkitService::diskReadScript(QStringLiteral("E:")),
                                  TechnicianToolkitService::volumeScanScript(QStringLiteral("E:"))}) {
        EXPECT_EQ(script.count(QStringLiteral("E:")), 1);
        EXPECT_TRUE(script.contains(QStringLiteral("\n$drive = 'E:'\n")));
    }
    // Windows tools by their absolute path under the system folder, never by a bare name.
    EXPECT_TRUE(TechnicianToolkitService::diskReadScript(QStringLiteral("E:"))
                    .contains(QStringLiteral("Join-Path $env:SystemRoot 'System32\\winsat.exe'")));
    EXPECT_TRUE(TechnicianToolkitService::volumeScanScript(QStringLiteral("E:"))
                    .contains(QStringLiteral("Join-Path $env:SystemRoot 'System32\\chkdsk.exe'")));
    EXPECT_TRUE(TechnicianToolkitService::volumeScanScript(QStringLiteral("E:"))
                    .contains(QStringLiteral("& $chkdsk $drive /scan 2>&1")));
}

TEST(ToolkitScripts, ReportTheirStepsInOrder) {
    static const QRegularExpression call(QStringLiteral(R"(^\s*Progress (\d+) ['"]([^'"]*)['"])"),
                                         QRegularExpression::MultilineOption);
    const auto stepsOf = [](const QString &script) {
        QStringList steps;
        for (const QRegularExpressionMatch &match : call.globalMatch(script))
            steps.append(match.captured(1) + QLatin1Char(' ') + match.captured(2));
        return steps;
    };
    EXPECT_EQ(stepsOf(TechnicianToolkitService::triageScript()),
              (QStringList{QStringLiteral("8 Lendo volumes e memória"),
                           QStringLiteral("42 Verificando proteção contra ameaças"),
                           QStringLiteral("66 Mapeando rede e diagnóstico do fabricante"),
                           QStringLiteral("92 Montando bancada técnica")}));
    EXPECT_EQ(stepsOf(TechnicianToolkitService::networkTestScript()),
              (QStringList{QStringLiteral("15 Testando gateway local"), QStringLiteral("48 Testando resolução DNS"),
                           QStringLiteral("72 Testando saída HTTPS"), QStringLiteral("96 Consolidando conectividade")}));
    EXPECT_EQ(stepsOf(TechnicianToolkitService::defenderQuickScanScript()),
              (QStringList{QStringLiteral("5 Iniciando verificação rápida do Microsoft Defender"),
                           QStringLiteral("94 Lendo ameaças e histórico")}));
    EXPECT_EQ(stepsOf(TechnicianToolkitService::diskReadScript(QStringLiteral("C:"))),
              (QStringList{QStringLiteral("8 Medindo leitura sequencial em $drive"),
                           QStringLiteral("55 Medindo leitura aleatória em $drive"),
                           QStringLiteral("98 Consolidando desempenho de leitura")}));
    EXPECT_EQ(stepsOf(TechnicianToolkitService::volumeScanScript(QStringLiteral("C:"))),
              (QStringList{QStringLiteral("5 Iniciando CHKDSK online em $drive"),
                           QStringLiteral("99 Consolidando resultado do volume")}));
    EXPECT_TRUE(TechnicianToolkitService::networkTestScript().contains(
        QStringLiteral("' · destino externo: ' + $probeHost + ':443'")));
    EXPECT_TRUE(TechnicianToolkitService::networkTestScript().contains(
        QStringLiteral("$probeHost = '") + TechnicianToolkitService::networkProbeHost() + QLatin1Char('\'')));
}

// The pattern a script hands to [regex]::Match or [regex]::Matches right after `call`.
QRegularExpression scriptPattern(const QString &script, const QString &call) {
    const QRegularExpression quoted(QRegularExpression::escape(call) + QStringLiteral(R"(\((?:\[string\])?\$line, '([^']+)')"));
    const QRegularExpressionMatch match = quoted.match(script);
    EXPECT_TRUE(match.hasMatch()) << call.toStdString();
    return QRegularExpression(match.captured(1), QRegularExpression::CaseInsensitiveOption);
}

TEST(ToolkitScripts, ThePatternsReadingChkdskAndWinsatTakeOnlyWhatTheyShould) {
    // CHKDSK's percent: one to three digits not preceded by another digit, an optional fraction, then "%".
    const QRegularExpression percent = scriptPattern(
        TechnicianToolkitService::volumeScanScript(QStringLiteral("C:")), QStringLiteral("[regex]::Match"));
    const std::pair<const char *, const char *> chkdskLines[] = {
        {"Estágio 1: examinando a estrutura básica do sistema de arquivos ... 250% concluído.", "250"},
        {"3 % concluído", "3"},
        {"Progresso: 12,5% (4 de 9)", "12"},
        {"Progress: 87.25 percent complete 87.25%", "87"},
        {"1234% concluído", nullptr},
        {"Estágio 2 de 3", nullptr},
        {"", nullptr},
    };
    for (const auto &[line, digits] : chkdskLines) {
        const QRegularExpressionMatch match = percent.match(QString::fromUtf8(line));
        EXPECT_EQ(match.hasMatch(), digits != nullptr) << line;
        if (digits) {
            EXPECT_EQ(match.captured(1), QLatin1String(digits)) << line;
        }
    }
    EXPECT_TRUE(TechnicianToolkitService::volumeScanScript(QStringLiteral("C:"))
                    .contains(QStringLiteral("[math]::Min(96, [math]::Max(6, [int]$match.Groups[1].Value))")));

    // WinSAT's speed: each figure right before "MB/s" (any case), with a decimal comma or point; the script
    // keeps the last one of the whole output.
    const QRegularExpression speed = scriptPattern(TechnicianToolkitService::diskReadScript(QStringLiteral("C:")),
                                                   QStringLiteral("[regex]::Matches"));
    const std::pair<const char *, QStringList> winsatLines[] = {
        {"> Disk  Sequential 64.0 Read                   3412.63 MB/s          9.3", {QStringLiteral("3412.63")}},
        {"> Leitura 1187,3mb/s", {QStringLiteral("1187,3")}},
        {"> Disk  Random 16.0 Read 512 MB/s e 498 MB/s", {QStringLiteral("512"), QStringLiteral("498")}},
        {"> Total Run Time 00:00:04.19", {}},
    };
    for (const auto &[line, figures] : winsatLines) {
        QStringList found;
        for (const QRegularExpressionMatch &match : speed.globalMatch(QString::fromUtf8(line)))
            found.append(match.captured(1));
        EXPECT_EQ(found, figures) << line;
    }
    EXPECT_TRUE(TechnicianToolkitService::diskReadScript(QStringLiteral("C:"))
                    .contains(QStringLiteral("[double]::Parse($match.Groups[1].Value.Replace(',', '.'), $invariant)")));
}

TEST(ToolkitScripts, TheTriageWritesEveryKeyTheReportReads) {
    static const QRegularExpression read(QStringLiteral(R"re(member\(\s*\w+\s*,\s*"(\w+)"\s*\))re"));
    QSet<QString> keys;
    for (const QRegularExpressionMatch &match :
         read.globalMatch(readSource(QStringLiteral("src/domain/technician_toolkit_report.cpp"))))
        keys.insert(match.captured(1));
    ASSERT_GE(keys.size(), 35) << "the reader's keys were not found";
    for (const QString &key : keys)
        EXPECT_TRUE(triageWrites(key)) << key.toStdString();

    QFile fixture(QStringLiteral(VYN_TEST_FIXTURES "/machines/default/technician/toolkit-triage.json"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QSet<QString> answered;
    collectKeys(QJsonDocument::fromJson(fixture.readAll()).object(), answered);
    for (const QString &key : answered)
        EXPECT_TRUE(triageWrites(key)) << key.toStdString();
    EXPECT_TRUE(answered.contains(keys)) << "the sample answer leaves keys out";
}

TEST_F(Toolkit, TriagesTheSampleMachineWithLiveProgress) {
    QList<TechnicalScanProgress> seen;
    const TechnicianToolkitReport report =
        runTask(service().scan([&seen](const TechnicalScanProgress &value) { seen.append(value); }), 30s);

    ASSERT_EQ(seen.size(), 6);
    EXPECT_EQ(seen.first().percent, 2);
    EXPECT_EQ(seen.first().stage, QStringLiteral("Preparando bancada"));
    EXPECT_FALSE(seen.first().estimated);
    EXPECT_EQ(seen[1].percent, 8);
    EXPECT_EQ(seen[1].stage, QStringLiteral("Lendo volumes e memória"));
    EXPECT_TRUE(seen[1].estimated);
    EXPECT_EQ(seen[4].percent, 92);
    EXPECT_EQ(seen.last().percent, 100);
    EXPECT_EQ(seen.last().stage, QStringLiteral("Triagem técnica concluída"));
    EXPECT_FALSE(seen.last().estimated);

    EXPECT_FALSE(report.isAdministrator); // the sample machine runs without administrator rights
    ASSERT_EQ(report.volumes.size(), 1);
    EXPECT_EQ(report.volumes[0].driveLetter, QStringLiteral("C:"));
    EXPECT_EQ(vyn::bytesLabel(report.volumes[0].sizeBytes), QStringLiteral("1000 GB"));
    EXPECT_TRUE(report.volumes[0].isSystem);
    EXPECT_EQ(report.memory.totalBytes, 17179869184);
    EXPECT_EQ(report.memory.badPages, 0);
    EXPECT_EQ(report.security.providers, QStringList{QStringLiteral("Windows Defender")});
    ASSERT_EQ(report.networkAdapters.size(), 1);
    EXPECT_EQ(report.networkAdapters[0].dnsServers.size(), 2);
    EXPECT_EQ(report.manufacturer.recognizedVendor(), vyn::OfficialDiagnosticVendor::asus);
    EXPECT_LE(qAbs(vyn::TechnicalInstant::now().microsecondsSinceEpoch - report.collectedAt.microsecondsSinceEpoch),
              60LL * 1000 * 1000);

    EXPECT_EQ(lastFileScript(), TechnicianToolkitService::triageScript());
}

TEST_F(Toolkit, ReportsEachFailureOfTheTriageInItsOwnWords) {
    const struct {
        const char *answer;
        const char *exitCode;
        const char *stderrText;
        const char *message; // null: the invalid-result prefix with the reader's own cause
    } cases[] = {
        {"   ", nullptr, nullptr, "O Windows não retornou a triagem técnica."},
        {"{}", "1", " Acesso negado. ", "O Windows não retornou a triagem técnica. Acesso negado."},
        {"{}", "3", nullptr, "O Windows não retornou a triagem técnica."},
        {"[1, 2]", nullptr, nullptr, "O resultado técnico retornado pelo Windows é inválido: objeto esperado"},
        {"true", nullptr, nullptr, "O resultado técnico retornado pelo Windows é inválido: objeto esperado"},
        {"{\"volumes\": [", nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        answerScript(triageId, QByteArray(c.answer));
        c.exitCode ? environment_.set("VYN_STANDIN_EXIT_CODE", c.exitCode) : environment_.unset("VYN_STANDIN_EXIT_CODE");
        c.stderrText ? environment_.set("VYN_STANDIN_STDERR", c.stderrText) : environment_.unset("VYN_STANDIN_STDERR");
        const QString failure = failureOf(service().scan({}));
        if (c.message) {
            EXPECT_EQ(failure, QString::fromUtf8(c.message)) << c.answer;
        } else {
            EXPECT_TRUE(failure.startsWith(QStringLiteral("O resultado técnico retornado pelo Windows é inválido: ")))
                << failure.toStdString();
            EXPECT_FALSE(failure.endsWith(QStringLiteral("objeto esperado")));
        }
        EXPECT_TRUE(temporaryEntries().isEmpty()) << c.answer;
    }
}

TEST_F(Toolkit, TheMessageOfAFailedScriptLeavesItsProgressLinesOut) {
    answerScript(triageId, "{}", "VYN_PROGRESS:8:Lendo volumes e memória\n");
    environment_.set("VYN_STANDIN_EXIT_CODE", "1");
    EXPECT_EQ(failureOf(service().scan({})), QStringLiteral("O Windows não retornou a triagem técnica."));
    environment_.set("VYN_STANDIN_STDERR", "Get-CimInstance : Acesso negado.");
    EXPECT_EQ(failureOf(service().scan({})), QStringLiteral("O Windows não retornou a triagem técnica. Acesso negado."));
}

TEST_F(Toolkit, PassesTheRunnersTimeOutOnUnchanged) {
    environment_.set("VYN_STANDIN_SLEEP_MS", "10000");
    environment_.set("VYN_STANDIN_GRANDCHILD", "1");
    vyn::TechnicianToolkitSettings settings;
    settings.scanTimeout = 1500ms;
    settings.networkTimeout = 1500ms;
    const TechnicianToolkitService toolkit(settings);
    for (int run = 0; run < 2; ++run) {
        try {
            if (run == 0)
                runTask(toolkit.scan({}), 30s);
            else
                runTask(toolkit.runNetworkTest({}), 30s);
            ADD_FAILURE() << "no time-out";
        } catch (const vyn::TimeoutException &error) {
            EXPECT_EQ(error.textForm(), QStringLiteral("TimeoutException: Processo técnico excedeu o tempo limite."));
        }
        EXPECT_TRUE(temporaryEntries().isEmpty());
    }
}

TEST_F(Toolkit, ConnectivityIsGradedByItsThreeSteps) {
    const struct {
        bool gateway, dns, https;
        Status status;
        const char *metrics;
    } cases[] = {
        {true, true, true, Status::healthy, "Gateway=respondeu; DNS=resolveu; HTTPS=conectou"},
        {false, true, true, Status::healthy, "Gateway=sem resposta; DNS=resolveu; HTTPS=conectou"},
        {false, true, false, Status::attention, "Gateway=sem resposta; DNS=resolveu; HTTPS=falhou"},
        {true, false, false, Status::attention, "Gateway=respondeu; DNS=falhou; HTTPS=falhou"},
        {true, false, true, Status::attention, "Gateway=respondeu; DNS=falhou; HTTPS=conectou"},
        {false, false, true, Status::attention, "Gateway=sem resposta; DNS=falhou; HTTPS=conectou"},
        {false, false, false, Status::critical, "Gateway=sem resposta; DNS=falhou; HTTPS=falhou"},
    };
    const auto word = [](bool value) { return value ? "true" : "false"; };
    for (const auto &c : cases) {
        answerScript(QStringLiteral("toolkit-network"),
                     QStringLiteral(R"({"gatewayReachable": %1, "dnsResolved": %2, "httpsReachable": %3,
                                        "durationMs": 4321, "details": "Gateway:  · destino externo: www.microsoft.com:443"})")
                         .arg(QLatin1String(word(c.gateway)), QLatin1String(word(c.dns)), QLatin1String(word(c.https)))
                         .toUtf8());
        const TechnicianOperationResult result = runTask(service().runNetworkTest({}), 30s);
        EXPECT_EQ(result.status, c.status) << c.metrics;
        EXPECT_EQ(metricsText(result), QString::fromUtf8(c.metrics));
        EXPECT_EQ(result.title, QStringLiteral("Conectividade de rede"));
        EXPECT_EQ(result.summary,
                  c.dns && c.https
                      ? QStringLiteral("Gateway, resolução de nomes e saída HTTPS foram avaliados; a internet está acessível.")
                      : QStringLiteral("Uma ou mais etapas da conexão falharam. Use os indicadores para localizar o ponto da falha."));
        EXPECT_EQ(result.duration, 4321ms);
        EXPECT_EQ(result.details, QStringLiteral("Gateway:  · destino externo: www.microsoft.com:443"));
    }
    // A flag given as a text is not the JSON value true.
    answerScript(QStringLiteral("toolkit-network"),
                 R"({"gatewayReachable": "true", "dnsResolved": 1, "httpsReachable": "yes"})");
    EXPECT_EQ(runTask(service().runNetworkTest({}), 30s).status, Status::critical);
    EXPECT_EQ(lastFileScript(), TechnicianToolkitService::networkTestScript());
}

TEST_F(Toolkit, EachOperationOfTheSampleMachineRunsWithItsProgress) {
    QList<TechnicalScanProgress> seen;
    const auto record = [&seen](const TechnicalScanProgress &value) { seen.append(value); };

    TechnicianOperationResult network = runTask(service().runNetworkTest(record), 30s);
    EXPECT_EQ(network.status, Status::healthy);
    EXPECT_EQ(network.details, QStringLiteral("Gateway: 192.168.0.1 · destino externo: www.microsoft.com:443"));
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[3].stage, QStringLiteral("Consolidando conectividade"));
    EXPECT_TRUE(seen[3].estimated);

    seen.clear();
    const TechnicianOperationResult defender = runTask(service().runDefenderQuickScan(record), 30s);
    EXPECT_EQ(defender.status, Status::healthy);
    EXPECT_EQ(defender.summary, QStringLiteral("Nenhuma ameaça ativa foi encontrada na verificação rápida."));
    EXPECT_EQ(defender.duration, 184250ms);
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(lastFileScript(), TechnicianToolkitService::defenderQuickScanScript());

    // WinSAT and CHKDSK need administrator rights: the elevated sample machine measures.
    environment_.set("VYN_STANDIN_MACHINE", "administrator");
    seen.clear();
    const TechnicianOperationResult read = runTask(service().runDiskReadBenchmark(volumeOf(" c: "), record), 30s);
    EXPECT_EQ(read.status, Status::healthy);
    EXPECT_EQ(read.title, QStringLiteral("Leitura do volume C:"));
    EXPECT_EQ(read.summary, QStringLiteral("Medição de leitura concluída. Compare unidades do mesmo tipo e configuração."));
    EXPECT_EQ(metricsText(read), QStringLiteral("Leitura sequencial=3412.6 MB/s; Leitura aleatória=1187.3 MB/s"));
    EXPECT_TRUE(read.details.startsWith(QStringLiteral("> Disk  Sequential 64.0 Read")));
    EXPECT_EQ(seen.size(), 3);
    EXPECT_EQ(lastFileScript(), TechnicianToolkitService::diskReadScript(QStringLiteral("C:")));

    seen.clear();
    const TechnicianOperationResult scan = runTask(service().runVolumeScan(volumeOf("C:"), record), 30s);
    EXPECT_EQ(scan.status, Status::healthy);
    EXPECT_EQ(scan.title, QStringLiteral("Estrutura do volume C:"));
    EXPECT_EQ(scan.summary, QStringLiteral("O CHKDSK online não encontrou erros no sistema de arquivos."));
    EXPECT_TRUE(scan.metrics.isEmpty());
    EXPECT_EQ(scan.duration, 48213ms);
    ASSERT_EQ(seen.size(), 6);
    EXPECT_EQ(seen[0].percent, 2);
    EXPECT_EQ(seen[0].stage, QStringLiteral("Preparando C:"));
    EXPECT_FALSE(seen[0].estimated);
    EXPECT_EQ(seen[1].stage, QStringLiteral("Iniciando CHKDSK online em C:"));
    EXPECT_EQ(lastFileScript(), TechnicianToolkitService::volumeScanScript(QStringLiteral("C:")));
}

TEST_F(Toolkit, DefenderIsGradedUnavailableThenThreatsThenDetections) {
    const struct {
        const char *answer;
        Status status;
        const char *summary;
        const char *metrics;
    } cases[] = {
        {R"({"completed": false, "error": "0x800106ba: o serviço está parado", "newDetections": 0, "activeThreats": 0})",
         Status::unavailable, "0x800106ba: o serviço está parado", "Detecções novas=0; Ameaças ativas=0"},
        {R"({"completed": false, "error": "  "})", Status::unavailable,
         "O Microsoft Defender não concluiu a verificação.", "Detecções novas=0; Ameaças ativas=0"},
        {R"({"completed": true, "newDetections": 1, "activeThreats": 2})", Status::critical,
         "2 ameaça(s) ativa(s) exigem tratamento.", "Detecções novas=1; Ameaças ativas=2"},
        {R"({"completed": true, "newDetections": 3, "activeThreats": 0})", Status::attention,
         "3 detecção(ões) foram registradas nesta execução.", "Detecções novas=3; Ameaças ativas=0"},
        {R"({"completed": true, "newDetections": 0, "activeThreats": "0"})", Status::healthy,
         "Nenhuma ameaça ativa foi encontrada na verificação rápida.", "Detecções novas=0; Ameaças ativas=0"},
        // A history that shrank during the scan never counts below zero.
        {R"({"completed": true, "newDetections": -2, "activeThreats": 0})", Status::healthy,
         "Nenhuma ameaça ativa foi encontrada na verificação rápida.", "Detecções novas=0; Ameaças ativas=0"},
    };
    for (const auto &c : cases) {
        answerScript(QStringLiteral("toolkit-defender-quick-scan"), QByteArray(c.answer));
        const TechnicianOperationResult result = runTask(service().runDefenderQuickScan({}), 30s);
        EXPECT_EQ(result.status, c.status) << c.answer;
        EXPECT_EQ(result.summary, QString::fromUtf8(c.summary));
        EXPECT_EQ(metricsText(result), QString::fromUtf8(c.metrics));
        EXPECT_EQ(result.title, QStringLiteral("Verificação rápida de ameaças"));
    }
    answerScript(QStringLiteral("toolkit-defender-quick-scan"), "{}");
    environment_.set("VYN_STANDIN_EXIT_CODE", "1");
    EXPECT_EQ(failureOf(service().runDefenderQuickScan({})), QStringLiteral("A verificação de segurança não respondeu."));
}

TEST_F(Toolkit, TheReadTestIsMeasuredOnlyWithAdministratorRights) {
    const struct {
        const char *answer;
        Status status;
        const char *summary;
        const char *metrics;
    } cases[] = {
        {R"({"isAdministrator": false, "completed": true, "sequentialReadMbps": 512.2})", Status::unavailable,
         "O WinSAT exige uma sessão administrativa; o desempenho não foi classificado.", "Leitura sequencial=512.2 MB/s"},
        {R"({"isAdministrator": true, "completed": false, "sequentialReadMbps": null, "randomReadMbps": "88,46"})",
         Status::unavailable, "O Windows não conseguiu medir a leitura desta unidade.", "Leitura aleatória=88.5 MB/s"},
        {R"({"isAdministrator": true, "completed": true, "sequentialReadMbps": "n/d"})", Status::unavailable,
         "O Windows não conseguiu medir a leitura desta unidade.", ""},
        {R"({"isAdministrator": true, "completed": true, "sequentialReadMbps": "1.987,5"})", Status::unavailable,
         "O Windows não conseguiu medir a leitura desta unidade.", ""},
        {R"({"isAdministrator": true, "completed": true, "sequentialReadMbps": "550,25", "randomReadMbps": 42})",
         Status::healthy, "Medição de leitura concluída. Compare unidades do mesmo tipo e configuração.",
         "Leitura sequencial=550.3 MB/s; Leitura aleatória=42.0 MB/s"},
    };
    for (const auto &c : cases) {
        answerScript(QStringLiteral("toolkit-disk-read"), QByteArray(c.answer));
        const TechnicianOperationResult result = runTask(service().runDiskReadBenchmark(volumeOf("D:"), {}), 30s);
        EXPECT_EQ(result.status, c.status) << c.answer;
        EXPECT_EQ(result.summary, QString::fromUtf8(c.summary)) << c.answer;
        EXPECT_EQ(metricsText(result), QString::fromUtf8(c.metrics)) << c.answer;
        EXPECT_EQ(result.title, QStringLiteral("Leitura do volume D:"));
    }
    answerScript(QStringLiteral("toolkit-disk-read"), " ");
    EXPECT_EQ(failureOf(service().runDiskReadBenchmark(volumeOf("D:"), {})),
              QStringLiteral("O teste de leitura não respondeu."));
}

TEST_F(Toolkit, TheVolumeCheckIsGradedByTheExitCodeOfChkdsk) {
    const struct {
        const char *answer;
        Status status;
        const char *summary;
    } cases[] = {
        {R"({"isAdministrator": false, "exitCode": 0})", Status::unavailable,
         "O CHKDSK exige uma sessão administrativa; o disco não foi classificado."},
        {R"({"isAdministrator": true, "exitCode": 0})", Status::healthy,
         "O CHKDSK online não encontrou erros no sistema de arquivos."},
        {R"({"isAdministrator": true, "exitCode": 1})", Status::attention,
         "O Windows encontrou e tratou inconsistências no volume."},
        {R"({"isAdministrator": true, "exitCode": "2"})", Status::attention,
         "A análise terminou com avisos; revise a saída técnica."},
        {R"({"isAdministrator": true, "exitCode": 3})", Status::critical,
         "O volume não pôde ser verificado ou contém erros não corrigidos."},
        {R"({"isAdministrator": true, "exitCode": 7})", Status::critical, "A verificação não foi concluída corretamente."},
        {R"({"isAdministrator": true})", Status::critical, "A verificação não foi concluída corretamente."},
        {R"({"isAdministrator": true, "exitCode": null})", Status::critical,
         "A verificação não foi concluída corretamente."},
    };
    for (const auto &c : cases) {
        answerScript(QStringLiteral("toolkit-volume-scan"), QByteArray(c.answer));
        const TechnicianOperationResult result = runTask(service().runVolumeScan(volumeOf("c:"), {}), 30s);
        EXPECT_EQ(result.status, c.status) << c.answer;
        EXPECT_EQ(result.summary, QString::fromUtf8(c.summary)) << c.answer;
        EXPECT_EQ(result.title, QStringLiteral("Estrutura do volume C:"));
    }
    answerScript(QStringLiteral("toolkit-volume-scan"), "{}");
    environment_.set("VYN_STANDIN_EXIT_CODE", "5");
    environment_.set("VYN_STANDIN_STDERR", "Acesso negado");
    EXPECT_EQ(failureOf(service().runVolumeScan(volumeOf("C:"), {})),
              QStringLiteral("A verificação do volume não respondeu. Acesso negado"));
    // The script file's error as PowerShell writes it: only its words reach the message.
    for (const char *sample : {"file", "encoded-command", "windows-powershell"}) {
        environment_.set("VYN_STANDIN_STDERR", vyn::test::powerShellErrorSample(sample));
        const QString failure = failureOf(service().runVolumeScan(volumeOf("C:"), {}));
        EXPECT_EQ(failure, QStringLiteral("A verificação do volume não respondeu. ") + vyn::test::powerShellSampleWords())
            << sample;
        EXPECT_TRUE(vyn::test::carriesOnlyTheWords(failure, vyn::test::powerShellSampleWords())) << sample;
    }
}

TEST_F(Toolkit, ADriveLetterThatIsNotOneLetterAndAColonStartsNothing) {
    const struct {
        const char *driveLetter;
        const char *drive; // null: refused
    } cases[] = {
        {" c: ", "C:"}, {"Z:", "Z:"},    {"d:\t", "D:"},  {"CD:", nullptr},   {"", nullptr},
        {"C", nullptr}, {":", nullptr},  {"1:", nullptr}, {"C:\\", nullptr},  {"C:\n", "C:"},
        {"C:\nD:", nullptr}, {"C:' ; Remove-Item x; '", nullptr}, {"é:", nullptr},
    };
    for (const auto &c : cases) {
        if (c.drive) {
            EXPECT_EQ(TechnicianToolkitService::validatedDrive(volumeOf(c.driveLetter)), QLatin1String(c.drive));
            continue;
        }
        EXPECT_EQ(failureOf(service().runDiskReadBenchmark(volumeOf(c.driveLetter), {})),
                  QStringLiteral("Letra de unidade inválida."))
            << c.driveLetter;
        QList<TechnicalScanProgress> seen;
        EXPECT_EQ(failureOf(service().runVolumeScan(volumeOf(c.driveLetter),
                                                    [&seen](const TechnicalScanProgress &p) { seen.append(p); })),
                  QStringLiteral("Letra de unidade inválida."));
        EXPECT_TRUE(seen.isEmpty());
    }
    EXPECT_TRUE(logEntries().isEmpty()) << "a process was started";
}

namespace {

// Records what the service starts instead of starting it.
class RecordingLauncher final : public vyn::platform::ProgramLauncher {
public:
    RecordingLauncher() { vyn::platform::setDefaultProgramLauncher(this); }
    ~RecordingLauncher() override { vyn::platform::setDefaultProgramLauncher(nullptr); }

    void launch(vyn::platform::WindowsTool tool, const QStringList &arguments) override {
        if (failWith)
            throw vyn::platform::ProcessStartError(QString::fromUtf8(failWith));
        launches.append({tool, arguments});
    }

    QList<std::pair<vyn::platform::WindowsTool, QStringList>> launches;
    const char *failWith = nullptr;
};

vyn::TechnicianManufacturerSnapshot makerWith(const char *manufacturer, const char *appId) {
    return {QString::fromUtf8(manufacturer), QStringLiteral("X"), QStringLiteral("Lenovo Vantage"),
            QString::fromUtf8(appId)};
}

} // namespace

TEST(ToolkitOpeners, OpenTheInstalledUtilityOnlyForTheRecognizedMakerWithAWellFormedId) {
    RecordingLauncher launcher;
    const vyn::OfficialDiagnosticOption lenovo = vyn::officialDiagnosticOptions()[2];
    const QString vantage = QStringLiteral("E046963F.LenovoCompanion_k1h2ywk1493x8!App");
    const struct {
        const char *manufacturer;
        const char *appId;
        bool installed;
    } cases[] = {
        {"LENOVO", "E046963F.LenovoCompanion_k1h2ywk1493x8!App", true},
        {"LENOVO", "{6D809377-6AF0-444B-8957-A3773F02200E}\\Lenovo\\Vantage.exe", true},
        {"LENOVO", "", false},
        {"Dell Inc.", "E046963F.LenovoCompanion_k1h2ywk1493x8!App", false},
        // A desktop utility's id is its path under a known folder, spaces included.
        {"LENOVO", "{7C5A40EF-A0FB-4BFC-874A-C0F2E0B9FA8E}\\Lenovo\\Lenovo Vantage\\Vantage.exe", true},
        {"LENOVO", "Lenovo Vantage!App", true},
        {"LENOVO", " Vantage!App", false},
        {"LENOVO", "Vantage!App ", false},
        {"LENOVO", "..\\..\\cmd.exe /c calc", false},
        {"LENOVO", "..\\..\\Windows\\System32\\calc.exe", false},
        {"LENOVO", "Vantage!App\" /select,C:\\", false},
        {"LENOVO", "Vantage,App", false},
        {"LENOVO", "a\nb", false},
    };
    for (const auto &c : cases) {
        launcher.launches.clear();
        runTask(TechnicianToolkitService().openOfficialDiagnostic(lenovo, makerWith(c.manufacturer, c.appId)), 5s);
        ASSERT_EQ(launcher.launches.size(), 1);
        EXPECT_EQ(launcher.launches[0].first, vyn::platform::WindowsTool::explorer);
        EXPECT_EQ(launcher.launches[0].second,
                  QStringList{c.installed ? QStringLiteral("shell:AppsFolder\\") + QString::fromUtf8(c.appId)
                                          : lenovo.url})
            << c.appId;
    }
    const QString longId(257, QLatin1Char('a'));
    EXPECT_EQ(TechnicianToolkitService::officialDiagnosticTarget(
                  lenovo, {QStringLiteral("Lenovo"), {}, {}, longId}),
              lenovo.url);
    EXPECT_EQ(TechnicianToolkitService::officialDiagnosticTarget(
                  lenovo, {QStringLiteral("Lenovo"), {}, {}, longId.left(256)}),
              QStringLiteral("shell:AppsFolder\\") + longId.left(256));
}

TEST(ToolkitOpeners, StartTheMemoryDiagnosticAndPassAStartFailureOn) {
    RecordingLauncher launcher;
    runTask(TechnicianToolkitService().openWindowsMemoryDiagnostic(), 5s);
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0].first, vyn::platform::WindowsTool::memoryDiagnostic);
    EXPECT_TRUE(launcher.launches[0].second.isEmpty());

    launcher.failWith = "O sistema não pode encontrar o arquivo especificado.";
    try {
        runTask(TechnicianToolkitService().openWindowsMemoryDiagnostic(), 5s);
        ADD_FAILURE() << "no failure";
    } catch (const vyn::platform::ProcessStartError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("O sistema não pode encontrar o arquivo especificado."));
    }
}

TEST(ToolkitOpeners, TheWindowsToolsAreStartedFromTheSystemFolder) {
    if constexpr (vyn::platform::runsOnWindows()) {
        EXPECT_TRUE(vyn::platform::toolProgram(vyn::platform::WindowsTool::memoryDiagnostic)
                        .endsWith(QStringLiteral("\\System32\\mdsched.exe")));
    } else {
        // Off Windows there is no memory diagnostic: the start fails with a text instead of starting anything.
        vyn::test::ScopedEnvironment environment;
        environment.unset("VYN_MDSCHED");
        try {
            vyn::platform::defaultProgramLauncher().launch(vyn::platform::WindowsTool::memoryDiagnostic, {});
            ADD_FAILURE() << "started";
        } catch (const vyn::platform::ProcessStartError &error) {
            EXPECT_FALSE(error.message().isEmpty());
        }
    }
}

TEST_F(Toolkit, RelaunchesAnElevatedCopyThroughAnEncodedStartProcess) {
    runTask(service().relaunchAsAdministrator(), 30s);
    const QList<QJsonObject> log = logEntries();
    ASSERT_EQ(log.size(), 1);
    const QStringList arguments = argumentsOf(log[0]);
    ASSERT_EQ(arguments.size(), 7);
    EXPECT_EQ(arguments.mid(0, 6),
              (QStringList{QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                           QStringLiteral("-WindowStyle"), QStringLiteral("Hidden"), QStringLiteral("-EncodedCommand")}));
    const QString script = log[0].value(QLatin1String("script")).toString();
    EXPECT_EQ(QByteArray::fromBase64(arguments[6].toLatin1()), vyn::utf16LittleEndian(script));
    QStringList lines = script.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("# vyn-script: toolkit-relaunch"));
    EXPECT_EQ(lines.takeAt(1), QStringLiteral("$ErrorActionPreference = 'Stop'"));
    static const QRegularExpression pathLine(QStringLiteral(
        R"(^\$path = \[Text\.Encoding\]::UTF8\.GetString\(\[Convert\]::FromBase64String\('([A-Za-z0-9+/=]+)'\)\)$)"));
    const QRegularExpressionMatch match = pathLine.match(lines[1]);
    ASSERT_TRUE(match.hasMatch()) << lines[1].toStdString();
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(match.captured(1).toLatin1())),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    // The folder is taken as written, not as the wildcard pattern Start-Process reads it as ("C:\\Jogos [SSD]").
    EXPECT_EQ(lines[2], QStringLiteral("$folder = [System.Management.Automation.WildcardPattern]::Escape("
                                       "(Split-Path -Parent $path))"));
    EXPECT_EQ(lines[3], QStringLiteral("Start-Process -FilePath $path -WorkingDirectory $folder -Verb RunAs"));
    EXPECT_TRUE(lines[4].isEmpty());

    environment_.set("VYN_STANDIN_EXIT_CODE", "1");
    EXPECT_EQ(failureOf(service().relaunchAsAdministrator()), QStringLiteral("A elevação administrativa foi cancelada."));
    // A refused prompt, whose error record PowerShell writes as CLIXML, reads as the refusal alone.
    environment_.unset("VYN_STANDIN_EXIT_CODE");
    environment_.set("VYN_STANDIN_ELEVATION", "refuse");
    EXPECT_EQ(failureOf(service().relaunchAsAdministrator()), QStringLiteral("A elevação administrativa foi cancelada."));
}

TEST(ToolkitRelaunch, AnyPathReachesTheScriptOnlyInBase64) {
    const QString path = QStringLiteral("C:\\Program Files\\VYN Core'); Remove-Item C:\\ -Recurse; ('\\vyn.exe");
    const QString script = TechnicianToolkitService::relaunchScript(path);
    EXPECT_FALSE(script.contains(QStringLiteral("Remove-Item")));
    EXPECT_TRUE(script.contains(QString::fromLatin1(path.toUtf8().toBase64())));
}

TEST(ToolkitSettings, AreTheProgramsTimeOutsByDefault) {
    const TechnicianToolkitService toolkit;
    EXPECT_EQ(toolkit.scanTimeout(), 25s);
    EXPECT_EQ(toolkit.longTimeout(), 1800s);
    const vyn::TechnicianToolkitSettings settings;
    EXPECT_EQ(settings.networkTimeout, 120s);
    EXPECT_EQ(settings.diskReadTimeout, 240s);
    EXPECT_EQ(settings.memoryProgressPeriod, 350ms);
    EXPECT_FALSE(settings.memoryPatternHook);
    EXPECT_EQ(TechnicianToolkitService(3s, 4s).longTimeout(), 4s);
}

namespace {

using Asker = QPointer<const QObject>;
// One script operation of the toolkit, its answer reduced to a text that tells two answers apart.
using ScriptOperation = std::function<QCoro::Task<QString>(const TechnicianToolkitService &,
                                                           vyn::TechnicalProgressCallback, Asker)>;

QCoro::Task<QString> operationText(QCoro::Task<TechnicianOperationResult> running) {
    const TechnicianOperationResult result = co_await std::move(running);
    co_return result.title + QLatin1Char('|') + result.summary + QLatin1Char('|') + metricsText(result) +
        QLatin1Char('|') + result.details;
}

QCoro::Task<QString> triageText(QCoro::Task<TechnicianToolkitReport> running) {
    const TechnicianToolkitReport report = co_await std::move(running);
    co_return QString::number(report.volumes.size()) + QLatin1Char('|') + report.manufacturer.manufacturer;
}

const QList<std::pair<const char *, ScriptOperation>> &scriptOperations() {
    static const QList<std::pair<const char *, ScriptOperation>> operations = {
        {"triage", [](const TechnicianToolkitService &toolkit, vyn::TechnicalProgressCallback onProgress,
                      Asker asker) { return triageText(toolkit.scan(std::move(onProgress), asker)); }},
        {"network", [](const TechnicianToolkitService &toolkit, vyn::TechnicalProgressCallback onProgress,
                       Asker asker) { return operationText(toolkit.runNetworkTest(std::move(onProgress), asker)); }},
        {"security-quick",
         [](const TechnicianToolkitService &toolkit, vyn::TechnicalProgressCallback onProgress, Asker asker) {
             return operationText(toolkit.runDefenderQuickScan(std::move(onProgress), asker));
         }},
        {"disk-read-C:",
         [](const TechnicianToolkitService &toolkit, vyn::TechnicalProgressCallback onProgress, Asker asker) {
             return operationText(toolkit.runDiskReadBenchmark(volumeOf("C:"), std::move(onProgress), asker));
         }},
        {"disk-scan-C:",
         [](const TechnicianToolkitService &toolkit, vyn::TechnicalProgressCallback onProgress, Asker asker) {
             return operationText(toolkit.runVolumeScan(volumeOf("C:"), std::move(onProgress), asker));
         }},
    };
    return operations;
}

} // namespace

TEST_F(Toolkit, AnOperationWhoseAskerGoesEndsWithItsChildrenAndItsFolder) {
    environment_.set("VYN_STANDIN_SLEEP_MS", "120000");
    environment_.set("VYN_STANDIN_GRANDCHILD", "1");
    // The program's own time-outs, far past the test: only the asker's end can stop a script.
    const TechnicianToolkitService toolkit;
    for (const auto &[name, operation] : scriptOperations()) {
        SCOPED_TRACE(name);
        const QByteArray marker = QByteArray("toolkit-asker-") + name + '-' + vyn::test::uniqueProcessMarker();
        environment_.set("VYN_TEST_TREE", marker);
        auto asker = std::make_unique<QObject>();
        QList<TechnicalScanProgress> seen;
        auto running = operation(toolkit, [&seen](const TechnicalScanProgress &value) { seen.append(value); },
                                 asker.get());
        // The script and what it started.
        ASSERT_TRUE(QTest::qWaitFor([&] { return vyn::test::livingProcessesMarked(marker).size() >= 2; }, 20000));

        const qsizetype seenBefore = seen.size();
        asker.reset();
        EXPECT_THROW(runTask(std::move(running), 20s), vyn::CancelledError);
        EXPECT_TRUE(QTest::qWaitFor([&] { return vyn::test::livingProcessesMarked(marker).isEmpty(); }, 5000))
            << vyn::test::livingProcessesMarked(marker).size() << " children left";
        EXPECT_EQ(seen.size(), seenBefore); // nothing told after the asker went
        EXPECT_TRUE(temporaryEntries().isEmpty()) << temporaryEntries().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(Toolkit, AnAskerThatOutlivesTheOperationChangesNothing) {
    for (const auto &[name, operation] : scriptOperations()) {
        SCOPED_TRACE(name);
        const QString unbound = runTask(operation(service(), {}, {}), 30s);
        auto asker = std::make_unique<QObject>();
        const QString bound = runTask(operation(service(), {}, asker.get()), 30s);
        asker.reset();
        EXPECT_EQ(bound, unbound);
        EXPECT_FALSE(bound.isEmpty());
        EXPECT_TRUE(temporaryEntries().isEmpty());
    }
}
