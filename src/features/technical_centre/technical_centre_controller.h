#pragma once

#include "domain/technical_machine_report.h"
#include "services/scan/technical_process_runner.h"
#include "services/stress/stress_sensor_snapshot.h"
#include "services/technician/technician_script_protocol.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace vyn {

class StressMonitorService;
class TechnicalMachineService;

// The periods of the technical centre; the defaults are the program's.
struct TechnicalCentreOptions {
    std::chrono::milliseconds samplePeriod{1000};
    // A full sample (with the hardware sensors) once this much has passed since the last one.
    std::chrono::milliseconds hardwareSampleInterval{15000};
    int historyLength = 60;
    // A monotonic clock in milliseconds.
    std::function<qint64()> monotonicMs;
};

// The work of the technical centre, each a coroutine that may throw.
struct TechnicalCentreJobs {
    std::function<QCoro::Task<TechnicalMachineReport>(TechnicalProgressCallback)> readMachine;
    std::function<QCoro::Task<StressSensorSnapshot>(bool includeHardwareSensors)> sample;
    // A reading or a sample still running when the jobs go ends at once, its child processes killed.
    static TechnicalCentreJobs fromServices(const TechnicalMachineService &machine,
                                            const StressMonitorService &monitor);
};

// The two activities of the technical centre: the one-time reading of the machine and the live sampling of
// its telemetry, once a period while active, one sample in flight, with histories of the newest values.
// `changed()` follows every change of state; `sampled()` every sample taken into the histories.
class TechnicalCentreController : public QObject {
    Q_OBJECT

public:
    // The keys of the histories, in the order the sensors view shows them.
    static const QStringList &historyKeys();

    TechnicalCentreController(TechnicalCentreJobs jobs, TechnicalCentreOptions options = {},
                              QObject *parent = nullptr);
    ~TechnicalCentreController() override;

    const std::optional<TechnicalMachineReport> &report() const { return report_; }
    // Counts the successful readings: it changes whenever `report()` is replaced.
    int reportGeneration() const { return reportGeneration_; }
    const std::optional<StressSensorSnapshot> &snapshot() const { return snapshot_; }
    bool isLoading() const { return loading_; }
    bool isSampling() const { return sampling_; }
    bool isActive() const { return active_; }
    bool isTimerRunning() const;
    const std::optional<QString> &error() const { return error_; }
    const TechnicalScanProgress &progress() const { return progress_; }
    // The history of one key; empty when no sample carried its value.
    QList<double> history(const QString &key) const { return history_.value(key); }
    const QHash<QString, QList<double>> &histories() const { return history_; }

    // Becoming active reads the machine when there is no report and no reading runs, and (re)starts the
    // sampling with an immediate sample; becoming inactive stops the timer (a reading goes on).
    void setActive(bool active);
    // Starts one reading; does nothing while one runs.
    void loadReport();
    // Takes one sample unless one is in flight or the controller is inactive.
    void sampleSensors();

Q_SIGNALS:
    void changed();
    void sampled();

private:
    QCoro::Task<void> runReading();
    QCoro::Task<void> runSample(bool full);
    void startSensors();
    void record(const QString &key, std::optional<double> value);

    TechnicalCentreJobs jobs_;
    TechnicalCentreOptions options_;
    QTimer *timer_;
    bool active_ = false;
    std::optional<TechnicalMachineReport> report_;
    int reportGeneration_ = 0;
    std::optional<StressSensorSnapshot> snapshot_;
    bool loading_ = false;
    bool sampling_ = false;
    std::optional<qint64> lastHardwareSampleMs_;
    std::optional<QString> error_;
    TechnicalScanProgress progress_{0, QStringLiteral("Aguardando"), false};
    QHash<QString, QList<double>> history_;
};

} // namespace vyn
