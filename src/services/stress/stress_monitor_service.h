#pragma once

#include "services/stress/stress_sensor_snapshot.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace vyn {

// Takes one sample of the machine's live telemetry: runs the telemetry script in PowerShell and nvidia-smi's
// CSV query side by side, each a child process limited to `processTimeout`, and merges both answers. Keeps no
// state between calls; every user builds it as a constant value.
class StressMonitorService {
public:
    explicit StressMonitorService(std::chrono::milliseconds processTimeout = std::chrono::seconds(8))
        : processTimeout_(processTimeout) {}

    std::chrono::milliseconds processTimeout() const { return processTimeout_; }

    // One sample. With false the light script runs (loads, clocks, memory and disk); with true the full one
    // (also temperatures, the sensor list and the battery state). nvidia-smi runs in both cases. Never fails:
    // a child that cannot start, fails, answers something else or outlives its limit (its whole process tree
    // is then killed) contributes missing values, and the other child's values still come through.
    // With `cancelWith`, the children still running when that object is destroyed are killed with their trees
    // at once, and the sample ends with nothing of theirs.
    QCoro::Task<StressSensorSnapshot> sample(bool includeHardwareSensors,
                                             QPointer<const QObject> cancelWith = {}) const;

    // `sample` for one owner, who keeps the function: once its last copy is gone, the samples it started end
    // at once as above, so neither a child process nor a waiting sample outlives the screen that asked.
    std::function<QCoro::Task<StressSensorSnapshot>(bool includeHardwareSensors)> sampler() const;

    // The script text for the flag: the light script as it stands, or the sensor library's path as a Base64
    // literal, $includeHardwareSensors set to $true, the full script and a line break.
    static QString sensorScriptForProcess(bool includeHardwareSensors);
    // powershell.exe's arguments: "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command"
    // and the script text.
    static QStringList powerShellArguments(bool includeHardwareSensors);
    // nvidia-smi's arguments: the query of ten fields and "--format=csv,noheader,nounits".
    static QStringList nvidiaArguments();
    // The sensor library's path: the executable's folder followed by "\sensor_runtime\LibreHardwareMonitorLib.dll".
    static QString sensorLibraryPath();

private:
    std::chrono::milliseconds processTimeout_;
};

} // namespace vyn
