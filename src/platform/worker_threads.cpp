#include "platform/worker_threads.h"

#include <QProcess>
#include <QThreadPool>

#include <algorithm>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace vyn::platform {

int logicalProcessorCount() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

#ifdef Q_OS_WIN
namespace {

// SetThreadDescription exists from Windows 10 1607 on, and MinGW-w64's headers do not declare it; a program
// that imported it would not start on an older Windows. It is looked up once, at run time.
using SetThreadDescriptionFunction = HRESULT(WINAPI *)(HANDLE, PCWSTR);

SetThreadDescriptionFunction setThreadDescription() {
    static const SetThreadDescriptionFunction function = [] {
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        if (!kernel)
            return SetThreadDescriptionFunction{};
        return reinterpret_cast<SetThreadDescriptionFunction>(
            reinterpret_cast<void *>(GetProcAddress(kernel, "SetThreadDescription")));
    }();
    return function;
}

} // namespace
#endif

void nameCurrentThread(const QString &name) {
#ifdef Q_OS_WIN
    // Where Windows has no thread names the thread stays unnamed.
    if (const SetThreadDescriptionFunction describe = setThreadDescription())
        describe(GetCurrentThread(), reinterpret_cast<const wchar_t *>(name.utf16()));
#elif defined(Q_OS_MACOS)
    pthread_setname_np(name.toUtf8().constData());
#else
    constexpr qsizetype linuxNameBytes = 15;
    pthread_setname_np(pthread_self(), name.toUtf8().left(linuxNameBytes).constData());
#endif
}

void lowerCurrentThreadPriority() {
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
#ifdef Q_OS_WIN
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#elif defined(Q_OS_LINUX)
    // With a thread id, setpriority changes this thread only (its nice value is its own on Linux).
    constexpr int backgroundNice = 5;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), backgroundNice);
#endif
}

void startBelowNormalPriority([[maybe_unused]] QProcess &process) {
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *arguments) {
        arguments->flags |= BELOW_NORMAL_PRIORITY_CLASS;
    });
#endif
}

void startOnPool(QThreadPool &pool, std::function<void()> job) {
    // One thread that only hands jobs over; its own start happens once, on the first job. Never destroyed: a
    // job may still be handed over while the program ends.
    static QThreadPool *const handOff = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(1);
        threads->setExpiryTimeout(-1);
        threads->setObjectName(QStringLiteral("pool-hand-off"));
        return threads;
    }();
    handOff->start([&pool, job = std::move(job)]() mutable { pool.start(std::move(job)); });
}

} // namespace vyn::platform
