#include "services/technician/technician_toolkit_service.h"

#include "services/scan/script_error_text.h"
#include "services/technician/system_integrity_service.h"

#include "domain/errors.h"
#include "domain/json_reading.h"
#include "platform/process_tree.h"
#include "platform/program_launcher.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

namespace vyn {

using json::member;
using Status = TechnicianDiagnosticStatus;

namespace {

constexpr int memoryTestMegabytes = 128;

// Calls the caller's callback, which may be empty.
TechnicalProgressCallback reporterOf(TechnicalProgressCallback onProgress) {
    return [onProgress = std::move(onProgress)](const TechnicalScanProgress &value) {
        if (onProgress)
            onProgress(value);
    };
}

bool isTrue(const QJsonValue &value) {
    return value.isBool() && value.toBool();
}

std::chrono::milliseconds durationOf(const QJsonObject &answer) {
    return std::chrono::milliseconds(json::integer(member(answer, "durationMs")));
}

QCoro::Task<QJsonObject> runAndDecode(QString script, std::chrono::milliseconds timeout,
                                      TechnicalProgressCallback onProgress, QString fallbackMessage,
                                      QPointer<const QObject> cancelWith) {
    const ScriptFileLocation location = TechnicianToolkitService::scriptLocation();
    const TechnicalProcessResult result = co_await runScriptFromFile(
        std::move(script), location, timeout, std::move(onProgress), std::move(cancelWith));
    co_return TechnicianToolkitService::decodeResult(result, fallbackMessage);
}

TechnicianOperationResult networkResult(const QJsonObject &answer) {
    const bool gateway = isTrue(member(answer, "gatewayReachable"));
    const bool dns = isTrue(member(answer, "dnsResolved"));
    const bool https = isTrue(member(answer, "httpsReachable"));
    const Status status = dns && https                 ? Status::healthy
                          : !gateway && !dns && !https ? Status::critical
                                                       : Status::attention;
    return {
        status,
        QStringLiteral("Conectividade de rede"),
        dns && https ? QStringLiteral("Gateway, resolução de nomes e saída HTTPS foram avaliados; a internet "
                                      "está acessível.")
                     : QStringLiteral("Uma ou mais etapas da conexão falharam. Use os indicadores para "
                                      "localizar o ponto da falha."),
        json::text(member(answer, "details")),
        durationOf(answer),
        {{QStringLiteral("Gateway"), gateway ? QStringLiteral("respondeu") : QStringLiteral("sem resposta")},
         {QStringLiteral("DNS"), dns ? QStringLiteral("resolveu") : QStringLiteral("falhou")},
         {QStringLiteral("HTTPS"), https ? QStringLiteral("conectou") : QStringLiteral("falhou")}}};
}

TechnicianOperationResult defenderResult(const QJsonObject &answer) {
    const bool completed = isTrue(member(answer, "completed"));
    // The history may shrink during the scan (entries expire or are removed): new detections never count
    // below zero.
    const qint64 newDetections = std::max<qint64>(0, json::integer(member(answer, "newDetections")));
    const qint64 activeThreats = json::integer(member(answer, "activeThreats"));
    TechnicianOperationResult result{
        Status::healthy,
        QStringLiteral("Verificação rápida de ameaças"),
        QStringLiteral("Nenhuma ameaça ativa foi encontrada na verificação rápida."),
        json::text(member(answer, "details")),
        durationOf(answer),
        {{QStringLiteral("Detecções novas"), QString::number(newDetections)},
         {QStringLiteral("Ameaças ativas"), QString::number(activeThreats)}}};
    if (!completed) {
        result.status = Status::unavailable;
        result.summary = json::text(member(answer, "error"),
                                    QStringLiteral("O Microsoft Defender não concluiu a verificação."));
    } else if (activeThreats > 0) {
        result.status = Status::critical;
        result.summary =
            QString::number(activeThreats) + QStringLiteral(" ameaça(s) ativa(s) exigem tratamento.");
    } else if (newDetections > 0) {
        result.status = Status::attention;
        result.summary = QString::number(newDetections) +
                         QStringLiteral(" detecção(ões) foram registradas nesta execução.");
    }
    return result;
}

TechnicianOperationResult diskReadResult(const QJsonObject &answer, const QString &drive) {
    const bool administrator = isTrue(member(answer, "isAdministrator"));
    const std::optional<double> sequential = json::decimal(member(answer, "sequentialReadMbps"));
    const std::optional<double> random = json::decimal(member(answer, "randomReadMbps"));
    const bool measured = administrator && isTrue(member(answer, "completed")) && sequential.has_value();
    TechnicianOperationResult result{
        measured ? Status::healthy : Status::unavailable,
        QStringLiteral("Leitura do volume ") + drive,
        !administrator ? QStringLiteral("O WinSAT exige uma sessão administrativa; o desempenho não foi "
                                        "classificado.")
        : measured     ? QStringLiteral("Medição de leitura concluída. Compare unidades do mesmo tipo e "
                                            "configuração.")
                       : QStringLiteral("O Windows não conseguiu medir a leitura desta unidade."),
        json::text(member(answer, "output")),
        durationOf(answer),
        {}};
    if (sequential)
        result.metrics.append({QStringLiteral("Leitura sequencial"),
                               QString::number(*sequential, 'f', 1) + QStringLiteral(" MB/s")});
    if (random)
        result.metrics.append({QStringLiteral("Leitura aleatória"),
                               QString::number(*random, 'f', 1) + QStringLiteral(" MB/s")});
    return result;
}

TechnicianOperationResult volumeScanResult(const QJsonObject &answer, const QString &drive) {
    const bool administrator = isTrue(member(answer, "isAdministrator"));
    const qint64 exitCode = json::integer(member(answer, "exitCode"), -1);
    Status status = Status::critical;
    QString summary = QStringLiteral("A verificação não foi concluída corretamente.");
    if (!administrator) {
        status = Status::unavailable;
        summary = QStringLiteral("O CHKDSK exige uma sessão administrativa; o disco não foi classificado.");
    } else if (exitCode == 0) {
        status = Status::healthy;
        summary = QStringLiteral("O CHKDSK online não encontrou erros no sistema de arquivos.");
    } else if (exitCode == 1) {
        status = Status::attention;
        summary = QStringLiteral("O Windows encontrou e tratou inconsistências no volume.");
    } else if (exitCode == 2) {
        status = Status::attention;
        summary = QStringLiteral("A análise terminou com avisos; revise a saída técnica.");
    } else if (exitCode == 3) {
        summary = QStringLiteral("O volume não pôde ser verificado ou contém erros não corrigidos.");
    }
    return {status,
            QStringLiteral("Estrutura do volume ") + drive,
            summary,
            json::text(member(answer, "output")),
            durationOf(answer),
            {}};
}

TechnicianOperationResult memoryResult(qint64 errors, std::chrono::milliseconds duration) {
    return {errors != 0 ? Status::critical : Status::healthy,
            QStringLiteral("Teste rápido de memória"),
            errors != 0 ? QString::number(errors) +
                              QStringLiteral(" divergência(s) foram encontradas na memória testada.")
                        : QStringLiteral("Nenhuma divergência apareceu na região de memória testada."),
            QStringLiteral(
                "Foram aplicados quatro padrões em 128 MB. Este teste cobre apenas a memória reservada "
                "pelo aplicativo; para validar toda a RAM, use o teste completo com reinicialização."),
            duration,
            {{QStringLiteral("Memória testada"), QStringLiteral("128 MB")},
             {QStringLiteral("Padrões"), QStringLiteral("4")},
             {QStringLiteral("Divergências"), QString::number(errors)}}};
}

// One memory test worker: the reply port, the stop flag and the thread of its own. The thread ends by itself
// after its one reply; it is joined before the port and the flag go, so the worker never posts to a port that
// no longer exists. The flag is raised when `cancelWith` is destroyed during the run.
class MemoryTestRun {
public:
    MemoryTestRun(int megabytes, MemoryPatternHook hook, std::size_t stackBytes,
                  QPointer<const QObject> cancelWith) {
        if (cancelWith)
            QObject::connect(cancelWith.data(), &QObject::destroyed, &port_,
                             [stop = &stop_] { stop->store(true); });
        thread_.reset(QThread::create([port = &port_, megabytes, hook = std::move(hook), stop = &stop_] {
            memoryTestWorker(port, megabytes, hook, stop);
        }));
        thread_->setObjectName(QStringLiteral("vyn-memory-pattern-test"));
        if (stackBytes > 0)
            thread_->setStackSize(
                static_cast<uint>(std::min<std::size_t>(stackBytes, std::numeric_limits<uint>::max())));
        thread_->start();
    }
    ~MemoryTestRun() { thread_->wait(); }
    // False when the platform could not start the thread: no reply will ever come then.
    bool started() const { return thread_->isRunning() || thread_->isFinished(); }
    MemoryTestRun(const MemoryTestRun &) = delete;
    MemoryTestRun &operator=(const MemoryTestRun &) = delete;

    QCoro::Task<QVariant> reply() {
        if (!port_.hasReply())
            co_await qCoro(&port_, &MemoryTestPort::replied);
        co_return port_.reply();
    }

private:
    std::atomic<bool> stop_{false};
    MemoryTestPort port_;
    std::unique_ptr<QThread> thread_;
};

// The error count of a worker's reply; throws the failure's text otherwise.
qint64 memoryErrorsOf(const QVariant &reply) {
    if (reply.metaType() != QMetaType::fromType<QVariantMap>())
        throw TechnicianToolkitException(QStringLiteral("resposta inesperada do teste"));
    const QVariantMap map = reply.toMap();
    if (map.value(QStringLiteral("cancelled")).toBool())
        throw CancelledError();
    const QString failure = map.value(QStringLiteral("failure")).toString().trimmed();
    if (!failure.isEmpty())
        throw TechnicianToolkitException(failure);
    return json::integer(QJsonValue::fromVariant(map.value(QStringLiteral("errors"))));
}

QString runningExecutablePath() {
    const QString path = QCoreApplication::applicationFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return QDir::toNativeSeparators(resolved.isEmpty() ? path : resolved);
}

} // namespace

TechnicianToolkitService::TechnicianToolkitService(std::chrono::milliseconds scanTimeout,
                                                   std::chrono::milliseconds longTimeout) {
    settings_.scanTimeout = scanTimeout;
    settings_.longTimeout = longTimeout;
}

ScriptFileLocation TechnicianToolkitService::scriptLocation() {
    return {QStringLiteral("vyn_core_toolkit_"), QStringLiteral("diagnostic.ps1")};
}

QJsonObject TechnicianToolkitService::decodeResult(const TechnicalProcessResult &result,
                                                   const QString &fallbackMessage) {
    if (result.exitCode == 0 && !result.standardOutput.trimmed().isEmpty()) {
        try {
            return decodeScriptAnswer(result.standardOutput);
        } catch (const FormatError &error) {
            throw TechnicianToolkitException(
                QStringLiteral("O resultado técnico retornado pelo Windows é inválido: ") + error.message());
        }
    }
    const QString error = scriptErrorText(result.standardError);
    throw TechnicianToolkitException(error.isEmpty() ? fallbackMessage
                                                     : fallbackMessage + QLatin1Char(' ') + error);
}

QString TechnicianToolkitService::validatedDrive(const TechnicianVolume &volume) {
    static const QRegularExpression drive(QRegularExpression::anchoredPattern(QStringLiteral("[A-Z]:")));
    const QString candidate = volume.driveLetter.trimmed().toUpper();
    if (!drive.match(candidate).hasMatch())
        throw TechnicianToolkitException(QStringLiteral("Letra de unidade inválida."));
    return candidate;
}

QString
TechnicianToolkitService::officialDiagnosticTarget(const OfficialDiagnosticOption &option,
                                                   const TechnicianManufacturerSnapshot &manufacturer) {
    // The identifier comes from the Start menu of the machine: only the characters of an application id may
    // reach the shell folder path, anything else opens the maker's page instead. A desktop utility's id is
    // its program's path under a known folder, so inner spaces belong to it ("...\\HP Support
    // Framework\\HPSF.exe"); no id climbs folders.
    static const QRegularExpression applicationId(QRegularExpression::anchoredPattern(QStringLiteral(
        R"((?!.*\.\.)[A-Za-z0-9._!{}\\-](?:[A-Za-z0-9._!{}\\ -]{0,254}[A-Za-z0-9._!{}\\-])?)")));
    if (manufacturer.recognizedVendor() == option.vendor &&
        applicationId.match(manufacturer.installedAppId).hasMatch())
        return QStringLiteral("shell:AppsFolder\\") + manufacturer.installedAppId;
    return option.url;
}

QCoro::Task<TechnicianToolkitReport>
TechnicianToolkitService::scan(TechnicalProgressCallback onProgress,
                               QPointer<const QObject> cancelWith) const {
    // Copied before the first suspension: the service may be a temporary of the caller.
    const std::chrono::milliseconds timeout = settings_.scanTimeout;
    const TechnicalProgressCallback report = reporterOf(std::move(onProgress));
    report(TechnicalScanProgress{2, QStringLiteral("Preparando bancada"), false});
    const QString silentMessage = QStringLiteral("O Windows não retornou a triagem técnica.");
    const QJsonObject answer =
        co_await runAndDecode(triageScript(), timeout, report, silentMessage, std::move(cancelWith));
    report(TechnicalScanProgress{100, QStringLiteral("Triagem técnica concluída"), false});
    co_return TechnicianToolkitReport::fromJson(answer, TechnicalInstant::now());
}

QCoro::Task<TechnicianOperationResult>
TechnicianToolkitService::runNetworkTest(TechnicalProgressCallback onProgress,
                                         QPointer<const QObject> cancelWith) const {
    const std::chrono::milliseconds timeout = settings_.networkTimeout;
    const TechnicalProgressCallback report = reporterOf(std::move(onProgress));
    const QString silentMessage = QStringLiteral("O diagnóstico de rede não respondeu.");
    const QJsonObject answer =
        co_await runAndDecode(networkTestScript(), timeout, report, silentMessage, std::move(cancelWith));
    co_return networkResult(answer);
}

QCoro::Task<TechnicianOperationResult>
TechnicianToolkitService::runDefenderQuickScan(TechnicalProgressCallback onProgress,
                                               QPointer<const QObject> cancelWith) const {
    const std::chrono::milliseconds timeout = settings_.longTimeout;
    const TechnicalProgressCallback report = reporterOf(std::move(onProgress));
    const QString silentMessage = QStringLiteral("A verificação de segurança não respondeu.");
    const QJsonObject answer = co_await runAndDecode(defenderQuickScanScript(), timeout, report,
                                                     silentMessage, std::move(cancelWith));
    co_return defenderResult(answer);
}

QCoro::Task<TechnicianOperationResult>
TechnicianToolkitService::runDiskReadBenchmark(TechnicianVolume volume, TechnicalProgressCallback onProgress,
                                               QPointer<const QObject> cancelWith) const {
    const std::chrono::milliseconds timeout = settings_.diskReadTimeout;
    const QString drive = validatedDrive(volume);
    const QString script = diskReadScript(drive);
    const TechnicalProgressCallback report = reporterOf(std::move(onProgress));
    const QString silentMessage = QStringLiteral("O teste de leitura não respondeu.");
    const QJsonObject answer =
        co_await runAndDecode(script, timeout, report, silentMessage, std::move(cancelWith));
    co_return diskReadResult(answer, drive);
}

QCoro::Task<TechnicianOperationResult>
TechnicianToolkitService::runVolumeScan(TechnicianVolume volume, TechnicalProgressCallback onProgress,
                                        QPointer<const QObject> cancelWith) const {
    const std::chrono::milliseconds timeout = settings_.longTimeout;
    const QString drive = validatedDrive(volume);
    const TechnicalProgressCallback report = reporterOf(std::move(onProgress));
    report(TechnicalScanProgress{2, QStringLiteral("Preparando ") + drive, false});
    const QString script = volumeScanScript(drive);
    const QString silentMessage = QStringLiteral("A verificação do volume não respondeu.");
    const QJsonObject answer =
        co_await runAndDecode(script, timeout, report, silentMessage, std::move(cancelWith));
    co_return volumeScanResult(answer, drive);
}

QCoro::Task<TechnicianOperationResult>
TechnicianToolkitService::runQuickMemoryTest(TechnicalProgressCallback onProgress,
                                             QPointer<const QObject> cancelWith) const {
    const std::chrono::milliseconds period = settings_.memoryProgressPeriod;
    const std::size_t stackBytes = settings_.memoryWorkerStackBytes;
    MemoryPatternHook hook = settings_.memoryPatternHook;
    const TechnicalProgressCallback report = reporterOf(std::move(onProgress));
    report(TechnicalScanProgress{3, QStringLiteral("Reservando 128 MB para o teste"), true});

    int percent = 3;
    QTimer estimate;
    // Nothing more is told to an asker that is gone.
    if (cancelWith)
        QObject::connect(cancelWith.data(), &QObject::destroyed, &estimate, &QTimer::stop);
    QObject::connect(&estimate, &QTimer::timeout, [&percent, &report] {
        percent = std::clamp(percent + 3, 3, 92);
        report(
            TechnicalScanProgress{percent, QStringLiteral("Gravando e conferindo padrões na memória"), true});
    });
    estimate.start(period);
    QElapsedTimer stopwatch;
    stopwatch.start();

    qint64 errors = 0;
    {
        MemoryTestRun run(memoryTestMegabytes, std::move(hook), stackBytes, std::move(cancelWith));
        if (!run.started()) {
            estimate.stop();
            throw TechnicianToolkitException(QStringLiteral("O teste rápido de memória não foi concluído: ") +
                                             QStringLiteral("não foi possível iniciar a thread do teste"));
        }
        const QVariant reply = co_await run.reply();
        estimate.stop();
        try {
            errors = memoryErrorsOf(reply);
        } catch (const TechnicianToolkitException &failure) {
            throw TechnicianToolkitException(QStringLiteral("O teste rápido de memória não foi concluído: ") +
                                             failure.message());
        }
    }
    const std::chrono::milliseconds duration(stopwatch.elapsed());
    report(TechnicalScanProgress{100, QStringLiteral("Teste rápido de memória concluído"), false});
    co_return memoryResult(errors, duration);
}

QCoro::Task<void>
TechnicianToolkitService::openOfficialDiagnostic(OfficialDiagnosticOption option,
                                                 TechnicianManufacturerSnapshot manufacturer) const {
    platform::defaultProgramLauncher().launch(platform::WindowsTool::explorer,
                                              {officialDiagnosticTarget(option, manufacturer)});
    co_return;
}

QCoro::Task<void> TechnicianToolkitService::openWindowsMemoryDiagnostic() const {
    platform::defaultProgramLauncher().launch(platform::WindowsTool::memoryDiagnostic, {});
    co_return;
}

QCoro::Task<void> TechnicianToolkitService::relaunchAsAdministrator() const {
    const QString script = relaunchScript(runningExecutablePath());
    const QStringList arguments = SystemIntegrityService::hiddenEncodedArguments(script);
    platform::ProcessTree process;
    try {
        process.start(platform::toolProgram(platform::WindowsTool::powerShell), arguments);
    } catch (const platform::ProcessStartError &) {
        throw TechnicianToolkitException(QStringLiteral("A elevação administrativa foi cancelada."));
    }
    // No time-out: the elevation prompt waits for the user as long as it takes.
    bool exited = false;
    while (!exited)
        exited = co_await process.waitForExit(std::chrono::hours(1));
    if (process.exitCode() != 0)
        throw TechnicianToolkitException(QStringLiteral("A elevação administrativa foi cancelada."));
}

} // namespace vyn
