#pragma once

#include "domain/technician_toolkit_report.h"
#include "features/technical_centre/technical_texts.h"
#include "services/scan/technical_process_runner.h"
#include "services/technician/technician_script_protocol.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vyn {

class TechnicianToolkitService;

// The workbench's work, each a coroutine that may throw.
struct WorkbenchJobs {
    using Test = std::function<QCoro::Task<TechnicianOperationResult>(TechnicalProgressCallback)>;
    using VolumeTest =
        std::function<QCoro::Task<TechnicianOperationResult>(TechnicianVolume, TechnicalProgressCallback)>;
    using Opener = std::function<QCoro::Task<void>()>;

    std::function<QCoro::Task<TechnicianToolkitReport>(TechnicalProgressCallback)> scan;
    Test network;
    Test securityQuick;
    Test memoryQuick;
    VolumeTest diskRead;
    VolumeTest diskScan;
    std::function<QCoro::Task<void>(OfficialDiagnosticOption, TechnicianManufacturerSnapshot)> openOfficial;
    Opener openMemoryDiagnostic;
    Opener relaunchAsAdministrator;

    // The service's operations; a triage or test still running when the jobs (and every copy of a job) go
    // ends at once, its child processes killed and its script folder deleted. The openers start programs
    // meant to outlive the program.
    static WorkbenchJobs fromService(const TechnicianToolkitService &service);
};

// The state of the technician's workbench: the triage, one keyed test at a time with its progress, the last
// result of every test and the openers. Becoming active starts the triage once while there is no report.
// `changed()` follows every change; `openFailed()` carries the notification of an opener that failed.
class WorkbenchController : public QObject {
    Q_OBJECT

public:
    explicit WorkbenchController(WorkbenchJobs jobs, QObject *parent = nullptr);

    const std::optional<TechnicianToolkitReport> &report() const { return report_; }
    bool isScanning() const { return scanning_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<QString> &runningKey() const { return runningKey_; }
    bool isTestRunning() const { return runningKey_.has_value(); }
    bool isBusy() const { return scanning_ || runningKey_.has_value(); }
    const TechnicalScanProgress &progress() const { return progress_; }
    const WorkbenchResults &results() const { return results_; }
    bool isActive() const { return active_; }

    void setActive(bool active);
    // The triage; does nothing while one runs.
    void scan();
    // Runs the test of `key` ("network", "security-quick", "memory-quick", "disk-read-<D>", "disk-scan-<D>",
    // the volume taken from the report); does nothing while a test runs or for an unknown key.
    void runTest(const QString &key);
    void openOfficialDiagnostic(const OfficialDiagnosticOption &option);
    void openWindowsMemoryDiagnostic();
    void relaunchAsAdministrator();
    // The workbench report text; empty without a report.
    QString reportText() const;

Q_SIGNALS:
    void changed();
    void openFailed(const QString &notification);

private:
    QCoro::Task<void> runScan();
    QCoro::Task<void> runOperation(QString key, QCoro::Task<TechnicianOperationResult> task);
    QCoro::Task<void> runOpener(QCoro::Task<void> task);
    TechnicalProgressCallback progressSink();
    std::optional<TechnicianVolume> volumeOf(const QString &drive) const;

    WorkbenchJobs jobs_;
    bool active_ = false;
    std::optional<TechnicianToolkitReport> report_;
    bool scanning_ = false;
    std::optional<QString> error_;
    std::optional<QString> runningKey_;
    TechnicalScanProgress progress_{0, QStringLiteral("Aguardando"), false};
    WorkbenchResults results_;
};

} // namespace vyn
