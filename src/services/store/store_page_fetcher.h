#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <stdexcept>

namespace vyn {

// A store page that could not be fetched: curl's own error line, or its exit code.
class StoreHttpError : public std::runtime_error {
public:
    StoreHttpError(const QString &message, QUrl url)
        : std::runtime_error(message.toStdString())
        , message_(message)
        , url_(std::move(url)) {}
    const QString &message() const noexcept { return message_; }
    const QUrl &url() const noexcept { return url_; }

private:
    QString message_;
    QUrl url_;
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

    // The page body; fails with StoreHttpError on a non-zero exit or an empty body, and with
    // ProcessStartError when curl does not start.
    QCoro::Task<QString> get(QString url) const;

    // The twelve arguments curl gets for a page.
    static QStringList arguments(const QString &url);

private:
    std::chrono::milliseconds killAfter_;
};

} // namespace vyn
