#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace vyn {

// What one PowerShell run gave back. The runner judges nothing: a non-zero code, an empty output or malformed
// JSON is the caller's business.
struct TechnicalProcessResult {
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

// Progress of a technician operation, as the technician services report it to their screens ("<percent>% ·
// <stage>"). The services hand it to a callback taking one such value.
struct TechnicalScanProgress {
    int percent = 0; // 0 to 100
    QString stage;   // shown after the percentage
    // True when the value comes from a timer or a script's progress line rather than from a measured end
    // point (the service's own start and completion values are not estimated).
    bool estimated = false;
};

// The one way the program runs PowerShell: the hardware scan, the installer signature check and the
// technician services all go through `run`.
class TechnicalProcessRunner {
public:
    TechnicalProcessRunner() = delete;

    // Starts PowerShell with `arguments` exactly as given (no shell, nothing quoted or added), reads standard
    // output and standard error while it runs and yields its exit code with both texts, decoded as UTF-8
    // (malformed bytes become U+FFFD).
    //
    // Each text keeps at most `maximumOutputCharacters` UTF-16 code units; a capped text ends with
    // "\n[VYN_OUTPUT_TRUNCATED]". Both streams are read to their end all the same, and `onStderr` receives
    // every decoded chunk of standard error as it arrives, also past the cap.
    //
    // Throws InvalidArgumentError for a cap below 1 (no process is started), platform::ProcessStartError when
    // PowerShell cannot be started, and TimeoutException("Processo técnico excedeu o tempo limite.") when the
    // process, or anything it started that still holds its output streams, outlives `timeout`; the whole
    // process tree is then killed and what was read is dropped.
    //
    // With `cancelWith`, the whole process tree is killed as soon as that object is destroyed, and the run
    // fails with CancelledError once the tree has ended, without waiting for the time-out.
    static QCoro::Task<TechnicalProcessResult> run(QStringList arguments, std::chrono::milliseconds timeout,
                                                   qsizetype maximumOutputCharacters = 8388608,
                                                   std::function<void(const QString &)> onStderr = {},
                                                   QPointer<const QObject> cancelWith = {});
};

// Each UTF-16 code unit of `text` as its low byte, then its high byte: the bytes that PowerShell's
// -EncodedCommand takes in Base64.
QByteArray utf16LittleEndian(const QString &text);

// "-NoLogo", "-NoProfile", "-NonInteractive", "-EncodedCommand" and the script as Base64 of its UTF-16LE
// bytes.
QStringList encodedCommandArguments(const QString &script);

} // namespace vyn
