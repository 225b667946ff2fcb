// The automatic plan of the default sample machine (Ryzen 5 5600, RTX 3060 12 GB, 2×8 GB DDR4-3200, ASUS TUF
// B550M-PLUS), end to end: the screen's plan button, the six-store search with the shipped product rules, curl
// and the store readers, against loopback HTTPS stores whose pages list offers for the plan's queries. The
// machine's three cards (memory, motherboard, storage) sum a budget of R$ 2.940,00.

#include "features/upgrades/upgrades_page.h"

#include "controllers/hardware_inventory_controller.h"
#include "features/feature_test_helpers.h"
#include "features/sample_machine.h"
#include "services/analysis/upgrade_recommendation_service.h"
#include "services/store/money_text.h"
#include "support/loopback_stores.h"
#include "support/run_task.h"
#include "theme/vyn_theme.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace vyn {
namespace {

using namespace std::chrono_literals;
using test::StorePageOffer;
using Stock = StorePageOffer::Stock;

// What the stores list for one query: the query's words (all of them must be words of the request target)
// and each store's offers.
struct QueryPages {
    QString words;
    QHash<QString, QList<StorePageOffer>> offers;
};

// Offers for the plan's three queries. Memory: the cheapest listed ones are out of stock, without a DDR
// generation (a variant), DDR5 or 16 GB, so Terabyte's R$ 489,90 is the cheapest exact one. Motherboard:
// R$ 2.799,00 at the least, above what remains of the budget. NVMe SSD: a 1 TB one and an out-of-stock one
// are cheaper than Amazon's R$ 899,90.
QList<QueryPages> planPages() {
    return {
        {QStringLiteral("memória ram ddr4 32gb"),
         {{QStringLiteral("KaBuM"),
           {{QStringLiteral("Memória RAM Kingston Fury Beast 32GB (2x16GB) DDR4 3200MHz"), 529.90},
            {QStringLiteral("Memória RAM Corsair Vengeance LPX 32GB (2x16GB) DDR4 3200MHz"), 399.00,
             Stock::outOfStock}}},
          {QStringLiteral("Pichau"), {{QStringLiteral("Memória RAM Husky Gaming 32GB (2x16GB) 3200MHz"), 359.90}}},
          {QStringLiteral("Terabyte"),
           {{QStringLiteral("Memória RAM XPG Spectrix D35G 32GB (2x16GB) DDR4 3600MHz"), 489.90}}},
          {QStringLiteral("Mercado Livre"),
           {{QStringLiteral("Memória RAM Kingston Fury Beast 32GB DDR5 5600MHz"), 449.00}}},
          {QStringLiteral("Amazon Brasil"), {{QStringLiteral("Memória RAM Kingston Fury Beast 16GB DDR4 3200MHz"), 199.00}}},
          {QStringLiteral("Magazine Luiza"), {}}}},
        {QStringLiteral("placa mãe b550m am4"),
         {{QStringLiteral("KaBuM"), {{QStringLiteral("Placa Mãe ASUS TUF Gaming B550M-Plus AM4 DDR4"), 2799.00}}},
          {QStringLiteral("Pichau"), {{QStringLiteral("Placa Mãe MSI MAG B550M Mortar AM4 DDR4"), 2899.00}}}}},
        {QStringLiteral("ssd nvme 2tb"),
         {{QStringLiteral("KaBuM"), {{QStringLiteral("SSD Kingston NV2 1TB M.2 2280 NVMe PCIe 4.0"), 399.90}}},
          {QStringLiteral("Mercado Livre"), {{QStringLiteral("SSD Samsung 990 EVO 2TB M.2 2280 NVMe"), 1199.00}}},
          {QStringLiteral("Amazon Brasil"), {{QStringLiteral("SSD Kingston NV2 2TB M.2 2280 NVMe PCIe 4.0"), 899.90}}},
          {QStringLiteral("Magazine Luiza"),
           {{QStringLiteral("SSD WD Green SN350 2TB M.2 2280 NVMe"), 849.90, Stock::outOfStock}}}}},
    };
}

bool holdsWords(const QString &target, const QString &words) {
    const QStringList present = target.split(u' ');
    for (const QString &word : words.split(u' ')) {
        if (!present.contains(word))
            return false;
    }
    return true;
}

class PlanFromLoopbackStores : public ::testing::Test {
protected:
    void SetUp() override {
        VynTheme::dark().apply(*qApp);
        stores_.server().setHandler([this](const test::LoopbackRequest &request) {
            const QString store = test::storeOfHost(request.headers.value("host"));
            const QString target = test::targetWords(request.target);
            QList<StorePageOffer> offers;
            for (const QueryPages &query : pages_) {
                if (holdsWords(target, query.words)) {
                    offers = query.offers.value(store);
                    break;
                }
            }
            return test::LoopbackReply::ok(test::storeSearchPage(store, offers), "text/html; charset=utf-8");
        });
        controller_ = test::scannedDefaultMachine();
        UpgradesPageSeams seams;
        seams.inventory = controller_.get();
        seams.search = upgradeStoreSearch(StorePriceService());
        seams.timings = UpgradesTimings::none();
        page_ = std::make_unique<UpgradesPage>(false, seams);
        page_->resize(1380, 900);
        page_->show();
        QCoreApplication::processEvents();
        // Opened with a scanned PC, the page paints its placeholder first and builds its parts after.
        ASSERT_TRUE(test::waitUntil(
            [this] { return page_->findChild<QPushButton *>(QStringLiteral("build-pc-upgrade-plan")) != nullptr; }));
    }

    // Presses the plan button and waits for the plan to come back.
    bool buildPlan() {
        auto *button = page_->findChild<QPushButton *>(QStringLiteral("build-pc-upgrade-plan"));
        if (button == nullptr)
            return false;
        button->click();
        return page_->isPlanning() && test::waitUntil([this] { return !page_->isPlanning(); });
    }

    QStringList searchedTargets() const {
        QStringList targets;
        for (const test::LoopbackRequest &request : stores_.server().requests())
            targets.append(test::targetWords(request.target));
        return targets;
    }

    test::LoopbackStores stores_;
    QList<QueryPages> pages_ = planPages();
    std::unique_ptr<HardwareInventoryController> controller_;
    std::unique_ptr<UpgradesPage> page_;
};

TEST_F(PlanFromLoopbackStores, TakesTheCheapestExactOffersThatFitInPriorityOrder) {
    ASSERT_TRUE(buildPlan());

    struct Taken {
        const char *category;
        const char *store;
        const char *name;
        double price;
    };
    const Taken expected[] = {
        {"Memória RAM", "Terabyte", "Memória RAM XPG Spectrix D35G 32GB (2x16GB) DDR4 3600MHz", 489.90},
        {"Armazenamento", "Amazon Brasil", "SSD Kingston NV2 2TB M.2 2280 NVMe PCIe 4.0", 899.90},
    };
    const QList<VerifiedPlanItem> &items = page_->planItems();
    ASSERT_EQ(items.size(), std::size(expected));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Taken &want = expected[i];
        EXPECT_EQ(items[i].recommendation.category, QString::fromUtf8(want.category));
        EXPECT_EQ(items[i].offer->store, QString::fromUtf8(want.store));
        EXPECT_EQ(items[i].offer->name, QString::fromUtf8(want.name));
        EXPECT_DOUBLE_EQ(items[i].offer->price, want.price);
        EXPECT_NE(items[i].offer->stock, OfferStock::outOfStock);
        EXPECT_FALSE(items[i].offer->isVariant);
        auto *price = page_->findChild<QPushButton *>(QStringLiteral("plan-item-") + QString::fromUtf8(want.category));
        ASSERT_NE(price, nullptr) << want.category;
        EXPECT_EQ(price->text(), groupedMoneyText(want.price));
        EXPECT_TRUE(test::showsText(page_.get(), QString::fromUtf8(want.category) + QStringLiteral(" · ") +
                                                     QString::fromUtf8(want.store) +
                                                     QStringLiteral(" · oferta verificada agora")));
    }
    EXPECT_FALSE(page_->planMessage().has_value());
    EXPECT_TRUE(test::showsText(page_.get(), QStringLiteral("Total verificado: R$ 1.389,80 · sobra R$ 1.550,20")));

    // The motherboard was searched and read, and left out only by the budget: R$ 2.799,00 is above the
    // R$ 2.450,10 left after the memory.
    EXPECT_EQ(page_->findChild<QPushButton *>(QStringLiteral("plan-item-Placa-mãe")), nullptr);
    const QStringList targets = searchedTargets();
    EXPECT_TRUE(std::any_of(targets.cbegin(), targets.cend(),
                            [](const QString &t) { return holdsWords(t, QStringLiteral("placa mãe b550m am4")); }));
    // Only the first safe candidate of each card is searched.
    for (const QString &target : targets) {
        EXPECT_FALSE(target.contains(QStringLiteral("sata"))) << target.toStdString();
        EXPECT_FALSE(target.contains(QStringLiteral("kit"))) << target.toStdString();
    }
}

TEST_F(PlanFromLoopbackStores, TheSameSearchesShowWhatEachCardFoundBeforeTheBudgetWalk) {
    const HardwareInventory inventory = *controller_->inventory();
    const UpgradePlanService service(upgradeStoreSearch(StorePriceService()));
    QList<UpgradeRecommendation> ordered;
    for (const RecommendationRef &recommendation : page_->orderedRecommendations())
        ordered.append(*recommendation);
    const UpgradeBudgets budgets;
    const QList<VerifiedPlanItem> found = test::runTask(
        service.verifiedOffers(ordered, {}, inventory, upgrade_strategy::value(), budgets), 90s);
    QStringList seen;
    for (const VerifiedPlanItem &item : found)
        seen.append(item.recommendation.category + u'@' + item.offer->store + u'@' + QString::number(item.offer->price, 'f', 2));
    EXPECT_EQ(seen, (QStringList{"Memória RAM@Terabyte@489.90", "Placa-mãe@KaBuM@2799.00",
                                 "Armazenamento@Amazon Brasil@899.90"}));
    EXPECT_EQ(budgets.planBudgetFor(ordered, {}), 2940.0);

    // Without an exact NVMe offer in stock the storage card yields nothing, though a SATA one would sell.
    pages_[2] = {QStringLiteral("ssd nvme 2tb"),
                 {{QStringLiteral("Magazine Luiza"),
                   {{QStringLiteral("SSD WD Green SN350 2TB M.2 2280 NVMe"), 849.90, Stock::outOfStock}}}}};
    pages_.append({QStringLiteral("ssd sata 2tb"),
                   {{QStringLiteral("KaBuM"), {{QStringLiteral("SSD Crucial BX500 2TB SATA 2.5"), 699.90}}}}});
    ASSERT_TRUE(buildPlan());
    ASSERT_EQ(page_->planItems().size(), 1);
    EXPECT_EQ(page_->planItems()[0].recommendation.category, QStringLiteral("Memória RAM"));
    EXPECT_TRUE(test::showsText(page_.get(), QStringLiteral("Total verificado: R$ 489,90 · sobra R$ 2.450,10")));
}

} // namespace
} // namespace vyn
