#pragma once

// The threads scripts run on. Parsing and evaluating recurse on the C++ stack, and a thread's stack size
// differs from system to system (Windows gives worker threads 1 MiB), so the program runs every script on
// threads whose stack size it sets itself.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace vyn::lua {

// Stack size of a script thread.
inline constexpr std::size_t kScriptStackSize = std::size_t(16) << 20;
// Bytes of C++ stack an evaluation may use on a script thread, and on any other thread (where the stack
// size is unknown and may be as small as 1 MiB). One script call more fails with "stack overflow".
inline constexpr std::size_t kScriptStackBudget = kScriptStackSize - (std::size_t(2) << 20);
inline constexpr std::size_t kOtherThreadStackBudget = std::size_t(512) << 10;

// Whether the calling thread is a script thread.
bool onScriptThread() noexcept;

// Where the calling function's frame lies on the thread's stack, for measuring how much of it a run uses. The
// frame's own address, not a local's: a sanitizer may keep locals on a stack of its own.
inline std::uintptr_t stackPosition() noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#else
    const char here = 0;
    return reinterpret_cast<std::uintptr_t>(&here);
#endif
}

// Bytes of C++ stack an evaluation begun now on the calling thread may use: kScriptStackBudget on a script
// thread, the budget of the run in place inside runScript, else kOtherThreadStackBudget.
std::size_t stackBudget() noexcept;

// Gives the threads that the pool starts from now on the stack size of a script thread, so that its jobs may
// run scripts in place inside a ScriptThreadScope: a pool of background threads then runs its scripts at its
// own priority, without a hop to a script thread and back for each run.
void useScriptStacks(QThreadPool &pool);

// Makes the calling thread a script thread while the scope lives: runOnScriptThread runs jobs in place and
// evaluation trusts the stack budget of a script thread. Only on a thread of a pool given script stacks.
class ScriptThreadScope {
public:
    ScriptThreadScope() noexcept;
    ~ScriptThreadScope();
    ScriptThreadScope(const ScriptThreadScope &) = delete;
    ScriptThreadScope &operator=(const ScriptThreadScope &) = delete;

private:
    bool wasScriptThread_;
};

// Makes runScript take the calling thread's stack to have `room` bytes below the caller while the scope
// lives, whatever the thread's stack is. The C library may hand a new thread a cached stack larger than the
// one asked for, so code that means a given room (a test of the run in place and its rerun) sets it here; the
// room must not exceed what the thread truly has.
class FixedStackRoom {
public:
    explicit FixedStackRoom(std::size_t room) noexcept;
    ~FixedStackRoom();
    FixedStackRoom(const FixedStackRoom &) = delete;
    FixedStackRoom &operator=(const FixedStackRoom &) = delete;

private:
    std::size_t outer_;
};

// Runs the job on a script thread and waits for it; in place when the caller is one already. A failure of
// the job is thrown again to the caller. Values made by scripts belong to the thread that made them, so a
// job keeps its environment and values to itself and hands back plain data.
void runOnScriptThreadVoid(const std::function<void()> &job);

// Runs a job that has no effect outside itself (it reads its inputs, makes its own environment and hands back
// plain data) as runOnScriptThreadVoid does, without the hop to a script thread and back when the calling
// thread's own stack has room for an evaluation: in place, the job evaluates with the budget that room allows
// (at most a script thread's, at least kOtherThreadStackBudget), with as much kept in reserve as on a script
// thread. A job that uses that budget up on a stack smaller than a script thread's is run again from its start
// on a script thread, so it ends exactly as it would there. For jobs run once per item of a long list, such as
// the product rules judging a page's titles.
void runScriptVoid(const std::function<void()> &job);

namespace detail {

template <class F, class Runner> auto resultOf(F &job, Runner runner) -> std::invoke_result_t<F &> {
    using R = std::invoke_result_t<F &>;
    if constexpr (std::is_void_v<R>) {
        runner(job);
    } else {
        std::optional<R> result;
        runner([&] { result.emplace(job()); });
        return std::move(*result);
    }
}

} // namespace detail

template <class F> auto runOnScriptThread(F &&job) -> std::invoke_result_t<F &> {
    return detail::resultOf(job, runOnScriptThreadVoid);
}

template <class F> auto runScript(F &&job) -> std::invoke_result_t<F &> {
    return detail::resultOf(job, runScriptVoid);
}

} // namespace vyn::lua
