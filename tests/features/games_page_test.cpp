#include "features/games/games_page.h"

#include "controllers/roblox_controller.h"
#include "features/feature_test_helpers.h"
#include "services/cleanup/cleanup_test_tree.h"
#include "support/recording_link_opener.h"
#include "support/run_task.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_notification.h"
#include "widgets/vyn_status_badge.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vyn {
namespace {

using namespace std::chrono_literals;
using test::buttonWithText;
using test::showsText;

class GamesPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        VynTheme::dark().apply(*qApp);
        window.resize(1280, 900);
        page = new GamesPage(controller, &window);
        page->resize(window.size());
        window.show();
    }

    QList<VynStatusBadge *> badges() {
        test::settle();
        return page->findChildren<VynStatusBadge *>();
    }
    QPushButton *launchButton() {
        test::settle();
        return page->findChild<QPushButton *>(QStringLiteral("launch-roblox-button"));
    }
    QPushButton *checkButton() {
        return buttonWithText<QPushButton>(page, QStringLiteral("VERIFICAR INSTALAÇÃO"));
    }
    QAbstractButton *logSwitch() {
        test::settle();
        for (QAbstractButton *button : page->findChildren<QAbstractButton *>())
            if (button->isCheckable() && button->text().isEmpty())
                return button;
        return nullptr;
    }
    QString notification() { return VynNotificationHost::of(page)->currentMessage(); }

    test::CleanupTestTree tree;
    test::RecordingLinkOpener opener;
    std::shared_ptr<test::GatedCleanupEnvironment> environment =
        std::make_shared<test::GatedCleanupEnvironment>(tree.environment);
    RobloxController controller{
        RobloxOptimizerService(environment, SafeCleanupService(environment, tree.fileSystem))};
    QWidget window;
    GamesPage *page = nullptr;
};

TEST_F(GamesPageTest, BeforeAnyCheckItOffersTheLaunchWithLogCleaning) {
    const QList<VynStatusBadge *> shown = badges();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0]->text(), QStringLiteral("Não verificado"));
    EXPECT_EQ(shown[0]->color(), VynTheme::color(VynTheme::warning));
    EXPECT_EQ(shown[1]->text(), QStringLiteral("Cliente intacto"));
    EXPECT_EQ(shown[1]->color(), VynTheme::color(VynTheme::success));
    EXPECT_TRUE(checkButton()->isEnabled());
    ASSERT_TRUE(logSwitch());
    EXPECT_TRUE(logSwitch()->isChecked());
    EXPECT_EQ(launchButton()->text(), QStringLiteral("ABRIR ROBLOX"));
    EXPECT_TRUE(launchButton()->isEnabled());
    EXPECT_TRUE(showsText(page, QStringLiteral("Logs com 7 dias ou mais serão removidos")));
    EXPECT_TRUE(showsText(page, QStringLiteral("Usa o protocolo roblox:// registrado no Windows")));
    EXPECT_FALSE(page->findChild<QProgressBar *>());
}

TEST_F(GamesPageTest, ACheckShowsTheInstalledPlayerAndItsVersion) {
    tree.file(tree.local + "/Roblox/Versions/version-3f2a/RobloxPlayerBeta.exe", 1, 1h);
    environment->holdNextWorker();
    checkButton()->click();
    // While the check runs everything waits.
    EXPECT_EQ(badges()[0]->text(), QStringLiteral("Verificando instalação"));
    EXPECT_EQ(badges()[0]->color(), VynTheme::color(VynTheme::secondaryText));
    EXPECT_TRUE(page->findChild<QProgressBar *>());
    EXPECT_FALSE(checkButton()->isEnabled());
    EXPECT_FALSE(logSwitch()->isEnabled());
    EXPECT_EQ(launchButton()->text(), QStringLiteral("ABRINDO..."));
    EXPECT_FALSE(launchButton()->isEnabled());

    environment->release();
    ASSERT_TRUE(test::waitUntil([&] { return controller.state() == RobloxState::ready; }));
    const QList<VynStatusBadge *> shown = badges();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0]->text(), QStringLiteral("Instalado"));
    EXPECT_EQ(shown[0]->color(), VynTheme::color(VynTheme::success));
    EXPECT_EQ(shown[1]->text(), QStringLiteral("Cliente intacto"));
    EXPECT_EQ(shown[2]->label(), QStringLiteral("version-3f2a"));
    EXPECT_FALSE(shown[2]->hasIcon());
    EXPECT_TRUE(launchButton()->isEnabled());
}

TEST_F(GamesPageTest, ACheckThatFindsNothingLooksLikeNoCheck) {
    QDir().mkpath(tree.local + "/Roblox/Versions/empty");
    test::runTask(controller.inspect());
    ASSERT_EQ(badges().size(), 2);
    EXPECT_EQ(badges()[0]->text(), QStringLiteral("Não verificado"));
}

TEST_F(GamesPageTest, TurningTheSwitchOffDeletesNothingOnLaunch) {
    tree.file(tree.local + "/Roblox/logs/old.log", 5, 30 * 24h);
    logSwitch()->click();
    EXPECT_FALSE(page->cleanOldLogs());
    EXPECT_TRUE(showsText(page, QStringLiteral("Nenhum arquivo será removido")));
    EXPECT_FALSE(showsText(page, QStringLiteral("Logs com 7 dias ou mais serão removidos")));

    launchButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !notification().isEmpty(); }));
    EXPECT_EQ(notification(),
              QStringLiteral("Roblox aberto pelo protocolo oficial. Nenhum arquivo ou processo do "
                             "jogo foi modificado."));
    EXPECT_TRUE(QFileInfo::exists(tree.local + "/Roblox/logs/old.log"));
    ASSERT_EQ(opener.explorerLinks.size(), 1);
    EXPECT_EQ(opener.explorerLinks[0], QUrl(QStringLiteral("roblox://")));
}

TEST_F(GamesPageTest, ALaunchCleansOldLogsAndAFailedOneShowsItsError) {
    tree.file(tree.local + "/Roblox/logs/old.log", 5, 30 * 24h);
    tree.file(tree.local + "/Roblox/logs/new.log", 5, 1h);
    launchButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return controller.state() == RobloxState::launched; }));
    EXPECT_FALSE(QFileInfo::exists(tree.local + "/Roblox/logs/old.log"));
    EXPECT_TRUE(QFileInfo::exists(tree.local + "/Roblox/logs/new.log"));

    VynNotificationHost::of(page)->clear();
    opener.result = false;
    launchButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !notification().isEmpty(); }));
    EXPECT_EQ(notification(), QStringLiteral("Não foi possível iniciar o Explorer com roblox://."));
    EXPECT_EQ(launchButton()->text(), QStringLiteral("ABRIR ROBLOX"));
}

TEST_F(GamesPageTest, TheLimitsPanelOpensOnTapAndKeepsItsStateAcrossRebuilds) {
    const QString limits = QStringLiteral("O Roblox proíbe software que modifique o cliente ou interfira no "
                                          "funcionamento do jogo. Por isso o VYN "
                                          "Core não aplica flags, patches, DLLs, injeções nem ajustes no "
                                          "processo. A limpeza opcional fica restrita a "
                                          "logs antigos e não promete aumento fixo de FPS.");
    EXPECT_FALSE(test::labelWithText(page, limits)->isVisibleTo(page));
    QWidget *caption =
        test::labelWithText(page, QStringLiteral("Cliente oficial preservado; toque para ver os limites."));
    QWidget *panel = caption->parentWidget()->parentWidget();
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(test::waitUntil([&] { return test::labelWithText(page, limits)->isVisibleTo(page); }));

    logSwitch()->click(); // a rebuild
    EXPECT_TRUE(test::waitUntil([&] { return test::labelWithText(page, limits)->isVisible(); }));
    if (qEnvironmentVariableIsSet("VYN_GRAB")) {
        page->grab().save(QStringLiteral("/tmp/games_page.png"));
        window.resize(700, 1400);
        page->resize(window.size());
        ASSERT_TRUE(test::waitUntilStill(page));
        page->grab().save(QStringLiteral("/tmp/games_page_narrow.png"));
    }
}

} // namespace
} // namespace vyn
