/*
 * Checks how AppUpdateService decides whether a feed offers an update, using a scripted transport
 * and an injected running version in place of the network and the build. The helper `check`
 * registers one feed text under the default releases address, runs a single check to completion
 * and gathers the returned offer, the service's state, error, reported version and feed request
 * count into one record. Table tests pin down version ordering and which release in a feed is
 * offered. Further tests cover parse and transport failures, the fields copied into an offer, a
 * check made while a download is held, how often progress is notified, and a check that ends after
 * dispose or destruction.
 */
#include "services/update/app_update_test_support.h"
#include "support/run_task.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vyn;
using namespace vyn::test;

namespace {

// The address comes from default settings so the scripted text answers exactly the URL that a
// service built with `AppUpdateSettings{}` requests; a service built with other settings would not
// find it.
const QString feedAddress = AppUpdateSettings{}.releasesUri.toString();

// Snapshot of one finished check: the offer returned, plus the service's state, error, current
// version and the transport's text request count, all read after the task completes.
struct Checked {
    std::optional<AppUpdateInfo> result;
    AppUpdateState state;
    std::optional<QString> error;
    QString currentVersion;
    int requests;
};

// Each call builds its own transport and service, so request counts and state never carry over
// between table rows; `runTask` drives `checkForUpdates` to completion before anything is read.
Checked check(const QString &running, const QString &feed) {
    auto transport = std::make_shared<ScriptedTransport>();
    transport->texts.insert(feedAddress, feed);
    AppUpdateCollaborators collaborators;
    collaborators.transport = transport;
    // Replaces the version the service believes it runs, so a row can pass any string, including
    // ones that do not parse.
    collaborators.platformVersion = [running] {
        return running;
    };
    AppUpdateService service(AppUpdateSettings{}, collaborators);
    std::optional<AppUpdateInfo> result = runTask(service.checkForUpdates());
    return {result, service.state(), service.errorMessage(), service.currentVersion(),
            transport->textRequests};
}

struct VersionCase {
    const char *running;
    const char *released;
    bool newer;
};

TEST(AppUpdateVersions, ReleaseIsOfferedOnlyWhenNewer) {
    const VersionCase table[] = {
        {"1.4.1-beta.3", "1.4.1-rc.1", true},
        {"1.4.1-rc.1", "1.4.1-beta.3", false},
        {"1.4.0-alpha.9", "1.4.0-alpha.10", true},
        {"1.4.0-alpha.10", "1.4.0-alpha.9", false},
        {"1.4.0-alpha", "1.4.0-alpha.1", true},
        {"1.4.0-alpha.1", "1.4.0-alpha", false},
        {"1.4.0-alpha.1", "1.4.0-alpha.beta", true},
        {"1.4.0-alpha.9", "1.4.0-alpha.0x10", true},
        {"1.4.0", "v1.4.0", false},
        {"v1.4.0", "V1.4.1", true},
        {"1.4.0", "1.4.0+build.7", false},
        {"1.4.0-rc.1", "1.4.0", true},
        {"1.4.0", "1.4.0-rc.1", false},
        {"1.9.0", "1.10.0", true},
        {"2.0.0", "10.0.0", true},
        {"1.4.0", "1.4", false},
        {"1.4.0", "release-5", false},
        {"1.4.0", "1.5.0.1", false},
    };
    for (const VersionCase &row : table) {
        SCOPED_TRACE(std::string(row.running) + " vs " + row.released);
        // Each row feeds a single release, so the outcome depends only on comparing the two
        // strings.
        const Checked checked =
            check(QString::fromUtf8(row.running), feedText({release(QString::fromUtf8(row.released))}));
        EXPECT_EQ(checked.state, row.newer ? AppUpdateState::available : AppUpdateState::upToDate);
        EXPECT_EQ(checked.result.has_value(), row.newer);
        // A released version that cannot be used is passed over rather than reported, so no row
        // ends in error.
        EXPECT_FALSE(checked.error.has_value());
    }
}

// The running "v1.4" loses its leading v (currentVersion reads "1.4") and then fails to parse. The
// check stops in error before the feed is fetched, so the transport counts zero requests even
// though the feed offers 2.0.0.
TEST(AppUpdateCheck, RunningVersionThatDoesNotParseFailsBeforeAnyRequest) {
    const Checked checked = check(QStringLiteral("v1.4"), feedText({release(QStringLiteral("2.0.0"))}));
    EXPECT_EQ(checked.state, AppUpdateState::error);
    EXPECT_EQ(checked.error, QStringLiteral("Versão inválida: 1.4"));
    EXPECT_EQ(checked.currentVersion, QStringLiteral("1.4"));
    EXPECT_EQ(checked.requests, 0);
}

// No platformVersion is set, so the service reports the compile-time VYN_VERSION. An empty array
// offers nothing and ends upToDate rather than in error.
TEST(AppUpdateCheck, CompiledVersionIsTheDefaultRunningVersion) {
    auto transport = std::make_shared<ScriptedTransport>();
    transport->texts.insert(feedAddress, QStringLiteral("[]"));
    AppUpdateCollaborators collaborators;
    collaborators.transport = transport;
    AppUpdateService service(AppUpdateSettings{}, collaborators);
    EXPECT_EQ(runTask(service.checkForUpdates()), std::nullopt);
    EXPECT_EQ(service.currentVersion(), QStringLiteral(VYN_VERSION));
    EXPECT_EQ(service.state(), AppUpdateState::upToDate);
}

TEST(AppUpdateCheck, FeedThatIsNotAnArrayOrNotJson) {
    // Valid JSON that is an object, not an array, gets the service's own message.
    Checked checked = check(QStringLiteral("1.0.0"), QStringLiteral(R"({"message":"Not Found"})"));
    EXPECT_EQ(checked.state, AppUpdateState::error);
    EXPECT_EQ(checked.error, QStringLiteral("Feed de atualização inválido."));

    const QString broken = QStringLiteral("[{\"tag_name\": ");
    QJsonParseError expected;
    // The expected text comes from Qt's own parser on the same bytes, so the test follows Qt's
    // wording rather than fixing it.
    QJsonDocument::fromJson(broken.toUtf8(), &expected);
    checked = check(QStringLiteral("1.0.0"), broken);
    EXPECT_EQ(checked.state, AppUpdateState::error);
    EXPECT_EQ(checked.error, expected.errorString());
    EXPECT_FALSE(checked.error->isEmpty());
}

// No text is registered for the feed address, and the expected error is the HTTP 404 status
// message, not a JSON parse message.
TEST(AppUpdateCheck, FeedStatusFailureKeepsItsOwnMessage) {
    auto transport = std::make_shared<ScriptedTransport>();
    AppUpdateCollaborators collaborators;
    collaborators.transport = transport;
    collaborators.platformVersion = [] {
        return QStringLiteral("1.0.0");
    };
    AppUpdateService service(AppUpdateSettings{}, collaborators);
    EXPECT_EQ(runTask(service.checkForUpdates()), std::nullopt);
    EXPECT_EQ(service.state(), AppUpdateState::error);
    EXPECT_EQ(service.errorMessage(), QStringLiteral("Servidor respondeu com HTTP 404."));
}

TEST(AppUpdateCheck, OfferedReleaseCarriesItsFields) {
    // Tag " v1.5.0 " is trimmed for `tag` and also loses the v for `version`. The digest string is
    // not a readable SHA-256, yet the release is still offered because the ".sha256" asset, whose
    // name differs from the installer only in case plus the suffix, supplies `checksumUri`.
    QJsonObject newest =
        release(QStringLiteral(" v1.5.0 "),
                {asset(QStringLiteral("VYN-Core-1.5.0-Setup.exe"),
                       assetUrl(QStringLiteral("v1.5.0"), QStringLiteral("VYN-Core-1.5.0-Setup.exe")),
                       QStringLiteral("SHA256:nothing here"), QStringLiteral("123456")),
                 asset(QStringLiteral("vyn-core-1.5.0-setup.EXE.sha256"),
                       QStringLiteral("https://objects.githubusercontent.com/x/sum"))});
    // A body of only blanks is replaced by the default notes text checked below.
    newest.insert(QStringLiteral("body"), QStringLiteral("   "));
    newest.insert(QStringLiteral("html_url"),
                  QStringLiteral("https://github.com/Tarnwelsk36/vyn-core/releases/tag/v1.5.0"));
    const Checked checked = check(QStringLiteral("1.4.0"), feedText({newest}));
    ASSERT_TRUE(checked.result.has_value());
    const AppUpdateInfo &info = *checked.result;
    EXPECT_EQ(info.version, QStringLiteral("1.5.0"));
    EXPECT_EQ(info.tag, QStringLiteral("v1.5.0"));
    EXPECT_EQ(info.notes, QStringLiteral("Melhorias e correções desta versão."));
    EXPECT_EQ(info.pageUri,
              QUrl(QStringLiteral("https://github.com/Tarnwelsk36/vyn-core/releases/tag/v1.5.0")));
    // Only the path is compared; the download address keeps the owner, tag and asset name as
    // given.
    EXPECT_EQ(info.downloadUri.path(), QStringLiteral("/Tarnwelsk36/vyn-core/releases/download/v1.5.0/"
                                                      "VYN-Core-1.5.0-Setup.exe"));
    EXPECT_EQ(info.size, 123456);
    EXPECT_EQ(info.digest, QStringLiteral("SHA256:nothing here"));
    EXPECT_EQ(info.checksumUri, QUrl(QStringLiteral("https://objects.githubusercontent.com/x/sum")));
}

// ----- which release a feed offers

struct SelectionCase {
    // Used only as the SCOPED_TRACE label.
    const char *name;
    QString running;
    QJsonArray feed;
    QString offered; // empty: none
};

// Builds a download address under the release tag on the trusted asset host, so a row using it
// fails only for the reason it names.
QString tagged(const QString &tag, const QString &name) {
    return assetUrl(tag, name);
}

// Adds a plain 1.1.0 behind the 2.0.0 candidate. A rejected candidate then shows up as an offer of
// 1.1.0 instead of upToDate, which would not tell rejection apart from "nothing newer".
QJsonArray withFallback(const QJsonObject &candidate) {
    return {candidate, release(QStringLiteral("1.1.0"))};
}

QJsonObject oneAsset(const QString &tag, const QJsonArray &assets) {
    return release(tag, assets);
}

// Rows cover drafts, prereleases (offered only when the running version is itself a prerelease),
// sorting regardless of feed order, malformed entries, installer naming, the host, scheme and
// user-info rules for the installer and release page, and integrity. The release is offered when
// it has a readable SHA-256 digest in any case, with or without prefix, or a checksum asset on a
// trusted host.
std::vector<SelectionCase> selectionCases() {
    const QString v2 = QStringLiteral("2.0.0");
    const QString setup = QStringLiteral("vyn-core-setup.exe");
    // 64 uppercase hex characters with no algorithm prefix, the length of a hex SHA-256 digest.
    const QString plainDigest = QString(64, QLatin1Char('B'));
    // An html_url outside the trusted hosts rejects the whole release, even though its installer
    // would pass.
    QJsonObject untrustedPage = release(v2);
    untrustedPage.insert(QStringLiteral("html_url"), QStringLiteral("https://example.com/release"));
    // A release without tag_name, and one whose assets field is an object, are skipped without
    // failing the check.
    QJsonObject tagMissing = release(v2);
    tagMissing.remove(QStringLiteral("tag_name"));
    QJsonObject assetsNotArray = release(v2);
    assetsNotArray.insert(QStringLiteral("assets"), QJsonObject{});
    return {
        {"draft newest", QStringLiteral("1.0.0"), withFallback(release(v2, {}, true)),
         QStringLiteral("1.1.0")},
        {"prerelease for a release version", QStringLiteral("1.0.0"),
         withFallback(release(QStringLiteral("2.0.0-rc.1"), {}, false, true)), QStringLiteral("1.1.0")},
        {"prerelease for a prerelease version",
         QStringLiteral("1.4.0-beta.2"),
         {release(QStringLiteral("1.4.0"), {}, true), release(QStringLiteral("1.4.0-rc.1"), {}, false, true),
          release(QStringLiteral("1.3.0"))},
         QStringLiteral("1.4.0-rc.1")},
        {"newest first whatever the feed order",
         QStringLiteral("1.0.0"),
         {release(QStringLiteral("1.2.0")), release(QStringLiteral("1.10.0")),
          release(QStringLiteral("1.9.0"))},
         QStringLiteral("1.10.0")},
        {"older only", QStringLiteral("3.0.0"), {release(v2)}, QString()},
        {"not an object", QStringLiteral("1.0.0"), {QJsonValue(5), QStringLiteral("x"), release(v2)}, v2},
        {"no tag", QStringLiteral("1.0.0"), withFallback(tagMissing), QStringLiteral("1.1.0")},
        {"assets not an array", QStringLiteral("1.0.0"), withFallback(assetsNotArray),
         QStringLiteral("1.1.0")},
        {"installer named loosely",
         QStringLiteral("1.0.0"),
         {oneAsset(v2,
                   {asset(QStringLiteral("notes.txt"), tagged(v2, QStringLiteral("notes.txt")), someDigest),
                    asset(QStringLiteral("VYN-Core-2.0.0-Setup.exe"), tagged(v2, QStringLiteral("x.exe")),
                          someDigest)})},
         v2},
        {"only a zip", QStringLiteral("1.0.0"),
         withFallback(oneAsset(v2, {asset(QStringLiteral("vyn-core-setup.zip"),
                                          tagged(v2, QStringLiteral("vyn-core-setup.zip")), someDigest)})),
         QStringLiteral("1.1.0")},
        {"exe without setup", QStringLiteral("1.0.0"),
         withFallback(oneAsset(
             v2, {asset(QStringLiteral("vyn-core.exe"), tagged(v2, QStringLiteral("a.exe")), someDigest)})),
         QStringLiteral("1.1.0")},
        {"installer on an untrusted host", QStringLiteral("1.0.0"),
         withFallback(oneAsset(
             v2, {asset(setup, QStringLiteral("https://example.com/vyn-core-setup.exe"), someDigest)})),
         QStringLiteral("1.1.0")},
        {"installer over http", QStringLiteral("1.0.0"),
         withFallback(oneAsset(
             v2,
             {asset(setup, QStringLiteral("http://github.com/Tarnwelsk36/vyn-core/setup.exe"), someDigest)})),
         QStringLiteral("1.1.0")},
        {"installer address with user information", QStringLiteral("1.0.0"),
         withFallback(oneAsset(
             v2,
             {asset(setup, QStringLiteral("https://user:pw@github.com/vyn-core-setup.exe"), someDigest)})),
         QStringLiteral("1.1.0")},
        {"installer on a host that only ends like the asset domain", QStringLiteral("1.0.0"),
         withFallback(oneAsset(
             v2, {asset(setup, QStringLiteral("https://evilgithubusercontent.com/vyn-core-setup.exe"),
                        someDigest)})),
         QStringLiteral("1.1.0")},
        {"installer on a subdomain of the asset domain",
         QStringLiteral("1.0.0"),
         {oneAsset(v2, {asset(setup, QStringLiteral("https://a.b.GitHubUserContent.com/vyn-core-setup.exe"),
                              someDigest)})},
         v2},
        {"release page untrusted", QStringLiteral("1.0.0"), withFallback(untrustedPage),
         QStringLiteral("1.1.0")},
        {"no digest and no checksum", QStringLiteral("1.0.0"),
         withFallback(oneAsset(v2, {asset(setup, tagged(v2, setup))})), QStringLiteral("1.1.0")},
        {"unreadable digest and no checksum", QStringLiteral("1.0.0"),
         withFallback(oneAsset(v2, {asset(setup, tagged(v2, setup), QStringLiteral("md5:1234"))})),
         QStringLiteral("1.1.0")},
        {"digest in upper case without prefix",
         QStringLiteral("1.0.0"),
         {oneAsset(v2, {asset(setup, tagged(v2, setup), plainDigest)})},
         v2},
        {"no digest but a trusted checksum",
         QStringLiteral("1.0.0"),
         {oneAsset(v2, {asset(setup, tagged(v2, setup)), asset(QStringLiteral("VYN-CORE-SETUP.EXE.sha256"),
                                                               tagged(v2, QStringLiteral("sum")))})},
         v2},
        {"no digest and an untrusted checksum", QStringLiteral("1.0.0"),
         withFallback(
             oneAsset(v2, {asset(setup, tagged(v2, setup)), asset(QString(setup + QStringLiteral(".sha256")),
                                                                  QStringLiteral("https://example.com/s"))})),
         QStringLiteral("1.1.0")},
    };
}

// Every row must finish without error; a rejected candidate is dropped quietly, never turned into
// a failed check.
TEST(AppUpdateSelection, FeedOffersTheNewestAcceptableRelease) {
    for (const SelectionCase &row : selectionCases()) {
        SCOPED_TRACE(row.name);
        const Checked checked = check(row.running, feedText(row.feed));
        EXPECT_FALSE(checked.error.has_value()) << checked.error.value_or(QString()).toStdString();
        // An empty `offered` means the feed holds nothing acceptable and newer, so the check must
        // end upToDate.
        if (row.offered.isEmpty()) {
            EXPECT_EQ(checked.state, AppUpdateState::upToDate);
            EXPECT_FALSE(checked.result.has_value());
        } else {
            EXPECT_EQ(checked.state, AppUpdateState::available);
            ASSERT_TRUE(checked.result.has_value());
            EXPECT_EQ(checked.result->version, row.offered);
        }
    }
}

// "v2.0.0" and "2.0.0" compare equal, and the earlier entry wins, so sorting by version keeps feed
// order among equals.
TEST(AppUpdateSelection, EqualVersionsKeepTheFeedOrder) {
    QJsonObject first = release(QStringLiteral("v2.0.0"));
    first.insert(QStringLiteral("body"), QStringLiteral("primeira"));
    QJsonObject second = release(QStringLiteral("2.0.0"));
    second.insert(QStringLiteral("body"), QStringLiteral("segunda"));
    const Checked checked =
        check(QStringLiteral("1.0.0"), feedText({release(QStringLiteral("1.5.0")), first, second}));
    ASSERT_TRUE(checked.result.has_value());
    EXPECT_EQ(checked.result->notes, QStringLiteral("primeira"));
}

// ----- busy rules and disposal

TEST(AppUpdateService, CheckWhileBusyReturnsTheCurrentOfferWithoutARequest) {
    auto transport = std::make_shared<ScriptedTransport>();
    transport->texts.insert(feedAddress, feedText({release(QStringLiteral("2.0.0"))}));
    AppUpdateCollaborators collaborators;
    collaborators.transport = transport;
    collaborators.platformVersion = [] {
        return QStringLiteral("1.0.0");
    };
    AppUpdateService service(AppUpdateSettings{}, collaborators);

    runTask(service.checkForUpdates());
    ASSERT_TRUE(service.availableUpdate().has_value());
    // From here the transport holds every request until `open()`, so the download started next
    // stays pending while the test probes the service.
    transport->holdRequests = true;

    // A download is held; a check and a second download during it change nothing.
    auto download = service.downloadAndLaunch(*service.availableUpdate());
    EXPECT_EQ(service.state(), AppUpdateState::downloading);
    const int requests = transport->textRequests;
    // While downloading, a check answers with the current offer and does not fetch the feed; the
    // unchanged request count proves no request was made.
    const std::optional<AppUpdateInfo> during = runTask(service.checkForUpdates());
    ASSERT_TRUE(during.has_value());
    EXPECT_EQ(during->version, QStringLiteral("2.0.0"));
    EXPECT_EQ(transport->textRequests, requests);
    // The answer is a copy: the service still holds the whole offer.
    ASSERT_TRUE(service.availableUpdate().has_value());
    EXPECT_EQ(service.availableUpdate()->version, QStringLiteral("2.0.0"));
    EXPECT_EQ(service.availableUpdate()->downloadUri, during->downloadUri);
    // A second download while one is pending is refused at once with false and never reaches the
    // transport, so `downloads` stays 1 and the state stays downloading.
    EXPECT_FALSE(runTask(service.downloadAndLaunch(*during)));
    EXPECT_EQ(transport->downloads, 1);
    EXPECT_EQ(service.state(), AppUpdateState::downloading);
    // Releasing the held download lets it finish; it returns false and moves the service to error.
    transport->open();
    EXPECT_FALSE(runTask(std::move(download)));
    // The failed download keeps the offer so the user can retry.
    EXPECT_EQ(service.state(), AppUpdateState::error);
    EXPECT_TRUE(service.availableUpdate().has_value());
}

// Progress notifications: one per half percent, measured from the last one sent, so that many small chunks
// still move the bar; none without a known total.
TEST(AppUpdateService, ProgressIsNotifiedEveryHalfPercent) {
    // Runs twice: with the size known (1000) progress is checked step by step, and with size 0 no
    // progress notification may be sent at all.
    for (const bool knownTotal : {true, false}) {
        SCOPED_TRACE(knownTotal ? "known total" : "no total");
        QTemporaryDir folder;
        auto transport = std::make_shared<ScriptedTransport>();
        // 1000 bytes in 1000 chunks add 0.1% each, so notifications must be batched. Half-percent
        // steps give about 200, plus the final one, hence the bounds of 150 to 201 below.
        transport->installer = QByteArray(1000, 'x');
        transport->chunks = 1000;
        transport->knownTotal = knownTotal;
        AppUpdateCollaborators collaborators;
        collaborators.transport = transport;
        // The installer is written under the temporary folder, which is removed when `folder`
        // leaves the loop body.
        collaborators.updatesDirectory = [&folder]() -> QString {
            return folder.path();
        };
        AppUpdateService service(AppUpdateSettings{}, collaborators);
        std::vector<double> progress;
        // Counts only notifications sent while downloading with bytes received; `value_or(-1)`
        // turns a missing progress value into a visible failure.
        QObject::connect(&service, &AppUpdateService::changed, [&] {
            if (service.state() == AppUpdateState::downloading && service.receivedBytes() > 0)
                progress.push_back(service.downloadProgress().value_or(-1));
        });
        AppUpdateInfo info;
        info.version = QStringLiteral("2.0.0");
        info.size = knownTotal ? 1000 : 0;
        // The digest is computed from the served bytes, so the download matches the offer's
        // digest.
        info.digest = QString::fromLatin1(
            QCryptographicHash::hash(transport->installer, QCryptographicHash::Sha256).toHex());
        runTask(service.downloadAndLaunch(info));
        if (!knownTotal) {
            EXPECT_TRUE(progress.empty());
            continue;
        }
        ASSERT_GE(progress.size(), 150u);
        EXPECT_LE(progress.size(), 201u);
        // Every step is at least half a percent, but the last one, sent when the count reaches the total.
        for (std::size_t i = 1; i + 1 < progress.size(); ++i)
            EXPECT_GE(progress[i] - progress[i - 1], 0.005 - 1e-9) << i;
        // The final notification is exactly 1.0 once 1000 of 1000 bytes have arrived, even when
        // that step is under half a percent.
        EXPECT_EQ(progress.back(), 1.0);
        EXPECT_EQ(service.receivedBytes(), 1000);
        EXPECT_EQ(service.totalBytes(), 1000);
    }
}

TEST(AppUpdateService, NoNotificationAfterDispose) {
    auto transport = std::make_shared<ScriptedTransport>();
    transport->texts.insert(feedAddress, feedText({release(QStringLiteral("2.0.0"))}));
    transport->holdRequests = true;
    AppUpdateCollaborators collaborators;
    collaborators.transport = transport;
    collaborators.platformVersion = [] {
        return QStringLiteral("1.0.0");
    };
    AppUpdateService service(AppUpdateSettings{}, collaborators);
    int notifications = 0;
    QObject::connect(&service, &AppUpdateService::changed, [&notifications] { ++notifications; });

    // Starting the check emits one changed signal before the held request is answered.
    auto check = service.checkForUpdates();
    EXPECT_EQ(notifications, 1);
    // After dispose the pending check still completes and updates state to available, but no
    // further changed signal is emitted.
    service.dispose();
    transport->open();
    const std::optional<AppUpdateInfo> result = runTask(std::move(check));
    EXPECT_TRUE(result.has_value());
    EXPECT_EQ(service.state(), AppUpdateState::available);
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(service.isDisposed());
}

TEST(AppUpdateService, DestroyedDuringACheckEndsQuietly) {
    auto transport = std::make_shared<ScriptedTransport>();
    transport->texts.insert(feedAddress, feedText({release(QStringLiteral("2.0.0"))}));
    transport->holdRequests = true;
    AppUpdateCollaborators collaborators;
    collaborators.transport = transport;
    collaborators.platformVersion = [] {
        return QStringLiteral("1.0.0");
    };
    auto service = std::make_unique<AppUpdateService>(AppUpdateSettings{}, collaborators);
    auto check = service->checkForUpdates();
    // The service is destroyed while its request is held. Once the transport lets it through, the
    // task still completes and yields no offer.
    service.reset();
    transport->open();
    EXPECT_EQ(runTask(std::move(check)), std::nullopt);
}

} // namespace
