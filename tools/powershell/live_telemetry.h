#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vyn::standin {

// The answer to the telemetry sampler's scripts, read live from this machine rather than from a sample
// machine's file: processor load and clock, memory, disk and graphics load from /proc and /sys, and for the
// full script also temperatures and the sensors of the hwmon drivers and the battery state. Windows' monitor
// tools and the sensor library do not exist here, so nothing is reported as coming from them.
//
// VYN_SYSFS_ROOT names a fixture tree that stands for "/" (its proc/ and sys/ folders). Loads are the change
// between two readings of proc/stat and proc/diskstats: 100 ms apart live, or, in a fixture tree that has
// them, the files proc/stat.after and proc/diskstats.after as the second reading.
//
// Null when the script is not one of the telemetry scripts.
std::optional<QByteArray> liveTelemetryAnswer(const QString &script);

} // namespace vyn::standin
