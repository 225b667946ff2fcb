#include "live_telemetry.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace vyn::standin {

namespace {

using namespace std::chrono_literals;

constexpr auto liveInterval = 100ms;
constexpr int clockTicksPerSecond = 100; // USER_HZ
constexpr qsizetype maximumSensors = 160;

// The telemetry scripts, told by texts only they contain.
const char telemetryMarker[] = "Win32_PerfFormattedData_Counters_ProcessorInformation";
const char fullMarker[] = "root/LibreHardwareMonitor";

QString root() {
    const QString chosen = qEnvironmentVariable("VYN_SYSFS_ROOT");
    return chosen.isEmpty() ? QStringLiteral("/") : chosen;
}

QString pathOf(const QString &relative) {
    return QDir(root()).filePath(relative);
}

QByteArray read(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<double> readNumber(const QString &path) {
    const QByteArray text = read(path).trimmed();
    bool ok = false;
    const double value = QString::fromLatin1(text).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString readText(const QString &path) {
    return QString::fromUtf8(read(path)).trimmed();
}

// Entries of a folder matching a pattern, in natural order (hwmon2 before hwmon10).
QStringList entries(const QString &folder, const QString &pattern) {
    QStringList names = QDir(folder).entryList({pattern}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);
    return names;
}

double round1(double value) {
    return std::round(value * 10) / 10;
}

double clamp100(double value) {
    return std::clamp(value, 0.0, 100.0);
}

// ---- one reading of the counters ----

struct Counters {
    double busy = 0;
    double total = 0;
    int processors = 0;
    QList<std::pair<QString, double>> diskTicks; // physical disk, milliseconds spent doing I/O
};

Counters countersFrom(const QByteArray &stat, const QByteArray &diskstats) {
    Counters counters;
    for (const QByteArray &line : stat.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0) == "cpu" && fields.size() >= 5) {
            for (qsizetype i = 1; i < fields.size() && i <= 8; ++i)
                counters.total += fields.at(i).toDouble();
            counters.busy = counters.total - fields.at(4).toDouble() - fields.value(5).toDouble();
        } else if (fields.value(0).startsWith("cpu")) {
            ++counters.processors;
        }
    }
    for (const QByteArray &line : diskstats.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 13)
            continue;
        const QString name = QString::fromLatin1(fields.at(2));
        // Whole physical disks have a device behind them; partitions, loop and mapper devices do not.
        if (QFileInfo::exists(pathOf(QStringLiteral("sys/block/") + name + QStringLiteral("/device"))))
            counters.diskTicks.append({name, fields.at(12).toDouble()});
    }
    return counters;
}

struct Loads {
    std::optional<double> cpu;
    std::optional<double> disk;
};

Loads measureLoads() {
    const Counters before = countersFrom(read(pathOf("proc/stat")), read(pathOf("proc/diskstats")));
    QByteArray statAfter = read(pathOf("proc/stat.after"));
    QByteArray diskstatsAfter = read(pathOf("proc/diskstats.after"));
    if (statAfter.isEmpty()) {
        std::this_thread::sleep_for(liveInterval);
        statAfter = read(pathOf("proc/stat"));
        diskstatsAfter = read(pathOf("proc/diskstats"));
    }
    const Counters after = countersFrom(statAfter, diskstatsAfter);
    Loads loads;
    const double total = after.total - before.total;
    if (total > 0)
        loads.cpu = clamp100(round1((after.busy - before.busy) / total * 100));
    // The time between the readings, from the processor ticks of every processor.
    const double elapsedMs = after.processors > 0 ? total * 1000 / clockTicksPerSecond / after.processors : 0;
    for (const auto &[name, ticks] : after.diskTicks) {
        const auto earlier = std::find_if(before.diskTicks.cbegin(), before.diskTicks.cend(),
                                          [&name](const auto &entry) { return entry.first == name; });
        if (earlier == before.diskTicks.cend() || elapsedMs <= 0)
            continue;
        const double load = std::min(100.0, round1((ticks - earlier->second) / elapsedMs * 100));
        loads.disk = std::max(loads.disk.value_or(0), std::max(0.0, load));
    }
    return loads;
}

// ---- memory, clock, graphics load ----

std::optional<double> memoryKey(const QByteArray &meminfo, const char *key) {
    for (const QByteArray &line : meminfo.split('\n')) {
        if (line.startsWith(QByteArray(QByteArray(key) + ':')))
            return line.mid(qstrlen(key) + 1).simplified().split(' ').value(0).toDouble();
    }
    return std::nullopt;
}

// The used share of the physical memory, (total - available) / total, as both scripts read it.
std::optional<double> memoryLoad() {
    const QByteArray meminfo = read(pathOf("proc/meminfo"));
    const auto available = memoryKey(meminfo, "MemAvailable");
    const auto total = memoryKey(meminfo, "MemTotal");
    if (!available || !total || *total <= 0)
        return std::nullopt;
    return round1((1 - *available / *total) * 100);
}

std::optional<double> processorClock() {
    const QString cpus = pathOf("sys/devices/system/cpu");
    double sum = 0;
    int count = 0;
    for (const QString &cpu : entries(cpus, QStringLiteral("cpu[0-9]*"))) {
        if (const auto khz = readNumber(cpus + '/' + cpu + QStringLiteral("/cpufreq/scaling_cur_freq"))) {
            sum += *khz / 1000;
            ++count;
        }
    }
    if (count == 0) {
        for (const QByteArray &line : read(pathOf("proc/cpuinfo")).split('\n')) {
            if (line.startsWith("cpu MHz")) {
                sum += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
                ++count;
            }
        }
    }
    return count > 0 && sum > 0 ? std::optional<double>(std::round(sum / count)) : std::nullopt;
}

// The busiest card's load, as the scripts give the busiest adapter's.
std::optional<double> graphicsLoad() {
    const QString drm = pathOf("sys/class/drm");
    std::optional<double> busiest;
    for (const QString &card : entries(drm, QStringLiteral("card*"))) {
        if (card.contains('-'))
            continue; // a connector, not a card
        if (const auto busy = readNumber(drm + '/' + card + QStringLiteral("/device/gpu_busy_percent")))
            busiest = std::max(busiest.value_or(*busy), *busy);
    }
    return busiest ? std::optional<double>(std::min(100.0, round1(*busiest))) : std::nullopt;
}

// ---- hwmon sensors and the battery ----

struct Sensor {
    QString hardware;
    QString name;
    QString type;
    double value = 0;
    std::optional<double> minimum;
    std::optional<double> maximum;
};

struct SensorKind {
    const char *prefix;
    const char *type;
    double divisor;
};

const SensorKind sensorKinds[] = {
    {"temp", "Temperature", 1000}, {"fan", "Fan", 1}, {"in", "Voltage", 1000}, {"power", "Power", 1000000}};

const QStringList processorDrivers = {QStringLiteral("coretemp"), QStringLiteral("k10temp"),
                                      QStringLiteral("zenpower")};
const QStringList graphicsDrivers = {QStringLiteral("amdgpu"), QStringLiteral("radeon"), QStringLiteral("nouveau")};

QList<Sensor> hwmonSensors() {
    QList<Sensor> sensors;
    const QString hwmon = pathOf("sys/class/hwmon");
    for (const QString &device : entries(hwmon, QStringLiteral("hwmon*"))) {
        const QString folder = hwmon + '/' + device + '/';
        const QString hardware = readText(folder + QStringLiteral("name"));
        for (const SensorKind &kind : sensorKinds) {
            const QString prefix = QString::fromLatin1(kind.prefix);
            for (const QString &input : entries(folder, prefix + QStringLiteral("[0-9]*_input"))) {
                const QString base = input.left(input.size() - 6);
                const auto value = readNumber(folder + input);
                if (!value || sensors.size() >= maximumSensors)
                    continue;
                const auto scaled = [&](const char *suffix) -> std::optional<double> {
                    const auto raw = readNumber(folder + base + QLatin1String(suffix));
                    return raw ? std::optional<double>(*raw / kind.divisor) : std::nullopt;
                };
                const QString label = readText(folder + base + QStringLiteral("_label"));
                sensors.append({hardware, label.isEmpty() ? base : label, QString::fromLatin1(kind.type),
                                *value / kind.divisor, scaled("_lowest"), scaled("_highest")});
            }
        }
    }
    return sensors;
}

struct Temperature {
    std::optional<double> value;
    std::optional<QString> source;
};

// The hottest temperature of the drivers named, and which driver reported it. A reading that is not a
// finite number wins, so that it reaches the program as it stands.
Temperature hottest(const QList<Sensor> &sensors, const QStringList &drivers) {
    Temperature found;
    for (const Sensor &sensor : sensors) {
        if (sensor.type != QLatin1String("Temperature") || !drivers.contains(sensor.hardware))
            continue;
        if (!found.value || !std::isfinite(sensor.value) || sensor.value > *found.value) {
            found = {std::isfinite(sensor.value) ? round1(sensor.value) : sensor.value,
                     QStringLiteral("hwmon ") + sensor.hardware};
            if (!std::isfinite(sensor.value))
                break;
        }
    }
    return found;
}

std::optional<bool> onBattery() {
    const QString supplies = pathOf("sys/class/power_supply");
    for (const QString &supply : entries(supplies, QStringLiteral("*"))) {
        if (readText(supplies + '/' + supply + QStringLiteral("/type")) == QLatin1String("Battery"))
            return readText(supplies + '/' + supply + QStringLiteral("/status")) == QLatin1String("Discharging");
    }
    return std::nullopt;
}

// ---- JSON as ConvertTo-Json -Compress writes it, keys in order ----

QByteArray json(const QString &text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray json(std::optional<double> value) {
    if (!value)
        return "null";
    if (std::isnan(*value))
        return "\"NaN\"";
    if (std::isinf(*value))
        return *value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    return QByteArray::number(*value, 'g', 15);
}

QByteArray json(const std::optional<QString> &text) {
    return text ? json(*text) : QByteArray("null");
}

QByteArray json(std::optional<bool> value) {
    return value ? QByteArray(*value ? "true" : "false") : QByteArray("null");
}

QByteArray json(const Sensor &sensor) {
    return "{\"hardware\":" + json(sensor.hardware) + ",\"name\":" + json(sensor.name) +
           ",\"type\":" + json(sensor.type) + ",\"value\":" + json(std::optional<double>(sensor.value)) +
           ",\"minimum\":" + json(sensor.minimum) + ",\"maximum\":" + json(sensor.maximum) +
           ",\"source\":\"hwmon\"}";
}

} // namespace

std::optional<QByteArray> liveTelemetryAnswer(const QString &script) {
    if (!script.contains(QLatin1String(telemetryMarker)))
        return std::nullopt;
    const bool full = script.contains(QLatin1String(fullMarker));
    const Loads loads = measureLoads();
    const QList<Sensor> sensors = full ? hwmonSensors() : QList<Sensor>();
    const Temperature processor = hottest(sensors, processorDrivers);
    const Temperature graphics = hottest(sensors, graphicsDrivers);
    QByteArray list = "[";
    for (const Sensor &sensor : sensors)
        list += (list.size() > 1 ? "," : "") + json(sensor);
    list += ']';
    return "{\"cpuLoadPercent\":" + json(loads.cpu) + ",\"cpuClockMhz\":" + json(processorClock()) +
           ",\"cpuTemperatureC\":" + json(processor.value) + ",\"cpuTemperatureSource\":" + json(processor.source) +
           ",\"gpuLoadPercent\":" + json(graphicsLoad()) + ",\"gpuTemperatureC\":" + json(graphics.value) +
           ",\"gpuTemperatureSource\":" + json(graphics.source) + ",\"memoryLoadPercent\":" +
           json(memoryLoad()) + ",\"diskLoadPercent\":" + json(loads.disk) + ",\"hardwareSensors\":" + list +
           ",\"onBatteryPower\":" + json(full ? onBattery() : std::nullopt) + "}\n";
}

} // namespace vyn::standin
