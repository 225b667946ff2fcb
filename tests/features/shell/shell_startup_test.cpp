#include "features/shell/shell_navigation.h"
#include "features/shell/shell_top_bar.h"
#include "shell_test_rig.h"
#include "widgets/vyn_status_badge.h"

#include <QAbstractButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vyn {
namespace {

using test::ShellRig;
using test::waitUntil;

// The time of the rig's startup clock, recorded when each boot-screen step happens.
struct StartupTimeline {
    qint64 fade = -1;
    qint64 removal = -1;
    qint64 updateCheck = -1;
    qint64 firstFrame = -1;

    explicit StartupTimeline(ShellRig &rig) {
        VynCoreShell *shell = rig.shell.get();
        QObject::connect(shell, &VynCoreShell::startupFadeStarted,
                         [this, &rig] { fade = rig.startupClock.nowMs(); });
        QObject::connect(shell, &VynCoreShell::startupRemoved,
                         [this, &rig] { removal = rig.startupClock.nowMs(); });
        QObject::connect(shell, &VynCoreShell::firstFrameActionRan,
                         [this, &rig] { firstFrame = rig.startupClock.nowMs(); });
        QObject::connect(shell, &VynCoreShell::automaticUpdateCheckStarted,
                         [this, &rig] { updateCheck = rig.startupClock.nowMs(); });
    }
};

QAbstractButton *skipButton(VynCoreShell &shell) {
    return shell.findChild<QAbstractButton *>(QStringLiteral("skip-startup-intro"));
}

TEST(ShellStartupTest, QuickScanKeepsTheBootScreenForTheMinimumThenFadesAndRemovesIt) {
    ShellRig rig;
    rig.options.startupMinimum = 1000ms;
    rig.runStartupOnTheTestsClock();
    rig.build();
    StartupTimeline timeline(rig);
    ASSERT_TRUE(rig.shell->isStartupVisible());
    ASSERT_NE(rig.shell->startupScreen(), nullptr);
    rig.shell->show();
    ASSERT_TRUE(rig.waitForFirstFrame());
    // The first scans start after the first frame.
    EXPECT_EQ(rig.scanCalls, 1);
    EXPECT_EQ(rig.cleanupScans, 1);
    EXPECT_EQ(timeline.updateCheck, -1);

    // The scan ends well before the minimum (600 ms of 2,400 ms in the program).
    rig.startupClock.advance(600ms);
    rig.gate.succeed();
    ASSERT_TRUE(waitUntil([&] { return rig.inventory->state() == HardwareScanState::success; }));
    test::drainEvents();
    EXPECT_FALSE(rig.shell->isStartupFading());
    rig.startupClock.advance(399ms);
    EXPECT_FALSE(rig.shell->isStartupFading());

    rig.startupClock.advance(1ms);
    EXPECT_TRUE(rig.shell->isStartupFading());
    EXPECT_EQ(timeline.fade, 1000); // the minimum closed it, not the maximum
    rig.startupClock.advance(42ms);
    EXPECT_TRUE(rig.shell->isStartupVisible());
    rig.startupClock.advance(1ms);
    EXPECT_EQ(timeline.removal - timeline.fade, 43);
    EXPECT_FALSE(rig.shell->isStartupVisible());
    EXPECT_EQ(rig.shell->startupScreen(), nullptr);
    // The automatic update check starts once the boot screen is gone.
    EXPECT_GE(timeline.updateCheck, timeline.removal);
}

TEST(ShellStartupTest, MaximumFadesTheBootScreenWhileTheScanStillRuns) {
    ShellRig rig;
    rig.options.startupMinimum = 50ms;
    rig.options.startupMaximum = 300ms;
    rig.runStartupOnTheTestsClock();
    rig.build();
    StartupTimeline timeline(rig);
    std::optional<HardwareScanState> stateAtFade;
    QObject::connect(rig.shell.get(), &VynCoreShell::startupFadeStarted,
                     [&] { stateAtFade = rig.inventory->state(); });
    rig.shell->show();
    ASSERT_TRUE(rig.waitForFirstFrame());
    rig.startupClock.advance(299ms);
    EXPECT_FALSE(rig.shell->isStartupFading());
    rig.startupClock.advance(1ms + 43ms);
    EXPECT_EQ(timeline.fade, 300);
    EXPECT_EQ(timeline.removal, 343);
    // The scan had not ended.
    ASSERT_TRUE(stateAtFade.has_value());
    EXPECT_EQ(*stateAtFade, HardwareScanState::scanning);
    EXPECT_EQ(rig.inventory->state(), HardwareScanState::scanning);
    EXPECT_EQ(rig.shell->topBar()->scanBadge()->label(), QStringLiteral("Analisando PC"));
    EXPECT_GE(timeline.updateCheck, timeline.removal);
}

// Counts the paint events of some widgets.
class PaintCounter : public QObject {
public:
    PaintCounter(std::initializer_list<QWidget *> widgets) {
        for (QWidget *widget : widgets)
            widget->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

TEST(ShellStartupTest, NothingUnderTheBootScreenIsPaintedOrBuiltBeforeTheFirstFrame) {
    ShellRig rig;
    rig.options.startupMinimum = 60000ms;
    rig.options.startupMaximum = 60000ms;
    rig.build();
    PaintCounter covered{rig.shell->sidebar(), rig.shell->topBar()};
    EXPECT_FALSE(rig.shell->isPageBuilt(destination::dashboard));
    rig.shell->show();
    ASSERT_TRUE(rig.waitForFirstFrame());
    // The shown destination's screen follows the first frame, in its place in the stack.
    ASSERT_TRUE(waitUntil([&] { return rig.shell->isPageBuilt(destination::dashboard); }));
    EXPECT_EQ(rig.shell->pageStack()->currentWidget(), rig.shell->page(destination::dashboard));
    for (int i = 0; i < destination::count; ++i)
        EXPECT_EQ(rig.shell->isPageBuilt(i), i == destination::dashboard) << i;
    // Frames of the boot screen go by without painting what it covers.
    auto *intro = rig.shell->findChild<VynStartupIntro *>();
    ASSERT_NE(intro, nullptr);
    PaintCounter boot{intro};
    ASSERT_TRUE(waitUntil([&] { return boot.paints >= 3 && intro->isSkipAllowed(); }));
    EXPECT_EQ(covered.paints, 0);
    // Once it fades, the shell under it shows.
    QTest::mouseClick(skipButton(*rig.shell), Qt::LeftButton);
    ASSERT_TRUE(rig.shell->isStartupFading());
    EXPECT_TRUE(waitUntil([&] { return covered.paints > 0; }));
}

// How the shell starts: under the program's boot screen, which paints all of itself, under a boot screen that
// lets the shell show through, or on a destination without any boot screen.
enum class BootScreen { covering, seeThrough, none };

struct NavigationTimingCase {
    const char *name;
    BootScreen boot;
    bool madeAtConstruction;
};

class ShellNavigationTimingTest : public testing::TestWithParam<NavigationTimingCase> {};

TEST_P(ShellNavigationTimingTest, NavigationUnderACoveringBootScreenIsMadeAfterTheFirstFrame) {
    const NavigationTimingCase &c = GetParam();
    ShellRig rig;
    rig.options.startupMinimum = 60000ms;
    rig.options.startupMaximum = 60000ms;
    if (c.boot == BootScreen::seeThrough)
        rig.options.startupScreen = [](std::function<void()>) { return new QWidget; };
    rig.build(c.boot == BootScreen::none);
    EXPECT_EQ(rig.shell->chromeBuilt(), c.madeAtConstruction);
    rig.shell->show();
    ASSERT_TRUE(rig.waitForFirstFrame());
    ASSERT_TRUE(rig.shell->chromeBuilt());
    ShellSidebar *sidebar = rig.shell->sidebar();
    ASSERT_NE(sidebar, nullptr);
    EXPECT_TRUE(waitUntil([&] { return sidebar->isVisible() && rig.shell->topBar()->isVisible(); }));
    EXPECT_EQ(sidebar->geometry(), QRect(0, 0, ShellSidebar::expandedWidth, rig.shell->height()));
    // The boot screen stays above everything made after it.
    if (QWidget *boot = rig.shell->startupScreen()) {
        EXPECT_EQ(rig.shell->children().constLast(), boot);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BootScreens, ShellNavigationTimingTest,
    testing::Values(NavigationTimingCase{"covering", BootScreen::covering, false},
                    NavigationTimingCase{"seeThrough", BootScreen::seeThrough, true},
                    NavigationTimingCase{"none", BootScreen::none, true}),
    [](const testing::TestParamInfo<NavigationTimingCase> &info) { return std::string(info.param.name); });

TEST(ShellStartupTest, NavigationAskedForBeforeTheFirstFrameIsMadeAtOnce) {
    ShellRig rig;
    rig.options.startupMinimum = 60000ms;
    rig.build();
    ASSERT_FALSE(rig.shell->chromeBuilt());
    EXPECT_EQ(rig.shell->currentLayout(), VynCoreShell::Layout::expandedRail);
    ASSERT_NE(rig.shell->topBar(), nullptr);
    EXPECT_TRUE(rig.shell->chromeBuilt());
    // A switch before the first frame builds and shows its page at once.
    rig.shell->show();
    rig.shell->goTo(destination::stress);
    EXPECT_TRUE(rig.shell->isPageBuilt(destination::stress));
    EXPECT_EQ(rig.shell->pageStack()->currentWidget(), rig.shell->page(destination::stress));
    const auto *item =
        rig.shell->sidebar()->findChild<ShellNavItem *>(QStringLiteral("shell-nav-%1").arg(destination::stress));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->accessibleDescription(), QStringLiteral("selected"));
}

TEST(ShellStartupTest, SkipClosesAtOnceAndTheScanGoesOn) {
    ShellRig rig;
    rig.options.startupMinimum = 60000ms;
    rig.options.startupMaximum = 60000ms;
    rig.runStartupOnTheTestsClock();
    rig.build();
    StartupTimeline timeline(rig);
    rig.shell->show();
    ASSERT_TRUE(rig.waitForFirstFrame());
    QAbstractButton *skip = skipButton(*rig.shell);
    ASSERT_NE(skip, nullptr);
    auto *intro = rig.shell->findChild<VynStartupIntro *>();
    ASSERT_NE(intro, nullptr);
    // The button takes clicks once the entrance has played, while the scan runs.
    ASSERT_TRUE(waitUntil([&] { return intro->isSkipAllowed() && intro->skipOpacity() > 0.5; }));
    rig.startupClock.advance(700ms);
    QTest::mouseClick(skip, Qt::LeftButton);
    // At once: the fade starts inside the click.
    EXPECT_TRUE(rig.shell->isStartupFading());
    EXPECT_EQ(timeline.fade, 700);
    // While it fades the pointer goes through to the shell.
    EXPECT_TRUE(rig.shell->startupScreen()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A second skip or the maximum timer does nothing more.
    rig.shell->findChild<QAbstractButton *>(QStringLiteral("skip-startup-intro"))->click();
    EXPECT_EQ(rig.startupClock.runningWaits(), 1); // the removal's
    rig.startupClock.advance(60000ms);
    EXPECT_EQ(timeline.removal - timeline.fade, 43);
    EXPECT_EQ(rig.inventory->state(), HardwareScanState::scanning);
    rig.gate.succeed();
    ASSERT_TRUE(waitUntil([&] { return rig.inventory->state() == HardwareScanState::success; }));
    test::drainEvents();
    EXPECT_FALSE(rig.shell->isStartupVisible());
    EXPECT_EQ(rig.scanCalls, 1);
}

TEST(ShellStartupTest, ScanThatFailsClosesTheBootScreenToo) {
    ShellRig rig;
    rig.options.startupMinimum = 60ms;
    rig.runStartupOnTheTestsClock();
    rig.build();
    StartupTimeline timeline(rig);
    rig.shell->show();
    rig.gate.fail();
    ASSERT_TRUE(waitUntil([&] { return rig.inventory->state() == HardwareScanState::error; }));
    rig.startupClock.advance(60ms + 43ms);
    EXPECT_EQ(timeline.fade, 60); // the minimum closed it, not the maximum
    EXPECT_EQ(timeline.removal, 103);
}

TEST(ShellStartupTest, OpenFlagStartsOnTheAnalyzerWithoutBootScreen) {
    for (const bool general : {false, true}) {
        ShellRig rig;
        rig.build(general, !general);
        StartupTimeline timeline(rig);
        EXPECT_EQ(rig.shell->selectedIndex(), 8);
        EXPECT_EQ(rig.shell->topBar()->title(), QStringLiteral("Analisador"));
        EXPECT_FALSE(rig.shell->isStartupVisible());
        EXPECT_EQ(rig.shell->startupScreen(), nullptr);
        EXPECT_EQ(skipButton(*rig.shell), nullptr);
        // Nothing starts before the first frame.
        test::drainEvents();
        EXPECT_EQ(rig.scanCalls, 0);
        rig.shell->show();
        ASSERT_TRUE(rig.waitForFirstFrame());
        EXPECT_EQ(rig.scanCalls, 1);
        EXPECT_EQ(rig.cleanupScans, 1);
        EXPECT_GE(timeline.updateCheck, 0);
        EXPECT_EQ(timeline.fade, -1);
    }
}

TEST(ShellStartupTest, FirstFrameStartsNoScanWhenTheControllerIsNotIdle) {
    ShellRig rig;
    rig.inventory->scan();
    rig.gate.succeed();
    ASSERT_TRUE(waitUntil([&] { return rig.inventory->state() == HardwareScanState::success; }));
    rig.show(false, true);
    ASSERT_TRUE(rig.waitForFirstFrame());
    EXPECT_EQ(rig.scanCalls, 1);
    EXPECT_EQ(rig.cleanupScans, 0);
}

TEST(ShellStartupTest, ScanEndedBeforeTheMinimumIsHonouredWhenTheMinimumPasses) {
    // The scan has ended before the shell exists: the minimum timer alone closes the boot screen.
    ShellRig rig;
    rig.inventory->scan();
    rig.gate.succeed();
    ASSERT_TRUE(waitUntil([&] { return rig.inventory->state() == HardwareScanState::success; }));
    rig.options.startupMinimum = 80ms;
    rig.runStartupOnTheTestsClock();
    rig.build();
    StartupTimeline timeline(rig);
    rig.shell->show();
    rig.startupClock.advance(79ms);
    EXPECT_FALSE(rig.shell->isStartupFading());
    rig.startupClock.advance(1ms + 43ms);
    EXPECT_EQ(timeline.fade, 80);
    EXPECT_EQ(timeline.removal, 123);
}

} // namespace
} // namespace vyn
