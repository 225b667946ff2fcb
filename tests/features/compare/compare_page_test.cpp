/*
 * Exercises the comparison page end to end through Qt widgets found by object name. The fixture
 * builds a page over a hardware inventory controller whose scan returns a fixed machine. Tests
 * then click buttons, pick combo entries and read back texts, badges, widget properties and
 * animations. Most tests build the page with every animation length at zero, so results stand at
 * once. The motion tests pass moving=true to check real durations and easing curves. Some tests
 * build a panel, table or verdict on its own, without the page, to reach sizes and timings the
 * page does not expose.
 */
#include "features/compare/compare_page.h"

#include "controllers/hardware_inventory_controller.h"
#include "features/compare/compare_metric_table.h"
#include "features/compare/compare_selection_panel.h"
#include "features/compare/compare_source_panel.h"
#include "features/compare/compare_verdict.h"
#include "features/feature_test_helpers.h"
#include "services/upgrades/component_comparison.h"
#include "support/recording_link_opener.h"
#include "support/run_task.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_brand_module.h"
#include "widgets/vyn_notification.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace vyn {
namespace {

using namespace std::chrono_literals;

// Linear search of the catalog by exact name. A name that is not found throws, so a mistyped part
// name fails the test loudly instead of yielding an empty spec that would compare as a tie.
ComponentSpec part(const QString &name) {
    for (const ComponentSpec &item : ComponentCatalog::items())
        if (item.name == name)
            return item;
    throw std::runtime_error("not in the catalog");
}

// Settles pending work before the lookup, because the page rebuilds child widgets after a change
// and an early lookup would find stale widgets or none. Returns null when no child of type T
// carries the key, so callers can also assert that something is absent.
template <typename T = QWidget> T *keyed(QWidget *root, const QString &key) {
    test::settle();
    return root->findChild<T *>(key);
}

// Gives an empty string when no text widget has the key, so an EXPECT_EQ against a missing widget
// fails on the value instead of crashing on a null pointer.
QString textOf(QWidget *root, const QString &key) {
    auto *text = keyed<VynText>(root, key);
    return text ? text->text() : QString();
}

// Holds one machine, one inventory controller and at most one page. Calling page() again replaces
// the previous page, so a test that loops over sizes always works on the newest page.
class ComparePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The theme is applied to the whole application before any widget exists. The pixel and
        // colour checks later compare against the theme's own colours.
        VynTheme::dark().apply(*qApp);
        // The machine is shared with the scan lambda, so a test that edits it after SetUp would
        // have the next scan return the edited copy.
        machine_ = std::make_shared<HardwareInventory>();
        // A full marketing name, not a catalog name; the page has to map it to a catalog entry,
        // which the scan tests depend on.
        machine_->cpuName = QStringLiteral("AMD Ryzen 5 5600 6-Core Processor");
        machine_->gpuNames = {QStringLiteral("Intel(R) UHD Graphics 630")};
        // The scan callable returns a copy of machine_, the recommendation callable an empty list
        // and the analysis callable a default LuaAnalysis. A scan therefore depends only on the
        // two fields set above.
        inventory_ = std::make_unique<HardwareInventoryController>(
            [machine = machine_]() -> QCoro::Task<HardwareInventory> { co_return *machine; },
            [](const HardwareInventory &) { return QList<UpgradeRecommendation>{}; },
            [](HardwareInventory) -> QCoro::Task<LuaAnalysis> { co_return LuaAnalysis{}; });
    }

    // The page at once, or with the program's own motion.
    ComparePage &page(int width = 1380, int height = 900, bool moving = false) {
        // The inventory pointer is what lets the page react to a finished scan and to the
        // use-detected button.
        ComparePage::Options options;
        options.inventory = inventory_.get();
        // Without motion every switch, tab and reveal length is zero. The staggered reveal steps
        // get 1 ms rather than zero, and the details test still waits for each card's progress to
        // reach 1.
        if (!moving) {
            options.verdictSwitch = 0ms;
            options.tabChange = 0ms;
            options.filtersReveal = 0ms;
            options.detailsReveal = 0ms;
            options.verdict = {0ms, 0ms, 0ms};
            options.reveal = {1ms, 1ms, 1ms};
        }
        // Assigning a new page destroys the previous one through the unique_ptr, so only one page
        // is alive at a time.
        page_ = std::make_unique<ComparePage>(options);
        page_->resize(width, height);
        page_->show();
        // One event pass lets the show and the first layout run before the caller looks at
        // widgets. Later lookups settle further through keyed.
        QCoreApplication::processEvents();
        return *page_;
    }

    // Runs the controller's scan coroutine to completion with a ten second limit. It then handles
    // the events its result posts, so the page has seen the scanned machine before the test goes
    // on.
    void scan() {
        test::runTask(inventory_->scan(), 10s);
        QCoreApplication::processEvents();
    }

    // Combo boxes are named as the side letter, a dash and the part name. The prefix finds the
    // side's picker, and the objectName checks in the tests read which part it holds. Null when
    // the page has no picker for that side.
    QComboBox *picker(const QString &side) {
        test::settle();
        for (auto *combo : page_->findChildren<QComboBox *>())
            if (combo->objectName().startsWith(side + QLatin1Char('-')))
                return combo;
        return nullptr;
    }

    // An ASSERT inside a void helper returns only from the helper. The failure is still recorded
    // with the key, but the calling test keeps running after a missing button.
    void click(const QString &key) {
        auto *button = keyed<QAbstractButton>(page_.get(), key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->click();
        QCoreApplication::processEvents();
    }

    // setCurrentIndex alone never emits textActivated, which Qt sends only for a user's choice.
    // The helper emits it by hand so the page handles the pick exactly as it would a user's.
    void choose(QComboBox *combo, const QString &name) {
        ASSERT_NE(combo, nullptr);
        const int index = combo->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        combo->setCurrentIndex(index);
        Q_EMIT combo->textActivated(name);
        QCoreApplication::processEvents();
    }

    // Reads the message the page's notification host currently shows; the tests compare the whole
    // sentence.
    QString notification() { return VynNotificationHost::of(page_.get())->currentMessage(); }

    std::shared_ptr<HardwareInventory> machine_;
    std::unique_ptr<HardwareInventoryController> inventory_;
    std::unique_ptr<ComparePage> page_;
};

// With no scan the page starts on the selection's default pair. Details are not built yet, and the
// search field is hidden. The 11,7% fits the score ratio 21496 / 19249 ≈ 1.117 used by the
// score-bar checks below.
TEST_F(ComparePageTest, FirstBuildComparesRyzen5500WithRyzen5600) {
    ComparePage &p = page();
    EXPECT_NE(keyed(&p, "A-Ryzen 5 5500"), nullptr);
    EXPECT_NE(keyed(&p, "B-Ryzen 5 5600"), nullptr);
    EXPECT_EQ(textOf(&p, "verdict-headline"), "Ryzen 5 5600 é 11,7% mais rápido na média.");
    EXPECT_EQ(keyed<VynStatusBadge>(&p, "verdict-badge")->text(), "Vencedor · Ryzen 5 5600");
    EXPECT_EQ(keyed<QWidget>(&p, "compare-details"), nullptr);
    EXPECT_FALSE(keyed<QWidget>(&p, "compare-search")->isVisibleTo(&p));
    EXPECT_EQ(keyed<VynStatusBadge>(&p, "compare-catalog-count")->text(), "92 peças verificadas");
    EXPECT_EQ(keyed<QPushButton>(&p, "toggle-compare-details")->text(), "VER DETALHES TÉCNICOS");
}

TEST_F(ComparePageTest, SideLettersAndPartNamesKeepTheirCaseOnBadges) {
    ComparePage &p = page();
    EXPECT_EQ(keyed<VynStatusBadge>(&p, "side-badge-A")->text(), "Lado A");
    EXPECT_EQ(keyed<VynStatusBadge>(&p, "side-badge-B")->text(), "Lado B");

    // A copy of a real part with half its score makes a certain win without needing a second
    // catalog entry. Comparing the part with itself gives the tie badge.
    ComponentSpec fx = part("AMD FX-6300");
    ComponentSpec slower = fx;
    slower.name = QStringLiteral("Slower");
    slower.benchmarkScore = fx.benchmarkScore / 2;
    CompareVerdict win(fx, slower, {0ms, 0ms, 0ms});
    EXPECT_EQ(win.winnerBadge()->text(), "Vencedor · AMD FX-6300");
    CompareVerdict tie(fx, fx, {0ms, 0ms, 0ms});
    EXPECT_EQ(tie.winnerBadge()->text(), "Empate técnico");
}

// The scanned processor's name maps to its catalog part, which goes on side A, and the next model
// goes on side B. The selection stays on processors.
TEST_F(ComparePageTest, TheScannedProcessorArrivesOnSideAAfterTheBuild) {
    ComparePage &p = page();
    scan();
    EXPECT_NE(picker("A"), nullptr);
    EXPECT_EQ(picker("A")->objectName(), "A-Ryzen 5 5600");
    EXPECT_EQ(picker("B")->objectName(), "B-Ryzen 5 5600X");
    EXPECT_EQ(p.selection().category, ComponentCategory::cpu);
}

// A scan finished before the page exists is applied only after the page's first frame, hence the
// wait on detectedApplied instead of an immediate check.
TEST_F(ComparePageTest, AScanThatEndedBeforeTheBuildIsAppliedAfterTheFirstFrame) {
    scan();
    ComparePage &p = page();
    ASSERT_TRUE(test::waitUntil([&] { return p.selection().detectedApplied; }));
    EXPECT_EQ(picker("A")->objectName(), "A-Ryzen 5 5600");
}

// Choosing a picker marks the selection as manual, so the scan that follows leaves both sides
// where they were.
TEST_F(ComparePageTest, APartChosenBeforeTheScanIsKept) {
    page();
    choose(picker("B"), "Ryzen 7 5700X");
    scan();
    EXPECT_EQ(picker("A")->objectName(), "A-Ryzen 5 5500");
    EXPECT_EQ(picker("B")->objectName(), "B-Ryzen 7 5700X");
}

// Swapping exchanges the pickers, while the verdict still names the same faster part. That part
// now sits on side A, so score-tile-A becomes the winner tile. A second swap restores the order.
TEST_F(ComparePageTest, SwapExchangesTheSidesAndTheVerdictNamesTheSameWinner) {
    ComparePage &p = page();
    click("swap-components");
    EXPECT_EQ(picker("A")->objectName(), "A-Ryzen 5 5600");
    EXPECT_EQ(picker("A")->currentText(), "Ryzen 5 5600");
    EXPECT_EQ(picker("B")->objectName(), "B-Ryzen 5 5500");
    EXPECT_EQ(textOf(&p, "verdict-headline"), "Ryzen 5 5600 é 11,7% mais rápido na média.");
    EXPECT_TRUE(keyed<QWidget>(&p, "score-tile-A")->property("isWinner").toBool());
    click("swap-components");
    EXPECT_EQ(picker("A")->objectName(), "A-Ryzen 5 5500");
}

// Each case picks both sides, then checks the headline, the badge, which tile is the winner and
// whether a trophy exists. In the second case the right side wins by 1,0% although it is listed
// second; equal parts give a tie.
TEST_F(ComparePageTest, VerdictTextsOfAWinALossAndATie) {
    struct Case {
        QString left;
        QString right;
        QString headline;
        QString badge;
        bool leftWins;
        bool rightWins;
    };
    const QList<Case> cases{
        {"Ryzen 5 5600", "Ryzen 5 5500", "Ryzen 5 5600 é 11,7% mais rápido na média.", "Vencedor · Ryzen 5 5600",
         true, false},
        {"Ryzen 7 5700X3D", "Ryzen 7 5700X", "Ryzen 7 5700X é 1,0% mais rápido na média.",
         "Vencedor · Ryzen 7 5700X", false, true},
        {"Ryzen 5 5500", "Ryzen 5 5500", "Os dois têm o mesmo resultado médio.", "Empate técnico", false, false},
    };
    ComparePage &p = page();
    for (const Case &c : cases) {
        choose(picker("A"), c.left);
        choose(picker("B"), c.right);
        EXPECT_EQ(textOf(&p, "verdict-headline"), c.headline);
        EXPECT_EQ(keyed<VynStatusBadge>(&p, "verdict-badge")->text(), c.badge);
        EXPECT_EQ(keyed<QWidget>(&p, "score-tile-A")->property("isWinner").toBool(), c.leftWins);
        EXPECT_EQ(keyed<QWidget>(&p, "score-tile-B")->property("isWinner").toBool(), c.rightWins);
        // A trophy widget exists only when one side wins, and a tie removes it.
        const bool tied = !c.leftWins && !c.rightWins;
        EXPECT_EQ(keyed<QWidget>(&p, "score-trophy") != nullptr, !tied);
    }
}

// Search text and a vendor chip narrow both pickers, and the result count label follows the
// picker's size. Using filters is not a manual selection, which the last check confirms.
TEST_F(ComparePageTest, SearchAndChipsNarrowThePickersAndTheCount) {
    ComparePage &p = page();
    click("toggle-compare-filters");
    auto *field = keyed<QLineEdit>(&p, "compare-search");
    ASSERT_TRUE(field->isVisibleTo(&p));
    QTest::keyClicks(field, "5600");
    QCoreApplication::processEvents();
    const int found = picker("A")->count();
    EXPECT_GT(found, 2);
    EXPECT_EQ(keyed<QLabel>(&p, "compare-result-count")->text(), QString::number(found) + " resultados");
    EXPECT_EQ(field, keyed<QLineEdit>(&p, "compare-search")); // the field stays while typing
    // The chips carry no object name used here, so they are found by their visible label.
    for (auto *chip : p.findChildren<QPushButton *>())
        if (chip->text() == "Intel")
            chip->click();
    QCoreApplication::processEvents();
    // The vendor filter leaves no catalog match, yet both selected parts are kept, so each picker
    // still lists exactly two entries, with side A's part first.
    EXPECT_EQ(picker("A")->count(), 2);
    EXPECT_EQ(picker("B")->itemText(0), "Ryzen 5 5500");
    EXPECT_EQ(keyed<QLabel>(&p, "compare-result-count")->text(), "2 resultados");
    EXPECT_EQ(p.selection().brandFilter, "Intel");
    EXPECT_FALSE(p.selection().manualSelection);
}

// The use-detected button reports three outcomes: no scan yet, a detected part missing from the
// current tab's catalog, and success, which puts the part on side A.
TEST_F(ComparePageTest, UsingTheDetectedPartTellsWhatHappened) {
    ComparePage &p = page();
    click("use-detected-component");
    EXPECT_EQ(notification(), "Escaneie o PC antes de usar a peça detectada.");
    EXPECT_EQ(picker("A")->objectName(), "A-Ryzen 5 5500");

    choose(picker("B"), "Ryzen 5 5600"); // a choice: the scan no longer moves the pickers
    scan();
    click("compare-tab-gpu");
    click("use-detected-component");
    EXPECT_EQ(notification(), "Intel(R) UHD Graphics 630 ainda não está no catálogo do comparador.");

    // Coming back to the processor tab resets the pair to the category's first two parts. Side B
    // therefore holds the second of them when the detected part lands on side A.
    click("compare-tab-cpu");
    click("use-detected-component");
    EXPECT_EQ(notification(), "Ryzen 5 5600 colocado no lado A.");
    EXPECT_EQ(picker("A")->objectName(), "A-Ryzen 5 5600");
    EXPECT_EQ(picker("B")->objectName(), "B-Ryzen 5 5500");
    (void)p;
}

// Opening details builds a metric table of six cards that reveal one after another. The test waits
// until every card has played through before reading the per-metric states.
TEST_F(ComparePageTest, DetailsShowTheTableTheRankingAndTheSources) {
    ComparePage &p = page();
    click("toggle-compare-details");
    ASSERT_NE(keyed(&p, "compare-details"), nullptr);
    EXPECT_EQ(keyed<QPushButton>(&p, "toggle-compare-details")->text(), "OCULTAR DETALHES TÉCNICOS");

    auto *table = keyed<CompareMetricTable>(&p, "compare-metric-table");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->cards().size(), 6);
    for (CompareStaggeredReveal *card : table->cards())
        ASSERT_TRUE(test::waitUntil([card] { return card->progress() >= 1; }));
    for (auto *card : p.findChildren<QWidget *>("metric-card")) {
        const QString label = card->property("metricLabel").toString();
        auto *badge = card->findChild<VynStatusBadge *>("metric-badge");
        const int a = card->findChild<QWidget *>("metric-box-A")->property("state").toInt();
        const int b = card->findChild<QWidget *>("metric-box-B")->property("state").toInt();
        // Where B's value is larger, B's box is the winner and a badge gives the margin; 100,0%
        // means B's value is twice A's. An equal metric marks both boxes tie with no badge. A
        // metric without an order stays neutral.
        if (label == "CACHE L3") {
            ASSERT_NE(badge, nullptr);
            EXPECT_EQ(badge->label(), "B · 100,0% MAIOR");
            EXPECT_EQ(a, int(MetricState::loser));
            EXPECT_EQ(b, int(MetricState::winner));
        } else if (label == "TDP PADRÃO") {
            EXPECT_EQ(badge, nullptr);
            EXPECT_EQ(a, int(MetricState::tie));
            EXPECT_EQ(b, int(MetricState::tie));
        } else if (label == "PCI EXPRESS") {
            EXPECT_EQ(badge, nullptr);
            EXPECT_EQ(a, int(MetricState::neutral));
        }
    }

    // Adding a third part picks one that is on neither side, and the ranking then lists three
    // names.
    click("add-third-component");
    EXPECT_EQ(p.selection().thirdName, "Ryzen 5 3600");
    QStringList ranked;
    for (auto *name : p.findChildren<VynText *>("ranking-name"))
        ranked.append(name->text());
    EXPECT_EQ(ranked, (QStringList{"Ryzen 5 5600", "Ryzen 5 5500", "Ryzen 5 3600"}));
    // Removing the third part leaves thirdName empty again.
    click("remove-third-component");
    EXPECT_FALSE(p.selection().thirdName);
}

// A table built on its own keeps its cards unstarted. Their delays start at 130 ms and grow by 65
// ms per card, giving 130 up to 455 for six cards.
TEST_F(ComparePageTest, CardsEnterOneAfterAnotherOnlyWhenTheDetailsOpen) {
    CompareMetricTable table(part("Ryzen 5 5500"), part("Ryzen 5 5600"), true);
    QList<qint64> delays;
    for (CompareStaggeredReveal *card : table.cards())
        delays.append(card->delay().count());
    EXPECT_EQ(delays, (QList<qint64>{130, 195, 260, 325, 390, 455}));
    EXPECT_FALSE(table.cards().first()->hasStarted());

    // With the details already open, picking a new pair rebuilds the table, and its cards start at
    // once instead of waiting for another open.
    ComparePage &p = page();
    click("toggle-compare-details");
    choose(picker("B"), "Ryzen 7 5700X");
    auto *again = keyed<CompareMetricTable>(&p, "compare-metric-table");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->cards().first()->hasStarted()); // a new pair while open stands at once
}

// The only page test with real motion. Each animation is looked up by object name on its owner to
// check its length and curve. The test then waits for the end state instead of timing frames.
TEST_F(ComparePageTest, TabsFiltersDetailsAndTheVerdictMoveForTheirLengthsAndSettleInPlace) {
    ComparePage &p = page(1380, 900, true);
    struct Motion {
        const char *key;
        int duration;
        QEasingCurve::Type curve;
    };
    // The motion exists with its length and curve; a slow machine may already have played it through.
    const auto expectMotion = [](QObject *owner, const Motion &m) {
        ASSERT_NE(owner, nullptr) << m.key;
        auto *animation = owner->findChild<QVariantAnimation *>(m.key);
        ASSERT_NE(animation, nullptr) << m.key;
        EXPECT_EQ(animation->duration(), m.duration) << m.key;
        EXPECT_EQ(animation->easingCurve().type(), m.curve) << m.key;
    };

    // The category tabs change their look; the new verdict comes in over the old one.
    click("compare-tab-gpu");
    auto *gpuTab = keyed<QWidget>(&p, "compare-tab-gpu");
    auto *cpuTab = keyed<QWidget>(&p, "compare-tab-cpu");
    expectMotion(gpuTab, {"compare-tab-change", 200, QEasingCurve::InOutCubic});
    expectMotion(cpuTab, {"compare-tab-change", 200, QEasingCurve::InOutCubic});
    QWidget *verdict = keyed<QWidget>(&p, "compare-verdict");
    expectMotion(verdict->parentWidget(), {"compare-switch-in", 460, QEasingCurve::OutBack});
    expectMotion(verdict->parentWidget(), {"compare-switch-out", 460, QEasingCurve::InCubic});
    // While the new verdict comes in, there is still only one widget named compare-verdict.
    EXPECT_EQ(p.findChildren<QWidget *>("compare-verdict").size(), 1);
    // The switch counts as finished when raised is 1 on the chosen tab and 0 on the other. The
    // verdict must also have no graphics effect left, and its parent no direct QLabel child.
    ASSERT_TRUE(test::waitUntil([&] {
        return gpuTab->property("raised").toDouble() == 1.0 && cpuTab->property("raised").toDouble() == 0.0 &&
               !verdict->graphicsEffect() && !verdict->parentWidget()->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    }));
    EXPECT_TRUE(verdict->isVisible());

    // The filters and the details open and close by height.
    const struct {
        const char *toggle;
        const char *box;
        Motion motion;
    } reveals[] = {
        {"toggle-compare-filters", "compare-catalog-tools", {"compare-filters-reveal", 220, QEasingCurve::OutCubic}},
        {"toggle-compare-details", "compare-details-box", {"compare-details-reveal", 280, QEasingCurve::OutCubic}},
    };
    // Each box starts hidden, is visible as soon as its toggle is clicked, and grows until its
    // maximum height returns to QWIDGETSIZE_MAX. A second click animates it again and hides it.
    for (const auto &reveal : reveals) {
        auto *box = keyed<QWidget>(&p, reveal.box);
        ASSERT_NE(box, nullptr) << reveal.box;
        EXPECT_FALSE(box->isVisible()) << reveal.box;
        click(reveal.toggle);
        EXPECT_TRUE(box->isVisible()) << reveal.box;
        expectMotion(box, reveal.motion);
        ASSERT_TRUE(test::waitUntil([&] { return box->maximumHeight() == QWIDGETSIZE_MAX; })) << reveal.box;
        test::settleLayouts(box); // the height the end of the reveal gave back is laid out
        // More than 40 px shows the box opened to real content, not a collapsed strip.
        EXPECT_GT(box->height(), 40) << reveal.box;

        click(reveal.toggle);
        expectMotion(box, reveal.motion);
        ASSERT_TRUE(test::waitUntil([&] { return !box->isVisible(); })) << reveal.box;
    }
    test::settle();
    // Closing the details destroys the compare-details content, leaving the box with no children,
    // so the details exist only while they are shown.
    EXPECT_EQ(p.findChild<QWidget *>("compare-details"), nullptr);
    EXPECT_TRUE(keyed<QWidget>(&p, "compare-details-box")->findChildren<QWidget *>().isEmpty());
}

// The recording opener is created before the page and keeps every URL it is handed in
// protocolLinks. Setting result to false makes the next open fail, and the page then shows exactly
// one error message.
TEST_F(ComparePageTest, SourceButtonsOpenTheCatalogPagesThroughTheOpener) {
    test::RecordingLinkOpener opener;
    ComparePage &p = page();
    click("toggle-compare-details");
    const ComponentSpec a = part("Ryzen 5 5500");
    const ComponentSpec b = part("Ryzen 5 5600");
    click("source-ficha-a");
    click("source-benchmark-a");
    click("source-ficha-b");
    click("source-benchmark-b");
    EXPECT_EQ(opener.protocolLinks,
              (QList<QUrl>{QUrl(a.officialUrl), QUrl(a.benchmarkUrl), QUrl(b.officialUrl), QUrl(b.benchmarkUrl)}));

    opener.result = false;
    QStringList shown;
    QObject::connect(VynNotificationHost::of(&p), &VynNotificationHost::messageShown,
                     [&](const QString &m) { shown.append(m); });
    click("source-ficha-a");
    EXPECT_EQ(shown, QStringList{"Não foi possível abrir o link."});
}

TEST(CompareSourceLinks, OnlyHttpsAddressesReachTheOpener) {
    test::RecordingLinkOpener opener;
    for (const QString &url : {QStringLiteral("http://www.amd.com/"), QStringLiteral("file:///etc/passwd"),
                               QStringLiteral("https://"), QStringLiteral("javascript:alert(1)"), QString()})
        EXPECT_FALSE(openCatalogPage(url)) << url.toStdString();
    EXPECT_TRUE(opener.protocolLinks.isEmpty());
    for (const ComponentSpec &item : ComponentCatalog::items()) {
        EXPECT_TRUE(item.officialUrl.startsWith("https://")) << item.name.toStdString();
        EXPECT_TRUE(item.benchmarkUrl.startsWith("https://")) << item.name.toStdString();
        EXPECT_TRUE(openCatalogPage(item.officialUrl));
    }
}

// At a wide and a narrow width, the last source button's right edge must be within 1 px of its
// row's content edge.
TEST(CompareSourceLinks, TheButtonsStandAtTheRightEndOfTheirRows) {
    VynTheme::dark().apply(*qApp);
    for (const int width : {1000, 600}) {
        CompareSourcePanel panel(part("Ryzen 5 5500"), part("Ryzen 5 5600"));
        panel.resize(width, 400);
        panel.show();
        QCoreApplication::processEvents();
        QWidget *last = panel.findChild<QWidget *>(QStringLiteral("source-benchmark-b"));
        ASSERT_NE(last, nullptr);
        QWidget *row = last->parentWidget();
        EXPECT_NEAR(last->geometry().right(), row->contentsRect().right(), 1) << width;
    }
}

// The three known vendor names map to their own asset path, and any other name falls back to the
// third path. Each path also exists under the Qt resource prefix ":/".
TEST(CompareBrandMark, TheVendorChoosesThePicture) {
    EXPECT_EQ(brandMarkAsset("Intel"), "assets/brands/intel.svg");
    EXPECT_EQ(brandMarkAsset("NVIDIA"), "assets/brands/nvidia.svg");
    EXPECT_EQ(brandMarkAsset("AMD"), "assets/brands/amd.svg");
    EXPECT_EQ(brandMarkAsset("Qualquer"), "assets/brands/amd.svg");
    for (const char *asset : {"intel", "nvidia", "amd"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/assets/brands/") + asset + ".svg"));
}

// The widths sit on each side of two breakpoints. The selection panel goes side by side from 700
// px, and its swap arrows turn horizontal with it. The metric table uses two columns from 760 px.
TEST_F(ComparePageTest, LayoutsFollowTheWidth) {
    struct Case {
        int width;
        bool sideBySide;
        int columns;
    };
    for (const Case &c : {Case{699, false, 1}, Case{700, true, 1}, Case{759, true, 1}, Case{760, true, 2}}) {
        CompareSelectionPanel panel(ComponentCategory::cpu, part("Ryzen 5 5500"), part("Ryzen 5 5600"),
                                    ComponentCatalog::forCategory(ComponentCategory::cpu));
        panel.resize(c.width, 400);
        panel.show();
        CompareMetricTable table(part("Ryzen 5 5500"), part("Ryzen 5 5600"), false);
        table.resize(c.width, 600);
        table.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.isSideBySide(), c.sideBySide) << c.width;
        EXPECT_EQ(panel.swapButton()->property("arrows").toString(), c.sideBySide ? "horizontal" : "vertical");
        EXPECT_EQ(table.columns(), c.columns) << c.width;
    }
}

// Part C is chosen from the filtered list and may equal a side's part.
TEST_F(ComparePageTest, PartCFollowsTheFilteredListAndMayRepeatASide) {
    ComparePage &p = page();
    click("toggle-compare-filters");
    click("toggle-compare-details");
    const auto chip = [&](const QString &vendor) {
        QPushButton *found = nullptr;
        for (auto *button : p.findChildren<QPushButton *>())
            if (button->text() == vendor && button->isVisibleTo(&p))
                found = button;
        ASSERT_NE(found, nullptr) << vendor.toStdString();
        found->click();
        QCoreApplication::processEvents();
    };

    // A vendor without processors leaves only the selected parts: nothing is left to add as part C.
    chip("NVIDIA");
    for (const QString side : {"A", "B"}) {
        QStringList listed;
        for (int i = 0; i < picker(side)->count(); ++i)
            listed.append(picker(side)->itemText(i));
        EXPECT_EQ(listed, (QStringList{"Ryzen 5 5500", "Ryzen 5 5600"})) << side.toStdString();
    }
    // With only the two selected parts listed, no candidate is left for part C, so the add button
    // is disabled.
    EXPECT_FALSE(keyed<QPushButton>(&p, "add-third-component")->isEnabled());

    chip("Todas");
    // Going back to the unfiltered chip brings candidates back and enables the add button.
    ASSERT_TRUE(keyed<QPushButton>(&p, "add-third-component")->isEnabled());
    click("add-third-component");
    ASSERT_EQ(p.selection().thirdName, "Ryzen 5 3600");
    QTest::keyClicks(keyed<QLineEdit>(&p, "compare-search"), "5600");
    chip("Intel");
    // Search and vendor filters together match nothing new, so the list holds only A, B and C: 3
    // results.
    EXPECT_EQ(keyed<QLabel>(&p, "compare-result-count")->text(), "3 resultados");
    EXPECT_EQ(picker("A")->count(), 3);

    // Side A takes part C's model: the picker lists C first, then the other candidates, and the ranking
    // shows that part twice.
    choose(picker("A"), "Ryzen 5 3600");
    auto *third = keyed<QComboBox>(&p, "third-component-picker");
    ASSERT_NE(third, nullptr);
    ASSERT_GE(third->count(), 1);
    EXPECT_EQ(third->itemText(0), "Ryzen 5 3600");
    EXPECT_EQ(third->currentText(), "Ryzen 5 3600");
    EXPECT_EQ(third->count(), 1) << "no other part passes the filters";
    QStringList ranked;
    for (auto *name : p.findChildren<VynText *>("ranking-name"))
        ranked.append(name->text());
    // The ranking lists one entry per slot, so the part shared by side A and part C appears twice.
    EXPECT_EQ(ranked, (QStringList{"Ryzen 5 5600", "Ryzen 5 3600", "Ryzen 5 3600"}));
}

// share is each bar's fraction of the stronger score: the weaker side gets 19249 / 21496 ≈ 0.895,
// and the winner 1.0. The accent colours for a win and a tie are compared exactly.
TEST_F(ComparePageTest, VerdictOfAWinATieAndGraphicsCards) {
    ComparePage &p = page();
    const auto share = [&](const QString &side) { return keyed(&p, "score-bar-" + side)->property("share").toDouble(); };
    const auto accent = [&] { return keyed<VynBrandModule>(&p, "verdict-module")->accent(); };
    EXPECT_DOUBLE_EQ(share("A"), 19249.0 / 21496.0);
    EXPECT_DOUBLE_EQ(share("B"), 1.0);
    EXPECT_NE(keyed(&p, "score-minus"), nullptr);
    EXPECT_NE(keyed(&p, "score-trophy"), nullptr);
    EXPECT_EQ(accent(), QColor::fromRgba(0xFFE58D36));

    click("toggle-compare-details");
    EXPECT_EQ(keyed<VynText>(keyed(&p, "insight-power"), "insight-text")->text(), "Mesmo consumo declarado");
    EXPECT_EQ(keyed<VynText>(keyed(&p, "insight-speed"), "insight-text")->text(), "Ryzen 5 5600: +11,7%");
    EXPECT_NE(keyed(&p, "identity-trophy"), nullptr);

    // The same part on both sides.
    choose(picker("B"), "Ryzen 5 5500");
    // With the same part on both sides, both bars are full, the minus sign and trophies disappear
    // and the explanation says so.
    EXPECT_EQ(keyed(&p, "score-minus"), nullptr);
    EXPECT_EQ(keyed(&p, "score-trophy"), nullptr);
    EXPECT_DOUBLE_EQ(share("A"), 1.0);
    EXPECT_DOUBLE_EQ(share("B"), 1.0);
    EXPECT_EQ(accent(), QColor::fromRgba(0xFF3A414A));
    EXPECT_EQ(keyed(&p, "identity-trophy"), nullptr);
    EXPECT_EQ(textOf(&p, "compare-explanation"), "Você selecionou a mesma peça nos dois lados.");
    EXPECT_EQ(keyed<VynText>(keyed(&p, "insight-speed"), "insight-text")->text(), "Mesmo índice médio");

    // Graphics cards name their own benchmark, in the verdict and in the ranking.
    click("compare-tab-gpu");
    // The graphics tab names its own benchmark in the verdict label and at the end of every
    // ranking score.
    EXPECT_NE(test::labelWithText(&p, QStringLiteral("AVALIAÇÃO GERAL · G3D MARK")), nullptr);
    click("add-third-component");
    const QList<VynText *> scores = p.findChildren<VynText *>("ranking-score");
    ASSERT_EQ(scores.size(), 3);
    for (VynText *score : scores)
        EXPECT_TRUE(score->text().endsWith(" G3D Mark")) << score->text().toStdString();
}

// Renders each bar and samples the pixel colour at a fraction of its width on row 1. The winner
// must be filled near its end. The loser must be filled just below its share and empty just above
// it.
TEST(CompareScoreBars, TheStrongerPartsBarIsFullAndTheOtherProportional) {
    VynTheme::dark().apply(*qApp);
    // Without motion the bars stand filled at once; with it they end there.
    for (const CompareVerdictTimings timings : {CompareVerdictTimings{0ms, 0ms, 0ms}, CompareVerdictTimings{0ms, 0ms, 5ms}}) {
        CompareVerdict verdict(part("Ryzen 5 5500"), part("Ryzen 5 5600"), timings);
        verdict.resize(1100, 300);
        verdict.show();
        QWidget *winner = verdict.findChild<QWidget *>("score-bar-B");
        QWidget *loser = verdict.findChild<QWidget *>("score-bar-A");
        ASSERT_NE(winner, nullptr);
        ASSERT_NE(loser, nullptr);
        const auto inkAt = [](QWidget *bar, double share) {
            const QImage picture = bar->grab().toImage();
            // clamp keeps a share at or above 1 on the last pixel column instead of one past the
            // image.
            return picture.pixelColor(std::clamp(int(picture.width() * share), 0, picture.width() - 1), 1);
        };
        // The wait lets a 5 ms fill finish; with zero timings the first grab already passes.
        ASSERT_TRUE(test::waitUntil([&] { return inkAt(winner, 0.99) == VynTheme::color(VynTheme::secondaryText); }))
            << inkAt(winner, 0.99).name().toStdString();
        const double share = 19249.0 / 21496.0;
        // Sampling 0.03 on either side of 0.895 keeps both samples away from the boundary pixel
        // between filled and empty.
        EXPECT_EQ(inkAt(loser, share - 0.03), VynTheme::color(VynTheme::mutedText));
        EXPECT_EQ(inkAt(loser, share + 0.03), VynTheme::color(VynTheme::border));
    }
}

// The detected part already sits on side B, so placing it on side A leaves equal parts and the tie
// headline.
TEST_F(ComparePageTest, TheDetectedPartAlreadyOnSideBMakesATie) {
    ComparePage &p = page();
    choose(picker("B"), "Ryzen 5 5600");
    scan();
    click("use-detected-component");
    EXPECT_EQ(picker("A")->objectName(), "A-Ryzen 5 5600");
    EXPECT_EQ(picker("B")->objectName(), "B-Ryzen 5 5600");
    EXPECT_EQ(textOf(&p, "verdict-headline"), "Os dois têm o mesmo resultado médio.");
}

// Writes PNG screenshots only when VYN_SCREENSHOT_DIR is set, and skips otherwise. For each size
// it grabs the folded page, then opens filters, details and part C. The full shot grabs the scroll
// area's content widget, so it covers more than the visible height.
TEST_F(ComparePageTest, Screenshots) {
    const QString folder = qEnvironmentVariable("VYN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VYN_SCREENSHOT_DIR not set";
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1024, 700)}) {
        ComparePage &p = page(size.width(), size.height());
        // The rows arrange themselves for the new width, and the verdict comes in, over the next turns.
        ASSERT_TRUE(test::waitUntilStill(&p));
        p.grab().save(QDir(folder).filePath(QStringLiteral("compare-%1.png").arg(size.width())));
        click("toggle-compare-filters");
        click("toggle-compare-details");
        click("add-third-component");
        ASSERT_TRUE(test::waitUntilStill(&p));
        auto *scroll = p.findChild<QScrollArea *>();
        scroll->widget()->grab().save(QDir(folder).filePath(QStringLiteral("compare-full-%1.png").arg(size.width())));
    }
}

} // namespace
} // namespace vyn

namespace vyn {
namespace {

// The winner badge pops in along an elastic curve; at every moment of it the badge is drawn whole inside its
// holder, never narrower than its text.
TEST_F(ComparePageTest, TheWinnerBadgeIsNeverCutWhileItPops) {
    // moving=true lets the badge's pop animation run on its real curve.
    ComparePage &p = page(1024, 700, true);
    choose(picker("B"), "Ryzen 5 5600X");
    auto *badge = keyed<VynStatusBadge>(&p, "verdict-badge");
    ASSERT_NE(badge, nullptr);
    ASSERT_EQ(badge->text(), QStringLiteral("Vencedor · Ryzen 5 5600X"));
    QWidget *holder = badge->parentWidget();
    // Pausing, then setting the time by hand, steps through the pop every 17 ms without depending
    // on event loop timing.
    auto *pop = holder->findChild<QVariantAnimation *>();
    ASSERT_NE(pop, nullptr);
    pop->pause();
    for (int at = 0; at <= pop->duration(); at += 17) {
        pop->setCurrentTime(at);
        // Frames where the badge is hidden are skipped.
        if (!badge->isVisible())
            continue;
        // The drawn width, hint width times shown scale, must fit the laid-out width, with 0.5 px
        // allowed for rounding.
        EXPECT_LE(badge->sizeHint().width() * badge->shownScale(), badge->width() + 0.5) << at << " ms";
        EXPECT_TRUE(holder->rect().contains(badge->geometry())) << at << " ms";
    }
    // At the end of the pop the badge rests at its natural size and full scale.
    pop->setCurrentTime(pop->duration());
    EXPECT_EQ(badge->size(), badge->sizeHint());
    EXPECT_DOUBLE_EQ(badge->shownScale(), 1.0);
}

} // namespace
} // namespace vyn
