#pragma once

// Waits for several running QCoro tasks together.
//
// QCoro tasks start when they are created, so tasks made one after another already run at the same time;
// `awaitAll` then waits until every one has ended and yields their values in the order given, or fails with
// the failure of the earliest task in that order that failed. It never leaves a task unawaited.

#include <QCoro/QCoroTask>
#include <QList>

#include <exception>
#include <utility>
#include <vector>

namespace vyn {

template <typename T> QCoro::Task<QList<T>> awaitAll(std::vector<QCoro::Task<T>> tasks) {
    QList<T> values;
    std::exception_ptr failure;
    for (QCoro::Task<T> &task : tasks) {
        try {
            T value = co_await std::move(task);
            if (!failure)
                values.append(std::move(value));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return values;
}

} // namespace vyn
