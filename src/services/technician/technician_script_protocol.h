#pragma once

// How the technician services hand their PowerShell scripts to powershell.exe and read them back.
//
// Every technician script opens with its marker line, "# vyn-script: <id>", which names it (the PowerShell
// stand-in off Windows answers by that id). It then sets $ErrorActionPreference and UTF-8 console output,
// writes its progress as lines "VYN_PROGRESS:<percent>:<stage>" on standard error, and prints exactly one
// JSON object on standard output.
//
// A script is launched in one of two ways, both through TechnicalProcessRunner:
// - from a file (machine information, workbench toolkit): `runScriptFromFile` writes it into a fresh private
//   temporary folder, runs it with "-File" and deletes the folder afterwards on every path;
// - as an encoded command (integrity, repair, drivers): `runEncodedScript` passes it as Base64 of its
// UTF-16LE
//   bytes, with no temporary file.

#include "services/scan/technical_process_runner.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <chrono>
#include <functional>
#include <optional>

namespace vyn {

// Receives each progress value of a technician operation as soon as it is known.
using TechnicalProgressCallback = std::function<void(const TechnicalScanProgress &)>;

// The marker line that opens the script with the given id: "# vyn-script: " and the id.
QString technicianScriptMarker(const QString &id);

// Where a file script is written: a new folder in the system temporary folder whose name is `folderPrefix`
// and a random suffix, holding the script as `fileName`.
struct ScriptFileLocation {
    QString folderPrefix;
    QString fileName;
};

// "-NoLogo", "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-File" and the script's path.
QStringList scriptFileArguments(const QString &scriptPath);

// Runs `script` from a file: creates the folder of `location` (owner-only, random suffix), writes the script
// there as the UTF-8 byte-order mark and its UTF-8 bytes, flushed and closed, and runs it with
// `scriptFileArguments` through TechnicalProcessRunner::run with `timeout` and the runner's default output
// cap. Every standard-error chunk goes through `readProgressChunk` to `onProgress` (which may be empty).
//
// The folder and everything in it is deleted once the run has ended, whether it succeeded or failed; a
// failure of that deletion is ignored. Throws FileSystemError when the folder or the file cannot be made
// (no process is started then), and passes the runner's failures on unchanged (TimeoutException,
// platform::ProcessStartError, and CancelledError when `cancelWith` was destroyed during the run) after the
// folder was deleted.
QCoro::Task<TechnicalProcessResult> runScriptFromFile(QString script, ScriptFileLocation location,
                                                      std::chrono::milliseconds timeout,
                                                      TechnicalProgressCallback onProgress,
                                                      QPointer<const QObject> cancelWith = {});

// Runs `script` as an encoded command ("-NoLogo", "-NoProfile", "-NonInteractive", "-EncodedCommand" and the
// Base64 of its UTF-16LE bytes) through TechnicalProcessRunner::run with `timeout`, the default output cap
// and `onStderr` for the raw standard-error chunks. Failures are the runner's.
QCoro::Task<TechnicalProcessResult> runEncodedScript(QString script, std::chrono::milliseconds timeout,
                                                     std::function<void(const QString &)> onStderr = {});

// The progress value of one line, when the line holds "VYN_PROGRESS:<1 to 3 digits>:<stage>" anywhere
// (case-sensitive, first match): the percent clamped to 0..100, the rest of the line trimmed as the stage,
// marked estimated.
std::optional<TechnicalScanProgress> progressLineValue(QStringView line);

// The per-chunk progress reader: splits one decoded chunk of standard error into lines (at "\n", "\r\n" or
// "\r"; a last piece without a line break counts as a line) and calls `onProgress` at once for every
// progress line, in line order. Nothing is carried over to the next chunk, so a line split between two
// chunks is not joined; percents are passed on as they come.
void readProgressChunk(const QString &chunk, const TechnicalProgressCallback &onProgress);

// The one JSON object a script printed: `standardOutput` trimmed and decoded. Throws FormatError with the
// JSON reader's description when the text is not JSON, and with "objeto esperado" when it is JSON but not an
// object (a list, a number, a text, true, false or null).
QJsonObject decodeScriptAnswer(const QString &standardOutput);

} // namespace vyn
