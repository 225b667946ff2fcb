#include "controllers/roblox_controller.h"

#include "services/cleanup/cleanup_test_tree.h"
#include "support/recording_link_opener.h"
#include "support/run_task.h"

#include <QSignalSpy>


#include <gtest/gtest.h>

namespace vyn {
namespace {

using namespace std::chrono_literals;

class RobloxControllerTest : public ::testing::Test {
protected:
    test::CleanupTestTree tree;
    test::RecordingLinkOpener opener;
    std::shared_ptr<test::GatedCleanupEnvironment> environment =
        std::make_shared<test::GatedCleanupEnvironment>(tree.environment);
    RobloxController controller{
        RobloxOptimizerService(environment, SafeCleanupService(environment, tree.fileSystem))};
    QSignalSpy changes{&controller, &RobloxController::changed};
};

TEST(RobloxControllerInstance, StartsIdleAndIsOneObject) {
    EXPECT_EQ(&RobloxController::instance(), &RobloxController::instance());
    EXPECT_EQ(RobloxController::instance().state(), RobloxState::idle);
    EXPECT_FALSE(RobloxController::instance().installation());
}

TEST_F(RobloxControllerTest, ACheckGoesThroughCheckingToReady) {
    tree.file(tree.local + "/Roblox/Versions/version-1/RobloxPlayerBeta.exe", 1, 1h);
    environment->holdNextWorker();
    QCoro::Task<void> check = controller.inspect();
    EXPECT_EQ(controller.state(), RobloxState::checking);
    test::runTask(controller.inspect(), 1s); // ignored while checking
    environment->release();
    test::runTask(std::move(check));
    EXPECT_EQ(controller.state(), RobloxState::ready);
    ASSERT_TRUE(controller.installation());
    EXPECT_EQ(controller.installation()->version, QStringLiteral("version-1"));
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(RobloxControllerTest, AFailedLaunchKeepsTheEarlierResultAndCarriesItsText) {
    test::runTask(controller.launch(false));
    EXPECT_EQ(controller.state(), RobloxState::launched);
    ASSERT_TRUE(controller.lastLaunch());
    EXPECT_FALSE(controller.errorMessage());

    opener.result = false;
    test::runTask(controller.launch(false));
    EXPECT_EQ(controller.state(), RobloxState::error);
    EXPECT_EQ(controller.errorMessage(),
              QStringLiteral("Não foi possível iniciar o Explorer com roblox://."));
    EXPECT_TRUE(controller.lastLaunch());

    // A check afterwards leaves the old text in place.
    test::runTask(controller.inspect());
    EXPECT_EQ(controller.state(), RobloxState::ready);
    EXPECT_TRUE(controller.errorMessage());
    EXPECT_FALSE(controller.installation()->installed);

    // The next launch clears it as it starts.
    opener.result = true;
    environment->holdNextWorker();
    QCoro::Task<void> launch = controller.launch(true);
    EXPECT_EQ(controller.state(), RobloxState::launching);
    EXPECT_FALSE(controller.errorMessage());
    test::runTask(controller.launch(true), 1s); // ignored while launching
    test::runTask(controller.inspect(), 1s);    // so is a check
    environment->release();
    test::runTask(std::move(launch));
    EXPECT_EQ(controller.state(), RobloxState::launched);
    EXPECT_EQ(opener.explorerLinks.size(), 3);
}

} // namespace
} // namespace vyn
