#include "services/technician/system_integrity_service.h"

#include "domain/errors.h"
#include "domain/json_reading.h"
#include "domain/regular_expression_view.h"
#include "domain/technical_machine_report.h"
#include "platform/elevation_shell.h"
#include "platform/process_tree.h"
#include "services/scan/script_error_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

namespace vyn {

namespace {

using namespace std::chrono_literals;
using Status = IntegrityCheckStatus;

constexpr qint64 longestDurationMs = 86'400'000;
// DISM's "completed, a restart finishes the operation" (ERROR_SUCCESS_REBOOT_REQUIRED).
constexpr int restartRequiredCode = 3010;

struct Classification {
    Status status;
    QString summary;
};

struct Descriptions {
    const char *id;
    const char *title;
    const char *description;
};

const Descriptions checkDescriptions[] = {
    {"componentStore", "Repositório de componentes",
     "DISM /ScanHealth procura corrupção na imagem instalada sem repará-la."},
    {"protectedFiles", "Arquivos protegidos do Windows",
     "SFC /verifyonly confere arquivos protegidos sem executar reparos."},
    {"independentSignals", "Análise independente VYN",
     "Cruza saúde dos discos, eventos de armazenamento, alertas de hardware e reinicializações pendentes."},
    {nullptr, "Verificação do Windows", "Resultado informado pelo sistema."},
};

const Descriptions repairDescriptions[] = {
    {"componentStoreRepair", "Reparo da imagem do Windows",
     "DISM /RestoreHealth recupera o repositório usado pelo próprio Windows."},
    {"protectedFilesRepair", "Reparo de arquivos protegidos",
     "SFC /scannow substitui arquivos protegidos corrompidos quando possível."},
    {nullptr, "Reparo do Windows", "Etapa nativa executada pelo Windows."},
};

// Title and description of an id from a table whose last row is the fallback.
template <std::size_t N> void describe(IntegrityCheckResult &result, const Descriptions (&table)[N]) {
    const Descriptions *row =
        std::find_if(std::begin(table), std::end(table) - 1,
                     [&result](const Descriptions &entry) { return result.id == QLatin1String(entry.id); });
    result.title = QString::fromUtf8(row->title);
    result.description = QString::fromUtf8(row->description);
}

bool containsAny(const QString &text, std::initializer_list<const char *> phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&text](const char *phrase) { return text.contains(QLatin1String(phrase)); });
}

// A value's text form parsed as a whole number.
std::optional<qint64> wholeNumber(const QJsonValue &value) {
    bool ok = false;
    const qint64 number = json::text(value).toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// What a check and a repair step share: id, output, exit code and duration. NUL characters are dropped from
// the output: a tool writing UTF-16 into a pipe leaves one between every two letters.
IntegrityCheckResult readStep(const QJsonObject &map) {
    IntegrityCheckResult result;
    result.id = json::text(json::member(map, "id"));
    result.output = json::text(json::member(map, "output")).remove(QChar(u'\0')).trimmed();
    const std::optional<qint64> exitCode = wholeNumber(json::member(map, "exitCode"));
    result.exitCode =
        exitCode && *exitCode >= INT_MIN && *exitCode <= INT_MAX ? static_cast<int>(*exitCode) : -1;
    result.duration = std::chrono::milliseconds(
        std::clamp<qint64>(wholeNumber(json::member(map, "durationMs")).value_or(0), 0, longestDurationMs));
    return result;
}

Classification classify(const QString &id, const QString &output, int exitCode) {
    if (exitCode != 0 &&
        containsAny(output, {"elevation", "elevacao", "access is denied", "acesso negado", "administrator"}))
        return {Status::unavailable, QStringLiteral("Execute o VYN Core como administrador para concluir.")};
    if (exitCode != 0)
        return {Status::error, QStringLiteral("A verificação terminou com o código %1.").arg(exitCode)};
    const Classification review{Status::attention,
                                QStringLiteral("Verificação concluída; revise o resultado técnico abaixo.")};
    if (id == QLatin1String("componentStore")) {
        if (containsAny(output, {"no component store corruption detected", "nenhuma corrupcao",
                                 "nao foi detectada corrupcao"}))
            return {Status::healthy, QStringLiteral("Nenhuma corrupção foi detectada na imagem do Windows.")};
        if (containsAny(output, {"repairable", "corrupcao", "corruption"}))
            return {Status::attention,
                    QStringLiteral("O repositório de componentes exige revisão ou reparo.")};
    }
    if (id != QLatin1String("protectedFiles"))
        return review;
    if (containsAny(output, {"did not find any integrity violations", "nao encontrou nenhuma violacao",
                             "nenhuma violacao de integridade"}))
        return {Status::healthy, QStringLiteral("Os arquivos protegidos passaram na verificação.")};
    if (containsAny(output, {"integrity violations", "corrupt files", "violacao de integridade",
                             "arquivos corrompidos"}))
        return {Status::attention, QStringLiteral("O Windows informou arquivos com problema.")};
    return review;
}

Classification classifyRepair(const QString &id, const QString &output, int exitCode) {
    const bool componentStore = id == QLatin1String("componentStoreRepair");
    const QString componentStoreDone =
        QStringLiteral("O DISM concluiu a recuperação do repositório de componentes.");
    if (componentStore && exitCode == restartRequiredCode)
        return {Status::healthy,
                componentStoreDone + QStringLiteral(" Reinicie o computador para concluir o reparo.")};
    if (exitCode != 0)
        return {Status::error,
                QStringLiteral("A etapa não foi concluída pelo Windows (código %1).").arg(exitCode)};
    if (componentStore)
        return {Status::healthy, componentStoreDone};
    if (id != QLatin1String("protectedFilesRepair"))
        return {Status::healthy, QStringLiteral("A etapa de reparo foi concluída.")};
    if (containsAny(output, {"unable to fix some", "could not repair", "nao pode reparar",
                             "nao foi possivel reparar"}))
        return {Status::attention,
                QStringLiteral("O SFC encontrou arquivos que não conseguiu reparar completamente.")};
    if (containsAny(output, {"successfully repaired", "reparou com exito", "reparados com exito",
                             "corrigiu com exito"}))
        return {Status::healthy, QStringLiteral("O SFC encontrou e reparou arquivos protegidos.")};
    return {Status::healthy, QStringLiteral("O SFC concluiu a verificação e os reparos possíveis.")};
}

// The independent analysis: its status and summary, and its detail lines as the result's output.
void classifyIndependent(IntegrityCheckResult &result) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.output.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        result.status = Status::attention;
        result.summary = QStringLiteral(
            "A análise independente terminou, mas parte dos sinais não pôde ser interpretada.");
        return;
    }
    const QJsonObject signalsObject = document.object();
    const QJsonValue disksValue = json::member(signalsObject, "disks");
    QStringList details;
    int abnormalDisks = 0;
    for (const QJsonValue &disk : disksValue.isArray() ? disksValue.toArray() : QJsonArray()) {
        if (!disk.isObject())
            continue;
        const QJsonObject object = disk.toObject();
        const QString health = json::text(json::member(object, "health"));
        const QString normalized = SystemIntegrityService::normalize(health);
        if (!normalized.isEmpty() && normalized != QLatin1String("healthy") &&
            normalized != QLatin1String("ok") && normalized != QLatin1String("unknown") &&
            normalized != QLatin1String("desconhecido"))
            ++abnormalDisks;
        QStringList states = {health.isEmpty() ? QStringLiteral("não informado") : diskStateText(health),
                              diskStateText(json::text(json::member(object, "operational")))};
        states.removeAll(QString());
        details.append(QStringLiteral("Disco %1: %2")
                           .arg(json::text(json::member(object, "name")), states.join(QStringLiteral(" · "))));
    }
    if (details.isEmpty())
        details.append(QStringLiteral("Discos: status não disponibilizado"));
    const qint64 storageEvents = wholeNumber(json::member(signalsObject, "storageEventCount")).value_or(0);
    const qint64 hardwareEvents = wholeNumber(json::member(signalsObject, "hardwareEventCount")).value_or(0);
    const qint64 smartFailures = wholeNumber(json::member(signalsObject, "smartFailureCount")).value_or(0);
    const bool pendingReboot = json::member(signalsObject, "pendingReboot") == QJsonValue(true);

    QStringList found;
    if (abnormalDisks > 0)
        found.append(QStringLiteral("%1 disco(s) com saúde diferente de normal").arg(abnormalDisks));
    if (storageEvents > 0)
        found.append(QStringLiteral("%1 evento(s) crítico(s) de armazenamento em 7 dias").arg(storageEvents));
    if (hardwareEvents > 0)
        found.append(QStringLiteral("%1 alerta(s) de hardware WHEA em 7 dias").arg(hardwareEvents));
    if (smartFailures > 0)
        found.append(QStringLiteral("%1 disco(s) com previsão S.M.A.R.T. de falha").arg(smartFailures));
    if (pendingReboot)
        found.append(QStringLiteral("reinicialização pendente no Windows"));

    details.append(QStringLiteral("Eventos de armazenamento (7 dias): %1").arg(storageEvents));
    details.append(QStringLiteral("Alertas WHEA de hardware (7 dias): %1").arg(hardwareEvents));
    details.append(QStringLiteral("Previsões S.M.A.R.T. de falha: %1").arg(smartFailures));
    details.append(QStringLiteral("Reinicialização pendente: ") +
                   (pendingReboot ? QStringLiteral("sim") : QStringLiteral("não")));
    result.output = details.join(QLatin1Char('\n'));
    if (found.isEmpty()) {
        result.status = Status::healthy;
        result.summary =
            QStringLiteral("A análise própria do VYN não encontrou sinais adicionais de instabilidade.");
    } else {
        result.status = Status::attention;
        result.summary =
            QStringLiteral("Sinais para revisão: ") + found.join(QStringLiteral("; ")) + QLatin1Char('.');
    }
}

IntegrityCheckResult permissionsResult() {
    IntegrityCheckResult result;
    result.id = QStringLiteral("permissions");
    result.title = QStringLiteral("Permissão administrativa");
    result.description =
        QStringLiteral("DISM e SFC precisam de uma sessão elevada para verificar o Windows.");
    result.status = Status::unavailable;
    result.summary = QStringLiteral(
        "A análise independente foi executada; reabra como administrador para incluir DISM e SFC.");
    return result;
}

QString commandError(const QString &standardError, const QString &fallback) {
    const QString error = scriptErrorText(standardError);
    return error.isEmpty() ? fallback : error;
}

// The script's one JSON object.
QJsonObject decodeRoot(const QString &standardOutput) {
    try {
        return decodeScriptAnswer(standardOutput);
    } catch (const FormatError &) {
        throw SystemIntegrityException(
            QStringLiteral("Não foi possível interpretar o diagnóstico retornado pelo Windows."));
    }
}

bool isExactlyTrue(const QJsonObject &root, const char *key) {
    return json::member(root, key) == QJsonValue(true);
}

// Runs one script as an encoded command, with the runner's failures in this service's words.
QCoro::Task<TechnicalProcessResult> runTranslatingFailures(QString script, std::chrono::milliseconds timeout,
                                                           QString timeoutMessage,
                                                           std::function<void(const QString &)> onStderr,
                                                           QPointer<const QObject> cancelWith) {
    try {
        co_return co_await runEncodedScript(std::move(script), timeout, std::move(onStderr),
                                            std::move(cancelWith));
    } catch (const TimeoutException &) {
        throw SystemIntegrityException(timeoutMessage);
    } catch (const platform::ProcessStartError &error) {
        throw SystemIntegrityException(QStringLiteral("Não foi possível iniciar o diagnóstico: ") +
                                       error.message());
    }
}

// Runs one integrity or repair script, its progress through a line-buffered reader of this run alone. The
// runner calls the standard-error handler only while the awaited run lasts.
QCoro::Task<TechnicalProcessResult> runIntegrityScript(QString script, std::chrono::milliseconds timeout,
                                                       QString timeoutMessage,
                                                       TechnicalProgressCallback onProgress,
                                                       QPointer<const QObject> cancelWith = {}) {
    IntegrityProgressReader reader(std::move(onProgress));
    std::function<void(const QString &)> onStderr = [&reader](const QString &chunk) {
        reader.add(chunk);
    };
    TechnicalProcessResult result = co_await runTranslatingFailures(
        std::move(script), timeout, std::move(timeoutMessage), std::move(onStderr), std::move(cancelWith));
    reader.finish();
    co_return result;
}

TechnicalProgressCallback guarded(TechnicalProgressCallback onProgress) {
    return [onProgress = std::move(onProgress)](const TechnicalScanProgress &value) {
        if (onProgress)
            onProgress(value);
    };
}

// The administrator test's answer is exactly {"isAdministrator": true}.
bool answersAdministrator(const QString &standardOutput) {
    try {
        return isExactlyTrue(decodeScriptAnswer(standardOutput), "isAdministrator");
    } catch (const FormatError &) {
        return false;
    }
}

} // namespace

QStringList SystemIntegrityService::hiddenEncodedArguments(const QString &script) {
    QStringList arguments = encodedCommandArguments(script);
    arguments.insert(arguments.size() - 2, QStringLiteral("-WindowStyle"));
    arguments.insert(arguments.size() - 2, QStringLiteral("Hidden"));
    return arguments;
}

bool SystemIntegrityReport::isHealthy() const {
    return !checks.isEmpty() &&
           std::all_of(checks.cbegin(), checks.cend(),
                       [](const IntegrityCheckResult &check) { return check.status == Status::healthy; });
}

bool SystemIntegrityReport::hasProblems() const {
    return std::any_of(checks.cbegin(), checks.cend(), [](const IntegrityCheckResult &check) {
        return check.status == Status::attention || check.status == Status::error;
    });
}

bool SystemRepairReport::succeeded() const {
    return !steps_.isEmpty() &&
           std::all_of(steps_.cbegin(), steps_.cend(),
                       [](const IntegrityCheckResult &step) { return step.status == Status::healthy; });
}

QString SystemIntegrityService::generalDiagnosticFlag() {
    return QStringLiteral("--open-general-diagnostic");
}

QString SystemIntegrityService::systemRepairFlag() {
    return QStringLiteral("--open-system-repair");
}

QString SystemIntegrityService::normalize(const QString &text) {
    static const QString accented = QStringLiteral("áàâãäéèêëíìîïóòôõöúùûüç");
    static const QString plain = QStringLiteral("aaaaaeeeeiiiiooooouuuuc");
    QString normalized = text.toLower();
    for (QChar &character : normalized) {
        if (const qsizetype at = accented.indexOf(character); at >= 0)
            character = plain.at(at);
    }
    return normalized;
}

IntegrityCheckResult SystemIntegrityService::parseCheck(const QJsonObject &check) {
    IntegrityCheckResult result = readStep(check);
    describe(result, checkDescriptions);
    if (result.id == QLatin1String("independentSignals")) {
        classifyIndependent(result);
    } else {
        Classification classification = classify(result.id, normalize(result.output), result.exitCode);
        result.status = classification.status;
        result.summary = std::move(classification.summary);
    }
    return result;
}

IntegrityCheckResult SystemIntegrityService::parseRepairStep(const QJsonObject &step) {
    IntegrityCheckResult result = readStep(step);
    describe(result, repairDescriptions);
    Classification classification = classifyRepair(result.id, normalize(result.output), result.exitCode);
    result.status = classification.status;
    result.summary = std::move(classification.summary);
    return result;
}

QCoro::Task<SystemIntegrityReport> SystemIntegrityService::scan(TechnicalProgressCallback onProgress,
                                                                QPointer<const QObject> cancelWith) const {
    // Copied before the first suspension: the service may be a temporary of the caller.
    const std::chrono::milliseconds timeout = scanTimeout_;
    const TechnicalProgressCallback report = guarded(std::move(onProgress));
    report(TechnicalScanProgress{1, QStringLiteral("Iniciando diagnóstico"), false});
    const QString lateMessage = QStringLiteral("O diagnóstico ultrapassou o limite de 25 minutos.");
    const TechnicalProcessResult result =
        co_await runIntegrityScript(scanScript(), timeout, lateMessage, report, std::move(cancelWith));
    if (result.exitCode != 0)
        throw SystemIntegrityException(
            commandError(result.standardError, QStringLiteral("O Windows não concluiu o diagnóstico.")));

    const QJsonObject root = decodeRoot(result.standardOutput);
    SystemIntegrityReport integrity;
    integrity.isAdministrator = isExactlyTrue(root, "isAdministrator");
    const QJsonValue checks = json::member(root, "checks");
    if (!checks.isArray())
        throw SystemIntegrityException(QStringLiteral("O Windows retornou um diagnóstico incompleto."));
    if (!integrity.isAdministrator)
        integrity.checks.append(permissionsResult());
    for (const QJsonValue &check : checks.toArray()) {
        if (check.isObject())
            integrity.checks.append(parseCheck(check.toObject()));
    }
    if (integrity.checks.isEmpty())
        throw SystemIntegrityException(QStringLiteral("Nenhuma verificação de integridade foi concluída."));
    report(TechnicalScanProgress{100, QStringLiteral("Diagnóstico concluído"), false});
    co_return integrity;
}

QCoro::Task<SystemRepairReport>
SystemIntegrityService::repairWindows(TechnicalProgressCallback onProgress) const {
    const std::chrono::milliseconds timeout = repairTimeout_;
    const TechnicalProgressCallback report = guarded(std::move(onProgress));
    report(TechnicalScanProgress{1, QStringLiteral("Preparando reparo do Windows"), false});
    const QString lateMessage = QStringLiteral(
        "O reparo ultrapassou 45 minutos. O Windows pode continuar finalizando operações em segundo plano.");
    const QPointer<const QObject> noAsker;
    const TechnicalProcessResult result =
        co_await runIntegrityScript(repairScript(), timeout, lateMessage, report, noAsker);
    if (result.exitCode != 0)
        throw SystemIntegrityException(
            commandError(result.standardError, QStringLiteral("O Windows não concluiu o reparo.")));

    const QJsonObject root = decodeRoot(result.standardOutput);
    if (!isExactlyTrue(root, "isAdministrator"))
        throw SystemIntegrityException(QStringLiteral(
            "O reparo exige permissão de administrador. Reabra o VYN Core pelo botão de reparo."));
    const QJsonValue stepsValue = json::member(root, "steps");
    if (!stepsValue.isArray() || stepsValue.toArray().isEmpty())
        throw SystemIntegrityException(
            QStringLiteral("O Windows não retornou o resultado das etapas de reparo."));
    QList<IntegrityCheckResult> steps;
    // DISM's restart code leaves the reboot to be done even when Windows does not list it as pending.
    bool restartRequired = false;
    for (const QJsonValue &step : stepsValue.toArray()) {
        if (!step.isObject())
            continue;
        steps.append(parseRepairStep(step.toObject()));
        restartRequired = restartRequired || (steps.constLast().id == QLatin1String("componentStoreRepair") &&
                                              steps.constLast().exitCode == restartRequiredCode);
    }
    if (steps.isEmpty())
        throw SystemIntegrityException(QStringLiteral("Nenhuma etapa de reparo foi concluída."));
    report(TechnicalScanProgress{100, QStringLiteral("Reparo do Windows concluído"), false});
    co_return SystemRepairReport(std::move(steps),
                                 isExactlyTrue(root, "rebootRecommended") || restartRequired);
}

QCoro::Task<bool> SystemIntegrityService::isAdministrator() const {
    platform::ElevationShell &shell = elevationShell_ ? *elevationShell_ : platform::defaultElevationShell();
    std::optional<platform::ElevationShellResult> result;
    try {
        const QStringList arguments = hiddenEncodedArguments(administratorScript());
        result = co_await shell.runPowerShell(arguments, administratorTimeout_);
    } catch (...) {
        result.reset();
    }
    co_return result && result->exitCode == 0 && answersAdministrator(result->standardOutput);
}

QCoro::Task<void> SystemIntegrityService::relaunchAsAdministrator(QStringList arguments) const {
    const QStringList startFlags = {generalDiagnosticFlag(), systemRepairFlag()};
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        if (!startFlags.contains(arguments.at(at)))
            throw InvalidArgumentError(
                QStringLiteral("arguments"), at,
                QStringLiteral("A cópia elevada recebe apenas as opções de início do VYN Core."));
    }
    platform::ElevationShell &shell = elevationShell_ ? *elevationShell_ : platform::defaultElevationShell();
    const QString executable = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    const QStringList relaunchArguments = hiddenEncodedArguments(relaunchScript(executable, arguments));
    const std::optional<platform::ElevationShellResult> result =
        co_await shell.runPowerShell(relaunchArguments, std::nullopt);
    if (!result || result->exitCode != 0)
        throw SystemIntegrityException(
            commandError(result ? result->standardError : QString(),
                         QStringLiteral("A elevação administrativa foi cancelada.")));
}

void IntegrityProgressReader::add(const QString &chunk) {
    buffer_ += chunk;
    qsizetype start = 0;
    for (qsizetype end = buffer_.indexOf(QLatin1Char('\n')); end >= 0;
         end = buffer_.indexOf(QLatin1Char('\n'), start)) {
        QStringView line = QStringView(buffer_).sliced(start, end - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        readLine(line, onProgress_);
        start = end + 1;
    }
    buffer_.remove(0, start);
}

void IntegrityProgressReader::finish() {
    if (!buffer_.isEmpty())
        readLine(std::exchange(buffer_, QString()), onProgress_);
}

void IntegrityProgressReader::readLine(QStringView line, const TechnicalProgressCallback &onProgress) {
    static const QRegularExpression progress(QStringLiteral(R"(VYN_PROGRESS:(\d{1,3}):([^\r\n<]+))"));
    if (!onProgress)
        return;
    for (QRegularExpressionMatchIterator it = globalMatchView(progress, line); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        onProgress(TechnicalScanProgress{std::clamp(match.capturedView(1).toInt(), 0, 100),
                                         match.captured(2).trimmed(), false});
    }
}

} // namespace vyn
