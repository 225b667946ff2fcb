#include "services/technician/general_diagnostic_service.h"

#include "domain/errors.h"
#include "domain/hardware_inventory.h"
#include "platform/process_tree.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace vyn {

namespace {

using Status = GeneralDiagnosticStatus;

QString yesNo(bool value) {
    return value ? QStringLiteral("sim") : QStringLiteral("não");
}

// What one run keeps while it goes: the caller's callbacks, the steps ended so far and the asker the run is
// tied to, when it has one.
struct RunState {
    GeneralDiagnosticService::ProgressCallback onProgress;
    GeneralDiagnosticService::StepCallback onStep;
    QList<GeneralDiagnosticStepResult> steps;
    QPointer<const QObject> asker;
    bool bound = false;

    // A step that would start after the asker went is given up before it starts anything.
    void endIfAskerGone() const {
        if (bound && !asker)
            throw CancelledError();
    }

    void progress(int percent, const QString &stage, const QString &stepId, bool estimated) const {
        if (onProgress)
            onProgress(GeneralDiagnosticProgress{percent, stage, stepId, estimated});
    }
};

// One step: its start position, the part's progress mapped into the band start → end, then the step result
// (the builder's, or a failed step for any error of the operation or the builder) and its end position. The
// part's result is handed back, none for a failed step. A step given up because the asker went is no failed
// step: the CancelledError ends the run.
template <typename Result, typename Operation, typename Builder>
QCoro::Task<std::optional<Result>> execute(RunState &state, QString stepId, QString title, int start, int end,
                                           Operation operation, Builder builder) {
    state.endIfAskerGone();
    state.progress(start, title, stepId, false);
    // A part that spoke after its step ended would move the bar backwards: only its own band listens.
    const auto listening = std::make_shared<bool>(true);
    const TechnicalProgressCallback adapter = [&state, listening, stepId, title, start,
                                               end](const TechnicalScanProgress &progress) {
        if (!*listening)
            return;
        state.progress(GeneralDiagnosticService::bandPercent(start, end, progress.percent),
                       title + QStringLiteral(" · ") + progress.stage, stepId, progress.estimated);
    };

    std::optional<Result> result;
    std::optional<GeneralDiagnosticStepResult> step;
    try {
        result.emplace(co_await operation(adapter));
        step = builder(*result);
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        result.reset();
        step = GeneralDiagnosticService::failedStep(title,
                                                    GeneralDiagnosticService::errorText(std::current_exception()));
    }
    *listening = false;
    const bool succeeded = result.has_value();
    state.steps.append(*step);
    if (state.onStep)
        state.onStep(*step);
    state.progress(end,
                   title + (succeeded ? QStringLiteral(" concluído") : QStringLiteral(" não concluído; continuando")),
                   stepId, false);
    co_return result;
}

// One test of the workbench in the shared band.
struct ToolkitOperation {
    QString stepId;
    QString title;
    std::function<QCoro::Task<TechnicianOperationResult>(TechnicalProgressCallback)> run;
};

Status fromSeverity(TechnicalFindingSeverity severity) {
    switch (severity) {
    case TechnicalFindingSeverity::healthy:
        return Status::healthy;
    case TechnicalFindingSeverity::attention:
        return Status::attention;
    case TechnicalFindingSeverity::critical:
        return Status::critical;
    }
    return Status::attention;
}

Status fromDiagnosticStatus(TechnicianDiagnosticStatus status) {
    switch (status) {
    case TechnicianDiagnosticStatus::healthy:
        return Status::healthy;
    case TechnicianDiagnosticStatus::attention:
        return Status::attention;
    case TechnicianDiagnosticStatus::critical:
        return Status::critical;
    case TechnicianDiagnosticStatus::unavailable:
        return Status::unavailable;
    }
    return Status::unavailable;
}

} // namespace

QList<std::pair<int, int>> GeneralDiagnosticService::sharedBands(int operations) {
    QList<std::pair<int, int>> bands;
    if (operations <= 0)
        return bands;
    const double share = 40.0 / operations;
    for (int k = 0; k < operations; ++k) {
        const int start = 60 + static_cast<int>(std::lround(k * share));
        const int end = k == operations - 1 ? 100 : 60 + static_cast<int>(std::lround((k + 1) * share));
        bands.append({start, end});
    }
    return bands;
}

int GeneralDiagnosticService::bandPercent(int start, int end, int partPercent) {
    const int mapped =
        start + static_cast<int>(std::lround((end - start) * static_cast<double>(partPercent) / 100.0));
    return std::clamp(mapped, start, end);
}

QString GeneralDiagnosticService::errorText(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutException &failure) {
        return failure.textForm();
    } catch (const FileSystemError &failure) {
        return failure.textForm();
    } catch (const FormatError &failure) {
        return QStringLiteral("FormatException: ") + failure.message();
    } catch (const platform::ProcessStartError &failure) {
        return QStringLiteral("ProcessException: ") + failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("Falha desconhecida.");
    }
}

GeneralDiagnosticStepResult GeneralDiagnosticService::failedStep(const QString &title, const QString &errorText) {
    return {title, Status::failed, QStringLiteral("Esta etapa falhou, mas as próximas foram mantidas."), errorText,
            {}};
}

GeneralDiagnosticStepResult GeneralDiagnosticService::machineStep(const TechnicalMachineReport &report) {
    const int events = report.stability.eventCount();
    return {QStringLiteral("Inventário completo da máquina"),
            fromSeverity(report.overallSeverity()),
            QString::number(report.informationCount()) + QStringLiteral(" informações e ") +
                QString::number(report.disks.size()) +
                QStringLiteral(" unidade(s) física(s) foram identificadas."),
            report.toText(),
            {{QStringLiteral("Informações"), QString::number(report.informationCount())},
             {QStringLiteral("Alertas de disco"), QString::number(report.diskWarnings())},
             {QStringLiteral("Eventos"), QString::number(events)}}};
}

GeneralDiagnosticStepResult GeneralDiagnosticService::integrityStep(const SystemIntegrityReport &report) {
    const auto any = [&report](std::initializer_list<IntegrityCheckStatus> statuses) {
        return std::any_of(report.checks.begin(), report.checks.end(), [&statuses](const auto &check) {
            return std::find(statuses.begin(), statuses.end(), check.status) != statuses.end();
        });
    };
    Status status = Status::healthy;
    if (any({IntegrityCheckStatus::error}))
        status = Status::critical;
    else if (any({IntegrityCheckStatus::attention, IntegrityCheckStatus::unavailable}))
        status = Status::attention;
    QStringList lines;
    for (const IntegrityCheckResult &check : report.checks)
        lines.append(check.title + QStringLiteral(": ") + check.summary);
    return {QStringLiteral("Integridade do Windows"),
            status,
            report.isHealthy() ? QStringLiteral("As verificações concluídas não encontraram corrupção.")
                               : QStringLiteral("Há resultados que precisam de revisão técnica."),
            lines.join(QLatin1Char('\n')),
            {{QStringLiteral("Verificações"), QString::number(report.checks.size())},
             {QStringLiteral("Administrador"), yesNo(report.isAdministrator)}}};
}

GeneralDiagnosticStepResult GeneralDiagnosticService::driverStep(const DriverDiagnosticReport &report) {
    const QList<InstalledDriverInfo> missing = report.missingDrivers();
    const QList<InstalledDriverInfo> problems = report.problemDevices();
    const bool needsAttention = report.needsAttention();
    const qsizetype offered = report.offeredUpdates().size();
    const qsizetype networkReview = report.networkReviewDrivers().size();

    Status status = Status::healthy;
    if (!missing.isEmpty() || !problems.isEmpty())
        status = Status::critical;
    else if (needsAttention || (report.includeOnlineUpdates && report.updateError))
        status = Status::attention;

    QString summary;
    if (!missing.isEmpty())
        summary = QString::number(missing.size()) + QStringLiteral(" dispositivo(s) estão sem driver instalado.");
    else if (!problems.isEmpty())
        summary = QString::number(problems.size()) + QStringLiteral(" dispositivo(s) têm erro informado pelo Windows.");
    else if (needsAttention)
        summary = QString::number(report.generalReviewDrivers().size()) + QStringLiteral(" driver(s) pedem revisão.");
    else
        summary = QStringLiteral("Nenhum problema obrigatório de driver foi identificado.");

    QStringList lines = {QStringLiteral("Drivers inventariados: ") + QString::number(report.drivers.size()),
                         QStringLiteral("Dispositivos sem driver: ") + QString::number(missing.size())};
    for (const InstalledDriverInfo &device : missing.mid(0, 12)) {
        const QString deviceClass = device.deviceClass.trimmed().isEmpty() ? QStringLiteral("classe não informada")
                                                                            : device.deviceClass;
        lines.append(QStringLiteral("  • ") + device.deviceName + QStringLiteral(" · ") + deviceClass +
                     QStringLiteral(" · ") + device.problemDescription());
    }
    if (!report.includeOnlineUpdates)
        lines.append(QStringLiteral("Windows Update: consulta online não incluída na análise geral rápida."));
    lines.append(QStringLiteral("Atualizações oferecidas: ") + QString::number(offered));
    lines.append(QStringLiteral("Candidatos opcionais: ") +
                 QString::number(report.optionalCatalogCandidates().size()));
    lines.append(QStringLiteral("Drivers de rede em revisão: ") + QString::number(networkReview));
    if (report.updateError)
        lines.append(QStringLiteral("Windows Update: ") + *report.updateError);

    return {QStringLiteral("Drivers e dispositivos"),
            status,
            summary,
            lines.join(QLatin1Char('\n')),
            {{QStringLiteral("Saúde"), QString::number(report.healthScore()) + QStringLiteral("%")},
             {QStringLiteral("Inventariados"), QString::number(report.drivers.size())},
             {QStringLiteral("Sem driver"), QString::number(missing.size())},
             {QStringLiteral("Com erro"), QString::number(problems.size())},
             {QStringLiteral("Updates oferecidos"), QString::number(offered)},
             {QStringLiteral("Consulta online"),
              report.includeOnlineUpdates ? QStringLiteral("sim") : QStringLiteral("não incluída")},
             {QStringLiteral("Rede em revisão"), QString::number(networkReview)}}};
}

GeneralDiagnosticStepResult GeneralDiagnosticService::toolkitStep(const TechnicianToolkitReport &report) {
    const TechnicianMemorySnapshot &memory = report.memory;
    const TechnicianSecuritySnapshot &security = report.security;
    Status status = Status::healthy;
    if (security.activeThreats > 0 || (memory.lastTestFound && memory.badPages && *memory.badPages > 0))
        status = Status::critical;
    else if (report.volumes.isEmpty() || memory.moduleCount == 0 || report.networkAdapters.isEmpty())
        status = Status::attention;
    else if (memory.lastTestFound && !memory.badPages)
        status = Status::attention;
    else if (security.defenderAvailable &&
             (!security.antivirusEnabled || !security.realTimeProtectionEnabled ||
              !security.behaviorMonitorEnabled || security.signatureAgeDays.value_or(999) > 7))
        status = Status::attention;

    return {QStringLiteral("Triagem da bancada"),
            status,
            QString::number(report.volumes.size()) + QStringLiteral(" volume(s), ") +
                QString::number(memory.moduleCount) + QStringLiteral(" módulo(s) de RAM e ") +
                QString::number(report.networkAdapters.size()) + QStringLiteral(" rede(s) ativa(s)."),
            QStringLiteral("Fabricante: ") + report.manufacturer.manufacturer + QStringLiteral(" · modelo: ") +
                report.manufacturer.model,
            {{QStringLiteral("Administrador"), yesNo(report.isAdministrator)},
             {QStringLiteral("Volumes"), QString::number(report.volumes.size())},
             {QStringLiteral("RAM"), memorySizeText(memory.totalBytes)}}};
}

GeneralDiagnosticStepResult GeneralDiagnosticService::operationStep(const TechnicianOperationResult &result) {
    return {result.title, fromDiagnosticStatus(result.status), result.summary, result.details, result.metrics};
}

QCoro::Task<GeneralDiagnosticReport> GeneralDiagnosticService::run(ProgressCallback onProgress, StepCallback onStep,
                                                                   QPointer<const QObject> cancelWith) const {
    // The run owns its copy: the service value may go away while the run goes on.
    const GeneralDiagnosticParts parts = parts_;
    RunState state{std::move(onProgress), std::move(onStep), {}, cancelWith, !cancelWith.isNull()};

    // The steps hold the asker by reference, which lives in this frame for the whole run: GCC 12 destroys a
    // lambda temporary of an awaited call twice when a capture of it has a destructor of its own. The step
    // texts are named for the same reason.
    const QString machineId = QStringLiteral("machine");
    const QString machineTitle = QStringLiteral("Inventário completo da máquina");
    const QString integrityId = QStringLiteral("integrity");
    const QString integrityTitle = QStringLiteral("Integridade do Windows");
    const QString driversId = QStringLiteral("drivers");
    const QString driversTitle = QStringLiteral("Drivers e dispositivos");
    const QString triageId = QStringLiteral("triage");
    const QString triageTitle = QStringLiteral("Triagem da bancada");
    const std::optional<TechnicalMachineReport> machine = co_await execute<TechnicalMachineReport>(
        state, machineId, machineTitle, 0, 12,
        [&parts, &cancelWith](TechnicalProgressCallback progress) {
            return parts.machineService.scan(std::move(progress), cancelWith);
        },
        &machineStep);
    co_await execute<SystemIntegrityReport>(
        state, integrityId, integrityTitle, 12, 32,
        [&parts, &cancelWith](TechnicalProgressCallback progress) {
            return parts.integrityService.scan(std::move(progress), cancelWith);
        },
        &integrityStep);
    co_await execute<DriverDiagnosticReport>(
        state, driversId, driversTitle, 32, 52,
        [&parts, &cancelWith](TechnicalProgressCallback progress) {
            return parts.driverService.scan(std::move(progress), false, cancelWith);
        },
        &driverStep);
    const std::optional<TechnicianToolkitReport> triage = co_await execute<TechnicianToolkitReport>(
        state, triageId, triageTitle, 52, 60,
        [&parts, &cancelWith](TechnicalProgressCallback progress) {
            return parts.toolkitService.scan(std::move(progress), cancelWith);
        },
        &toolkitStep);

    const TechnicianToolkitService &toolkit = parts.toolkitService;
    const QList<TechnicianVolume> volumes = triage ? triage->volumes : QList<TechnicianVolume>();
    QList<ToolkitOperation> operations;
    for (const TechnicianVolume &volume : volumes)
        operations.append({QStringLiteral("disk-scan-") + volume.driveLetter,
                           QStringLiteral("Estrutura do volume ") + volume.driveLetter,
                           [&toolkit, volume, &cancelWith](TechnicalProgressCallback progress) {
                               return toolkit.runVolumeScan(volume, std::move(progress), cancelWith);
                           }});
    for (const TechnicianVolume &volume : volumes)
        operations.append({QStringLiteral("disk-read-") + volume.driveLetter,
                           QStringLiteral("Leitura do volume ") + volume.driveLetter,
                           [&toolkit, volume, &cancelWith](TechnicalProgressCallback progress) {
                               return toolkit.runDiskReadBenchmark(volume, std::move(progress), cancelWith);
                           }});
    operations.append({QStringLiteral("memory-quick"), QStringLiteral("Teste rápido de memória RAM"),
                       [&toolkit, &cancelWith](TechnicalProgressCallback progress) {
                           return toolkit.runQuickMemoryTest(std::move(progress), cancelWith);
                       }});
    operations.append({QStringLiteral("security-quick"), QStringLiteral("Verificação rápida de ameaças"),
                       [&toolkit, &cancelWith](TechnicalProgressCallback progress) {
                           return toolkit.runDefenderQuickScan(std::move(progress), cancelWith);
                       }});
    operations.append({QStringLiteral("network"), QStringLiteral("Conectividade e internet"),
                       [&toolkit, &cancelWith](TechnicalProgressCallback progress) {
                           return toolkit.runNetworkTest(std::move(progress), cancelWith);
                       }});

    const QList<std::pair<int, int>> bands = sharedBands(static_cast<int>(operations.size()));
    for (qsizetype k = 0; k < operations.size(); ++k)
        co_await execute<TechnicianOperationResult>(state, operations[k].stepId, operations[k].title,
                                                    bands[k].first, bands[k].second, operations[k].run,
                                                    &operationStep);

    state.progress(100, QStringLiteral("Análise geral concluída"), QStringLiteral("complete"), false);
    co_return GeneralDiagnosticReport(machine, state.steps);
}

} // namespace vyn
