/*
 * Fetches pictures over the network and keeps the decoded ones in a size-bounded QCache, keyed by
 * the fully encoded address. fetch answers at once from the cache, or with a null image for a
 * refused address. Otherwise it queues the caller in pending_ under that key, and only the first
 * caller for a key makes start send a request. start ties the reply's redirect, header and
 * progress signals to checks that mark the entry failed and abort it. finish removes the entry,
 * decodes the body and hands the picture, or a null one, to each waiter whose receiver still
 * exists.
 */
#include "widgets/network_picture_cache.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <algorithm>

namespace vyn {

namespace {

// Set by setInstance and not owned; while it is null, instance uses a cache it creates once and
// never deletes.
NetworkPictureCache *installedCache = nullptr;

} // namespace

// Because the format is read from the content and the allocation limit is in megabytes, a picture
// needing more than 64 MB under the default makes read fail and return a null image instead of
// allocating it.
QImage decodeNetworkPicture(const QByteArray &bytes, int allocationLimitMegabytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(allocationLimitMegabytes);
    return reader.read();
}

NetworkPictureCache::NetworkPictureCache(Options options, QObject *parent)
    : QObject(parent)
    , options_(std::move(options))
    , network_(new QNetworkAccessManager(this)) {
    // The network manager keeps no cache of its own, so pictures_ is the only store.
    network_->setCache(nullptr);
    // Costs are decoded byte sizes; the floor of 1 keeps maxCost positive when the option is 0 or
    // negative.
    pictures_.setMaxCost(std::max<qint64>(1, options_.maxCachedBytes));
}

NetworkPictureCache::~NetworkPictureCache() {
    // Each live reply is disconnected from this cache before it is aborted, so the finished signal
    // that abort emits never reaches finish during destruction.
    const auto pending = pending_;
    pending_.clear();
    for (const Pending &entry : pending)
        if (entry.reply) {
            entry.reply->disconnect(this);
            entry.reply->abort();
        }
}

NetworkPictureCache &NetworkPictureCache::instance() {
    if (installedCache)
        return *installedCache;
    static auto *own = new NetworkPictureCache();
    return *own;
}

void NetworkPictureCache::setInstance(NetworkPictureCache *cache) {
    installedCache = cache;
}

bool NetworkPictureCache::isAllowed(const QUrl &url, const QStringList &allowedSchemes) {
    // Only the URL's scheme is lower-cased, so allowedSchemes entries must be lower case: a list
    // holding only "HTTPS" accepts nothing.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    return allowedSchemes.contains(url.scheme().toLower());
}

QString NetworkPictureCache::keyOf(const QUrl &url) {
    // The fully encoded text is plain ASCII, so fromLatin1 converts it without loss.
    return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
}

std::optional<QImage> NetworkPictureCache::cached(const QUrl &url) const {
    if (const QImage *picture = pictures_.object(keyOf(url)))
        return *picture;
    return std::nullopt;
}

void NetworkPictureCache::clear() {
    pictures_.clear();
}

void NetworkPictureCache::fetch(const NetworkPictureRequest &request, QObject *receiver, Callback done) {
    // Without a callback nothing is fetched or queued.
    if (!done)
        return;
    if (!isAllowed(request.url, request.allowedSchemes)) {
        done(QImage());
        return;
    }
    const QString key = keyOf(request.url);
    // A cache hit is answered before fetch returns, whether or not receiver is null.
    if (const QImage *picture = pictures_.object(key)) {
        done(*picture);
        return;
    }
    auto found = pending_.find(key);
    // While the address is already loading, the caller joins its waiters and no second request
    // starts; the first caller's schemes and headers govern that request.
    if (found != pending_.end()) {
        found->waiters.append({QPointer<QObject>(receiver), std::move(done)});
        return;
    }
    Pending entry;
    entry.allowedSchemes = request.allowedSchemes;
    entry.waiters.append({QPointer<QObject>(receiver), std::move(done)});
    // The entry must exist before start runs, because start stores the reply in pending_[key].
    pending_.insert(key, entry);
    start(key, request);
}

void NetworkPictureCache::start(const QString &key, const NetworkPictureRequest &request) {
    QNetworkRequest http(request.url);
    for (const auto &[name, value] : request.headers)
        http.setRawHeader(name, value);
    http.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    http.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    http.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    http.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // This policy holds each redirect until the handler below emits redirectAllowed, so every hop
    // is checked against the caller's schemes.
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    http.setMaximumRedirectsAllowed(options_.maxRedirects);
    http.setTransferTimeout(static_cast<int>(options_.transferTimeout.count()));
    if (!options_.extraCaCertificates.isEmpty()) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // The system authorities are read once per process, and the extra certificates are added
        // to them rather than replacing them.
        static const QList<QSslCertificate> systemAuthorities = QSslConfiguration::systemCaCertificates();
        configuration.setCaCertificates(systemAuthorities + options_.extraCaCertificates);
        http.setSslConfiguration(configuration);
    }

    QNetworkReply *reply = network_->get(http);
    ++requestsStarted_;
    pending_[key].reply = reply;
    // These values are captured by copy because request is a reference that does not outlive this
    // call.
    const QStringList schemes = request.allowedSchemes;
    const qint64 cap = options_.maxPictureBytes;

    connect(reply, &QNetworkReply::redirected, this, [this, key, reply, schemes](const QUrl &target) {
        if (isAllowed(target, schemes)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        // finish reads this flag, so the answer counts as failed whatever status the aborted reply
        // reports.
        pending_[key].failed = true;
        reply->abort();
    });
    // A declared Content-Length above the cap aborts the reply before the body arrives; the
    // progress check below covers answers that declare no length or send more than they declared.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, key, reply, cap] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap) {
            pending_[key].failed = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, key, reply, cap](qint64 received, qint64) {
        if (received > cap) {
            pending_[key].failed = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { finish(key, reply); });
}


void NetworkPictureCache::finish(const QString &key, QNetworkReply *reply) {
    // deleteLater is used because this runs inside the reply's own finished signal.
    reply->deleteLater();
    auto found = pending_.find(key);
    // A missing entry, or one owned by another reply, leaves this reply nobody to answer.
    if (found == pending_.end() || found->reply != reply)
        return;
    // The entry is copied and erased before any callback runs, so a callback that fetches the same
    // address starts a new request instead of joining this one.
    Pending entry = *found;
    pending_.erase(found);

    QImage picture;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!entry.failed && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        const QByteArray bytes = reply->readAll();
        if (bytes.size() <= options_.maxPictureBytes)
            picture = decodeNetworkPicture(bytes, options_.allocationLimitMegabytes);
    }
    if (!picture.isNull()) {
        // For example, a 1000×1000 32-bit picture costs 4 000 000 bytes of the default 96 MiB; a
        // picture costing more than the whole cache is handed out but not kept.
        const qint64 cost = std::max<qint64>(1, picture.sizeInBytes());
        if (cost <= pictures_.maxCost())
            pictures_.insert(key, new QImage(picture), cost);
    }
    // Every waiter gets the same picture, or a null image on any failure, unless its receiver was
    // destroyed meanwhile; failures are never stored.
    for (const Waiter &waiter : entry.waiters)
        if (waiter.receiver)
            waiter.done(picture);
}

} // namespace vyn
