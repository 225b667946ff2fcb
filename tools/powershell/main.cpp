// vyn-powershell: the stand-in for powershell.exe off Windows, and on Windows (under Wine) in the place of
// powershell.exe for the test run of the Windows program.
//
// It takes the options the program passes to PowerShell:
//   -NoLogo -NoProfile -NonInteractive          accepted and ignored
//   -ExecutionPolicy POLICY                     accepted and ignored
//   -WindowStyle STYLE                          accepted and ignored
//   -EncodedCommand BASE64                      the script, Base64 of its UTF-16LE bytes
//   -File PATH [ARGUMENTS...]                   the script, read from a file (UTF-8); the arguments are
//   ignored
//   -Command TEXT...                            the script, the remaining arguments joined by spaces
// Option names are matched without regard to case, as PowerShell does.
//
// It recognises which of the program's scripts it was given and prints that script's answer from the folder
// of a sample machine: the answer file as one compact JSON object and a line break on standard output, after
// the lines of its ".stderr" companion file, when there is one, on standard error, one line at a time with a
// short pause between lines so that progress arrives as it would from the real script. A script it does not
// recognise gets an error on standard error and exit code 1.
//   - A technician script opens with its marker line "# vyn-script: <id>" (letters, digits, '-', '_', '.');
//     its answer is technician/<id>.json of the machine folder, its progress technician/<id>.stderr. A new
//     technician script needs no change here, only its answer files; a variant of one that must be answered
//     from other files is told by a text only it contains (technicianVariants in known_scripts.h).
//   - The telemetry sampler's scripts are answered live from this machine (live_telemetry.h).
//   - Any other script is told by texts only it contains (the table in known_scripts.h).
//
// The sample machine:
//   VYN_STANDIN_MACHINE      a folder of answer files, or the name of a folder under the machines folder;
//                            without it the machine "default". The machines folder is "machines" next to this
//                            executable when that exists, else tests/fixtures/machines of the source tree.
//
// Faults for tests, applied in this order:
//   VYN_STANDIN_GRANDCHILD=1    first start a grandchild that inherits standard output and standard error,
//   keeps
//                               them open and sleeps for 60 s (it stays in this process's group)
//   VYN_STANDIN_STDERR=TEXT     write TEXT (and a line break) to standard error
//   VYN_STANDIN_SLEEP_MS=N      sleep N milliseconds before answering
//   VYN_STANDIN_FLOOD_BYTES=N   write N bytes ('x') to standard output and N bytes ('e') to standard error,
//                               interleaved in blocks of 64 KiB, before the answer
//   VYN_STANDIN_MALFORMED=1     print a cut-off JSON text instead of the answer
//   VYN_STANDIN_ANSWER=PATH     print the file PATH instead of the recognised answer (no recognition needed)
//   VYN_STANDIN_EXIT_CODE=N     exit with code N after answering
//
// An elevated start (a script with "Start-Process" and "-Verb RunAs") starts nothing: the stand-in plays the
// administrator prompt, which the user accepts (no output, exit code 0) or refuses (PowerShell's error record
// on standard error as CLIXML, exit code 1). The answer is chosen by
//   VYN_STANDIN_ELEVATION=accept|refuse, else the first word of technician/elevation in the machine folder,
//   else accept.
//
// Other settings:
//   VYN_STANDIN_LINE_DELAY_MS=N the pause between two progress lines (20 ms when not set)
//   VYN_STANDIN_LOG=PATH        append one JSON line per run to PATH before anything else is done:
//                               {"arguments": [...], "script": the script text, "scriptFile": the -File path
//                               or "", "scriptFileBytes": the file's bytes in Base64 or ""}

#include "known_scripts.h"
#include "live_telemetry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>

#include <cerrno>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

using vyn::standin::liveTelemetryAnswer;

namespace {

#ifdef Q_OS_WIN
constexpr int standardOutput = 1;
constexpr int standardError = 2;

void writeAll(int fd, const char *data, qsizetype size) {
    while (size > 0) {
        const unsigned int chunk = static_cast<unsigned int>(std::min<qsizetype>(size, 1 << 20));
        const int written = ::_write(fd, data, chunk);
        if (written < 0)
            return;
        data += written;
        size -= written;
    }
}
#else
constexpr int standardOutput = STDOUT_FILENO;
constexpr int standardError = STDERR_FILENO;

void writeAll(int fd, const char *data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        size -= written;
    }
}
#endif

void writeAll(int fd, const QByteArray &bytes) {
    writeAll(fd, bytes.constData(), bytes.size());
}

int fail(const QString &message) {
    writeAll(standardError, ("vyn-powershell: " + message + QLatin1Char('\n')).toUtf8());
    return 1;
}

struct Invocation {
    QString script;
    QString scriptFile;         // the -File path, when the script came from a file
    QByteArray scriptFileBytes; // that file's bytes as read
    QString error;              // set when the command line is not one PowerShell would take
};

Invocation parseArguments(const QStringList &arguments) {
    Invocation invocation;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString option = arguments.at(i).toLower();
        const bool hasValue = i + 1 < arguments.size();
        if (option == QLatin1String("-nologo") || option == QLatin1String("-noprofile") ||
            option == QLatin1String("-noninteractive")) {
            continue;
        }
        if ((option == QLatin1String("-executionpolicy") || option == QLatin1String("-windowstyle")) &&
            hasValue) {
            ++i;
            continue;
        }
        if (option == QLatin1String("-encodedcommand") && hasValue) {
            const QByteArray bytes = QByteArray::fromBase64(arguments.at(++i).toLatin1());
            QString script;
            for (qsizetype at = 0; at + 1 < bytes.size(); at += 2)
                script.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                                          (static_cast<unsigned char>(bytes[at + 1]) << 8))));
            invocation.script = script;
            return invocation;
        }
        if (option == QLatin1String("-command") && hasValue) {
            invocation.script = arguments.mid(i + 1).join(QLatin1Char(' '));
            return invocation;
        }
        if (option == QLatin1String("-file") && hasValue) {
            QFile file(arguments.at(i + 1));
            if (!file.open(QIODevice::ReadOnly)) {
                invocation.error =
                    QStringLiteral("o arquivo de script não pôde ser lido: ") + arguments.at(i + 1);
                return invocation;
            }
            invocation.scriptFile = arguments.at(i + 1);
            invocation.scriptFileBytes = file.readAll();
            // PowerShell takes a UTF-8 file with or without its byte-order mark.
            QByteArray text = invocation.scriptFileBytes;
            if (text.startsWith("\xEF\xBB\xBF"))
                text.remove(0, 3);
            invocation.script = QString::fromUtf8(text);
            return invocation;
        }
        invocation.error = QStringLiteral("opção não reconhecida: ") + arguments.at(i);
        return invocation;
    }
    invocation.error = QStringLiteral("nenhum script foi informado (-EncodedCommand ou -File).");
    return invocation;
}

const char *recognise(const QString &script);

// The id of a technician script, from its marker line "# vyn-script: <id>"; empty for any other script.
QString technicianScriptId(const QString &script) {
    static const QRegularExpression marker(
        QStringLiteral(R"(^# vyn-script: ([A-Za-z0-9._-]+)[ \t]*\r?(\n|$))"));
    const QRegularExpressionMatch match = marker.match(script);
    if (!match.hasMatch() || match.captured(1).startsWith(QLatin1Char('.')))
        return {};
    return match.captured(1);
}

// The answer file of a script within the machine folder, or an empty text when the script is unknown.
QString answerFileOf(const QString &script) {
    const QString id = technicianScriptId(script);
    if (id.isEmpty())
        return QString::fromLatin1(recognise(script));
    for (const vyn::standin::TechnicianVariant &variant : vyn::standin::technicianVariants) {
        if (id == QLatin1String(variant.id) && script.contains(QLatin1String(variant.marker)))
            return QString::fromLatin1(variant.answerFile);
    }
    return QStringLiteral("technician/") + id + QStringLiteral(".json");
}

void logRun(const QStringList &arguments, const Invocation &invocation) {
    const QString path = qEnvironmentVariable("VYN_STANDIN_LOG");
    if (path.isEmpty())
        return;
    QJsonObject entry;
    entry.insert(QStringLiteral("arguments"), QJsonArray::fromStringList(arguments));
    entry.insert(QStringLiteral("script"), invocation.script);
    entry.insert(QStringLiteral("scriptFile"), invocation.scriptFile);
    entry.insert(QStringLiteral("scriptFileBytes"),
                 QString::fromLatin1(invocation.scriptFileBytes.toBase64()));
    QFile log(path);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}

// Writes the progress lines one at a time, pausing between them.
void streamProgress(const QByteArray &lines) {
    bool ok = false;
    qint64 delay = qEnvironmentVariable("VYN_STANDIN_LINE_DELAY_MS").toLongLong(&ok);
    if (!ok || delay < 0)
        delay = 20;
    qsizetype start = 0;
    while (start < lines.size()) {
        qsizetype end = lines.indexOf('\n', start);
        end = end < 0 ? lines.size() : end + 1;
        if (start > 0 && delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        writeAll(standardError, lines.constData() + start, end - start);
        start = end;
    }
}

const char *recognise(const QString &script) {
    for (const vyn::standin::KnownScript &known : vyn::standin::knownScripts) {
        bool all = true;
        for (const char *marker : known.markers) {
            if (marker && !script.contains(QLatin1String(marker)))
                all = false;
        }
        if (all)
            return known.answerFile;
    }
    return nullptr;
}

QString executableFolder() {
#ifdef Q_OS_WIN
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return QFileInfo(QString::fromWCharArray(path, static_cast<qsizetype>(length))).canonicalPath();
#else
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
#endif
}

QString machineFolder() {
    const QString chosen = qEnvironmentVariable("VYN_STANDIN_MACHINE");
    if (!chosen.isEmpty() && QFileInfo(chosen).isDir())
        return chosen;
    const QString name = chosen.isEmpty() ? QStringLiteral("default") : chosen;
    const QStringList roots = {executableFolder() + QStringLiteral("/machines"),
                               QStringLiteral(VYN_STANDIN_MACHINES_DIR)};
    for (const QString &root : roots) {
        const QString folder = QDir(root).filePath(name);
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}

bool isElevatedStart(const QString &script) {
    return script.contains(QLatin1String("Start-Process")) && script.contains(QLatin1String("-Verb RunAs"));
}

// Whether the user accepts the administrator prompt of this run.
bool elevationAccepted() {
    QString answer = qEnvironmentVariable("VYN_STANDIN_ELEVATION").trimmed();
    if (answer.isEmpty()) {
        const QString folder = machineFolder();
        QFile choice(QDir(folder).filePath(QStringLiteral("technician/elevation")));
        if (!folder.isEmpty() && choice.open(QIODevice::ReadOnly))
            answer = QString::fromUtf8(choice.readAll()).simplified().section(QLatin1Char(' '), 0, 0);
    }
    return answer.toLower() != QLatin1String("refuse");
}

// The refused prompt as Windows PowerShell writes it under -EncodedCommand with its error stream captured:
// CLIXML of its error view, one record per line, after the progress record of its first module load.
const QByteArray refusedElevation =
    "#< CLIXML\r\n<Objs Version=\"1.1.0.1\" xmlns=\"http://schemas.microsoft.com/powershell/2004/04\">"
    "<Obj S=\"progress\" RefId=\"0\"><TN RefId=\"0\"><T>System.Management.Automation.PSCustomObject</T>"
    "<T>System.Object</T></TN><MS><I64 N=\"SourceId\">1</I64><PR N=\"Record\"><AV>Preparing modules for first "
    "use.</AV><AI>0</AI><Nil /><PI>-1</PI><PC>-1</PC><T>Completed</T><SR>-1</SR><SD> </SD></PR></MS></Obj>"
    "<S S=\"Error\">Start-Process : This command cannot be run due to the error: The operation was canceled by "
    "the user._x000D__x000A_</S><S S=\"Error\">At line:1 char:1_x000D__x000A_</S>"
    "<S S=\"Error\">+ Start-Process -FilePath $path -Verb RunAs_x000D__x000A_</S>"
    "<S S=\"Error\">+ ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~_x000D__x000A_</S>"
    "<S S=\"Error\">    + CategoryInfo          : InvalidOperation: (:) [Start-Process], "
    "InvalidOperationException_x000D__x000A_</S><S S=\"Error\">    + FullyQualifiedErrorId : "
    "InvalidOperationException,Microsoft.PowerShell.Commands.StartProcessCommand_x000D__x000A_</S>"
    "<S S=\"Error\"> _x000D__x000A_</S></Objs>";

#ifdef Q_OS_WIN
// The variable that makes a start of this program the grandchild, which only waits.
constexpr wchar_t grandchildVariable[] = L"VYN_STANDIN_IS_GRANDCHILD";

void startGrandchild() {
    // A second start of this program, inheriting the standard handles; it belongs to this process's tree,
    // which is what taskkill /T ends.
    wchar_t path[32768];
    GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    std::wstring commandLine = L"\"" + std::wstring(path) + L"\"";
    SetEnvironmentVariableW(grandchildVariable, L"1");
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (CreateProcessW(path, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
    SetEnvironmentVariableW(grandchildVariable, nullptr);
}
#else
void startGrandchild() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Holds the inherited pipes until it is killed or the time is up.
        struct timespec rest = {60, 0};
        while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
}
#endif

// The arguments as the program was given them: on Windows from the command line in UTF-16, which the
// narrow argv would have passed through the ANSI code page.
QStringList commandArguments(int argc, char **argv) {
    QStringList arguments;
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide && i < count; ++i)
        arguments.append(QString::fromWCharArray(wide[i]));
    LocalFree(wide);
#else
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
#endif
    return arguments;
}

void flood(qint64 bytes) {
    const QByteArray output(65536, 'x');
    const QByteArray error(65536, 'e');
    for (qint64 left = bytes; left > 0;) {
        const qsizetype block = static_cast<qsizetype>(std::min<qint64>(left, output.size()));
        writeAll(standardOutput, output.constData(), block);
        writeAll(standardError, error.constData(), block);
        left -= block;
    }
}

// The answer as one compact JSON line when it is JSON (blanks outside strings dropped, member order kept as
// PowerShell's ordered dictionaries print it), else as it stands.
QByteArray answerText(const QByteArray &contents) {
    QJsonParseError error;
    QJsonDocument::fromJson(contents, &error);
    if (error.error != QJsonParseError::NoError)
        return contents;
    QByteArray compact;
    compact.reserve(contents.size());
    bool inString = false;
    bool escaped = false;
    for (const char c : contents) {
        if (inString) {
            compact.append(c);
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            compact.append(c);
        } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            compact.append(c);
        }
    }
    return compact + '\n';
}

} // namespace

int main(int argc, char **argv) {
#ifdef Q_OS_WIN
    if (GetEnvironmentVariableW(grandchildVariable, nullptr, 0) > 0) {
        Sleep(60000); // holds the inherited pipes until it is killed or the time is up
        return 0;
    }
    ::_setmode(standardOutput, _O_BINARY);
    ::_setmode(standardError, _O_BINARY);
#endif
    const QStringList arguments = commandArguments(argc, argv);
    const Invocation invocation = parseArguments(arguments);
    logRun(arguments, invocation);
    if (!invocation.error.isEmpty())
        return fail(invocation.error);

    if (qEnvironmentVariable("VYN_STANDIN_GRANDCHILD") == QLatin1String("1"))
        startGrandchild();
    if (qEnvironmentVariableIsSet("VYN_STANDIN_STDERR"))
        writeAll(standardError, qgetenv("VYN_STANDIN_STDERR") + '\n');
    if (const qint64 sleep = qEnvironmentVariable("VYN_STANDIN_SLEEP_MS").toLongLong(); sleep > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sleep));
    if (const qint64 bytes = qEnvironmentVariable("VYN_STANDIN_FLOOD_BYTES").toLongLong(); bytes > 0)
        flood(bytes);

    if (isElevatedStart(invocation.script)) {
        if (!elevationAccepted()) {
            writeAll(standardError, refusedElevation);
            return 1;
        }
    } else if (qEnvironmentVariable("VYN_STANDIN_MALFORMED") == QLatin1String("1")) {
        writeAll(standardOutput,
                 QByteArray(R"({"cpu":{"name":"AMD Ryzen 5 5600 6-Core Processor","cores":6,)"));
    } else if (const std::optional<QByteArray> live = liveTelemetryAnswer(invocation.script);
               live && !qEnvironmentVariableIsSet("VYN_STANDIN_ANSWER")) {
        writeAll(standardOutput, *live);
    } else {
        QString answerPath = qEnvironmentVariable("VYN_STANDIN_ANSWER");
        if (answerPath.isEmpty()) {
            const QString answerFile = answerFileOf(invocation.script);
            if (answerFile.isEmpty())
                return fail(QStringLiteral("script não reconhecido pelo substituto do PowerShell."));
            const QString folder = machineFolder();
            if (folder.isEmpty())
                return fail(QStringLiteral("pasta da máquina de exemplo não encontrada."));
            answerPath = QDir(folder).filePath(answerFile);
        }
        QFile answer(answerPath);
        if (!answer.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("resposta não encontrada: ") + answerPath);
        QFile progress(QFileInfo(answerPath)
                           .dir()
                           .filePath(QFileInfo(answerPath).completeBaseName() + QStringLiteral(".stderr")));
        if (progress.open(QIODevice::ReadOnly))
            streamProgress(progress.readAll());
        writeAll(standardOutput, answerText(answer.readAll()));
    }

    bool ok = false;
    const int exitCode = qEnvironmentVariable("VYN_STANDIN_EXIT_CODE").toInt(&ok);
    return ok ? exitCode : 0;
}
