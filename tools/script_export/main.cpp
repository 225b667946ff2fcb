// vyn-script-export: writes every PowerShell script the program hands to powershell.exe, in each variant it
// is built in (with and without the online driver lookup, the light and the full telemetry, each relaunch
// flag, plain paths and paths full of quotes and PowerShell's own signs, two drives), and the keys each
// script's reader reads, for the checker of the scripts (tests/powershell/check_scripts.mjs).
//
//   vyn-script-export FOLDER
//
// FOLDER gets one file "<script>.<variant>.ps1" per variant, written by the same functions the services
// call, and "scripts.json": {"scripts": [{"script", "variant", "file", "readKeys"}]}. readKeys (present for
// the scripts whose answer is read by key) are the keys the service's reader read while it took that
// script's answers from the PowerShell stand-in, once for each sample machine named below: every key read
// through json::member during those runs. The export fails when a reader read no key at all (it then was
// never reached), and when a script the service handed to the stand-in in those runs is none of the variants
// written (the variants would then not be what the program runs).
//
// Runs next to the stand-ins (vyn-powershell, vyn-nvidia-smi) in the build folder.

#include "domain/json_reading.h"
#include "services/scan/hardware_scanner_service.h"
#include "services/stress/stress_monitor_service.h"
#include "services/technician/driver_diagnostics_service.h"
#include "services/technician/system_integrity_service.h"
#include "services/technician/technical_machine_service.h"
#include "services/technician/technician_toolkit_service.h"
#include "services/update/app_update_service.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <utility>

namespace {

using namespace vyn;

// One run of a reader: the sample machine the stand-in answers from and the fixture tree of the live
// telemetry (empty for this machine's own).
struct SampleMachine {
    const char *machine;
    const char *sysfsRoot = "";
};

// A script's reader: one service operation, run once per sample machine. A failure of the operation after
// it read its answer (a refused signature, a PC without administrator rights) is part of the run.
struct Reader {
    std::function<QCoro::Task<void>()> run;
    QList<SampleMachine> machines = {{"default"}};
};

struct ScriptVariant {
    QString variant;
    QString text;
};

struct ExportedScript {
    QString script;
    QList<ScriptVariant> variants;
    std::optional<Reader> reader;
};

template <typename Operation>
Reader readerOf(Operation operation, QList<SampleMachine> machines = {{"default"}}) {
    return {[operation]() -> QCoro::Task<void> {
                auto task = operation();
                co_await task;
            },
            std::move(machines)};
}

// A program path with the characters that would end a PowerShell literal or word, and a plain one.
const QString awkwardExecutable =
    QStringLiteral("C:\\Users\\Jo\u00E3o D'Avila\\VYN Core $(x) `;\\VYN Core.exe");
const QString plainExecutable = QStringLiteral("C:\\VYN\\VYN Core.exe");

TechnicianVolume volume(const char *drive) {
    TechnicianVolume volume;
    volume.driveLetter = QString::fromLatin1(drive);
    return volume;
}

QList<ExportedScript> exportedScripts() {
    const TechnicianToolkitService toolkit;
    const SystemIntegrityService integrity;
    const QList<SampleMachine> bothAdministrators = {{"default"}, {"administrator"}};
    QList<ExportedScript> scripts;
    scripts.append({QStringLiteral("hardware-scan"),
                    {{QStringLiteral("fixed"), HardwareScannerService::scanScript()}},
                    readerOf([scanner = HardwareScannerService()] { return scanner.scan(); })});
    // A clean absolute path, which the check hands to the script as it stands.
    const QString installer =
        QDir::toNativeSeparators(QDir::temp().filePath(QStringLiteral("VYN-Core-Setup.exe")));
    scripts.append({QStringLiteral("installer-authenticode"),
                    {{QStringLiteral("plain-path"), appInstallerAuthenticodeScript(installer)},
                     {QStringLiteral("awkward-path"), appInstallerAuthenticodeScript(awkwardExecutable)}},
                    readerOf([installer] {
                        return verifyAppInstallerAuthenticity(installer, QStringLiteral("CN=VYN"),
                                                              std::chrono::seconds(30));
                    })});
    scripts.append({QStringLiteral("machine-inventory"),
                    {{QStringLiteral("fixed"), TechnicalMachineService::inventoryScript()}},
                    readerOf([machine = TechnicalMachineService()] { return machine.scan({}); })});
    scripts.append({QStringLiteral("toolkit-triage"),
                    {{QStringLiteral("fixed"), TechnicianToolkitService::triageScript()}},
                    readerOf([toolkit] { return toolkit.scan({}); })});
    scripts.append({QStringLiteral("toolkit-network"),
                    {{QStringLiteral("fixed"), TechnicianToolkitService::networkTestScript()}},
                    readerOf([toolkit] { return toolkit.runNetworkTest({}); })});
    scripts.append({QStringLiteral("toolkit-defender-quick-scan"),
                    {{QStringLiteral("fixed"), TechnicianToolkitService::defenderQuickScanScript()}},
                    readerOf([toolkit] { return toolkit.runDefenderQuickScan({}); },
                             {{"default"}, {"defender-incomplete"}})});
    // The drive reaches the disk scripts only as the service validated it: one letter and a colon.
    QList<ScriptVariant> diskRead;
    QList<ScriptVariant> volumeScan;
    for (const char *drive : {" c: ", "Z:"}) {
        const QString validated = TechnicianToolkitService::validatedDrive(volume(drive));
        diskRead.append({QStringLiteral("drive-") + validated.left(1),
                         TechnicianToolkitService::diskReadScript(validated)});
        volumeScan.append({QStringLiteral("drive-") + validated.left(1),
                           TechnicianToolkitService::volumeScanScript(validated)});
    }
    scripts.append({QStringLiteral("toolkit-disk-read"), diskRead,
                    readerOf([toolkit] { return toolkit.runDiskReadBenchmark(volume("C:"), {}); })});
    scripts.append({QStringLiteral("toolkit-volume-scan"), volumeScan,
                    readerOf([toolkit] { return toolkit.runVolumeScan(volume("C:"), {}); })});
    scripts.append(
        {QStringLiteral("toolkit-relaunch"),
         {{QStringLiteral("plain-path"), TechnicianToolkitService::relaunchScript(plainExecutable)},
          {QStringLiteral("awkward-path"), TechnicianToolkitService::relaunchScript(awkwardExecutable)}},
         std::nullopt});
    scripts.append({QStringLiteral("system-integrity-scan"),
                    {{QStringLiteral("fixed"), SystemIntegrityService::scanScript()}},
                    readerOf([integrity] { return integrity.scan({}); }, bothAdministrators)});
    scripts.append({QStringLiteral("system-repair"),
                    {{QStringLiteral("fixed"), SystemIntegrityService::repairScript()}},
                    readerOf([integrity] { return integrity.repairWindows({}); }, bothAdministrators)});
    scripts.append({QStringLiteral("is-administrator"),
                    {{QStringLiteral("fixed"), SystemIntegrityService::administratorScript()}},
                    readerOf([integrity] { return integrity.isAdministrator(); }, bothAdministrators)});
    scripts.append({QStringLiteral("relaunch-as-administrator"),
                    {{QStringLiteral("no-flag"), SystemIntegrityService::relaunchScript(plainExecutable, {})},
                     {QStringLiteral("general-diagnostic-flag"),
                      SystemIntegrityService::relaunchScript(
                          plainExecutable, {SystemIntegrityService::generalDiagnosticFlag()})},
                     {QStringLiteral("system-repair-flag"),
                      SystemIntegrityService::relaunchScript(plainExecutable,
                                                             {SystemIntegrityService::systemRepairFlag()})},
                     {QStringLiteral("awkward-path"),
                      SystemIntegrityService::relaunchScript(awkwardExecutable,
                                                             {SystemIntegrityService::systemRepairFlag()})}},
                    std::nullopt});
    scripts.append({QStringLiteral("driver-diagnostics"),
                    {{QStringLiteral("online"), DriverDiagnosticsService::scriptFor(true)},
                     {QStringLiteral("offline"), DriverDiagnosticsService::scriptFor(false)}},
                    Reader{[]() -> QCoro::Task<void> {
                               const DriverDiagnosticsService drivers;
                               auto online = drivers.scan({}, true);
                               co_await online;
                               auto offline = drivers.scan({}, false);
                               co_await offline;
                           },
                           {{"default"}}}});
    const QList<SampleMachine> sensorMachines = {{"default", "tests/fixtures/machines/desktop-k10temp"},
                                                 {"default", "tests/fixtures/machines/laptop-battery"}};
    scripts.append(
        {QStringLiteral("telemetry-light"),
         {{QStringLiteral("fixed"), StressMonitorService::sensorScriptForProcess(false)}},
         readerOf([monitor = StressMonitorService()] { return monitor.sample(false); }, sensorMachines)});
    scripts.append(
        {QStringLiteral("telemetry-full"),
         {{QStringLiteral("fixed"), StressMonitorService::sensorScriptForProcess(true)}},
         readerOf([monitor = StressMonitorService()] { return monitor.sample(true); }, sensorMachines)});
    return scripts;
}

// What a reader's runs gave: the keys read over all its sample machines (empty when it read none), and the
// scripts the service handed to the stand-in.
struct ReaderRuns {
    QStringList keys;
    QStringList handedScripts;
};

// The scripts of the stand-in's log at `path` (a -File script without its byte-order mark).
QStringList scriptsLoggedIn(const QString &path) {
    QFile log(path);
    QStringList scripts;
    if (!log.open(QIODevice::ReadOnly))
        return scripts;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QString script = QJsonDocument::fromJson(line).object().value(QLatin1String("script")).toString();
        if (script.startsWith(QChar(0xFEFF)))
            script.remove(0, 1);
        scripts.append(script);
    }
    return scripts;
}

ReaderRuns runReader(const Reader &reader, const QString &sourceRoot, const QString &logPath) {
    ReaderRuns runs;
    QFile::remove(logPath);
    qputenv("VYN_STANDIN_LOG", logPath.toUtf8());
    for (const SampleMachine &machine : reader.machines) {
        qputenv("VYN_STANDIN_MACHINE", machine.machine);
        if (*machine.sysfsRoot)
            qputenv("VYN_SYSFS_ROOT",
                    QDir(sourceRoot).filePath(QString::fromLatin1(machine.sysfsRoot)).toUtf8());
        else
            qunsetenv("VYN_SYSFS_ROOT");
        const json::KeyReadRecording recording;
        try {
            test::runTask(reader.run());
        } catch (const std::exception &) {
            // Refusals after the answer was read are part of the sample; a reader that never got that far
            // reads no key and is caught by the caller.
        }
        runs.keys += recording.keys();
    }
    qunsetenv("VYN_STANDIN_LOG");
    runs.keys.removeDuplicates();
    runs.keys.sort();
    runs.handedScripts = scriptsLoggedIn(logPath);
    QFile::remove(logPath);
    return runs;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: vyn-script-export FOLDER\n");
        return 2;
    }
    const QDir folder(arguments.at(1));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }
    const QString sourceRoot = QStringLiteral(VYN_SOURCE_DIR);

    QJsonArray entries;
    int failures = 0;
    for (const ExportedScript &script : exportedScripts()) {
        QJsonArray readKeys;
        if (script.reader) {
            const ReaderRuns runs = runReader(*script.reader, sourceRoot,
                                              folder.filePath(script.script + QStringLiteral(".log")));
            if (runs.keys.isEmpty()) {
                std::fprintf(stderr, "%s: its reader read no key from the stand-in's answer\n",
                             qPrintable(script.script));
                ++failures;
            }
            // What the service really handed over is one of the variants written here.
            for (const QString &handed : runs.handedScripts) {
                const bool exported =
                    std::any_of(script.variants.begin(), script.variants.end(),
                                [&handed](const ScriptVariant &variant) { return variant.text == handed; });
                if (!exported) {
                    std::fprintf(stderr,
                                 "%s: the service handed over a script that is none of its variants here\n",
                                 qPrintable(script.script));
                    ++failures;
                }
            }
            readKeys = QJsonArray::fromStringList(runs.keys);
        }
        for (const ScriptVariant &variant : script.variants) {
            const QString file = script.script + QLatin1Char('.') + variant.variant + QStringLiteral(".ps1");
            if (!writeFile(folder.filePath(file), variant.text.toUtf8())) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(file)));
                return 1;
            }
            QJsonObject entry{{QStringLiteral("script"), script.script},
                              {QStringLiteral("variant"), variant.variant},
                              {QStringLiteral("file"), file}};
            if (script.reader)
                entry.insert(QStringLiteral("readKeys"), readKeys);
            entries.append(entry);
        }
    }
    const QJsonDocument manifest(QJsonObject{{QStringLiteral("scripts"), entries}});
    if (!writeFile(folder.filePath(QStringLiteral("scripts.json")), manifest.toJson())) {
        std::fprintf(stderr, "cannot write the list of scripts\n");
        return 1;
    }
    std::printf("%lld scripts written to %s\n", static_cast<long long>(entries.size()),
                qPrintable(folder.path()));
    return failures == 0 ? 0 : 1;
}
