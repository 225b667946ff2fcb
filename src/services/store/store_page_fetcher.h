#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace vyn {

// A store page that could not be fetched: curl's own error line, or its exit code.
class StoreHttpError : public std::runtime_error {
public:
    StoreHttpError(const QString &message, QUrl url, int exitCode = 0)
        : std::runtime_error(message.toStdString())
        , message_(message)
        , url_(std::move(url))
        , exitCode_(exitCode) {}
    const QString &message() const noexcept { return message_; }
    const QUrl &url() const noexcept { return url_; }
    // curl's exit code; -1 when the process was killed at its limit.
    int exitCode() const noexcept { return exitCode_; }
    // The store was never reached, or the connection broke before a page came: the name did not resolve,
    // nothing answered or the connection was refused, reset or cut, TLS failed, or the time ran out.
    bool unreachable() const noexcept { return isUnreachableExit(exitCode_); }

    // Whether a curl exit code says that the connection, not the page, failed.
    static bool isUnreachableExit(int exitCode) noexcept;

private:
    QString message_;
    QUrl url_;
    int exitCode_;
};

// curl could not be started at all (for example, it is missing).
class ProcessStartError : public std::runtime_error {
public:
    explicit ProcessStartError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};

// The desktop browser identity every store page fetch presents.
inline constexpr auto storeBrowserIdentity =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/131 Safari/537.36";

// Fetches one store page with one curl process (no shell), started, awaited and decoded on a worker thread of
// its own so the event loop never waits for it: follows redirects, decodes compressed bodies,
// sends the browser identity and the Portuguese language preference, and is killed when it outlives
// `killAfter`.
class StorePageFetcher {
public:
    explicit StorePageFetcher(std::chrono::milliseconds killAfter = std::chrono::seconds(14))
        : killAfter_(killAfter) {}

    // The same fetcher, counting in `inFlight` the fetches it has started and not yet ended.
    StorePageFetcher counting(std::shared_ptr<std::atomic<int>> inFlight) const {
        StorePageFetcher copy = *this;
        copy.inFlight_ = std::move(inFlight);
        return copy;
    }

    // The page body; fails with StoreHttpError on a non-zero exit or an empty body, and with
    // ProcessStartError when curl does not start.
    QCoro::Task<QString> get(QString url) const;

    // The twelve arguments curl gets for a page.
    static QStringList arguments(const QString &url);

private:
    std::chrono::milliseconds killAfter_;
    std::shared_ptr<std::atomic<int>> inFlight_;
};

} // namespace vyn
