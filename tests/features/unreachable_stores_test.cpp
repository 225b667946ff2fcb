// Offline, as a user meets it: the real six-store search, with curl, against store hosts whose every
// connection is refused. The market, upgrades and PC builder screens say that the stores could not be
// reached, instead of an empty page or a blocked reading.

#include "features/market/market_page.h"
#include "features/pc_builder/pc_builder_page.h"
#include "features/upgrades/upgrades_page.h"

#include "controllers/hardware_inventory_controller.h"
#include "features/feature_test_helpers.h"
#include "features/sample_machine.h"
#include "services/analysis/upgrade_recommendation_service.h"
#include "services/upgrades/upgrade_plan.h"
#include "support/loopback_stores.h"
#include "support/run_task.h"
#include "support/scoped_environment.h"
#include "theme/vyn_theme.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vyn {
namespace {

using namespace std::chrono_literals;
using test::showsText;

// Fixture shared by every test below. SetUp points each store host at one closed loopback port, so
// the real store search in each test meets refused connections. controller_ keeps the scanned
// machine alive while an upgrades page uses it.
class OfflineStores : public ::testing::Test {
protected:
    void SetUp() override {
        VynTheme::dark().apply(*qApp);
        // Every store host goes to a port where nothing listens.
        QTcpServer closed;
        // Listening on port 0 lets the system choose a free port. The port is read before closing,
        // and after the close nothing listens there, so each connection to it is refused. A failed
        // ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 deadPort = closed.serverPort();
        closed.close();
        QList<QPair<QString, quint16>> routes;
        // Every store host gets a route, and all routes share the same dead port.
        for (const QString &host : test::LoopbackStores::hosts())
            routes.append({host, deadPort});
        // stores_ is a fixture member, so these routes stay in place for the whole test body.
        stores_.routeElsewhere(routes);
    }

    // How many labels under `root` show exactly `text`.
    static int labelsShowing(QWidget *root, const QString &text) {
        test::settle();
        // The count takes only exact matches, so a label that merely contains `text` is not
        // counted. For example, six result cards that each show the unreachable message give 6.
        int count = 0;
        for (QLabel *label : root->findChildren<QLabel *>())
            count += label->text() == text ? 1 : 0;
        return count;
    }

    // The market screen on the real six-store search, shown at `size`, once its search for Ryzen 5 5600 typed
    // in the field has ended; none when the search did not end.
    static std::unique_ptr<MarketPage> searchedMarket(QSize size) {
        const StorePriceService service;
        // The lambda captures `service` by value, so the page's search function keeps a working
        // copy after this function returns.
        auto page = std::make_unique<MarketPage>(
            [service](QString query) { return service.search(std::move(query)); }, MarketPageTimings{0ms, 0ms, 0ms});
        page->resize(size);
        page->show();
        auto *field = page->findChild<QLineEdit *>(QStringLiteral("store-price-search"));
        // Returning null here, and when the search never ends, lets callers turn either failure
        // into one ASSERT_TRUE instead of dereferencing a missing widget.
        if (!field)
            return nullptr;
        field->setText(QStringLiteral("Ryzen 5 5600"));
        QTest::keyClick(field, Qt::Key_Return);
        if (!test::waitUntil([&] { return !page->isSearching(); }))
            return nullptr;
        return page;
    }

    // The upgrades screen's seams on the scanned sample machine, searching the real (unreachable) stores.
    UpgradesPageSeams scannedUpgradesSeams() {
        // controller_ is kept in the fixture because seams.inventory holds only a raw pointer. The
        // controller must outlive any page built from these seams.
        controller_ = test::scannedDefaultMachine();
        UpgradesPageSeams seams;
        seams.inventory = controller_.get();
        seams.search = upgradeStoreSearch(StorePriceService());
        seams.timings = UpgradesTimings::none();
        return seams;
    }

    test::LoopbackStores stores_;
    std::unique_ptr<HardwareInventoryController> controller_;
};

TEST_F(OfflineStores, TheMarketSaysNoStoreCouldBeReached) {
    const std::unique_ptr<MarketPage> market = searchedMarket(QSize(1280, 900));
    ASSERT_TRUE(market);
    MarketPage &page = *market;

    // There is one result per store, and each must carry the unreachable message. The streamed
    // store name shows which store broke the rule.
    ASSERT_EQ(page.results().size(), 6);
    for (const StoreSearchResult &result : page.results())
        EXPECT_EQ(result.message, StorePriceService::unreachableMessage()) << result.store.toStdString();
    EXPECT_EQ(labelsShowing(&page, StorePriceService::unreachableMessage()), 6);
    // The summary sentence quotes the typed query, so it is checked word for word.
    EXPECT_TRUE(showsText(&page, QStringLiteral("Nenhuma das seis lojas pôde ser alcançada na pesquisa de “Ryzen 5 "
                                                "5600”. Verifique a conexão e tente novamente.")));
    // A refused connection must never read as "no offer" or as a blocked store.
    EXPECT_FALSE(showsText(&page, StorePriceService::noOfferMessage()));
    EXPECT_FALSE(showsText(&page, StorePriceService::blockedMessage()));
}

TEST_F(OfflineStores, TheUpgradesDealAndPlanSayTheStoresCouldNotBeReached) {
    const UpgradesPageSeams seams = scannedUpgradesSeams();
    UpgradesPage page(false, seams);
    page.resize(1380, 900);
    page.show();
    // Queued events from show run once before the recommendations are read.
    QCoreApplication::processEvents();

    const QList<RecommendationRef> ordered = page.orderedRecommendations();
    ASSERT_FALSE(ordered.isEmpty());
    // Opening a recommendation starts its store search at once. The next line checks that the
    // search is running before the test waits for it to end.
    page.openRecommendation(ordered.first());
    ASSERT_TRUE(page.isSearching());
    ASSERT_TRUE(test::waitUntil([&] { return !page.isSearching(); }));
    EXPECT_EQ(page.message(), QStringLiteral("Nenhuma das seis lojas pôde ser alcançada. Verifique a conexão e use "
                                             "ATUALIZAR PREÇOS para tentar novamente."));
    ASSERT_EQ(page.offers().size(), 6);
    for (const StoreSearchResult &result : page.offers())
        EXPECT_EQ(result.message, StorePriceService::unreachableMessage()) << result.store.toStdString();
    // At least one label is enough here, because the upgrades screen is not required to show one
    // label per store as the market does.
    EXPECT_GE(labelsShowing(&page, StorePriceService::unreachableMessage()), 1);
    EXPECT_FALSE(showsText(&page, StorePriceService::blockedMessage()));

    // With no store reached, the plan must end with no items and the stores-failed message, not a
    // partial plan.
    page.buildPlan();
    ASSERT_TRUE(page.isPlanning());
    ASSERT_TRUE(test::waitUntil([&] { return !page.isPlanning(); }));
    EXPECT_TRUE(page.planItems().isEmpty());
    EXPECT_EQ(page.planMessage(), UpgradePlanService::storesFailedMessage());
}

TEST_F(OfflineStores, ThePcBuilderFindsNoPriceBecauseNoStoreWasReached) {
    PcBuilderPage page{StorePriceService()};
    page.resize(1280, 900);
    page.show();
    // Building with a budget of 2500 starts searches for each part. The wait below ends once they
    // all finish.
    page.setBudget(2500);
    page.build();
    ASSERT_TRUE(test::waitUntil([&] { return !page.isSearching(); }));
    // If there is no plan, the page's message is streamed to explain why.
    ASSERT_TRUE(page.plan().has_value()) << page.message().value_or(QString()).toStdString();
    EXPECT_TRUE(PcBuilderPage::noPriceFound(*page.plan()));
    test::settle();
    EXPECT_TRUE(showsText(&page, PcBuilderPage::noPriceSentence(*page.plan())));
    EXPECT_TRUE(PcBuilderPage::noPriceSentence(*page.plan()).contains(QStringLiteral("alcançada")));
    // The totals widget must be absent, since no part got a price to add up.
    EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("pc-build-total-amounts")));
    // Each part's line starts with the could-not-reach sentence, followed by that part's own
    // reason.
    for (const PcBuildPartResult &part : page.plan()->parts)
        EXPECT_TRUE(showsText(&page, QStringLiteral("Não foi possível alcançar as lojas. ") + part.spec.reason))
            << part.spec.query.toStdString();
}

// Without a curl that starts, the market screen shows, on every store, that the Windows curl.exe could not be
// started: neither a blocked store nor an unreachable one. With VYN_OFFLINE_SHOTS the screen is grabbed.
TEST_F(OfflineStores, TheMarketSaysCurlCouldNotStartInsteadOfBlamingTheStores) {
    // The temporary folder is empty, so VYN_CURL names a curl.exe that does not exist, and
    // starting curl fails before any connection is tried.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    test::ScopedEnvironment environment;
    environment.set("VYN_CURL", folder.filePath(QStringLiteral("curl.exe")).toLocal8Bit());
    const std::unique_ptr<MarketPage> market = searchedMarket(QSize(1366, 768));
    ASSERT_TRUE(market);
    MarketPage &page = *market;

    ASSERT_EQ(page.results().size(), 6);
    // All six stores must report that curl could not start, and neither the blocked nor the
    // unreachable message may appear.
    EXPECT_EQ(labelsShowing(&page, StorePriceService::curlStartMessage()), 6);
    EXPECT_FALSE(showsText(&page, StorePriceService::blockedMessage()));
    EXPECT_FALSE(showsText(&page, StorePriceService::unreachableMessage()));
    const QString shots = qEnvironmentVariable("VYN_OFFLINE_SHOTS");
    if (!shots.isEmpty()) {
        // Six rounds of events let pending layout work run before the grab, the same as in grabAll
        // below.
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
        test::settle();
        page.grab().save(shots + QStringLiteral("/market-without-curl-1366x768.png"));
        if (auto *scroll = page.findChild<QScrollArea *>())
            scroll->widget()->grab().save(shots + QStringLiteral("/market-without-curl-1366x768-full.png"));
    }
}

// Grabs the three screens offline at the three reference sizes, whole and as the window shows them, when
// VYN_OFFLINE_SHOTS names a folder.
TEST_F(OfflineStores, ScreenshotsWhenAsked) {
    const QString folder = qEnvironmentVariable("VYN_OFFLINE_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "VYN_OFFLINE_SHOTS not set";
    // grabAll resizes the page to each of the three sizes and saves the visible page as
    // name-WxH.png. When the page has a scroll area, it also saves the scroll area's whole content
    // as name-WxH-full.png. For example, the market at 1366x768 gives market-offline-1366x768.png
    // and market-offline-1366x768-full.png.
    const auto grabAll = [&](QWidget &page, const QString &name) {
        for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1024, 700)}) {
            page.resize(size);
            for (int i = 0; i < 6; ++i)
                QCoreApplication::processEvents();
            test::settle();
            const QString file = folder + QStringLiteral("/%1-%2x%3").arg(name).arg(size.width()).arg(size.height());
            page.grab().save(file + QStringLiteral(".png"));
            if (auto *scroll = page.findChild<QScrollArea *>())
                scroll->widget()->grab().save(file + QStringLiteral("-full.png"));
        }
    };
    const StorePriceService service;
    MarketPage market([service](QString query) { return service.search(std::move(query)); },
                      MarketPageTimings{0ms, 0ms, 0ms});
    market.show();
    auto *field = market.findChild<QLineEdit *>(QStringLiteral("store-price-search"));
    field->setText(QStringLiteral("Ryzen 5 5600"));
    QTest::keyClick(field, Qt::Key_Return);
    // The market must finish its search before grabbing, or the shots would show it mid-search.
    ASSERT_TRUE(test::waitUntil([&] { return !market.isSearching(); }));
    grabAll(market, QStringLiteral("market-offline"));
    // Each screen is hidden before the next is built, so only one page is shown at a time.
    market.hide();

    const UpgradesPageSeams seams = scannedUpgradesSeams();
    UpgradesPage upgrades(false, seams);
    upgrades.resize(1366, 768);
    upgrades.setActive(true);
    // This grab is taken after setActive but before show, at 1366x768, and is saved under its own
    // name.
    upgrades.grab().save(folder + QStringLiteral("/upgrades-placeholder-1366x768.png"));
    upgrades.show();
    // The wait needs both a selected recommendation and a finished search, so the grabs show the
    // offline offers.
    ASSERT_TRUE(test::waitUntil([&] { return upgrades.selected() && !upgrades.isSearching(); }));
    grabAll(upgrades, QStringLiteral("upgrades-offline"));
    // The qualified call runs QWidget's own hide, not any hide that UpgradesPage may declare.
    upgrades.QWidget::hide();

    PcBuilderPage builder{StorePriceService()};
    builder.show();
    builder.setBudget(2500);
    builder.build();
    // The builder's searches must all end before its screen is grabbed at the three sizes.
    ASSERT_TRUE(test::waitUntil([&] { return !builder.isSearching(); }));
    grabAll(builder, QStringLiteral("pc-builder-offline"));
}

} // namespace
} // namespace vyn
