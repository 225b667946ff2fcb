#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace vyn::platform {

// The process could not be started (missing program, no permission, ...); carries the platform's text.
class ProcessStartError : public std::runtime_error {
public:
    explicit ProcessStartError(const QString &message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

// Reading one of the child's output streams failed.
class ProcessStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A child process started so that its whole tree can be ended, with its standard output and standard error
// delivered as raw chunks.
//
// Off Windows the child leads a process group of its own, and its two output streams are pipes owned here: a
// stream ends only once every holder of its pipe (the child and anything it started) has closed it. Ending
// the tree kills the group. On Windows the streams are the process's own channels and the tree is ended with
// taskkill.exe, the process alone when that fails.
//
// Standard input is closed right after the start, so a child that reads it sees its end at once.
class ProcessTree : public QObject {
    Q_OBJECT

public:
    enum class Stream { output, error };

    explicit ProcessTree(QObject *parent = nullptr);
    ~ProcessTree() override;

    // Starts the program with the arguments as they are (no shell), the program's environment and folder.
    // Throws ProcessStartError when it cannot be started.
    void start(const QString &program, const QStringList &arguments);

    qint64 processId() const;
    bool hasExited() const;
    // The exit code once exited. A child that crashed or was killed never reports 0: off Windows it reports
    // 128 plus the signal number, as shells do.
    int exitCode() const;
    bool streamEnded(Stream stream) const;

    // True when the child exited within the limit.
    QCoro::Task<bool> waitForExit(std::chrono::milliseconds limit);
    // True when the stream ended within the limit; throws ProcessStreamError when reading it failed.
    QCoro::Task<bool> waitForStreamEnd(Stream stream, std::chrono::milliseconds limit);

    // Ends the child and every process it started. On Windows: taskkill.exe /PID n /T /F, waited for at most
    // `taskkillLimit`, and when that does not succeed the child alone is killed.
    QCoro::Task<void> terminate(std::chrono::milliseconds taskkillLimit = std::chrono::seconds(4));

    // Waits for the exit and then for the end of both streams (something the child left running may hold its
    // pipes open past its exit), all within what is left of `deadline`. True when everything ended in time;
    // throws ProcessStreamError when reading a stream failed.
    QCoro::Task<bool> waitForEnd(QDeadlineTimer deadline);

    // Gives up a tree that outlived its time: ends it as `terminate` does, then waits up to `settleLimit` for
    // each part still outstanding (the exit, then each stream's end), whatever they report.
    QCoro::Task<void> abandon(std::chrono::milliseconds settleLimit,
                              std::chrono::milliseconds taskkillLimit = std::chrono::seconds(4));

    // Ties the started tree to the object that asked for it: when `asker` is destroyed while the tree still
    // lives, the tree is ended at once as by `terminate` (which also ends the waits above) and `cancelled()`
    // turns true. A null asker ties nothing.
    void endWhenDestroyed(QPointer<const QObject> asker);
    bool cancelled() const { return cancelled_; }

Q_SIGNALS:
    // A chunk of bytes as the pipe delivered it, in order of arrival. The bytes may live in a buffer that the
    // next read reuses: connect directly and copy what must be kept.
    void received(vyn::platform::ProcessTree::Stream stream, const QByteArray &bytes);
    // Something changed: exit, end or failure of a stream.
    void changed();

private:
    struct Streams;

    QCoro::Task<bool> waitUntil(std::function<bool()> condition, std::chrono::milliseconds limit);

    QProcess process_;
    std::unique_ptr<Streams> streams_;
    bool exited_ = false;
    bool cancelled_ = false;
};

// `start` bound to an asker of its own that lives as long as the returned function or any copy of it. `start`
// takes the function's arguments followed by that asker (a QPointer<const QObject>) and hands the asker to
// the trees it starts (ProcessTree::endWhenDestroyed): once its owner drops the function, nothing started
// through it runs on.
template <typename Signature, typename Start>
std::function<Signature> boundToAsker(Start start) {
    auto asker = std::make_shared<QObject>();
    return [start = std::move(start), asker](auto... arguments) {
        return start(std::move(arguments)..., QPointer<const QObject>(asker.get()));
    };
}

// Ends a process tree with taskkill.exe /PID pid /T /F; true when taskkill.exe exited with code 0 within the
// limit. Used on Windows.
QCoro::Task<bool> killTreeWithTaskkill(qint64 pid, std::chrono::milliseconds limit);

} // namespace vyn::platform
