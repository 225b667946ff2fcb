#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QProcess;
class QThreadPool;

namespace vyn::platform {

// The platform's count of logical processors; at least 1.
int logicalProcessorCount();

// Gives the calling thread a name that debuggers and system monitors show. Linux keeps at most 15 bytes, so
// longer names are cut there.
void nameCurrentThread(const QString &name);

// Lets the calling thread give way to the threads of normal priority, the event loop's above all: background
// work (fetching and reading store pages) then does not delay a frame. Below-normal priority on Windows; on
// Linux a nice value of 5 for this thread alone (mild, so that the work still ends within its limits on a busy
// machine), which the programs it starts inherit. It cannot be undone, so only threads that do nothing else
// call it.
void lowerCurrentThreadPriority();

// Makes the programs `process` starts run below normal priority, as the lowered thread that starts them does.
// Windows gives a new process the normal class whatever its starter's priority, so the class is asked for at
// the start; on Linux the started program inherits the thread's nice value and nothing needs doing.
void startBelowNormalPriority(QProcess &process);

// Runs `job` on `pool`, handed to the pool by a thread kept for that alone: when the pool has to start a thread
// for the job, that thread is started there and not on the caller. Starting a thread holds its starter for up to
// a millisecond on some machines, and a store search starts a dozen jobs at once from the event loop, so the loop
// itself only wakes the hand-off thread. Jobs reach the pool in the order they were given.
void startOnPool(QThreadPool &pool, std::function<void()> job);

// `work()` run on `pool` as by startOnPool; the future carries its result, or the exception it threw.
template <typename Work>
QFuture<std::invoke_result_t<Work &>> runOnPool(QThreadPool &pool, Work work) {
    using Result = std::invoke_result_t<Work &>;
    struct Run {
        Work work;
        QPromise<Result> promise;
    };
    auto run = std::make_shared<Run>(Run{std::move(work), QPromise<Result>()});
    QFuture<Result> future = run->promise.future();
    run->promise.start();
    startOnPool(pool, [run] {
        try {
            if constexpr (std::is_void_v<Result>)
                run->work();
            else
                run->promise.addResult(run->work());
        } catch (...) {
            run->promise.setException(std::current_exception());
        }
        run->promise.finish();
    });
    return future;
}

} // namespace vyn::platform
