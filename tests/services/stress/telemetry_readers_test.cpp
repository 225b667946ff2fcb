#include "services/stress/telemetry_readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vyn;
using namespace vyn::telemetry;

namespace {

QJsonValue jsonValue(const char *text) {
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

QJsonObject nvidia(const char *output, int exitCode = 0) {
    return parseNvidia(ChildResult{exitCode, QString::fromUtf8(output)});
}

} // namespace

TEST(TelemetryReaders, NumberTakesJsonNumbersAndDecimalTextOnly) {
    const struct {
        const char *json;
        std::optional<double> expected;
    } cases[] = {
        {"54", 54.0},       {"\"42.5\"", 42.5},    {"\" 7 \"", 7.0},    {"\"quente\"", std::nullopt},
        {"null", std::nullopt}, {"true", std::nullopt}, {"[1]", std::nullopt}, {"\"NaN\"", std::nullopt},
        {"\"Infinity\"", std::nullopt}, {"\"\"", std::nullopt}, {"\"42,5\"", std::nullopt},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(number(jsonValue(entry.json)), entry.expected) << entry.json;
}

TEST(TelemetryReaders, BooleanTakesOnlyTheBooleansAndTheirTexts) {
    const struct {
        const char *json;
        std::optional<bool> expected;
    } cases[] = {
        {"true", true},          {"false", false},        {"\"true\"", true},      {"\"false\"", false},
        {"0", std::nullopt},     {"1", std::nullopt},     {"\"yes\"", std::nullopt}, {"\"True\"", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(boolean(jsonValue(entry.json)), entry.expected) << entry.json;
    EXPECT_EQ(boolean(QJsonValue(QJsonValue::Undefined)), std::nullopt);
}

TEST(TelemetryReaders, TemperatureOutsideWhatASensorCanReadIsMissing) {
    const struct {
        const char *json;
        std::optional<double> expected;
    } cases[] = {
        {"61", 61.0},          {"0", 0.0},             {"150", 150.0},          {"\"64.5\"", 64.5},
        {"150.1", std::nullopt}, {"-1", std::nullopt}, {"\"NaN\"", std::nullopt}, {"\"-Infinity\"", std::nullopt},
        {"1e308", std::nullopt},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(temperature(jsonValue(entry.json)), entry.expected) << entry.json;
}

TEST(TelemetryReaders, NvidiaLineOfFiveCellsLeavesTheLaterFieldsMissing) {
    const QJsonObject map = nvidia("NVIDIA GeForce RTX 3060, 54, 97, 151.20, 170.00\n");
    EXPECT_EQ(map.value("gpuName").toString(), QStringLiteral("NVIDIA GeForce RTX 3060"));
    EXPECT_EQ(map.value("gpuTemperatureC").toDouble(), 54);
    EXPECT_EQ(map.value("gpuLoadPercent").toDouble(), 97);
    EXPECT_DOUBLE_EQ(map.value("gpuPowerWatts").toDouble(), 151.2);
    EXPECT_EQ(map.value("gpuPowerLimitWatts").toDouble(), 170);
    for (const char *key : {"gpuFanPercent", "gpuMemoryUsedMb", "gpuMemoryTotalMb", "gpuClockMhz",
                            "gpuMemoryClockMhz"})
        EXPECT_FALSE(map.contains(QLatin1String(key))) << key;
}

TEST(TelemetryReaders, NvidiaReadsTheFirstBoardAndDropsCellsItCannotRead) {
    const QJsonObject map = nvidia("\n  \r\nRTX A, 60, [Not Supported], 80.5, 200, [N/A], 6144, 12288, 1875, N/A, 9\n"
                                   "RTX B, 40, 5, 20, 130, 30, 100, 8192, 210, 405\n");
    EXPECT_EQ(map.value("gpuName").toString(), QStringLiteral("RTX A"));
    EXPECT_EQ(map.value("gpuTemperatureC").toDouble(), 60);
    EXPECT_FALSE(map.contains("gpuLoadPercent")); // "[Not Supported]" is not a number
    EXPECT_FALSE(map.contains("gpuFanPercent"));
    EXPECT_EQ(map.value("gpuMemoryUsedMb").toDouble(), 6144);
    EXPECT_EQ(map.value("gpuMemoryTotalMb").toDouble(), 12288);
    EXPECT_EQ(map.value("gpuClockMhz").toDouble(), 1875);
    EXPECT_FALSE(map.contains("gpuMemoryClockMhz"));
    EXPECT_EQ(map.size(), 7);
}

TEST(TelemetryReaders, NvidiaAnswersWithoutABoardGiveAnEmptyMap) {
    EXPECT_TRUE(parseNvidia(std::nullopt).isEmpty());
    EXPECT_TRUE(nvidia("RTX, 54, 97, 151, 170\n", 9).isEmpty());
    EXPECT_TRUE(nvidia("RTX, 54, 97, 151\n").isEmpty());
    EXPECT_TRUE(nvidia(" \n\n").isEmpty());
    EXPECT_TRUE(nvidia("").isEmpty());
}

TEST(TelemetryReaders, ScriptAnswerThatIsNotAnObjectGivesAnEmptyMap) {
    for (const char *output : {"[]", "null", "{\"cpuLoadPercent\":", "", "42"})
        EXPECT_TRUE(parseSystem(ChildResult{0, QString::fromLatin1(output)}).isEmpty()) << output;
    EXPECT_TRUE(parseSystem(ChildResult{1, QStringLiteral("{\"cpuLoadPercent\":5}")}).isEmpty());
    EXPECT_TRUE(parseSystem(std::nullopt).isEmpty());
    EXPECT_EQ(parseSystem(ChildResult{0, QStringLiteral("\r\n {\"cpuLoadPercent\":5}\r\n")}).size(), 1);
}

TEST(TelemetryReaders, SensorListKeepsItemsWithANumericValue) {
    const QList<HardwareSensorReading> readings = parseHardwareSensors(jsonValue(R"([
        {"hardware": "Ryzen 7", "name": "Tctl", "type": "Temperature", "value": "42.5", "minimum": 30,
         "maximum": "71.25", "source": "x", "hardwareType": "Cpu"},
        {"hardware": "Ryzen 7", "name": "Core", "type": "Load", "value": "alto"},
        {"hardware": "Ryzen 7", "name": "Sem valor", "type": "Load"},
        {"value": 1200, "minimum": null},
        "texto", 7, null])"));
    ASSERT_EQ(readings.size(), 2);
    EXPECT_EQ(readings.at(0), (HardwareSensorReading{QStringLiteral("Ryzen 7"), QStringLiteral("Tctl"),
                                                     QStringLiteral("Temperature"), 42.5, 30.0, 71.25}));
    EXPECT_EQ(readings.at(1), (HardwareSensorReading{QString(), QStringLiteral("Sensor"), QString(), 1200,
                                                     std::nullopt, std::nullopt}));
}

TEST(TelemetryReaders, SensorValuesThatAreNoReadingsAreLeftOut) {
    // float's maximum (3.4e38) is what a monitor publishes for a value it never read.
    const struct {
        const char *item;
        std::optional<HardwareSensorReading> expected;
    } cases[] = {
        {R"({"name": "GPU Hot Spot", "type": "Temperature", "value": -1, "minimum": -1, "maximum": -1})",
         std::nullopt},
        {R"({"name": "Core", "type": "temperature", "value": -0.5})", std::nullopt},
        {R"({"name": "Core", "type": "Temperature", "value": 3.4028234663852886e38})", std::nullopt},
        {R"({"name": "Fan", "type": "Fan", "value": 1e30})", std::nullopt},
        {R"({"name": "Core", "type": "Clock", "value": 0, "minimum": 0, "maximum": 4689.25})", std::nullopt},
        {R"({"name": "Core", "type": "Temperature", "value": 68, "minimum": -1, "maximum": 3.4028234663852886e38})",
         HardwareSensorReading{QString(), QStringLiteral("Core"), QStringLiteral("Temperature"), 68, std::nullopt,
                               std::nullopt}},
        {R"({"name": "Core", "type": "Clock", "value": 2294.5, "minimum": 0, "maximum": 9.99e29})",
         HardwareSensorReading{QString(), QStringLiteral("Core"), QStringLiteral("Clock"), 2294.5, std::nullopt,
                               9.99e29}},
        {R"({"name": "Offset", "type": "Voltage", "value": -0.05, "minimum": -0.1, "maximum": 0})",
         HardwareSensorReading{QString(), QStringLiteral("Offset"), QStringLiteral("Voltage"), -0.05, -0.1, 0.0}},
        {R"({"name": "Fan", "type": "Fan", "value": 0, "minimum": 0})",
         HardwareSensorReading{QString(), QStringLiteral("Fan"), QStringLiteral("Fan"), 0, 0.0, std::nullopt}},
    };
    for (const auto &entry : cases) {
        const QList<HardwareSensorReading> readings = parseHardwareSensors(jsonValue(entry.item));
        if (entry.expected) {
            ASSERT_EQ(readings.size(), 1) << entry.item;
            EXPECT_EQ(readings.at(0), *entry.expected) << entry.item;
        } else {
            EXPECT_TRUE(readings.isEmpty()) << entry.item;
        }
    }
}

TEST(TelemetryReaders, SensorListWrapsASingleItemAndTreatsMissingAsEmpty) {
    EXPECT_EQ(parseHardwareSensors(jsonValue(R"({"name": "Fan", "value": 900})")).size(), 1);
    EXPECT_TRUE(parseHardwareSensors(QJsonValue(QJsonValue::Undefined)).isEmpty());
    EXPECT_TRUE(parseHardwareSensors(jsonValue("null")).isEmpty());
}

TEST(TelemetrySnapshot, NvidiaTemperatureWinsAndNamesItsSource) {
    const QJsonObject system = QJsonDocument::fromJson(R"({"gpuLoadPercent": 12, "gpuTemperatureC": 48,
        "gpuTemperatureSource": "Libre Hardware Monitor", "cpuTemperatureC": 61,
        "cpuTemperatureSource": "Open Hardware Monitor", "onBatteryPower": "false"})").object();
    const QDateTime at(QDate(2025, 3, 1), QTime(10, 0));
    const StressSensorSnapshot withTool = snapshotFrom(system, nvidia("RTX, 54, 97, 151.2, 170\n"), at);
    EXPECT_EQ(withTool.gpuTemperatureC, 54.0);
    EXPECT_EQ(withTool.gpuTemperatureSource, QStringLiteral("NVIDIA SMI"));
    EXPECT_EQ(withTool.gpuLoadPercent, 97.0);
    EXPECT_EQ(withTool.cpuTemperatureC, 61.0);
    EXPECT_EQ(withTool.cpuTemperatureSource, QStringLiteral("Open Hardware Monitor"));
    EXPECT_EQ(withTool.onBatteryPower, false);
    EXPECT_EQ(withTool.sampledAt, at);

    const StressSensorSnapshot withoutTool = snapshotFrom(system, {}, at);
    EXPECT_EQ(withoutTool.gpuTemperatureC, 48.0);
    EXPECT_EQ(withoutTool.gpuTemperatureSource, QStringLiteral("Libre Hardware Monitor"));
    EXPECT_EQ(withoutTool.gpuLoadPercent, 12.0);
    EXPECT_EQ(withoutTool.gpuName, std::nullopt);
    EXPECT_EQ(withoutTool.gpuPowerWatts, std::nullopt);
}

TEST(TelemetrySnapshot, ABrokenToolTemperatureLeavesTheScriptsReading) {
    const QJsonObject system = QJsonDocument::fromJson(
        R"({"gpuTemperatureC": "NaN", "gpuTemperatureSource": "VYN Sensor Engine", "cpuTemperatureC": 255})")
                                   .object();
    const StressSensorSnapshot broken = snapshotFrom(system, nvidia("RTX, 511, 97, 151.2, 170\n"), {});
    EXPECT_EQ(broken.gpuTemperatureC, std::nullopt);
    EXPECT_EQ(broken.gpuTemperatureSource, QStringLiteral("VYN Sensor Engine"));
    EXPECT_EQ(broken.cpuTemperatureC, std::nullopt);
}

TEST(TelemetrySnapshot, AProcessorClockOfZeroIsNoReading) {
    const auto clock = [](const char *json) {
        return snapshotFrom(QJsonDocument::fromJson(json).object(), {}, {}).cpuClockMhz;
    };
    EXPECT_EQ(clock(R"({"cpuClockMhz": 0})"), std::nullopt);
    EXPECT_EQ(clock(R"({"cpuClockMhz": "0"})"), std::nullopt);
    EXPECT_EQ(clock(R"({"cpuClockMhz": 3.4028234663852886e38})"), std::nullopt);
    EXPECT_EQ(clock(R"({"cpuClockMhz": 4094})"), 4094.0);
}

TEST(TelemetrySnapshot, BothPartsMissingStillGiveASampleWithItsTime) {
    const QDateTime at = QDateTime::currentDateTime();
    const StressSensorSnapshot empty = snapshotFrom({}, {}, at);
    StressSensorSnapshot expected;
    expected.sampledAt = at;
    EXPECT_EQ(empty, expected);
}

TEST(TelemetrySnapshot, FallbackFillsEveryMissingValueFromThePreviousSample) {
    StressSensorSnapshot previous;
    previous.cpuTemperatureC = 61;
    previous.cpuTemperatureSource = QStringLiteral("Libre Hardware Monitor");
    previous.gpuName = QStringLiteral("RTX");
    previous.cpuLoadPercent = 10;
    previous.onBatteryPower = true;
    previous.hardwareSensors = {{QStringLiteral("CPU"), QStringLiteral("Package"), QStringLiteral("Temperature"),
                                 61, std::nullopt, std::nullopt}};
    previous.sampledAt = QDateTime(QDate(2025, 3, 1), QTime(10, 0));

    StressSensorSnapshot next;
    next.cpuLoadPercent = 55;
    next.onBatteryPower = false;
    next.sampledAt = QDateTime(QDate(2025, 3, 1), QTime(10, 0, 1));

    EXPECT_EQ(next.withFallback(std::nullopt), next);
    const StressSensorSnapshot merged = next.withFallback(previous);
    EXPECT_EQ(merged.cpuTemperatureC, 61.0);
    EXPECT_EQ(merged.cpuTemperatureSource, previous.cpuTemperatureSource);
    EXPECT_EQ(merged.gpuName, previous.gpuName);
    EXPECT_EQ(merged.cpuLoadPercent, 55.0);
    EXPECT_EQ(merged.onBatteryPower, false);
    EXPECT_EQ(merged.hardwareSensors, previous.hardwareSensors);
    EXPECT_EQ(merged.sampledAt, next.sampledAt);

    next.hardwareSensors = {{QString(), QStringLiteral("Fan"), QStringLiteral("Fan"), 900, std::nullopt,
                             std::nullopt}};
    EXPECT_EQ(next.withFallback(previous).hardwareSensors, next.hardwareSensors);

    // Every field: a sample with nothing takes all of the previous one but its time.
    StressSensorSnapshot nothing;
    nothing.sampledAt = next.sampledAt;
    StressSensorSnapshot all = previous;
    all.cpuClockMhz = 1;
    all.gpuLoadPercent = 2;
    all.gpuTemperatureC = 3;
    all.gpuTemperatureSource = QStringLiteral("s");
    all.gpuPowerWatts = 4;
    all.gpuPowerLimitWatts = 5;
    all.gpuFanPercent = 6;
    all.gpuMemoryUsedMb = 7;
    all.gpuMemoryTotalMb = 8;
    all.gpuClockMhz = 9;
    all.gpuMemoryClockMhz = 10;
    all.memoryLoadPercent = 11;
    all.diskLoadPercent = 12;
    StressSensorSnapshot expected = all;
    expected.sampledAt = next.sampledAt;
    EXPECT_EQ(nothing.withFallback(all), expected);
}
