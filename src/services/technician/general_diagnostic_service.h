#pragma once

#include "domain/driver_diagnostic_report.h"
#include "domain/technical_machine_report.h"
#include "domain/technician_toolkit_report.h"
#include "services/technician/driver_diagnostics_service.h"
#include "services/technician/general_diagnostic_report.h"
#include "services/technician/system_integrity_service.h"
#include "services/technician/technical_machine_service.h"
#include "services/technician/technician_toolkit_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace vyn {

// The technician services one general diagnosis runs; the defaults are the program's, with their time-outs.
struct GeneralDiagnosticParts {
    TechnicalMachineService machineService;
    SystemIntegrityService integrityService;
    DriverDiagnosticsService driverService;
    TechnicianToolkitService toolkitService;
};

// The one-button diagnosis: machine inventory, Windows integrity, drivers (without the Windows Update
// search), the workbench triage, then the structure scan of every volume, the read test of every volume, the
// quick memory test, the threat scan and the network test, one after the other under one progress bar. Each
// outcome becomes one step result; a step that fails is recorded as `failed` and the next one starts.
//
// A constant value: it holds only its services, and one run lives in its own call, on the event loop.
class GeneralDiagnosticService {
public:
    using ProgressCallback = std::function<void(const GeneralDiagnosticProgress &)>;
    using StepCallback = std::function<void(const GeneralDiagnosticStepResult &)>;

    GeneralDiagnosticService() = default;
    explicit GeneralDiagnosticService(GeneralDiagnosticParts parts)
        : parts_(std::move(parts)) {}

    const GeneralDiagnosticParts &parts() const { return parts_; }
    // The inventory (35 s), the integrity check (1,500 s and 2,700 s), the drivers (600 s) and the workbench
    // (25 s and 1,800 s) that one run goes through.
    const TechnicalMachineService &machineService() const { return parts_.machineService; }
    const SystemIntegrityService &integrityService() const { return parts_.integrityService; }
    const DriverDiagnosticsService &driverService() const { return parts_.driverService; }
    const TechnicianToolkitService &toolkitService() const { return parts_.toolkitService; }
    // The size of the quick memory test step, in megabytes: the size the workbench's quick test reserves.
    static constexpr int memoryTestMegabytes() { return 128; }

    // Runs the whole diagnosis. `onProgress` (may be empty) gets every position of the bar: per step its
    // start, the part's own progress mapped into the step's band, and its end (title + " concluído", or
    // title + " não concluído; continuando" for a failed step); 100 "Análise geral concluída" with key
    // "complete" last. `onStep` (may be empty) gets each step as soon as it ended, before its end position.
    // Never fails because of a step. With `cancelWith`, every step's scripts and the memory worker are tied to
    // that object: once it is destroyed the running step ends at once (its process tree killed), no later
    // step starts, nothing more is told, and the run fails with CancelledError.
    QCoro::Task<GeneralDiagnosticReport> run(ProgressCallback onProgress, StepCallback onStep,
                                             QPointer<const QObject> cancelWith = {}) const;

    // The bands of the operations after the triage, which share 60 → 100: with share = 40 / n the k-th starts
    // at 60 + round(k × share) and ends at 60 + round((k + 1) × share), the last at 100 (half away from zero).
    static QList<std::pair<int, int>> sharedBands(int operations);
    // A part's progress percent placed in the band start → end, clamped to it.
    static int bandPercent(int start, int end, int partPercent);

    // The step builders: each turns one part's result into a step result.
    static GeneralDiagnosticStepResult machineStep(const TechnicalMachineReport &report);
    static GeneralDiagnosticStepResult integrityStep(const SystemIntegrityReport &report);
    static GeneralDiagnosticStepResult driverStep(const DriverDiagnosticReport &report);
    static GeneralDiagnosticStepResult toolkitStep(const TechnicianToolkitReport &report);
    static GeneralDiagnosticStepResult operationStep(const TechnicianOperationResult &result);
    // The step that stands for a failed operation: its title, `failed`, the fixed sentence and the error's
    // text form as details.
    static GeneralDiagnosticStepResult failedStep(const QString &title, const QString &errorText);

    // The text form of an error a part raised, as the technician screens write failures: the message of the
    // technician exceptions, "TimeoutException: " and the message for a time-out, "ProcessException: " and
    // the message for a PowerShell that could not start, and so on.
    static QString errorText(const std::exception_ptr &error);

private:
    GeneralDiagnosticParts parts_;
};

} // namespace vyn
