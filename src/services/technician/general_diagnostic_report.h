#pragma once

// The records of the general diagnosis: one progress value of the whole run, the result of one step and the
// finished report.

#include "domain/technical_machine_report.h"
#include "domain/technician_toolkit_report.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vyn {

// The verdict of one step, in this order. `failed`: the step's operation raised an error; the other four
// mirror the statuses of the parts run.
enum class GeneralDiagnosticStatus { healthy, attention, critical, unavailable, failed };

// One position of the run's single progress bar.
struct GeneralDiagnosticProgress {
    int percent = 0; // 0 to 100, over the whole run
    QString stage;   // shown after the percentage
    // The key of the running step ("machine", "integrity", "drivers", "triage", "disk-scan-C:",
    // "disk-read-C:", "memory-quick", "security-quick", "network"), "complete" at the end.
    QString stepId;
    bool estimated = false; // taken over from the running operation's progress

    bool operator==(const GeneralDiagnosticProgress &) const = default;
};

// The outcome of one step of the run.
struct GeneralDiagnosticStepResult {
    QString title;
    GeneralDiagnosticStatus status = GeneralDiagnosticStatus::unavailable;
    QString summary; // one sentence
    QString details; // multi-line technical text; may be empty
    TechnicianMetrics metrics; // label and value, shown in this order
};

// A finished general diagnosis: the inventory of its first step (none when that step failed) and every step
// in run order. Fixed when built.
class GeneralDiagnosticReport {
public:
    GeneralDiagnosticReport() = default;
    GeneralDiagnosticReport(std::optional<TechnicalMachineReport> machineReport,
                            QList<GeneralDiagnosticStepResult> steps)
        : machineReport_(std::move(machineReport))
        , steps_(std::move(steps)) {}

    const std::optional<TechnicalMachineReport> &machineReport() const { return machineReport_; }
    const QList<GeneralDiagnosticStepResult> &steps() const { return steps_; }

    // The number of steps whose status is exactly `status`.
    int count(GeneralDiagnosticStatus status) const;
    // Critical when some step is critical or failed; else attention when some step needs attention or is
    // unavailable; else healthy (also without steps).
    GeneralDiagnosticStatus overallStatus() const;

private:
    std::optional<TechnicalMachineReport> machineReport_;
    QList<GeneralDiagnosticStepResult> steps_;
};

} // namespace vyn
