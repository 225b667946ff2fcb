// The Windows-only code paths of the program, run on Windows or under Wine from a folder whose path holds
// spaces, brackets and non-ASCII letters (scripts/windows_code_test.sh lays it out): the process runner with
// the PowerShell stand-in as powershell.exe, the link opener, the administrator relaunch scripts, the pinned
// installer file and the store fetcher's curl.exe (and the groups of the windows_*_checks.cpp beside it). The
// tools it starts under a private %SystemRoot% are copies of vyn-argument-recorder.exe.
//
// Plain C++ with Qt: prints one line per failed check ("FAILED file:line: ..."), names what Wine cannot do
// ("WINE CANNOT: ...", never counted as passed) and exits non-zero when any check failed.

#include "domain/errors.h"
#include "domain/product_rule_result.h"
#include "platform/link_opener.h"
#include "platform/pinned_file.h"
#include "platform/platform_tools.h"
#include "platform/process_tree.h"
#include "services/report/pdf_document.h"
#include "services/scan/technical_process_runner.h"
#include "services/store/store_page_fetcher.h"
#include "services/store/store_price_service.h"
#include "services/technician/system_integrity_service.h"
#include "services/technician/technician_script_protocol.h"
#include "services/technician/technician_toolkit_service.h"
#include "support/run_task.h"
#include "windows/windows_checks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <set>

namespace {

using namespace vyn;
using namespace vyn::windows_checks;
using namespace std::chrono_literals;

// Folders and files of the run. `home` is the test program's own folder.
struct Places {
    QString home;
    QString systemRoot;  // the prefix's real %SystemRoot%, with the PowerShell stand-in and taskkill
    QString toolsRoot;   // a %SystemRoot% of recorders: System32\rundll32.exe, System32\curl.exe, explorer.exe
    QString emptyRoot;   // a %SystemRoot% without any tool
    QString data;        // files the checks write
    QString recorderLog; // what the recorders were started with
};

// Every group reads these paths, and main fills them before the first group runs, so a group
// started any earlier would see empty strings and write beside the working folder.
Places places;

// Sets a variable of this process's environment, which the programs it starts inherit, from UTF-16 text:
// qputenv takes the ANSI code page's bytes, which cannot hold every letter of the paths here.
void setVariable(const char *name, const QString &value) {
    const std::wstring wideName = QString::fromLatin1(name).toStdWString();
    const std::wstring wideValue = value.toStdWString();
    // Both the C runtime's table and the process's own environment block are set, so this
    // program's reads and the programs it starts get the same UTF-16 value.
    _wputenv_s(wideName.c_str(), wideValue.c_str());
    SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str());
}

// Each group picks its root before it starts any tool; both names are set so a lookup through
// either one lands in the same folder.
void useSystemRoot(const QString &root) {
    setVariable("SystemRoot", root);
    setVariable("WINDIR", root);
}

// A failed open counts as one failed check; the file is closed when `file` leaves scope, so the
// bytes are on disk by the time the caller starts a tool that reads them.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The recorders' runs so far, one list of arguments a run.
QList<QStringList> recordedRuns() {
    // No log means no recorder has run since clearRecorderLog, which gives an empty list rather
    // than a failure.
    QFile file(places.recorderLog);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> runs;
    // A run is one line and its arguments are split by the unit separator 0x1F, so arguments
    // holding spaces, bars or brackets come back whole; SkipEmptyParts drops the empty piece after
    // the last newline.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        runs.append(line.split(QChar(0x1F)));
    return runs;
}

// Waits for a detached recorder to log its run (up to `count` runs in all).
QList<QStringList> waitForRecordedRuns(qsizetype count) {
    // Polls every 20 ms for at most 20 s; on time-out it returns whatever runs exist, and the
    // caller's size check then fails instead of hanging.
    const QDeadlineTimer deadline(20s);
    QList<QStringList> runs = recordedRuns();
    while (runs.size() < count && !deadline.hasExpired()) {
        QThread::msleep(20);
        runs = recordedRuns();
    }
    return runs;
}

void clearRecorderLog() {
    // Removing the log before each start makes the next count begin at zero; the variable passes
    // the path to the recorders, which inherit it.
    QFile::remove(places.recorderLog);
    setVariable("VYN_RECORDER_LOG", places.recorderLog);
}

// The process ids of the running programs whose file is named `exe`.
std::set<DWORD> processesNamed(const wchar_t *exe) {
    std::set<DWORD> found;
    // A failed snapshot gives an empty set, which the time-out group would read as no process
    // left.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    // Names are compared without case, as Windows compares file names.
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, exe) == 0)
            found.insert(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

void clearStandInSettings() {
    for (const char *name : {"VYN_STANDIN_FLOOD_BYTES", "VYN_STANDIN_GRANDCHILD", "VYN_STANDIN_SLEEP_MS",
                             "VYN_STANDIN_LOG", "VYN_STANDIN_ELEVATION", "VYN_STANDIN_EXIT_CODE",
                             "VYN_STANDIN_ANSWER"})
        qunsetenv(name);
}

// ----- the process runner

void runnerCapsBothStreams() {
    useSystemRoot(places.systemRoot);
    clearStandInSettings();
    qputenv("VYN_STANDIN_FLOOD_BYTES", "300000");
    const QString answer = places.data + QStringLiteral("/flood-answer.json");
    writeFile(answer, "{\"ok\":true}\n");
    setVariable("VYN_STANDIN_ANSWER", answer);
    const QStringList arguments = encodedCommandArguments(QStringLiteral("Write-Output 'inundação'"));
    try {
        const TechnicalProcessResult result =
            test::runTask(TechnicalProcessRunner::run(arguments, 60s, 1000), 90s);
        const QString marker = QStringLiteral("\n[VYN_OUTPUT_TRUNCATED]");
        // Each stream keeps its first 1000 characters and then gets the marker: 300000 'x' become
        // 1000 'x' followed by "\n[VYN_OUTPUT_TRUNCATED]".
        CHECK_EQ(result.standardOutput, QString(1000, u'x') + marker);
        CHECK_EQ(result.standardError, QString(1000, u'e') + marker);
        CHECK(result.exitCode == 0);
    } catch (const std::exception &error) {
        std::printf("    %s\n", error.what());
        // The negated string literal is always false, so this counts one failure and names it in
        // the printed line.
        CHECK(!"the flooding run failed");
    }
    clearStandInSettings();
}

void runnerKillsTheWholeTreeAtItsTimeOut() {
    useSystemRoot(places.systemRoot);
    clearStandInSettings();
    const std::set<DWORD> before = processesNamed(L"powershell.exe");
    qputenv("VYN_STANDIN_GRANDCHILD", "1");
    qputenv("VYN_STANDIN_SLEEP_MS", "60000");
    const QStringList arguments = encodedCommandArguments(QStringLiteral("Start-Sleep -Seconds 60"));
    QString message;
    try {
        test::runTask(TechnicalProcessRunner::run(arguments, 3s, 1000), 60s);
    } catch (const TimeoutException &timeout) {
        message = timeout.message();
    } catch (const std::exception &error) {
        std::printf("    %s\n", error.what());
    }
    clearStandInSettings();
    // Any other exception, or none at all, leaves `message` empty, and this check fails.
    CHECK_EQ(message, QStringLiteral("Processo técnico excedeu o tempo limite."));

    // The kill is asked for and waited on; the processes may take a moment to leave the list.
    std::set<DWORD> left;
    const QDeadlineTimer deadline(10s);
    // Polls every 50 ms for up to 10 s, rebuilding the set of new processes each time.
    do {
        left.clear();
        for (const DWORD pid : processesNamed(L"powershell.exe"))
            if (!before.count(pid))
                left.insert(pid);
        if (!left.empty())
            QThread::msleep(50);
    } while (!left.empty() && !deadline.hasExpired());
    // Reached only with nothing left, so this check always counts as passed.
    if (left.empty()) {
        CHECK(left.empty());
        return;
    }
    // Under Wine a leftover is listed as not possible instead of as a failure; elsewhere it is a
    // failure.
    if (underWine()) {
        wineCannot(QStringLiteral("taskkill /PID <pid> /T /F ends the child but leaves its grandchild (%1 "
                                  "process(es) of the stand-in still running): Wine's taskkill ignores /T "
                                  "(\"argument T not supported\")")
                       .arg(left.size()));
    } else {
        CHECK(!"the time-out left a process of the tree running");
    }
    // Leftovers are ended here so they cannot linger into later groups or the next run.
    for (const DWORD pid : left) {
        if (const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }
}

// ----- the link opener

void localFilesReachTheToolsInNativeForm() {
    // Under this root rundll32.exe and explorer.exe are recorders, so each start writes its
    // arguments to the log instead of opening anything.
    useSystemRoot(places.toolsRoot);
    const QString reportFolder = places.data + QStringLiteral("/relatórios [PDF]");
    QDir().mkpath(reportFolder);
    const QString report = reportFolder + QStringLiteral("/Relatório técnico (João).pdf");
    writeFile(report, "%PDF-1.4\n");
    // The recorders must see backslashes only; a path with any '/' fails this check.
    const QString nativeReport = QDir::toNativeSeparators(report);
    CHECK(nativeReport.contains(u'\\') && !nativeReport.contains(u'/'));

    clearRecorderLog();
    // The program is resolved under the current %SystemRoot%; when it is not a file, the path it
    // was taken from is printed to show which root was used.
    const QString rundll32 = platform::toolProgram(platform::WindowsTool::rundll32);
    CHECK(QFileInfo(rundll32).isFile());
    if (!QFileInfo(rundll32).isFile())
        std::printf("    rundll32.exe taken from %s\n", rundll32.toUtf8().constData());
    platform::DesktopLinkOpener opener;
    // Expected: two arguments, the handler entry point and then the report's native path, joined
    // here with '|' for comparison.
    CHECK(opener.openWithProtocolHandler(QUrl::fromLocalFile(report)));
    QList<QStringList> runs = waitForRecordedRuns(1);
    CHECK(runs.size() == 1);
    if (!runs.isEmpty())
        CHECK_EQ(runs.at(0).join(u'|'), QStringLiteral("url.dll,FileProtocolHandler|") + nativeReport);

    // The report screen's way in: the written report handed to the viewer.
    clearRecorderLog();
    bool opened = true;
    try {
        // Failure shows only as an exception, so catching one is what marks the open as failed.
        openReportFile(opener, report);
    } catch (const std::exception &) {
        opened = false;
    }
    CHECK(opened);
    runs = waitForRecordedRuns(1);
    CHECK(runs.size() == 1);
    if (!runs.isEmpty())
        CHECK_EQ(runs.at(0).join(u'|'), QStringLiteral("url.dll,FileProtocolHandler|") + nativeReport);

    // A folder to explorer.exe, and links, which stay addresses.
    clearRecorderLog();
    // Explorer gets the folder's native path as its only argument.
    CHECK(opener.openWithExplorer(QUrl::fromLocalFile(reportFolder)));
    runs = waitForRecordedRuns(1);
    CHECK(runs.size() == 1);
    if (!runs.isEmpty())
        CHECK_EQ(runs.at(0).join(u'|'), QDir::toNativeSeparators(reportFolder));
    clearRecorderLog();
    // The percent-encoded query has to reach the handler unchanged, as an address and not as a
    // file path.
    const QString link = QStringLiteral("https://www.kabum.com.br/busca/ryzen-5-5600?x=a%20b");
    CHECK(opener.openWithProtocolHandler(QUrl(link)));
    runs = waitForRecordedRuns(1);
    if (!runs.isEmpty())
        CHECK_EQ(runs.at(0).join(u'|'), QStringLiteral("url.dll,FileProtocolHandler|") + link);
    clearRecorderLog();
    // A custom scheme goes to explorer.exe exactly as written.
    CHECK(opener.openWithExplorer(QUrl(QStringLiteral("roblox://"))));
    runs = waitForRecordedRuns(1);
    if (!runs.isEmpty())
        CHECK_EQ(runs.at(0).join(u'|'), QStringLiteral("roblox://"));
}

// ----- the PowerShell the program hands over with paths in it

// The stand-in's log: one JSON object a run.
QList<QJsonObject> standInRuns(const QString &log) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QJsonObject> runs;
    // Blank lines are skipped; a line that is not JSON gives an empty object, whose empty script
    // fails the checks below.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            runs.append(QJsonDocument::fromJson(line).object());
    return runs;
}

// The texts a script decodes from Base64 literals ('...' handed to FromBase64String).
QStringList base64Literals(const QString &script) {
    // Static, so it is compiled once; it captures only the Base64 text inside
    // FromBase64String('...').
    static const QRegularExpression literal(QStringLiteral(R"(FromBase64String\('([A-Za-z0-9+/=]*)'\))"));
    QStringList texts;
    for (auto it = literal.globalMatch(script); it.hasNext();)
        texts.append(QString::fromUtf8(QByteArray::fromBase64(it.next().captured(1).toLatin1())));
    return texts;
}

void relaunchScriptsCarryTheProgramPathIntact() {
    useSystemRoot(places.systemRoot);
    clearStandInSettings();
    const QString log = places.data + QStringLiteral("/powershell-log.jsonl");
    QFile::remove(log);
    setVariable("VYN_STANDIN_LOG", log);
    // With elevation accepted, both relaunches are expected to finish without an exception.
    qputenv("VYN_STANDIN_ELEVATION", "accept");
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    // The program must run from a folder holding "[teste]" and "Ação", or the path checks below
    // prove nothing about brackets and accents.
    CHECK(program.contains(QStringLiteral("[teste]")) && program.contains(QStringLiteral("Ação")));

    bool relaunched = true;
    try {
        // The system integrity relaunch carries one argument, the repair flag; the toolkit
        // relaunch below carries none.
        test::runTask(SystemIntegrityService().relaunchAsAdministrator({SystemIntegrityService::systemRepairFlag()}),
                      60s);
    } catch (const std::exception &error) {
        std::printf("    %s\n", error.what());
        relaunched = false;
    }
    CHECK(relaunched);
    relaunched = true;
    try {
        test::runTask(TechnicianToolkitService().relaunchAsAdministrator(), 60s);
    } catch (const std::exception &error) {
        std::printf("    %s\n", error.what());
        relaunched = false;
    }
    CHECK(relaunched);
    clearStandInSettings();

    const QList<QJsonObject> runs = standInRuns(log);
    // One logged script for each relaunch, in the order they ran.
    CHECK(runs.size() == 2);
    for (const QJsonObject &run : runs) {
        const QString script = run.value(QStringLiteral("script")).toString();
        CHECK(script.contains(QStringLiteral("-Verb RunAs")));
        // The folder is given to Start-Process escaped, so that its brackets are taken as written.
        CHECK(script.contains(QStringLiteral("[System.Management.Automation.WildcardPattern]::Escape((Split-Path "
                                             "-Parent $")));
        const QStringList literals = base64Literals(script);
        CHECK(!literals.isEmpty());
        // The first Base64 literal of each script must decode to this program's native path,
        // character for character.
        if (!literals.isEmpty())
            CHECK_EQ(literals.first(), program);
    }
    // Only the first script, from the system integrity service, has a second literal: the
    // arguments as a JSON array, for example ["<flag>"] for its single flag.
    if (runs.size() == 2) {
        const QStringList literals = base64Literals(runs.at(0).value(QStringLiteral("script")).toString());
        CHECK(literals.size() == 2);
        if (literals.size() == 2)
            CHECK_EQ(literals.at(1), QStringLiteral("[\"") + SystemIntegrityService::systemRepairFlag() +
                                         QStringLiteral("\"]"));
    }
}

void scriptFilesArriveByTheirNativePath() {
    useSystemRoot(places.systemRoot);
    clearStandInSettings();
    const QString log = places.data + QStringLiteral("/powershell-file-log.jsonl");
    QFile::remove(log);
    setVariable("VYN_STANDIN_LOG", log);
    const QString answer = places.data + QStringLiteral("/answer.json");
    writeFile(answer, "{\"ok\":true}\n");
    setVariable("VYN_STANDIN_ANSWER", answer);
    // TEMP and TMP are pointed at a folder with an accent, a space and brackets, in native form,
    // and restored once the run is over.
    const QString temporary = places.data + QStringLiteral("/temporária [x]");
    QDir().mkpath(temporary);
    const QString oldTemp = qEnvironmentVariable("TEMP");
    const QString oldTmp = qEnvironmentVariable("TMP");
    setVariable("TEMP", QDir::toNativeSeparators(temporary));
    setVariable("TMP", QDir::toNativeSeparators(temporary));
    const QString script = QStringLiteral("# vyn-script: ensaio\nWrite-Output 'ação'\n");
    try {
        const TechnicalProcessResult result = test::runTask(
            runScriptFromFile(script, ScriptFileLocation{QStringLiteral("vyn-ensaio-"), QStringLiteral("ensaio.ps1")},
                              60s, {}, {}),
            90s);
        CHECK(result.exitCode == 0);
    } catch (const std::exception &error) {
        std::printf("    %s\n", error.what());
        CHECK(!"the script file run failed");
    }
    setVariable("TEMP", oldTemp);
    setVariable("TMP", oldTmp);
    qunsetenv("VYN_STANDIN_ANSWER");
    clearStandInSettings();
    const QList<QJsonObject> runs = standInRuns(log);
    CHECK(runs.size() == 1);
    if (runs.isEmpty())
        return;
    const QString file = runs.at(0).value(QStringLiteral("scriptFile")).toString();
    // The prefix followed later by "\\ensaio.ps1" means the file sits inside a subfolder of the
    // temporary folder whose name starts with "vyn-ensaio-".
    CHECK(file.startsWith(QDir::toNativeSeparators(temporary) + QStringLiteral("\\vyn-ensaio-")));
    CHECK(file.endsWith(QStringLiteral("\\ensaio.ps1")) && !file.contains(u'/'));
    CHECK(!QByteArray::fromBase64(runs.at(0).value(QStringLiteral("scriptFileBytes")).toString().toLatin1())
               .isEmpty());
}

// ----- the pinned installer

void pinnedInstallerKeepsItsDigestAndCannotChange() {
    const QString installer = places.data + QStringLiteral("/Instalador VYN [1.0] ção.exe");
    writeFile(installer, "abc");
    // The Win32 calls below need the native path as wide characters.
    const std::wstring name = QDir::toNativeSeparators(installer).toStdWString();
    {
        // The pin lasts until `pinned` leaves this block; the checks after the block depend on it
        // being released by then.
        std::optional<platform::PinnedFile> pinned = platform::PinnedFile::open(installer);
        CHECK(pinned.has_value());
        if (!pinned)
            return;
        // The expected value is the digest of the three bytes "abc" written above.
        CHECK_EQ(pinned->sha256(), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // Read again from the start: the same digest.
        CHECK_EQ(pinned->sha256(), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        CHECK(pinned->isUnchangedAt(installer));

        // Even asking to share reading, writing and deleting, a write open must be refused with a
        // sharing violation while the file is pinned.
        const HANDLE writer = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                          FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        CHECK(writer == INVALID_HANDLE_VALUE);
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
        else
            CHECK(GetLastError() == ERROR_SHARING_VIOLATION);
        // Deleting, renaming and appending through Qt must all be refused, and the content must
        // still match the pin afterwards.
        CHECK(!DeleteFileW(name.c_str()));
        const std::wstring moved = name + L".movido";
        CHECK(!MoveFileExW(name.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING));
        QFile through(installer);
        CHECK(!through.open(QIODevice::WriteOnly | QIODevice::Append));
        CHECK(pinned->isUnchangedAt(installer));
    }
    // Once let go, the file can be written again.
    QFile after(installer);
    // With the pin gone, appending "d" is allowed, so the file now holds "abcd" and a new pin
    // gives a different digest.
    CHECK(after.open(QIODevice::WriteOnly | QIODevice::Append));
    after.write("d");
    after.close();
    std::optional<platform::PinnedFile> again = platform::PinnedFile::open(installer);
    CHECK(again.has_value());
    if (again)
        CHECK_EQ(again->sha256(), QStringLiteral("88d4266fd4e6338d13b845fcf289579d209c897823b9217da3e161936f031589"));
    // A folder cannot be pinned: open gives an empty optional.
    CHECK(!platform::PinnedFile::open(places.data).has_value());
}

// ----- the store fetcher

const QString storeUrl = QStringLiteral("https://www.kabum.com.br/busca/Processador-AMD-Ryzen-5-5600");

void storeFetcherStartsCurlWithItsTwelveArguments() {
    // Under this root curl.exe is a recorder; the check below expects the fetched body to be the
    // text of the file named in VYN_RECORDER_OUTPUT.
    useSystemRoot(places.toolsRoot);
    clearRecorderLog();
    const QString page = places.data + QStringLiteral("/página.html");
    writeFile(page, QStringLiteral("<html>Página da loja: ação</html>").toUtf8());
    setVariable("VYN_RECORDER_OUTPUT", page);
    QString body;
    try {
        body = test::runTask(StorePageFetcher().get(storeUrl), 60s);
    } catch (const std::exception &error) {
        std::printf("    %s\n", error.what());
    }
    qunsetenv("VYN_RECORDER_OUTPUT");
    CHECK_EQ(body, QStringLiteral("<html>Página da loja: ação</html>"));
    const QList<QStringList> runs = recordedRuns();
    CHECK(runs.size() == 1);
    if (!runs.isEmpty()) {
        // The expected arguments in their order: redirects, compression, time-outs of 5 and 12
        // seconds, agent, language header, quiet mode with errors shown, then the address.
        const QStringList expected{QStringLiteral("-L"),
                                   QStringLiteral("--compressed"),
                                   QStringLiteral("--connect-timeout"),
                                   QStringLiteral("5"),
                                   QStringLiteral("--max-time"),
                                   QStringLiteral("12"),
                                   QStringLiteral("-A"),
                                   QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                                                  "Chrome/131 Safari/537.36"),
                                   QStringLiteral("-H"),
                                   QStringLiteral("Accept-Language: pt-BR,pt;q=0.9"),
                                   QStringLiteral("-sS"),
                                   storeUrl};
        // Exactly twelve arguments; an extra or missing one fails here before the joined text is
        // compared.
        CHECK(runs.at(0).size() == 12);
        CHECK_EQ(runs.at(0).join(u'|'), expected.join(u'|'));
    }

    // A curl that ran and failed to connect is the store's failure, and says so.
    qputenv("VYN_RECORDER_EXIT", "7");
    // Any exception other than StoreHttpError leaves this at 0, so the check below fails.
    int exitCode = 0;
    try {
        test::runTask(StorePageFetcher().get(storeUrl), 60s);
    } catch (const StoreHttpError &error) {
        exitCode = error.exitCode();
    } catch (const std::exception &) {
    }
    qunsetenv("VYN_RECORDER_EXIT");
    CHECK(exitCode == 7);
}

void aMissingCurlIsTheProgramsOwnFailure() {
    // This root has no tools at all, so curl.exe cannot be started, and that must surface as
    // ProcessStartError and not as a store failure.
    useSystemRoot(places.emptyRoot);
    bool notStarted = false;
    try {
        test::runTask(StorePageFetcher().get(storeUrl), 60s);
    } catch (const ProcessStartError &) {
        notStarted = true;
    } catch (const std::exception &) {
    }
    CHECK(notStarted);

    // The judge accepts every title as a cpu, so whatever the search returns is shaped only by
    // curl failing to start.
    const StorePriceService service(15s, 14s, []() -> QCoro::Task<store::TitleJudge> {
        co_return [](const QString &, const QString &) {
            return ProductRuleResult{true, false, QStringLiteral("cpu")};
        };
    });
    QList<StoreSearchResult> results;
    try {
        results = test::runTask(service.search(QStringLiteral("Ryzen 5 5600")), 60s);
    } catch (const std::exception &error) {
        std::printf("    %s\n", error.what());
    }
    // Six results are expected, each with the message for a curl that could not start and three
    // suggestions.
    CHECK(results.size() == 6);
    for (const StoreSearchResult &result : results) {
        CHECK_EQ(result.message.value_or(QString()), StorePriceService::curlStartMessage());
        CHECK(result.suggestions.size() == 3);
    }
}

} // namespace

int main(int argc, char **argv) {
    // Screens are built headless: the minimal platform beside the program (scripts/windows_code_test.sh).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "minimal");
    // QApplication rather than a core application, since screens are built, headless on the
    // minimal platform chosen above.
    QApplication application(argc, argv);
    places.home = QCoreApplication::applicationDirPath();
    // The real %SystemRoot% is read before any group changes it, and put back at the end.
    places.systemRoot = qEnvironmentVariable("SystemRoot");
    places.toolsRoot = places.home + QStringLiteral("/raiz das ferramentas");
    places.emptyRoot = places.home + QStringLiteral("/raiz vazia");
    places.data = places.home + QStringLiteral("/dados de ensaio");
    places.recorderLog = places.data + QStringLiteral("/ferramentas.log");
    // The data folder is wiped and remade, so logs from an earlier run cannot be counted as this
    // run's.
    QDir(places.data).removeRecursively();
    QDir().mkpath(places.data);
    QDir().mkpath(places.emptyRoot);
    // Without the recorders no group can pass; exit code 2 marks missing setup, apart from the 1
    // for failed checks.
    if (!QFileInfo(places.toolsRoot + QStringLiteral("/System32/curl.exe")).isFile()) {
        std::printf("FAILED: no recorders under %s\n", places.toolsRoot.toUtf8().constData());
        return 2;
    }
    std::printf("windows_program_test in %s%s\n", QDir::toNativeSeparators(places.home).toUtf8().constData(),
                underWine() ? " (under Wine)" : "");
    std::fflush(stdout);

    const struct {
        const char *name;
        void (*run)();
    } groups[] = {
        {"runnerCapsBothStreams", runnerCapsBothStreams},
        {"runnerKillsTheWholeTreeAtItsTimeOut", runnerKillsTheWholeTreeAtItsTimeOut},
        {"localFilesReachTheToolsInNativeForm", localFilesReachTheToolsInNativeForm},
        {"relaunchScriptsCarryTheProgramPathIntact", relaunchScriptsCarryTheProgramPathIntact},
        {"scriptFilesArriveByTheirNativePath", scriptFilesArriveByTheirNativePath},
        {"pinnedInstallerKeepsItsDigestAndCannotChange", pinnedInstallerKeepsItsDigestAndCannotChange},
        {"storeFetcherStartsCurlWithItsTwelveArguments", storeFetcherStartsCurlWithItsTwelveArguments},
        {"aMissingCurlIsTheProgramsOwnFailure", aMissingCurlIsTheProgramsOwnFailure},
    };
    // These groups run in the listed order, then the groups registered by the other files.
    for (const auto &group : groups)
        runGroup(group.name, group.run);
    // The groups of the other files of this program, in the order they were linked.
    for (const auto &group : registeredGroups())
        runGroup(group.name, group.run);

    // Restored so the process leaves with the %SystemRoot% it started with.
    useSystemRoot(places.systemRoot);
    std::printf("%d checks, %d failed; %d not possible under Wine\n", checks, failures, impossible);
    // Items not possible under Wine do not change the exit code; only failed checks do.
    return failures == 0 ? 0 : 1;
}
