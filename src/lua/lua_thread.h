#pragma once

// The threads scripts run on. Parsing and evaluating recurse on the C++ stack, and a thread's stack size
// differs from system to system (Windows gives worker threads 1 MiB), so the program runs every script on
// threads whose stack size it sets itself.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace vyn::lua {

// Stack size of a script thread.
inline constexpr std::size_t kScriptStackSize = std::size_t(16) << 20;
// Bytes of C++ stack an evaluation may use on a script thread, and on any other thread (where the stack
// size is unknown and may be as small as 1 MiB). One script call more fails with "stack overflow".
inline constexpr std::size_t kScriptStackBudget = kScriptStackSize - (std::size_t(2) << 20);
inline constexpr std::size_t kOtherThreadStackBudget = std::size_t(512) << 10;

// Whether the calling thread is a script thread.
bool onScriptThread() noexcept;

// Runs the job on a script thread and waits for it; in place when the caller is one already. A failure of
// the job is thrown again to the caller. Values made by scripts belong to the thread that made them, so a
// job keeps its environment and values to itself and hands back plain data.
void runOnScriptThreadVoid(const std::function<void()> &job);

template <class F> auto runOnScriptThread(F &&job) -> std::invoke_result_t<F &> {
    using R = std::invoke_result_t<F &>;
    if constexpr (std::is_void_v<R>) {
        runOnScriptThreadVoid(job);
    } else {
        std::optional<R> result;
        runOnScriptThreadVoid([&] { result.emplace(job()); });
        return std::move(*result);
    }
}

} // namespace vyn::lua
