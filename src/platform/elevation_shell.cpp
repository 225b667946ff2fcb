#include "platform/elevation_shell.h"

#include "platform/platform_tools.h"
#include "platform/process_tree.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <exception>

namespace vyn::platform {

namespace {

using namespace std::chrono_literals;
using Stream = ProcessTree::Stream;

// After the exit, how long the output streams may stay open (something the child started may hold them).
constexpr std::chrono::milliseconds streamSettleLimit = 4s;
// One round of an unlimited wait; a timer cannot hold an arbitrarily long interval.
constexpr std::chrono::milliseconds waitRound = 1h;

ElevationShell *installedShell = nullptr;

// Waits for one stream's end for at most `limit`; a failed read counts as ended.
QCoro::Task<bool> streamEnds(ProcessTree &tree, Stream stream, std::chrono::milliseconds limit) {
    bool ended = true;
    try {
        ended = co_await tree.waitForStreamEnd(stream, limit);
    } catch (const ProcessStreamError &) {
        ended = true;
    }
    co_return ended;
}

QCoro::Task<bool> exitsWithin(ProcessTree &tree, std::optional<std::chrono::milliseconds> limit) {
    if (limit) {
        const bool exited = co_await tree.waitForExit(*limit);
        co_return exited;
    }
    bool exited = false;
    while (!exited)
        exited = co_await tree.waitForExit(waitRound);
    co_return true;
}

} // namespace

QCoro::Task<std::optional<ElevationShellResult>>
SystemElevationShell::runPowerShell(QStringList arguments, std::optional<std::chrono::milliseconds> limit) {
    QByteArray output;
    QByteArray error;
    ProcessTree tree;
    QObject::connect(&tree, &ProcessTree::received, &tree, [&output, &error](Stream stream, const QByteArray &bytes) {
        (stream == Stream::output ? output : error).append(bytes);
    });
    const QDeadlineTimer deadline = limit ? QDeadlineTimer(*limit) : QDeadlineTimer(QDeadlineTimer::Forever);
    tree.start(toolProgram(WindowsTool::powerShell), arguments);

    const bool exited = co_await exitsWithin(tree, limit);
    if (!exited) {
        co_await tree.abandon(streamSettleLimit);
        co_return std::nullopt;
    }
    const auto settle = [&deadline] {
        return deadline.isForever()
                   ? streamSettleLimit
                   : std::min(streamSettleLimit, std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    };
    bool ended = co_await streamEnds(tree, Stream::output, settle());
    if (ended)
        ended = co_await streamEnds(tree, Stream::error, settle());
    if (!ended)
        co_await tree.abandon(streamSettleLimit);
    co_return ElevationShellResult{tree.exitCode(), QString::fromUtf8(output), QString::fromUtf8(error)};
}

ElevationShell &defaultElevationShell() {
    static SystemElevationShell system;
    return installedShell ? *installedShell : system;
}

void setDefaultElevationShell(ElevationShell *shell) {
    installedShell = shell;
}

} // namespace vyn::platform
