/*
 * Runs the workbench's asynchronous work and keeps its state. fromService wraps each
 * TechnicianToolkitService operation into a job; every job holds its own copy of the service, and
 * the triage and tests are bound to an asker through platform::boundToAsker. scan and runTest set
 * their busy flag and a starting progress, emit changed, and hand the coroutine to runScan or
 * runOperation. Those await it, turn any exception into text with technicianFailureText, store the
 * report, result or error, clear the flag and emit changed again. Openers go through runOpener,
 * which reports only failures, through openFailed.
 */
#include "features/technical_centre/workbench_controller.h"

#include "features/technical_centre/technician_failure_text.h"
#include "platform/process_tree.h"
#include "services/technician/technician_toolkit_service.h"

#include <QPointer>

namespace vyn {

namespace {

using Service = TechnicianToolkitService;
using Result = QCoro::Task<TechnicianOperationResult>;

using Asker = QPointer<const QObject>;

// The service is copied into each coroutine frame, so a job outlives the function object that started it; the
// asker ends the job's script (or the memory worker) once that function object and its copies are gone.
QCoro::Task<TechnicianToolkitReport> scanWith(Service service, TechnicalProgressCallback onProgress, Asker asker) {
    co_return co_await service.scan(std::move(onProgress), std::move(asker));
}

// Method is a pointer to a service member that takes a progress callback and an asker. It is
// invoked on the copy held by this coroutine's frame.
template <auto Method> Result testWith(Service service, TechnicalProgressCallback onProgress, Asker asker) {
    co_return co_await (service.*Method)(std::move(onProgress), std::move(asker));
}

// The same as testWith, for service members that also take the volume to work on.
template <auto Method>
Result volumeTestWith(Service service, TechnicianVolume volume, TechnicalProgressCallback onProgress, Asker asker) {
    co_return co_await (service.*Method)(std::move(volume), std::move(onProgress), std::move(asker));
}

// The lambda captures the service by value. The resulting Test takes only the progress callback,
// and boundToAsker supplies the asker.
template <auto Method> WorkbenchJobs::Test boundTest(const Service &service) {
    return platform::boundToAsker<Result(TechnicalProgressCallback)>(
        [service](TechnicalProgressCallback onProgress, Asker asker) {
            return testWith<Method>(service, std::move(onProgress), std::move(asker));
        });
}

// The resulting VolumeTest takes the volume and the progress callback; the asker is again supplied
// by boundToAsker.
template <auto Method> WorkbenchJobs::VolumeTest boundVolumeTest(const Service &service) {
    return platform::boundToAsker<Result(TechnicianVolume, TechnicalProgressCallback)>(
        [service](TechnicianVolume volume, TechnicalProgressCallback onProgress, Asker asker) {
            return volumeTestWith<Method>(service, std::move(volume), std::move(onProgress), std::move(asker));
        });
}

// Openers are not given an asker, so whatever they start is not ended along with the jobs.
template <auto Method> QCoro::Task<void> openWith(Service service) {
    co_await (service.*Method)();
}

QCoro::Task<void> openOfficialWith(Service service, OfficialDiagnosticOption option,
                                   TechnicianManufacturerSnapshot manufacturer) {
    co_await service.openOfficialDiagnostic(std::move(option), std::move(manufacturer));
}

} // namespace

// The service is passed by const reference, but every job copies it, so the jobs do not depend on
// the caller's service object.
WorkbenchJobs WorkbenchJobs::fromService(const TechnicianToolkitService &service) {
    WorkbenchJobs jobs;
    // Each job is bound to the jobs' owner, the workbench: a triage or test still running when it goes ends at
    // once, its child processes killed.
    jobs.scan = platform::boundToAsker<QCoro::Task<TechnicianToolkitReport>(TechnicalProgressCallback)>(
        [service](TechnicalProgressCallback onProgress, Asker asker) {
            return scanWith(service, std::move(onProgress), std::move(asker));
        });
    jobs.network = boundTest<&Service::runNetworkTest>(service);
    jobs.securityQuick = boundTest<&Service::runDefenderQuickScan>(service);
    jobs.memoryQuick = boundTest<&Service::runQuickMemoryTest>(service);
    jobs.diskRead = boundVolumeTest<&Service::runDiskReadBenchmark>(service);
    jobs.diskScan = boundVolumeTest<&Service::runVolumeScan>(service);
    jobs.openOfficial = [service](OfficialDiagnosticOption option, TechnicianManufacturerSnapshot manufacturer) {
        return openOfficialWith(service, std::move(option), std::move(manufacturer));
    };
    jobs.openMemoryDiagnostic = [service] { return openWith<&Service::openWindowsMemoryDiagnostic>(service); };
    jobs.relaunchAsAdministrator = [service] { return openWith<&Service::relaunchAsAdministrator>(service); };
    return jobs;
}

WorkbenchController::WorkbenchController(WorkbenchJobs jobs, QObject *parent)
    : QObject(parent)
    , jobs_(std::move(jobs)) {}

void WorkbenchController::setActive(bool active) {
    // Only a transition from inactive to active counts. Calling setActive(true) twice starts at
    // most one triage, and turning active again after a report exists does not rescan.
    const bool turnedOn = active && !active_;
    active_ = active;
    if (turnedOn && !report_ && !scanning_)
        scan();
}

TechnicalProgressCallback WorkbenchController::progressSink() {
    // A progress callback that fires after the controller is destroyed is dropped instead of
    // writing to freed state.
    QPointer<WorkbenchController> self(this);
    return [self](const TechnicalScanProgress &progress) {
        if (!self)
            return;
        self->progress_ = progress;
        Q_EMIT self->changed();
    };
}

void WorkbenchController::scan() {
    if (scanning_)
        return;
    scanning_ = true;
    // A new triage clears the previous error and starts its progress at 1 percent with a preparing
    // stage.
    error_.reset();
    progress_ = {1, QStringLiteral("Preparando bancada técnica"), false};
    Q_EMIT changed();
    runScan();
}

QCoro::Task<void> WorkbenchController::runScan() {
    // self is taken before the first suspension, so after the await the code can tell whether the
    // controller still exists.
    QPointer<WorkbenchController> self(this);
    std::optional<TechnicianToolkitReport> report;
    std::optional<QString> failure;
    try {
        const TechnicalProgressCallback sink = progressSink();
        report = co_await jobs_.scan(sink);
    } catch (...) {
        failure = technicianFailureText(std::current_exception());
    }
    // If the controller was destroyed during the triage, no member is touched.
    if (!self)
        co_return;
    // Only a successful triage replaces report_. A failed rescan keeps the earlier report and adds
    // the error.
    if (report)
        report_ = std::move(report);
    if (failure)
        error_ = std::move(failure);
    scanning_ = false;
    Q_EMIT changed();
}

// Matches driveLetter by exact string in the report's volume order. Without a report, or when no
// volume matches, it returns nullopt.
std::optional<TechnicianVolume> WorkbenchController::volumeOf(const QString &drive) const {
    if (!report_)
        return std::nullopt;
    for (const TechnicianVolume &volume : report_->volumes)
        if (volume.driveLetter == drive)
            return volume;
    return std::nullopt;
}

void WorkbenchController::runTest(const QString &key) {
    // Only runningKey_ is checked here, so a test can start while a triage is running. A second
    // test cannot start while one is running.
    if (runningKey_)
        return;
    const QString diskRead = QStringLiteral("disk-read-");
    const QString diskScan = QStringLiteral("disk-scan-");
    std::function<Result(TechnicalProgressCallback)> action;
    if (key == QLatin1String("network")) {
        action = jobs_.network;
    } else if (key == QLatin1String("security-quick")) {
        action = jobs_.securityQuick;
    } else if (key == QLatin1String("memory-quick")) {
        action = jobs_.memoryQuick;
    } else if (key.startsWith(diskRead) || key.startsWith(diskScan)) {
        const bool reading = key.startsWith(diskRead);
        // Both prefixes are ten characters long, so mid(diskRead.size()) yields the drive for
        // either one. For example, "disk-scan-X" gives "X".
        const std::optional<TechnicianVolume> volume = volumeOf(key.mid(diskRead.size()));
        // A drive that is not in the report leaves every piece of state unchanged.
        if (!volume)
            return;
        auto test = reading ? jobs_.diskRead : jobs_.diskScan;
        // The volume is copied into the closure, so the test runs on that snapshot even if report_
        // is replaced later.
        action = [test, volume = *volume](TechnicalProgressCallback onProgress) { return test(volume, std::move(onProgress)); };
    }
    // An unknown key leaves action empty, so nothing changes and changed is not emitted.
    if (!action)
        return;
    runningKey_ = key;
    error_.reset();
    progress_ = {1, QStringLiteral("Preparando teste"), false};
    Q_EMIT changed();
    // The job starts here with a fresh progress sink. runOperation then awaits it under the same
    // key that runningKey_ holds.
    runOperation(key, action(progressSink()));
}

QCoro::Task<void> WorkbenchController::runOperation(QString key, QCoro::Task<TechnicianOperationResult> task) {
    QPointer<WorkbenchController> self(this);
    std::optional<TechnicianOperationResult> result;
    std::optional<QString> failure;
    try {
        result = co_await std::move(task);
    } catch (...) {
        failure = technicianFailureText(std::current_exception());
    }
    if (!self)
        co_return;
    // Only success stores a result under key. A failure keeps any earlier result for that key and
    // sets error_.
    if (result)
        storeWorkbenchResult(results_, key, std::move(*result));
    if (failure)
        error_ = std::move(failure);
    runningKey_.reset();
    Q_EMIT changed();
}

// Openers do not touch the busy flags or the error, and they never emit changed. A failure
// surfaces only as an openFailed notification.
QCoro::Task<void> WorkbenchController::runOpener(QCoro::Task<void> task) {
    QPointer<WorkbenchController> self(this);
    std::optional<QString> failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = technicianFailureText(std::current_exception());
    }
    if (self && failure)
        Q_EMIT self->openFailed(QStringLiteral("Não foi possível abrir: ") + *failure);
}

void WorkbenchController::openOfficialDiagnostic(const OfficialDiagnosticOption &option) {
    // Without a report, a default-constructed manufacturer snapshot is passed instead.
    runOpener(jobs_.openOfficial(option, report_ ? report_->manufacturer : TechnicianManufacturerSnapshot{}));
}

void WorkbenchController::openWindowsMemoryDiagnostic() {
    runOpener(jobs_.openMemoryDiagnostic());
}

void WorkbenchController::relaunchAsAdministrator() {
    runOpener(jobs_.relaunchAsAdministrator());
}

QString WorkbenchController::reportText() const {
    // Returns an empty string when there is no report. Otherwise the text combines the report with
    // every stored test result.
    return report_ ? workbenchReportText(*report_, results_) : QString();
}

} // namespace vyn
