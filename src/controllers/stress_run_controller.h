#pragma once

#include "services/stress/gpu_stress_service.h"
#include "services/stress/stress_load_control.h"
#include "services/stress/stress_test_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace vyn {

class HardwareInventoryController;

// Periods of a stress run on the screen; the defaults are the program's.
struct StressRunOptions {
    std::chrono::milliseconds lightSamplePeriod{450};
    std::chrono::milliseconds fullSamplePeriod{2000};
    std::chrono::milliseconds frameWindow{750};
    // A monotonic reading for the frame-rate windows. None: the steady clock.
    std::function<std::chrono::milliseconds()> frameClock;
    StressTestOptions engine;
};

// What the confirmation of a run shows.
struct StressConfirmation {
    StressTarget target = StressTarget::cpu;
    StressLoadProfile profile;
    bool restricted = false;
    std::chrono::milliseconds duration{0};
};

// The injected work of a stress run.
struct StressRunJobs {
    // One telemetry sample (true: a full one). May throw; a failed sample changes nothing.
    std::function<QCoro::Task<StressSensorSnapshot>(bool full)> sample;
    // Asks the user to confirm the run; true starts it. None: nothing starts.
    std::function<QCoro::Task<bool>(StressConfirmation)> confirm;
    NativeGpuStressService gpu;

    // The program's: a StressMonitorService with an 8 s process limit (whose samples in flight end with the
    // jobs) and the host's GPU channel.
    static StressRunJobs defaults();
};

// One stress run at a time for the stress screen: the pre-checks of a start (battery, heat, load), the
// confirmation, the CPU engine (all its workers are stopped when the run ends, the page is left, the
// application stops being the active one, or the controller is destroyed), the native GPU engine, the light
// (450 ms) and full (2 s) telemetry samples of a run and the control step on each, and the frame-rate
// windows of a GPU run's fallback scene. Everything runs on the interface thread. `changed()` follows every
// engine notification, every sample, every frame-rate window and every change of the choices.
class StressRunController : public QObject {
    Q_OBJECT

public:
    explicit StressRunController(StressRunJobs jobs, int logicalProcessors, StressRunOptions options = {},
                                 HardwareInventoryController *inventory = nullptr, QObject *parent = nullptr);
    ~StressRunController() override;

    StressTestService &engine() const { return *engine_; }
    const NativeGpuStressService &gpu() const { return jobs_.gpu; }
    void setConfirm(std::function<QCoro::Task<bool>(StressConfirmation)> confirm);

    // The engine is starting or running.
    bool isRunning() const;
    bool isPreparing() const { return preparing_; }
    StressTarget target() const { return target_; }
    std::chrono::milliseconds selectedDuration() const { return selectedDuration_; }
    // The profile of the inventory's rating, or "PADRÃO SEGURO" without an inventory.
    StressLoadProfile detectedProfile() const;
    // The profile of the run while it is prepared or runs; otherwise the detected one.
    StressLoadProfile shownProfile() const;
    bool isRestricted() const { return restricted_; }
    const std::optional<StressSensorSnapshot> &snapshot() const { return snapshot_; }
    std::optional<double> cpuBaseline() const { return cpuBaseline_; }
    std::optional<double> gpuBaseline() const { return gpuBaseline_; }
    std::optional<double> cpuPeak() const { return cpuPeak_; }
    std::optional<double> gpuPeak() const { return gpuPeak_; }
    std::optional<double> minimumFps() const { return minimumFps_; }
    const std::optional<QString> &safetyMessage() const { return safetyMessage_; }
    double fps() const { return fps_; }
    int visualLevel() const { return visualLevel_; }
    bool isNativeActive() const { return nativeActive_; }
    int nativeIntensity() const { return nativeIntensity_; }
    bool isMonitoring() const { return monitoring_; }

    // The choices; ignored while a run is prepared or runs.
    void setTarget(StressTarget target);
    void setSelectedDuration(std::chrono::milliseconds duration);

    // Pre-checks, confirmation and start; ignored while a run is prepared or runs. Failures other than the
    // refusals (which become the safety message) pass on after the preparation is cleared.
    QCoro::Task<void> start();
    // Ends a starting or running run as stopped.
    void stop();
    // Whether the page is shown; leaving it stops a run.
    void setActive(bool active);
    // Any state but the active one stops a run.
    void applicationStateChanged(Qt::ApplicationState state);
    // One rendered frame of the fallback scene.
    void countGpuFrame();
    // One telemetry sample and one control step; a sample of the same kind in flight makes it return.
    // Never fails.
    QCoro::Task<void> sampleSensors(bool full = true);

Q_SIGNALS:
    void changed();

private:
    void syncWithEngine();
    void startSensorMonitoring();
    void stopTimers();
    void stopNative();
    void stopEngine();
    QCoro::Task<void> startNative();
    QCoro::Task<void> setNativeGpuIntensity(int intensity);
    // After a native call: true when the run ended while it was answered (the status is then dropped).
    bool endedWhileNativeAnswered(const NativeGpuStressStatus &status);
    QCoro::Task<void> applyStep(StressSensorSnapshot sample, bool full);
    StressControlState controlState() const;
    std::chrono::milliseconds frameNow() const;
    void notifyUnlessRunning();

    StressRunJobs jobs_;
    StressRunOptions options_;
    QPointer<HardwareInventoryController> inventory_;
    StressTestService *engine_;
    QTimer lightTimer_;
    QTimer fullTimer_;
    std::optional<std::chrono::milliseconds> frameStart_;

    std::chrono::milliseconds selectedDuration_{60000};
    StressTarget target_ = StressTarget::cpu;
    int frames_ = 0;
    int visualLevel_ = 1;
    int nativeIntensity_ = 0;
    bool nativeActive_ = false;
    int lowFpsWindows_ = 0;
    double fps_ = 0;
    std::optional<double> minimumFps_;
    std::optional<double> cpuBaseline_;
    std::optional<double> gpuBaseline_;
    std::optional<double> cpuPeak_;
    std::optional<double> gpuPeak_;
    std::optional<StressSensorSnapshot> snapshot_;
    bool monitoring_ = false;
    bool lightSampleBusy_ = false;
    bool fullSampleBusy_ = false;
    bool preparing_ = false;
    bool restricted_ = false;
    int missingTemperatureSamples_ = 0;
    std::chrono::milliseconds cpuHoldUntil_{0};
    std::chrono::milliseconds gpuHoldUntil_{0};
    std::optional<QString> safetyMessage_;
    StressLoadProfile profile_ = StressLoadProfile::defaultProfile();
};

// The text of an engine or host message as the end of a sentence: the trimmed text without its final period.
QString withoutFinalPeriod(const QString &text);

} // namespace vyn
