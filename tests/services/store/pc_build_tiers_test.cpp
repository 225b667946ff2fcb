// The budget tiers, the plan sums and the cancellation token.

#include "services/store/pc_build_service.h"

#include "services/store/offer_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vyn;

namespace {

QString titleFor(double budget) {
    return PcBuildService::blueprintForBudget(budget).title;
}

// Checks the cut points between budget tiers: each cut (3200, 4000, 6000, 8500, 12000) already
// picks the higher tier, and a budget one cent below it stays in the lower one. For example,
// 3199.99 gives tier 0 and 3200 gives tier 1.
TEST(PcBuildTiers, EachCutBelongsToTheHigherTier) {
    // Titles are indexed by tier number, so their order must match the order of
    // PcBuildService::tiers().
    const QStringList titles{QStringLiteral("Entrada com vídeo integrado"),
                             QStringLiteral("Entrada 1080p"),
                             QStringLiteral("Custo-benefício 1080p"),
                             QStringLiteral("Equilibrado 1440p"),
                             QStringLiteral("Forte 1440p"),
                             QStringLiteral("Entusiasta")};
    // Each row pairs a budget with its expected tier index. Zero belongs to the lowest tier. A NaN
    // budget, for which every comparison is false, is expected to land in the top tier.
    const struct {
        double budget;
        int tier;
    } cases[] = {{0, 0},
                 {3199.99, 0},
                 {3200, 1},
                 {3999.99, 1},
                 {4000, 2},
                 {5999.99, 2},
                 {6000, 3},
                 {8499.99, 3},
                 {8500, 4},
                 {11999.99, 4},
                 {12000, 5},
                 {20000, 5},
                 {std::numeric_limits<double>::quiet_NaN(), 5}};
    for (const auto &c : cases) {
        // Streaming the budget into the failure message tells which row failed.
        EXPECT_EQ(titleFor(c.budget), titles[c.tier]) << c.budget;
        // Mapping the chosen blueprint back to its index must give the same tier that the budget
        // picked.
        EXPECT_EQ(PcBuildService::tierIndex(PcBuildService::blueprintForBudget(c.budget)), c.tier);
    }
}

// Tier 0 has no graphics-card entry, so its six shares and reasons differ from the dedicated
// tiers. Its shares add to 0.32 + 0.17 + 0.16 + 0.16 + 0.11 + 0.08 = 1.00.
TEST(PcBuildTiers, TheIntegratedTierHasSixPartsWithItsOwnSharesAndReasons) {
    const PcBuildBlueprint &tier = PcBuildService::tiers()[0];
    EXPECT_EQ(tier.platform, QStringLiteral("AM4 · DDR4"));
    EXPECT_EQ(tier.targetUse, QStringLiteral("uso geral e jogos leves em 1080p, com espaço para GPU futura"));
    EXPECT_EQ(tier.minimumPsuWatts, 450);
    EXPECT_EQ(tier.performanceScore, 100);
    EXPECT_EQ(tier.graphicsLabel(), QStringLiteral("Vídeo integrado · sem placa de vídeo"));
    // The strings are UTF-8 char literals turned into QString through fromUtf8, because they hold
    // accented characters.
    const struct {
        const char *category;
        const char *query;
        double share;
        const char *reason;
    } parts[] = {
        {"Processador", "Ryzen 5 5600GT", 0.32,
         "Seis núcleos com Radeon integrada: elimina o custo da GPU dedicada nesta faixa."},
        {"Placa-mãe", "Placa mãe A520M AM4", 0.17,
         "Plataforma AM4 econômica; confirme suporte ao 5600GT na versão da BIOS."},
        {"Memória RAM", "Memória RAM DDR4 16GB 3200MHz 2x8GB", 0.16,
         "Dois canais são essenciais para o desempenho do vídeo integrado."},
        {"Armazenamento", "SSD NVMe 500GB", 0.16, "SSD para manter sistema e programas responsivos."},
        {"Fonte", "Fonte 450W 80 Plus Bronze", 0.11,
         "Potência suficiente agora, mantendo margem para uma GPU de entrada futura."},
        {"Gabinete", "Gabinete gamer mesh airflow", 0.08, "Frente ventilada e espaço para expansão futura."},
    };
    // ASSERT stops the test here, so the loop below never reads past a shorter parts list.
    ASSERT_EQ(tier.parts.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tier.parts[i].category, QString::fromUtf8(parts[i].category));
        EXPECT_EQ(tier.parts[i].query, QString::fromUtf8(parts[i].query));
        // Exact double comparison: each share must be stored as the same literal, not computed.
        EXPECT_EQ(tier.parts[i].budgetShare, parts[i].share);
        EXPECT_EQ(tier.parts[i].reason, QString::fromUtf8(parts[i].reason));
        // Parts taken straight from a tier are never marked as alternatives; only alternativesFor
        // sets that flag.
        EXPECT_FALSE(tier.parts[i].isAlternative);
    }
}

// Tiers 1 to 5 use the same seven categories, shares and reasons. Only their title, platform, use,
// PSU watts, score and first six queries differ, and the case query is the same in every tier.
TEST(PcBuildTiers, DedicatedTiersShareSharesAndReasonsWithTheirOwnQueries) {
    const struct {
        const char *title;
        const char *platform;
        const char *targetUse;
        int watts;
        int score;
        // Only six queries per tier are listed, because the seventh part, the case, is shared.
        QStringList queries;
    } tiers[] = {
        {"Entrada 1080p",
         "AM4 · DDR4",
         "1080p com GPU dedicada quando o conjunto couber",
         550,
         180,
         {"Ryzen 5 4500", "Placa mãe A520M AM4", "Radeon RX 6600 8GB", "Memória RAM DDR4 16GB 3200MHz 2x8GB",
          "SSD NVMe 500GB", "Fonte 550W 80 Plus Bronze"}},
        {"Custo-benefício 1080p",
         "AM4 · DDR4",
         "1080p alto com boa folga",
         650,
         250,
         {"Ryzen 5 5600", "Placa mãe B550M AM4", "Radeon RX 7600 8GB", "Memória RAM DDR4 16GB 3200MHz 2x8GB",
          "SSD NVMe 1TB", "Fonte 650W 80 Plus Bronze"}},
        {"Equilibrado 1440p",
         "AM5 · DDR5",
         "1440p com CPU e GPU equilibradas",
         650,
         250,
         {"Ryzen 5 7600", "Placa mãe B650M AM5", "Radeon RX 7700 XT 12GB",
          "Memória RAM DDR5 32GB 6000MHz 2x16GB", "SSD NVMe 1TB", "Fonte 650W 80 Plus Gold"}},
        {"Forte 1440p",
         "AM5 · DDR5",
         "1440p ultra e alto FPS",
         750,
         250,
         {"Ryzen 7 7700", "Placa mãe B650M AM5", "GeForce RTX 4070 SUPER 12GB",
          "Memória RAM DDR5 32GB 6000MHz 2x16GB", "SSD NVMe 1TB", "Fonte 750W 80 Plus Gold"}},
        {"Entusiasta",
         "AM5 · DDR5",
         "1440p competitivo ou 4K",
         850,
         250,
         {"Ryzen 7 7800X3D", "Placa mãe B650E AM5", "GeForce RTX 5070 Ti 16GB",
          "Memória RAM DDR5 32GB 6000MHz 2x16GB", "SSD NVMe 2TB", "Fonte 850W 80 Plus Gold"}},
    };
    const QStringList categories{QStringLiteral("Processador"),    QStringLiteral("Placa-mãe"),
                                 QStringLiteral("Placa de vídeo"), QStringLiteral("Memória RAM"),
                                 QStringLiteral("Armazenamento"),  QStringLiteral("Fonte"),
                                 QStringLiteral("Gabinete")};
    // Same order as categories; the graphics card takes the largest share. The shares sum to 0.18
    // + 0.12 + 0.36 + 0.09 + 0.10 + 0.09 + 0.06 = 1.00.
    const double shares[] = {0.18, 0.12, 0.36, 0.09, 0.10, 0.09, 0.06};
    const QStringList reasons{
        QStringLiteral("Processador pareado para alimentar a GPU sem exagerar no custo."),
        QStringLiteral("Mesma plataforma do processador e memória escolhidos."),
        QStringLiteral("Maior parcela do orçamento para desempenho real em jogos."),
        QStringLiteral("Kit pareado e capacidade adequada ao perfil da montagem."),
        QStringLiteral("SSD NVMe para sistema, programas e biblioteca de jogos."),
        QStringLiteral("Potência com margem para a CPU e a GPU selecionadas."),
        QStringLiteral("Frente ventilada; confirme comprimento da GPU e altura do cooler.")};
    // The table is zero-based while tier indices start at 1, hence the index - 1.
    for (int index = 1; index <= 5; ++index) {
        const auto &expected = tiers[index - 1];
        const PcBuildBlueprint &tier = PcBuildService::tiers()[index];
        EXPECT_EQ(tier.title, QString::fromUtf8(expected.title));
        EXPECT_EQ(tier.platform, QString::fromUtf8(expected.platform));
        EXPECT_EQ(tier.targetUse, QString::fromUtf8(expected.targetUse));
        EXPECT_EQ(tier.minimumPsuWatts, expected.watts);
        EXPECT_EQ(tier.performanceScore, expected.score);
        // Every dedicated tier shares this label, which differs from tier 0's integrated label.
        EXPECT_EQ(tier.graphicsLabel(), QStringLiteral("CPU + placa de vídeo dedicada"));
        ASSERT_EQ(tier.parts.size(), 7);
        for (int p = 0; p < 7; ++p) {
            EXPECT_EQ(tier.parts[p].category, categories[p]);
            EXPECT_EQ(tier.parts[p].budgetShare, shares[p]);
            EXPECT_EQ(tier.parts[p].reason, reasons[p]);
            // The part at index 6 is the case, which has the fixed shared query.
            EXPECT_EQ(tier.parts[p].query,
                      p < 6 ? expected.queries[p] : QStringLiteral("Gabinete gamer mesh airflow"));
        }
    }
}

// Only memory, storage and power get alternatives, and only in some tiers. The graphics card and
// tier 1's power supply get none.
TEST(PcBuildTiers, AlternativesOfTheFlexibleParts) {
    // Gathers the alternative queries for one category of one tier. It also checks that every
    // alternative is flagged and keeps the base part's budget share.
    const auto queries = [](int tier, const QString &category) {
        const PcBuildBlueprint &blueprint = PcBuildService::tiers()[tier];
        QStringList texts;
        for (const PcBuildPartSpec &spec : blueprint.parts)
            if (spec.category == category)
                for (const PcBuildPartSpec &alternative :
                     PcBuildService::alternativesFor(spec, blueprint.minimumPsuWatts)) {
                    EXPECT_TRUE(alternative.isAlternative);
                    EXPECT_EQ(alternative.budgetShare, spec.budgetShare);
                    texts << alternative.query;
                }
        return texts;
    };
    const QString memory = QStringLiteral("Memória RAM");
    const QString storage = QStringLiteral("Armazenamento");
    const QString power = QStringLiteral("Fonte");
    // Tier 0's dual-channel 16GB kit falls back to a single 8GB stick.
    EXPECT_EQ(queries(0, memory), QStringList{QStringLiteral("Memória RAM DDR4 8GB 3200MHz 1x8GB")});
    // From a 500GB NVMe base, only the SATA and HD options below it remain.
    EXPECT_EQ(queries(1, storage),
              (QStringList{QStringLiteral("SSD SATA 480GB"), QStringLiteral("HD interno 1TB")}));
    EXPECT_TRUE(queries(1, power).isEmpty());
    // Storage alternatives are the fixed ladder NVMe 1TB, NVMe 500GB, SATA 480GB, HD 1TB, cut to
    // the entries below the base. A 1TB base therefore yields three and a 2TB base yields four.
    EXPECT_EQ(queries(2, storage),
              (QStringList{QStringLiteral("SSD NVMe 500GB"), QStringLiteral("SSD SATA 480GB"),
                           QStringLiteral("HD interno 1TB")}));
    EXPECT_EQ(queries(3, memory), QStringList{QStringLiteral("Memória RAM DDR5 16GB 6000MHz 2x8GB")});
    // Tier 4's 750W Gold base falls back to a 750W Bronze unit, keeping the tier's minimum
    // wattage.
    EXPECT_EQ(queries(4, power), QStringList{QStringLiteral("Fonte 750W 80 Plus Bronze")});
    EXPECT_EQ(queries(5, storage),
              (QStringList{QStringLiteral("SSD NVMe 1TB"), QStringLiteral("SSD NVMe 500GB"),
                           QStringLiteral("SSD SATA 480GB"), QStringLiteral("HD interno 1TB")}));
    EXPECT_TRUE(queries(5, QStringLiteral("Placa de vídeo")).isEmpty());

    // The fields are, in order, category, query, share, reason and the alternative flag. A memory
    // query without a kit layout yields no alternative.
    const PcBuildPartSpec plainMemory{memory, QStringLiteral("Memória RAM DDR4 8GB"), 0.1, {}, false};
    EXPECT_TRUE(PcBuildService::alternativesFor(plainMemory, 550).isEmpty());
    // With a lowercase speed unit the reduced query halves 32GB to 16GB 2x8GB and does not carry
    // the speed over.
    const PcBuildPartSpec noSpeed{memory, QStringLiteral("Memória RAM DDR5 32GB 6000mhz"), 0.1, {}, false};
    const auto reduced = PcBuildService::alternativesFor(noSpeed, 550);
    ASSERT_EQ(reduced.size(), 1);
    EXPECT_EQ(reduced[0].query, QStringLiteral("Memória RAM DDR5 16GB 2x8GB"));
    EXPECT_EQ(reduced[0].reason,
              QStringLiteral("Capacidade reduzida para preservar CPU, GPU e placa-mãe dentro do orçamento."));
}

// Builds a plan for one tier in which each part reserves budget × share. The prices are matched to
// parts by index, and a nullopt gives that part no offer.
PcBuildPlan planOf(double budget, int tier, const QList<std::optional<double>> &prices) {
    const PcBuildBlueprint &blueprint = PcBuildService::tiers()[tier];
    PcBuildPlan plan{budget, blueprint, {}, blueprint.title, false};
    for (qsizetype i = 0; i < blueprint.parts.size(); ++i) {
        const PcBuildPartSpec &spec = blueprint.parts[i];
        // A shorter price list leaves the trailing parts unpriced. For example, six prices on a
        // seven-part tier leave the case without an offer.
        const std::optional<double> price = i < prices.size() ? prices[i] : std::nullopt;
        plan.parts.append(PcBuildPartResult{
            spec, budget * spec.budgetShare, price ? vyn::test::offer(*price) : nullptr, {}});
    }
    return plan;
}

TEST(PcBuildPlanSums, TotalsCountOffersAndReservations) {
    const PcBuildPlan none = planOf(3000, 0, {});
    // The processor reserves 3000 × 0.32 = 960.
    EXPECT_EQ(none.parts[0].reservedAmount, 960.0);
    EXPECT_EQ(none.totalFound(), 0.0);
    EXPECT_EQ(none.missingPrices(), 6);
    EXPECT_FALSE(none.complete());
    // With no offers, the projected total is the sum of all reservations, which is the whole
    // budget because the shares add to 1. NEAR allows for rounding in the floating-point sum.
    EXPECT_NEAR(none.projectedTotal(), 3000.0, 1e-9);

    // A dearer offer than its reservation counts at its own price.
    const PcBuildPlan some = planOf(3000, 0, {1200.0, std::nullopt, 400.0, 400.0, 300.0, 200.0});
    // 1200 + 400 + 400 + 300 + 200 = 2500; the motherboard is left out because it has no offer.
    EXPECT_EQ(some.totalFound(), 2500.0);
    EXPECT_EQ(some.missingPrices(), 1);
    // The missing motherboard adds its reservation of 510, giving 3010. That is above 3000, so the
    // plan does not fit.
    EXPECT_NEAR(some.projectedTotal(), 2500.0 + 3000 * 0.17, 1e-9);
    EXPECT_FALSE(some.fits());
}

// The projected total of fitsMissing is 2300 + 480 (the memory reservation) = 2780.
TEST(PcBuildPlanOrders, BetterPlanAndBetterEntryStrategy) {
    const PcBuildPlan fitsFull = planOf(3000, 0, {900.0, 500.0, 400.0, 400.0, 300.0, 200.0});    // 2700
    const PcBuildPlan fitsCheaper = planOf(3000, 0, {800.0, 500.0, 400.0, 400.0, 300.0, 200.0}); // 2600
    const PcBuildPlan fitsMissing = planOf(3000, 0, {900.0, 500.0, 400.0, std::nullopt, 300.0, 200.0});
    const PcBuildPlan over = planOf(3000, 0, {2000.0, 500.0, 400.0, 400.0, 300.0, 200.0});     // 3800
    const PcBuildPlan overMore = planOf(3000, 0, {2100.0, 500.0, 400.0, 400.0, 300.0, 200.0}); // 3900
    // A fitting plan beats an over-budget one even when it lacks a price.
    EXPECT_TRUE(PcBuildService::isBetterPlan(fitsMissing, over));
    EXPECT_FALSE(PcBuildService::isBetterPlan(over, fitsMissing));
    // fitsFull wins with 2700 against fitsMissing's projected 2780, so among fitting plans a
    // complete one beats an incomplete one that projects more.
    EXPECT_TRUE(PcBuildService::isBetterPlan(fitsFull, fitsMissing));
    // Among fitting complete plans, the one spending more of the budget (2700 over 2600) is
    // better.
    EXPECT_TRUE(PcBuildService::isBetterPlan(fitsFull, fitsCheaper));
    // The order is strict: a plan is never better than itself.
    EXPECT_FALSE(PcBuildService::isBetterPlan(fitsFull, fitsFull));
    // When both exceed the budget, the lower total (3800 over 3900) is better.
    EXPECT_TRUE(PcBuildService::isBetterPlan(over, overMore));

    // Between the entry tiers the dedicated one wins when both fit with every price.
    const PcBuildPlan dedicated = planOf(3500, 1, {600.0, 400.0, 1200.0, 300.0, 300.0, 300.0, 200.0}); // 3300
    const PcBuildPlan integrated = planOf(3500, 0, {1100.0, 500.0, 500.0, 500.0, 350.0, 250.0});       // 3200
    EXPECT_TRUE(PcBuildService::isBetterEntryStrategy(dedicated, integrated));
    EXPECT_FALSE(PcBuildService::isBetterEntryStrategy(integrated, dedicated));
    // Without the case price, this plan projects 3100 + 3500 × 0.06 = 3310. It fits but is
    // incomplete, so the complete integrated plan wins.
    const PcBuildPlan dedicatedMissing = planOf(3500, 1, {600.0, 400.0, 1200.0, 300.0, 300.0, 300.0});
    EXPECT_TRUE(PcBuildService::isBetterEntryStrategy(integrated, dedicatedMissing));
    // The dearer graphics card pushes the total to 4500, above 3500.
    const PcBuildPlan dedicatedOver = planOf(3500, 1, {600.0, 400.0, 2400.0, 300.0, 300.0, 300.0, 200.0});
    EXPECT_TRUE(PcBuildService::isBetterEntryStrategy(integrated, dedicatedOver));
}

TEST(PcBuildPlanOrders, TiesOfPlansThatBothExceed) {
    // Pricing the motherboard at exactly its 510 reservation makes both plans project 2000 + 510 +
    // 400 + 400 + 300 + 200 = 3810.
    const double motherboardReserve = 3000 * 0.17;
    // Equal totals over the budget: the plan with every price found is better.
    const PcBuildPlan priced = planOf(3000, 0, {2000.0, motherboardReserve, 400.0, 400.0, 300.0, 200.0});
    const PcBuildPlan missing = planOf(3000, 0, {2000.0, std::nullopt, 400.0, 400.0, 300.0, 200.0});
    // Guards the premise that the totals are tied; without it, the checks below would not test the
    // tie break.
    ASSERT_EQ(priced.projectedTotal(), missing.projectedTotal());
    EXPECT_TRUE(PcBuildService::isBetterPlan(priced, missing));
    EXPECT_FALSE(PcBuildService::isBetterPlan(missing, priced));
    EXPECT_FALSE(PcBuildService::isBetterEntryStrategy(missing, priced));

    // A dearer plan with every price: the optimisation prefers the cheaper one, the entry choice the priced one.
    const PcBuildPlan cheaperMissing = planOf(3000, 0, {1900.0, std::nullopt, 400.0, 400.0, 300.0, 200.0});
    EXPECT_TRUE(PcBuildService::isBetterPlan(cheaperMissing, priced));
    EXPECT_TRUE(PcBuildService::isBetterEntryStrategy(priced, cheaperMissing));
    EXPECT_FALSE(PcBuildService::isBetterEntryStrategy(cheaperMissing, priced));

    // Both exceed with the same count of prices: the lower total; a full tie is not better.
    const PcBuildPlan dearer = planOf(3000, 0, {2100.0, motherboardReserve, 400.0, 400.0, 300.0, 200.0});
    EXPECT_TRUE(PcBuildService::isBetterEntryStrategy(priced, dearer));
    EXPECT_FALSE(PcBuildService::isBetterEntryStrategy(dearer, priced));
    EXPECT_FALSE(PcBuildService::isBetterEntryStrategy(priced, priced));
    EXPECT_FALSE(PcBuildService::isBetterPlan(priced, priced));
}

// Copies share one cancellation state. A new token compares unequal even though neither token is
// cancelled, so equality follows shared identity rather than the flag.
TEST(PcBuildCancellation, TheTokenStaysCancelledAndCopiesShareIt) {
    PcBuildCancellationToken token;
    EXPECT_NO_THROW(token.throwIfCancelled());
    const PcBuildCancellationToken copy = token;
    EXPECT_EQ(copy, token);
    EXPECT_FALSE(PcBuildCancellationToken() == token);
    token.cancel();
    // Cancelling twice must not throw or reset the state.
    token.cancel();
    // The const copy sees the cancellation made through the original.
    EXPECT_TRUE(copy.cancelled());
    try {
        copy.throwIfCancelled();
        // Reached only if nothing was thrown.
        FAIL() << "a cancelled token throws";
    } catch (const PcBuildSearchCancelled &cancelled) {
        EXPECT_EQ(QString::fromUtf8(cancelled.what()), QStringLiteral("Pesquisa de montagem cancelada."));
        // The static text() must match what() of a thrown instance.
        EXPECT_EQ(PcBuildSearchCancelled::text(), QStringLiteral("Pesquisa de montagem cancelada."));
    }
}

} // namespace
