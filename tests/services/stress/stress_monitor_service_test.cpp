/*
 * Runs StressMonitorService::sample against real child processes. The PowerShell and nvidia-smi
 * programs are taken from VYN_POWERSHELL and VYN_NVIDIA_SMI, and sensor files from the tree named
 * by VYN_SYSFS_ROOT, so each test chooses a machine by setting those variables. A full sample adds
 * temperatures, battery state and hardware sensors to the loads that a light sample also returns,
 * and withFallback fills a light sample's gaps from an earlier one. Further tests cover failing or
 * malformed script answers, children that outlive the limit, the scripts run in real PowerShell
 * against recorded Windows answers, and the command lines built for both programs.
 */
#include "services/stress/stress_monitor_service.h"

#include "support/run_task.h"
#include "support/scoped_environment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <utility>

using namespace vyn;
using namespace std::chrono_literals;

namespace {

// Builds the path of a machine directory among the test fixtures, as bytes ready to set as an
// environment variable.
QByteArray machine(const char *name) {
    return QByteArray(VYN_TEST_FIXTURES "/machines/") + name;
}

// Sampling against the two stand-ins, real child processes.
class TelemetrySampling : public ::testing::Test {
protected:
    // Every variable that changes how the helper programs behave is unset first, so each test
    // starts from their plain behaviour and sets only what it needs. Both program paths then point
    // at executables in VYN_TOOLS_DIR.
    void SetUp() override {
        for (const char *name : {"VYN_STANDIN_MACHINE", "VYN_STANDIN_SLEEP_MS", "VYN_STANDIN_GRANDCHILD",
                                 "VYN_STANDIN_ANSWER", "VYN_STANDIN_EXIT_CODE", "VYN_NVIDIA_SMI_SLEEP_MS"})
            environment_.unset(name);
        environment_.set("VYN_POWERSHELL", QByteArray(VYN_TOOLS_DIR "/vyn-powershell"));
        environment_.set("VYN_NVIDIA_SMI", QByteArray(VYN_TOOLS_DIR "/vyn-nvidia-smi"));
    }

    // Each call builds a new service with the given limit, 8 s unless stated, and waits for a
    // single sample.
    StressSensorSnapshot sample(bool full, std::chrono::milliseconds limit = 8s) {
        return vyn::test::runTask(StressMonitorService(limit).sample(full), 30s);
    }

    vyn::test::ScopedEnvironment environment_;
};

// Living processes (not zombies) whose environment holds the marker.
QList<qint64> livingProcessesMarked(const QByteArray &marker) {
    QList<qint64> found;
    // Process IDs are the numeric directory names under /proc; every other entry is skipped.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        // A process whose environment cannot be read, has gone, or lacks the marker is skipped.
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().contains(marker))
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // In /proc/<pid>/stat the state letter follows the command name in parentheses, so ") Z "
        // marks a zombie, which has already exited and is not counted.
        if (stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z "))
            found.append(pid);
    }
    return found;
}

} // namespace

TEST_F(TelemetrySampling, LaptopOnBatteryGivesItsLoadsTemperatureAndBattery) {
    // The laptop-battery tree yields loads, a coretemp temperature, battery power and four
    // hardware sensors in a full sample. A light sample yields the same loads but no temperature,
    // battery state or sensors.
    environment_.set("VYN_SYSFS_ROOT", machine("laptop-battery"));
    const QDateTime before = QDateTime::currentDateTime();
    const StressSensorSnapshot full = sample(true);
    EXPECT_EQ(full.cpuLoadPercent, 50.0);
    EXPECT_EQ(full.cpuClockMhz, 2500.0);
    EXPECT_EQ(full.cpuTemperatureC, 71.0);
    EXPECT_EQ(full.cpuTemperatureSource, QStringLiteral("hwmon coretemp"));
    EXPECT_EQ(full.memoryLoadPercent, 75.0); // used share of the physical memory
    EXPECT_EQ(full.gpuLoadPercent, 41.0);    // the busier of its two graphics cards (9 and 41)
    EXPECT_EQ(full.onBatteryPower, true);
    EXPECT_EQ(full.hardwareSensors.size(), 4);
    EXPECT_EQ(full.gpuName, std::nullopt); // no NVIDIA board here
    EXPECT_GE(full.sampledAt, before);

    const StressSensorSnapshot light = sample(false);
    EXPECT_EQ(light.cpuLoadPercent, 50.0);
    EXPECT_EQ(light.memoryLoadPercent, 75.0); // the same physical share as the full sample
    EXPECT_EQ(light.gpuLoadPercent, 41.0);
    EXPECT_EQ(light.cpuTemperatureC, std::nullopt);
    EXPECT_EQ(light.onBatteryPower, std::nullopt);
    EXPECT_TRUE(light.hardwareSensors.isEmpty());

    // withFallback keeps the light sample's own values and its time, and takes only the missing
    // ones from the full sample.
    const StressSensorSnapshot merged = light.withFallback(full);
    EXPECT_EQ(merged.cpuTemperatureC, 71.0);
    EXPECT_EQ(merged.onBatteryPower, true);
    EXPECT_EQ(merged.memoryLoadPercent, 75.0);
    EXPECT_EQ(merged.hardwareSensors, full.hardwareSensors);
    EXPECT_EQ(merged.sampledAt, light.sampledAt);
}

TEST_F(TelemetrySampling, DesktopReadsTheFirstNvidiaBoardOverTheScriptsGraphicsValues) {
    // The script's graphics values on this tree are 37 % and 52 °C from amdgpu, as the next test
    // shows. With nvidia-smi answering, its 97 % and 54 °C replace them, and its name, power,
    // memory and clock fields are filled.
    environment_.set("VYN_SYSFS_ROOT", machine("desktop-k10temp"));
    const StressSensorSnapshot full = sample(true);
    EXPECT_EQ(full.cpuTemperatureC, 63.5);
    EXPECT_EQ(full.cpuTemperatureSource, QStringLiteral("hwmon k10temp"));
    EXPECT_EQ(full.cpuClockMhz, 3900.0);
    EXPECT_EQ(full.diskLoadPercent, 25.0); // the whole disk, not its partition or the loop device
    EXPECT_EQ(full.gpuName, QStringLiteral("NVIDIA GeForce RTX 3060"));
    EXPECT_EQ(full.gpuTemperatureC, 54.0);
    EXPECT_EQ(full.gpuTemperatureSource, QStringLiteral("NVIDIA SMI"));
    EXPECT_EQ(full.gpuLoadPercent, 97.0);
    EXPECT_EQ(full.gpuPowerWatts, 151.2);
    EXPECT_EQ(full.gpuPowerLimitWatts, 170.0);
    EXPECT_EQ(full.gpuFanPercent, std::nullopt);
    EXPECT_EQ(full.gpuMemoryUsedMb, 6144.0);
    EXPECT_EQ(full.gpuMemoryClockMhz, 7500.0);
    EXPECT_EQ(full.onBatteryPower, std::nullopt);
}

TEST_F(TelemetrySampling, WithoutNvidiaToolTheGraphicsValuesComeFromTheScript) {
    environment_.set("VYN_SYSFS_ROOT", machine("desktop-k10temp"));
    // A program path that does not exist leaves the script as the only source, so the amdgpu
    // values come through and every NVIDIA-only field stays empty.
    environment_.set("VYN_NVIDIA_SMI", QByteArray(VYN_TOOLS_DIR "/nao-existe-nvidia-smi"));
    const StressSensorSnapshot full = sample(true);
    EXPECT_EQ(full.gpuLoadPercent, 37.0);
    EXPECT_EQ(full.gpuTemperatureC, 52.0);
    EXPECT_EQ(full.gpuTemperatureSource, QStringLiteral("hwmon amdgpu"));
    EXPECT_EQ(full.gpuName, std::nullopt);
    EXPECT_EQ(full.gpuPowerWatts, std::nullopt);
    EXPECT_EQ(full.cpuLoadPercent, 50.0);
}

TEST_F(TelemetrySampling, MachineWithoutSensorsHasLoadsOnly) {
    environment_.set("VYN_SYSFS_ROOT", machine("no-sensors"));
    const StressSensorSnapshot full = sample(true);
    EXPECT_EQ(full.cpuLoadPercent, 0.0);
    EXPECT_EQ(full.memoryLoadPercent, 25.0);
    EXPECT_EQ(full.cpuTemperatureC, std::nullopt);
    EXPECT_EQ(full.cpuTemperatureSource, std::nullopt);
    EXPECT_EQ(full.gpuTemperatureC, std::nullopt);
    EXPECT_TRUE(full.hardwareSensors.isEmpty());
    EXPECT_EQ(full.onBatteryPower, std::nullopt);
}

TEST_F(TelemetrySampling, NotANumberSensorCountsAsNoTemperature) {
    environment_.set("VYN_SYSFS_ROOT", machine("nan-sensor"));
    // A sensor value that is not a number yields no temperature and no entry in the sensor list,
    // which lets withFallback fill the temperature from an earlier sample.
    const StressSensorSnapshot full = sample(true);
    EXPECT_EQ(full.cpuLoadPercent, 30.0);
    EXPECT_EQ(full.cpuTemperatureC, std::nullopt);
    EXPECT_TRUE(full.hardwareSensors.isEmpty());

    StressSensorSnapshot earlier;
    earlier.cpuTemperatureC = 70;
    EXPECT_EQ(full.withFallback(earlier).cpuTemperatureC, 70.0);
}

TEST_F(TelemetrySampling, OnThisMachineTheLoadsAreRead) {
    // Without VYN_SYSFS_ROOT the service reads this machine itself, so only ranges can be checked.
    environment_.unset("VYN_SYSFS_ROOT");
    const StressSensorSnapshot light = sample(false);
    ASSERT_TRUE(light.cpuLoadPercent.has_value());
    EXPECT_GE(*light.cpuLoadPercent, 0);
    EXPECT_LE(*light.cpuLoadPercent, 100);
    ASSERT_TRUE(light.memoryLoadPercent.has_value());
    EXPECT_GT(*light.memoryLoadPercent, 0);
}

TEST_F(TelemetrySampling, ScriptThatFailsOrAnswersSomethingElseGivesNothingOfItsOwn) {
    environment_.set("VYN_SYSFS_ROOT", machine("desktop-k10temp"));
    QTemporaryDir dir;
    const QString answer = dir.filePath(QStringLiteral("answer.json"));
    const struct {
        const char *contents;
        const char *exitCode;
    } cases[] = {{"[]", "0"}, {"null", "0"}, {"{\"cpuLoadPercent\":", "0"}, {"{\"cpuLoadPercent\":5}", "1"}};
    // Each case writes the answer file that the PowerShell program returns, plus its exit code: an
    // array, null, cut-off JSON, and valid JSON with exit code 1. All four leave the script's
    // values empty.
    for (const auto &entry : cases) {
        QFile file(answer);
        // Truncate keeps a shorter answer from leaving behind bytes of the previous one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(entry.contents);
        file.close();
        environment_.set("VYN_STANDIN_ANSWER", answer.toLocal8Bit());
        environment_.set("VYN_STANDIN_EXIT_CODE", entry.exitCode);
        const StressSensorSnapshot full = sample(true);
        EXPECT_EQ(full.cpuLoadPercent, std::nullopt) << entry.contents;
        EXPECT_TRUE(full.hardwareSensors.isEmpty()) << entry.contents;
        EXPECT_EQ(full.gpuTemperatureC, 54.0) << entry.contents; // the tool still answered
    }
}

TEST_F(TelemetrySampling, ChildrenPastTheLimitAreKilledWithTheirTreeAndGiveNothing) {
    environment_.set("VYN_SYSFS_ROOT", machine("desktop-k10temp"));
    environment_.set("VYN_STANDIN_SLEEP_MS", "60000");
    environment_.set("VYN_STANDIN_GRANDCHILD", "1");
    // The marker combines this process's ID with the current time, so processes left by another
    // run cannot match. Set in the environment, it is inherited by the child and its grandchild,
    // which is how livingProcessesMarked finds them.
    const QByteArray marker = "telemetry-" + QByteArray::number(QCoreApplication::applicationPid()) + "-" +
                              QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    environment_.set("VYN_TEST_TREE", marker);

    QElapsedTimer clock;
    clock.start();
    // The limit leaves the quick child ample time, also on a loaded machine.
    const StressSensorSnapshot hung = sample(true, 3s);
    // The sample must come back within the 3 s limit plus 3 s of slack.
    EXPECT_LT(clock.elapsed(), 3000 + 3000);
    EXPECT_EQ(hung.cpuLoadPercent, std::nullopt);
    EXPECT_EQ(hung.gpuTemperatureC, 54.0); // nvidia-smi answered within the limit
    // The killed tree may take a moment to disappear after the sample returns, so the check polls
    // for up to 3 s.
    EXPECT_TRUE(QTest::qWaitFor([&marker] { return livingProcessesMarked(marker).isEmpty(); }, 3000));

    environment_.unset("VYN_STANDIN_SLEEP_MS");
    environment_.unset("VYN_STANDIN_GRANDCHILD");
    // Now nvidia-smi is the slow one. The script's loads are kept, the GPU temperature falls back
    // to the script's 52 °C, and no GPU name is set.
    environment_.set("VYN_NVIDIA_SMI_SLEEP_MS", "60000");
    const StressSensorSnapshot slowTool = sample(true, 3s);
    EXPECT_EQ(slowTool.cpuLoadPercent, 50.0);
    EXPECT_EQ(slowTool.gpuName, std::nullopt);
    EXPECT_EQ(slowTool.gpuTemperatureC, 52.0);
    EXPECT_TRUE(QTest::qWaitFor([&marker] { return livingProcessesMarked(marker).isEmpty(); }, 3000));
}

TEST_F(TelemetrySampling, NeitherProgramStartingStillGivesASample) {
    environment_.set("VYN_POWERSHELL", QByteArray(VYN_TOOLS_DIR "/nao-existe-powershell"));
    environment_.set("VYN_NVIDIA_SMI", QByteArray(VYN_TOOLS_DIR "/nao-existe-nvidia-smi"));
    // With neither program starting, the sample equals a default snapshot apart from sampledAt,
    // which is still set.
    const StressSensorSnapshot nothing = sample(true);
    StressSensorSnapshot expected;
    expected.sampledAt = nothing.sampledAt;
    EXPECT_EQ(nothing, expected);
    EXPECT_TRUE(nothing.sampledAt.isValid());
}

// The scripts themselves in real PowerShell, with Windows' answers from the sample laptop
// (tests/fixtures/windows/laptop): hybrid graphics, a processor above its base clock, and a monitor tool that
// publishes sensors without a reading (a negative temperature, float's maximum, a clock of 0).
class TelemetryOnRealPowerShell : public TelemetrySampling {
protected:
    void SetUp() override {
        // On top of the base set-up, PowerShell becomes the scripts' runner, answering as the
        // laptop in VYN_WINDOWS_MACHINE. nvidia-smi is made unavailable so that graphics values
        // come only from the scripts, and VYN_WINDOWS_REPLAY, VYN_WINDOWS_CALLS and VYN_SYSFS_ROOT
        // are unset.
        TelemetrySampling::SetUp();
        environment_.set("VYN_POWERSHELL", QByteArray(VYN_SOURCE_DIR "/tests/powershell/windows/vyn-windows-powershell"));
        environment_.set("VYN_WINDOWS_MACHINE", QByteArray(VYN_TEST_FIXTURES "/windows/laptop"));
        environment_.set("VYN_NVIDIA_SMI", QByteArray(VYN_TOOLS_DIR "/nao-existe-nvidia-smi"));
        for (const char *name : {"VYN_WINDOWS_REPLAY", "VYN_WINDOWS_CALLS", "VYN_SYSFS_ROOT"})
            environment_.unset(name);
    }
};

TEST_F(TelemetryOnRealPowerShell, BothSamplesReadTheLaptopAsWindowsShowsIt) {
    // PowerShell's start-up alone can take longer than the program's limit on a busy machine.
    const StressSensorSnapshot light = sample(false, 120s);
    const StressSensorSnapshot full = sample(true, 120s);
    // The loads below must match in both samples; temperatures and sensors are checked only for
    // the full one.
    for (const StressSensorSnapshot &each : {light, full}) {
        // Task Manager's figure: the RTX's 3D engine (31 % + 10 % from two processes), not the sum of every
        // 3D and compute row of both adapters (62 %).
        EXPECT_EQ(each.gpuLoadPercent, 41.0);
        // The physical memory in use: 1 - 6123520 / 16475224 of Win32_OperatingSystem.
        EXPECT_EQ(each.memoryLoadPercent, 62.8);
        // 2300 MHz nominal at 178 % of its performance.
        EXPECT_EQ(each.cpuClockMhz, 4094.0);
        EXPECT_EQ(each.cpuLoadPercent, 14.0);
    }
    // The hottest reading of the processor's and of the graphics board's sensors, leaving out float's
    // maximum (CPU Core #2) and -1 (GPU Hot Spot).
    EXPECT_EQ(full.cpuTemperatureC, 71.5);
    EXPECT_EQ(full.gpuTemperatureC, 64.0);
    EXPECT_EQ(full.gpuTemperatureSource, QStringLiteral("Libre Hardware Monitor"));
    // Lists each sensor's type and name in the sample's order; CPU Core #2 and GPU Hot Spot do not
    // appear in the expected list.
    QStringList sensors;
    for (const HardwareSensorReading &reading : full.hardwareSensors)
        sensors.append(reading.type + QLatin1Char(' ') + reading.name);
    EXPECT_EQ(sensors.join(QStringLiteral(", ")).toStdString(),
              "Temperature CPU Package, Temperature CPU Core #1, Load CPU Total, Clock CPU Core #1, "
              "Temperature GPU Core, Fan GPU Fan, Temperature Temperatura");
    ASSERT_GE(full.hardwareSensors.size(), 2);
    // The second sensor, CPU Core #1, keeps its minimum of 41 while its maximum stays empty.
    EXPECT_EQ(full.hardwareSensors.at(1).minimum, 41.0);
    EXPECT_EQ(full.hardwareSensors.at(1).maximum, std::nullopt); // float's maximum: never read
}

TEST_F(TelemetryOnRealPowerShell, BothSamplesReadTheGraphicsLoadAsTheHardwareScanDoes) {
    // The AMD desktop's RX 6600 runs a game at 72 % and the compositor at 5 % on its 3D engine; on the same PC
    // at its limit three processes share it at 91 + 6 + 4 %.
    const std::pair<const char *, double> cases[] = {{"desktop-amd", 77.0}, {"desktop-amd-gpu-bound", 100.0}};
    for (const auto &[machine, load] : cases) {
        environment_.set("VYN_WINDOWS_MACHINE", QByteArray(VYN_TEST_FIXTURES "/windows/") + machine);
        for (const bool full : {false, true})
            EXPECT_EQ(sample(full, 120s).gpuLoadPercent, load) << machine << (full ? " full" : " light");
    }
}

TEST(TelemetryCommandLines, FullScriptCarriesTheLibraryPathAsBase64AndTheFlag) {
    // The light script is the last PowerShell argument, unchanged.
    EXPECT_EQ(StressMonitorService::sensorScriptForProcess(false),
              StressMonitorService::powerShellArguments(false).last());
    const QStringList lines = StressMonitorService::sensorScriptForProcess(true).split(QLatin1Char('\n'));
    const QString prefix = QStringLiteral("$vynSensorLibrary = [Text.Encoding]::UTF8.GetString([Convert]::"
                                          "FromBase64String('");
    ASSERT_TRUE(lines.at(0).startsWith(prefix));
    ASSERT_TRUE(lines.at(0).endsWith(QStringLiteral("'))")));
    // The encoded part lies between the prefix and the three closing characters '))'.
    const QString encoded = lines.at(0).mid(prefix.size(), lines.at(0).size() - prefix.size() - 3);
    const QString path = QString::fromUtf8(QByteArray::fromBase64(encoded.toLatin1()));
    EXPECT_EQ(path, StressMonitorService::sensorLibraryPath());
    // The decoded library path ends in the sensor_runtime folder written with backslashes and
    // starts at the application's own directory.
    EXPECT_TRUE(path.endsWith(QStringLiteral("\\sensor_runtime\\LibreHardwareMonitorLib.dll")));
    EXPECT_TRUE(path.startsWith(QDir::toNativeSeparators(QCoreApplication::applicationDirPath())));
    EXPECT_EQ(lines.at(1), QStringLiteral("$includeHardwareSensors = $true"));
    EXPECT_TRUE(StressMonitorService::sensorScriptForProcess(true).endsWith(QStringLiteral("\n\n")));

    const QStringList arguments = StressMonitorService::powerShellArguments(true);
    EXPECT_EQ(arguments.mid(0, 5), (QStringList{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                                "-Command"}));
    // nvidia-smi is asked for CSV without a header line or units.
    EXPECT_EQ(StressMonitorService::nvidiaArguments().last(), QStringLiteral("--format=csv,noheader,nounits"));
}
