/*
 * Drives the shell's update prompts end to end against a loopback HTTPS server that serves a JSON
 * release feed and a 300000-byte installer. UpdateFeed builds the feed entries, routes them and
 * fills the rig's update settings and collaborators. The shell's updater then reads the feed and
 * downloads over its real transport, while the test records the authenticity proof, installed
 * version, updates folder and installer start. PromptRig serves and configures the feed before it
 * shows the shell, so the automatic check is answered from that feed, and it records the exit code
 * instead of leaving. HoldingTransport can hold feed reads to keep the service checking, and the
 * tests read states, notices, dialog contents and request counts.
 */
#include "domain/errors.h"
#include "features/shell/shell_top_bar.h"
#include "features/shell/shell_update_prompts.h"
#include "support/recording_link_opener.h"
#include "shell_test_rig.h"
#include "support/test_tls.h"
#include "widgets/vyn_dialog.h"
#include "widgets/vyn_notification.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vyn {
namespace {

using test::LoopbackHttpServer;
using test::LoopbackReply;
using test::ShellRig;

// Generated on first call and shared by every feed of the run, so each server and the extra CA
// setting use one certificate set.
const test::TestCertificates &certificates() {
    static const test::TestCertificates generated = test::generateTestCertificates();
    return generated;
}

// The real transport, with feed requests that can be held until the test lets them go.
class HoldingTransport : public AppUpdateTransport {
public:
    explicit HoldingTransport(AppUpdateSettings settings)
        : inner_(std::move(settings)) {}

    // Holding only affects getText calls that start afterwards; a call already past the check runs
    // on.
    void hold() { *held_ = true; }
    // The flag is cleared before the emit, so a read starting during the emit goes straight
    // through; every getText waiting on readyRead resumes from this one signal.
    void release() {
        *held_ = false;
        Q_EMIT gate_->readyRead();
    }

    QCoro::Task<QString> getText(QUrl address) const override {
        if (*held_) {
            // The coroutine keeps its own copy of the gate, so the buffer it waits on lives across
            // the suspension.
            const std::shared_ptr<QBuffer> gate = gate_;
            co_await qCoro(gate.get(), &QIODevice::readyRead);
        }
        co_return co_await inner_.getText(address);
    }
    // Downloads are never held; they pass to the inner transport as they are.
    QCoro::Task<void> download(QUrl address, QString targetFile, qint64 expectedSize,
                               Progress progress) const override {
        return inner_.download(std::move(address), std::move(targetFile), expectedSize, std::move(progress));
    }

private:
    IoAppUpdateTransport inner_;
    std::shared_ptr<QBuffer> gate_ = std::make_shared<QBuffer>();
    std::shared_ptr<bool> held_ = std::make_shared<bool>(false);
};

// A loopback release feed over TLS that the shell's updater reads through its real transport; the installer
// proof and start are the test's.
struct UpdateFeed {
    LoopbackHttpServer server{certificates()};
    QTemporaryDir updates;
    // 300000 bytes of 'v'; its hex SHA-256, kept in digest, is what a matching feed entry
    // advertises.
    QByteArray installer = QByteArray(300000, 'v');
    QString digest;
    // Count of authenticity proofs and list of started programs, read by the tests after an
    // install.
    int verifications = 0;
    QStringList launched;
    // Set false to make the proof throw the FormatError below.
    bool signatureValid = true;
    std::shared_ptr<HoldingTransport> transport;

    UpdateFeed() {
        server.start();
        digest = QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
        server.route("/setup.exe", LoopbackReply::ok(installer, "application/octet-stream"));
    }

    // Builds one feed entry whose single asset points at /setup.exe with the installer's size and
    // a sha256: digest; the body falls back to Correções de followed by the tag when no notes are
    // given.
    QJsonObject release(const QString &tag, const QString &installerDigest, const QString &notes = {}) const {
        QJsonObject asset;
        asset.insert("name", "vyn-core-setup.exe");
        asset.insert("browser_download_url", server.url("/setup.exe").toString());
        asset.insert("size", installer.size());
        asset.insert("digest", QString("sha256:" + installerDigest));
        QJsonObject release;
        release.insert("tag_name", tag);
        release.insert("html_url", server.url("/releases/tag/" + tag).toString());
        release.insert("body", notes.isEmpty() ? QString("Correções de " + tag) : notes);
        release.insert("draft", false);
        release.insert("prerelease", false);
        release.insert("assets", QJsonArray{asset});
        return release;
    }

    void serveFeed(const QJsonArray &releases) {
        server.route("/feed", LoopbackReply::ok(QJsonDocument(releases).toJson(QJsonDocument::Compact),
                                                "application/json"));
    }

    // Counts only /feed requests, each match adding one through the bool to int conversion, so
    // installer downloads are left out.
    int feedRequests() const {
        int count = 0;
        for (const test::LoopbackRequest &request : server.requests())
            count += request.target == "/feed";
        return count;
    }

    // Must run before the rig shows the shell, since it fills rig.options; the settings are taken
    // by value into the HoldingTransport made here, so later edits to them do not reach it.
    void configure(ShellRig &rig) {
        AppUpdateSettings &settings = rig.options.updateSettings;
        settings.releasesUri = server.url("/feed");
        // Only the loopback host is listed, and the test CA is added so the loopback server's
        // certificate can be verified.
        settings.trustedHosts = {QStringLiteral("127.0.0.1")};
        settings.trustedHostDomain.clear();
        settings.extraCaCertificates = {certificates().caCertificate};
        // No request here runs into a limit: a busy machine may hold the event loop for seconds.
        settings.connectTimeout = 10min;
        settings.sendTimeout = 10min;
        settings.idleTimeout = 10min;
        AppUpdateCollaborators &collaborators = rig.options.updateCollaborators;
        transport = std::make_shared<HoldingTransport>(settings);
        collaborators.transport = transport;
        // Reports 1.4.0 as installed, so a v1.4.0 entry counts as nothing newer and v1.5.0 as an
        // update.
        collaborators.platformVersion = [] {
            return QStringLiteral("1.4.0");
        };
        collaborators.updatesDirectory = [this] {
            return updates.path();
        };
        // Counts every proof and, while signatureValid is false, fails it by throwing FormatError
        // with a Portuguese message.
        collaborators.verifyInstallerAuthenticity = [this](QString) -> QCoro::Task<void> {
            ++verifications;
            if (!signatureValid)
                throw FormatError(
                    QStringLiteral("O instalador não possui uma assinatura Authenticode válida."));
            co_return;
        };
        // Records the program path only; its arguments are ignored and nothing is started.
        collaborators.launchInstaller = [this](QString program, QStringList) {
            launched.append(program);
        };
    }
};

// Finds a descendant of root by object name, nullptr when there is none.
template <typename T> T *child(QWidget &root, const char *key) {
    return root.findChild<T *>(QString::fromLatin1(key));
}

// The notification host's current message; empty means no notice is showing.
QString notice(VynCoreShell &shell) {
    return VynNotificationHost::of(&shell)->currentMessage();
}

// A shell opened on the analyzer (no boot screen), its automatic check already answered.
struct PromptRig {
    // The feed is held by reference and must outlive the rig.
    UpdateFeed &feed_;
    ShellRig rig;
    std::optional<int> exitCode;

    explicit PromptRig(UpdateFeed &feed, std::optional<QJsonArray> releases = std::nullopt)
        : feed_(feed) {
        if (releases)
            feed.serveFeed(*releases);
        feed.configure(rig);
        // Records the exit code in place of leaving the program, so a test can wait on it.
        rig.options.exitProgram = [this](int code) {
            exitCode = code;
        };
        rig.show(false, true);
    }

    UpdateFeed &feed() { return feed_; }
    VynCoreShell &shell() { return *rig.shell; }
    AppUpdateService &service() { return *rig.shell->updateService(); }

    bool waitForState(AppUpdateState state) {
        return test::waitUntil([&] { return service().state() == state; });
    }
    // True once a dialog exists and is open; after a dialog closes, updateDialog returns nullptr,
    // as the tests check.
    bool waitForDialog() {
        return test::waitUntil([&] { return shell().updateDialog() && shell().updateDialog()->isOpen(); });
    }
    QAbstractButton *button(const char *key) { return child<QAbstractButton>(shell(), key); }
};

// One entry equal to the installed 1.4.0.
QJsonArray nothingNewer(const UpdateFeed &feed) {
    return {feed.release("v1.4.0", feed.digest)};
}

TEST(ShellUpdatePromptTest, ManualCheckWithNothingNewerSaysSoAndTheAutomaticOneStaysSilent) {
    UpdateFeed feed;
    PromptRig prompts(feed, nothingNewer(feed));
    // The automatic check made exactly one request and showed no notice; the manual click below
    // makes the second.
    ASSERT_TRUE(prompts.waitForState(AppUpdateState::upToDate));
    EXPECT_EQ(prompts.feed().feedRequests(), 1);
    EXPECT_TRUE(notice(prompts.shell()).isEmpty());
    QAbstractButton *check = prompts.button("check-app-updates");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->toolTip(), QStringLiteral("Verificar atualizações"));
    check->click();
    ASSERT_TRUE(test::waitUntil([&] { return !notice(prompts.shell()).isEmpty(); }));
    EXPECT_EQ(notice(prompts.shell()), QStringLiteral("Você já está usando a versão mais recente."));
    EXPECT_EQ(prompts.feed().feedRequests(), 2);
    EXPECT_EQ(prompts.shell().updateDialog(), nullptr);
}

TEST(ShellUpdatePromptTest, FailedChecksShowInTheTopBarAndOnlyTheManualOneNotifies) {
    UpdateFeed feed;
    feed.server.route("/feed", LoopbackReply::status(503, "{}"));
    PromptRig prompts(feed);
    ASSERT_TRUE(prompts.waitForState(AppUpdateState::error));
    // Pending events are drained so a notice from the failed automatic check would already be
    // visible here.
    test::drainEvents();
    EXPECT_TRUE(notice(prompts.shell()).isEmpty());
    QAbstractButton *retry = prompts.button("check-app-updates");
    ASSERT_NE(retry, nullptr);
    // The failure moves into the top bar button's tooltip, which offers a retry.
    EXPECT_EQ(retry->toolTip(), QStringLiteral("Falha na atualização. Tentar novamente"));
    retry->click();
    ASSERT_TRUE(test::waitUntil([&] { return !notice(prompts.shell()).isEmpty(); }));
    EXPECT_EQ(notice(prompts.shell()), QStringLiteral("Servidor respondeu com HTTP 503."));
}

TEST(ShellUpdatePromptTest, LaterKeepsTheReleaseOnTheTopBarAndReopensWithoutANewCheck) {
    UpdateFeed feed;
    PromptRig prompts(feed, QJsonArray{feed.release("v1.5.0", feed.digest)});
    ASSERT_TRUE(prompts.waitForDialog());
    auto *content = child<UpdateAvailableContent>(prompts.shell(), "app-update-dialog");
    ASSERT_NE(content, nullptr);
    QStringList badges;
    for (VynStatusBadge *badge : content->badges())
        badges.append(badge->text());
    // The last badge is the size: 300000 bytes is about 0.29 of 1048576, shown rounded to one
    // decimal.
    EXPECT_EQ(badges, QStringList({"Instalada 1.4.0", "Nova 1.5.0", "0.3 mb"}));

    // A tap outside does not close it.
    QTest::mouseClick(prompts.shell().updateDialog(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(prompts.shell().updateDialog()->isOpen());

    // Postponing destroys the dialog but keeps the service in available, so the top bar offers the
    // release.
    prompts.button("postpone-app-update")->click();
    EXPECT_EQ(prompts.shell().updateDialog(), nullptr);
    EXPECT_EQ(prompts.service().state(), AppUpdateState::available);
    QAbstractButton *offer = prompts.button("app-update-available");
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->text(), QStringLiteral("ATUALIZAR 1.5.0"));
    offer->click();
    ASSERT_TRUE(prompts.waitForDialog());
    // Reopening uses the release already known; the feed was read only once.
    EXPECT_EQ(prompts.feed().feedRequests(), 1);
}

TEST(ShellUpdatePromptTest, InstallDownloadsProvesStartsTheInstallerAndEndsWithCodeZero) {
    UpdateFeed feed;
    PromptRig prompts(feed, QJsonArray{feed.release("v1.5.0", feed.digest)});
    ASSERT_TRUE(prompts.waitForDialog());
    prompts.button("install-app-update")->click();
    // Install replaces the offer with the progress dialog, hence the second wait.
    ASSERT_TRUE(prompts.waitForDialog());
    auto *progress = child<UpdateProgressContent>(prompts.shell(), "app-update-progress-dialog");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->titleText(), QStringLiteral("Atualizando VYN Core"));
    // Escape does nothing while it runs.
    QTest::keyClick(prompts.shell().updateDialog(), Qt::Key_Escape);
    EXPECT_TRUE(prompts.shell().updateDialog()->isOpen());

    // Download, proof and start run on their own; the exit code is the last step awaited.
    ASSERT_TRUE(test::waitUntil([&] { return prompts.exitCode.has_value(); }));
    EXPECT_EQ(*prompts.exitCode, 0);
    EXPECT_EQ(prompts.feed().verifications, 1);
    ASSERT_EQ(prompts.feed().launched.size(), 1);
    // The started file is named VYN-Core-Setup.exe, not after the asset's lower-case name.
    EXPECT_TRUE(prompts.feed().launched.front().endsWith(QStringLiteral("VYN-Core-Setup.exe")));
    EXPECT_EQ(prompts.service().state(), AppUpdateState::launchingInstaller);
    EXPECT_EQ(progress->statusText(), QStringLiteral("Abrindo o instalador seguro…"));
}

TEST(ShellUpdatePromptTest, FailureShowsRetryAndCloseAndTheTopBarOffersTheReleaseAgain) {
    UpdateFeed feed;
    PromptRig prompts(feed, QJsonArray{feed.release("v1.5.0", QString(64, QLatin1Char('0')))});
    ASSERT_TRUE(prompts.waitForDialog());
    prompts.button("install-app-update")->click();
    // The install ends in the error state, and the progress dialog stays open to show the failure.
    ASSERT_TRUE(prompts.waitForState(AppUpdateState::error));
    auto *progress = child<UpdateProgressContent>(prompts.shell(), "app-update-progress-dialog");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->titleText(), QStringLiteral("Atualização não concluída"));
    EXPECT_EQ(progress->statusText(), QStringLiteral("A assinatura SHA-256 do instalador não confere."));
    // Once failed, Escape may close the dialog, unlike while it runs.
    EXPECT_TRUE(prompts.shell().updateDialog()->isEscapeAllowed());
    QAbstractButton *retry = prompts.button("retry-app-update");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("TENTAR NOVAMENTE"));
    EXPECT_TRUE(retry->isVisibleTo(prompts.shell().updateDialog()));
    // On failure the progress bar is hidden and the retry and close buttons take its place.
    EXPECT_FALSE(progress->progressBar()->isVisibleTo(progress));

    // Retrying downloads and checks again, and fails the same way.
    const int downloads = prompts.feed().server.requests().size();
    retry->click();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return prompts.feed().server.requests().size() > downloads &&
                   prompts.service().state() == AppUpdateState::error;
        }));
    EXPECT_FALSE(prompts.exitCode.has_value());

    // Closing removes the dialog; the top bar keeps the failure tooltip and still reopens the
    // offer without reading the feed again.
    prompts.button("close-app-update")->click();
    EXPECT_EQ(prompts.shell().updateDialog(), nullptr);
    QAbstractButton *again = prompts.button("check-app-updates");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->toolTip(), QStringLiteral("Falha na atualização. Tentar novamente"));
    again->click();
    ASSERT_TRUE(prompts.waitForDialog());
    EXPECT_NE(child<UpdateAvailableContent>(prompts.shell(), "app-update-dialog"), nullptr);
    EXPECT_EQ(prompts.feed().feedRequests(), 1);
}

TEST(ShellUpdatePromptTest, ARefusedStartWithoutFailureClosesTheProgressDialog) {
    UpdateFeed feed;
    PromptRig prompts(feed, QJsonArray{feed.release("v1.5.0", feed.digest)});
    ASSERT_TRUE(prompts.waitForDialog());
    // The updater is busy checking when the download is asked for: it refuses without a failure.
    feed.transport->hold();
    QCoro::Task<std::optional<AppUpdateInfo>> check = prompts.service().checkForUpdates();
    // The state reads checking at once, before any event is processed.
    ASSERT_EQ(prompts.service().state(), AppUpdateState::checking);
    prompts.button("install-app-update")->click();
    // Asked to install while checking, the service refuses without an error and the progress
    // dialog closes.
    ASSERT_TRUE(test::waitUntil([&] { return prompts.shell().updateDialog() == nullptr; }));
    EXPECT_FALSE(prompts.exitCode.has_value());
    EXPECT_EQ(prompts.feed().launched.size(), 0);
    // Letting the held read go finishes the check, and the same release is available again.
    feed.transport->release();
    EXPECT_TRUE(
        test::waitUntil([&] { return prompts.service().state() == AppUpdateState::available; }));
}

TEST(ShellUpdatePromptTest, SiteButtonOpensTheTrustedPageAndLeavesTheDialogOpen) {
    test::RecordingLinkOpener opener;
    UpdateFeed feed;
    PromptRig prompts(feed, QJsonArray{feed.release("v1.5.0", feed.digest,
                                                    "<b>Novo</b> <img src=\"file:///etc/passwd\">")});
    ASSERT_TRUE(prompts.waitForDialog());
    auto *notes = child<VynText>(prompts.shell(), "app-update-notes");
    ASSERT_NE(notes, nullptr);
    // Notes are plain text, so markup in the release body is shown as typed and nothing it names
    // is loaded.
    EXPECT_EQ(notes->textFormat(), Qt::PlainText);
    EXPECT_EQ(notes->text(), QStringLiteral("<b>Novo</b> <img src=\"file:///etc/passwd\">"));

    prompts.button("open-app-update-site")->click();
    EXPECT_TRUE(prompts.shell().updateDialog()->isOpen());
    // The opener records exactly one link, the release page given as html_url.
    ASSERT_EQ(opener.explorerLinks.size(), 1);
    EXPECT_EQ(opener.explorerLinks.front(), feed.server.url("/releases/tag/v1.5.0"));
}

TEST(ShellUpdatePromptTest, SizeTextAndTrustedPages) {
    // Zero and negative sizes both read as size not given.
    EXPECT_EQ(updateSizeText(0), QStringLiteral("TAMANHO NÃO INFORMADO"));
    EXPECT_EQ(updateSizeText(-5), QStringLiteral("TAMANHO NÃO INFORMADO"));
    // The expectations count sizes in 1048576-byte units: below ten units one decimal shows, from
    // ten on a whole number; 10485759 stays on the decimal side though it rounds to 10.0, and
    // 89128960 is exactly 85 units.
    EXPECT_EQ(updateSizeText(5557453), QStringLiteral("5.3 MB"));
    EXPECT_EQ(updateSizeText(89128960), QStringLiteral("85 MB"));
    EXPECT_EQ(updateSizeText(10485760), QStringLiteral("10 MB"));
    EXPECT_EQ(updateSizeText(10485759), QStringLiteral("10.0 MB"));

    // Default settings, so these are the built-in trust rules.
    const AppUpdateSettings settings;
    const auto trusted = [&](const char *address) {
        return isTrustedAppUpdateUri(QUrl(address), settings);
    };
    EXPECT_TRUE(trusted("https://github.com/Tarnwelsk36/vyn-core/releases/tag/v1.5.0"));
    EXPECT_TRUE(trusted("https://objects.githubusercontent.com/x"));
    EXPECT_TRUE(trusted("https://a.githubusercontent.com/x"));
    // Rejected: plain http, a user part before the host, a trusted name used as the start of
    // another host, a trusted suffix without its dot, and the file scheme.
    EXPECT_FALSE(trusted("http://github.com/Tarnwelsk36/vyn-core"));
    EXPECT_FALSE(trusted("https://user@github.com/Tarnwelsk36/vyn-core"));
    EXPECT_FALSE(trusted("https://github.com.example.org/x"));
    EXPECT_FALSE(trusted("https://evilgithubusercontent.com/x"));
    EXPECT_FALSE(trusted("file:///C:/Windows/notepad.exe"));
}

} // namespace
} // namespace vyn
