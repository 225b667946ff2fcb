#include "controllers/driver_diagnostics_controller.h"

#include "controllers/failure_text.h"
#include "services/technician/driver_diagnostics_service.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace vyn {

namespace {

// The service is held by the coroutine itself, so the scan outlives the controller that started it.
QCoro::Task<DriverDiagnosticReport> scanOnline(DriverDiagnosticsService service,
                                               TechnicalProgressCallback onProgress) {
    const QPointer<const QObject> noAsker;
    co_return co_await service.scan(std::move(onProgress), true, noAsker);
}

} // namespace

DriverDiagnosticsController::Jobs DriverDiagnosticsController::jobsOf(const DriverDiagnosticsService &service) {
    return {[service](TechnicalProgressCallback onProgress) {
        return scanOnline(service, std::move(onProgress));
    }};
}

DriverDiagnosticsController::DriverDiagnosticsController(Jobs jobs, QObject *parent)
    : QObject(parent)
    , jobs_(std::move(jobs)) {}

QCoro::Task<void> DriverDiagnosticsController::scan() {
    if (state_ == DriverScanState::scanning)
        co_return;
    state_ = DriverScanState::scanning;
    errorMessage_.reset();
    progress_ = {0, QStringLiteral("Preparando análise"), false};
    Q_EMIT changed();

    const QPointer<DriverDiagnosticsController> self(this);
    const auto onProgress = [self](const TechnicalScanProgress &progress) {
        if (!self || self->state_ != DriverScanState::scanning)
            return;
        self->progress_ = progress;
        Q_EMIT self->changed();
    };
    std::optional<DriverDiagnosticReport> report;
    std::optional<QString> failure;
    try {
        const TechnicalProgressCallback sink = onProgress;
        report = co_await jobs_.scan(sink);
    } catch (...) {
        failure = failureText(std::current_exception(), FailureTextForm::typed);
    }
    if (!self)
        co_return;
    if (report) {
        report_ = std::move(report);
        state_ = DriverScanState::success;
    } else {
        errorMessage_ = std::move(failure);
        state_ = DriverScanState::error;
    }
    Q_EMIT changed();
}

} // namespace vyn
