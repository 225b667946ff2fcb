#include "platform/worker_threads.h"

#include <algorithm>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace vyn::platform {

int logicalProcessorCount() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void nameCurrentThread(const QString &name) {
#ifdef Q_OS_WIN
    SetThreadDescription(GetCurrentThread(), reinterpret_cast<const wchar_t *>(name.utf16()));
#elif defined(Q_OS_MACOS)
    pthread_setname_np(name.toUtf8().constData());
#else
    constexpr qsizetype linuxNameBytes = 15;
    pthread_setname_np(pthread_self(), name.toUtf8().left(linuxNameBytes).constData());
#endif
}

} // namespace vyn::platform
