/*
 * Runs one CPU or GPU stress test at a time and turns its sensor readings and frame rates into
 * control steps. start() takes a full sample, fixes the baselines, checks for a refusal, decides
 * whether the run is restricted, waits for confirmation, then starts the owned StressTestService
 * and, for a GPU run, the native GPU engine. Engine notifications reach syncWithEngine, which
 * starts the light and full sampling timers when the run begins, and stops them, the native engine
 * and the frame window when it ends. Each sample goes through applyStep and each frame window
 * through decideFrameWindow, whose decisions set the workers, visual level, native intensity and
 * stop. Every await is followed by a QPointer check, so a controller destroyed in the meantime
 * ends the coroutine without touching it.
 */
#include "controllers/stress_run_controller.h"

#include "controllers/failure_text.h"

#include "controllers/hardware_inventory_controller.h"
#include "services/analysis/game_performance_service.h"
#include "services/stress/stress_monitor_service.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

using std::chrono::milliseconds;

// "stop" is not awaited; a host without the engine accepts it, any other failure is dropped.
QCoro::Task<void> stopNativeQuietly(NativeGpuStressService gpu) {
    // The service is a by-value parameter, so the coroutine frame holds its own copy and can still
    // run after the destructor that started it has finished.
    try {
        co_await gpu.stop();
    } catch (...) {
    }
}

// Wraps a task that is started but never awaited, such as the engine's stop, so that its failure
// goes nowhere.
QCoro::Task<void> runQuietly(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// An empty reading keeps the peak, and with no peak yet the reading becomes it: peak 70 with
// reading 75 gives 75, no peak with reading 60 gives 60, and peak 70 with no reading stays 70.
std::optional<double> higher(const std::optional<double> &peak, const std::optional<double> &reading) {
    if (!reading)
        return peak;
    return std::max(peak.value_or(*reading), *reading);
}

// Joined after a host message whose periods were stripped, so "device lost." becomes "device lost.
// A visualização leve continua ativa.".
const QString lightViewKept = QStringLiteral(". A visualização leve continua ativa.");

} // namespace

// Removes every trailing period after trimming: " Falhou.. " gives "Falhou", and a text made only
// of periods gives an empty string.
QString withoutFinalPeriod(const QString &text) {
    QString trimmed = text.trimmed();
    while (trimmed.endsWith(QLatin1Char('.')))
        trimmed.chop(1);
    return trimmed;
}

StressRunJobs StressRunJobs::defaults() {
    StressRunJobs jobs;
    // Only the sampler is set, so confirm stays empty until setConfirm, and start() without it
    // never starts a run.
    jobs.sample = StressMonitorService{std::chrono::seconds(8)}.sampler();
    return jobs;
}

// engine_ reads options_.engine; this works because options_ is declared before engine_ and is
// therefore initialized first. The engine has this controller as its Qt parent, so it is deleted
// with the controller.
StressRunController::StressRunController(StressRunJobs jobs, int logicalProcessors, StressRunOptions options,
                                         HardwareInventoryController *inventory, QObject *parent)
    : QObject(parent)
    , jobs_(std::move(jobs))
    , options_(std::move(options))
    , inventory_(inventory)
    , engine_(new StressTestService(logicalProcessors, options_.engine, this)) {
    // Every engine state change passes through syncWithEngine, which is the only place that starts
    // and stops the sampling timers.
    connect(engine_, &StressTestService::changed, this, &StressRunController::syncWithEngine);
    // A rescan reaches the screen only between runs; during a run the shown profile is frozen
    // anyway.
    if (inventory_)
        connect(inventory_, &HardwareInventoryController::changed, this,
                &StressRunController::notifyUnlessRunning);
    // qGuiApp is null when the application object is not a QGuiApplication, and then no state
    // change can stop a run.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &StressRunController::applicationStateChanged);
    lightTimer_.setInterval(options_.lightSamplePeriod);
    fullTimer_.setInterval(options_.fullSamplePeriod);
    // The timers fire sampleSensors without awaiting it; its busy flags drop a tick that arrives
    // while a sample of the same kind is in flight.
    connect(&lightTimer_, &QTimer::timeout, this, [this] { sampleSensors(false); });
    connect(&fullTimer_, &QTimer::timeout, this, [this] { sampleSensors(true); });
}

// The disconnect comes before dispose, so no changed() the engine emits while it is disposed
// reaches syncWithEngine on a controller that is being destroyed.
StressRunController::~StressRunController() {
    stopTimers();
    stopNativeQuietly(jobs_.gpu);
    disconnect(engine_, nullptr, this, nullptr);
    engine_->dispose();
}

void StressRunController::setConfirm(std::function<QCoro::Task<bool>(StressConfirmation)> confirm) {
    jobs_.confirm = std::move(confirm);
}

bool StressRunController::isRunning() const {
    const auto state = engine_->state();
    return state == StressTestState::starting || state == StressTestState::running;
}

// A deleted inventory controller, which the QPointer turns null, or one with no scan yet, both
// give the default profile.
StressLoadProfile StressRunController::detectedProfile() const {
    if (!inventory_ || !inventory_->inventory())
        return StressLoadProfile::defaultProfile();
    return StressLoadProfile::forRating(GamePerformanceService().rating(*inventory_->inventory()));
}

StressLoadProfile StressRunController::shownProfile() const {
    // From start() onward profile_ is fixed, so a rescan during a run does not change the profile
    // shown.
    return isRunning() || preparing_ ? profile_ : detectedProfile();
}

void StressRunController::setTarget(StressTarget target) {
    if (isRunning() || preparing_ || target == target_)
        return;
    target_ = target;
    Q_EMIT changed();
}

void StressRunController::setSelectedDuration(milliseconds duration) {
    if (isRunning() || preparing_ || duration == selectedDuration_)
        return;
    selectedDuration_ = duration;
    Q_EMIT changed();
}

QCoro::Task<void> StressRunController::start() {
    if (preparing_ || isRunning())
        co_return;
    profile_ = detectedProfile();
    preparing_ = true;
    fps_ = 0;
    frames_ = 0;
    visualLevel_ = profile_.initialVisualLevel;
    nativeIntensity_ = 0;
    nativeActive_ = false;
    lowFpsWindows_ = 0;
    minimumFps_.reset();
    cpuBaseline_.reset();
    gpuBaseline_.reset();
    cpuPeak_.reset();
    gpuPeak_.reset();
    restricted_ = false;
    missingTemperatureSamples_ = 0;
    cpuHoldUntil_ = milliseconds(800);
    gpuHoldUntil_ = milliseconds(2000);
    safetyMessage_.reset();
    Q_EMIT changed();

    QPointer<StressRunController> self(this);
    try {
        // A full sample comes first, so the baselines, the refusal and the restriction use fresh
        // temperatures. If a full sample is already in flight, or no sampler is set, this returns
        // at once and snapshot_ stays as it was, possibly empty.
        co_await sampleSensors(true);
        if (!self)
            co_return;
        const bool cpu = target_ == StressTarget::cpu;
        if (snapshot_) {
            // Baseline and peak start out equal; a missing temperature leaves both empty. With no
            // snapshot at all, both stay reset.
            cpuBaseline_ = cpuPeak_ = snapshot_->cpuTemperatureC;
            gpuBaseline_ = gpuPeak_ = snapshot_->gpuTemperatureC;
        }
        if (auto refusal = stressStartRefusal(snapshot_, target_)) {
            safetyMessage_ = std::move(refusal);
            preparing_ = false;
            Q_EMIT changed();
            co_return;
        }
        // The run is restricted when the target's baseline is unknown, e.g. a GPU run with no GPU
        // reading. The restriction caps the visual level here, and below it caps the CPU workers
        // and picks the native start intensity.
        restricted_ = !(cpu ? cpuBaseline_ : gpuBaseline_).has_value();
        visualLevel_ = restricted_ ? std::min(profile_.initialVisualLevel, StressLimits::restrictedVisualLevel)
                                   : profile_.initialVisualLevel;
        const auto duration = StressSafetyPolicy::effectiveDuration(selectedDuration_, !restricted_);
        Q_EMIT changed();

        bool confirmed = false;
        // Without a confirm job, confirmed stays false and the preparation ends with nothing
        // started.
        if (jobs_.confirm) {
            // Named first: GCC destroys a class-type temporary of a co_await operand twice.
            const StressConfirmation confirmation{target_, profile_, restricted_, duration};
            confirmed = co_await jobs_.confirm(confirmation);
        }
        if (!self)
            co_return;
        if (!confirmed) {
            preparing_ = false;
            Q_EMIT changed();
            co_return;
        }

        frameStart_ = frameNow();
        frames_ = 0;
        const int cap = engine_->maxCpuWorkers();
        int maxWorkers = profile_.maximumCpuWorkers(cap);
        if (restricted_)
            maxWorkers = std::min(maxWorkers,
                                  StressSafetyPolicy::restrictedCpuWorkers(engine_->logicalProcessors(), cap));
        // A restricted run starts at 70% of the cap, rounded up and never below one: 6 workers
        // give ceil(4.2) = 5, and 1 gives 1. An unrestricted run takes the profile's initial
        // count, clamped to maxWorkers.
        const int initial = restricted_ ? std::max(static_cast<int>(std::ceil(maxWorkers * 0.7)), 1)
                                        : std::min(profile_.initialCpuWorkers(cap), maxWorkers);
        co_await engine_->start(duration, cpu, initial, maxWorkers);
        if (!self)
            co_return;
        // The native engine is asked to start only when the engine's own start did not end the run
        // at once.
        if (!cpu && isRunning()) {
            co_await startNative();
            if (!self)
                co_return;
        }
        preparing_ = false;
        Q_EMIT changed();
    } catch (...) {
        // Clears the preparation only if the controller still exists, then rethrows the failure to
        // the caller.
        if (self) {
            preparing_ = false;
            Q_EMIT changed();
        }
        throw;
    }
}

QCoro::Task<void> StressRunController::startNative() {
    QPointer<StressRunController> self(this);
    const int intensity = restricted_ ? StressLimits::nativeRestrictedStart : StressLimits::nativeStart;
    try {
        const NativeGpuStressStatus status = co_await jobs_.gpu.start(intensity);
        // A status that arrives after the run has ended is dropped and never drives the run.
        if (!self || endedWhileNativeAnswered(status))
            co_return;
        nativeActive_ = status.running;
        nativeIntensity_ = status.intensity;
        // When the host answers without running, the run goes on and safetyMessage_ records the
        // reason, or a fixed text when none is given.
        if (!status.running)
            safetyMessage_ = QStringLiteral("Direct3D indisponível: ") +
                             (status.error ? withoutFinalPeriod(*status.error)
                                           : QStringLiteral("motivo não informado")) +
                             lightViewKept;
    } catch (...) {
        // A failure that arrives after the run has ended is dropped in the same way as a late
        // status.
        if (!self || endedWhileNativeAnswered({}))
            co_return;
        nativeActive_ = false;
        nativeIntensity_ = 0;
        safetyMessage_ = QStringLiteral("Direct3D indisponível (") + failureText(std::current_exception()) +
                         QStringLiteral(")") + lightViewKept;
    }
}

QCoro::Task<void> StressRunController::setNativeGpuIntensity(int intensity) {
    // Makes no host call while the native engine is off or already runs at that intensity, e.g. a
    // step asking for 3 while 3 runs.
    if (!nativeActive_ || intensity == nativeIntensity_)
        co_return;
    QPointer<StressRunController> self(this);
    try {
        const NativeGpuStressStatus status = co_await jobs_.gpu.setIntensity(intensity);
        if (!self || endedWhileNativeAnswered(status))
            co_return;
        nativeActive_ = status.running;
        nativeIntensity_ = status.intensity;
        // Unlike startNative, a stop that comes without error text leaves the message unchanged.
        if (!status.running && status.error)
            safetyMessage_ = QStringLiteral("O motor Direct3D foi interrompido: ") +
                             withoutFinalPeriod(*status.error) + lightViewKept;
    } catch (...) {
        if (!self || endedWhileNativeAnswered({}))
            co_return;
        nativeActive_ = false;
        nativeIntensity_ = 0;
        safetyMessage_ = QStringLiteral("O motor Direct3D foi interrompido (") +
                         failureText(std::current_exception()) + QStringLiteral(")") + lightViewKept;
    }
}

bool StressRunController::endedWhileNativeAnswered(const NativeGpuStressStatus &status) {
    if (isRunning())
        return false;
    // The run's end already stopped the native engine it knew of; a load the host started or kept for this
    // late call is stopped too, and the answer neither drives the ended run nor replaces its message.
    if (status.running)
        stopNative();
    // The fields are cleared even for a running status, because stopNative has just been asked to
    // end that load.
    nativeActive_ = false;
    nativeIntensity_ = 0;
    return true;
}

void StressRunController::stop() {
    stopEngine();
}

void StressRunController::stopEngine() {
    // Does nothing while the run is only being prepared or after it has ended. The stop runs
    // unawaited, and any failure of it is dropped.
    if (isRunning())
        runQuietly(engine_->stop());
}

void StressRunController::setActive(bool active) {
    // Showing the page starts nothing; only leaving it has an effect.
    if (active)
        return;
    stopEngine();
}

void StressRunController::applicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive)
        stopEngine();
}

void StressRunController::syncWithEngine() {
    const bool busy = isRunning();
    // monitoring_ turns the edges of isRunning into one start and one stop of the sampling. A
    // repeated notification of the same state only notifies again.
    if (busy && !monitoring_) {
        monitoring_ = true;
        startSensorMonitoring();
    } else if (!busy && monitoring_) {
        monitoring_ = false;
        frameStart_.reset();
        stopTimers();
        if (nativeActive_) {
            nativeActive_ = false;
            nativeIntensity_ = 0;
            stopNative();
        }
        // A last full sample after the end records the state once the load has gone; its step runs
        // with engineRunning false.
        sampleSensors(true);
    }
    Q_EMIT changed();
}

void StressRunController::startSensorMonitoring() {
    // One light sample is taken at once instead of waiting for the first period.
    sampleSensors(false);
    stopTimers();
    lightTimer_.start();
    fullTimer_.start();
}

void StressRunController::stopTimers() {
    lightTimer_.stop();
    fullTimer_.stop();
}

void StressRunController::stopNative() {
    stopNativeQuietly(jobs_.gpu);
}

void StressRunController::notifyUnlessRunning() {
    if (!isRunning())
        Q_EMIT changed();
}

QCoro::Task<void> StressRunController::sampleSensors(bool full) {
    // Each kind has its own flag, so a light and a full sample can be in flight together.
    bool &busy = full ? fullSampleBusy_ : lightSampleBusy_;
    if (busy || !jobs_.sample)
        co_return;
    busy = true;
    QPointer<StressRunController> self(this);
    std::optional<StressSensorSnapshot> sample;
    try {
        sample = co_await jobs_.sample(full);
    } catch (...) {
    }
    if (!self)
        co_return;
    (full ? fullSampleBusy_ : lightSampleBusy_) = false;
    if (!sample)
        co_return;
    // A failure of the step, such as a worker change the engine rejects, is dropped.
    try {
        co_await applyStep(std::move(*sample), full);
    } catch (...) {
    }
}

QCoro::Task<void> StressRunController::applyStep(StressSensorSnapshot sample, bool full) {
    QPointer<StressRunController> self(this);
    const StressSensorSnapshot merged = sample.withFallback(snapshot_);
    // Peaks use the raw sample, not the merged one. The CPU peak moves only on full samples, while
    // the GPU peak moves on both kinds.
    if (full)
        cpuPeak_ = higher(cpuPeak_, sample.cpuTemperatureC);
    gpuPeak_ = higher(gpuPeak_, sample.gpuTemperatureC);

    StressControlState state = controlState();
    state.engineRunning = engine_->state() == StressTestState::running;
    const StressSampleDecision d = decideSampleStep(sample, merged, full, state);
    restricted_ = d.restricted;
    missingTemperatureSamples_ = d.missingTemperatureSamples;
    cpuHoldUntil_ = d.cpuHoldUntil;
    gpuHoldUntil_ = d.gpuHoldUntil;
    visualLevel_ = d.visualLevel;
    // A stop decision's message replaces any earlier one; without a stop decision, the earlier
    // message stays.
    if (d.stopMessage)
        safetyMessage_ = d.stopMessage;
    // Stored before the awaits, so a sample that finishes in the meantime merges onto this
    // snapshot.
    snapshot_ = merged;

    if (d.cpuWorkers) {
        co_await engine_->setCpuWorkers(*d.cpuWorkers);
        if (!self)
            co_return;
    }
    if (d.nativeIntensity) {
        co_await setNativeGpuIntensity(*d.nativeIntensity);
        if (!self)
            co_return;
    }
    // The hold is counted from the elapsed time after the awaits: 12000 ms elapsed plus a 3000 ms
    // hold gives 15000 ms.
    if (d.gpuHoldAfter)
        gpuHoldUntil_ = engine_->elapsed() + *d.gpuHoldAfter;
    Q_EMIT changed();
    // The notification comes before the stop, so the screen shows the message first. Ending the
    // engine then reaches syncWithEngine, which stops the sampling.
    if (d.stopMessage)
        co_await engine_->stop();
}

StressControlState StressRunController::controlState() const {
    StressControlState s;
    s.target = target_;
    s.engineRunning = engine_->state() == StressTestState::running;
    s.elapsed = engine_->elapsed();
    s.activeCpuWorkers = engine_->activeCpuWorkers();
    s.maxCpuWorkers = engine_->maxCpuWorkers();
    s.logicalProcessors = engine_->logicalProcessors();
    s.profile = profile_;
    s.restricted = restricted_;
    s.missingTemperatureSamples = missingTemperatureSamples_;
    s.cpuHoldUntil = cpuHoldUntil_;
    s.gpuHoldUntil = gpuHoldUntil_;
    s.visualLevel = visualLevel_;
    s.nativeActive = nativeActive_;
    s.nativeIntensity = nativeIntensity_;
    s.cpuBaseline = cpuBaseline_;
    s.gpuBaseline = gpuBaseline_;
    return s;
}

milliseconds StressRunController::frameNow() const {
    // The clock in options_ is used when one is set.
    if (options_.frameClock)
        return options_.frameClock();
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void StressRunController::countGpuFrame() {
    if (!isRunning() || target_ != StressTarget::gpu)
        return;
    const milliseconds now = frameNow();
    // frameStart_ is set by start() and cleared at the run's end; a frame that finds it empty
    // opens a new window.
    if (!frameStart_)
        frameStart_ = now;
    ++frames_;
    const milliseconds span = now - *frameStart_;
    // A window closes once frameWindow has passed, and the check on a non-positive span guards the
    // division. For example, 45 frames over 750 ms give 45 × 1000 / 750 = 60 fps.
    if (span < options_.frameWindow || span.count() <= 0)
        return;
    const double fps = frames_ * 1000.0 / static_cast<double>(span.count());
    frames_ = 0;
    frameStart_ = now;
    StressFrameState state;
    state.elapsed = engine_->elapsed();
    state.restricted = restricted_;
    state.maximumVisualLevel = profile_.maximumVisualLevel;
    state.visualLevel = visualLevel_;
    state.nativeActive = nativeActive_;
    state.lowFpsWindows = lowFpsWindows_;
    state.minimumFps = minimumFps_;
    if (snapshot_)
        state.gpuTemperatureC = snapshot_->gpuTemperatureC;
    const StressFrameDecision d = decideFrameWindow(fps, state);
    visualLevel_ = d.visualLevel;
    lowFpsWindows_ = d.lowFpsWindows;
    minimumFps_ = d.minimumFps;
    fps_ = fps;
    if (d.stopMessage) {
        safetyMessage_ = d.stopMessage;
        // A frame-rate stop ends the engine the same unawaited way as stop().
        stopEngine();
    }
    Q_EMIT changed();
}

} // namespace vyn
