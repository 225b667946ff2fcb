/*
 * Tests how recommendations become a verified upgrade plan. UpgradePlanService::verifiedOffers
 * searches one candidate per visible recommendation concurrently. planWithin and takeWithinBudget
 * walk the found offers in priority order within a budget, and upgrade_plan_text formats the
 * totals, item lines and panel caption. The PlanSearch fixture holds a scanned AM4 machine, a
 * budget store and six ordered recommendations; each test adjusts prices, failures, the machine or
 * the order before calling plan().
 */
#include "services/upgrades/upgrade_plan.h"

#include "services/analysis/upgrade_recommendation_service.h"
#include "support/run_task.h"
#include "upgrade_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vyn;
using namespace vyn::test;
using namespace std::chrono_literals;

namespace {

// Builds one item per price with categories "1", "2" and so on, so the taken list reads as the
// positions that were kept.
QList<VerifiedPlanItem> found(const QList<double> &prices) {
    QList<VerifiedPlanItem> items;
    for (qsizetype i = 0; i < prices.size(); ++i)
        items.append({recommendation(QString::number(i + 1), "x", 100, 200),
                      ScriptedStoreSearch::resultsFor(QString::number(i + 1), prices[i])[0].offers[0]});
    return items;
}

QString categories(const QList<VerifiedPlanItem> &items) {
    QStringList taken;
    for (const VerifiedPlanItem &item : items)
        taken.append(item.recommendation.category);
    return taken.join(u',');
}

} // namespace

TEST(PlanWalk, TakesInPriorityOrderWhatStillFitsAtMostFour) {
    struct Case {
        double budget;
        QList<double> prices;
        const char *taken;
    };
    for (const Case &c : {
             // With 1800, the walk takes 900 (leaving 900), skips 1000, which no longer fits, and
             // takes 700. A skipped item does not end the walk, but no more than four are taken
             // even when a fifth would fit. 1000.01 misses a 1000 budget while 999.99 fits.
             Case{1800, {900, 1000, 700}, "1,3"},
             Case{10000, {100, 200, 300, 400, 500}, "1,2,3,4"},
             Case{1650, {249.90, 1099.90, 300.20}, "1,2,3"},
             Case{1000, {500, 500, 500}, "1,2"},
             Case{1000, {1000.01, 999.99}, "2"},
             Case{1000, {5000, 300, 800, 700}, "2,4"},
             Case{500, {600, 700}, ""},
             Case{1000, {}, ""},
         }) {
        const UpgradePlan plan = UpgradePlanService::planWithin(found(c.prices), c.budget);
        EXPECT_EQ(categories(plan.items), c.taken) << c.budget;
        // A message is present exactly when nothing was taken.
        EXPECT_EQ(plan.message.has_value(), plan.items.isEmpty());
    }
    EXPECT_EQ(UpgradePlanService::planWithin({}, 100).message,
              "Nenhuma oferta exata e disponível encontrada dentro do orçamento atual.");
}

TEST(PlanPanelText, TotalLeftoverAndCaption) {
    // 900 + 700 gives a total of 1600 with 200 left. The leftover line prints negative values as
    // they are.
    const auto taken = UpgradePlanService::takeWithinBudget(found({900, 1000, 700}), 1800);
    EXPECT_EQ(upgrade_plan_text::total(taken), 1600);
    EXPECT_EQ(upgrade_plan_text::totalLine(upgrade_plan_text::total(taken), 1800),
              "Total verificado: R$ 1.600,00 · sobra R$ 200,00");
    EXPECT_EQ(upgrade_plan_text::totalLine(1600, 1100), "Total verificado: R$ 1.600,00 · sobra R$ -500,00");
    EXPECT_EQ(upgrade_plan_text::totalLine(1600, 1600), "Total verificado: R$ 1.600,00 · sobra R$ 0,00");
    EXPECT_EQ(upgrade_plan_text::itemLine(taken[0]), "1 · KaBuM · oferta verificada agora");

    // gain is 0 when no item carries a gain and 37 once one item carries 37. The caption shows the
    // store-search text while searching, whatever the gain, and otherwise the benchmark gain when
    // it is above 0.
    EXPECT_EQ(upgrade_plan_text::gain(taken), 0);
    EXPECT_EQ(upgrade_plan_text::caption(false, 0), "Impacto por componente");
    EXPECT_EQ(upgrade_plan_text::caption(true, 40), "Consultando seis lojas");
    auto gained = taken;
    gained[1].recommendation.gainPercent = 37;
    EXPECT_EQ(upgrade_plan_text::gain(gained), 37);
    EXPECT_EQ(upgrade_plan_text::caption(false, 37), "Até +37% no benchmark");
}

class PlanSearch : public ::testing::Test {
protected:
    // Each call builds a fresh service over the scripted stores and waits up to 10 s, using the
    // fixture's current inventory, order and budgets.
    QList<VerifiedPlanItem> plan(const QSet<QString> &hidden = {}) {
        const UpgradePlanService service(stores.function());
        return runTask(service.verifiedOffers(ordered, hidden, inventory, upgrade_strategy::value(), budgets), 10s);
    }

    ScriptedStoreSearch stores;
    HardwareInventory inventory = machine("AMD Ryzen 5 3600 6-Core Processor", "AM4", "DDR4");
    UpgradeBudgets budgets;
    // Six recommendations, but at most five cards are searched, so the last one is reached only
    // when others are hidden.
    QList<UpgradeRecommendation> ordered{
        recommendation("Processador", "Ryzen 7 5700X", 1000, 1400),
        recommendation("Placa de vídeo", "RTX 4060", 2000, 2600),
        recommendation("Memória RAM", "32 GB", 400, 700),
        recommendation("Armazenamento", "SSD de 2 TB", 500, 800),
        recommendation("Placa-mãe", "B550M", 600, 900),
        recommendation("Fonte", "650 W", 300, 500),
    };
};

TEST_F(PlanSearch, SearchesTheFirstSafeCandidateOfFiveVisibleCardsAtOnce) {
    stores.delay = 20ms;
    // The processor card searches its first candidate (Ryzen 5 5600 at 800), not the recommended
    // 5700X. Memory has no price and the first SSD candidate (NVMe) has none either, so neither
    // yields an item, even though the SATA candidate has a price.
    stores.prices = {{"Ryzen 5 5600", 800.0}, {"Ryzen 7 5700X", 1100.0}, {"RTX 4060", 1900.0},
                     {"SSD SATA 2TB", 600.0}, {"Placa mãe B550M AM4", 700.0}, {"Fonte 650W 80 Plus Bronze", 350.0}};
    const QList<VerifiedPlanItem> items = plan();
    EXPECT_EQ(stores.maxInFlight, 5);
    EXPECT_EQ(stores.searched, (QStringList{"Ryzen 5 5600", "RTX 4060", "Memória RAM DDR4 32GB", "SSD NVMe 2TB",
                                            "Placa mãe B550M AM4"}));
    // No memory offer, and the SSD's first candidate has none even though the SATA one would.
    EXPECT_EQ(categories(items), "Processador,Placa de vídeo,Placa-mãe");
    EXPECT_EQ(items[0].offer->price, 800.0);

    stores.searched.clear();
    const auto hidden = plan({"Placa de vídeo", "Memória RAM"});
    EXPECT_EQ(stores.searched, (QStringList{"Ryzen 5 5600", "SSD NVMe 2TB", "Placa mãe B550M AM4",
                                            "Fonte 650W 80 Plus Bronze"}));
    EXPECT_EQ(categories(hidden), "Processador,Placa-mãe,Fonte");
    // Hiding two categories brings the power supply into the five searched cards. The budgets sum
    // to 1200, 650, 750 and 400.
    EXPECT_EQ(budgets.planBudgetFor(ordered, {"Placa de vídeo", "Memória RAM"}), 1200 + 650 + 750 + 400);
}

TEST_F(PlanSearch, TheOwnProcessorAndABlockedOneYieldNoItem) {
    // The i3's own part is skipped, and the blocked i5-12400F is not searched either, so the
    // processor card yields nothing.
    inventory = machine("Intel(R) Core(TM) i3-10100F CPU @ 3.60GHz", "LGA1200", "DDR4");
    stores.prices = {{"Intel Core i3-10100F", 450.0}, {"Intel Core i5-12400F", 700.0}};
    const QList<VerifiedPlanItem> items = plan();
    EXPECT_FALSE(stores.searched.contains("Intel Core i3-10100F"));
    EXPECT_FALSE(stores.searched.contains("Intel Core i5-12400F"));
    EXPECT_EQ(categories(items), "");
}

TEST_F(PlanSearch, AFailedStoreSearchFailsThePlan) {
    stores.onSearch = [](const QString &query) {
        if (query == "RTX 4060")
            throw std::runtime_error("sem conexão");
    };
    // One failing query fails the whole plan.
    EXPECT_THROW(plan(), std::runtime_error);
}

TEST_F(PlanSearch, DefaultMachineRecommendationsGiveAPlan) {
    inventory = defaultMachine();
    // Recommendations come from the real evaluation of the default machine. Every candidate of
    // each is priced at 250, so any searched card finds an offer.
    ordered = orderedRecommendations(UpgradeRecommendationService().evaluate(inventory), upgrade_strategy::value());
    ASSERT_FALSE(ordered.isEmpty());
    for (const UpgradeRecommendation &r : ordered)
        for (const UpgradeCandidate &c : upgradeCandidates(r, inventory, upgrade_strategy::value(), budgets.budgetFor(r)))
            stores.prices.insert(c.query, 250.0);
    const QList<VerifiedPlanItem> items = plan();
    EXPECT_FALSE(stores.searched.contains("Ryzen 5 5600")) << "the PC's own processor is not searched";
    const UpgradePlan taken = UpgradePlanService::planWithin(items, budgets.planBudgetFor(ordered, {}));
    // Planned within the summed budgets, the plan takes up to four of the found items.
    EXPECT_EQ(taken.items.size(), std::min<qsizetype>(4, items.size()));
    EXPECT_FALSE(taken.items.isEmpty());
}
