/*
 * Decodes each asset path once on a worker thread and caches the image for the rest of the run,
 * queuing every request that arrives while that decode is in flight. Both tables are touched only
 * on the event loop's thread, where the watcher's finished handler runs.
 */
#include "widgets/asset_pictures.h"

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace vyn {

namespace {

struct Waiter {
    QPointer<QObject> context;
    std::function<void(const QImage &)> done;
};

// Owned by the event loop's thread: the decoded pictures and, for each picture still decoding, who waits.
QHash<QString, QImage> &decoded() {
    static QHash<QString, QImage> pictures;
    return pictures;
}

QHash<QString, QList<Waiter>> &waiting() {
    static QHash<QString, QList<Waiter>> waiters;
    return waiters;
}

} // namespace

AssetPictures &AssetPictures::instance() {
    static AssetPictures pictures;
    return pictures;
}

void AssetPictures::request(const QString &path, QObject *context, std::function<void(const QImage &)> done) {
    if (const auto found = decoded().constFind(path); found != decoded().constEnd()) {
        done(*found);
        return;
    }
    // Only the first request for a path starts a decode; later requests just join its queue.
    const bool started = waiting().contains(path);
    waiting()[path].append({context, std::move(done)});
    if (started)
        return;
    auto *watcher = new QFutureWatcher<QImage>;
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, watcher, [watcher, path] {
        const QImage picture = watcher->result();
        watcher->deleteLater();
        decoded().insert(path, picture);
        // The queue is removed before the callbacks run, and a failed decode is cached as a null
        // image, so it is never retried.
        for (const Waiter &waiter : waiting().take(path))
            if (waiter.context)
                waiter.done(picture);
    });
    watcher->setFuture(QtConcurrent::run([path] { return QImage(path); }));
}

} // namespace vyn
