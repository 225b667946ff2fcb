#include "services/cleanup/roblox_optimizer_service.h"

#include "domain/errors.h"

#include "services/cleanup/cleanup_test_tree.h"
#include "support/recording_link_opener.h"
#include "support/run_task.h"
#include "support/scoped_environment.h"

#include <QTest>
#include <gtest/gtest.h>

namespace vyn {
namespace {

using namespace std::chrono_literals;
using test::CleanupTestTree;

class RobloxServiceTest : public ::testing::Test {
protected:
    RobloxOptimizerService service() const {
        return RobloxOptimizerService(tree.environment, tree.service());
    }
    QString versions() const { return tree.local + "/Roblox/Versions"; }

    CleanupTestTree tree;
    test::RecordingLinkOpener opener;
};

TEST_F(RobloxServiceTest, TheNewestPlayerInARealVersionFolderWins) {
    tree.file(versions() + "/version-old/RobloxPlayerBeta.exe", 10, 48h);
    tree.file(versions() + "/version-new/RobloxPlayerBeta.exe", 10, 1h);
    tree.file(versions() + "/version-none/RobloxPlayerLauncher.exe", 10, 0h);
    tree.file(versions() + "/RobloxPlayerBeta.exe", 10, 0h); // a file, not a version folder
    tree.file(tree.victim + "/version-linked/RobloxPlayerBeta.exe", 10, -1h);
    CleanupTestTree::link(tree.victim + "/version-linked", versions() + "/version-linked");

    const RobloxInstallation found = test::runTask(service().inspect());
    EXPECT_TRUE(found.installed);
    EXPECT_EQ(found.executablePath, versions() + "/version-new/RobloxPlayerBeta.exe");
    EXPECT_EQ(found.version, QStringLiteral("version-new"));
}

TEST_F(RobloxServiceTest, NothingFoundIsTheNotInstalledValue) {
    const auto expectNotInstalled = [this] {
        const RobloxInstallation found = test::runTask(service().inspect());
        EXPECT_FALSE(found.installed);
        EXPECT_FALSE(found.executablePath);
        EXPECT_FALSE(found.version);
    };
    expectNotInstalled(); // no Versions folder
    QDir().mkpath(versions() + "/version-empty");
    expectNotInstalled();
    tree.file(versions() + "/version-a/RobloxPlayerBeta.exe", 1, 1h);
    tree.environment->variables.remove("LOCALAPPDATA");
    expectNotInstalled();
}

TEST_F(RobloxServiceTest, LaunchWithoutCleaningTouchesNoFileAndOpensTheProtocol) {
    tree.file(tree.local + "/Roblox/logs/old.log", 10, 30 * 24h);
    const RobloxLaunchResult result = test::runTask(service().optimizeAndLaunch(false));
    EXPECT_EQ(result.message,
              QStringLiteral("Roblox aberto pelo protocolo oficial. Nenhum arquivo ou processo do "
                             "jogo foi modificado."));
    ASSERT_EQ(opener.explorerLinks.size(), 1);
    EXPECT_EQ(opener.explorerLinks[0].toString(), QStringLiteral("roblox://"));
    EXPECT_TRUE(opener.protocolLinks.isEmpty());
    EXPECT_TRUE(CleanupTestTree::exists(tree.local + "/Roblox/logs/old.log"));
}

TEST_F(RobloxServiceTest, LaunchCleansOnlyOldLogsBeforeOpening) {
    tree.file(tree.local + "/Roblox/logs/old.log", 10, 8 * 24h);
    tree.file(tree.local + "/Roblox/logs/recent.log", 10, 6 * 24h);
    tree.file(tree.local + "/Roblox/logs/sub/old.log", 10, 8 * 24h);
    tree.file(tree.local + "/Roblox/GlobalBasicSettings_13.xml", 10, 80 * 24h);
    tree.file(tree.temp + "/old.tmp", 10, 80 * 24h);
    bool cleanedFirst = false;
    opener.onOpen = [&](const QUrl &) {
        cleanedFirst = !CleanupTestTree::exists(tree.local + "/Roblox/logs/old.log");
    };

    test::runTask(service().optimizeAndLaunch(true));
    EXPECT_TRUE(cleanedFirst);
    EXPECT_TRUE(CleanupTestTree::exists(tree.local + "/Roblox/logs/recent.log"));
    EXPECT_FALSE(CleanupTestTree::exists(tree.local + "/Roblox/logs/sub"));
    EXPECT_TRUE(CleanupTestTree::exists(tree.local + "/Roblox/logs"));
    EXPECT_TRUE(CleanupTestTree::exists(tree.local + "/Roblox/GlobalBasicSettings_13.xml"));
    EXPECT_TRUE(CleanupTestTree::exists(tree.temp + "/old.tmp"));
}

TEST_F(RobloxServiceTest, LogsFolderThatIsALinkIsLeftAloneAndTheLaunchGoesOn) {
    tree.file(tree.victim + "/precious.log", 10, 80 * 24h);
    QDir().mkpath(tree.local + "/Roblox");
    CleanupTestTree::link(tree.victim, tree.local + "/Roblox/logs");
    test::runTask(service().optimizeAndLaunch(true));
    EXPECT_TRUE(CleanupTestTree::exists(tree.victim + "/precious.log"));
    EXPECT_EQ(opener.explorerLinks.size(), 1);
}

TEST_F(RobloxServiceTest, AnExplorerThatDoesNotStartFailsTheLaunch) {
    opener.result = false;
    EXPECT_THROW(test::runTask(service().optimizeAndLaunch(false)), FormatError);
}

// Without a test opener the launch goes through the platform's own: off Windows that starts the explorer
// stand-in the platform declares, with the one argument explorer.exe would get.
TEST(RobloxLaunchStandIn, OffWindowsTheExplorerStandInGetsTheProtocolAddress) {
    CleanupTestTree tree;
    const QString args = tree.dir.filePath(QStringLiteral("explorer-args"));
    const QString script = tree.dir.filePath(QStringLiteral("explorer.sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nprintf '%s|' \"$@\" > '" + args.toLocal8Bit() + ".part'\nmv '" +
               args.toLocal8Bit() + ".part' '" + args.toLocal8Bit() + "'\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    test::ScopedEnvironment environment;
    environment.set("VYN_EXPLORER", script.toLocal8Bit());

    const RobloxOptimizerService service(tree.environment, tree.service());
    test::runTask(service.optimizeAndLaunch(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(args); }, 10000));
    QFile recorded(args);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_EQ(recorded.readAll(), QByteArray("roblox://|"));
}

} // namespace
} // namespace vyn
