#pragma once

// How the telemetry sampler reads its two child processes: the telemetry script's JSON object and the first
// line of nvidia-smi's CSV query, and the value readers both use.

#include "services/stress/stress_sensor_snapshot.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vyn::telemetry {

// What one child process gave back when it ran to its end within its limit.
struct ChildResult {
    int exitCode = 0;
    QString standardOutput;
};

// A JSON number as it stands; any other value as text (null as the empty text) parsed as a decimal number.
// Missing when that fails or the number is not finite.
std::optional<double> number(const QJsonValue &value);
// true or the text "true" is true, false or the text "false" is false; anything else is missing.
std::optional<bool> boolean(const QJsonValue &value);
// One CSV cell of nvidia-smi: missing when it contains "N/A" (so also "[N/A]") or is not a decimal number.
std::optional<double> csvNumber(const QString &cell);
// A temperature the safety stops can trust: a number from 0 to 150 °C, else missing.
std::optional<double> temperature(const QJsonValue &value);
// A value of a sensor of `type` ("Temperature", "Clock"...; any case), missing when it is no reading: 1e30 or
// more (float's maximum stands for a value never read), a temperature below 0 or a clock of 0 or less.
std::optional<double> sensorValue(std::optional<double> value, const QString &type);

// The script's answer: its JSON object; empty for a missing result, a non-zero exit code, or output that is
// not a JSON object.
QJsonObject parseSystem(const std::optional<ChildResult> &result);
// The tool's answer for the first graphics board: gpuName and the numeric keys it has; empty for a missing
// result, a non-zero exit code or a first non-blank line of fewer than five cells.
QJsonObject parseNvidia(const std::optional<ChildResult> &result);
// The script's "hardwareSensors": items that are objects with a numeric "value" that is a reading
// (sensorValue); a minimum or maximum that is none is missing.
QList<HardwareSensorReading> parseHardwareSensors(const QJsonValue &value);

// The snapshot of one sample from both maps, put together at `sampledAt`.
StressSensorSnapshot snapshotFrom(const QJsonObject &system, const QJsonObject &nvidia, const QDateTime &sampledAt);

} // namespace vyn::telemetry
