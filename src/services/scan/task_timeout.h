#pragma once

// A limit on how long a caller waits for a QCoro task.
//
// `withTimeout(task, limit, message)` completes with the task's value or exception when the task ends within
// the limit, and fails with TimeoutException(message) when the limit passes first. The task itself is not
// stopped: it keeps running to its own end, and what it yields afterwards is dropped. It only holds shared
// state, so a late end is harmless.

#include "domain/errors.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace vyn {

namespace detail {

// Tells the waiting side that the awaited task has ended.
class TaskEndSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void ended();
};

template <typename T> struct TimedTaskState {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;
    TaskEndSignal signal;
};

template <typename T>
QCoro::Task<void> driveTimedTask(QCoro::Task<T> task, std::shared_ptr<TimedTaskState<T>> state) {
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
    Q_EMIT state->signal.ended();
}

} // namespace detail

template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, QString message) {
    auto state = std::make_shared<detail::TimedTaskState<T>>();
    // Tasks start at once: a task that ends without suspending has its result here already.
    auto driver = detail::driveTimedTask<T>(std::move(task), state);
    if (!state->done) {
        // A precise timer: a coarse one may fire up to 5 % before the limit.
        QTimer limitTimer;
        limitTimer.setSingleShot(true);
        limitTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&limitTimer, &QTimer::timeout, &state->signal, &detail::TaskEndSignal::ended);
        limitTimer.start(std::max(limit, std::chrono::milliseconds(0)));
        co_await qCoro(&state->signal, &detail::TaskEndSignal::ended);
        if (!state->done)
            throw TimeoutException(message);
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*state->value);
}

} // namespace vyn
