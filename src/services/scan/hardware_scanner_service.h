#pragma once

#include "domain/hardware_inventory.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <stdexcept>

namespace vyn {

// A hardware scan that failed, with one Portuguese sentence for the user.
class HardwareScanException : public std::runtime_error {
public:
    explicit HardwareScanException(const QString &message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

struct ScriptFileLocation;

// Reads the machine's hardware and load from Windows in one PowerShell run.
class HardwareScannerService {
public:
    explicit HardwareScannerService(std::chrono::milliseconds timeout = std::chrono::seconds(25))
        : timeout_(timeout) {}

    // The inventory of this machine, read by the scan script run from a file (`scriptLocation`, deleted after
    // the run). Fails with HardwareScanException when PowerShell times out, fails or answers with something
    // that is not JSON (the message carries only the words of PowerShell's error); with FormatError when the
    // JSON is not an object; with the runner's own error when PowerShell cannot be started; and with
    // FileSystemError when the script file cannot be written.
    QCoro::Task<HardwareInventory> scan() const;

    // The PowerShell script of the scan (ASCII). It prints the inventory as one compact JSON object.
    static const QString &scanScript();
    // The script as UTF-16LE bytes: for each code unit the low byte, then the high byte.
    static QByteArray utf16LittleEndian();
    // The argument list of powershell.exe that runs the script as an encoded command: the form the stand-in
    // and the benchmarks hand it over in. The scan itself runs it from a file.
    static QStringList arguments();
    // Where the scan writes its script: a fresh folder "vyn-core-scan-…" of the system temporary folder.
    static ScriptFileLocation scriptLocation();

private:
    std::chrono::milliseconds timeout_;
};

} // namespace vyn
