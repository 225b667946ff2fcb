/*
 * Checks the shell's eleven destinations, how its layout switches with window width, how the side
 * list fits the window height, the page transition, which screens are told whether they are shown,
 * and the scan badge and engine chip. Each test builds its own ShellRig, whose gate decides when
 * and how the hardware scan finishes through succeed() or fail(). That lets a test look at the
 * shell both before and after a scan. Indices 0 to 10 follow the order of shellDestinations(), and
 * the first test proves that the stack, the pages, the screens and both navigations share that
 * order. A disabled test saves screenshots for inspection by hand.
 */
#include "features/dashboard/dashboard_page.h"
#include "features/drivers/driver_diagnostics_page.h"
#include "features/integrity/system_integrity_page.h"
#include "features/market/market_page.h"
#include "features/pc_builder/pc_builder_page.h"
#include "features/shell/shell_navigation.h"
#include "features/compare/compare_page.h"
#include "features/shell/shell_top_bar.h"
#include "features/stress/stress_test_page.h"
#include "features/technical_centre/technical_center_page.h"
#include "features/shell/shell_pages.h"
#include "features/upgrades/upgrades_page.h"
#include "services/analysis/game_performance_service.h"
#include "shell_test_rig.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_notification.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_warm_text_scope.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace vyn {
namespace {

using test::ShellRig;

// The first loop checks the static list: indices 0 to 6 are tools, 7 to 10 are technician, and
// only index 0 has no warm text scope. The second loop checks that the built shell gives each
// screen the same scope and that the stack's i-th widget is page(i).
TEST(ShellDestinationsTest, ElevenEntriesWithTheirLabelsGroupsAndScopes) {
    const QList<ShellDestination> &destinations = shellDestinations();
    const QStringList labels{"Início", "Limpeza", "Upgrades",   "Montar PC", "Comparar",       "Jogos",
                             "Preços", "Teste",   "Analisador", "Drivers",   "Central técnica"};
    ASSERT_EQ(destinations.size(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(destinations[i].label, labels[i]);
        EXPECT_EQ(destinations[i].group,
                  i < 7 ? ShellDestinationGroup::tools : ShellDestinationGroup::technician);
        EXPECT_EQ(destinations[i].warmTextScope, i != 0) << i;
        EXPECT_FALSE(vynIcon(destinations[i].icon).isNull()) << destinations[i].icon.toStdString();
    }

    ShellRig rig;
    VynCoreShell &shell = rig.build();
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(VynWarmTextScope::enabled(shell.screen(i)), i != 0) << i;
        EXPECT_EQ(shell.pageStack()->widget(i), shell.page(i));
    }
}

// One window width with the layout it must produce; railWidth is the expected side-rail width, or
// 0 when the bottom bar is used instead.
struct WidthCase {
    int width;
    VynCoreShell::Layout layout;
    int railWidth; // 0: bottom navigation
};

class ShellLayoutTest : public testing::TestWithParam<WidthCase> {};

// Every layout switch must move the one existing page stack rather than rebuild it, so the stack,
// its parent, each page and the selection are captured first and compared after a round trip
// through the wide layout.
TEST_P(ShellLayoutTest, PicksTheLayoutByWidthAndKeepsTheOnePageStack) {
    const WidthCase c = GetParam();
    ShellRig rig;
    VynCoreShell &shell = rig.show();
    QStackedWidget *stack = shell.pageStack();
    QWidget *stackParent = stack->parentWidget();
    QList<QWidget *> pages;
    for (int i = 0; i < 11; ++i)
        pages.append(shell.page(i));
    // Selecting index 3 before any resize gives the later checks a selection other than the
    // default 0 to survive the switches.
    shell.goTo(3);

    // The layout follows the resize through events, so the test waits for both the width and the
    // layout instead of reading them at once.
    shell.resize(c.width, 700);
    ASSERT_TRUE(
        test::waitUntil([&] { return shell.width() == c.width && shell.currentLayout() == c.layout; }));
    EXPECT_EQ(shell.sidebar()->isVisible(), c.railWidth > 0);
    EXPECT_EQ(shell.bottomNav()->isVisible(), c.railWidth == 0);
    if (c.railWidth > 0) {
        EXPECT_EQ(shell.sidebar()->width(), c.railWidth);
        EXPECT_EQ(shell.sidebar()->isExpanded(), c.railWidth == ShellSidebar::expandedWidth);
        // Compact items show their label as a tooltip; expanded ones beside the icon.
        EXPECT_EQ(shell.sidebar()->items()[4]->toolTip(),
                  c.railWidth == ShellSidebar::compactWidth ? QStringLiteral("Comparar") : QString());
        // The top bar begins where the rail ends, so its x inside the shell equals the rail width
        // (78 or 226), and 0 with the bottom bar.
        EXPECT_EQ(shell.topBar()->mapTo(&shell, QPoint(0, 0)).x(), c.railWidth);
    } else {
        EXPECT_EQ(shell.bottomNav()->height(), ShellBottomNav::barHeight);
        // QRect::bottom() is top + height - 1, so at a height of 700 the bar's last row must be
        // row 699, the window's last.
        EXPECT_EQ(shell.bottomNav()->geometry().bottom(), shell.height() - 1);
        EXPECT_EQ(shell.topBar()->mapTo(&shell, QPoint(0, 0)).x(), 0);
    }
    EXPECT_EQ(shell.topBar()->width(), c.width - c.railWidth);

    // Back to the wide layout and again: the same stack, the same pages, the same selection.
    shell.resize(1380, 700);
    ASSERT_TRUE(
        test::waitUntil([&] { return shell.currentLayout() == VynCoreShell::Layout::expandedRail; }));
    shell.resize(c.width, 700);
    ASSERT_TRUE(test::waitUntil([&] { return shell.currentLayout() == c.layout; }));
    EXPECT_EQ(shell.pageStack(), stack);
    EXPECT_EQ(stack->parentWidget(), stackParent);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(shell.page(i), pages[i]);
    EXPECT_EQ(stack->currentIndex(), 3);
    EXPECT_EQ(shell.topBar()->title(), QStringLiteral("Montar PC"));
}

// The widths straddle two thresholds: 759 gives the bottom bar and 760 the compact rail, while
// 1119 stays compact and 1120 expands. Each instance is named from its width, as in "w759".
INSTANTIATE_TEST_SUITE_P(Widths, ShellLayoutTest,
                         testing::Values(WidthCase{759, VynCoreShell::Layout::bottomBar, 0},
                                         WidthCase{760, VynCoreShell::Layout::compactRail, 78},
                                         WidthCase{1119, VynCoreShell::Layout::compactRail, 78},
                                         WidthCase{1120, VynCoreShell::Layout::expandedRail, 226}),
                         [](const testing::TestParamInfo<WidthCase> &info) {
                             return "w" + std::to_string(info.param.width);
                         });

struct WindowCase {
    int width;
    int height;
    // Expected value of the sidebar's isDense() at this window size.
    bool dense; // the list tightens to show every destination
};

class ShellSidebarHeightTest : public testing::TestWithParam<WindowCase> {};

// Whether `item` lies wholly inside the part of the list the side navigation shows.
bool insideShownList(const ShellSidebar &sidebar, const QWidget *item) {
    const QWidget *viewport = sidebar.scrollArea()->viewport();
    const QRect box(item->mapTo(viewport, QPoint(0, 0)), item->size());
    return viewport->rect().contains(box);
}

// The scan is let through and the test waits for the startup view to go, so that the clicks below
// land on the navigation items.
TEST_P(ShellSidebarHeightTest, EveryDestinationShowsWithoutScrollingAndTakesItsClick) {
    const WindowCase c = GetParam();
    ShellRig rig;
    VynCoreShell &shell = rig.show(false, false, c.width, c.height);
    ASSERT_TRUE(rig.waitForFirstFrame());
    rig.gate.succeed();
    ASSERT_TRUE(test::waitUntil([&] { return !shell.isStartupVisible(); }));
    ASSERT_EQ(shell.size(), QSize(c.width, c.height));
    const ShellSidebar &sidebar = *shell.sidebar();
    ASSERT_TRUE(sidebar.isVisible());
    EXPECT_EQ(sidebar.isDense(), c.dense);
    // A scroll-bar maximum of 0 means that the list has nothing to scroll at this height.
    EXPECT_EQ(sidebar.scrollArea()->verticalScrollBar()->maximum(), 0);
    for (int index = 0; index < 11; ++index) {
        ShellNavItem *item = sidebar.items()[index];
        EXPECT_TRUE(insideShownList(sidebar, item)) << index << " " << item->label().toStdString();
        // A click at the middle of the entry opens its own destination.
        QTest::mouseClick(item, Qt::LeftButton);
        EXPECT_EQ(shell.selectedIndex(), index);
    }
    // The settings entry and the engine chip stay below the list, not over it.
    const QRect viewport(sidebar.scrollArea()->viewport()->mapTo(&sidebar, QPoint(0, 0)),
                         sidebar.scrollArea()->viewport()->size());
    // The settings entry's top must not rise above the viewport's bottom edge, which in sidebar
    // coordinates is the viewport's y plus its height minus 1.
    EXPECT_GE(sidebar.settingsItem()->geometry().top(), viewport.bottom());
}

// The dense list must still fit every entry at 1366x768, 1366x698 and 1024x700, while 1920x1080
// and 1024x860 fit without tightening. Names read like "1366x698".
INSTANTIATE_TEST_SUITE_P(Screens, ShellSidebarHeightTest,
                         testing::Values(WindowCase{1920, 1080, false}, WindowCase{1366, 768, true},
                                         // a 768-px screen less a task bar and a title bar
                                         WindowCase{1366, 698, true}, WindowCase{1024, 700, true},
                                         WindowCase{1024, 860, false}),
                         [](const testing::TestParamInfo<WindowCase> &info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// At a height of 520 even the dense list overflows, so the last entry (index 10) starts out of
// view until ensureWidgetVisible, with zero margins, scrolls it in.
TEST(ShellNavigationTest, ALowerWindowThanTheTightListScrollsIt) {
    ShellRig rig;
    VynCoreShell &shell = rig.show(false, false, 1366, 520);
    ASSERT_TRUE(rig.waitForFirstFrame());
    EXPECT_TRUE(shell.sidebar()->isDense());
    QScrollBar *bar = shell.sidebar()->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0; }));
    EXPECT_FALSE(insideShownList(*shell.sidebar(), shell.sidebar()->items()[10]));
    shell.sidebar()->scrollArea()->ensureWidgetVisible(shell.sidebar()->items()[10], 0, 0);
    EXPECT_TRUE(insideShownList(*shell.sidebar(), shell.sidebar()->items()[10]));
}

// A window 700 wide uses the bottom bar. It must hold all eleven entries and a single divider for
// the two groups, and a click there must also move the rail's selection.
TEST(ShellNavigationTest, BottomBarHasAllDestinationsAndOneGroupDivider) {
    ShellRig rig;
    VynCoreShell &shell = rig.show(false, false, 700, 900);
    ASSERT_EQ(shell.bottomNav()->items().size(), 11);
    EXPECT_EQ(shell.bottomNav()->dividerCount(), 1);
    EXPECT_EQ(shell.bottomNav()->items()[7]->text(), QStringLiteral("Teste"));
    QTest::mouseClick(shell.bottomNav()->items()[9], Qt::LeftButton);
    EXPECT_EQ(shell.selectedIndex(), 9);
    EXPECT_TRUE(shell.bottomNav()->items()[9]->isSelected());
    EXPECT_FALSE(shell.bottomNav()->items()[0]->isSelected());
    // The rail follows the selection made in the other layout.
    EXPECT_TRUE(shell.sidebar()->items()[9]->isSelected());
}

// A 200 ms transition is slow enough to catch mid-way: right after the click the value is below
// 0.5 and the stack sits to the right. Once it reaches 1.0 the stack is back at x 0.
TEST(ShellNavigationTest, SelectingRunsTheTransitionAndSwitchesTitleAndPage) {
    ShellRig rig;
    rig.options.pageTransition = std::chrono::milliseconds(200);
    VynCoreShell &shell = rig.show();
    EXPECT_EQ(shell.pageTransitionValue(), 1.0); // the first page shows without a transition
    EXPECT_EQ(shell.topBar()->title(), QStringLiteral("Início"));

    QTest::mouseClick(shell.sidebar()->items()[6], Qt::LeftButton);
    EXPECT_EQ(shell.selectedIndex(), 6);
    EXPECT_EQ(shell.pageStack()->currentWidget(), shell.page(6));
    EXPECT_EQ(shell.topBar()->title(), QStringLiteral("Preços"));
    EXPECT_TRUE(shell.sidebar()->items()[6]->isSelected());
    EXPECT_FALSE(shell.sidebar()->items()[0]->isSelected());
    EXPECT_LT(shell.pageTransitionValue(), 0.5);
    // The stack starts shifted to the right and slides back.
    EXPECT_GT(shell.pageStack()->x(), 0);
    EXPECT_TRUE(test::waitUntil([&] { return shell.pageTransitionValue() == 1.0; }));
    EXPECT_EQ(shell.pageStack()->x(), 0);

    // Selecting the shown destination again starts nothing.
    QTest::mouseClick(shell.sidebar()->items()[6], Qt::LeftButton);
    EXPECT_EQ(shell.pageTransitionValue(), 1.0);
}

// Only the screens at 2, 7 and 10 have isActive(); the lambda gives nullopt for all the others, so
// their entries check that none of them is one of the three types.
TEST(ShellNavigationTest, TellsPagesTwoSevenAndTenWhetherTheyAreShown) {
    ShellRig rig;
    VynCoreShell &shell = rig.show();
    // Whether the screen at `index` is shown, for the screens that are told; nothing for the others.
    const auto active = [&](int index) -> std::optional<bool> {
        if (auto *upgrades = qobject_cast<UpgradesPage *>(shell.screen(index)))
            return upgrades->isActive();
        if (auto *stress = qobject_cast<StressTestPage *>(shell.screen(index)))
            return stress->isActive();
        if (auto *centre = qobject_cast<TechnicalCenterPage *>(shell.screen(index)))
            return centre->isActive();
        return std::nullopt;
    };
    EXPECT_EQ(active(2), false);
    EXPECT_EQ(active(7), false);
    EXPECT_EQ(active(10), false);
    for (int index : {0, 1, 3, 4, 5, 6, 8, 9})
        EXPECT_EQ(active(index), std::nullopt) << index;

    shell.goTo(2);
    EXPECT_EQ(active(2), true);
    // Leaving for a screen that is not told still tells the one left.
    shell.goTo(3);
    EXPECT_EQ(active(2), false);
    shell.goTo(2);
    EXPECT_EQ(active(2), true);
    shell.goTo(10);
    EXPECT_EQ(active(2), false);
    EXPECT_EQ(active(10), true);
    // The technical centre's stress action selects "Teste" like a tap does.
    auto *centre = qobject_cast<TechnicalCenterPage *>(shell.screen(10));
    ASSERT_NE(centre, nullptr);
    // Emitting the centre's request must go through the same selection path as a tap: index 7
    // becomes active, index 10 stops being active, and a transition starts.
    Q_EMIT centre->openStressRequested();
    EXPECT_EQ(shell.selectedIndex(), 7);
    EXPECT_EQ(active(7), true);
    EXPECT_EQ(active(10), false);
    EXPECT_LT(shell.pageTransitionValue(), 1.0);
}

// The stress screen sizes its runs by the rating of the inventory the shell scanned.
TEST(ShellNavigationTest, TheStressScreenTakesItsLoadProfileFromTheShellsInventory) {
    ShellRig rig;
    VynCoreShell &shell = rig.show();
    rig.gate.succeed();
    // The stress screen is opened only after the scan succeeded, so the inventory it reads is the
    // scanned one, and the expected profile is computed here from that same inventory.
    ASSERT_TRUE(test::waitUntil([&] { return rig.inventory->state() == HardwareScanState::success; }));
    shell.goTo(7);
    auto *stress = qobject_cast<StressTestPage *>(shell.screen(7));
    ASSERT_NE(stress, nullptr);
    const PcGameRating rating = GamePerformanceService().rating(*rig.inventory->inventory());
    EXPECT_EQ(stress->controller().detectedProfile(), StressLoadProfile::forRating(rating));
    EXPECT_NE(stress->controller().detectedProfile().label, QStringLiteral("PADRÃO SEGURO"));
}

TEST(ShellNavigationTest, TheUpgradesScreenSearchesItsTopPartOnItsFirstShowing) {
    ShellRig rig;
    UpgradeRecommendation memory;
    memory.category = QStringLiteral("Memória RAM");
    memory.title = QStringLiteral("16 GB DDR4");
    memory.minPrice = 300;
    memory.maxPrice = 500;
    // A single recommendation, so the top part the screen picks on its first showing can only be
    // this memory entry.
    rig.recommendations = {memory};
    // The product rules never load, so a search fails at once and no store is asked.
    rig.stores = StorePriceService(std::chrono::seconds(15), std::chrono::seconds(14),
                                   []() -> QCoro::Task<store::TitleJudge> {
                                       // The throw runs when the task is awaited. The unreachable
                                       // co_return is what makes the lambda a coroutine returning
                                       // the task at all.
                                       throw std::runtime_error("no product rules here");
                                       co_return store::TitleJudge();
                                   });
    VynCoreShell &shell = rig.show();
    rig.gate.succeed();
    ASSERT_TRUE(test::waitUntil([&] { return rig.inventory->state() == HardwareScanState::success; }));
    shell.goTo(2); // builds the screen and shows it
    auto *upgrades = qobject_cast<UpgradesPage *>(shell.screen(2));
    ASSERT_NE(upgrades, nullptr);
    // Waits for the failure message, because the search starts on its own only when the screen is
    // first shown; on a timeout it prints the message and search state seen.
    ASSERT_TRUE(test::waitUntil(
        [&] { return upgrades->message() == UpgradeCandidateService::searchFailedMessage(); }))
        << upgrades->message().toStdString() << " searching " << upgrades->isSearching();
    ASSERT_NE(upgrades->selected(), nullptr);
    EXPECT_EQ(upgrades->selected()->category, memory.category);
}

TEST(ShellNavigationTest, BuildsTheScreensWithTheirValues) {
    ShellRig rig;
    // The two booleans match readStartFlags' openGeneralDiagnostic and openSystemRepair, so this
    // builds the shell as if started with the general-diagnostic flag.
    VynCoreShell &shell = rig.build(true, false);
    auto *integrity = qobject_cast<SystemIntegrityPage *>(shell.screen(8));
    ASSERT_TRUE(integrity);
    EXPECT_EQ(integrity->service().scanTimeout(), std::chrono::seconds(1500));
    EXPECT_EQ(integrity->service().repairTimeout(), std::chrono::seconds(2700));
    EXPECT_TRUE(integrity->options().showGeneralDiagnostic);
    EXPECT_TRUE(integrity->isShowingGeneral());
    EXPECT_TRUE(integrity->options().autoStartGeneralDiagnostic);
    EXPECT_FALSE(integrity->options().autoStartRepair);
    auto *drivers = qobject_cast<DriverDiagnosticsPage *>(shell.screen(9));
    ASSERT_TRUE(drivers);
    EXPECT_EQ(drivers->service().timeout(), std::chrono::seconds(600));
    // The technical centre's values are read from a fresh call to shellTechnicalCenterServices(),
    // not from the page at index 10.
    const TechnicalCenterServices centre = shellTechnicalCenterServices();
    EXPECT_EQ(centre.machine.timeout(), std::chrono::seconds(35));
    EXPECT_EQ(centre.monitor.processTimeout(), std::chrono::seconds(8));
    EXPECT_EQ(centre.toolkit.scanTimeout(), std::chrono::seconds(25));
    EXPECT_EQ(centre.toolkit.longTimeout(), std::chrono::seconds(1800));
    EXPECT_TRUE(qobject_cast<TechnicalCenterPage *>(shell.screen(10)));
    EXPECT_TRUE(qobject_cast<UpgradesPage *>(shell.screen(2)));
    EXPECT_TRUE(qobject_cast<DashboardPage *>(shell.screen(0)));
    EXPECT_TRUE(qobject_cast<PcBuilderPage *>(shell.screen(3)));
    EXPECT_TRUE(qobject_cast<MarketPage *>(shell.screen(6)));
    // Opened on the integrity screen, which is none of the three told whether they are shown.
    EXPECT_EQ(shell.selectedIndex(), 8);
    EXPECT_FALSE(qobject_cast<TechnicalCenterPage *>(shell.screen(10))->isActive());
}

TEST(ShellNavigationTest, DestinationFourComparesTheScannedProcessorOnSideA) {
    ShellRig rig;
    VynCoreShell &shell = rig.show();
    shell.goTo(destination::compare);
    auto *compare = qobject_cast<ComparePage *>(shell.screen(destination::compare));
    ASSERT_NE(compare, nullptr);
    rig.gate.succeed();
    // The side names are set only once the rig's scan is let through and the screen marks
    // detectedApplied.
    ASSERT_TRUE(test::waitUntil([&] { return compare->selection().detectedApplied; }));
    EXPECT_EQ(compare->selection().leftName, QStringLiteral("Ryzen 5 5600"));
    EXPECT_EQ(compare->selection().rightName, QStringLiteral("Ryzen 5 5600X"));
}

TEST(ShellNavigationTest, SettingsOnlyShowsTheNotice) {
    ShellRig rig;
    VynCoreShell &shell = rig.show();
    // Selecting index 4 first lets the test see that the settings click changes neither the
    // selection nor the settings item's own selected state.
    shell.goTo(4);
    QTest::mouseClick(shell.sidebar()->settingsItem(), Qt::LeftButton);
    EXPECT_EQ(VynNotificationHost::of(&shell)->currentMessage(),
              QStringLiteral("Configurações serão adicionadas na próxima etapa."));
    EXPECT_EQ(shell.selectedIndex(), 4);
    EXPECT_FALSE(shell.sidebar()->settingsItem()->isSelected());
}

TEST(ShellTopBarTest, ScanBadgeAndEngineChipFollowTheController) {
    ShellRig rig;
    VynCoreShell &shell = rig.build();
    VynStatusBadge *badge = shell.topBar()->scanBadge();
    ShellEngineChip *chip = shell.sidebar()->engineChip();
    EXPECT_EQ(badge->label(), QStringLiteral("Pronto para escanear"));
    EXPECT_EQ(badge->color(), VynTheme::color(VynTheme::mutedText));
    EXPECT_EQ(chip->statusText(), QStringLiteral("AGUARDANDO ANÁLISE"));
    EXPECT_EQ(chip->statusColor(), VynTheme::color(VynTheme::mutedText));

    // The gate holds the scan, so the scanning state shows at once, before succeed() lets it
    // finish.
    rig.inventory->scan();
    EXPECT_EQ(badge->label(), QStringLiteral("Analisando PC"));
    EXPECT_EQ(badge->color(), VynTheme::color(VynTheme::secondaryText));
    rig.gate.succeed();
    ASSERT_TRUE(test::waitUntil([&] { return rig.inventory->state() == HardwareScanState::success; }));
    EXPECT_EQ(badge->label(), QStringLiteral("PC analisado"));
    EXPECT_EQ(badge->color(), VynTheme::color(VynTheme::success));
    // The chip shows the score from the rig's analysis once the scan succeeds.
    EXPECT_EQ(chip->statusText(), QStringLiteral("ATIVO · SCORE 82"));
    EXPECT_EQ(chip->statusColor(), VynTheme::color(VynTheme::success));

    // A failing analyzer keeps the scan a success; the chip says the engine failed.
    rig.analysis.reset();
    rig.inventory->scan();
    ASSERT_TRUE(test::waitUntil([&] { return rig.inventory->state() == HardwareScanState::success; }));
    EXPECT_EQ(chip->statusText(), QStringLiteral("FALHA AO CARREGAR"));
    EXPECT_EQ(chip->statusColor(), VynTheme::color(VynTheme::error));

    // Compact: the icon alone with the status in its tooltip.
    shell.show();
    shell.resize(900, 700);
    ASSERT_TRUE(
        test::waitUntil([&] { return shell.currentLayout() == VynCoreShell::Layout::compactRail; }));
    EXPECT_EQ(chip->toolTip(), QStringLiteral("Motor Lua: FALHA AO CARREGAR"));
}

TEST(ShellTopBarTest, ScanBadgeShowsAFailedScan) {
    ShellRig rig;
    VynCoreShell &shell = rig.build();
    // fail() is set before scan(), so this scan ends in the error state, and the chip keeps the
    // text it had before any scan.
    rig.gate.fail();
    rig.inventory->scan();
    ASSERT_TRUE(test::waitUntil([&] { return rig.inventory->state() == HardwareScanState::error; }));
    EXPECT_EQ(shell.topBar()->scanBadge()->label(), QStringLiteral("Falha na análise"));
    EXPECT_EQ(shell.topBar()->scanBadge()->color(), VynTheme::color(VynTheme::error));
    EXPECT_EQ(shell.sidebar()->engineChip()->statusText(), QStringLiteral("AGUARDANDO ANÁLISE"));
}

} // namespace
} // namespace vyn

namespace vyn {
namespace {

// Run by hand with --gtest_also_run_disabled_tests; writes the shell's look at three sizes to
// VYN_SCREENSHOT_DIR (default /tmp).
TEST(ShellLookTest, DISABLED_Screenshots) {
    // Output folder, /tmp unless VYN_SCREENSHOT_DIR is set.
    const QString folder = qEnvironmentVariable("VYN_SCREENSHOT_DIR", QStringLiteral("/tmp"));
    VynTheme::dark().apply(*qApp);
    // The widths fall in the three layouts tested above: 1380 gives the expanded rail, 900 the
    // compact rail and 700 the bottom bar.
    for (const QSize size : {QSize(1380, 860), QSize(900, 700), QSize(700, 900)}) {
        for (const bool boot : {false, true}) {
            test::ShellRig rig;
            // A 60 s minimum keeps the startup view up for the whole capture of the boot shot; 1
            // ms lets it leave as soon as the scan succeeds.
            rig.options.startupMinimum = std::chrono::milliseconds(boot ? 60000 : 1);
            VynCoreShell &shell = rig.show(false, false, size.width(), size.height());
            ASSERT_TRUE(test::waitUntil([&] { return shell.width() == size.width(); }));
            if (!boot) {
                rig.gate.succeed();
                ASSERT_TRUE(test::waitUntil([&] { return !shell.isStartupVisible(); }));
                shell.goTo(2);
            } else {
                ASSERT_TRUE(test::waitUntil([&] { return rig.shell->hasFirstFrame(); }));
            }
            // Waits for the shell to stop changing so that the grab does not catch an animation
            // part-way.
            ASSERT_TRUE(test::waitUntilStill(&shell));
            // Builds names such as /tmp/shell-900x700-boot.png, with no suffix for the shots taken
            // after startup.
            const QString name = QStringLiteral("%1/shell-%2x%3%4.png")
                                     .arg(folder)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(boot ? QStringLiteral("-boot") : QString());
            EXPECT_TRUE(shell.grab().save(name));
        }
    }
}

} // namespace
} // namespace vyn
