/*
 * Tests how upgrade recommendations become concrete products to price: per-category budgets,
 * strategy ordering, candidate queries per platform, the choice among searched offers, and the
 * text explaining that choice. upgradeCandidates builds candidates from a recommendation, the
 * scanned machine, a strategy and a budget. UpgradeCandidateService then searches them all
 * concurrently, and chooseCandidate, reasonForChoice, chosenDeal and manualDeal work on the
 * resulting CandidateSearch list. ScriptedStoreSearch supplies the store results: its prices
 * table, delay, onSearch hook and maxInFlight counter let the tests fix offers, inject failures
 * and observe concurrency.
 */
#include "services/upgrades/upgrade_candidates.h"

#include "support/run_task.h"
#include "upgrade_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vyn;
using namespace vyn::test;
using namespace std::chrono_literals;

namespace {

// Category keys as the recommendations spell them. Budgets are stored per category, so these
// strings must match exactly.
const QString cpu = QStringLiteral("Processador");
const QString gpu = QStringLiteral("Placa de vídeo");
const QString board = QStringLiteral("Placa-mãe");
const QString valueMode = upgrade_strategy::value();

// Reduces candidates to their query strings, in order, so a whole list compares in one assertion.
QStringList queriesOf(const QList<UpgradeCandidate> &candidates) {
    QStringList queries;
    for (const UpgradeCandidate &candidate : candidates)
        queries.append(candidate.query);
    return queries;
}

} // namespace

TEST(UpgradeBudgets, DefaultIsTheMiddleOfTheRangeClampedAndAStoredValueWins) {
    struct Case {
        int minPrice, maxPrice;
        double budget;
    };
    UpgradeBudgets budgets;
    // The default is the midpoint of the range, clamped to 300..10000. For example, 200-300 gives
    // 250, raised to 300; 100-200 gives 150, raised to 300; 9000-14000 gives 11500, cut to 10000;
    // and 1000-2001 keeps its fraction as 1500.5.
    for (const Case c : {Case{200, 300, 300}, Case{9000, 14000, 10000}, Case{1000, 2001, 1500.5},
                         Case{100, 200, 300}, Case{1200, 1800, 1500}})
        EXPECT_EQ(budgets.budgetFor(recommendation(cpu, "x", c.minPrice, c.maxPrice)), c.budget)
            << c.minPrice << "-" << c.maxPrice;

    const auto processor = recommendation(cpu, "x", 1000, 2000);
    // fix stores the default for the category. set overwrites it through any recommendation of the
    // same category and still clamps (20000 becomes 10000, 10 becomes 300). A later fix leaves the
    // stored value alone.
    budgets.fix(processor);
    EXPECT_TRUE(budgets.contains(cpu));
    budgets.set(recommendation(cpu, "outro", 5000, 6000), 20000);
    EXPECT_EQ(budgets.budgetFor(processor), 10000);
    budgets.set(processor, 10);
    EXPECT_EQ(budgets.budgetFor(processor), 300);
    budgets.fix(processor);
    EXPECT_EQ(budgets.budgetFor(processor), 300);

    const QList<UpgradeRecommendation> all{processor, recommendation(gpu, "y", 2000, 3000),
                                           recommendation(board, "z", 600, 800)};
    // planBudgetFor sums each recommendation's budget and skips hidden categories: 300 stored,
    // plus the 2500 and 700 midpoints.
    EXPECT_EQ(budgets.planBudgetFor(all, {}), 300 + 2500 + 700);
    EXPECT_EQ(budgets.planBudgetFor(all, {gpu}), 300 + 700);
}

TEST(UpgradeOrder, EachStrategySortsACopyAndTiesKeepTheirOrder) {
    // Four recommendations with deliberate ties: b and c share the lowest minimum, b and d the
    // highest maximum, and c and d the high priority.
    const QList<UpgradeRecommendation> incoming{
        recommendation("a", "a", 500, 900, UpgradePriority::optional),
        recommendation("b", "b", 300, 2000, UpgradePriority::medium),
        recommendation("c", "c", 300, 900, UpgradePriority::high),
        recommendation("d", "d", 800, 2000, UpgradePriority::high),
    };
    const auto order = [&](const QString &strategy) {
        QString letters;
        for (const auto &r : orderedRecommendations(incoming, strategy))
            letters += r.category;
        return letters;
    };
    // Economy sorts by minimum price ascending, so b and c, tied at 300, keep their input order.
    // Performance sorts by maximum price descending: b and d, then a and c, each pair in input
    // order. Value sorts by priority from high to optional, and an unknown strategy gets the value
    // ordering.
    EXPECT_EQ(order(upgrade_strategy::economy()), "bcad");
    EXPECT_EQ(order(upgrade_strategy::performance()), "bdac");
    EXPECT_EQ(order(valueMode), "cdba");
    EXPECT_EQ(order(QStringLiteral("Qualquer")), "cdba");
}

TEST(UpgradeCandidates, QueriesFollowThePlatformCategoryAndBudget) {
    struct Case {
        UpgradeRecommendation recommendation;
        HardwareInventory inventory;
        QString strategy;
        double budget;
        QStringList queries;
    };
    // " am4 " in lowercase with spaces still selects the AM4 list, and "LGA 1700" with a space
    // matches like LGA1700.
    const auto ryzen3600 = machine("AMD Ryzen 5 3600 6-Core Processor", "am4 ", "DDR4");
    const auto intel1200 = machine("Intel(R) Core(TM) i5-10400F CPU @ 2.90GHz", "LGA1200", "DDR4");
    const auto amdOn1700 = machine("AMD Ryzen 5 3600", "LGA1700", "DDR5");
    const auto intel1700 = machine("Intel(R) Core(TM) i3-12100F", "LGA 1700", "DDR5");
    const auto am5 = machine("AMD Ryzen 5 7600", "AM5", "DDR5");
    const auto unknown = machine("Processador não identificado", "", "");
    const auto rec = [](const QString &category, const QString &title) { return recommendation(category, title, 1000, 2000); };
    // Processor lists follow the socket and the processor found. Board queries name a board for
    // the socket plus a platform kit, or both vendor kits when the socket is unknown. Storage
    // takes its size from the title, 1TB when none is given. In value mode graphics switch from RX
    // 7600 to RTX 4060 at a budget of 2200, while performance picks the RTX 4060 even at 300.
    // Memory type follows the title or the machine, with DDR4 16GB when neither says.
    const Case cases[] = {
        {rec(cpu, "x"), ryzen3600, valueMode, 1500, {"Ryzen 5 5600", "Ryzen 7 5700X", "Ryzen 7 5700X3D"}},
        {rec(cpu, "x"), intel1200, valueMode, 1500, {"Intel Core i3-10100F", "Intel Core i5-12400F"}},
        {rec(cpu, "x"), amdOn1700, valueMode, 1500, {"Ryzen 5 5600", "Ryzen 5 7500F"}},
        {rec(cpu, "x"), intel1700, valueMode, 1500, {"Intel Core i5-12400F", "Intel Core i5-13400F", "Intel Core i5-14400F"}},
        {rec(board, "x"), ryzen3600, valueMode, 1500, {"Placa mãe B550M AM4", "Kit upgrade Ryzen 5 5600 B550M"}},
        {rec(board, "x"), am5, valueMode, 1500, {"Placa mãe B650M AM5", "Kit upgrade Ryzen 5 7600 B650M"}},
        {rec(board, "x"), intel1700, valueMode, 1500, {"Placa mãe B760M LGA1700", "Kit upgrade Intel Core i5 12400F B660M"}},
        {rec(board, "x"), unknown, valueMode, 1500, {"Kit upgrade Ryzen 5 5600 B550M", "Kit upgrade Intel Core i5 12400F B660M"}},
        {rec("Armazenamento", "SSD de 2 TB"), unknown, valueMode, 1500, {"SSD NVMe 2TB", "SSD SATA 2TB"}},
        {rec("Armazenamento", "SSD de 4 TB"), unknown, valueMode, 1500, {"SSD NVMe 4TB", "SSD SATA 4TB"}},
        {rec("Armazenamento", "SSD NVMe"), unknown, valueMode, 1500, {"SSD NVMe 1TB", "SSD SATA 1TB"}},
        {rec(gpu, "x"), unknown, valueMode, 2199, {"RX 7600"}},
        {rec(gpu, "x"), unknown, valueMode, 2200, {"RTX 4060"}},
        {rec(gpu, "x"), unknown, upgrade_strategy::performance(), 300, {"RTX 4060"}},
        {rec("Memória RAM", "32 GB DDR5"), am5, valueMode, 1500, {"Memória RAM DDR5 32GB"}},
        {rec("Memória RAM", "16 GB"), unknown, valueMode, 1500, {"Memória RAM DDR4 16GB"}},
        {rec("Fonte", "x"), unknown, valueMode, 1500, {"Fonte 650W 80 Plus Bronze"}},
        {rec("Gabinete", "Gabinete mesh ou airflow"), unknown, valueMode, 1500, {"Gabinete mesh"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(queriesOf(upgradeCandidates(c.recommendation, c.inventory, c.strategy, c.budget)), c.queries)
            << c.recommendation.category.toStdString() << " " << c.inventory.cpuSocket.toStdString();
}

TEST(UpgradeCandidates, ScoreTierAndReportComeFromTheClosestCatalogPart) {
    const auto am4 = machine("AMD Ryzen 5 3600 6-Core Processor", "AM4", "DDR4");
    // Scores come from the closest catalog part, and the X3D query must not borrow the 5700X's
    // 26561. Processor candidates carry a compatibility report whose first check is the socket.
    const auto processors = upgradeCandidates(recommendation(cpu, "x", 1000, 2000), am4, valueMode, 1500);
    ASSERT_EQ(processors.size(), 3);
    EXPECT_EQ(processors[1].score, 26561);
    EXPECT_EQ(processors[2].score, 26302) << "the 5700X3D is scored as itself, not as the 5700X";
    EXPECT_EQ(processors[2].tier, 2);
    ASSERT_TRUE(processors[2].compatibility);
    EXPECT_EQ(processors[2].compatibility->checks.first().title, "Socket");

    const auto boards = upgradeCandidates(recommendation(board, "x", 1000, 2000), am4, valueMode, 1500);
    // The plain board scores 1 and is checked against the current processor. The AM4 kit scores
    // 21496, and its kit check leaves an overall warning. The Intel kit scores 2.
    EXPECT_EQ(boards[0].score, 1);
    EXPECT_EQ(boards[1].score, 21496);
    EXPECT_EQ(boards[0].compatibility->checks.first().title, "Placa para o processador atual");
    EXPECT_EQ(boards[1].compatibility->checks.first().title, "Kit de plataforma");
    EXPECT_EQ(boards[1].compatibility->overall(), CompatibilityLevel::warning);
    const auto intelKit = upgradeCandidates(recommendation(board, "x", 1000, 2000),
                                            machine("Intel", "LGA1700", "DDR5"), valueMode, 1500);
    EXPECT_EQ(intelKit[1].score, 2);

    const auto ssd = upgradeCandidates(recommendation("Armazenamento", "SSD", 300, 500), am4, valueMode, 400);
    // Storage candidates score 1 and carry no compatibility report.
    EXPECT_EQ(ssd[0].score, 1);
    EXPECT_FALSE(ssd[0].compatibility);
    // upgradeCatalogPart maps the short graphics queries to full catalog names.
    EXPECT_EQ(upgradeCatalogPart("RX 7600")->name, "Radeon RX 7600");
    EXPECT_EQ(upgradeCatalogPart("RTX 4060")->name, "GeForce RTX 4060");
}

TEST(UpgradeCandidates, ThePcsOwnPartIsNeverItsUpgrade) {
    // The i3-10100F drops out of its own LGA1200 list, leaving only the i5-12400F, which stays
    // listed but is blocked.
    const auto i3 = machine("Intel(R) Core(TM) i3-10100F CPU @ 3.60GHz", "LGA1200", "DDR4");
    const auto processors = upgradeCandidates(recommendation(cpu, "x", 500, 900), i3, valueMode, 700);
    ASSERT_EQ(queriesOf(processors), QStringList{"Intel Core i5-12400F"});
    EXPECT_EQ(processors[0].tier, 1);
    EXPECT_TRUE(processors[0].blocked());

    // The default machine's processor drops out of the AM4 list, leaving the two 5700X parts.
    const auto ryzen5600 = upgradeCandidates(recommendation(cpu, "x", 500, 900), defaultMachine(), valueMode, 700);
    EXPECT_EQ(queriesOf(ryzen5600), (QStringList{"Ryzen 7 5700X", "Ryzen 7 5700X3D"}));

    const auto rx7600 = machine("AMD Ryzen 5 5600", "AM4", "DDR4", "AMD Radeon RX 7600");
    // At 1750 the value list holds only the RX 7600, which this machine already has, so nothing
    // remains. At 2500 the RTX 4060 takes its place.
    EXPECT_TRUE(upgradeCandidates(recommendation(gpu, "x", 1500, 2000), rx7600, valueMode, 1750).isEmpty());
    EXPECT_EQ(queriesOf(upgradeCandidates(recommendation(gpu, "x", 1500, 2000), rx7600, valueMode, 2500)),
              QStringList{"RTX 4060"});
    // A Ti card is not the card without "Ti": the RTX 4060 stays an offer beside it, and drops out for its
    // own owner.
    const auto rtx4060Ti = machine("AMD Ryzen 5 5600", "AM4", "DDR4", "NVIDIA GeForce RTX 4060 Ti");
    EXPECT_EQ(queriesOf(upgradeCandidates(recommendation(gpu, "x", 1500, 2000), rtx4060Ti, valueMode, 2500)),
              QStringList{"RTX 4060"});
    const auto rtx4060 = machine("AMD Ryzen 5 5600", "AM4", "DDR4", "NVIDIA GeForce RTX 4060");
    EXPECT_TRUE(upgradeCandidates(recommendation(gpu, "x", 1500, 2000), rtx4060, valueMode, 2500).isEmpty());
    // A platform kit that names the PC's processor is another product.
    EXPECT_EQ(upgradeCandidates(recommendation(board, "x", 500, 900), defaultMachine(), valueMode, 700).size(), 2);
}

TEST(CandidateChoice, EachStrategyPicksAmongTheUnblockedBudgetOffers) {
    // Only "forte" is blocked. Prices run from 900 to 1700 against budgets of 1500 and 1000.
    const QList<CandidateSearch> searches{
        searched("fraco", 100, 0, 900),
        searched("medio", 300, 1, 1000),
        searched("forte", 1000, 2, 1500, CompatibilityLevel::blocked),
        searched("topo", 500, 3, 1550),
        searched("caro", 5000, 4, 1700),
    };
    // Economy takes the cheapest offer, 900. Performance and value both take "topo" at 1550, which
    // is 50 over but within tolerance, because "forte" is blocked and "caro" at 1700 is beyond the
    // tolerance. An unknown strategy with a 1000 budget lands on "medio" at exactly 1000.
    EXPECT_EQ(chooseCandidate(searches, upgrade_strategy::economy(), 1500), 0);
    EXPECT_EQ(chooseCandidate(searches, upgrade_strategy::performance(), 1500), 3);
    EXPECT_EQ(chooseCandidate(searches, valueMode, 1500), 3);
    EXPECT_EQ(chooseCandidate(searches, QStringLiteral("outra"), 1000), 1);

    const QList<CandidateSearch> blocked{searched("a", 10, 0, 800, CompatibilityLevel::blocked),
                                         searched("b", 10, 1, 700, CompatibilityLevel::blocked),
                                         searched("c", 10, 2, std::nullopt)};
    // When every priced offer is blocked, the choice falls back to them and takes the cheapest, at
    // 700. The unpriced candidate is not chosen. Equal prices keep the earlier index, and with
    // every price over budget the choice is index 0.
    EXPECT_EQ(chooseCandidate(blocked, upgrade_strategy::economy(), 1000), 1);
    const QList<CandidateSearch> tie{searched("a", 10, 0, 800), searched("b", 10, 1, 800)};
    EXPECT_EQ(chooseCandidate(tie, upgrade_strategy::economy(), 1000), 0);
    EXPECT_EQ(chooseCandidate(tie, valueMode, 1000), 0);
    const QList<CandidateSearch> dear{searched("a", 10, 0, 3000), searched("b", 10, 1, 2300)};
    EXPECT_EQ(chooseCandidate(dear, valueMode, 1800), 0);
}

TEST(CandidateChoice, ReasonExplainsTheChoice) {
    struct Case {
        QList<CandidateSearch> searches;
        QString strategy;
        double budget;
        QString reason;
    };
    // Over budget, the reason reports the lowest real price and the shortfall (2300 − 1800 = 500).
    // With no prices at all it points to the estimated range and the six stores. When the first
    // option has no offer it names the step up, and a stronger, cheaper later offer is flagged.
    // Otherwise it gives the count of compatible options, the mode's name and the distance to the
    // budget, either above within tolerance or below (1500 − 1234.5 = 265,50).
    const Case cases[] = {
        {{searched("a", 10, 0, 3000), searched("b", 10, 1, 2300)}, valueMode, 1800,
         "Seu orçamento ainda não alcança este upgrade. O menor valor real encontrado foi R$ 2.300,00; faltam "
         "R$ 500,00."},
        {{searched("a", 10, 0, std::nullopt), searched("b", 10, 1, std::nullopt)}, valueMode, 1800,
         "Não foi possível ler uma oferta agora. Use como referência a faixa estimada desta recomendação e "
         "confira as seis lojas pelos botões abaixo."},
        {{searched("a", 10, 0, std::nullopt), searched("Ryzen 7 5700X", 20, 1, 1000)}, valueMode, 1800,
         "A opção inicial está esgotada; o VYN Core subiu para Ryzen 7 5700X, que é compatível com a plataforma "
         "e tem estoque."},
        {{searched("a", 10, 0, 1000), searched("b", 20, 1, 900)}, valueMode, 1800,
         "Uma opção mais forte apareceu por menos; o VYN Core priorizou automaticamente essa oferta."},
        {{searched("a", 10, 0, 1500), searched("b", 20, 1, 1550)}, upgrade_strategy::performance(), 1500,
         "Escolhido entre 2 opção(ões) compatíveis pelo modo Desempenho: R$ 50,00 acima, dentro da tolerância."},
        {{searched("a", 10, 0, 1500)}, valueMode, 1500,
         "Escolhido entre 1 opção(ões) compatíveis pelo modo Custo-benefício: R$ 0,00 abaixo do orçamento."},
        {{searched("a", 10, 0, 1234.5)}, upgrade_strategy::economy(), 1500,
         "Escolhido entre 1 opção(ões) compatíveis pelo modo Econômico: R$ 265,50 abaixo do orçamento."},
    };
    for (const Case &c : cases) {
        const qsizetype chosen = chooseCandidate(c.searches, c.strategy, c.budget);
        EXPECT_EQ(reasonForChoice(chosen, c.searches, c.strategy, c.budget), c.reason);
    }
}

TEST(CandidateChoice, LowestOfferPrefersUnblockedCandidates) {
    // An unblocked offer wins even when a blocked one is cheaper (1200 against 900), and among
    // equal prices the first wins. Blocked offers count only when no unblocked price exists, and
    // no price anywhere gives nullptr.
    const QList<CandidateSearch> mixed{searched("a", 1, 0, 900, CompatibilityLevel::blocked),
                                       searched("b", 1, 1, 1200), searched("c", 1, 2, 1200)};
    EXPECT_EQ(lowestCandidateOffer(mixed)->name, "b");
    const QList<CandidateSearch> allBlocked{searched("a", 1, 0, 900, CompatibilityLevel::blocked),
                                            searched("b", 1, 1, std::nullopt)};
    EXPECT_EQ(lowestCandidateOffer(allBlocked)->name, "a");
    EXPECT_EQ(lowestCandidateOffer({searched("a", 1, 0, std::nullopt)}), nullptr);
}

TEST(CandidateDeal, ChosenAndManualDealsFilterForTheBudget) {
    // With a 1000 budget, "a" at 900 is chosen, while "b" at 1900 is both blocked and over the
    // limit.
    const QList<CandidateSearch> searches{searched("a", 10, 0, 900),
                                          searched("b", 50, 1, 1900, CompatibilityLevel::blocked)};
    const UpgradeDeal chosen = chosenDeal(searches, valueMode, 1000);
    EXPECT_EQ(chosen.query, "a");
    // The deal keeps every search and has six store entries. The first store holds the single
    // in-budget offer.
    EXPECT_EQ(chosen.searches.size(), 2);
    ASSERT_EQ(chosen.offers.size(), 6);
    EXPECT_EQ(chosen.offers[0].offers.size(), 1);

    // Picking the blocked "b" by hand filters its store offers by the same limit, which leaves the
    // over-limit store message, and the deal message warns that another board or kit is needed. A
    // hand-picked unblocked option gets the plain manual-choice message.
    const UpgradeDeal manual = manualDeal(searches[1], searches, 1000);
    EXPECT_EQ(manual.query, "b");
    EXPECT_TRUE(manual.offers[0].offers.isEmpty());
    EXPECT_EQ(manual.offers[0].message, "Há ofertas nesta loja, mas todas estão acima do limite atual.");
    EXPECT_EQ(manual.message, "Esta opção foi mantida para comparação de preço, mas exige outra placa-mãe ou um "
                              "kit de plataforma.");
    EXPECT_EQ(manualDeal(searches[0], searches, 1000).message,
              "Opção escolhida manualmente entre os resultados pesquisados.");
}

TEST(CandidateService, SearchesEveryCandidateAtOnceAndFailsAsAWhole) {
    ScriptedStoreSearch stores;
    // A 20 ms delay keeps the searches overlapping, so maxInFlight can show that all three ran at
    // once.
    stores.delay = 20ms;
    stores.prices = {{"Ryzen 7 5700X", 1000.0}};
    const UpgradeCandidateService service(stores.function());
    const auto candidates = upgradeCandidates(recommendation(cpu, "x", 1000, 2000),
                                              machine("AMD Ryzen 5 3600", "AM4", "DDR4"), valueMode, 1500);
    const QList<CandidateSearch> searches = runTask(service.searchAll(candidates), 10s);
    ASSERT_EQ(searches.size(), 3);
    EXPECT_EQ(stores.maxInFlight, 3);
    EXPECT_EQ(searches[1].candidate.query, "Ryzen 7 5700X");
    EXPECT_EQ(searches[1].bestForBudget(1500)->price, 1000.0);
    EXPECT_EQ(chosenDeal(searches, valueMode, 1500).query, "Ryzen 7 5700X");

    // One throwing query makes searchAll throw as a whole instead of returning the other results.
    stores.onSearch = [](const QString &query) {
        if (query == "Ryzen 7 5700X3D")
            throw std::runtime_error("sem conexão");
    };
    EXPECT_THROW(runTask(service.searchAll(candidates), 10s), std::runtime_error);
}
