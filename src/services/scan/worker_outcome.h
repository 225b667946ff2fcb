#pragma once

#include <QFuture>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <utility>

namespace vyn {

// What a worker thread hands back: its value, or the text of its failure (none when the failure carried no
// text). Only copied values cross between the threads.
template <typename T> struct WorkerOutcome {
    std::optional<T> value;
    std::optional<QString> error;
};

// Runs `job` (which takes nothing and returns a T or throws) on a worker thread. A plain function that
// returns the future, so that callers await a named future and no temporary lives across a coroutine's
// suspension.
template <typename T, typename Job> QFuture<WorkerOutcome<T>> startWorker(Job job) {
    return QtConcurrent::run([job = std::move(job)]() -> WorkerOutcome<T> {
        WorkerOutcome<T> outcome;
        try {
            outcome.value = job();
        } catch (const std::exception &e) {
            outcome.error = QString::fromUtf8(e.what());
        } catch (...) {
        }
        return outcome;
    });
}

} // namespace vyn
