#include "services/technician/system_integrity_service.h"

#include "domain/errors.h"
#include "platform/elevation_shell.h"
#include "platform/process_tree.h"
#include "services/technician/standin_session.h"
#include "support/living_processes.h"
#include "support/powershell_errors.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <type_traits>

using namespace std::chrono_literals;
using vyn::IntegrityCheckResult;
using vyn::IntegrityCheckStatus;
using vyn::SystemIntegrityException;
using vyn::SystemIntegrityService;
using vyn::TechnicalScanProgress;
using vyn::test::runTask;
using Status = IntegrityCheckStatus;

namespace {

struct Progress {
    int percent;
    QString stage;
    bool operator==(const Progress &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Progress &progress) {
    return out << progress.percent << " " << progress.stage.toStdString();
}

const char *statusName(Status status) {
    switch (status) {
    case Status::healthy:
        return "healthy";
    case Status::attention:
        return "attention";
    case Status::unavailable:
        return "unavailable";
    case Status::error:
        return "error";
    }
    return "?";
}

// Every progress value; all of this service's values are measured, never estimated.
struct ProgressLog {
    QList<Progress> values;
    bool anyEstimated = false;
    vyn::TechnicalProgressCallback callback() {
        return [this](const TechnicalScanProgress &value) {
            values.append({value.percent, value.stage});
            anyEstimated = anyEstimated || value.estimated;
        };
    }
};

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject step(const QString &id, const QJsonValue &exitCode, const QString &output) {
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("durationMs"), 1200},
                       {QStringLiteral("output"), output}};
    if (!exitCode.isUndefined())
        object.insert(QStringLiteral("exitCode"), exitCode);
    return object;
}

// Text as a tool writes it in UTF-16 into a pipe read as single bytes: a NUL after every letter.
QString withNuls(const QString &text) {
    QString spread;
    for (const QChar character : text)
        spread.append(character).append(QChar(u'\0'));
    return spread;
}

// Decodes the Base64 literal number `index` of a script, as the script itself does.
QString base64Literal(const QString &script, int index) {
    static const QRegularExpression literal(QStringLiteral(R"(FromBase64String\('([A-Za-z0-9+/=]*)'\))"));
    QRegularExpressionMatchIterator it = literal.globalMatch(script);
    for (int at = 0; it.hasNext(); ++at) {
        const QRegularExpressionMatch match = it.next();
        if (at == index)
            return QString::fromUtf8(QByteArray::fromBase64(match.captured(1).toLatin1()));
    }
    return QStringLiteral("(no literal)");
}

class IntegrityService : public vyn::test::StandInSession {
protected:
    void answerScan(const QJsonArray &checks, bool administrator = true) {
        answerScript(QStringLiteral("system-integrity-scan"),
                     compact({{QStringLiteral("isAdministrator"), administrator}, {QStringLiteral("checks"), checks}}));
    }

    void answerRepair(const QJsonValue &steps, const QJsonValue &administrator = true,
                      const QJsonValue &reboot = false) {
        QJsonObject answer{{QStringLiteral("isAdministrator"), administrator},
                           {QStringLiteral("rebootRecommended"), reboot}};
        if (!steps.isUndefined())
            answer.insert(QStringLiteral("steps"), steps);
        answerScript(QStringLiteral("system-repair"), compact(answer));
    }

    void useMachine(const char *name) { environment_.set("VYN_STANDIN_MACHINE", name); }

    static vyn::SystemIntegrityReport scan(const SystemIntegrityService &service = SystemIntegrityService()) {
        return runTask(service.scan({}), 30s);
    }

    static vyn::SystemRepairReport repair(const SystemIntegrityService &service = SystemIntegrityService()) {
        return runTask(service.repairWindows({}), 30s);
    }

    template <typename Task> static QString failure(Task task) {
        try {
            runTask(std::move(task), 30s);
        } catch (const SystemIntegrityException &error) {
            return error.textForm();
        }
        return QStringLiteral("(no SystemIntegrityException)");
    }

    // Marks every process started from now on, so that the test can look for what is left of them.
    QByteArray markProcesses() {
        const QByteArray marker = vyn::test::uniqueProcessMarker();
        environment_.set("VYN_TEST_INTEGRITY_TREE", marker);
        return "VYN_TEST_INTEGRITY_TREE=" + marker;
    }
};

} // namespace

// ---- the scan ----

TEST_F(IntegrityService, ScansTheDefaultMachineWithoutElevationAsAnEncodedCommand) {
    ProgressLog progress;
    const vyn::SystemIntegrityReport report = runTask(SystemIntegrityService().scan(progress.callback()), 30s);

    EXPECT_FALSE(report.isAdministrator);
    ASSERT_EQ(report.checks.size(), 2);
    const IntegrityCheckResult &permissions = report.checks[0];
    EXPECT_EQ(permissions.id, QStringLiteral("permissions"));
    EXPECT_EQ(permissions.title, QStringLiteral("Permissão administrativa"));
    EXPECT_EQ(permissions.description,
              QStringLiteral("DISM e SFC precisam de uma sessão elevada para verificar o Windows."));
    EXPECT_EQ(permissions.status, Status::unavailable);
    EXPECT_EQ(permissions.summary, QStringLiteral("A análise independente foi executada; reabra como "
                                                  "administrador para incluir DISM e SFC."));
    EXPECT_TRUE(permissions.output.isEmpty());
    EXPECT_EQ(permissions.exitCode, 0);
    EXPECT_EQ(permissions.duration, 0ms);

    const IntegrityCheckResult &independent = report.checks[1];
    EXPECT_EQ(independent.id, QStringLiteral("independentSignals"));
    EXPECT_EQ(independent.title, QStringLiteral("Análise independente VYN"));
    EXPECT_EQ(independent.status, Status::healthy);
    EXPECT_EQ(independent.summary,
              QStringLiteral("A análise própria do VYN não encontrou sinais adicionais de instabilidade."));
    EXPECT_EQ(independent.output, QStringLiteral("Disco KINGSTON SNV2S1000G: saudável · OK\n"
                                                 "Eventos de armazenamento (7 dias): 0\n"
                                                 "Alertas WHEA de hardware (7 dias): 0\n"
                                                 "Previsões S.M.A.R.T. de falha: 0\n"
                                                 "Reinicialização pendente: não"));
    EXPECT_EQ(independent.duration, 1840ms);
    EXPECT_FALSE(report.isHealthy());
    EXPECT_FALSE(report.hasProblems());

    const QList<Progress> expected = {{1, QStringLiteral("Iniciando diagnóstico")},
                                      {2, QStringLiteral("Preparando diagnóstico")},
                                      {92, QStringLiteral("Executando análise independente VYN")},
                                      {100, QStringLiteral("Diagnóstico concluído")},
                                      {100, QStringLiteral("Diagnóstico concluído")}};
    EXPECT_EQ(progress.values, expected);
    EXPECT_FALSE(progress.anyEstimated);

    const QList<QJsonObject> log = logEntries();
    ASSERT_EQ(log.size(), 1);
    const QStringList arguments = argumentsOf(log[0]);
    ASSERT_EQ(arguments.size(), 5);
    EXPECT_EQ(arguments.mid(0, 4), (QStringList{QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"),
                                                QStringLiteral("-NonInteractive"), QStringLiteral("-EncodedCommand")}));
    EXPECT_EQ(arguments[4], QString::fromLatin1(vyn::utf16LittleEndian(SystemIntegrityService::scanScript()).toBase64()));
    EXPECT_EQ(log[0].value(QLatin1String("script")).toString(), SystemIntegrityService::scanScript());
    EXPECT_TRUE(temporaryEntries().isEmpty());
}

TEST_F(IntegrityService, ScansAnElevatedCleanMachineIntoThreeHealthyChecks) {
    useMachine("administrator");
    const vyn::SystemIntegrityReport report = scan();
    EXPECT_TRUE(report.isAdministrator);
    ASSERT_EQ(report.checks.size(), 3);
    const QStringList titles = {QStringLiteral("Repositório de componentes"),
                                QStringLiteral("Arquivos protegidos do Windows"),
                                QStringLiteral("Análise independente VYN")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(report.checks[i].title, titles[i]);
        EXPECT_EQ(report.checks[i].status, Status::healthy) << report.checks[i].summary.toStdString();
    }
    EXPECT_EQ(report.checks[0].description,
              QStringLiteral("DISM /ScanHealth procura corrupção na imagem instalada sem repará-la."));
    EXPECT_EQ(report.checks[1].description,
              QStringLiteral("SFC /verifyonly confere arquivos protegidos sem executar reparos."));
    EXPECT_TRUE(report.checks[0].output.startsWith(QLatin1String("Deployment Image Servicing")));
    EXPECT_TRUE(report.isHealthy());
    EXPECT_FALSE(report.hasProblems());
}

struct CheckCase {
    const char *id;
    QJsonValue exitCode;
    QString output;
    Status status;
    QString summary;
};

TEST_F(IntegrityService, ClassifiesEveryCheckByItsFirstMatchingRule) {
    const QString elevated = QStringLiteral("Execute o VYN Core como administrador para concluir.");
    const QString review = QStringLiteral("Verificação concluída; revise o resultado técnico abaixo.");
    const QList<CheckCase> cases = {
        {"componentStore", 5, QStringLiteral("Error: 5\r\n\r\nACCESS IS DENIED."), Status::unavailable, elevated},
        {"protectedFiles", 1, QStringLiteral("You must be an administrator running a console session"),
         Status::unavailable, elevated},
        {"componentStore", 740, QStringLiteral("A operação requer elevação."), Status::unavailable, elevated},
        {"protectedFiles", 2, QStringLiteral("Acesso negado."), Status::unavailable, elevated},
        {"componentStore", 87, QStringLiteral("Error: 87 The parameter is incorrect."), Status::error,
         QStringLiteral("A verificação terminou com o código 87.")},
        {"protectedFiles", QJsonValue(), QStringLiteral("did not find any integrity violations"), Status::error,
         QStringLiteral("A verificação terminou com o código -1.")},
        {"componentStore", QStringLiteral("abc"), QStringLiteral("No component store corruption detected."),
         Status::error, QStringLiteral("A verificação terminou com o código -1.")},
        {"componentStore", 0, QStringLiteral("Access is denied."), Status::attention, review},
        {"componentStore", 0, QStringLiteral("No component store corruption detected."), Status::healthy,
         QStringLiteral("Nenhuma corrupção foi detectada na imagem do Windows.")},
        {"componentStore", 0, QStringLiteral("Não foi detectada corrupção no repositório de componentes."),
         Status::healthy, QStringLiteral("Nenhuma corrupção foi detectada na imagem do Windows.")},
        {"componentStore", 0, QStringLiteral("The component store is repairable."), Status::attention,
         QStringLiteral("O repositório de componentes exige revisão ou reparo.")},
        {"componentStore", 0, QStringLiteral("Foi detectada CORRUPÇÃO no repositório."), Status::attention,
         QStringLiteral("O repositório de componentes exige revisão ou reparo.")},
        {"componentStore", 0, QStringLiteral("The operation completed successfully."), Status::attention, review},
        {"somethingElse", 0, QStringLiteral("did not find any integrity violations"), Status::attention, review},
        {"protectedFiles", 0,
         QStringLiteral("Windows Resource Protection did not find any integrity violations."), Status::healthy,
         QStringLiteral("Os arquivos protegidos passaram na verificação.")},
        {"protectedFiles", 0,
         QStringLiteral("A Proteção de Recursos do Windows não encontrou nenhuma violação de integridade."),
         Status::healthy, QStringLiteral("Os arquivos protegidos passaram na verificação.")},
        {"protectedFiles", 0, QStringLiteral("Windows Resource Protection found integrity violations."),
         Status::attention, QStringLiteral("O Windows informou arquivos com problema.")},
        {"protectedFiles", 0, QStringLiteral("found corrupt files but was unable to fix some of them"),
         Status::attention, QStringLiteral("O Windows informou arquivos com problema.")},
        {"protectedFiles", 0, QStringLiteral("Verificação 100% concluída."), Status::attention, review},
        // No exit code counts as a failed one, so the elevation phrases are looked for.
        {"componentStore", QJsonValue(), QStringLiteral("Access is denied."), Status::unavailable, elevated},
    };
    QJsonArray checks;
    for (const CheckCase &row : cases)
        checks.append(step(QString::fromLatin1(row.id), row.exitCode, row.output));
    answerScan(checks);

    const vyn::SystemIntegrityReport report = scan();
    ASSERT_EQ(report.checks.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].output.toStdString());
        EXPECT_STREQ(statusName(report.checks[i].status), statusName(cases[i].status));
        EXPECT_EQ(report.checks[i].summary, cases[i].summary);
        EXPECT_EQ(report.checks[i].output, cases[i].output);
    }
    EXPECT_EQ(report.checks[13].title, QStringLiteral("Verificação do Windows"));
    EXPECT_EQ(report.checks[13].description, QStringLiteral("Resultado informado pelo sistema."));
    EXPECT_TRUE(report.hasProblems());
    EXPECT_FALSE(report.isHealthy());
}

TEST_F(IntegrityService, ReadsIdsOutputsAndDurationsTolerantly) {
    QJsonObject noId{{QStringLiteral("exitCode"), 0}, {QStringLiteral("output"), QStringLiteral("  texto  \n")}};
    QJsonArray checks{noId, QStringLiteral("não é um objeto"), 42};
    for (const QJsonValue &duration : {QJsonValue(-5), QJsonValue(100000000.0), QJsonValue(QStringLiteral("750")),
                                       QJsonValue(QStringLiteral("rápido")), QJsonValue(12.5)}) {
        QJsonObject check = step(QStringLiteral("componentStore"), 0, QString());
        check.insert(QStringLiteral("durationMs"), duration);
        checks.append(check);
    }
    answerScan(checks);
    const vyn::SystemIntegrityReport report = scan();
    ASSERT_EQ(report.checks.size(), 6);
    EXPECT_TRUE(report.checks[0].id.isEmpty());
    EXPECT_EQ(report.checks[0].title, QStringLiteral("Verificação do Windows"));
    EXPECT_EQ(report.checks[0].output, QStringLiteral("texto"));
    EXPECT_EQ(report.checks[0].duration, 0ms);
    const QList<std::chrono::milliseconds> durations = {0ms, 86'400'000ms, 750ms, 0ms, 0ms};
    for (int i = 0; i < durations.size(); ++i)
        EXPECT_EQ(report.checks[i + 1].duration, durations[i]) << i;
}

TEST_F(IntegrityService, ClassifiesTheIndependentAnalysis) {
    const auto independent = [](const QJsonObject &signalsObject) {
        return step(QStringLiteral("independentSignals"), 0,
                    QString::fromUtf8(QJsonDocument(signalsObject).toJson(QJsonDocument::Compact)));
    };
    const QJsonArray twoDisks{
        QJsonObject{{"name", "NVMe A"}, {"health", "Healthy"}, {"operational", "OK"}},
        QJsonObject{{"name", "HDD B"}, {"health", "Warning"}, {"operational", "Degraded, Predictive Failure"}}};
    const QJsonArray unknownDisks{QJsonObject{{"name", "X"}, {"health", "Desconhecido"}, {"operational", ""}},
                                  QJsonObject{{"name", "Y"}, {"health", "UNKNOWN"}, {"operational", "OK"}},
                                  QJsonObject{{"name", "Z"}}, QStringLiteral("não é disco")};
    answerScan({
        independent({{"disks", twoDisks}, {"storageEventCount", 3}, {"hardwareEventCount", 0}}),
        independent({{"disks", unknownDisks}, {"storageEventCount", "2"}, {"hardwareEventCount", 4},
                     {"smartFailureCount", 1}, {"pendingReboot", true}}),
        independent({{"disks", "nenhum"}, {"storageEventCount", "muitos"}, {"pendingReboot", "true"}}),
        step(QStringLiteral("independentSignals"), 0, QStringLiteral("WARNING: Get-CimInstance falhou")),
        step(QStringLiteral("independentSignals"), 0, QStringLiteral("[1,2]")),
    });
    const vyn::SystemIntegrityReport report = scan();
    ASSERT_EQ(report.checks.size(), 5);

    EXPECT_EQ(report.checks[0].status, Status::attention);
    EXPECT_EQ(report.checks[0].summary,
              QStringLiteral("Sinais para revisão: 1 disco(s) com saúde diferente de normal; 3 evento(s) "
                             "crítico(s) de armazenamento em 7 dias."));
    EXPECT_EQ(report.checks[0].output, QStringLiteral("Disco NVMe A: saudável · OK\n"
                                                      "Disco HDD B: alerta · degradado, falha prevista\n"
                                                      "Eventos de armazenamento (7 dias): 3\n"
                                                      "Alertas WHEA de hardware (7 dias): 0\n"
                                                      "Previsões S.M.A.R.T. de falha: 0\n"
                                                      "Reinicialização pendente: não"));

    EXPECT_EQ(report.checks[1].status, Status::attention);
    EXPECT_EQ(report.checks[1].summary,
              QStringLiteral("Sinais para revisão: 2 evento(s) crítico(s) de armazenamento em 7 dias; 4 alerta(s) "
                             "de hardware WHEA em 7 dias; 1 disco(s) com previsão S.M.A.R.T. de falha; "
                             "reinicialização pendente no Windows."));
    EXPECT_TRUE(report.checks[1].output.startsWith(
        QStringLiteral("Disco X: Desconhecido\nDisco Y: desconhecido · OK\nDisco Z: não informado\n")));
    EXPECT_TRUE(report.checks[1].output.endsWith(QStringLiteral("Reinicialização pendente: sim")));

    EXPECT_EQ(report.checks[2].status, Status::healthy);
    EXPECT_EQ(report.checks[2].output, QStringLiteral("Discos: status não disponibilizado\n"
                                                      "Eventos de armazenamento (7 dias): 0\n"
                                                      "Alertas WHEA de hardware (7 dias): 0\n"
                                                      "Previsões S.M.A.R.T. de falha: 0\n"
                                                      "Reinicialização pendente: não"));

    for (int i : {3, 4}) {
        EXPECT_EQ(report.checks[i].status, Status::attention);
        EXPECT_EQ(report.checks[i].summary, QStringLiteral("A análise independente terminou, mas parte dos "
                                                           "sinais não pôde ser interpretada."));
    }
    EXPECT_EQ(report.checks[3].output, QStringLiteral("WARNING: Get-CimInstance falhou"));
    EXPECT_EQ(report.checks[4].output, QStringLiteral("[1,2]"));
}

TEST_F(IntegrityService, AnIndependentSignalWithoutElevationIsAProblem) {
    answerScan({step(QStringLiteral("independentSignals"), 0,
                     QStringLiteral(R"({"disks":[],"hardwareEventCount":1})"))},
               false);
    const vyn::SystemIntegrityReport report = scan();
    ASSERT_EQ(report.checks.size(), 2);
    EXPECT_EQ(report.checks[0].id, QStringLiteral("permissions"));
    EXPECT_TRUE(report.hasProblems());
}

TEST_F(IntegrityService, ReadsSfcOutputWrittenAsUtf16) {
    struct SfcCase {
        const char *id;
        const char *output;
        Status status;
        const char *summary;
    };
    const QList<SfcCase> cases = {
        {"protectedFiles", "Windows Resource Protection did not find any integrity violations.", Status::healthy,
         "Os arquivos protegidos passaram na verificação."},
        {"protectedFiles", "Windows Resource Protection found integrity violations.", Status::attention,
         "O Windows informou arquivos com problema."},
        {"protectedFiles", "Verification 100% complete.", Status::attention,
         "Verificação concluída; revise o resultado técnico abaixo."},
    };
    QJsonArray checks;
    for (const SfcCase &row : cases)
        checks.append(step(QString::fromLatin1(row.id), 0, withNuls(QString::fromUtf8(row.output)) + "\r\0\n\0"));
    answerScan(checks);
    const vyn::SystemIntegrityReport report = scan();
    ASSERT_EQ(report.checks.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_STREQ(statusName(report.checks[i].status), statusName(cases[i].status)) << i;
        EXPECT_EQ(report.checks[i].summary, QString::fromUtf8(cases[i].summary));
        EXPECT_EQ(report.checks[i].output, QString::fromUtf8(cases[i].output));
    }
}

TEST_F(IntegrityService, NormalizesLetterCaseAndPortugueseAccents) {
    EXPECT_EQ(SystemIntegrityService::normalize(QStringLiteral("ÁÀÂÃÄ ÉÈÊË ÍÌÎÏ ÓÒÔÕÖ ÚÙÛÜ Ç ñ")),
              QStringLiteral("aaaaa eeee iiii ooooo uuuu c ñ"));
    EXPECT_EQ(SystemIntegrityService::normalize(QStringLiteral("Violação de Integridade")),
              QStringLiteral("violacao de integridade"));
}

struct FailureCase {
    const char *name;
    QByteArray answer;
    QByteArray standardError;
    const char *exitCode;
    QString message;
};

TEST_F(IntegrityService, TurnsEveryFailedScanIntoItsMessage) {
    const QList<FailureCase> cases = {
        {"error text", "{}", "  Get-CimInstance : acesso negado  ", "1",
         QStringLiteral("acesso negado")},
        {"no error text", "{}", {}, "3", QStringLiteral("O Windows não concluiu o diagnóstico.")},
        {"not json", "isto não é JSON", {}, nullptr,
         QStringLiteral("Não foi possível interpretar o diagnóstico retornado pelo Windows.")},
        {"a list", "[1,2]", {}, nullptr,
         QStringLiteral("Não foi possível interpretar o diagnóstico retornado pelo Windows.")},
        {"no checks", R"({"isAdministrator":false})", {}, nullptr,
         QStringLiteral("O Windows retornou um diagnóstico incompleto.")},
        {"checks not a list", R"({"isAdministrator":true,"checks":{"id":"componentStore"}})", {}, nullptr,
         QStringLiteral("O Windows retornou um diagnóstico incompleto.")},
        {"no usable check", R"({"isAdministrator":true,"checks":["x",1]})", {}, nullptr,
         QStringLiteral("Nenhuma verificação de integridade foi concluída.")},
    };
    for (const FailureCase &row : cases) {
        SCOPED_TRACE(row.name);
        answerScript(QStringLiteral("system-integrity-scan"), row.answer);
        environment_.set("VYN_STANDIN_STDERR", row.standardError);
        if (row.standardError.isEmpty())
            environment_.unset("VYN_STANDIN_STDERR");
        if (row.exitCode)
            environment_.set("VYN_STANDIN_EXIT_CODE", row.exitCode);
        else
            environment_.unset("VYN_STANDIN_EXIT_CODE");
        EXPECT_EQ(failure(SystemIntegrityService().scan({})), row.message);
    }
    // Without elevation the fixed result alone makes a report.
    answerScript(QStringLiteral("system-integrity-scan"), R"({"isAdministrator":"true","checks":[]})");
    environment_.unset("VYN_STANDIN_EXIT_CODE");
    const vyn::SystemIntegrityReport report = scan();
    EXPECT_FALSE(report.isAdministrator);
    ASSERT_EQ(report.checks.size(), 1);
}

TEST_F(IntegrityService, AFailedScanOrRepairShowsOnlyTheErrorsWords) {
    environment_.set("VYN_STANDIN_EXIT_CODE", "1");
    answerScript(QStringLiteral("system-integrity-scan"), "{}", "VYN_PROGRESS:2:Preparando diagnóstico\n");
    answerScript(QStringLiteral("system-repair"), "{}", "VYN_PROGRESS:2:Confirmando permissão administrativa\n");
    EXPECT_EQ(failure(SystemIntegrityService().scan({})), QStringLiteral("O Windows não concluiu o diagnóstico."));
    EXPECT_EQ(failure(SystemIntegrityService().repairWindows({})), QStringLiteral("O Windows não concluiu o reparo."));
    for (const char *sample : {"encoded-command", "windows-powershell"}) {
        environment_.set("VYN_STANDIN_STDERR", vyn::test::powerShellErrorSample(sample));
        for (const QString &message :
             {failure(SystemIntegrityService().scan({})), failure(SystemIntegrityService().repairWindows({}))}) {
            EXPECT_EQ(message, vyn::test::powerShellSampleWords()) << sample;
        }
    }
}

TEST_F(IntegrityService, AHungScanEndsWithItsOwnMessageAndLeavesNoProcess) {
    const QByteArray marker = markProcesses();
    environment_.set("VYN_STANDIN_SLEEP_MS", "30000");
    environment_.set("VYN_STANDIN_GRANDCHILD", "1");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failure(SystemIntegrityService(800ms).scan({})),
              QStringLiteral("O diagnóstico ultrapassou o limite de 25 minutos."));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(QTest::qWaitFor([&marker] { return vyn::test::livingProcessesMarked(marker).isEmpty(); }, 3000));

    EXPECT_EQ(failure(SystemIntegrityService(20s, 800ms).repairWindows({})),
              QStringLiteral("O reparo ultrapassou 45 minutos. O Windows pode continuar finalizando operações "
                             "em segundo plano."));
    EXPECT_TRUE(QTest::qWaitFor([&marker] { return vyn::test::livingProcessesMarked(marker).isEmpty(); }, 3000));
}

TEST_F(IntegrityService, APowerShellThatCannotStartFailsTheScanAndTheRepair) {
    environment_.set("VYN_POWERSHELL", dir_.filePath(QStringLiteral("nao-existe")).toLocal8Bit());
    for (const QString &message : {failure(SystemIntegrityService().scan({})),
                                   failure(SystemIntegrityService().repairWindows({}))}) {
        EXPECT_TRUE(message.startsWith(QStringLiteral("Não foi possível iniciar o diagnóstico: "))) << message.toStdString();
        EXPECT_GT(message.size(), QStringLiteral("Não foi possível iniciar o diagnóstico: ").size());
    }
}

// ---- the progress reader ----

TEST(IntegrityProgressReader, JoinsLinesCutAcrossChunksAndReadsTheRestAtTheEnd) {
    ProgressLog log;
    vyn::IntegrityProgressReader reader(log.callback());
    for (const char *chunk : {"VYN_PRO", "GRESS:4", "0:Verificando\r", "\nWARNING: x\nVYN_PROGRESS:41:A\r\nVYN_",
                              "PROGRESS:42:B"})
        reader.add(QString::fromUtf8(chunk));
    EXPECT_EQ(log.values, (QList<Progress>{{40, QStringLiteral("Verificando")}, {41, QStringLiteral("A")}}));
    reader.finish();
    reader.finish();
    EXPECT_EQ(log.values.size(), 3);
    EXPECT_EQ(log.values.last(), (Progress{42, QStringLiteral("B")}));
    EXPECT_FALSE(log.anyEstimated);
}

TEST(IntegrityProgressReader, PassesRepeatedAndFallingPercentsAsTheyCame) {
    ProgressLog log;
    vyn::IntegrityProgressReader reader(log.callback());
    reader.add(QStringLiteral("VYN_PROGRESS:54:Verificando arquivos protegidos\nVYN_PROGRESS:30:Executando "
                              "protectedFiles\nVYN_PROGRESS:30:Executando protectedFiles\n"));
    reader.finish();
    EXPECT_EQ(log.values, (QList<Progress>{{54, QStringLiteral("Verificando arquivos protegidos")},
                                           {30, QStringLiteral("Executando protectedFiles")},
                                           {30, QStringLiteral("Executando protectedFiles")}}));
}

TEST(IntegrityProgressReader, ReadsEachLineByThePattern) {
    struct LineCase {
        const char *line;
        QList<Progress> values;
    };
    const QList<LineCase> cases = {
        {"VYN_PROGRESS:250:Quase", {{100, QStringLiteral("Quase")}}},
        {"VYN_PROGRESS:007:Sete", {{7, QStringLiteral("Sete")}}},
        {"VYN_PROGRESS:1234:Demais", {}},
        {"vyn_progress:40:minúsculas", {}},
        {"VYN_PROGRESS:40:", {}},
        {"VYN_PROGRESS::sem número", {}},
        {"texto antes VYN_PROGRESS:12:  Etapa  ", {{12, QStringLiteral("Etapa")}}},
        {"VYN_PROGRESS:60:Lendo <b>negrito</b>", {{60, QStringLiteral("Lendo")}}},
        {"VYN_PROGRESS:10:a<x>VYN_PROGRESS:20:b", {{10, QStringLiteral("a")}, {20, QStringLiteral("b")}}},
        {"VYN_PROGRESS:70:   <", {{70, QString()}}},
    };
    for (const LineCase &row : cases) {
        ProgressLog log;
        vyn::IntegrityProgressReader::readLine(QString::fromUtf8(row.line), log.callback());
        EXPECT_EQ(log.values, row.values) << row.line;
    }
}

TEST(IntegrityProgressReader, ALoneCarriageReturnDoesNotEndALine) {
    ProgressLog log;
    vyn::IntegrityProgressReader reader(log.callback());
    reader.add(QStringLiteral("VYN_PROGRESS:10:a\rVYN_PROGRESS:20:b"));
    EXPECT_TRUE(log.values.isEmpty());
    reader.finish();
    // The stage ends at the carriage return; the rest of the line holds the next value.
    EXPECT_EQ(log.values, (QList<Progress>{{10, QStringLiteral("a")}, {20, QStringLiteral("b")}}));
}

TEST_F(IntegrityService, ForwardsTheScriptsProgressLinesAsTheyArrive) {
    answerScript(QStringLiteral("system-integrity-scan"),
                 R"({"isAdministrator":true,"checks":[{"id":"componentStore","exitCode":0,"output":"ok"}]})",
                 "VYN_PROGRESS:54:Verificando arquivos protegidos\r\nAVISO\r\nVYN_PROGRESS:30:Executando x\r\n"
                 "VYN_PROGRESS:88:Sem quebra no fim");
    ProgressLog progress;
    runTask(SystemIntegrityService().scan(progress.callback()), 30s);
    EXPECT_EQ(progress.values, (QList<Progress>{{1, QStringLiteral("Iniciando diagnóstico")},
                                                {54, QStringLiteral("Verificando arquivos protegidos")},
                                                {30, QStringLiteral("Executando x")},
                                                {88, QStringLiteral("Sem quebra no fim")},
                                                {100, QStringLiteral("Diagnóstico concluído")}}));
}

// ---- the repair ----

TEST_F(IntegrityService, RepairsAnElevatedMachine) {
    useMachine("administrator");
    ProgressLog progress;
    const vyn::SystemRepairReport report =
        runTask(SystemIntegrityService().repairWindows(progress.callback()), 30s);
    EXPECT_TRUE(report.isAdministrator());
    ASSERT_EQ(report.steps().size(), 2);
    EXPECT_EQ(report.steps()[0].id, QStringLiteral("componentStoreRepair"));
    EXPECT_EQ(report.steps()[0].title, QStringLiteral("Reparo da imagem do Windows"));
    EXPECT_EQ(report.steps()[0].description,
              QStringLiteral("DISM /RestoreHealth recupera o repositório usado pelo próprio Windows."));
    EXPECT_EQ(report.steps()[0].summary,
              QStringLiteral("O DISM concluiu a recuperação do repositório de componentes."));
    EXPECT_EQ(report.steps()[1].title, QStringLiteral("Reparo de arquivos protegidos"));
    EXPECT_EQ(report.steps()[1].description,
              QStringLiteral("SFC /scannow substitui arquivos protegidos corrompidos quando possível."));
    EXPECT_EQ(report.steps()[1].summary, QStringLiteral("O SFC concluiu a verificação e os reparos possíveis."));
    EXPECT_EQ(report.steps()[1].duration, 1'210'000ms);
    EXPECT_TRUE(report.succeeded());
    EXPECT_FALSE(report.rebootRecommended());

    ASSERT_GE(progress.values.size(), 3);
    EXPECT_EQ(progress.values.first(), (Progress{1, QStringLiteral("Preparando reparo do Windows")}));
    EXPECT_EQ(progress.values[1], (Progress{2, QStringLiteral("Confirmando permissão administrativa")}));
    EXPECT_EQ(progress.values.last(), (Progress{100, QStringLiteral("Reparo do Windows concluído")}));
    EXPECT_FALSE(progress.anyEstimated);
    const QList<QJsonObject> log = logEntries();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].value(QLatin1String("script")).toString(), SystemIntegrityService::repairScript());
    EXPECT_EQ(argumentsOf(log[0]).value(3), QStringLiteral("-EncodedCommand"));
}

TEST_F(IntegrityService, ClassifiesEveryRepairStep) {
    const QString dismDone = QStringLiteral("O DISM concluiu a recuperação do repositório de componentes.");
    const QList<CheckCase> cases = {
        {"componentStoreRepair", 87, QStringLiteral("Error: 87"), Status::error,
         QStringLiteral("A etapa não foi concluída pelo Windows (código 87).")},
        {"componentStoreRepair", -2146498529, QStringLiteral("Error: 0x800f081f The source files could not be found."),
         Status::error, QStringLiteral("A etapa não foi concluída pelo Windows (código -2146498529).")},
        {"protectedFilesRepair", QJsonValue(), QStringLiteral("successfully repaired"), Status::error,
         QStringLiteral("A etapa não foi concluída pelo Windows (código -1).")},
        {"protectedFilesRepair", 5, QStringLiteral("Access is denied."), Status::error,
         QStringLiteral("A etapa não foi concluída pelo Windows (código 5).")},
        {"componentStoreRepair", 3010, QStringLiteral("The restore operation completed successfully."),
         Status::healthy, dismDone + QStringLiteral(" Reinicie o computador para concluir o reparo.")},
        {"protectedFilesRepair", 3010, QString(), Status::error,
         QStringLiteral("A etapa não foi concluída pelo Windows (código 3010).")},
        {"componentStoreRepair", 0, QStringLiteral("unable to fix some"), Status::healthy, dismDone},
        {"outraEtapa", 0, QStringLiteral("could not repair"), Status::healthy,
         QStringLiteral("A etapa de reparo foi concluída.")},
        {"protectedFilesRepair", 0,
         QStringLiteral("Windows Resource Protection found corrupt files but was unable to fix some of them."),
         Status::attention, QStringLiteral("O SFC encontrou arquivos que não conseguiu reparar completamente.")},
        {"protectedFilesRepair", 0, QStringLiteral("A Proteção de Recursos do Windows não pôde reparar alguns."),
         Status::attention, QStringLiteral("O SFC encontrou arquivos que não conseguiu reparar completamente.")},
        {"protectedFilesRepair", 0,
         QStringLiteral("Windows Resource Protection found corrupt files and successfully repaired them."),
         Status::healthy, QStringLiteral("O SFC encontrou e reparou arquivos protegidos.")},
        {"protectedFilesRepair", 0, QStringLiteral("Os arquivos foram REPARADOS COM ÊXITO."), Status::healthy,
         QStringLiteral("O SFC encontrou e reparou arquivos protegidos.")},
        {"protectedFilesRepair", 0, QStringLiteral("did not find any integrity violations."), Status::healthy,
         QStringLiteral("O SFC concluiu a verificação e os reparos possíveis.")},
    };
    QJsonArray steps;
    for (const CheckCase &row : cases)
        steps.append(step(QString::fromLatin1(row.id), row.exitCode, row.output));
    answerRepair(steps);
    const vyn::SystemRepairReport report = repair();
    ASSERT_EQ(report.steps().size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].output.toStdString());
        EXPECT_STREQ(statusName(report.steps()[i].status), statusName(cases[i].status));
        EXPECT_EQ(report.steps()[i].summary, cases[i].summary);
    }
    EXPECT_EQ(report.steps()[7].title, QStringLiteral("Reparo do Windows"));
    EXPECT_EQ(report.steps()[7].description, QStringLiteral("Etapa nativa executada pelo Windows."));
    EXPECT_FALSE(report.succeeded());
}

TEST_F(IntegrityService, JudgesSuccessAndTheRebootOfARepair) {
    struct RebootCase {
        QJsonArray steps;
        QJsonValue reboot;
        bool succeeded;
        bool rebootRecommended;
    };
    const QJsonObject dism = step(QStringLiteral("componentStoreRepair"), 0, QStringLiteral("ok"));
    const QJsonObject sfc = step(QStringLiteral("protectedFilesRepair"), 0, QStringLiteral("ok"));
    const QList<RebootCase> cases = {
        {{dism, sfc}, false, true, false},
        {{dism, sfc}, true, true, true},
        {{dism, sfc}, QStringLiteral("true"), true, false},
        {{dism, step(QStringLiteral("protectedFilesRepair"), 0, QStringLiteral("Unable to fix some"))}, false,
         false, false},
        {{step(QStringLiteral("componentStoreRepair"), 3010, QStringLiteral("ok")), sfc}, false, true, true},
        {{step(QStringLiteral("componentStoreRepair"), 1726, QStringLiteral("x")), sfc}, false, false, false},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        answerRepair(cases[i].steps, true, cases[i].reboot);
        const vyn::SystemRepairReport report = repair();
        EXPECT_EQ(report.succeeded(), cases[i].succeeded) << i;
        EXPECT_EQ(report.rebootRecommended(), cases[i].rebootRecommended) << i;
    }
    // The steps are read through a constant reference: a copy that is changed leaves the report as it was.
    static_assert(std::is_same_v<decltype(std::declval<const vyn::SystemRepairReport &>().steps()),
                                 const QList<IntegrityCheckResult> &>);
    answerRepair(QJsonArray{dism, sfc});
    const vyn::SystemRepairReport report = repair();
    QList<IntegrityCheckResult> copy = report.steps();
    copy.clear();
    EXPECT_EQ(report.steps().size(), 2);
}

TEST_F(IntegrityService, ReadsSfcRepairOutputWrittenAsUtf16) {
    const QList<CheckCase> cases = {
        {"protectedFilesRepair", 0,
         QStringLiteral("Windows Resource Protection found corrupt files but was unable to fix some of them."),
         Status::attention, QStringLiteral("O SFC encontrou arquivos que não conseguiu reparar completamente.")},
        {"protectedFilesRepair", 0,
         QStringLiteral("Windows Resource Protection found corrupt files and successfully repaired them."),
         Status::healthy, QStringLiteral("O SFC encontrou e reparou arquivos protegidos.")},
        {"protectedFilesRepair", 0, QStringLiteral("A Proteção de Recursos do Windows não pôde reparar alguns."),
         Status::attention, QStringLiteral("O SFC encontrou arquivos que não conseguiu reparar completamente.")},
    };
    QJsonArray steps;
    for (const CheckCase &row : cases)
        steps.append(step(QString::fromLatin1(row.id), row.exitCode, withNuls(row.output)));
    answerRepair(steps);
    const vyn::SystemRepairReport report = repair();
    ASSERT_EQ(report.steps().size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_STREQ(statusName(report.steps()[i].status), statusName(cases[i].status)) << i;
        EXPECT_EQ(report.steps()[i].summary, cases[i].summary);
        EXPECT_EQ(report.steps()[i].output, cases[i].output);
    }
}

TEST_F(IntegrityService, TurnsEveryFailedRepairIntoItsMessage) {
    const QString elevation =
        QStringLiteral("O reparo exige permissão de administrador. Reabra o VYN Core pelo botão de reparo.");
    const QString noSteps = QStringLiteral("O Windows não retornou o resultado das etapas de reparo.");
    struct RepairFailure {
        QJsonValue steps;
        QJsonValue administrator;
        QString message;
    };
    const QList<RepairFailure> cases = {
        {QJsonArray(), false, elevation},
        {QJsonValue(QJsonValue::Undefined), QStringLiteral("true"), elevation},
        {QJsonValue(QJsonValue::Undefined), true, noSteps},
        {QJsonArray(), true, noSteps},
        {QStringLiteral("componentStoreRepair"), true, noSteps},
        {QJsonArray{QStringLiteral("a"), QStringLiteral("b")}, true,
         QStringLiteral("Nenhuma etapa de reparo foi concluída.")},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        answerRepair(cases[i].steps, cases[i].administrator);
        EXPECT_EQ(failure(SystemIntegrityService().repairWindows({})), cases[i].message) << i;
    }
    answerScript(QStringLiteral("system-repair"), "sem JSON");
    EXPECT_EQ(failure(SystemIntegrityService().repairWindows({})),
              QStringLiteral("Não foi possível interpretar o diagnóstico retornado pelo Windows."));
    environment_.set("VYN_STANDIN_EXIT_CODE", "2");
    EXPECT_EQ(failure(SystemIntegrityService().repairWindows({})), QStringLiteral("O Windows não concluiu o reparo."));
    // The default machine runs without administrator rights.
    environment_.unset("VYN_STANDIN_MACHINE");
    environment_.unset("VYN_STANDIN_EXIT_CODE");
    EXPECT_EQ(failure(SystemIntegrityService().repairWindows({})), elevation);
}

// ---- the scripts ----

TEST(SystemIntegrityScripts, RunTheToolsWithTheirArgumentsAndReadSfcAsUtf16) {
    const QString &scan = SystemIntegrityService::scanScript();
    const QString &repair = SystemIntegrityService::repairScript();
    EXPECT_TRUE(scan.startsWith(QStringLiteral("# vyn-script: system-integrity-scan\n$ErrorActionPreference = 'Stop'\n")));
    EXPECT_TRUE(repair.startsWith(QStringLiteral("# vyn-script: system-repair\n$ErrorActionPreference = 'Continue'\n")));
    for (const QString *script : {&scan, &repair}) {
        EXPECT_TRUE(script->contains(QStringLiteral("[Console]::OutputEncoding = [System.Text.Encoding]::UTF8")));
        // Progress keeps the UTF-8 error writer of the start: [Console]::Error follows the console's
        // encoding, UTF-16 while SFC runs.
        EXPECT_TRUE(script->contains(QStringLiteral("$progressWriter = [Console]::Error\n")));
        EXPECT_TRUE(script->contains(
            QStringLiteral("$progressWriter.WriteLine(\"VYN_PROGRESS:${percent}:${stage}\")")));
        EXPECT_TRUE(script->contains(QStringLiteral("[Console]::OutputEncoding = [System.Text.Encoding]::Unicode")));
        EXPECT_TRUE(script->contains(QStringLiteral("-replace \"`0\", ''")));
        EXPECT_TRUE(script->contains(QStringLiteral("RebootPending")));
    }
    EXPECT_TRUE(scan.contains(QStringLiteral(
        "'componentStore' 'dism.exe' @('/Online', '/Cleanup-Image', '/ScanHealth', '/English') 8 44")));
    EXPECT_TRUE(scan.contains(QStringLiteral("'protectedFiles' 'sfc.exe' @('/verifyonly') 54 36 -Unicode")));
    EXPECT_TRUE(scan.contains(QStringLiteral("ConvertTo-Json -Compress -Depth 4")));
    EXPECT_TRUE(scan.contains(QStringLiteral("MSFT_PhysicalDisk")));
    EXPECT_TRUE(repair.contains(QStringLiteral("'componentStoreRepair' 'dism.exe' @('/Online', '/Cleanup-Image', "
                                               "'/RestoreHealth', '/English', '/NoRestart') 6 50")));
    EXPECT_TRUE(repair.contains(QStringLiteral("'protectedFilesRepair' 'sfc.exe' @('/scannow') 58 38 -Unicode")));
    EXPECT_TRUE(repair.contains(QStringLiteral("Write-VynProgress 100 'Reparo do Windows concluído'")));
    // Each script runs its tools through its own named runner.
    EXPECT_TRUE(scan.contains(QStringLiteral("function Invoke-IntegrityCheck([string]$id, [string]$executable")));
    EXPECT_TRUE(scan.contains(QStringLiteral("(Invoke-IntegrityCheck 'componentStore' 'dism.exe'")));
    EXPECT_TRUE(repair.contains(QStringLiteral("function Invoke-VynRepair([string]$id, [string]$executable")));
    EXPECT_TRUE(repair.contains(QStringLiteral("(Invoke-VynRepair 'protectedFilesRepair' 'sfc.exe'")));
    for (const QString *script : {&scan, &repair})
        EXPECT_FALSE(script->contains(QStringLiteral("__RUN_TOOL__")));
}

// ---- elevation ----

TEST_F(IntegrityService, TellsWhetherTheProgramRunsAsAdministrator) {
    EXPECT_FALSE(runTask(SystemIntegrityService().isAdministrator(), 30s));
    useMachine("administrator");
    EXPECT_TRUE(runTask(SystemIntegrityService().isAdministrator(), 30s));

    const QList<QJsonObject> log = logEntries();
    ASSERT_EQ(log.size(), 2);
    const QStringList arguments = argumentsOf(log[1]);
    ASSERT_EQ(arguments.size(), 7);
    EXPECT_EQ(arguments.mid(0, 6),
              (QStringList{QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                           QStringLiteral("-WindowStyle"), QStringLiteral("Hidden"), QStringLiteral("-EncodedCommand")}));
    EXPECT_EQ(log[1].value(QLatin1String("script")).toString(), SystemIntegrityService::administratorScript());
    EXPECT_EQ(SystemIntegrityService::administratorScript().count(QLatin1Char('\n')), 6);
}

TEST_F(IntegrityService, AnyFailedAdministratorTestIsFalse) {
    useMachine("administrator");
    environment_.set("VYN_STANDIN_EXIT_CODE", "1");
    EXPECT_FALSE(runTask(SystemIntegrityService().isAdministrator(), 30s));
    environment_.unset("VYN_STANDIN_EXIT_CODE");
    for (const QByteArray &answer : {QByteArray(R"({"isAdministrator":"true"})"), QByteArray("[true]"),
                                     QByteArray("true"), QByteArray("sem JSON")}) {
        answerScript(QStringLiteral("is-administrator"), answer);
        EXPECT_FALSE(runTask(SystemIntegrityService().isAdministrator(), 30s)) << answer.toStdString();
    }
    environment_.set("VYN_POWERSHELL", dir_.filePath(QStringLiteral("nao-existe")).toLocal8Bit());
    EXPECT_FALSE(runTask(SystemIntegrityService().isAdministrator(), 30s));
}

TEST_F(IntegrityService, AHungAdministratorTestIsFalseAtItsLimitAndLeavesNoProcess) {
    useMachine("administrator");
    const QByteArray marker = markProcesses();
    environment_.set("VYN_STANDIN_SLEEP_MS", "30000");
    environment_.set("VYN_STANDIN_GRANDCHILD", "1");
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(runTask(SystemIntegrityService(20s, 20s, 500ms).isAdministrator(), 30s));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(QTest::qWaitFor([&marker] { return vyn::test::livingProcessesMarked(marker).isEmpty(); }, 3000));
}

TEST_F(IntegrityService, StartsTheElevatedCopyWithExactlyTheStartFlag) {
    const QString executable = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    runTask(SystemIntegrityService().relaunchAsAdministrator(), 30s);
    runTask(SystemIntegrityService().relaunchAsAdministrator({SystemIntegrityService::systemRepairFlag()}), 30s);
    runTask(SystemIntegrityService().relaunchAsAdministrator({QStringLiteral("--open-general-diagnostic")}), 30s);

    const QList<QJsonObject> log = logEntries();
    ASSERT_EQ(log.size(), 3);
    const QStringList expectedLists = {QStringLiteral("[]"), QStringLiteral(R"(["--open-system-repair"])"),
                                       QStringLiteral(R"(["--open-general-diagnostic"])")};
    for (int i = 0; i < 3; ++i) {
        const QString script = log[i].value(QLatin1String("script")).toString();
        EXPECT_TRUE(script.startsWith(QStringLiteral("# vyn-script: relaunch-as-administrator\n")));
        EXPECT_EQ(base64Literal(script, 0), executable);
        EXPECT_EQ(base64Literal(script, 1), expectedLists[i]);
        // Nothing from outside is written into the script as text.
        EXPECT_FALSE(script.contains(executable));
        EXPECT_FALSE(script.contains(QStringLiteral("--open-")));
        EXPECT_EQ(argumentsOf(log[i]).mid(0, 6),
                  (QStringList{QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"),
                               QStringLiteral("-NonInteractive"), QStringLiteral("-WindowStyle"),
                               QStringLiteral("Hidden"), QStringLiteral("-EncodedCommand")}));
    }
    const QString script = SystemIntegrityService::relaunchScript(executable, {});
    EXPECT_TRUE(script.contains(QStringLiteral("-Verb RunAs -ArgumentList $startArguments")));
    EXPECT_TRUE(script.contains(QStringLiteral("if ($startArguments.Count -gt 0)")));
    EXPECT_TRUE(script.contains(QStringLiteral("-WorkingDirectory $folder")));
    // Start-Process reads the folder as a wildcard pattern: it is escaped to be taken as written.
    EXPECT_TRUE(script.contains(QStringLiteral(
        "$folder = [System.Management.Automation.WildcardPattern]::Escape((Split-Path -Parent $executable))")));
}

TEST_F(IntegrityService, PassesNoArgumentButTheStartFlags) {
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("--open-system-repair; calc")}, QStringList{QStringLiteral("--OPEN-SYSTEM-REPAIR")},
          QStringList{SystemIntegrityService::systemRepairFlag(), QStringLiteral("'; Remove-Item C:\\ -Recurse")}}) {
        EXPECT_THROW(runTask(SystemIntegrityService().relaunchAsAdministrator(arguments), 30s),
                     vyn::InvalidArgumentError);
    }
    EXPECT_TRUE(logEntries().isEmpty());
}

TEST_F(IntegrityService, ARefusedAdministratorPromptFailsWithPowerShellsText) {
    // The stand-in writes the refusal as Windows PowerShell does under -EncodedCommand: CLIXML.
    const QString refusal = QStringLiteral("This command cannot be run due to the error: The "
                                           "operation was canceled by the user.");
    environment_.set("VYN_STANDIN_ELEVATION", "refuse");
    EXPECT_EQ(failure(SystemIntegrityService().relaunchAsAdministrator({SystemIntegrityService::systemRepairFlag()})),
              refusal);

    environment_.unset("VYN_STANDIN_ELEVATION");
    ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("machine/technician"))));
    write(dir_.filePath(QStringLiteral("machine/technician/elevation")), "refuse\n");
    environment_.set("VYN_STANDIN_MACHINE", dir_.filePath(QStringLiteral("machine")).toLocal8Bit());
    EXPECT_EQ(failure(SystemIntegrityService().relaunchAsAdministrator()), refusal);

    environment_.set("VYN_STANDIN_ELEVATION", "accept");
    EXPECT_NO_THROW(runTask(SystemIntegrityService().relaunchAsAdministrator(), 30s));
    environment_.set("VYN_STANDIN_EXIT_CODE", "1");
    EXPECT_EQ(failure(SystemIntegrityService().relaunchAsAdministrator()),
              QStringLiteral("A elevação administrativa foi cancelada."));
}

namespace {

// Records each PowerShell run of the elevation work and answers it as told.
class RecordingElevationShell final : public vyn::platform::ElevationShell {
public:
    QCoro::Task<std::optional<vyn::platform::ElevationShellResult>>
    runPowerShell(QStringList arguments, std::optional<std::chrono::milliseconds> limit) override {
        runs.append({arguments, limit});
        co_return answer;
    }

    QList<std::pair<QStringList, std::optional<std::chrono::milliseconds>>> runs;
    std::optional<vyn::platform::ElevationShellResult> answer;
};

} // namespace

TEST(IntegrityElevationSeam, RunsTheElevationWorkThroughTheShellItIsGiven) {
    RecordingElevationShell shell;
    const SystemIntegrityService service(1500s, 2700s, 8s, &shell);
    shell.answer = vyn::platform::ElevationShellResult{0, QStringLiteral("{\"isAdministrator\":true}\n"), {}};
    EXPECT_TRUE(runTask(service.isAdministrator(), 5s));
    runTask(service.relaunchAsAdministrator({SystemIntegrityService::generalDiagnosticFlag()}), 5s);
    shell.answer.reset();
    EXPECT_FALSE(runTask(service.isAdministrator(), 5s));

    ASSERT_EQ(shell.runs.size(), 3);
    EXPECT_EQ(shell.runs[0].second, std::optional<std::chrono::milliseconds>(8s));
    EXPECT_EQ(shell.runs[1].second, std::nullopt);
    const QByteArray encoded = QByteArray::fromBase64(shell.runs[1].first.constLast().toLatin1());
    QString script;
    for (qsizetype at = 0; at + 1 < encoded.size(); at += 2)
        script.append(QChar(char16_t(uchar(encoded[at]) | (uchar(encoded[at + 1]) << 8))));
    EXPECT_EQ(base64Literal(script, 1), QStringLiteral(R"(["--open-general-diagnostic"])"));

    vyn::platform::setDefaultElevationShell(&shell);
    shell.answer = vyn::platform::ElevationShellResult{5, {}, {}};
    EXPECT_EQ(
        [] {
            try {
                runTask(SystemIntegrityService().relaunchAsAdministrator(), 5s);
            } catch (const SystemIntegrityException &error) {
                return error.message();
            }
            return QString();
        }(),
        QStringLiteral("A elevação administrativa foi cancelada."));
    vyn::platform::setDefaultElevationShell(nullptr);
    EXPECT_EQ(shell.runs.size(), 4);
}
