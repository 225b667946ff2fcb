#pragma once

// Feeds, releases and a scripted transport for the updater's tests.

#include "services/update/app_update_service.h"

#include <QBuffer>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <memory>

namespace vyn::test {

inline QString assetUrl(const QString &tag, const QString &name) {
    return QStringLiteral("https://github.com/Tarnwelsk36/vyn-core/releases/download/") + tag +
           QLatin1Char('/') + name;
}

inline QJsonObject asset(const QString &name, const QString &url, const QJsonValue &digest = QJsonValue(),
                         const QJsonValue &size = 1000) {
    QJsonObject object{{QStringLiteral("name"), name}, {QStringLiteral("browser_download_url"), url}};
    if (!digest.isUndefined() && !digest.isNull())
        object.insert(QStringLiteral("digest"), digest);
    if (!size.isUndefined())
        object.insert(QStringLiteral("size"), size);
    return object;
}

inline const QString someDigest = QStringLiteral("sha256:") + QString(64, QLatin1Char('a'));

// A release with one installer asset "vyn-core-setup.exe" carrying a digest, unless assets are given.
inline QJsonObject release(const QString &tag, const QJsonArray &assets = {}, bool draft = false,
                           bool prerelease = false) {
    QJsonArray list = assets;
    if (list.isEmpty())
        list.append(asset(QStringLiteral("vyn-core-setup.exe"),
                          assetUrl(tag, QStringLiteral("vyn-core-setup.exe")), someDigest));
    return QJsonObject{
        {QStringLiteral("tag_name"), tag},
        {QStringLiteral("html_url"),
         QString(QStringLiteral("https://github.com/Tarnwelsk36/vyn-core/releases/tag/") + tag)},
        {QStringLiteral("body"), QString(QStringLiteral("Notas de ") + tag)},
        {QStringLiteral("draft"), draft},
        {QStringLiteral("prerelease"), prerelease},
        {QStringLiteral("assets"), list}};
}

inline QString feedText(const QJsonArray &releases) {
    return QString::fromUtf8(QJsonDocument(releases).toJson(QJsonDocument::Compact));
}

// Answers from tables; a request can be held until open() is called.
class ScriptedTransport : public AppUpdateTransport {
public:
    QHash<QString, QString> texts; // address → body; others fail with HTTP 404
    QByteArray installer;          // written by download in `chunks` pieces
    int chunks = 1;
    bool knownTotal = true; // download reports the installer's size as the total, else 0
    mutable int textRequests = 0;
    mutable int downloads = 0;
    bool holdRequests = false;

    void open() {
        *opened_ = true;
        Q_EMIT gate_->readyRead();
    }

    QCoro::Task<QString> getText(QUrl address) const override {
        ++textRequests;
        co_await wait();
        const auto found = texts.constFind(address.toString());
        if (found == texts.constEnd())
            throw AppUpdateHttpError(QStringLiteral("Servidor respondeu com HTTP 404."));
        co_return *found;
    }

    QCoro::Task<void> download(QUrl, QString targetFile, qint64, Progress progress) const override {
        ++downloads;
        co_await wait();
        QFile file(targetFile);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write");
        const qint64 piece = std::max<qint64>(1, installer.size() / std::max(1, chunks));
        qint64 written = 0;
        while (written < installer.size()) {
            const qint64 size = std::min(piece, installer.size() - written);
            file.write(installer.constData() + written, size);
            written += size;
            if (progress)
                progress(written, knownTotal ? installer.size() : 0);
        }
    }

private:
    QCoro::Task<void> wait() const {
        if (holdRequests && !*opened_)
            co_await qCoro(gate_.get(), &QIODevice::readyRead);
    }

    std::shared_ptr<QBuffer> gate_ = std::make_shared<QBuffer>(); // its readyRead opens the gate
    std::shared_ptr<bool> opened_ = std::make_shared<bool>(false);
};

} // namespace vyn::test
