#pragma once

// Drives a QCoro task to its end from synchronous test code.
//
// QCoro::waitFor never returns when the awaited task throws, so tests never call it. runTask awaits the task
// inside a coroutine of its own that catches everything, quits its event loop, and is bounded by a timer; the
// value is returned or the exception rethrown here. A task that does not finish within the limit fails with
// TaskTimedOut; its coroutine keeps only shared state, so a late end is harmless.

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace vyn::test {

struct TaskTimedOut : std::runtime_error {
    TaskTimedOut() : std::runtime_error("the task did not finish within the test's limit") {}
};

namespace detail {

template <typename T> struct TaskState {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

template <typename T>
QCoro::Task<void> awaitInto(QCoro::Task<T> task, std::shared_ptr<TaskState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value = true;
        } else {
            state->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace detail

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    auto state = std::make_shared<detail::TaskState<T>>();
    auto driver = detail::awaitInto<T>(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(limit);
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done)
        throw TaskTimedOut();
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

} // namespace vyn::test
