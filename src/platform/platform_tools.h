#pragma once

#include <QString>

namespace vyn::platform {

// The Windows tools the program starts as child processes.
enum class WindowsTool { powerShell, taskKill, curl, rundll32, explorer, memoryDiagnostic };

// The program to start for a tool.
//
// On Windows a tool is started by its absolute path under %SystemRoot%\System32, never by a bare name, which
// Windows would also look up in the program's folder and the current folder. Elsewhere each tool has a
// stand-in: the environment variable of the tool (VYN_POWERSHELL, VYN_TASKKILL, VYN_CURL, ...) when set, else
// the stand-in program next to the executable, else (for curl) the system's curl found on the search path.
// An empty text means the tool is not available here.
QString toolProgram(WindowsTool tool);

// The environment variable that overrides a tool's program off Windows.
QString toolOverrideVariable(WindowsTool tool);

// True on Windows, where the real tools run.
constexpr bool runsOnWindows()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

} // namespace vyn::platform
