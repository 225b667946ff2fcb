#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace vyn {

// One picture to fetch: its address, the schemes the caller accepts for it (every redirect hop included)
// and the request headers the caller wants sent.
struct NetworkPictureRequest {
    QUrl url;
    QStringList allowedSchemes{QStringLiteral("https")};
    QList<std::pair<QByteArray, QByteArray>> headers;
};

// Limits of the picture cache.
struct NetworkPictureCacheOptions {
    qint64 maxPictureBytes = 8 * 1024 * 1024;
    std::chrono::milliseconds transferTimeout{15000};
    int allocationLimitMegabytes = 64;
    qint64 maxCachedBytes = 96 * 1024 * 1024; // decoded pixels kept in memory
    int maxRedirects = 5;
    QList<QSslCertificate> extraCaCertificates; // trusted besides the system's (loopback tests)
};

// A picture's bytes decoded as the cache decodes an answer: the format read from the content, whatever the
// address or the server says, and no image larger than `allocationLimitMegabytes` allocated. Null when the
// bytes hold no picture that can be read.
QImage decodeNetworkPicture(const QByteArray &bytes, int allocationLimitMegabytes);

// The one process-wide cache of pictures by address, shared by every screen that shows pictures from the
// network (game headers, store offers, component previews).
//
// A request goes out only for an absolute address with a host whose scheme the caller allows; it sends
// no cookies and keeps none, follows at most a few redirects whose every hop passes the same scheme
// check, gives up after the transfer time-out, refuses answers over the size cap and decodes under an
// image allocation limit. Callers asking for the same address while it loads share one request. A
// decoded picture stays in memory (least recently used pictures go first once the cache is full); a
// failure is not kept, so a later request tries again.
class NetworkPictureCache : public QObject {
    Q_OBJECT

public:
    // The desktop browser identity that store and catalog pictures are fetched with.
    static constexpr const char *desktopUserAgent =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/131 Safari/537.36";

    using Options = NetworkPictureCacheOptions;

    // The picture, or a null image when it could not be had.
    using Callback = std::function<void(const QImage &picture)>;

    explicit NetworkPictureCache(Options options = {}, QObject *parent = nullptr);
    ~NetworkPictureCache() override;

    // The cache in use: the process's own unless a test installed another.
    static NetworkPictureCache &instance();
    // Installs a cache (not owned) for the whole process; nullptr restores the process's own.
    static void setInstance(NetworkPictureCache *cache);

    // True when `url` may be requested under `allowedSchemes`: absolute, with a host, scheme allowed.
    static bool isAllowed(const QUrl &url, const QStringList &allowedSchemes);

    // Hands the picture of `request.url` to `done`, unless `receiver` is gone by then. A cached picture
    // and a refused address are answered before fetch returns; everything else after the transfer ends.
    void fetch(const NetworkPictureRequest &request, QObject *receiver, Callback done);

    // The picture kept for `url`, if any.
    std::optional<QImage> cached(const QUrl &url) const;
    // Requests on the network started so far.
    int requestsStarted() const { return requestsStarted_; }
    void clear();

private:
    struct Waiter {
        QPointer<QObject> receiver;
        Callback done;
    };
    struct Pending {
        QNetworkReply *reply = nullptr;
        QStringList allowedSchemes;
        QList<Waiter> waiters;
        bool failed = false;
    };

    static QString keyOf(const QUrl &url);
    void start(const QString &key, const NetworkPictureRequest &request);
    void finish(const QString &key, QNetworkReply *reply);

    Options options_;
    QNetworkAccessManager *network_;
    QCache<QString, QImage> pictures_;
    QHash<QString, Pending> pending_;
    int requestsStarted_ = 0;
};

} // namespace vyn
