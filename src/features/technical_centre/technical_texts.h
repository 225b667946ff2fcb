#pragma once

// The texts of the technical centre and its workbench: number and time formats, the status rules of the
// workbench modules and the plain-text workbench report. Pure functions without widgets.

#include "domain/technical_instant.h"
#include "domain/technical_machine_report.h"
#include "domain/technician_toolkit_report.h"
#include "services/stress/stress_sensor_snapshot.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

namespace vyn {

// The workbench's stored results by test key, in the order the keys first ran.
using WorkbenchResults = QList<std::pair<QString, TechnicianOperationResult>>;

// Stores `result` under `key`: a key that already has a result keeps its place and gets the new value.
void storeWorkbenchResult(WorkbenchResults &results, const QString &key, TechnicianOperationResult result);
const TechnicianOperationResult *findWorkbenchResult(const WorkbenchResults &results, const QString &key);

// "42s" below a minute, else "3min 7s".
QString workbenchDuration(std::chrono::milliseconds duration);
// The header's name of a running test key ("scan do volume", "teste de leitura", ... "diagnóstico").
QString workbenchOperationName(const QString &key);
// "OK", "ATENÇÃO", "CRÍTICO", "NÃO TESTADO": the on-screen badge texts.
QString workbenchBadgeText(TechnicianDiagnosticStatus status);
// "OK", "ATENÇÃO", "CRÍTICO", "INDISPONÍVEL": the report's status words.
QString workbenchReportStatusWord(TechnicianDiagnosticStatus status);
// "<percent>%", " estimado" for an estimated value, " · <stage>".
QString workbenchProgressLine(int percent, bool estimated, const QString &stage);

// No previous full test: unavailable; no bad-page count: attention; 0 bad pages: healthy; else critical.
TechnicianDiagnosticStatus memoryStatus(const TechnicianMemorySnapshot &memory);
// Threats first, then Defender not read, then a protection switched off, then signatures older than 7 days
// (an unknown age counts as 999).
TechnicianDiagnosticStatus protectionStatus(const TechnicianSecuritySnapshot &security);
// The sum of the five stability counters.
int stabilitySignals(const TechnicalStabilitySummary &stability);
// The free share with no decimal, "—" for a size of 0 or less.
QString freeShareText(const TechnicianVolume &volume);

// The plain-text workbench report headed "VYN CORE · LAUDO DA BANCADA", times in the local zone, without a
// trailing line feed.
QString workbenchReportText(const TechnicianToolkitReport &report, const WorkbenchResults &results);

// A network adapter's link speed: "1000 Mbps", or "velocidade não informada" when Windows gave none.
QString linkSpeedText(std::optional<double> speedMbps);

// Sensor value texts of the technical centre.
QString percentText(std::optional<double> value);     // "INDISPONÍVEL" or "42%"
QString temperatureText(std::optional<double> value); // "—" or "64 °C"
QString mhzText(std::optional<double> value);         // "INDISPONÍVEL" or "3600 MHz"
QString wattsText(std::optional<double> power, std::optional<double> limit);
QString vramText(std::optional<double> used, std::optional<double> total);
QString powerSourceText(std::optional<bool> onBattery); // "NÃO INFORMADA", "BATERIA", "REDE ELÉTRICA"
// The value with one decimal, the unit of its type and the range seen, when there is one.
QString sensorValueText(const HardwareSensorReading &reading);
// A monitor's sensor type ("Temperature", "Fan"...) in Portuguese; a type of its own as it stands.
QString sensorTypeText(const QString &type);
// "não publicadas pelo hardware" or "via " and the CPU and GPU temperature sources, each once.
QString temperatureSourceText(const StressSensorSnapshot &snapshot);
// "09:26:53" of a local date-time.
QString clockText(const QDateTime &time);
// "14/03/2025 09:26:53" and "14/03/2025 09:26": the instant in local time, as the copied reports give it.
QString localDateTimeText(const TechnicalInstant &instant);
QString localDateMinuteText(const TechnicalInstant &instant);

// The sparkline's points of `values` in a box of `width` × `height`; none below two values or for an
// empty box. A flat history is drawn at mid-height.
QList<QPointF> sparklinePoints(const QList<double> &values, double width, double height);

} // namespace vyn
