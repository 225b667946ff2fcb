#include "lua/lua_thread.h"

#include "lua/lua_errors.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdint>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX // std::min below, not the macro
#endif
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <pthread.h>
#endif

namespace vyn::lua {

namespace {

thread_local bool scriptThread = false;
// The budget of the run in place on this thread, 0 outside one.
thread_local std::size_t inPlaceBudget = 0;
// The room a FixedStackRoom sets on this thread, 0 when the stack itself tells.
thread_local std::size_t fixedRoom = 0;

// Stack kept beyond the budget for what runs between two of the evaluator's checks (host functions, the
// platform's guard pages); the same on every thread.
constexpr std::size_t kStackReserve = kScriptStackSize - kScriptStackBudget;

// The lowest address the calling thread's stack may reach, 0 where the platform does not tell. Asked once per
// thread: on Linux the main thread's answer comes from reading the process's memory map.
std::uintptr_t stackLimit() {
    thread_local const std::uintptr_t limit = []() -> std::uintptr_t {
#ifdef Q_OS_WIN
        ULONG_PTR low = 0;
        ULONG_PTR high = 0;
        GetCurrentThreadStackLimits(&low, &high);
        return static_cast<std::uintptr_t>(low);
#elif defined(Q_OS_LINUX)
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0)
            return 0;
        void *lowest = nullptr;
        std::size_t size = 0;
        const int failed = pthread_attr_getstack(&attributes, &lowest, &size);
        pthread_attr_destroy(&attributes);
        return failed ? 0 : reinterpret_cast<std::uintptr_t>(lowest);
#else
        return 0;
#endif
    }();
    return limit;
}

// Bytes of stack below the caller's frame (the room a FixedStackRoom sets, if any), 0 when unknown. Stacks
// grow downwards on every platform built for.
std::size_t stackRoom() {
    if (fixedRoom != 0)
        return fixedRoom;
    const std::uintptr_t limit = stackLimit();
    const std::uintptr_t at = stackPosition();
    return limit != 0 && at > limit ? at - limit : 0;
}

// Marks the calling thread as running a job in place with `budget`, for as long as the scope lives.
class InPlaceRun {
public:
    explicit InPlaceRun(std::size_t budget) noexcept
        : outer_(inPlaceBudget) {
        inPlaceBudget = budget;
    }
    ~InPlaceRun() { inPlaceBudget = outer_; }
    InPlaceRun(const InPlaceRun &) = delete;
    InPlaceRun &operator=(const InPlaceRun &) = delete;

private:
    std::size_t outer_;
};

QThreadPool &scriptPool() {
    // Never destroyed: script jobs may still be asked for while the program shuts down.
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        useScriptStacks(*p);
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        p->setObjectName(QStringLiteral("script-threads"));
        return p;
    }();
    return *pool;
}

} // namespace

void useScriptStacks(QThreadPool &pool) {
    pool.setStackSize(static_cast<uint>(kScriptStackSize));
}

ScriptThreadScope::ScriptThreadScope() noexcept
    : wasScriptThread_(scriptThread) {
    scriptThread = true;
}

ScriptThreadScope::~ScriptThreadScope() {
    scriptThread = wasScriptThread_;
}

FixedStackRoom::FixedStackRoom(std::size_t room) noexcept
    : outer_(fixedRoom) {
    fixedRoom = room;
}

FixedStackRoom::~FixedStackRoom() {
    fixedRoom = outer_;
}

bool onScriptThread() noexcept {
    return scriptThread;
}

std::size_t stackBudget() noexcept {
    if (scriptThread)
        return kScriptStackBudget;
    return inPlaceBudget != 0 ? inPlaceBudget : kOtherThreadStackBudget;
}

void runOnScriptThreadVoid(const std::function<void()> &job) {
    if (scriptThread) {
        job();
        return;
    }
    std::exception_ptr failure;
    QSemaphore done;
    scriptPool().start([&] {
        {
            const ScriptThreadScope scope;
            try {
                job();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        done.release();
    });
    done.acquire();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void runScriptVoid(const std::function<void()> &job) {
    if (scriptThread) {
        job();
        return;
    }
    const std::size_t room = stackRoom();
    const std::size_t budget = room > kStackReserve ? std::min(room - kStackReserve, kScriptStackBudget) : 0;
    if (budget < kOtherThreadStackBudget) {
        runOnScriptThreadVoid(job);
        return;
    }
    try {
        const InPlaceRun run(budget);
        job();
        return;
    } catch (const StackOverflowException &) {
        if (budget >= kScriptStackBudget)
            throw;
    }
    runOnScriptThreadVoid(job);
}

} // namespace vyn::lua
