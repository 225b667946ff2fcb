#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace vyn::platform {

// What one direct PowerShell run gave back, both texts decoded as UTF-8.
struct ElevationShellResult {
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

// The PowerShell runs of the elevation work, started directly rather than through the technician runner:
// the administrator test and the elevated start of the program itself (Start-Process -Verb RunAs), which
// leaves the process and shows Windows' administrator prompt. Services run them through the shell they are
// given (by default `defaultElevationShell()`); tests install a recording one.
class ElevationShell {
public:
    virtual ~ElevationShell() = default;

    // Runs PowerShell with `arguments` exactly as given. With a `limit`, a run still going on then has its
    // whole process tree ended and gives nothing; without one it is waited for to its end. Throws
    // ProcessStartError when PowerShell cannot be started.
    virtual QCoro::Task<std::optional<ElevationShellResult>>
    runPowerShell(QStringList arguments, std::optional<std::chrono::milliseconds> limit) = 0;
};

// Runs the PowerShell of `toolProgram(WindowsTool::powerShell)` as a ProcessTree (the stand-in off Windows).
class SystemElevationShell final : public ElevationShell {
public:
    QCoro::Task<std::optional<ElevationShellResult>>
    runPowerShell(QStringList arguments, std::optional<std::chrono::milliseconds> limit) override;
};

// The shell in use: the system one unless a test installed another.
ElevationShell &defaultElevationShell();
// Installs a shell (not owned) for the whole process; nullptr restores the system one.
void setDefaultElevationShell(ElevationShell *shell);

} // namespace vyn::platform
