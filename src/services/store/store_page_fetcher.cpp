#include "services/store/store_page_fetcher.h"

#include "platform/platform_tools.h"
#include "platform/worker_threads.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QProcess>
#include <QThreadPool>

#include <optional>

namespace vyn {

bool StoreHttpError::isUnreachableExit(int exitCode) noexcept {
    switch (exitCode) {
    case -1: // killed at the fetch's limit
    case 5:  // proxy name not resolved
    case 6:  // host name not resolved
    case 7:  // no route, refused, or nothing listening
    case 16: // HTTP/2 framing broke off
    case 18: // the transfer ended before the page was whole
    case 28: // time-out
    case 35: // TLS handshake failed
    case 52: // the server closed without answering
    case 55: // sending failed
    case 56: // receiving failed: the connection was reset
    case 58: // local certificate problem
    case 59: // no usable cipher
    case 60: // the store's certificate could not be verified
    case 77: // certificate authorities unreadable
    case 80: // TLS shutdown failed
    case 83: // certificate issuer check failed
    case 90: // pinned key mismatch
    case 91: // certificate status invalid
    case 92: // HTTP/2 stream broke off
    case 95: // HTTP/3 layer failed
    case 96: // QUIC connection failed
    case 97: // proxy handshake failed
        return true;
    default:
        return false;
    }
}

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

namespace {

// Counts one fetch as running from its start to its end, whichever way it ends.
class InFlight {
public:
    explicit InFlight(std::shared_ptr<std::atomic<int>> count)
        : count_(std::move(count)) {
        if (count_)
            ++*count_;
    }
    ~InFlight() {
        if (count_)
            --*count_;
    }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;

private:
    std::shared_ptr<std::atomic<int>> count_;
};

} // namespace

QCoro::Task<QString> StorePageFetcher::get(QString url) const {
    const InFlight running(inFlight_);
    const auto killAfter = killAfter_;
    const QString program = platform::toolProgram(platform::WindowsTool::curl);
    // The job reaches its thread through the pools' hand-off thread, which also starts the thread when the pool
    // needs one, and the program's file is looked at there: neither holds the event loop.
    QFuture<CurlOutcome> curl = platform::runOnPool(fetchThreads(), [program, url, killAfter] {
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
    const CurlOutcome outcome = co_await curl;
    if (outcome.startError)
        throw ProcessStartError(*outcome.startError);
    if (outcome.exitCode == 0 && !outcome.output.isEmpty())
        co_return outcome.output;
    throw StoreHttpError(outcome.errors.isEmpty()
                             ? QStringLiteral("curl finalizou com código ") + QString::number(outcome.exitCode)
                             : outcome.errors,
                         QUrl(url), outcome.exitCode);
}

} // namespace vyn
