#include "features/technical_centre/technical_centre_controller.h"

#include "features/technical_centre/technician_failure_text.h"
#include "services/stress/stress_monitor_service.h"
#include "services/technician/technical_machine_service.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace vyn {

namespace {

qint64 steadyMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

TechnicalCentreJobs TechnicalCentreJobs::fromServices(const TechnicalMachineService &machine,
                                                      const StressMonitorService &monitor) {
    TechnicalCentreJobs jobs;
    jobs.readMachine = machine.reader();
    jobs.sample = monitor.sampler();
    return jobs;
}

const QStringList &TechnicalCentreController::historyKeys() {
    static const QStringList keys = {QStringLiteral("cpuLoad"), QStringLiteral("cpuTemp"),
                                     QStringLiteral("gpuLoad"), QStringLiteral("gpuTemp"),
                                     QStringLiteral("memory"),  QStringLiteral("disk")};
    return keys;
}

TechnicalCentreController::TechnicalCentreController(TechnicalCentreJobs jobs, TechnicalCentreOptions options,
                                                     QObject *parent)
    : QObject(parent)
    , jobs_(std::move(jobs))
    , options_(std::move(options))
    , timer_(new QTimer(this)) {
    if (!options_.monotonicMs)
        options_.monotonicMs = steadyMs;
    timer_->setInterval(options_.samplePeriod);
    connect(timer_, &QTimer::timeout, this, &TechnicalCentreController::sampleSensors);
}

TechnicalCentreController::~TechnicalCentreController() = default;

bool TechnicalCentreController::isTimerRunning() const {
    return timer_->isActive();
}

void TechnicalCentreController::setActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    if (!active) {
        timer_->stop();
        return;
    }
    if (!report_ && !loading_)
        loadReport();
    startSensors();
}

void TechnicalCentreController::startSensors() {
    timer_->stop();
    sampleSensors();
    timer_->start();
}

void TechnicalCentreController::loadReport() {
    if (loading_)
        return;
    loading_ = true;
    error_.reset();
    progress_ = {1, QStringLiteral("Preparando inventário"), false};
    Q_EMIT changed();
    runReading();
}

QCoro::Task<void> TechnicalCentreController::runReading() {
    QPointer<TechnicalCentreController> self(this);
    auto onProgress = [self](const TechnicalScanProgress &progress) {
        if (!self)
            return;
        self->progress_ = progress;
        Q_EMIT self->changed();
    };
    std::optional<TechnicalMachineReport> report;
    std::optional<QString> failure;
    try {
        const TechnicalProgressCallback sink = onProgress;
        report = co_await jobs_.readMachine(sink);
    } catch (...) {
        failure = technicianFailureText(std::current_exception());
    }
    if (!self)
        co_return;
    if (report) {
        report_ = std::move(report);
        ++reportGeneration_;
    }
    error_ = std::move(failure);
    loading_ = false;
    Q_EMIT changed();
}

void TechnicalCentreController::sampleSensors() {
    if (sampling_ || !active_)
        return;
    sampling_ = true;
    const qint64 now = options_.monotonicMs();
    const bool full = !lastHardwareSampleMs_ || now - *lastHardwareSampleMs_ >= options_.hardwareSampleInterval.count();
    runSample(full);
}

QCoro::Task<void> TechnicalCentreController::runSample(bool full) {
    QPointer<TechnicalCentreController> self(this);
    std::optional<StressSensorSnapshot> sample;
    try {
        sample = co_await jobs_.sample(full);
    } catch (...) {
    }
    if (!self)
        co_return;
    sampling_ = false;
    if (!sample || !active_)
        co_return;
    if (full)
        lastHardwareSampleMs_ = options_.monotonicMs();
    StressSensorSnapshot filled = sample->withFallback(snapshot_);
    record(QStringLiteral("cpuLoad"), filled.cpuLoadPercent);
    record(QStringLiteral("cpuTemp"), filled.cpuTemperatureC);
    record(QStringLiteral("gpuLoad"), filled.gpuLoadPercent);
    record(QStringLiteral("gpuTemp"), filled.gpuTemperatureC);
    record(QStringLiteral("memory"), filled.memoryLoadPercent);
    record(QStringLiteral("disk"), filled.diskLoadPercent);
    snapshot_ = std::move(filled);
    Q_EMIT sampled();
    Q_EMIT changed();
}

void TechnicalCentreController::record(const QString &key, std::optional<double> value) {
    if (!value)
        return;
    QList<double> &values = history_[key];
    values.append(*value);
    while (values.size() > options_.historyLength)
        values.removeFirst();
}

} // namespace vyn
