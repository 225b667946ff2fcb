#pragma once

#include "domain/app_update.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vyn {

// The update server could not be reached: no connection, refused, or no secure channel.
class AppUpdateConnectionError : public std::runtime_error {
public:
    explicit AppUpdateConnectionError(const QString &detail)
        : std::runtime_error(detail.toStdString()) {}
};

// The update server answered with a status other than 200; the message is the Portuguese sentence for the
// user.
class AppUpdateHttpError : public std::runtime_error {
public:
    explicit AppUpdateHttpError(const QString &message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

// Where the updater looks, whom it trusts and how long it waits. The defaults are the program's.
struct AppUpdateSettings {
    // The release feed.
    QUrl releasesUri{
        QStringLiteral("https://api.github.com/repos/Tarnwelsk36/vyn-core/releases?per_page=20")};
    // Hosts contacted over https: the feed's API host, the release pages' web host and the two asset hosts.
    QStringList trustedHosts{QStringLiteral("api.github.com"), QStringLiteral("github.com"),
                             QStringLiteral("objects.githubusercontent.com"),
                             QStringLiteral("release-assets.githubusercontent.com")};
    // Every host whose name ends with "." and this domain is trusted too (empty: none).
    QString trustedHostDomain{QStringLiteral("githubusercontent.com")};
    // Subject of the maker's code-signing certificate that the installer's signature must carry.
    QString expectedPublisher{QStringLiteral("CN=VYN Core, O=VYN Core, L=Sao Paulo, S=Sao Paulo, C=BR")};
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds sendTimeout{15000};
    // Longest silence between two body chunks of a request.
    std::chrono::milliseconds idleTimeout{30000};
    std::chrono::milliseconds signatureTimeout{10000};
    // Certificate authorities trusted besides the system's; empty in the program.
    QList<QSslCertificate> extraCaCertificates;
};

// The updater's HTTP requests.
class AppUpdateTransport {
public:
    // Called with the bytes received so far and the expected total (0 when unknown).
    using Progress = std::function<void(qint64 received, qint64 total)>;

    virtual ~AppUpdateTransport() = default;
    // The body of a trusted GET, decoded as strict UTF-8.
    virtual QCoro::Task<QString> getText(QUrl address) const = 0;
    // Streams the body of a trusted GET into targetFile, which is gone again when this fails.
    virtual QCoro::Task<void> download(QUrl address, QString targetFile, qint64 expectedSize,
                                       Progress progress) const = 0;
};

// The transport on QNetworkAccessManager: a new client per request, every redirect hop checked before it is
// followed, size caps before and while reading, and the connect, send and idle limits of the settings.
class IoAppUpdateTransport : public AppUpdateTransport {
public:
    explicit IoAppUpdateTransport(AppUpdateSettings settings = {});

    QCoro::Task<QString> getText(QUrl address) const override;
    QCoro::Task<void> download(QUrl address, QString targetFile, qint64 expectedSize,
                               Progress progress) const override;

private:
    AppUpdateSettings settings_;
};

// What the service works with; an empty member means the program's own.
struct AppUpdateCollaborators {
    std::shared_ptr<const AppUpdateTransport> transport; // IoAppUpdateTransport on the settings
    std::function<QString()> platformVersion;            // the version compiled into the program
    // Proves the downloaded installer's signature, throwing when it is not proved (the Authenticode check).
    std::function<QCoro::Task<void>(QString installerFile)> verifyInstallerAuthenticity;
    // Starts the installer detached with the given arguments, throwing when it cannot.
    std::function<void(QString program, QStringList arguments)> launchInstaller;
    std::function<QString()> updatesDirectory; // defaultAppUpdatesDirectory()
};

// The folder that receives downloaded installers. On Windows "VYN Core\updates" in LOCALAPPDATA (the system
// temporary folder when that is blank); elsewhere "VYN Core/updates" in the user's own cache folder, never a
// folder other users share.
QString defaultAppUpdatesDirectory();

// The SHA-256 of a file, read as a stream, in lower-case hex. Throws when the file cannot be read.
QString appUpdateFileSha256(const QString &path);

// The arguments the installer is started with.
QStringList appInstallerArguments();

// The rule for every address the updater contacts or shows: https, no user information, and a host that is
// one of `settings.trustedHosts` or lies under `settings.trustedHostDomain`.
bool isTrustedAppUpdateUri(const QUrl &address, const AppUpdateSettings &settings);

// What the release feed offers the running version: its newest installable release (none when it lists none)
// and whether that release is newer than the running one.
struct AppUpdateFeedReading {
    std::optional<AppUpdateInfo> newest;
    bool newer = false;
};

// Reads the release feed's text for the running version (written without its leading "v"). Throws
// FormatError when the running version is not of the accepted form or the text is not a JSON array of
// releases.
AppUpdateFeedReading readAppUpdateFeed(const QString &feedText, const QString &runningVersion,
                                       const AppUpdateSettings &settings);

// The order of two release versions (-1, 0 or 1), pre-releases before their release. Throws FormatError
// "Versão inválida: " for a text that is not a version.
int compareAppVersions(const QString &left, const QString &right);

// The installer's SHA-256 in lower case: from a published digest text ("sha256:" and 64 hex digits), or from
// the line for "VYN-Core-Setup.exe" of a checksum file. None when there is none.
std::optional<QString> appUpdatePublishedSha256(const QString &digestText);
std::optional<QString> appUpdateChecksumFileSha256(const QString &checksumFileText);

// The script that reads the Authenticode signature of the installer at `installerPath` (a native path) and
// prints {status, statusMessage, subject}. The path reaches the script only as a Base64 literal of its UTF-8
// bytes, so no character of it can change what the script does.
QString appInstallerAuthenticodeScript(const QString &installerPath);

// Proves the installer's signature with that script, run within `timeout`: its status must be "Valid" and its
// signer's subject `expectedPublisher` (without regard to case). Throws FormatError otherwise.
QCoro::Task<void> verifyAppInstallerAuthenticity(QString installerFile, QString expectedPublisher,
                                                 std::chrono::milliseconds timeout);

// Finds, downloads, proves and starts new releases of the program. Owned by the shell.
class AppUpdateService : public QObject {
    Q_OBJECT
public:
    explicit AppUpdateService(QObject *parent = nullptr);
    AppUpdateService(AppUpdateSettings settings, AppUpdateCollaborators collaborators,
                     QObject *parent = nullptr);
    ~AppUpdateService() override;

    // The newest acceptable release when it is newer than the running version, else none; state() tells
    // whether none means up to date or failed. While busy, returns availableUpdate() at once.
    QCoro::Task<std::optional<AppUpdateInfo>> checkForUpdates();
    // Downloads, proves and starts the installer of `info`; true once it has been started. False on any
    // failure (errorMessage() set, state error) and, doing nothing, while busy.
    QCoro::Task<bool> downloadAndLaunch(AppUpdateInfo info);

    AppUpdateState state() const { return state_; }
    bool isBusy() const;
    const std::optional<AppUpdateInfo> &availableUpdate() const { return availableUpdate_; }
    const QString &currentVersion() const { return currentVersion_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    qint64 receivedBytes() const { return receivedBytes_; }
    qint64 totalBytes() const { return totalBytes_; }
    // receivedBytes / totalBytes within 0 and 1; none while totalBytes is 0 or less.
    std::optional<double> downloadProgress() const;

    // No notifications after this.
    void dispose();
    bool isDisposed() const { return disposed_; }

Q_SIGNALS:
    void changed();

private:
    void notify();
    void setDownloadProgress(qint64 received, qint64 total);
    QCoro::Task<QString> expectedDigest(AppUpdateInfo info,
                                        std::shared_ptr<const AppUpdateTransport> transport);

    AppUpdateSettings settings_;
    AppUpdateCollaborators collaborators_;
    AppUpdateState state_ = AppUpdateState::idle;
    std::optional<AppUpdateInfo> availableUpdate_;
    QString currentVersion_;
    std::optional<QString> errorMessage_;
    qint64 receivedBytes_ = 0;
    qint64 totalBytes_ = 0;
    double notifiedProgress_ = 0;
    bool disposed_ = false;
};

} // namespace vyn
