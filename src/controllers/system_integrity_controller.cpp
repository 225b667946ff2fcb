/*
 * Runs the integrity screen's work on top of a SystemIntegrityService, one job at a time: the
 * scan, the repair and the elevated restart. It reports every state change through changed().
 * jobsOf wraps the service in Jobs whose functions copy the service into free coroutines, so a
 * pending run keeps its own service. Each controller coroutine refuses to start while work_ is not
 * idle and records a QPointer to itself before its first wait. After a wait it returns without
 * touching members if the controller is gone. Failures are caught and stored as errorMessage_.
 */
#include "controllers/system_integrity_controller.h"

#include "controllers/failure_text.h"
#include "services/technician/system_integrity_service.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace vyn {

namespace {

// Each job holds its own copy of the service, so a run outlives the controller that started it.
QCoro::Task<SystemIntegrityReport> scanWith(SystemIntegrityService service, TechnicalProgressCallback onProgress) {
    const QPointer<const QObject> noAsker;
    // The service copy lives in this coroutine frame until the scan finishes; the null guard is
    // passed as the asking object.
    co_return co_await service.scan(std::move(onProgress), noAsker);
}

QCoro::Task<SystemRepairReport> repairWith(SystemIntegrityService service, TechnicalProgressCallback onProgress) {
    co_return co_await service.repairWindows(std::move(onProgress));
}

QCoro::Task<bool> administratorWith(SystemIntegrityService service) {
    co_return co_await service.isAdministrator();
}

QCoro::Task<void> relaunchWith(SystemIntegrityService service, QStringList arguments) {
    co_await service.relaunchAsAdministrator(std::move(arguments));
}

// Texts are made outside the coroutines (GCC cannot build a string literal's array in a coroutine frame).
TechnicalScanProgress stage(const char *text) {
    // Every stage starts at zero; fromUtf8 keeps the accented stage texts intact.
    return {0, QString::fromUtf8(text), false};
}

QStringList repairArguments() {
    return {SystemIntegrityService::systemRepairFlag()};
}

QString failure() {
    // Only meaningful inside a catch block, where current_exception refers to the exception being
    // handled.
    return failureText(std::current_exception(), FailureTextForm::typed);
}

} // namespace

ElevationStep elevationStep(bool elevated, bool startedByFlag) {
    if (elevated)
        return ElevationStep::proceed;
    // Worked cases: elevated gives proceed whatever the flag; not elevated and started by the flag
    // gives waitForUser; not elevated otherwise gives relaunch.
    return startedByFlag ? ElevationStep::waitForUser : ElevationStep::relaunch;
}

QString administratorNotice(const QString &flag) {
    // Any flag other than the general diagnostic flag gets the repair notice.
    if (flag == SystemIntegrityService::generalDiagnosticFlag())
        return QStringLiteral("O teste geral exige permissão de administrador. Reabra o VYN Core pelo botão do "
                              "teste geral.");
    return QStringLiteral("O reparo exige permissão de administrador. Reabra o VYN Core pelo botão de reparo.");
}

SystemIntegrityController::Jobs SystemIntegrityController::jobsOf(const SystemIntegrityService &service,
                                                                  std::function<void(int)> exitProgram) {
    // Each lambda captures its own copy of service and copies it again into the coroutine it
    // starts.
    return {[service](TechnicalProgressCallback onProgress) { return scanWith(service, std::move(onProgress)); },
            [service](TechnicalProgressCallback onProgress) { return repairWith(service, std::move(onProgress)); },
            [service] { return administratorWith(service); },
            [service](QStringList arguments) { return relaunchWith(service, std::move(arguments)); },
            std::move(exitProgram)};
}

SystemIntegrityController::SystemIntegrityController(Jobs jobs, QObject *parent)
    : QObject(parent)
    , jobs_(std::move(jobs)) {}

void SystemIntegrityController::begin(SystemIntegrityWork work, TechnicalScanProgress progress) {
    // Reports are not cleared: the previous scan and repair reports stay visible until a run
    // replaces them.
    work_ = work;
    repairRelaunch_ = false;
    errorMessage_.reset();
    progress_ = std::move(progress);
    Q_EMIT changed();
}

TechnicalProgressCallback SystemIntegrityController::progressSink() {
    return [self = QPointer<SystemIntegrityController>(this)](const TechnicalScanProgress &progress) {
        // Drops progress that arrives after the controller is destroyed or after the work has
        // returned to idle.
        if (!self || !self->isBusy())
            return;
        self->progress_ = progress;
        Q_EMIT self->changed();
    };
}

QCoro::Task<void> SystemIntegrityController::scan() {
    // A call while busy returns at once without emitting changed().
    if (isBusy())
        co_return;
    begin(SystemIntegrityWork::scanning, stage("Preparando análise"));
    const QPointer<SystemIntegrityController> self(this);
    std::optional<SystemIntegrityReport> report;
    std::optional<QString> error;
    try {
        const TechnicalProgressCallback sink = progressSink();
        report = co_await jobs_.scan(sink);
    } catch (...) {
        error = failure();
    }
    // The controller may have been destroyed during the scan; members must not be touched then.
    if (!self)
        co_return;
    // A failed scan keeps the previous report; on success errorMessage_ becomes empty because
    // error stayed unset.
    if (report)
        report_ = std::move(report);
    errorMessage_ = std::move(error);
    work_ = SystemIntegrityWork::idle;
    Q_EMIT changed();
}

QCoro::Task<void> SystemIntegrityController::repair(bool startedByFlag) {
    if (isBusy())
        co_return;
    begin(SystemIntegrityWork::repairing, stage("Verificando permissão administrativa"));
    const QPointer<SystemIntegrityController> self(this);
    // Copied now: the controller may be gone after any wait.
    const Jobs jobs = jobs_;
    std::optional<QString> error;
    try {
        const bool elevated = co_await jobs.isAdministrator();
        if (!self)
            co_return;
        const ElevationStep step = elevationStep(elevated, startedByFlag);
        if (step == ElevationStep::waitForUser) {
            // Shows the notice and falls through to idle instead of starting another copy.
            error = administratorNotice(SystemIntegrityService::systemRepairFlag());
        } else if (step == ElevationStep::relaunch) {
            work_ = SystemIntegrityWork::relaunching;
            // Keeps isRepairing() true while the elevation prompt is pending.
            repairRelaunch_ = true;
            progress_ = stage("Aguardando autorização do Windows");
            Q_EMIT changed();
            const QStringList arguments = repairArguments();
            co_await jobs.relaunch(arguments);
            // Reached only if relaunch did not throw; a refusal lands in the catch below and the
            // screen returns to idle. Uses the local jobs copy because this path does not check
            // self.
            jobs.exitProgram(0);
            co_return;
        } else {
            const TechnicalProgressCallback sink = progressSink();
            SystemRepairReport report = co_await jobs.repair(sink);
            if (!self)
                co_return;
            // The repair report is replaced only when the repair completes; a throw keeps the
            // previous one.
            repairReport_ = std::move(report);
        }
    } catch (...) {
        error = failure();
    }
    if (!self)
        co_return;
    errorMessage_ = std::move(error);
    work_ = SystemIntegrityWork::idle;
    repairRelaunch_ = false;
    Q_EMIT changed();
}

QCoro::Task<void> SystemIntegrityController::relaunchAsAdministrator() {
    if (isBusy())
        co_return;
    // Does not go through begin(), so progress_ keeps its last value.
    work_ = SystemIntegrityWork::relaunching;
    repairRelaunch_ = false;
    errorMessage_.reset();
    Q_EMIT changed();
    const QPointer<SystemIntegrityController> self(this);
    const Jobs jobs = jobs_;
    std::optional<QString> error;
    try {
        const QStringList noArguments;
        // An empty argument list starts the copy without any flow flag.
        co_await jobs.relaunch(noArguments);
        jobs.exitProgram(0);
        co_return;
    } catch (...) {
        error = failure();
    }
    if (!self)
        co_return;
    errorMessage_ = std::move(error);
    work_ = SystemIntegrityWork::idle;
    Q_EMIT changed();
}

} // namespace vyn
