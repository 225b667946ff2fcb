/*
 * Runs a child process as a tree that can be ended as a whole, and delivers its output as raw
 * chunks. On Unix, start() creates two close-on-exec pipes, makes the child lead its own process
 * group writing into them, and reads them through nonblocking QSocketNotifier callbacks; on
 * Windows the QProcess channels are used. Exit, stream end and read failure set flags and emit
 * changed(). ConditionAwaiter listens to changed() so the wait coroutines resume once their
 * condition holds or their limit passes. terminate, abandon and endWhenDestroyed end the tree with
 * killpg or taskkill.
 */
#include "platform/process_tree.h"

#include "platform/platform_tools.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vyn::platform {

namespace {

// Suspends until `condition` holds (tested whenever the tree reports a change) or the limit has passed. The
// coroutine is resumed from the event loop, never from inside the signal that satisfied it, so the awaiting
// code may destroy the tree at once.
class ConditionAwaiter {
public:
    // State sits on the heap so the lambdas can capture a stable raw pointer to it, even if the
    // awaiter object itself is moved.
    ConditionAwaiter(ProcessTree *tree, std::function<bool()> condition, std::chrono::milliseconds limit)
        : state_(std::make_unique<State>()) {
        state_->tree = tree;
        state_->condition = std::move(condition);
        state_->limit = limit;
    }

    // When the condition already holds, the coroutine never suspends and no timer or connection is
    // created.
    bool await_ready() const { return state_->condition(); }

    void await_suspend(std::coroutine_handle<> handle) {
        State *state = state_.get();
        state->handle = handle;
        // The context object is the receiver, so destroying State disconnects this lambda even
        // when finish() was never called.
        state->connection = QObject::connect(state->tree, &ProcessTree::changed, &state->context, [state] {
            if (state->condition())
                state->finish();
        });
        state->timer.setSingleShot(true);
        state->timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
        QObject::connect(&state->timer, &QTimer::timeout, &state->context, [state] { state->finish(); });
        // A negative limit is clamped to 0; the timer then fires on the next pass of the event
        // loop.
        state->timer.start(std::max(state->limit, std::chrono::milliseconds(0)));
    }

    // Re-tests the condition at resume, so a change that lands together with the timeout still
    // reports true.
    bool await_resume() const { return state_->condition(); }

private:
    struct State {
        ProcessTree *tree = nullptr;
        std::function<bool()> condition;
        std::chrono::milliseconds limit{0};
        QObject context; // drops a pending resume if the awaiting coroutine is destroyed first
        QTimer timer;
        QMetaObject::Connection connection;
        std::coroutine_handle<> handle;
        bool finished = false;

        // Both the change handler and the timer may call finish; the flag lets only the first one
        // act.
        void finish() {
            if (finished)
                return;
            finished = true;
            QObject::disconnect(connection);
            timer.stop();
            // Queued on context, so the resume runs later from the event loop and is dropped if
            // context is destroyed first.
            QMetaObject::invokeMethod(
                &context, [resume = handle] { resume.resume(); }, Qt::QueuedConnection);
        }
    };
    std::unique_ptr<State> state_;
};

// Runs a task to completion and swallows any exception, for callers that never await the result.
QCoro::Task<void> endQuietly(QCoro::Task<void> ending) {
    try {
        co_await std::move(ending);
    } catch (...) {
    }
}

// Waits for an outstanding part of a tree; its failure and its value are both dropped.
QCoro::Task<void> settle(QCoro::Task<bool> pending) {
    try {
        co_await std::move(pending);
    } catch (...) {
    }
}

std::chrono::milliseconds remainingOf(const QDeadlineTimer &deadline) {
    // An expired deadline gives 0, so each later wait only re-checks its condition on the next
    // pass of the event loop.
    return std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
}

} // namespace

// Owns both pipes (index 0 for output, 1 for error), the child's pid and one 64 KiB read buffer
// shared by both notifiers; its destructor closes any descriptor still open.
struct ProcessTree::Streams {
    struct Pipe {
        int readFd = -1;
        int writeFd = -1; // the child's end, closed here once the child runs
        std::unique_ptr<QSocketNotifier> notifier;
        bool ended = false;
        QString failure;
    };
    Pipe pipes[2];
    qint64 pid = 0;
    QByteArray buffer = QByteArray(65536, Qt::Uninitialized); // reused by every read

    Pipe &of(Stream stream) { return pipes[stream == Stream::output ? 0 : 1]; }
    const Pipe &of(Stream stream) const { return pipes[stream == Stream::output ? 0 : 1]; }

    // Sets fd to -1 after closing, so a second close does nothing; off Unix it only resets the
    // number.
    static void closeFd(int &fd) {
#ifdef Q_OS_UNIX
        if (fd >= 0)
            ::close(fd);
#endif
        fd = -1;
    }

    void close(Pipe &pipe) {
        // The notifier is destroyed before its descriptor is closed, so it never watches a closed
        // or reused descriptor.
        pipe.notifier.reset();
        closeFd(pipe.readFd);
        closeFd(pipe.writeFd);
    }

    ~Streams() {
        for (Pipe &pipe : pipes)
            close(pipe);
    }
};

ProcessTree::ProcessTree(QObject *parent)
    : QObject(parent)
    , streams_(std::make_unique<Streams>()) {
    connect(&process_, &QProcess::finished, this, [this] {
        // Off Windows only the exit is recorded: the streams end when every holder of the pipes
        // closes them, which may happen after the exit.
        if constexpr (!runsOnWindows()) {
            exited_ = true;
        } else {
            // The process's own channels end with it; take what is still buffered first.
            const QByteArray output = process_.readAllStandardOutput();
            if (!output.isEmpty())
                Q_EMIT received(Stream::output, output);
            const QByteArray error = process_.readAllStandardError();
            if (!error.isEmpty())
                Q_EMIT received(Stream::error, error);
            streams_->of(Stream::output).ended = true;
            streams_->of(Stream::error).ended = true;
            exited_ = true;
        }
        // Emitted after the flags are set, so a ConditionAwaiter testing its condition sees the
        // new state.
        Q_EMIT changed();
    });
    if constexpr (runsOnWindows()) {
        connect(&process_, &QProcess::readyReadStandardOutput, this,
                [this] { Q_EMIT received(Stream::output, process_.readAllStandardOutput()); });
        connect(&process_, &QProcess::readyReadStandardError, this,
                [this] { Q_EMIT received(Stream::error, process_.readAllStandardError()); });
    }
}

ProcessTree::~ProcessTree() {
    // Nothing may outlive its owner: a child still running is killed with its group.
    if (process_.state() != QProcess::NotRunning) {
#ifdef Q_OS_UNIX
        // killpg reaches the whole group the child leads; kill() then covers the child itself, and
        // the wait of up to 1000 ms collects it.
        if (streams_->pid > 0)
            ::killpg(static_cast<pid_t>(streams_->pid), SIGKILL);
#endif
        process_.kill();
        process_.waitForFinished(1000);
    }
    // No signal of process_ reaches this tree's handlers during the rest of destruction.
    process_.disconnect(this);
}

void ProcessTree::start(const QString &program, const QStringList &arguments) {
    process_.setProgram(program);
    process_.setArguments(arguments);
#ifdef Q_OS_UNIX
    int outputPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    // O_CLOEXEC keeps all four ends out of exec'd programs; the child's write ends survive only as
    // the dup2 copies on descriptors 1 and 2, since dup2 does not copy close-on-exec.
    if (::pipe2(outputPipe, O_CLOEXEC) != 0 || ::pipe2(errorPipe, O_CLOEXEC) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        // Closes whatever the first pipe2 opened; slots that were never opened are still -1 and
        // are skipped.
        for (int fd : {outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1]})
            Streams::closeFd(fd);
        throw ProcessStartError(reason);
    }
    Streams::Pipe &output = streams_->of(Stream::output);
    Streams::Pipe &error = streams_->of(Stream::error);
    output.readFd = outputPipe[0];
    output.writeFd = outputPipe[1];
    error.readFd = errorPipe[0];
    error.writeFd = errorPipe[1];
    // The child writes into our pipes; QProcess's own output channels stay unused.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    const int outputWrite = output.writeFd;
    const int errorWrite = error.writeFd;
    // The write ends are captured by value because the lambda runs in the forked child; setpgid(0,
    // 0) makes the child lead a new group whose id is its pid, which killpg uses later.
    process_.setChildProcessModifier([outputWrite, errorWrite] {
        // Runs in the child between fork and exec: only async-signal-safe calls.
        ::setpgid(0, 0);
        ::dup2(outputWrite, STDOUT_FILENO);
        ::dup2(errorWrite, STDERR_FILENO);
    });
#else
    process_.setProcessChannelMode(QProcess::SeparateChannels);
#endif
    process_.start(QIODevice::ReadWrite);
    // -1 waits without limit until the program has started or has failed to.
    if (!process_.waitForStarted(-1)) {
        const QString reason = process_.errorString();
        // Replacing Streams closes all four pipe ends of the failed start and leaves a fresh,
        // empty set.
        streams_ = std::make_unique<Streams>();
        throw ProcessStartError(reason);
    }
    // The pid is recorded only after a successful start; until then terminate sees 0 and does
    // nothing.
    streams_->pid = process_.processId();
    process_.closeWriteChannel();
#ifdef Q_OS_UNIX
    for (Stream stream : {Stream::output, Stream::error}) {
        Streams::Pipe &pipe = streams_->of(stream);
        // Closing this process's copy of each write end lets the read end see end of file once the
        // child and everything it started have closed theirs.
        Streams::closeFd(pipe.writeFd);
        ::fcntl(pipe.readFd, F_SETFL, ::fcntl(pipe.readFd, F_GETFL) | O_NONBLOCK);
        // The read end was made nonblocking just above, so the loop below can drain it and stop at
        // EAGAIN without blocking the event loop.
        pipe.notifier = std::make_unique<QSocketNotifier>(pipe.readFd, QSocketNotifier::Read);
        connect(pipe.notifier.get(), &QSocketNotifier::activated, this, [this, stream] {
            Streams::Pipe &current = streams_->of(stream);
            char *buffer = streams_->buffer.data();
            // A few reads per wake-up keep a flooding child from starving the rest of the event loop.
            for (int round = 0; round < 8 && current.readFd >= 0; ++round) {
                const ssize_t count =
                    ::read(current.readFd, buffer, static_cast<size_t>(streams_->buffer.size()));
                if (count > 0) {
                    // fromRawData wraps the shared buffer without copying, and the next read
                    // overwrites it.
                    Q_EMIT received(stream, QByteArray::fromRawData(buffer, static_cast<qsizetype>(count)));
                    continue;
                }
                if (count < 0 && errno == EINTR)
                    continue;
                // No more data for now; reading resumes at the notifier's next activation.
                if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    return;
                if (count < 0)
                    current.failure = QString::fromLocal8Bit(std::strerror(errno));
                // A count of 0 means end of file; any other error has recorded its text in
                // failure. Both cases end the stream, close its descriptors and notify waiters.
                current.ended = true;
                streams_->close(current);
                Q_EMIT changed();
                return;
            }
        });
    }
#endif
}

qint64 ProcessTree::processId() const {
    return streams_->pid;
}

bool ProcessTree::hasExited() const {
    return exited_;
}

int ProcessTree::exitCode() const {
    const int code = process_.exitCode();
    if (process_.exitStatus() == QProcess::NormalExit)
        return code;
    // Crashed or killed. Off Windows QProcess gives the signal number.
    if constexpr (!runsOnWindows()) {
        // For example, a child killed by SIGKILL reports code 9 and is returned as 137.
        if (code > 0 && code < 128)
            return 128 + code;
    }
    // A crash reported with code 0 becomes -1, so an abnormal end never reads as success.
    return code != 0 ? code : -1;
}

bool ProcessTree::streamEnded(Stream stream) const {
    return streams_->of(stream).ended;
}

QCoro::Task<bool> ProcessTree::waitUntil(std::function<bool()> condition, std::chrono::milliseconds limit) {
    co_return co_await ConditionAwaiter(this, std::move(condition), limit);
}

QCoro::Task<bool> ProcessTree::waitForExit(std::chrono::milliseconds limit) {
    std::function<bool()> exited = [this] { return exited_; };
    co_return co_await waitUntil(std::move(exited), limit);
}

QCoro::Task<bool> ProcessTree::waitForStreamEnd(Stream stream, std::chrono::milliseconds limit) {
    std::function<bool()> streamEnded = [this, stream] { return streams_->of(stream).ended; };
    const bool ended = co_await waitUntil(std::move(streamEnded), limit);
    // The failure text is checked only once the stream has ended; an empty text means a clean end
    // of file.
    if (ended && !streams_->of(stream).failure.isEmpty())
        throw ProcessStreamError(streams_->of(stream).failure.toStdString());
    co_return ended;
}

QCoro::Task<void> ProcessTree::terminate(std::chrono::milliseconds taskkillLimit) {
    // The pid is 0 until a start succeeded, so terminating a tree that never started does nothing.
    const qint64 pid = streams_->pid;
    if (pid <= 0)
        co_return;
    if constexpr (runsOnWindows()) {
        // The QPointer tells whether this tree was destroyed while taskkill ran, so process_ is
        // touched only if it still exists.
        QPointer<ProcessTree> self(this);
        const bool killed = co_await killTreeWithTaskkill(pid, taskkillLimit);
        if (!self || killed)
            co_return;
        process_.kill();
    } else {
#ifdef Q_OS_UNIX
        // The child leads its own group, which outlives it while anything it started still runs.
        if (::killpg(static_cast<pid_t>(pid), SIGKILL) == 0)
            co_return;
#endif
        if (process_.state() != QProcess::NotRunning)
            process_.kill();
    }
}

QCoro::Task<bool> ProcessTree::waitForEnd(QDeadlineTimer deadline) {
    // Each step gets only what is left of the deadline. For example, a 5 s deadline with 3 s spent
    // on the exit leaves 2 s for output; a false result skips the later waits.
    bool ended = co_await waitForExit(remainingOf(deadline));
    if (ended)
        ended = co_await waitForStreamEnd(Stream::output, remainingOf(deadline));
    if (ended)
        ended = co_await waitForStreamEnd(Stream::error, remainingOf(deadline));
    co_return ended;
}

QCoro::Task<void> ProcessTree::abandon(std::chrono::milliseconds settleLimit,
                                       std::chrono::milliseconds taskkillLimit) {
    co_await terminate(taskkillLimit);
    QCoro::Task<bool> exiting = waitForExit(settleLimit);
    // settle drops each result and exception, so abandon goes through all three waits whatever
    // each one reports.
    co_await settle(std::move(exiting));
    QCoro::Task<bool> output = waitForStreamEnd(Stream::output, settleLimit);
    co_await settle(std::move(output));
    QCoro::Task<bool> errors = waitForStreamEnd(Stream::error, settleLimit);
    co_await settle(std::move(errors));
}

void ProcessTree::endWhenDestroyed(QPointer<const QObject> asker) {
    if (!asker)
        return;
    // Tied to this tree, so an asker that outlives it changes nothing.
    connect(asker.data(), &QObject::destroyed, this, [this] {
        cancelled_ = true;
        // Nothing awaits the termination; it uses the default taskkill limit, and any exception is
        // swallowed.
        endQuietly(terminate());
    });
}

QCoro::Task<bool> killTreeWithTaskkill(qint64 pid, std::chrono::milliseconds limit) {
    // A local tree: if taskkill.exe is still running when this coroutine ends, its destructor
    // kills it.
    ProcessTree taskkill;
    try {
        taskkill.start(toolProgram(WindowsTool::taskKill), {QStringLiteral("/PID"), QString::number(pid),
                                                            QStringLiteral("/T"), QStringLiteral("/F")});
    } catch (const ProcessStartError &) {
        co_return false;
    }
    // Its output is read off and dropped; only the exit code counts.
    const bool finished = co_await taskkill.waitForExit(limit);
    // A taskkill that has not finished within the limit counts as a failure, whatever it does
    // afterwards.
    co_return finished &&taskkill.exitCode() == 0;
}

} // namespace vyn::platform
