#include "platform/running_program_mark.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vyn::platform {

QStringList runningProgramMutexNames() {
    return {QStringLiteral("VYNCoreRunning"), QStringLiteral("Global\\VYNCoreRunning")};
}

void markProgramRunning() {
#ifdef Q_OS_WIN
    for (const QString &name : runningProgramMutexNames()) {
        // The handle is left open on purpose: Windows closes it when the process ends. A name that cannot be
        // created (the global one without the right to it) leaves the other to tell.
        CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t *>(name.utf16()));
    }
#endif
}

} // namespace vyn::platform
