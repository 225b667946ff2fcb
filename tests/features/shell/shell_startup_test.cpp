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

// Milliseconds since the rig built the shell, recorded when each boot-screen step happens.
struct StartupTimeline {
    qint64 fade = -1;
    qint64 removal = -1;
    qint64 updateCheck = -1;
    qint64 firstFrame = -1;

    explicit StartupTimeline(ShellRig &rig) {
        VynCoreShell *shell = rig.shell.get();
        QObject::connect(shell, &VynCoreShell::startupFadeStarted,
                         [this, &rig] { fade = rig.clock.elapsed(); });
        QObject::connect(shell, &VynCoreShell::startupRemoved,
                         [this, &rig] { removal = rig.clock.elapsed(); });
        QObject::connect(shell, &VynCoreShell::firstFrameActionRan,
                         [this, &rig] { firstFrame = rig.clock.elapsed(); });
        QObject::connect(shell, &VynCoreShell::automaticUpdateCheckStarted,
                         [this, &rig] { updateCheck = rig.clock.elapsed(); });
    }
};

QAbstractButton *skipButton(VynCoreShell &shell) {
    return shell.findChild<QAbstractButton *>(QStringLiteral("skip-startup-intro"));
}

TEST(ShellStartupTest, QuickScanKeepsTheBootScreenForTheMinimumThenFadesAndRemovesIt) {
    ShellRig rig;
    rig.options.startupMinimum = 1000ms;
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
    rig.gate.succeed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.inventory->state() == HardwareScanState::success; }, 3000));
    const qint64 scanEnded = rig.clock.elapsed();
    if (scanEnded < 900) {
        EXPECT_FALSE(rig.shell->isStartupFading());
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return timeline.removal >= 0; }, 5000));
    EXPECT_GE(timeline.fade, 1000);
    EXPECT_LT(timeline.fade, 5000); // the minimum closed it, not the maximum
    EXPECT_GE(timeline.removal - timeline.fade, 43);
    EXPECT_FALSE(rig.shell->isStartupVisible());
    EXPECT_EQ(rig.shell->startupScreen(), nullptr);
    // The automatic update check starts once the boot screen is gone.
    EXPECT_GE(timeline.updateCheck, timeline.removal);
}

TEST(ShellStartupTest, MaximumFadesTheBootScreenWhileTheScanStillRuns) {
    ShellRig rig;
    rig.options.startupMinimum = 50ms;
    rig.options.startupMaximum = 300ms;
    rig.build();
    StartupTimeline timeline(rig);
    std::optional<HardwareScanState> stateAtFade;
    QObject::connect(rig.shell.get(), &VynCoreShell::startupFadeStarted,
                     [&] { stateAtFade = rig.inventory->state(); });
    rig.shell->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return timeline.removal >= 0; }, 5000));
    EXPECT_GE(timeline.fade, 300);
    // The scan had not ended (on a slow start it may not even have begun).
    ASSERT_TRUE(stateAtFade.has_value());
    EXPECT_NE(*stateAtFade, HardwareScanState::success);
    EXPECT_NE(*stateAtFade, HardwareScanState::error);
    ASSERT_TRUE(rig.waitForFirstFrame());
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.shell->isPageBuilt(destination::dashboard); }, 3000));
    EXPECT_EQ(rig.shell->pageStack()->currentWidget(), rig.shell->page(destination::dashboard));
    for (int i = 0; i < destination::count; ++i)
        EXPECT_EQ(rig.shell->isPageBuilt(i), i == destination::dashboard) << i;
    // Frames of the boot screen go by without painting what it covers.
    auto *intro = rig.shell->findChild<VynStartupIntro *>();
    ASSERT_NE(intro, nullptr);
    PaintCounter boot{intro};
    ASSERT_TRUE(QTest::qWaitFor([&] { return boot.paints >= 3 && intro->isSkipAllowed(); }, 3000));
    EXPECT_EQ(covered.paints, 0);
    // Once it fades, the shell under it shows.
    QTest::mouseClick(skipButton(*rig.shell), Qt::LeftButton);
    ASSERT_TRUE(rig.shell->isStartupFading());
    EXPECT_TRUE(QTest::qWaitFor([&] { return covered.paints > 0; }, 3000));
}

TEST(ShellStartupTest, SkipClosesAtOnceAndTheScanGoesOn) {
    ShellRig rig;
    rig.options.startupMinimum = 60000ms;
    rig.options.startupMaximum = 60000ms;
    rig.build();
    StartupTimeline timeline(rig);
    rig.shell->show();
    ASSERT_TRUE(rig.waitForFirstFrame());
    QAbstractButton *skip = skipButton(*rig.shell);
    ASSERT_NE(skip, nullptr);
    auto *intro = rig.shell->findChild<VynStartupIntro *>();
    ASSERT_NE(intro, nullptr);
    // The button takes clicks once the entrance has played, while the scan runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return intro->isSkipAllowed() && intro->skipOpacity() > 0.5; }, 3000));
    const qint64 clicked = rig.clock.elapsed();
    QTest::mouseClick(skip, Qt::LeftButton);
    // At once: the fade starts inside the click.
    EXPECT_TRUE(rig.shell->isStartupFading());
    EXPECT_GE(timeline.fade, clicked);
    // While it fades the pointer goes through to the shell.
    EXPECT_TRUE(rig.shell->startupScreen()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A second skip or the maximum timer does nothing more.
    rig.shell->findChild<QAbstractButton *>(QStringLiteral("skip-startup-intro"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return timeline.removal >= 0; }, 5000));
    EXPECT_GE(timeline.removal - timeline.fade, 43);
    EXPECT_EQ(rig.inventory->state(), HardwareScanState::scanning);
    rig.gate.succeed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.inventory->state() == HardwareScanState::success; }, 3000));
    QTest::qWait(80);
    EXPECT_FALSE(rig.shell->isStartupVisible());
    EXPECT_EQ(rig.scanCalls, 1);
}

TEST(ShellStartupTest, ScanThatFailsClosesTheBootScreenToo) {
    ShellRig rig;
    rig.options.startupMinimum = 60ms;
    rig.build();
    StartupTimeline timeline(rig);
    rig.shell->show();
    rig.gate.fail();
    ASSERT_TRUE(QTest::qWaitFor([&] { return timeline.removal >= 0; }, 5000));
    EXPECT_LT(timeline.fade, 5000);
    EXPECT_EQ(rig.inventory->state(), HardwareScanState::error);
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
        QTest::qWait(20);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.inventory->state() == HardwareScanState::success; }, 3000));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.inventory->state() == HardwareScanState::success; }, 3000));
    rig.options.startupMinimum = 80ms;
    rig.build();
    StartupTimeline timeline(rig);
    rig.shell->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return timeline.removal >= 0; }, 5000));
    EXPECT_GE(timeline.fade, 80);
    EXPECT_LT(timeline.fade, 5000);
}

} // namespace
} // namespace vyn
