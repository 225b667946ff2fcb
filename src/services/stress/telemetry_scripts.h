#pragma once

#include <QString>

namespace vyn::telemetry {

// The light telemetry script: processor load and clock, memory, disk and graphics load from the formatted
// performance counters, as one compact JSON object of eleven keys (temperatures, sources and the battery
// always null, the sensor list always empty). Every query sits in its own error trap.
const QString &lightScript();

// The full telemetry script: the same keys, also temperatures and a sensor list from the WMI namespaces of a
// running Libre or Open Hardware Monitor, else from the sensor library named by $vynSensorLibrary, and the
// battery state. It expects $vynSensorLibrary and $includeHardwareSensors to be set in front of it.
const QString &fullScript();

} // namespace vyn::telemetry
