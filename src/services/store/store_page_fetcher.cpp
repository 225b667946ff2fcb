#include "services/store/store_page_fetcher.h"

#include "platform/platform_tools.h"
#include "platform/worker_threads.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QProcess>
#include <QThreadPool>

#include <optional>

namespace vyn {

QStringList StorePageFetcher::arguments(const QString &url) {
    return {QStringLiteral("-L"),
            QStringLiteral("--compressed"),
            QStringLiteral("--connect-timeout"),
            QStringLiteral("5"),
            QStringLiteral("--max-time"),
            QStringLiteral("12"),
            QStringLiteral("-A"),
            QString::fromLatin1(storeBrowserIdentity),
            QStringLiteral("-H"),
            QStringLiteral("Accept-Language: pt-BR,pt;q=0.9"),
            QStringLiteral("-sS"),
            url};
}

namespace {

// What one curl run left: its exit code (-1 when killed or crashed) and both streams decoded.
struct CurlOutcome {
    std::optional<QString> startError;
    int exitCode = -1;
    QString output;
    QString errors;
};

// The threads that wait for curl: one per running fetch, apart from the pool that reads pages, so fetches
// waiting for slow stores never keep a page from being read. A search runs up to twelve fetches and the build
// planner two searches at once. A started thread is kept, so a search after the first starts no thread at all.
QThreadPool &fetchThreads() {
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(32);
        threads->setExpiryTimeout(-1);
        return threads;
    }();
    return *pool;
}

// Runs curl to its end on the calling (worker) thread: the start of the process and the UTF-8 decoding of a
// page of megabytes never hold the event loop. Both channels are drained while it runs.
CurlOutcome runCurl(const QString &program, const QStringList &arguments, std::chrono::milliseconds killAfter) {
    CurlOutcome outcome;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    platform::startBelowNormalPriority(process);
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(5000)) {
        outcome.startError = process.errorString();
        return outcome;
    }
    const bool finished = process.waitForFinished(static_cast<int>(killAfter.count()));
    if (finished && process.exitStatus() == QProcess::NormalExit) {
        outcome.exitCode = process.exitCode();
    } else if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    outcome.output = QString::fromUtf8(process.readAllStandardOutput());
    outcome.errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return outcome;
}

} // namespace

QCoro::Task<QString> StorePageFetcher::get(QString url) const {
    const auto killAfter = killAfter_;
    const QString program = platform::toolProgram(platform::WindowsTool::curl);
    // The job reaches its thread through the pools' hand-off thread, which also starts the thread when the pool
    // needs one, and the program's file is looked at there: neither holds the event loop.
    QFuture<CurlOutcome> running = platform::runOnPool(fetchThreads(), [program, url, killAfter] {
        // Reading the pipe and decoding the page give way to the event loop; curl inherits the lower priority.
        platform::lowerCurrentThreadPriority();
        // A program that cannot run fails here at once.
        const QFileInfo programFile(program);
        if (program.isEmpty() || !programFile.isAbsolute() || !programFile.isFile() ||
            !programFile.isExecutable()) {
            CurlOutcome missing;
            missing.startError = QStringLiteral("curl não encontrado: ") + program;
            return missing;
        }
        return runCurl(program, arguments(url), killAfter);
    });
    const CurlOutcome outcome = co_await running;
    if (outcome.startError)
        throw ProcessStartError(*outcome.startError);
    if (outcome.exitCode == 0 && !outcome.output.isEmpty())
        co_return outcome.output;
    throw StoreHttpError(outcome.errors.isEmpty()
                             ? QStringLiteral("curl finalizou com código ") + QString::number(outcome.exitCode)
                             : outcome.errors,
                         QUrl(url));
}

} // namespace vyn
