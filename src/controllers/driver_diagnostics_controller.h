#pragma once

#include "domain/driver_diagnostic_report.h"
#include "services/technician/technician_script_protocol.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vyn {

class DriverDiagnosticsService;

enum class DriverScanState { idle, scanning, success, error };

// The drivers screen's scan: one driver scan at a time with the Windows Update lookup, its progress, the
// last report (kept when a later scan fails) and the last failure text. `changed()` follows every change:
// the start of a scan, every progress value and its end.
class DriverDiagnosticsController : public QObject {
    Q_OBJECT

public:
    struct Jobs {
        // One driver scan; may throw.
        std::function<QCoro::Task<DriverDiagnosticReport>(TechnicalProgressCallback onProgress)> scan;
    };

    // The scan of `service` with the online lookup.
    static Jobs jobsOf(const DriverDiagnosticsService &service);

    explicit DriverDiagnosticsController(Jobs jobs, QObject *parent = nullptr);

    DriverScanState state() const { return state_; }
    bool isScanning() const { return state_ == DriverScanState::scanning; }
    const std::optional<DriverDiagnosticReport> &report() const { return report_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    // (0, "Aguardando") before the first scan; (0, "Preparando análise") when one starts.
    const TechnicalScanProgress &progress() const { return progress_; }

    // Runs one scan; does nothing while one runs. Never fails: a failure becomes the error message (the
    // service's own sentence, or the typed text form of any other failure).
    QCoro::Task<void> scan();

Q_SIGNALS:
    void changed();

private:
    Jobs jobs_;
    DriverScanState state_ = DriverScanState::idle;
    std::optional<DriverDiagnosticReport> report_;
    std::optional<QString> errorMessage_;
    TechnicalScanProgress progress_{0, QStringLiteral("Aguardando"), false};
};

} // namespace vyn
