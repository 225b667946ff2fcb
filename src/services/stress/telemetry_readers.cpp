#include "services/stress/telemetry_readers.h"

#include "domain/json_reading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cmath>

namespace vyn::telemetry {

namespace {

// The NVIDIA query's cells after the board's name, in the order of the query.
const char *const nvidiaNumericKeys[] = {"gpuTemperatureC", "gpuLoadPercent",   "gpuPowerWatts",
                                         "gpuPowerLimitWatts", "gpuFanPercent", "gpuMemoryUsedMb",
                                         "gpuMemoryTotalMb", "gpuClockMhz",     "gpuMemoryClockMhz"};
constexpr qsizetype requiredNvidiaCells = 5;
constexpr double highestTemperatureC = 150;
// Monitors publish float's maximum (3.4e38) and the like for a value they have not read.
constexpr double noReadingFrom = 1e30;

std::optional<double> decimal(const QString &text) {
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return std::nullopt;
    return parsed;
}

std::optional<QString> text(const QJsonValue &value) {
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.toString();
    return value.toVariant().toString();
}

QString textOr(const QJsonValue &value, const QString &fallback) {
    return value.isUndefined() || value.isNull() ? fallback : text(value).value_or(fallback);
}

} // namespace

std::optional<double> number(const QJsonValue &value) {
    if (value.isDouble()) {
        const double read = value.toDouble();
        return std::isfinite(read) ? std::optional<double>(read) : std::nullopt;
    }
    return decimal(text(value).value_or(QString()));
}

std::optional<bool> boolean(const QJsonValue &value) {
    if (value.isBool())
        return value.toBool();
    if (value.isString() && value.toString() == QLatin1String("true"))
        return true;
    if (value.isString() && value.toString() == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<double> csvNumber(const QString &cell) {
    if (cell.contains(QLatin1String("N/A")))
        return std::nullopt;
    return decimal(cell);
}

std::optional<double> temperature(const QJsonValue &value) {
    const std::optional<double> read = number(value);
    if (!read || *read < 0 || *read > highestTemperatureC)
        return std::nullopt;
    return read;
}

std::optional<double> sensorValue(std::optional<double> value, const QString &type) {
    if (!value || *value >= noReadingFrom)
        return std::nullopt;
    if (type.compare(QLatin1String("Temperature"), Qt::CaseInsensitive) == 0 && *value < 0)
        return std::nullopt;
    if (type.compare(QLatin1String("Clock"), Qt::CaseInsensitive) == 0 && *value <= 0)
        return std::nullopt;
    return value;
}

QJsonObject parseSystem(const std::optional<ChildResult> &result) {
    if (!result || result->exitCode != 0)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(result->standardOutput.trimmed().toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

QJsonObject parseNvidia(const std::optional<ChildResult> &result) {
    if (!result || result->exitCode != 0)
        return {};
    QString line;
    for (const QString &candidate : result->standardOutput.split(QLatin1Char('\n'))) {
        if (!candidate.trimmed().isEmpty()) {
            line = candidate;
            break;
        }
    }
    QStringList cells = line.split(QLatin1Char(','));
    if (line.isEmpty() || cells.size() < requiredNvidiaCells)
        return {};
    for (QString &cell : cells)
        cell = cell.trimmed();
    QJsonObject map{{QStringLiteral("gpuName"), cells.at(0)}};
    for (qsizetype i = 1; i < cells.size() && i <= qsizetype(std::size(nvidiaNumericKeys)); ++i) {
        if (const std::optional<double> value = csvNumber(cells.at(i)))
            map.insert(QLatin1String(nvidiaNumericKeys[i - 1]), *value);
    }
    return map;
}

QList<HardwareSensorReading> parseHardwareSensors(const QJsonValue &value) {
    if (value.isUndefined() || value.isNull())
        return {};
    const QJsonArray items = value.isArray() ? value.toArray() : QJsonArray{value};
    QList<HardwareSensorReading> readings;
    for (const QJsonValue &item : items) {
        if (!item.isObject())
            continue;
        const QJsonObject sensor = item.toObject();
        const QString type = textOr(json::member(sensor, "type"), QString());
        const std::optional<double> reading = sensorValue(number(json::member(sensor, "value")), type);
        if (!reading)
            continue;
        readings.append({textOr(json::member(sensor, "hardware"), QString()),
                         textOr(json::member(sensor, "name"), QStringLiteral("Sensor")), type, *reading,
                         sensorValue(number(json::member(sensor, "minimum")), type),
                         sensorValue(number(json::member(sensor, "maximum")), type)});
    }
    return readings;
}

// The script's answer is read through json::member, nvidia-smi's columns (no script of ours writes them) with
// QJsonObject::value.
StressSensorSnapshot snapshotFrom(const QJsonObject &system, const QJsonObject &nvidia, const QDateTime &sampledAt) {
    const auto fromSystem = [&system](const char *key) { return number(json::member(system, key)); };
    const auto fromNvidia = [&nvidia](const char *key) { return number(nvidia.value(QLatin1String(key))); };
    const std::optional<double> nvidiaTemperature = temperature(nvidia.value(QLatin1String("gpuTemperatureC")));

    StressSensorSnapshot snapshot;
    snapshot.cpuLoadPercent = fromSystem("cpuLoadPercent");
    snapshot.cpuClockMhz = sensorValue(fromSystem("cpuClockMhz"), QStringLiteral("Clock"));
    snapshot.cpuTemperatureC = temperature(json::member(system, "cpuTemperatureC"));
    snapshot.cpuTemperatureSource = text(json::member(system, "cpuTemperatureSource"));
    snapshot.gpuLoadPercent = fromNvidia("gpuLoadPercent");
    if (!snapshot.gpuLoadPercent)
        snapshot.gpuLoadPercent = fromSystem("gpuLoadPercent");
    snapshot.gpuTemperatureC =
        nvidiaTemperature ? nvidiaTemperature : temperature(json::member(system, "gpuTemperatureC"));
    snapshot.gpuTemperatureSource = nvidiaTemperature
                                        ? std::optional<QString>(QStringLiteral("NVIDIA SMI"))
                                        : text(json::member(system, "gpuTemperatureSource"));
    snapshot.gpuPowerWatts = fromNvidia("gpuPowerWatts");
    snapshot.gpuPowerLimitWatts = fromNvidia("gpuPowerLimitWatts");
    snapshot.gpuFanPercent = fromNvidia("gpuFanPercent");
    snapshot.gpuMemoryUsedMb = fromNvidia("gpuMemoryUsedMb");
    snapshot.gpuMemoryTotalMb = fromNvidia("gpuMemoryTotalMb");
    snapshot.gpuClockMhz = fromNvidia("gpuClockMhz");
    snapshot.gpuMemoryClockMhz = fromNvidia("gpuMemoryClockMhz");
    snapshot.gpuName = text(nvidia.value(QLatin1String("gpuName")));
    snapshot.memoryLoadPercent = fromSystem("memoryLoadPercent");
    snapshot.diskLoadPercent = fromSystem("diskLoadPercent");
    snapshot.hardwareSensors = parseHardwareSensors(json::member(system, "hardwareSensors"));
    snapshot.onBatteryPower = boolean(json::member(system, "onBatteryPower"));
    snapshot.sampledAt = sampledAt;
    return snapshot;
}

} // namespace vyn::telemetry
