#pragma once

#include <QString>
#include <QStringList>

namespace vyn::platform {

// The names of the mutex the program holds while it runs, in the user's session and across sessions. Its
// installer waits until no process holds it before it replaces a file (scripts/windows_installer.iss names
// the same).
QStringList runningProgramMutexNames();

// Marks the program as running for the rest of its life: on Windows it creates the named mutexes and never
// closes them, so that they disappear only when the process has ended, after its last exit handler and
// with its DLLs unloaded. Elsewhere it does nothing. Call once, early in main.
void markProgramRunning();

} // namespace vyn::platform
