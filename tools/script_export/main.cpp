// vyn-script-export: writes every PowerShell script the program hands to powershell.exe, in each variant it
// is built in (with and without the online driver lookup, the light and the full telemetry, each relaunch
// flag, plain paths and paths full of quotes and PowerShell's own signs, two drives), and the keys each
// script's reader reads, for the checker of the scripts (tests/powershell/check_scripts.mjs).
//
//   vyn-script-export FOLDER
//   vyn-script-export --compare POWERSHELL RUNS WINDOWS_MACHINES
//
// FOLDER gets one file "<script>.<variant>.ps1" per variant, written by the same functions the services
// call, and "scripts.json": {"scripts": [{"script", "variant", "file", "arguments", "readKeys"}]}. arguments
// are those the program passes to powershell.exe for the variant, with "{script-file}" in place of the path
// of a script that is handed over as a file (written as the UTF-8 byte-order mark and the script). readKeys
// (present for the scripts whose answer is read by key) are the keys the service's reader read while it took
// that script's answers from the PowerShell stand-in, once for each sample machine named below: every key
// read through json::member during those runs. The export fails when a reader read no key at all (it then was
// never reached), when a script the service handed to the stand-in in those runs is none of the variants
// written (the variants would then not be what the program runs), and when it was handed over with other
// arguments than those written.
//
// With --compare it writes nothing: it runs each reader once on the stand-in's answer of each of its sample
// machines and once on the answer of real PowerShell on the Windows sample machine of the same name (or the
// one named beside it) under WINDOWS_MACHINES: POWERSHELL (vyn-windows-powershell) in place of
// powershell.exe, replaying the runs that run_scripts.py kept in RUNS/<machine>/replay. Each value the reader
// read must be the same in both runs, but for those measured while the script runs (`measuredKeys`); it
// prints one line per reader and machine and each difference, and exits 1 when there is one.
//
// Runs next to the stand-ins (vyn-powershell, vyn-nvidia-smi) in the build folder.

#include "domain/json_read_recording.h"
#include "domain/json_reading.h"
#include "services/scan/hardware_scanner_service.h"
#include "services/scan/technical_process_runner.h"
#include "services/stress/stress_monitor_service.h"
#include "services/technician/driver_diagnostics_service.h"
#include "services/technician/system_integrity_service.h"
#include "services/technician/technical_machine_service.h"
#include "services/technician/technician_script_protocol.h"
#include "services/technician/technician_toolkit_service.h"
#include "services/update/app_update_service.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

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
    // The Windows sample machine that answers as this one does (the same name when null).
    const char *windowsMachine = nullptr;
};

// A script's reader: one service operation, run once per sample machine. A failure of the operation after
// it read its answer (a refused signature, a PC without administrator rights) is part of the run.
struct Reader {
    std::function<QCoro::Task<void>()> run;
    QList<SampleMachine> machines = {{"default"}};
    // False for a reader whose stand-in answers from this computer's own sensors rather than from a sample
    // answer: the comparer then holds the keys read and the JSON type each is read as (number, text, truth
    // value, null), not their values.
    bool sampleValues = true;
};

struct ScriptVariant {
    QString variant;
    QString text;
};

// The arguments powershell.exe is given for a script's text.
using ArgumentsFor = std::function<QStringList(const QString &)>;

// The placeholder of the script file's path in the arguments written out.
const QString scriptFilePlaceholder = QStringLiteral("{script-file}");

QStringList fileArguments(const QString &) {
    return scriptFileArguments(scriptFilePlaceholder);
}

// Windows starts a program with one command line of at most 32,767 characters (CreateProcessW); every
// script's is held well below, with room for a longer program or temporary path.
constexpr qsizetype commandLineLimit = 30000;

// The command line Windows gets for powershell.exe and `arguments`, each argument quoted as QProcess quotes
// it there, a script file's path as a long temporary path of a user.
QString windowsCommandLine(const QStringList &arguments) {
    static const QRegularExpression needsQuotes(QStringLiteral(R"([\s"])"));
    static const QRegularExpression quote(QStringLiteral(R"re((\\*)")re"));
    static const QRegularExpression trailingBackslashes(QStringLiteral(R"((\\+)$)"));
    QString line = QStringLiteral(R"("C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe")");
    for (QString argument : arguments) {
        if (argument == scriptFilePlaceholder)
            argument = QStringLiteral(R"(C:\Users\Maria Eduarda Figueiredo\AppData\Local\Temp\vyn_core_toolkit_)"
                                      R"(a1B2c3\diagnostic.ps1)");
        if (argument.isEmpty() || argument.contains(needsQuotes)) {
            argument.replace(quote, QStringLiteral(R"(\1\1\")"));
            argument.replace(trailingBackslashes, QStringLiteral(R"(\1\1)"));
            argument = QLatin1Char('"') + argument + QLatin1Char('"');
        }
        line += QLatin1Char(' ') + argument;
    }
    return line;
}

// Both elevations (the integrity check's and the toolkit's) start PowerShell so.
const ArgumentsFor hiddenEncodedArguments = SystemIntegrityService::hiddenEncodedArguments;

struct ExportedScript {
    QString script;
    QList<ScriptVariant> variants;
    std::optional<Reader> reader;
    ArgumentsFor arguments = encodedCommandArguments;
};

template <typename Operation>
Reader readerOf(Operation operation, QList<SampleMachine> machines = {{"default"}},
                bool sampleValues = true) {
    return {[operation]() -> QCoro::Task<void> {
                auto task = operation();
                co_await task;
            },
            std::move(machines), sampleValues};
}

// The progress the readers took from the scripts' standard error while the comparer runs them: one
// "progress=<percent>:<stage>" per report.
QStringList progressSeen;

TechnicalProgressCallback recordingProgress() {
    return [](const TechnicalScanProgress &progress) {
        progressSeen.append(QStringLiteral("progress=%1:%2").arg(progress.percent).arg(progress.stage));
    };
}

// A program path with the characters that would end a PowerShell literal or word, and a plain one.
const QString awkwardExecutable =
    QStringLiteral("C:\\Users\\Jo\u00E3o D'Avila\\VYN Core $(x) `;\\VYN Core.exe");
const QString plainExecutable = QStringLiteral("C:\\VYN\\VYN Core.exe");
// A program folder whose name Start-Process would read as a wildcard pattern.
const QString bracketedExecutable = QStringLiteral("C:\\Jogos [SSD]\\VYN Core\\VYN Core.exe");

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
                    // The administrator's machine is the default PC elevated, its display adapters named in
                    // Portuguese; the hostile one answers with Windows' empty, unknown and awkward values; the
                    // AMD desktop has a USB disk and two graphics adapters, the second time with its graphics
                    // board at its limit.
                    readerOf([scanner = HardwareScannerService()] { return scanner.scan(); },
                             {{"default"}, {"default", "", "administrator"}, {"laptop"}, {"hostile"},
                              {"desktop-amd"}, {"desktop-amd-gpu-bound"}}),
                    fileArguments});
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
    scripts.append(
        {QStringLiteral("machine-inventory"),
         {{QStringLiteral("fixed"), TechnicalMachineService::inventoryScript()}},
         // The sample answer holds what only an elevated run reads (Secure Boot, the TPM, the disks'
         // reliability counters): the Windows machine that answers so is the same PC elevated.
         readerOf([machine = TechnicalMachineService()] { return machine.scan(recordingProgress()); },
                  {{"default", "", "administrator"}, {"laptop"}, {"desktop-amd"}}),
         fileArguments});
    scripts.append({QStringLiteral("toolkit-triage"),
                    {{QStringLiteral("fixed"), TechnicianToolkitService::triageScript()}},
                    // Defender in passive mode beside another antivirus; the default PC's Defender on a
                    // Windows that gives no running mode, read as the default PC's; the hostile machine's
                    // connected adapter without an IP configuration.
                    readerOf([toolkit] { return toolkit.scan(recordingProgress()); },
                             {{"default"},
                              {"defender-passive"},
                              {"default", "", "defender-without-running-mode"},
                              {"hostile"}}),
                    fileArguments});
    scripts.append({QStringLiteral("toolkit-network"),
                    {{QStringLiteral("fixed"), TechnicianToolkitService::networkTestScript()}},
                    readerOf([toolkit] { return toolkit.runNetworkTest(recordingProgress()); }),
                    fileArguments});
    scripts.append({QStringLiteral("toolkit-defender-quick-scan"),
                    {{QStringLiteral("fixed"), TechnicianToolkitService::defenderQuickScanScript()}},
                    readerOf([toolkit] { return toolkit.runDefenderQuickScan(recordingProgress()); },
                             {{"default"}, {"defender-incomplete"}}),
                    fileArguments});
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
    // On the administrator's machine WinSAT answers, in a Brazilian Windows' numbers ("3412,57 MB/s").
    scripts.append({QStringLiteral("toolkit-disk-read"), diskRead, readerOf([toolkit] {
                        return toolkit.runDiskReadBenchmark(volume("C:"), recordingProgress());
                    }, bothAdministrators),
                    fileArguments});
    scripts.append({QStringLiteral("toolkit-volume-scan"), volumeScan,
                    readerOf([toolkit] { return toolkit.runVolumeScan(volume("C:"), recordingProgress()); }),
                    fileArguments});
    scripts.append(
        {QStringLiteral("toolkit-relaunch"),
         {{QStringLiteral("plain-path"), TechnicianToolkitService::relaunchScript(plainExecutable)},
          {QStringLiteral("awkward-path"), TechnicianToolkitService::relaunchScript(awkwardExecutable)},
          {QStringLiteral("bracketed-path"), TechnicianToolkitService::relaunchScript(bracketedExecutable)}},
         std::nullopt,
         hiddenEncodedArguments});
    scripts.append(
        {QStringLiteral("system-integrity-scan"),
         {{QStringLiteral("fixed"), SystemIntegrityService::scanScript()}},
         readerOf([integrity] { return integrity.scan(recordingProgress()); }, bothAdministrators)});
    scripts.append(
        {QStringLiteral("system-repair"),
         {{QStringLiteral("fixed"), SystemIntegrityService::repairScript()}},
         readerOf([integrity] { return integrity.repairWindows(recordingProgress()); }, bothAdministrators)});
    scripts.append({QStringLiteral("is-administrator"),
                    {{QStringLiteral("fixed"), SystemIntegrityService::administratorScript()}},
                    readerOf([integrity] { return integrity.isAdministrator(); }, bothAdministrators),
                    hiddenEncodedArguments});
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
                                                             {SystemIntegrityService::systemRepairFlag()})},
                     {QStringLiteral("bracketed-path"),
                      SystemIntegrityService::relaunchScript(bracketedExecutable, {})}},
                    std::nullopt,
                    hiddenEncodedArguments});
    scripts.append({QStringLiteral("driver-diagnostics"),
                    {{QStringLiteral("online"), DriverDiagnosticsService::scriptFor(true)},
                     {QStringLiteral("offline"), DriverDiagnosticsService::scriptFor(false)}},
                    Reader{[]() -> QCoro::Task<void> {
                               const DriverDiagnosticsService drivers;
                               auto online = drivers.scan(recordingProgress(), true);
                               co_await online;
                               auto offline = drivers.scan(recordingProgress(), false);
                               co_await offline;
                           },
                           {{"default"}}}});
    // The telemetry's stand-in answers live from the sensors of a fixture tree of /proc and /sys.
    const QList<SampleMachine> sensorMachines = {
        {"default", "tests/fixtures/machines/desktop-k10temp", "default"},
        {"default", "tests/fixtures/machines/laptop-battery", "laptop"}};
    scripts.append({QStringLiteral("telemetry-light"),
                    {{QStringLiteral("fixed"), StressMonitorService::sensorScriptForProcess(false)}},
                    readerOf([monitor = StressMonitorService()] { return monitor.sample(false); },
                             sensorMachines, false),
                    [](const QString &) {
                        return StressMonitorService::powerShellArguments(false);
                    }});
    scripts.append(
        {QStringLiteral("telemetry-full"),
         {{QStringLiteral("fixed"), StressMonitorService::sensorScriptForProcess(true)}},
         readerOf([monitor = StressMonitorService()] { return monitor.sample(true); }, sensorMachines, false),
         [](const QString &) {
             return StressMonitorService::powerShellArguments(true);
         }});
    return scripts;
}

// What a reader's runs gave: the keys read over all its sample machines (empty when it read none), and the
// scripts the service handed to the stand-in.
struct HandedScript {
    QString script;
    QStringList arguments; // the path of a -File script replaced by the placeholder
};

struct ReaderRuns {
    QStringList keys;
    QList<HandedScript> handedScripts;
};

// The scripts of the stand-in's log at `path` (a -File script without its byte-order mark) and the arguments
// each came with.
QList<HandedScript> scriptsLoggedIn(const QString &path) {
    QFile log(path);
    QList<HandedScript> scripts;
    if (!log.open(QIODevice::ReadOnly))
        return scripts;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        QString script = entry.value(QLatin1String("script")).toString();
        if (script.startsWith(QChar(0xFEFF)))
            script.remove(0, 1);
        const QString scriptFile = entry.value(QLatin1String("scriptFile")).toString();
        QStringList arguments;
        for (const QJsonValue argument : entry.value(QLatin1String("arguments")).toArray()) {
            const QString text = argument.toString();
            arguments.append(!scriptFile.isEmpty() && text == scriptFile ? scriptFilePlaceholder : text);
        }
        scripts.append({script, arguments});
    }
    return scripts;
}

// Points the stand-ins at `machine`.
void useSampleMachine(const SampleMachine &machine, const QString &sourceRoot) {
    qputenv("VYN_STANDIN_MACHINE", machine.machine);
    if (*machine.sysfsRoot)
        qputenv("VYN_SYSFS_ROOT", QDir(sourceRoot).filePath(QString::fromLatin1(machine.sysfsRoot)).toUtf8());
    else
        qunsetenv("VYN_SYSFS_ROOT");
}

// One run of `reader`: its reads (json::recordedReads), the progress it reported, and the failure it ended in
// as a last "failed: <message>".
QStringList readOnce(const Reader &reader, QStringList *keys = nullptr) {
    const json::KeyReadRecording recording;
    progressSeen.clear();
    QString failure;
    try {
        test::runTask(reader.run());
    } catch (const std::exception &error) {
        // Refusals after the answer was read are part of the sample; a reader that never got that far
        // reads no key and is caught by the caller.
        failure = QString::fromUtf8(error.what());
    }
    if (keys)
        *keys += recording.keys();
    QStringList reads = json::recordedReads() + progressSeen;
    if (!failure.isEmpty())
        reads.append(QStringLiteral("failed: ") + failure);
    return reads;
}

ReaderRuns runReader(const Reader &reader, const QString &sourceRoot, const QString &logPath) {
    ReaderRuns runs;
    QFile::remove(logPath);
    qputenv("VYN_STANDIN_LOG", logPath.toUtf8());
    for (const SampleMachine &machine : reader.machines) {
        useSampleMachine(machine, sourceRoot);
        readOnce(reader, &runs.keys);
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

// The keys whose values are measured while the script runs (times and durations), which differ from one run
// to the next.
const QStringList measuredKeys = {QStringLiteral("durationMs")};

// Values that are the platform's own words rather than Windows' answer: the read of `key` right after the
// read `after` (the time zone's name is .NET's here and Windows' there).
struct PlatformValue {
    const char *after;
    const char *key;
};
const PlatformValue platformValues[] = {
    {"label=\"Fuso horário\"", "value"},
};

QStringList withoutMeasured(const QStringList &reads) {
    QStringList kept;
    // Progress is held by its stages in their order: how many reports a stage gets, and at what percent,
    // follows how long the work takes (the integrity check reports on a timer while DISM runs).
    QStringList stages;
    for (qsizetype at = 0; at < reads.size(); ++at) {
        const QString key = reads.at(at).section(QLatin1Char('='), 0, 0);
        const bool platform =
            at > 0 && std::any_of(std::begin(platformValues), std::end(platformValues),
                                  [&](const PlatformValue &value) {
                                      return reads.at(at - 1) == QString::fromUtf8(value.after) &&
                                             key == QLatin1String(value.key);
                                  });
        // Lines that Windows' programs end with CR LF come out of PowerShell joined with the platform's own
        // line break.
        if (key == QLatin1String("progress")) {
            const QString stage =
                QStringLiteral("progress stage=") + reads.at(at).section(QLatin1Char(':'), 1);
            if (stages.isEmpty() || stages.constLast() != stage)
                stages.append(stage);
            continue;
        }
        if (!measuredKeys.contains(key) && !platform)
            kept.append(QString(reads.at(at)).replace(QLatin1String("\\r\\n"), QLatin1String("\\n")));
    }
    return kept + stages;
}

// The JSON types (number, text, bool, list, {}) each key of `reads` was read as, null and missing left out.
QMap<QString, QStringList> keyTypesOf(const QStringList &reads) {
    QMap<QString, QStringList> types;
    for (const QString &read : reads) {
        const QString key = read.section(QLatin1Char('='), 0, 0);
        const QString value = read.section(QLatin1Char('='), 1);
        QStringList &seen = types[key];
        QString type = QStringLiteral("number");
        if (value == QLatin1String("null") || value == QLatin1String("missing"))
            continue;
        if (key == QLatin1String("progress stage") || key == QLatin1String("failed") ||
            value.startsWith(QLatin1Char('"')))
            type = QStringLiteral("text");
        else if (value == QLatin1String("true") || value == QLatin1String("false"))
            type = QStringLiteral("bool");
        else if (value.startsWith(QLatin1Char('[')))
            type = QStringLiteral("list");
        else if (value == QLatin1String("{}"))
            type = value;
        if (!seen.contains(type))
            seen.append(type);
    }
    for (QStringList &seen : types)
        seen.sort();
    return types;
}

// `standIn` and `real` as the keys read and the JSON type of each ("cpuLoadPercent=number"), for readers
// whose two answers describe different PCs: a key that one side reads only as null (a sensor that PC lacks)
// takes the other side's types.
void toKeyTypes(QStringList &standIn, QStringList &real) {
    QMap<QString, QStringList> standInTypes = keyTypesOf(standIn);
    QMap<QString, QStringList> realTypes = keyTypesOf(real);
    for (auto type = standInTypes.begin(); type != standInTypes.end(); ++type) {
        if (!realTypes.contains(type.key()))
            continue;
        QStringList &other = realTypes[type.key()];
        if (type->isEmpty())
            *type = other;
        else if (other.isEmpty())
            other = *type;
    }
    const auto listed = [](const QMap<QString, QStringList> &types) {
        QStringList lines;
        for (auto type = types.begin(); type != types.end(); ++type)
            lines.append(type.key() + QLatin1Char('=') + type->join(QLatin1Char('|')));
        return lines;
    };
    standIn = listed(standInTypes);
    real = listed(realTypes);
}

// Prints where the reads `real` part from `expected`: the first differing place and what follows it.
void printDifference(const QStringList &expected, const QStringList &real) {
    qsizetype at = 0;
    while (at < expected.size() && at < real.size() && expected.at(at) == real.at(at))
        ++at;
    std::printf("         read %lld values the same, then:\n", static_cast<long long>(at));
    for (qsizetype shown = at; shown < std::min<qsizetype>(at + 6, std::max(expected.size(), real.size()));
         ++shown) {
        std::printf("           stand-in: %s\n             real: %s\n",
                    shown < expected.size() ? qPrintable(expected.at(shown).left(240)) : "(nothing)",
                    shown < real.size() ? qPrintable(real.at(shown).left(240)) : "(nothing)");
    }
}

int compareReaders(const QString &powerShell, const QString &runsFolder, const QString &windowsMachines,
                   const QString &sourceRoot) {
    int same = 0;
    int compared = 0;
    for (const ExportedScript &script : exportedScripts()) {
        if (!script.reader)
            continue;
        for (const SampleMachine &machine : script.reader->machines) {
            const QString windows =
                QString::fromLatin1(machine.windowsMachine ? machine.windowsMachine : machine.machine);
            const QString label =
                script.script + QStringLiteral(" on ") + QString::fromLatin1(machine.machine) +
                (*machine.sysfsRoot
                     ? QStringLiteral(" (") + QFileInfo(QString::fromLatin1(machine.sysfsRoot)).fileName() +
                           QStringLiteral(")")
                     : QString()) +
                QStringLiteral(" / Windows ") + windows;
            const QDir windowsFolder(QDir(windowsMachines).filePath(windows));
            if (!windowsFolder.exists()) {
                std::printf("FAIL   %s: no Windows sample machine %s\n", qPrintable(label),
                            qPrintable(windows));
                ++compared;
                continue;
            }
            useSampleMachine(machine, sourceRoot);
            qunsetenv("VYN_POWERSHELL");
            QStringList standIn = withoutMeasured(readOnce(*script.reader));
            qputenv("VYN_POWERSHELL", powerShell.toUtf8());
            qputenv("VYN_WINDOWS_MACHINE", windowsFolder.absolutePath().toUtf8());
            qputenv("VYN_WINDOWS_REPLAY",
                    QDir(runsFolder).filePath(windows + QStringLiteral("/replay")).toUtf8());
            QStringList real = withoutMeasured(readOnce(*script.reader));
            if (!script.reader->sampleValues)
                toKeyTypes(standIn, real);
            qunsetenv("VYN_POWERSHELL");
            qunsetenv("VYN_WINDOWS_MACHINE");
            qunsetenv("VYN_WINDOWS_REPLAY");
            ++compared;
            if (standIn == real) {
                std::printf("same   %s: %lld values read\n", qPrintable(label),
                            static_cast<long long>(real.size()));
                ++same;
            } else {
                std::printf("FAIL   %s: the reader reads otherwise from real PowerShell\n",
                            qPrintable(label));
                printDifference(standIn, real);
            }
            std::fflush(stdout);
        }
    }
    std::printf("Readers on real PowerShell: %d of %d read as on the stand-in\n", same, compared);
    return same == compared ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString sourceRoot = QStringLiteral(VYN_SOURCE_DIR);
    if (arguments.size() == 5 && arguments.at(1) == QLatin1String("--compare"))
        return compareReaders(arguments.at(2), arguments.at(3), arguments.at(4), sourceRoot);
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: vyn-script-export FOLDER\n"
                             "       vyn-script-export --compare POWERSHELL RUNS WINDOWS_MACHINES\n");
        return 2;
    }
    const QDir folder(arguments.at(1));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }

    QJsonArray entries;
    int failures = 0;
    qsizetype longestCommandLine = 0;
    QString longestVariant;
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
            for (const HandedScript &handed : runs.handedScripts) {
                const auto variant =
                    std::find_if(script.variants.begin(), script.variants.end(),
                                 [&handed](const ScriptVariant &each) { return each.text == handed.script; });
                if (variant == script.variants.end()) {
                    std::fprintf(stderr,
                                 "%s: the service handed over a script that is none of its variants here\n",
                                 qPrintable(script.script));
                    ++failures;
                } else if (script.arguments(variant->text) != handed.arguments) {
                    std::fprintf(stderr, "%s: the service passed other arguments than those written: %s\n",
                                 qPrintable(script.script),
                                 qPrintable(handed.arguments.join(QLatin1Char(' '))));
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
            const qsizetype commandLine = windowsCommandLine(script.arguments(variant.text)).size();
            if (commandLine > longestCommandLine) {
                longestCommandLine = commandLine;
                longestVariant = file;
            }
            if (commandLine > commandLineLimit) {
                std::fprintf(stderr, "%s: a command line of %lld characters, more than %lld\n", qPrintable(file),
                             static_cast<long long>(commandLine), static_cast<long long>(commandLineLimit));
                ++failures;
            }
            QJsonObject entry{
                {QStringLiteral("script"), script.script},
                {QStringLiteral("variant"), variant.variant},
                {QStringLiteral("file"), file},
                {QStringLiteral("arguments"), QJsonArray::fromStringList(script.arguments(variant.text))}};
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
    std::printf("%lld scripts written to %s; the longest command line, of %s: %lld characters (at most %lld)\n",
                static_cast<long long>(entries.size()), qPrintable(folder.path()), qPrintable(longestVariant),
                static_cast<long long>(longestCommandLine), static_cast<long long>(commandLineLimit));
    return failures == 0 ? 0 : 1;
}
