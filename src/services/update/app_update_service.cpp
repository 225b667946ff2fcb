/*
 * Checks a release feed for a newer build, then downloads its installer, proves it and starts it.
 * Every network request goes through transfer, which accepts only HTTPS addresses on trusted hosts
 * and follows redirects one checked hop at a time, with size caps and timeouts on each hop.
 * AppUpdateService is a small state machine: checkForUpdates reads the feed and records an offer,
 * then downloadAndLaunch downloads that offer into a private folder, checks its SHA-256 and its
 * Authenticode signer, and starts the installer. Each step sets state_ and calls notify, and only
 * one operation runs at a time. Missing collaborators (transport, version, signature check,
 * launcher, folder) are filled with the defaults defined here.
 */
#include "services/update/app_update_service.h"

#include "domain/errors.h"
#include "domain/json_reading.h"
#include "platform/pinned_file.h"
#include "platform/platform_tools.h"
#include "services/scan/ascii_json_script.h"
#include "services/scan/technical_process_runner.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace vyn {

namespace {

// Upper bound for a text response such as the feed or a checksum file, 2 MiB. getText checks it
// against the declared Content-Length and again against the bytes received.
constexpr qint64 maximumTextBytes = 2097152;
// Slack of 10 MiB added to the size the feed announces before it becomes the download cap (see
// installerCap).
constexpr qint64 installerSizeMargin = 10485760;
// Absolute ceiling for an installer download, 512 MiB. It is used when no size is known and as the
// top of the clamp.
constexpr qint64 maximumInstallerBytes = 536870912;
// Read buffer of each reply, 1 MiB. It bounds how much data a reply holds before readyRead drains
// it.
constexpr qint64 readBufferBytes = 1 << 20;
// Smallest growth of the download fraction, half a percent, that triggers another change
// notification.
constexpr double progressStep = 0.005;
// Number of redirects followed after the first request. transfer fails on the sixth.
constexpr int maximumRedirects = 5;

// Sent as the User-Agent header of every request that updateRequest builds.
const QByteArray userAgent = QByteArrayLiteral("VYN-Core-Updater/1.0");

// Used by requireTrustedUri and for redirects whose target fails the trust check.
QString untrustedMessage(const QUrl &address) {
    // Without user information: a password in the address must never reach the screen.
    return QStringLiteral("Endereço de atualização não confiável: ") +
           address.toString(QUrl::RemoveUserInfo);
}

// ----- versions

QString normalizeVersion(const QString &text) {
    // Only one leading letter is removed, so "v1.2.3" and " V1.2.3 " both become "1.2.3", while
    // "vv1.2.3" keeps one "v" and then fails to parse.
    QString version = text.trimmed();
    if (version.startsWith(QLatin1Char('v')) || version.startsWith(QLatin1Char('V')))
        version.remove(0, 1);
    return version;
}

// An identifier that reads as an integer: an optional sign and decimal digits, or 0x and hexadecimal digits.
std::optional<qint64> numericIdentifier(const QString &identifier) {
    // Static patterns are compiled once. The decimal form is tried first; "0x1f" only reaches the
    // hexadecimal branch because 'x' is not a digit.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression hexadecimal(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
    bool ok = false;
    if (decimal.match(identifier).hasMatch()) {
        // toLongLong fails beyond the qint64 range. Such an identifier then counts as non-numeric
        // and compareTo orders it as text.
        const qint64 value = identifier.toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    }
    if (const QRegularExpressionMatch match = hexadecimal.match(identifier); match.hasMatch()) {
        // The digits are parsed without their sign, and the sign is applied afterwards, so "-0x1F"
        // gives -31.
        const qint64 value = match.captured(2).toLongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        return match.captured(1) == QLatin1String("-") ? -value : value;
    }
    return std::nullopt;
}

// Three-way sign used to turn a difference into -1, 0 or 1.
int signOf(qint64 value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// A parsed release version; build metadata is accepted and ignored.
struct AppVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
    QStringList prerelease;

    // Exactly three numeric parts are required. A prerelease after '-' and build data after '+'
    // are optional. Example: "1.4.0-rc.2+abc" gives 1, 4, 0 with prerelease ["rc", "2"], and "abc"
    // is dropped.
    static AppVersion parse(const QString &text) {
        static const QRegularExpression form(
            QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)(?:-([0-9A-Za-z.-]+))?(?:\\+[0-9A-Za-z.-]+)?$"));
        const QString trimmed = text.trimmed();
        const QRegularExpressionMatch match = form.match(trimmed);
        AppVersion version;
        bool okMajor = false;
        bool okMinor = false;
        bool okPatch = false;
        if (match.hasMatch()) {
            version.major = match.captured(1).toLongLong(&okMajor);
            version.minor = match.captured(2).toLongLong(&okMinor);
            version.patch = match.captured(3).toLongLong(&okPatch);
        }
        // When the pattern does not match, all three flags stay false, so this one test covers
        // both a wrong form and a part too large for qint64.
        if (!okMajor || !okMinor || !okPatch)
            throw FormatError(QStringLiteral("Versão inválida: ") + text);
        // With no prerelease part the list stays empty, which compareTo treats as a final release.
        if (match.hasCaptured(4))
            version.prerelease = match.captured(4).split(QLatin1Char('.'));
        return version;
    }

    // Only FormatError becomes nullopt; any other exception still propagates.
    static std::optional<AppVersion> tryParse(const QString &text) {
        try {
            return parse(text);
        } catch (const FormatError &) {
            return std::nullopt;
        }
    }

    // Returns -1, 0 or 1. Major, minor and patch are compared in that order, then the prerelease
    // lists.
    int compareTo(const AppVersion &other) const {
        if (major != other.major)
            return signOf(major - other.major);
        if (minor != other.minor)
            return signOf(minor - other.minor);
        if (patch != other.patch)
            return signOf(patch - other.patch);
        // A final release ranks above any prerelease of the same numbers: 1.0.0 against 1.0.0-rc.1
        // gives 1, and two final releases give 0.
        if (prerelease.isEmpty() || other.prerelease.isEmpty())
            return prerelease.isEmpty() == other.prerelease.isEmpty() ? 0 : (prerelease.isEmpty() ? 1 : -1);
        const qsizetype shared = std::min(prerelease.size(), other.prerelease.size());
        for (qsizetype i = 0; i < shared; ++i) {
            const std::optional<qint64> left = numericIdentifier(prerelease[i]);
            const std::optional<qint64> right = numericIdentifier(other.prerelease[i]);
            // Identifiers are compared in pairs. Two numbers compare by value, so rc.2 is below
            // rc.10. A number ranks below text. Two texts compare by QString::compare, which is
            // case-sensitive, so "RC" sorts before "rc".
            if (left && right) {
                if (*left != *right)
                    return *left < *right ? -1 : 1;
            } else if (left || right) {
                return left ? -1 : 1;
            } else if (const int order = prerelease[i].compare(other.prerelease[i]); order != 0) {
                return order < 0 ? -1 : 1;
            }
        }
        // When all shared identifiers are equal, the longer list ranks higher, so 1.0.0-alpha is
        // below 1.0.0-alpha.1.
        return signOf(prerelease.size() - other.prerelease.size());
    }
};

// ----- addresses

bool isTrustedUri(const QUrl &address, const AppUpdateSettings &settings) {
    // Only https is accepted, and any user name or password in the address rejects it. The host is
    // compared without regard to case against each exact trusted host.
    if (!address.isValid() || address.scheme() != QLatin1String("https") || !address.userInfo().isEmpty())
        return false;
    const QString host = address.host().toLower();
    if (host.isEmpty())
        return false;
    for (const QString &trusted : settings.trustedHosts) {
        if (host == trusted.toLower())
            return true;
    }
    // The domain rule matches subdomains only, because of the leading dot. With domain
    // "example.com", "cdn.example.com" passes, "badexample.com" fails, and "example.com" itself
    // must be listed in trustedHosts. An empty domain matches nothing.
    const QString domain = settings.trustedHostDomain.toLower();
    return !domain.isEmpty() && host.endsWith(QLatin1Char('.') + domain);
}

// Throwing form used at the start of transfer, so an untrusted first address is never contacted.
void requireTrustedUri(const QUrl &address, const AppUpdateSettings &settings) {
    if (!isTrustedUri(address, settings))
        throw FormatError(untrustedMessage(address));
}

// Strict parsing makes malformed text an invalid URL, which isTrustedUri rejects, giving nullopt.
std::optional<QUrl> trustedUri(const QString &text, const AppUpdateSettings &settings) {
    const QUrl address(text, QUrl::StrictMode);
    if (!isTrustedUri(address, settings))
        return std::nullopt;
    return address;
}

// ----- release feed

// A JSON value as text: strings as they are, numbers and booleans written out, anything else empty.
QString jsonText(const QJsonValue &value) {
    // Numbers with no fraction are written as integers and others with 17 significant digits:
    // 1024.0 becomes "1024" and 1.5 becomes "1.5".
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number == static_cast<double>(value.toInteger()))
            return QString::number(value.toInteger());
        return QString::number(number, 'g', 17);
    }
    return {};
}

// A missing, fractional or non-numeric value gives 0. The size 0 later means "unknown" to
// installerCap and download.
qint64 wholeNumber(const QJsonValue &value) {
    bool ok = false;
    const qint64 number = jsonText(value).toLongLong(&ok);
    return ok ? number : 0;
}

// Finds the first run of 64 hexadecimal digits bounded by word edges anywhere in the text, with an
// optional "sha256:" before it. It is returned in lower case, which is the form the installer's
// hash is compared against.
std::optional<QString> parseSha256(const QString &text) {
    static const QRegularExpression digest(QStringLiteral("(?:sha256:)?\\b([a-fA-F0-9]{64})\\b"));
    const QRegularExpressionMatch match = digest.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLower();
}

// Reads the sha256sum layout: digest, spaces, an optional '*' binary marker, then the file name.
// The trailing \s* also takes a '\r', so CRLF files work. Only the line whose last path segment,
// with either separator and in lower case, is the installer name counts; the first such line wins.
std::optional<QString> parseChecksum(const QString &text) {
    static const QRegularExpression line(QStringLiteral("^\\s*([a-fA-F0-9]{64})\\s+\\*?(.+?)\\s*$"));
    for (const QString &row : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(row);
        if (!match.hasMatch())
            continue;
        QString name = match.captured(2).replace(QLatin1Char('\\'), QLatin1Char('/'));
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).toLower();
        if (name == QLatin1String("vyn-core-setup.exe"))
            return match.captured(1).toLower();
    }
    return std::nullopt;
}

// The first pass looks for the exact installer name, ignoring case. Only when none matches does
// the second pass take the first .exe whose name contains both words.
std::optional<QJsonObject> installerAsset(const QList<QJsonObject> &assets) {
    for (const QJsonObject &asset : assets) {
        if (jsonText(asset.value(QLatin1String("name"))).toLower() == QLatin1String("vyn-core-setup.exe"))
            return asset;
    }
    for (const QJsonObject &asset : assets) {
        const QString name = jsonText(asset.value(QLatin1String("name"))).toLower();
        if (name.endsWith(QLatin1String(".exe")) && name.contains(QLatin1String("vyn")) &&
            name.contains(QLatin1String("setup")))
            return asset;
    }
    return std::nullopt;
}

// Returns nullopt for any release that cannot be offered: a draft, a prerelease that is not
// wanted, a tag that is not a version, no installer asset, an untrusted download or page address,
// or no means of checking the digest.
std::optional<AppUpdateInfo> releaseFromJson(const QJsonObject &release, bool acceptPrerelease,
                                             const AppUpdateSettings &settings) {
    if (release.value(QLatin1String("draft")).toBool(false))
        return std::nullopt;
    // This is the feed's own prerelease flag, separate from any prerelease part in the version
    // text.
    if (release.value(QLatin1String("prerelease")).toBool(false) && !acceptPrerelease)
        return std::nullopt;
    const QString tag = jsonText(release.value(QLatin1String("tag_name"))).trimmed();
    const QString version = normalizeVersion(tag);
    if (!AppVersion::tryParse(version))
        return std::nullopt;
    const QJsonValue assetsValue = release.value(QLatin1String("assets"));
    if (!assetsValue.isArray())
        return std::nullopt;
    QList<QJsonObject> assets;
    for (const QJsonValue &asset : assetsValue.toArray()) {
        if (asset.isObject())
            assets.append(asset.toObject());
    }
    const std::optional<QJsonObject> installer = installerAsset(assets);
    if (!installer)
        return std::nullopt;
    const std::optional<QUrl> downloadUri =
        trustedUri(jsonText(installer->value(QLatin1String("browser_download_url"))), settings);
    const std::optional<QUrl> pageUri =
        trustedUri(jsonText(release.value(QLatin1String("html_url"))), settings);
    if (!downloadUri || !pageUri)
        return std::nullopt;

    // The checksum asset is the installer name plus ".sha256", ignoring case, e.g.
    // "VYN-Core-Setup.exe.sha256". Only the first asset of that name is used; if its address is
    // untrusted, checksumUri stays empty.
    const QString checksumName =
        (jsonText(installer->value(QLatin1String("name"))) + QStringLiteral(".sha256")).toLower();
    std::optional<QUrl> checksumUri;
    for (const QJsonObject &asset : assets) {
        if (jsonText(asset.value(QLatin1String("name"))).toLower() == checksumName) {
            checksumUri = trustedUri(jsonText(asset.value(QLatin1String("browser_download_url"))), settings);
            break;
        }
    }
    std::optional<QString> digest;
    if (const QJsonValue published = installer->value(QLatin1String("digest")); published.isString())
        digest = published.toString();
    // A release is kept if either a digest that parses was published or a trusted checksum file
    // exists. A digest string that does not parse is still stored, and expectedDigest then falls
    // back to the checksum file.
    if (!(digest && parseSha256(*digest)) && !checksumUri)
        return std::nullopt;

    AppUpdateInfo info;
    info.version = version;
    info.tag = tag;
    info.notes = jsonText(release.value(QLatin1String("body"))).trimmed();
    if (info.notes.isEmpty())
        info.notes = QStringLiteral("Melhorias e correções desta versão.");
    info.pageUri = *pageUri;
    info.downloadUri = *downloadUri;
    // 0 when the feed gives no usable size.
    info.size = wholeNumber(installer->value(QLatin1String("size")));
    info.digest = digest;
    info.checksumUri = checksumUri;
    return info;
}

// ----- failures

QString friendlyError(std::exception_ptr failure) {
    // Turns a failure into the text shown to the user. Connection failures and timeouts share one
    // message, and HTTP and format errors keep their own. Everything else, including every
    // std::runtime_error thrown in this file, shows the generic message.
    try {
        std::rethrow_exception(failure);
    } catch (const AppUpdateConnectionError &) {
        return QStringLiteral("Sem conexão com o servidor de atualizações.");
    } catch (const TimeoutException &) {
        return QStringLiteral("Sem conexão com o servidor de atualizações.");
    } catch (const AppUpdateHttpError &error) {
        return error.message();
    } catch (const FormatError &error) {
        return error.message();
    } catch (...) {
        return QStringLiteral("Não foi possível concluir a atualização.");
    }
}

// ----- folders

bool isLink(const QFileInfo &info) {
    // A Windows junction counts as a link too, so it cannot stand in for a real folder.
    return info.isSymLink() || info.isJunction();
}

// Creates the folder and any missing parent, each readable by its owner only (off Windows).
void createFolder(const QString &path) {
    const QString clean = QDir::cleanPath(path);
    QFileInfo info(clean);
    // An existing path or a link, even a dangling one, ends the work here. preparePrivateFolder
    // then rejects a link or a non-folder.
    if (info.exists() || isLink(info))
        return;
    const QString parent = info.absolutePath();
    // The parent of a root path is the path itself, which ends the recursion.
    if (parent != clean)
        createFolder(parent);
    // A failed mkdir is accepted when the folder exists afterwards, for example because it was
    // created at the same moment by someone else.
    if (!QDir().mkdir(clean, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
        !QFileInfo(clean).isDir())
        throw std::runtime_error("cannot create the updates folder");
}

// The updates folder and the version folder must be real folders of this user, closed to everyone else, so
// that nobody can swap the installer between its proof and its start.
void preparePrivateFolder(const QString &path) {
    createFolder(path);
    const QFileInfo info(QDir::cleanPath(path));
    if (isLink(info) || !info.isDir())
        throw std::runtime_error("the updates folder is a link or not a folder");
#ifndef Q_OS_WIN
    // Off Windows the folder must belong to the effective user. Its mode is then reset to
    // owner-only even if it already existed with wider rights.
    if (info.ownerId() != ::geteuid())
        throw std::runtime_error("the updates folder belongs to another user");
    if (!QFile::setPermissions(info.filePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw std::runtime_error("cannot close the updates folder");
#endif
}

// Every character outside ASCII letters, digits, '.', '_' and '-' becomes '_', so "1.2.3+a/b"
// gives "1.2.3_a_b" and a version cannot add folder levels.
QString safeSegment(const QString &text) {
    QString segment = text;
    for (QChar &character : segment) {
        const char16_t code = character.unicode();
        const bool allowed = (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') ||
                             (code >= u'0' && code <= u'9') || code == u'.' || code == u'_' || code == u'-';
        if (!allowed)
            character = QLatin1Char('_');
    }
    return segment;
}

} // namespace

bool isTrustedAppUpdateUri(const QUrl &address, const AppUpdateSettings &settings) {
    return isTrustedUri(address, settings);
}

// The running version must parse; otherwise a FormatError is thrown before the feed is read. The
// feed must be a JSON array. Non-object elements and releases that releaseFromJson rejects are
// skipped.
AppUpdateFeedReading readAppUpdateFeed(const QString &feedText, const QString &runningVersion,
                                       const AppUpdateSettings &settings) {
    const AppVersion running = AppVersion::parse(runningVersion);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(feedText.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw FormatError(parseError.errorString());
    if (!document.isArray())
        throw FormatError(QStringLiteral("Feed de atualização inválido."));
    // Prereleases are offered only when the running build is itself a prerelease.
    const bool acceptPrerelease = !running.prerelease.isEmpty();
    QList<std::pair<AppVersion, AppUpdateInfo>> releases;
    for (const QJsonValue &element : document.array()) {
        if (!element.isObject())
            continue;
        if (std::optional<AppUpdateInfo> info = releaseFromJson(element.toObject(), acceptPrerelease, settings))
            releases.append({AppVersion::parse(info->version), *info});
    }
    // Sorted newest first. stable_sort keeps feed order among equal versions, so the first listed
    // of them is offered.
    std::stable_sort(releases.begin(), releases.end(), [](const auto &left, const auto &right) {
        return left.first.compareTo(right.first) > 0;
    });
    AppUpdateFeedReading reading;
    if (!releases.isEmpty()) {
        reading.newest = releases.first().second;
        // newest is reported even when it is not newer; newer stays false when it equals or trails
        // the running version.
        reading.newer = releases.first().first.compareTo(running) > 0;
    }
    return reading;
}

int compareAppVersions(const QString &left, const QString &right) {
    // Throws FormatError when either text is not a version.
    return AppVersion::parse(left).compareTo(AppVersion::parse(right));
}

std::optional<QString> appUpdatePublishedSha256(const QString &digestText) {
    return parseSha256(digestText);
}

std::optional<QString> appUpdateChecksumFileSha256(const QString &checksumFileText) {
    return parseChecksum(checksumFileText);
}

QString appUpdateFileSha256(const QString &path) {
    // The hash is read through a PinnedFile, the same kind of handle downloadAndLaunch proves and
    // launches through.
    const std::optional<platform::PinnedFile> file = platform::PinnedFile::open(path);
    if (!file)
        throw std::runtime_error("cannot read the installer");
    return file->sha256();
}

// ----- the installer's signature

QString appInstallerAuthenticodeScript(const QString &installerPath) {
    // The path travels as Base64 of its UTF-8 bytes and is decoded inside the script, so quotes or
    // other characters in it cannot end the string literal.
    const QString pathLiteral = QString::fromLatin1(installerPath.toUtf8().toBase64());
    // The script prints one compact JSON object with status, statusMessage and subject. The
    // subject is empty when there is no signer certificate.
    return QStringLiteral(
               "$ErrorActionPreference = 'Stop'\n"
               "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8" VYN_ASCII_JSON_FILTER
               "$path = [System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('") +
           pathLiteral +
           QStringLiteral(
               "'))\n"
               "$signature = Get-AuthenticodeSignature -LiteralPath $path\n"
               "$subject = if ($null -eq $signature.SignerCertificate) { '' } else { "
               "$signature.SignerCertificate.Subject.ToString() }\n"
               "[ordered]@{ status = $signature.Status.ToString(); statusMessage = "
               "[string]$signature.StatusMessage; subject = $subject } | ConvertTo-Json -Compress | ConvertTo-VynAsciiJson\n");
}

QCoro::Task<void> verifyAppInstallerAuthenticity(QString installerFile, QString expectedPublisher,
                                                std::chrono::milliseconds timeout) {
    // Made absolute with native separators before it is written into the script.
    const QString path = QDir::toNativeSeparators(QFileInfo(installerFile).absoluteFilePath());
    const QStringList arguments = encodedCommandArguments(appInstallerAuthenticodeScript(path));
    TechnicalProcessResult result;
    try {
        const std::function<void(const QString &)> noStderr;
        const QPointer<const QObject> noAsker;
        // A runner timeout becomes a FormatError with its own message, so friendlyError shows it
        // instead of the "no connection" text that a TimeoutException would get.
        result = co_await TechnicalProcessRunner::run(arguments, timeout, 65536, noStderr, noAsker);
    } catch (const TimeoutException &) {
        throw FormatError(QStringLiteral("A validação Authenticode do instalador excedeu o tempo limite."));
    }
    if (result.exitCode != 0)
        throw FormatError(
            QStringLiteral("Não foi possível validar a assinatura Authenticode do instalador."));

    QString status;
    QString subject;
    try {
        QJsonParseError parseError;
        const QJsonDocument answer = QJsonDocument::fromJson(result.standardOutput.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw FormatError(parseError.errorString());
        if (!answer.isObject())
            throw FormatError(QStringLiteral("O Windows retornou uma assinatura Authenticode inválida."));
        status = jsonText(json::member(answer.object(), "status")).trimmed();
        subject = jsonText(json::member(answer.object(), "subject")).trimmed();
    } catch (const FormatError &) {
        throw;
    } catch (...) {
        throw FormatError(QStringLiteral("O Windows retornou uma assinatura Authenticode inválida."));
    }
    // The status must read "valid" in any case and a signer subject must exist. The whole subject
    // must then equal expectedPublisher apart from case; a partial match fails.
    if (status.toLower() != QLatin1String("valid") || subject.isEmpty())
        throw FormatError(QStringLiteral("O instalador não possui uma assinatura Authenticode válida."));
    if (subject.compare(expectedPublisher, Qt::CaseInsensitive) != 0)
        throw FormatError(QStringLiteral("O instalador foi assinado por um editor diferente do esperado."));
}

namespace {

// ----- defaults

// The version the program was built as: the one its main sets as the application's version, which the test
// builds of a later release set to theirs; the project version where no application has one.
QString compiledVersion() {
    const QString application = QCoreApplication::applicationVersion();
    return application.isEmpty() ? QStringLiteral(VYN_VERSION) : application;
}

void startDetached(const QString &program, const QStringList &arguments) {
    // A start failure becomes a runtime_error, which friendlyError shows as the generic message.
    if (!QProcess::startDetached(program, arguments))
        throw std::runtime_error("the installer did not start");
}

// ----- transport

bool isRedirectStatus(int status) {
    // Only these five codes, and only with a Location header, are followed. Any other status
    // reaches onHead like a normal answer.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What one request does with the response head and each body chunk; both may throw to fail the request.
struct TransferHooks {
    // Extra raw headers for each hop. onHead receives the status and the Content-Length, or -1
    // when none is declared.
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::function<void(int status, qint64 declaredLength)> onHead;
    std::function<void(const QByteArray &chunk)> onChunk;
    // A connection lost after an accepted head fails with this format error instead (empty: no connection).
    QString cutMessage;
};

// One request of a redirect chain, shared with the reply's signal handlers.
struct HopState {
    // failure holds only the first error. headSeen is set once a final head (status 200 or above)
    // is handled. closed is set by Cleanup so that late signals do nothing.
    TransferHooks *hooks = nullptr;
    std::exception_ptr failure;
    std::optional<QUrl> redirect;
    bool headSeen = false;
    bool closed = false;
};

QNetworkRequest updateRequest(const QUrl &address, const TransferHooks &hooks,
                              const AppUpdateSettings &settings) {
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    for (const auto &[name, value] : hooks.headers)
        request.setRawHeader(name, value);
    // Redirects are followed here, one checked hop at a time (see transfer).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Always asks the network, so no cached feed or installer is ever used.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Only with extra authorities is a custom configuration set: the system list plus the extra
    // certificates. Otherwise the defaults apply.
    if (!settings.extraCaCertificates.isEmpty()) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // The system's authorities are read once; reading them costs more than a request.
        static const QList<QSslCertificate> systemAuthorities = QSslConfiguration::systemCaCertificates();
        configuration.setCaCertificates(systemAuthorities + settings.extraCaCertificates);
        request.setSslConfiguration(configuration);
    }
    return request;
}

// Runs one request of the chain: either hands the head and body to the hooks, or yields the next address.
QCoro::Task<std::optional<QUrl>> requestHop(QNetworkAccessManager *manager, QUrl address,
                                            TransferHooks *hooks, AppUpdateSettings settings) {
    QNetworkReply *reply = manager->get(updateRequest(address, *hooks, settings));
    reply->setReadBufferSize(readBufferBytes);
    // Parented to the reply, so it is deleted with it. The one timer covers the connect, send and
    // idle phases in turn, restarted with each phase's timeout.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
    // Shared so that the lambdas connected to the reply hold the state for as long as they exist.
    auto state = std::make_shared<HopState>();
    state->hooks = hooks;
    // Runs whenever the coroutine frame ends, whether by return, by throw or by destruction while
    // suspended. It disconnects every signal of the reply so no handler runs afterwards, aborts an
    // unfinished reply and schedules its deletion.
    struct Cleanup {
        std::shared_ptr<HopState> state;
        QNetworkReply *reply;
        QTimer *deadline;
        ~Cleanup() {
            state->closed = true;
            deadline->stop();
            QObject::disconnect(reply, nullptr, nullptr, nullptr);
            if (!reply->isFinished())
                reply->abort();
            reply->deleteLater();
        }
    } cleanup{state, reply, deadline};

    // Only the first failure is recorded. Later failures, and any after Cleanup, are ignored, so a
    // timeout cannot replace a size error.
    auto fail = [state, reply](std::exception_ptr failure) {
        if (state->failure || state->closed)
            return;
        state->failure = failure;
        // Aborted from the event loop, never from inside one of the reply's own signals.
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                if (!reply->isFinished())
                    reply->abort();
            },
            Qt::QueuedConnection);
    };
    // Acts once per hop, on the first head with a status of 200 or above. Interim 1xx heads and
    // heads with no status yet are skipped. The idle timeout takes over from here.
    auto handleHead = [state, reply, deadline, fail, settings, address] {
        if (state->headSeen || state->failure || state->closed)
            return;
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid() || statusValue.toInt() < 200)
            return;
        const int status = statusValue.toInt();
        state->headSeen = true;
        deadline->start(settings.idleTimeout);
        if (isRedirectStatus(status) && reply->hasRawHeader("Location")) {
            // Checked before anything is sent there: an untrusted host is never contacted.
            const QUrl next = address.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
            if (isTrustedUri(next, settings))
                state->redirect = next;
            else
                fail(std::make_exception_ptr(FormatError(untrustedMessage(next))));
            // A redirect head never reaches onHead, so the hooks only ever see the final answer.
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        try {
            state->hooks->onHead(status, length.isValid() ? length.toLongLong() : -1);
        } catch (...) {
            fail(std::current_exception());
        }
    };
    // Handles the head first, so data arriving before any metaDataChanged still has its status
    // checked. Each chunk restarts the idle timeout.
    auto handleBody = [state, reply, deadline, fail, handleHead, settings] {
        handleHead();
        if (state->failure || state->closed || !state->headSeen)
            return;
        deadline->start(settings.idleTimeout);
        const QByteArray chunk = reply->readAll();
        // readAll still drains the buffer, but the body of a redirect is dropped.
        if (chunk.isEmpty() || state->redirect)
            return;
        try {
            state->hooks->onChunk(chunk);
        } catch (...) {
            fail(std::current_exception());
        }
    };

    // Whichever phase runs, a fired timer fails the hop with TimeoutException, which friendlyError
    // shows as a lost connection.
    QObject::connect(deadline, &QTimer::timeout, reply, [fail] {
        fail(std::make_exception_ptr(TimeoutException(QStringLiteral("update request timed out"))));
    });
    // Once the request is out, the send timeout replaces the connect timeout until a head arrives.
    QObject::connect(reply, &QNetworkReply::requestSent, reply,
                     [deadline, settings] { deadline->start(settings.sendTimeout); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, handleHead);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, handleBody);
    deadline->start(settings.connectTimeout);

    // The reply may already be finished, and then no wait is needed.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    deadline->stop();
    // One last pass after finished picks up a head or data that no signal delivered.
    if (!state->failure)
        handleBody();
    if (state->failure)
        std::rethrow_exception(state->failure);
    if (state->redirect)
        co_return state->redirect;

    // Outcomes in order: a recorded failure is rethrown and a redirect is returned. A clean finish
    // with a head gives nullopt, meaning done, and a clean finish without a head is an error. Once
    // a head was accepted, an error uses cutMessage when set. Listed network errors become
    // AppUpdateConnectionError and the rest runtime_error.
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError && state->headSeen)
        co_return std::nullopt;
    if (error == QNetworkReply::NoError)
        throw std::runtime_error("the update server sent no response");
    if (state->headSeen && !hooks->cutMessage.isEmpty())
        throw FormatError(hooks->cutMessage);
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        throw AppUpdateConnectionError(reply->errorString());
    default:
        throw std::runtime_error(reply->errorString().toStdString());
    }
}

// A trusted GET whose redirects are followed hop by hop, each new address checked before it is requested.
QCoro::Task<void> transfer(QUrl address, TransferHooks hooks, AppUpdateSettings settings) {
    // Only the first address is checked here; each later one was checked in handleHead before it
    // is returned.
    requireTrustedUri(address, settings);
    // One client per request; it and its connections are dropped when the request ends, whichever way.
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager *)> manager(
        new QNetworkAccessManager, [](QNetworkAccessManager *client) { client->deleteLater(); });
    QUrl current = address;
    for (int redirects = 0;; ++redirects) {
        // The same hooks serve every hop, but only the final, non-redirect hop calls them.
        const std::optional<QUrl> next = co_await requestHop(manager.get(), current, &hooks, settings);
        if (!next)
            co_return;
        // The first request runs with redirects at 0, so five redirects are followed (six
        // requests) and a sixth redirect throws.
        if (redirects == maximumRedirects)
            throw std::runtime_error("too many redirects");
        current = *next;
    }
}

QList<std::pair<QByteArray, QByteArray>> feedHeaders() {
    // Headers sent with every text request: the feed's JSON media type and an API version.
    return {{"Accept", "application/vnd.github+json"}, {"X-GitHub-Api-Version", "2026-03-10"}};
}

qint64 installerCap(qint64 expectedSize) {
    // Examples: an expected size of 0 gives 512 MiB, 100 MiB gives 110 MiB, 600 MiB is clamped to
    // 512 MiB, and a negative size is clamped to 1 byte.
    if (expectedSize == 0)
        return maximumInstallerBytes;
    return std::clamp(expectedSize + installerSizeMargin, qint64(1), maximumInstallerBytes);
}

} // namespace

// ----- IoAppUpdateTransport

IoAppUpdateTransport::IoAppUpdateTransport(AppUpdateSettings settings)
    : settings_(std::move(settings)) {}

QCoro::Task<QString> IoAppUpdateTransport::getText(QUrl address) const {
    QByteArray body;
    TransferHooks hooks;
    hooks.headers = feedHeaders();
    // Only HTTP 200 is accepted. Any other final status becomes an AppUpdateHttpError whose text
    // the user sees.
    hooks.onHead = [](int status, qint64 declaredLength) {
        if (status != 200)
            throw AppUpdateHttpError(QStringLiteral("Servidor respondeu com HTTP ") +
                                     QString::number(status) + QStringLiteral("."));
        if (declaredLength > maximumTextBytes)
            throw FormatError(QStringLiteral("Resposta de atualização muito grande."));
    };
    // Checked before appending, so the body never grows past the limit even without a declared
    // length.
    hooks.onChunk = [&body](const QByteArray &chunk) {
        if (body.size() + chunk.size() > maximumTextBytes)
            throw FormatError(QStringLiteral("Resposta de atualização muito grande."));
        body += chunk;
    };
    co_await transfer(address, std::move(hooks), settings_);

    // Stateless decoding of the whole body. Any invalid byte sequence fails the call instead of
    // showing replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw FormatError(QStringLiteral("Resposta de atualização com UTF-8 inválido."));
    co_return text;
}

QCoro::Task<void> IoAppUpdateTransport::download(QUrl address, QString targetFile, qint64 expectedSize,
                                                 Progress progress) const {
    const qint64 cap = installerCap(expectedSize);
    QFile file(targetFile);
    qint64 received = 0;
    qint64 total = 0;
    TransferHooks hooks;
    hooks.headers = {{"Accept", "application/octet-stream"}};
    hooks.cutMessage = QStringLiteral("Download incompleto do instalador.");
    // File work starts only after an accepted head, so a failure before the answer leaves no file
    // behind.
    hooks.onHead = [&](int status, qint64 declaredLength) {
        if (status != 200)
            throw AppUpdateHttpError(QStringLiteral("Download respondeu com HTTP ") +
                                     QString::number(status) + QStringLiteral("."));
        if (declaredLength > cap)
            throw FormatError(QStringLiteral("Instalador maior que o limite permitido."));
        createFolder(QFileInfo(targetFile).absolutePath());
        // A file or leftover link at the target is removed first. NewOnly then refuses to open
        // anything that reappeared, so the bytes always go into a newly created file.
        if (QFileInfo::exists(targetFile) || QFileInfo(targetFile).isSymLink())
            QFile::remove(targetFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw std::runtime_error("cannot write the installer");
        // The fraction uses the declared length, or else the feed size; 0 leaves progress without
        // a fraction.
        total = declaredLength >= 1 ? declaredLength : expectedSize;
    };
    hooks.onChunk = [&](const QByteArray &chunk) {
        received += chunk.size();
        // Counted before writing, so no more than cap bytes are ever written.
        if (received > cap)
            throw FormatError(QStringLiteral("Instalador ultrapassou o limite permitido."));
        if (file.write(chunk) != chunk.size())
            throw std::runtime_error("cannot write the installer");
        if (progress)
            progress(received, total);
    };

    std::exception_ptr failure;
    try {
        co_await transfer(address, std::move(hooks), settings_);
        if (file.isOpen() && !file.flush())
            throw std::runtime_error("cannot write the installer");
        file.close();
        // An empty download fails. So does one whose size differs from a nonzero expected size;
        // with an expected size of 0, any nonzero size is accepted.
        if (received == 0 || (expectedSize > 0 && expectedSize != received))
            throw FormatError(QStringLiteral("Download incompleto do instalador."));
    } catch (...) {
        failure = std::current_exception();
    }
    // Every failure, including one raised inside the hooks, closes and removes the partial file
    // before it is rethrown.
    if (failure) {
        file.close();
        if (QFileInfo::exists(targetFile))
            QFile::remove(targetFile);
        std::rethrow_exception(failure);
    }
}

// ----- free functions

QString defaultAppUpdatesDirectory() {
    // On Windows, LOCALAPPDATA is used, or the temp folder when it is blank.
    if constexpr (platform::runsOnWindows()) {
        QString base = qEnvironmentVariable("LOCALAPPDATA");
        if (base.trimmed().isEmpty())
            base = QDir::tempPath();
        return QDir::toNativeSeparators(base + QStringLiteral("/VYN Core/updates"));
    }
    // Elsewhere, the generic cache location is used, then the generic data location. An empty
    // result makes downloadAndLaunch fail.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/VYN Core/updates");
}

QStringList appInstallerArguments() {
    // Passed unchanged to launchInstaller together with the installer path.
    return {QStringLiteral("/SILENT"), QStringLiteral("/CLOSEAPPLICATIONS"),
            QStringLiteral("/NORESTARTAPPLICATIONS"), QStringLiteral("/SUPPRESSMSGBOXES"),
            QStringLiteral("/NORESTART")};
}

// ----- AppUpdateService

AppUpdateService::AppUpdateService(QObject *parent)
    : AppUpdateService(AppUpdateSettings{}, {}, parent) {}

AppUpdateService::AppUpdateService(AppUpdateSettings settings, AppUpdateCollaborators collaborators,
                                   QObject *parent)
    : QObject(parent)
    , settings_(std::move(settings))
    , collaborators_(std::move(collaborators)) {
    // Each collaborator left empty gets its default. The default transport receives its own copy
    // of the settings.
    if (!collaborators_.transport)
        collaborators_.transport = std::make_shared<IoAppUpdateTransport>(settings_);
    if (!collaborators_.platformVersion)
        collaborators_.platformVersion = compiledVersion;
    if (!collaborators_.verifyInstallerAuthenticity) {
        // Publisher and timeout are captured by value when the service is constructed.
        collaborators_.verifyInstallerAuthenticity = [publisher = settings_.expectedPublisher,
                                                      timeout =
                                                          settings_.signatureTimeout](QString installer) {
            return verifyAppInstallerAuthenticity(std::move(installer), publisher, timeout);
        };
    }
    if (!collaborators_.launchInstaller)
        collaborators_.launchInstaller = startDetached;
    if (!collaborators_.updatesDirectory)
        collaborators_.updatesDirectory = defaultAppUpdatesDirectory;
}

AppUpdateService::~AppUpdateService() = default;

bool AppUpdateService::isBusy() const {
    // Any other state (available, up to date, error and the rest) lets a new operation start.
    return state_ == AppUpdateState::checking || state_ == AppUpdateState::downloading ||
           state_ == AppUpdateState::verifying || state_ == AppUpdateState::launchingInstaller;
}

std::optional<double> AppUpdateService::downloadProgress() const {
    // No fraction while the total is unknown. Receiving more bytes than declared shows 1.0 because
    // of the clamp.
    if (totalBytes_ <= 0)
        return std::nullopt;
    return std::clamp(static_cast<double>(receivedBytes_) / static_cast<double>(totalBytes_), 0.0, 1.0);
}

void AppUpdateService::dispose() {
    // From here on notify emits nothing and changed loses its connections. Running operations
    // still finish and update their state.
    disposed_ = true;
    disconnect(this, &AppUpdateService::changed, nullptr, nullptr);
}

void AppUpdateService::notify() {
    if (!disposed_)
        Q_EMIT changed();
}

void AppUpdateService::setDownloadProgress(qint64 received, qint64 total) {
    receivedBytes_ = received;
    // A zero or unknown total keeps the size taken from the feed.
    if (total > 0)
        totalBytes_ = total;
    // Measured against the last progress that was notified, so that many small chunks still move the bar.
    const double progress = downloadProgress().value_or(0);
    // With a step of 0.005 and 0.010 last notified, 0.013 stays silent and 0.016 notifies.
    // Reaching the total always notifies, so the bar ends full.
    if (progress - notifiedProgress_ >= progressStep || received == total) {
        notifiedProgress_ = progress;
        notify();
    }
}

// While busy, returns the current offer without starting anything. Otherwise it fetches and reads
// the feed and ends in error, available or up to date.
QCoro::Task<std::optional<AppUpdateInfo>> AppUpdateService::checkForUpdates() {
    // A copy: the task's promise moves from any lvalue it is handed, and the offer must stay with the service.
    if (isBusy())
        co_return std::optional<AppUpdateInfo>(availableUpdate_);
    // The old error and offer are cleared and "checking" is announced before the first wait.
    state_ = AppUpdateState::checking;
    errorMessage_.reset();
    availableUpdate_.reset();
    notify();

    // self detects the service being destroyed during the wait. Transport and settings are held in
    // locals so the fetch does not depend on members.
    QPointer<AppUpdateService> self(this);
    const std::shared_ptr<const AppUpdateTransport> transport = collaborators_.transport;
    const AppUpdateSettings settings = settings_;
    std::exception_ptr failure;
    std::optional<AppUpdateInfo> newest;
    bool newer = false;
    try {
        const QString running = normalizeVersion(collaborators_.platformVersion());
        // Recorded even when it then fails to parse.
        currentVersion_ = running;
        // A running version of another form fails before the feed is fetched.
        AppVersion::parse(running);
        const QString text = co_await transport->getText(settings.releasesUri);
        // Returns at once if destroyed while waiting, touching no member.
        if (!self)
            co_return std::nullopt;
        AppUpdateFeedReading reading = readAppUpdateFeed(text, running, settings);
        newest = std::move(reading.newest);
        newer = reading.newer;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        errorMessage_ = friendlyError(failure);
        state_ = AppUpdateState::error;
    } else if (newest && newer) {
        availableUpdate_ = newest;
        state_ = AppUpdateState::available;
    } else {
        state_ = AppUpdateState::upToDate;
    }
    notify();
    // The offer on success, nullopt when up to date or on failure.
    co_return failure ? std::nullopt : availableUpdate_;
}

QCoro::Task<QString> AppUpdateService::expectedDigest(AppUpdateInfo info,
                                                      std::shared_ptr<const AppUpdateTransport> transport) {
    // A published digest that parses is preferred. Otherwise the checksum file is fetched through
    // getText, with the same text size limit. When neither is available, a FormatError is raised.
    if (info.digest) {
        if (std::optional<QString> digest = parseSha256(*info.digest))
            co_return *digest;
    }
    if (!info.checksumUri)
        throw FormatError(QStringLiteral("A release não publicou a verificação SHA-256."));
    const QString text = co_await transport->getText(*info.checksumUri);
    const std::optional<QString> digest = parseChecksum(text);
    if (!digest)
        throw FormatError(QStringLiteral("Arquivo SHA-256 inválido."));
    co_return *digest;
}

QCoro::Task<bool> AppUpdateService::downloadAndLaunch(AppUpdateInfo info) {
    // Refused while busy. It returns true only after launchInstaller has returned. Progress
    // restarts from the feed's size.
    if (isBusy())
        co_return false;
    errorMessage_.reset();
    receivedBytes_ = 0;
    totalBytes_ = info.size;
    notifiedProgress_ = 0;
    state_ = AppUpdateState::downloading;
    notify();

    QPointer<AppUpdateService> self(this);
    // A copy, so the frame keeps its own transport and functions for every later wait.
    const AppUpdateCollaborators collaborators = collaborators_;
    QString target;
    std::exception_ptr failure;
    try {
        const QString updates = collaborators.updatesDirectory();
        if (updates.isEmpty())
            throw std::runtime_error("no updates folder");
        // The folder name comes from safeSegment, so it stays one level below updates.
        const QString versionFolder = updates + QLatin1Char('/') + safeSegment(info.version);
        // Parent first, then the version folder. Both must pass before the ancestor check and
        // before any byte is written.
        preparePrivateFolder(updates);
        preparePrivateFolder(versionFolder);
        if (!platform::ancestorsClosedToOthers(updates))
            throw std::runtime_error("a folder above the updates folder is open to other users");
        // Fixed file name, whatever the asset is called in the feed.
        target = versionFolder + QStringLiteral("/VYN-Core-Setup.exe");

        // The callback is built before the wait: GCC 12 destroys a temporary closure of a co_await operand
        // twice, which here released the updater's weak reference one time too many.
        AppUpdateTransport::Progress progress = [self](qint64 received, qint64 total) {
            if (self)
                self->setDownloadProgress(received, total);
        };
        co_await collaborators.transport->download(info.downloadUri, target, info.size, progress);
        if (!self)
            throw std::runtime_error("the updater was destroyed");
        // Only reached with self still alive, so this member write is guarded.
        state_ = AppUpdateState::verifying;
        notify();

        const QString expected = co_await expectedDigest(info, collaborators.transport);
        // The file proved is held open until it has been started: the digest, the signature and the start
        // all see the same file.
        auto pinned = std::make_shared<std::optional<platform::PinnedFile>>(platform::PinnedFile::open(target));
        // An installer that cannot be opened fails before any hashing.
        if (!*pinned)
            throw std::runtime_error("cannot read the installer");
        // Started before the wait, for the reason given above.
        QFuture<QString> hashing = QtConcurrent::run([pinned] { return (*pinned)->sha256(); });
        // The hash is computed on a worker thread, so the event loop keeps running meanwhile.
        const QString actual = co_await hashing;
        if (!self)
            throw std::runtime_error("the updater was destroyed");
        if (actual != expected)
            throw FormatError(QStringLiteral("A assinatura SHA-256 do instalador não confere."));

        co_await collaborators.verifyInstallerAuthenticity(target);
        if (!self)
            throw std::runtime_error("the updater was destroyed");
        // After the signature check, the file at the target must still be the one that was pinned;
        // otherwise nothing is launched.
        if (!(*pinned)->isUnchangedAt(target))
            throw std::runtime_error("the installer changed after it was proved");
        state_ = AppUpdateState::launchingInstaller;
        notify();
        // Launched with an absolute native path. The pinned handle is released only when the frame
        // ends after this call.
        collaborators.launchInstaller(QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()),
                                      appInstallerArguments());
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // On any failure the installer is removed, even if the service is gone. After a successful
    // launch the file is kept.
    if (!target.isEmpty() && (QFileInfo::exists(target) || QFileInfo(target).isSymLink()))
        QFile::remove(target);
    // If the service was destroyed, the call ends quietly without touching members.
    if (!self)
        co_return false;
    errorMessage_ = friendlyError(failure);
    state_ = AppUpdateState::error;
    notify();
    co_return false;
}

} // namespace vyn
