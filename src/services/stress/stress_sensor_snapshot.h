#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vyn {

// One named sensor of a hardware monitor or of the sensor library.
struct HardwareSensorReading {
    QString hardware;                // the device's name; empty when absent
    QString name;                    // "Sensor" when absent
    QString type;                    // "Temperature", "Load", "Clock", "Fan", "Power", "Voltage", "Data",
                                     // "SmallData" or "Throughput"; empty when absent
    double value = 0;
    std::optional<double> minimum;   // lowest value the monitor has seen
    std::optional<double> maximum;   // highest value the monitor has seen

    bool operator==(const HardwareSensorReading &) const = default;
};

// One sample of the machine's live telemetry. Any value may be missing.
//
// memoryLoadPercent is the committed share of the commit limit in a light sample and the used share of the
// physical memory in a full one.
struct StressSensorSnapshot {
    std::optional<double> cpuLoadPercent;
    std::optional<double> cpuClockMhz;
    std::optional<double> cpuTemperatureC;
    std::optional<QString> cpuTemperatureSource;
    std::optional<double> gpuLoadPercent;      // NVIDIA tool, else the script
    std::optional<double> gpuTemperatureC;     // NVIDIA tool, else the script
    std::optional<QString> gpuTemperatureSource; // "NVIDIA SMI" or the script's source
    std::optional<double> gpuPowerWatts;
    std::optional<double> gpuPowerLimitWatts;
    std::optional<double> gpuFanPercent;
    std::optional<double> gpuMemoryUsedMb;
    std::optional<double> gpuMemoryTotalMb;
    std::optional<double> gpuClockMhz;
    std::optional<double> gpuMemoryClockMhz;
    std::optional<QString> gpuName;
    std::optional<double> memoryLoadPercent;
    std::optional<double> diskLoadPercent;     // the busiest physical disk
    QList<HardwareSensorReading> hardwareSensors;
    std::optional<bool> onBatteryPower;
    QDateTime sampledAt;                       // local time the sample was put together

    // This sample with every missing value taken from `previous`, and previous's sensor list when this one's
    // is empty; sampledAt stays this sample's. Without a previous sample, the sample itself.
    StressSensorSnapshot withFallback(const std::optional<StressSensorSnapshot> &previous) const;

    bool operator==(const StressSensorSnapshot &) const = default;
};

} // namespace vyn
