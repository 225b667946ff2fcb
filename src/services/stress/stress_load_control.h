#pragma once

#include "services/stress/stress_load_profile.h"
#include "services/stress/stress_sensor_snapshot.h"

#include <QString>

#include <chrono>
#include <optional>

namespace vyn {

// The component a stress run loads, in this order.
enum class StressTarget { cpu, gpu };

// Fixed limits of the load control.
struct StressLimits {
    static constexpr double cpuRefuseAt = 70;     // start refused at or above
    static constexpr double gpuRefuseAt = 65;
    static constexpr double busyRefuseAt = 75;    // target load, percent
    static constexpr double cpuBackOffAt = 80;
    static constexpr double cpuStopAt = 85;
    static constexpr double cpuFastRise = 20;
    static constexpr double gpuBackOffAt = 75;
    static constexpr double gpuStopAt = 80;
    static constexpr double gpuFastRise = 15;
    static constexpr int missingSamplesForRestricted = 3;
    static constexpr std::chrono::milliseconds restrictedRunLimit{20000};
    static constexpr int nativeStart = 70;
    static constexpr int nativeRestrictedStart = 45;
    static constexpr int nativeTop = 92;
    static constexpr int nativeRestrictedTop = 55;
    static constexpr int nativeFloor = 35;
    static constexpr int restrictedVisualLevel = 2;
};

// The refusal of a run for the pre-check sample: on battery, the target already hot (CPU 70 °C, GPU 65 °C)
// or busy (75 %). None when the run may start (also without a sample).
std::optional<QString> stressStartRefusal(const std::optional<StressSensorSnapshot> &sample, StressTarget target);

// What one telemetry sample's control step reads of the run.
struct StressControlState {
    StressTarget target = StressTarget::cpu;
    bool engineRunning = false;
    std::chrono::milliseconds elapsed{0};
    int activeCpuWorkers = 0;
    int maxCpuWorkers = 1;
    int logicalProcessors = 1;
    StressLoadProfile profile = StressLoadProfile::defaultProfile();
    bool restricted = false;
    int missingTemperatureSamples = 0;
    std::chrono::milliseconds cpuHoldUntil{0};
    std::chrono::milliseconds gpuHoldUntil{0};
    int visualLevel = 1;
    bool nativeActive = false;
    int nativeIntensity = 0;
    std::optional<double> cpuBaseline;
    std::optional<double> gpuBaseline;
};

// The step's decision: the new state values, and what to do.
struct StressSampleDecision {
    bool restricted = false;
    int missingTemperatureSamples = 0;
    std::chrono::milliseconds cpuHoldUntil{0};
    std::chrono::milliseconds gpuHoldUntil{0};
    int visualLevel = 1;
    // End the run with this message.
    std::optional<QString> stopMessage;
    // Resize the CPU pool to this count.
    std::optional<int> cpuWorkers;
    // Ask the native engine for this intensity, then hold raises for `gpuHoldAfter` past the run time
    // read once the engine answered.
    std::optional<int> nativeIntensity;
    std::optional<std::chrono::milliseconds> gpuHoldAfter;
};

// One control step of a run for a sample (`sample` as read, `merged` with the earlier ones; `full` for a full
// sample). A CPU temperature is fresh only in a full sample's own values, a GPU one in any sample's own values.
// Stops on battery, at 20 s of a restricted run, at a fresh CPU 85 °C (or 80 °C 20 °C above the baseline)
// and a fresh GPU 80 °C (or 75 °C 15 °C above it); cuts CPU workers at a fresh 80 °C and ramps them on light
// samples; backs the GPU off at a fresh 75 °C and raises the native intensity on full samples, never while
// the merged GPU temperature is 75 °C or more. Outside a running engine it only carries the state over.
StressSampleDecision decideSampleStep(const StressSensorSnapshot &sample, const StressSensorSnapshot &merged,
                                      bool full, const StressControlState &state);

// What one frame-rate window of a GPU run reads.
struct StressFrameState {
    std::chrono::milliseconds elapsed{0};
    bool restricted = false;
    int maximumVisualLevel = 12;
    int visualLevel = 1;
    bool nativeActive = false;
    int lowFpsWindows = 0;
    std::optional<double> minimumFps;
    std::optional<double> gpuTemperatureC; // the merged one
};

struct StressFrameDecision {
    int visualLevel = 1;
    int lowFpsWindows = 0;
    std::optional<double> minimumFps;
    std::optional<QString> stopMessage;
};

// The fallback scene by frame rate: below 28 FPS one level less (from 2 up); above 52 FPS with the native
// engine off one more (two above 90 FPS) up to the profile's top (2 restricted), not while the GPU is at
// 75 °C or more. After 3 s of run time, two windows in a row below 12 FPS stop the run.
StressFrameDecision decideFrameWindow(double fps, const StressFrameState &state);

} // namespace vyn
