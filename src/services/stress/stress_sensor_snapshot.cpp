/*
 * Fills each missing field of a snapshot from an earlier one, giving the merged view the control
 * step reads. Present values of the current snapshot always win. Without a previous snapshot the
 * copy is returned unchanged. Filling goes one level deep, so a field the previous snapshot also
 * lacked stays missing unless that snapshot was itself merged.
 */
#include "services/stress/stress_sensor_snapshot.h"

namespace vyn {

namespace {

// Only an empty optional takes the earlier value.
template <typename T> void fill(std::optional<T> &value, const std::optional<T> &earlier) {
    if (!value)
        value = earlier;
}

} // namespace

StressSensorSnapshot StressSensorSnapshot::withFallback(const std::optional<StressSensorSnapshot> &previous) const {
    StressSensorSnapshot merged = *this;
    if (!previous)
        return merged;
    const StressSensorSnapshot &p = *previous;
    fill(merged.cpuLoadPercent, p.cpuLoadPercent);
    fill(merged.cpuClockMhz, p.cpuClockMhz);
    fill(merged.cpuTemperatureC, p.cpuTemperatureC);
    fill(merged.cpuTemperatureSource, p.cpuTemperatureSource);
    fill(merged.gpuLoadPercent, p.gpuLoadPercent);
    fill(merged.gpuTemperatureC, p.gpuTemperatureC);
    fill(merged.gpuTemperatureSource, p.gpuTemperatureSource);
    fill(merged.gpuPowerWatts, p.gpuPowerWatts);
    fill(merged.gpuPowerLimitWatts, p.gpuPowerLimitWatts);
    fill(merged.gpuFanPercent, p.gpuFanPercent);
    fill(merged.gpuMemoryUsedMb, p.gpuMemoryUsedMb);
    fill(merged.gpuMemoryTotalMb, p.gpuMemoryTotalMb);
    fill(merged.gpuClockMhz, p.gpuClockMhz);
    fill(merged.gpuMemoryClockMhz, p.gpuMemoryClockMhz);
    fill(merged.gpuName, p.gpuName);
    fill(merged.memoryLoadPercent, p.memoryLoadPercent);
    fill(merged.diskLoadPercent, p.diskLoadPercent);
    // The sensor list is taken whole and only when the current one is empty; entries are never
    // mixed.
    if (merged.hardwareSensors.isEmpty())
        merged.hardwareSensors = p.hardwareSensors;
    fill(merged.onBatteryPower, p.onBatteryPower);
    return merged;
}

} // namespace vyn
