/*
 * Checks GamePerformanceService's two entry points against fixed machines. estimate returns one
 * entry per game in a fixed order, each with high, average and low frame rates and the part named
 * as the limit. rating folds a machine into a band label, a score and a description. Machines come
 * either from named rules fixtures or from gamingMachine, which builds a scan object and hands it
 * to test::scannedMachine. Several tests compare the whole estimate lists of two machines, so a
 * part's look-up is checked by its equality with a name known to score the same way, not by a raw
 * score.
 */
#include "services/analysis/game_performance_service.h"

#include "services/scripts/rules_machines.h"
#include "services/scripts/rules_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QUrl>

namespace vyn {
namespace {

// Bytes in one GiB (1024 cubed), so memory sizes below read as 8 * gib or 32 * gib. Being qint64
// keeps products such as 64 * gib from overflowing int.
constexpr qint64 gib = 1073741824;

// A machine with the given processor, one graphics adapter and memory size, read through the scan reader.
HardwareInventory gamingMachine(const QString &cpu, int cores, const QString &gpu, qint64 memoryBytes) {
    // An empty gpu name leaves the array empty, giving a machine with no adapter at all. The
    // look-up test uses this to show that a missing card scores like an unknown one.
    QJsonArray gpus;
    if (!gpu.isEmpty()) {
        gpus.append(QJsonObject{{"name", gpu}});
    }
    return test::scannedMachine(QJsonObject{
        {"cpu", QJsonObject{{"name", cpu}, {"cores", cores}}},
        {"gpus", gpus},
        {"memory", QJsonObject{{"totalBytes", memoryBytes}}},
    });
}

// One row of expected output for expectEstimates, in the order name, high, average, low frame rate
// and limiting component.
struct Expected {
    QString name;
    int high;
    int average;
    int low;
    QString limiting;
};

// Requires both lists to have the same length before indexing, so a wrong game count stops the
// test instead of reading past the end. SCOPED_TRACE tags each later failure with the game's name.
void expectEstimates(const QList<GamePerformanceEstimate> &estimates, const QList<Expected> &expected) {
    ASSERT_EQ(estimates.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(estimates[i].name, expected[i].name);
        EXPECT_EQ(estimates[i].highFps, expected[i].high);
        EXPECT_EQ(estimates[i].averageFps, expected[i].average);
        EXPECT_EQ(estimates[i].lowFps, expected[i].low);
        EXPECT_EQ(estimates[i].limitingComponent, expected[i].limiting);
    }
}

// Ryzen 5 5600 (21496), a GeForce RTX 3060 that is not in the catalog (fallback 14000) beside an integrated
// adapter, 32 GiB.
TEST(GamePerformanceService, EstimatesAllFifteenGamesOfOneMachine) {
    const HardwareInventory machine = test::rulesMachine("ryzen5600_rtx3060_32gb");
    // Rows follow the service's game order. On this machine the limit switches between CPU and GPU
    // per game, and Elden Ring's high and average both sit at 60, the same cap it keeps on the
    // fastest machine below.
    expectEstimates(GamePerformanceService().estimate(machine),
                    {
                        {"Counter-Strike 2", 256, 210, 164, "CPU"},
                        {"Grand Theft Auto V", 187, 153, 119, "CPU"},
                        {"Cyberpunk 2077", 71, 58, 45, "GPU"},
                        {"Red Dead Redemption 2", 85, 70, 55, "GPU"},
                        {"Forza Horizon 5", 132, 108, 84, "GPU"},
                        {"Elden Ring", 60, 60, 47, "GPU"},
                        {"Apex Legends", 220, 180, 140, "GPU"},
                        {"PUBG: Battlegrounds", 172, 141, 110, "GPU"},
                        {"Dota 2", 300, 269, 210, "CPU"},
                        {"Warframe", 292, 239, 186, "CPU"},
                        {"Rainbow Six Siege", 360, 310, 242, "CPU"},
                        {"The Witcher 3", 124, 102, 80, "GPU"},
                        {"Hogwarts Legacy", 68, 56, 44, "GPU"},
                        {"Resident Evil 4", 118, 97, 76, "GPU"},
                        {"Helldivers 2", 70, 57, 44, "GPU"},
                    });
    // A score of 128 lies inside FORTE, which starts at a mean of 90 and ends below 140, as
    // EachBandStartsAtItsLowestMean pins down.
    EXPECT_EQ(GamePerformanceService().rating(machine),
              (PcGameRating{"FORTE", 128, "Ótimo para 1080p e competitivo."}));
}

TEST(GamePerformanceService, LessThan32GibNamesMemoryAsTheLimitEverywhere) {
    // Same fixture with only memory.totalBytes replaced by 16 GiB, so any change in the results
    // comes from memory alone.
    const HardwareInventory machine = test::scannedMachine(
        test::withMember(test::rulesScan("ryzen5600_rtx3060_32gb"), "memory", "totalBytes", 16 * gib));
    const QList<GamePerformanceEstimate> estimates = GamePerformanceService().estimate(machine);
    // With less than 32 GiB, memory is named the limit in every game, even in those the 32 GiB
    // fixture called CPU-bound.
    for (const GamePerformanceEstimate &game : estimates) {
        EXPECT_EQ(game.limitingComponent, "RAM") << game.name.toStdString();
    }
    // Counter-Strike 2 drops from 256/210/164 to 248/203/158, and the rating drops from 128 to 125
    // while staying FORTE.
    EXPECT_EQ(estimates.first().averageFps, 203);
    EXPECT_EQ(estimates.first().highFps, 248);
    EXPECT_EQ(estimates.first().lowFps, 158);
    EXPECT_EQ(GamePerformanceService().rating(machine).score, 125);
    EXPECT_EQ(GamePerformanceService().rating(machine).label, "FORTE");
}

TEST(GamePerformanceService, EightGibExactlyTakesTheMiddleMemoryFactor) {
    // 6 cores x 2600 = 15600 for an Intel name as Windows writes it; UHD Graphics gives 3000.
    const HardwareInventory machine =
        gamingMachine("Intel(R) Core(TM) i5-10400F CPU @ 2.90GHz", 6, "Intel(R) UHD Graphics 630", 8 * gib);
    const QList<GamePerformanceEstimate> estimates = GamePerformanceService().estimate(machine);
    // Counter-Strike 2 averages 63 and the third game, Cyberpunk 2077, averages 12. The score of
    // 32 lands in LIMITADO, whose band starts at 30.
    EXPECT_EQ(estimates.first().averageFps, 63);
    EXPECT_EQ(estimates.at(2).averageFps, 12);
    EXPECT_EQ(GamePerformanceService().rating(machine),
              (PcGameRating{"LIMITADO", 32, "Roda jogos leves e alguns pesados com ajustes."}));
}

// Machines whose parts score the same give the same estimates, so each look-up can be checked against a name
// that scores a known way.
TEST(GamePerformanceService, LooksPartsUpInTheCatalogOrFallsBackToFamilyWords) {
    const GamePerformanceService service;
    // Every machine built here has 32 GiB, so only the processor name, the core count and the card
    // name differ between compared lists.
    const auto estimates = [&](const QString &cpu, int cores, const QString &gpu) {
        return service.estimate(gamingMachine(cpu, cores, gpu, 32 * gib));
    };
    const QString card = "AMD Radeon RX 6600";
    const QString cpu = "AMD Ryzen 5 5600";

    // The longest contained catalog name wins: 5600X, not 5600.
    EXPECT_EQ(estimates("AMD Ryzen 5 5600X 6-Core Processor", 6, card), estimates("Ryzen 5 5600X", 6, card));
    // The inequality shows that the 5600X and the 5600 really score differently, so the equality
    // above is not trivially true.
    EXPECT_NE(estimates("AMD Ryzen 5 5600X 6-Core Processor", 6, card),
              estimates("AMD Ryzen 5 5600 6-Core Processor", 6, card));
    // A catalog name that contains the detected one counts too, so the bare "Ryzen 5 5600" is taken for the
    // longest such name, the 5600GT.
    EXPECT_EQ(estimates("Ryzen 5 5600", 6, card), estimates("Ryzen 5 5600GT", 6, card));
    // Windows' Intel names match no catalog item and no family word: cores x 2600.
    EXPECT_EQ(estimates("Intel(R) Core(TM) i5-10400F", 6, card), estimates("Processador genérico", 6, card));
    // Both Windows-style Intel strings equal the generic cores x 2600 fallback, while the plain
    // Intel Core i5-12400F scores differently from that fallback.
    EXPECT_EQ(estimates("Intel(R) Core(TM) i5-12400F", 6, card), estimates("Processador genérico", 6, card));
    EXPECT_NE(estimates("Intel(R) Core(TM) i5-10400F", 6, card), estimates("Intel Core i5-12400F", 6, card));
    // At least 4500 however few cores; family words in the folded name.
    EXPECT_EQ(estimates("Processador genérico", 1, card), estimates("Outro processador", 0, card));
    EXPECT_NE(estimates("Processador genérico", 1, card), estimates("Outro processador", 2, card));
    // An i5 with 2 cores equals a Ryzen 5 with 8 cores, so a family word fixes the score whatever
    // the core count. The i5 and i7 words score differently.
    EXPECT_EQ(estimates("Intel Core i5 desconhecido", 2, card),
              estimates("Ryzen 5 PRO de notebook", 8, card));
    EXPECT_NE(estimates("Intel Core i5 desconhecido", 2, card),
              estimates("Intel Core i7 desconhecido", 2, card));

    // "GeForce RTX 3060 12 GB" is the catalog's name, so the plain 3060 takes the "rtx 30" fallback like an
    // RX 6xxx.
    EXPECT_EQ(estimates(cpu, 6, "NVIDIA GeForce RTX 3060"), estimates(cpu, 6, "Radeon RX 6 genérica"));
    // The catalog's exact name gives a different result from the plain one, showing that the plain
    // 3060 is not matched to that item.
    EXPECT_NE(estimates(cpu, 6, "NVIDIA GeForce RTX 3060"), estimates(cpu, 6, "GeForce RTX 3060 12 GB"));
    EXPECT_EQ(estimates(cpu, 6, "Intel(R) UHD Graphics 630"), estimates(cpu, 6, "AMD Radeon Vega 8"));
    // A GTX 1060 6GB, an unknown card name and no card at all all give the same lists, while a GTX
    // 1650 does not.
    EXPECT_EQ(estimates(cpu, 6, "NVIDIA GeForce GTX 1060 6GB"), estimates(cpu, 6, "Placa desconhecida"));
    EXPECT_EQ(estimates(cpu, 6, "NVIDIA GeForce GTX 1060 6GB"), estimates(cpu, 6, ""));
    EXPECT_NE(estimates(cpu, 6, "NVIDIA GeForce GTX 1060 6GB"), estimates(cpu, 6, "NVIDIA GeForce GTX 1650"));
    // Radeon RX 7600 XT gives the same lists as Radeon RX 7600, yet prefixing AMD to the name
    // changes the result.
    EXPECT_EQ(estimates(cpu, 6, "Radeon RX 7600"), estimates(cpu, 6, "Radeon RX 7600 XT"));
    EXPECT_NE(estimates(cpu, 6, "AMD Radeon RX 7600"), estimates(cpu, 6, "Radeon RX 7600"));
}

TEST(GamePerformanceService, KeepsEveryEstimateWithinItsCapAndFloor) {
    const GamePerformanceService service;
    // The strongest parts push frame rates to their caps: Elden Ring stays at 60/60/47, Grand
    // Theft Auto V's high at 188 and Counter-Strike 2's average at 360.
    const QList<GamePerformanceEstimate> fast =
        service.estimate(gamingMachine("Ryzen 9 9950X3D", 16, "GeForce RTX 5090", 64 * gib));
    EXPECT_EQ(fast.at(5).name, "Elden Ring");
    EXPECT_EQ(fast.at(5).highFps, 60);
    EXPECT_EQ(fast.at(5).averageFps, 60);
    EXPECT_EQ(fast.at(5).lowFps, 47);
    EXPECT_EQ(fast.at(1).highFps, 188);
    EXPECT_EQ(fast.first().averageFps, 360);
    // A score of 229 is well past ENTUSIASTA's starting mean of 140.
    EXPECT_EQ(service.rating(gamingMachine("Ryzen 9 9950X3D", 16, "GeForce RTX 5090", 64 * gib)),
              (PcGameRating{"ENTUSIASTA", 229, "Sobra desempenho nos perfis estimados."}));

    // A 2-core, 2 GiB machine with an integrated card probes the floors. Every average must be at
    // least 8, every low at least 6, and low <= average <= high must hold.
    const HardwareInventory weak = gamingMachine("Intel Core i3-2100", 2, "Intel HD Graphics", 2 * gib);
    for (const GamePerformanceEstimate &game : service.estimate(weak)) {
        EXPECT_GE(game.averageFps, 8) << game.name.toStdString();
        EXPECT_GE(game.lowFps, 6) << game.name.toStdString();
        EXPECT_LE(game.lowFps, game.averageFps) << game.name.toStdString();
        EXPECT_LE(game.averageFps, game.highFps) << game.name.toStdString();
    }
    // Cyberpunk 2077 sits exactly on both floors, 8 average and 6 low.
    EXPECT_EQ(service.estimate(weak).at(2).averageFps, 8);
    EXPECT_EQ(service.estimate(weak).at(2).lowFps, 6);
    EXPECT_EQ(service.rating(weak).label, "MUITO LIMITADO");
    EXPECT_EQ(service.rating(weak).description, "Vai exigir resolução e qualidade reduzidas.");
}

TEST(GamePerformanceService, RatingBandsFollowTheTrimmedMean) {
    const GamePerformanceService service;
    // Each tuple holds processor, cores, card, memory and the full expected rating. A score of 55
    // falls inside BÁSICO (45 to 59) and 122 inside FORTE (90 to 139).
    const QList<std::tuple<QString, int, QString, qint64, PcGameRating>> cases = {
        {"Intel Core i3-10100F",
         4,
         "GeForce GTX 1650",
         8 * gib,
         {"BÁSICO", 55, "Jogável em 1080p, ajustando a qualidade."}},
        {"AMD Ryzen 5 5500",
         6,
         "AMD Radeon RX 6600",
         16 * gib,
         {"FORTE", 122, "Ótimo para 1080p e competitivo."}},
    };
    for (const auto &[cpu, cores, gpu, memory, rating] : cases) {
        EXPECT_EQ(service.rating(gamingMachine(cpu, cores, gpu, memory)), rating) << cpu.toStdString();
    }
}

// Machines whose trimmed mean lands on either side of each band's lowest mean: an unknown processor scores
// cores x 2600, the cards are catalog items.
TEST(GamePerformanceService, EachBandStartsAtItsLowestMean) {
    const GamePerformanceService service;
    const QString muitoLimitado = "MUITO LIMITADO";
    const QString limitado = "LIMITADO";
    const QString basico = "BÁSICO";
    const QString bom = "BOM";
    const QString forte = "FORTE";
    const QString entusiasta = "ENTUSIASTA";
    // Rows come in pairs that straddle each boundary: 29/30, 44/45, 59/60, 89/90 and 139/140. So
    // bands start at 30, 45, 60, 90 and 140, and anything below 30 is MUITO LIMITADO.
    const QList<std::tuple<int, QString, qint64, int, QString>> cases = {
        // cores, graphics card, memory, mean, band
        {2, "GeForce RTX 3050 8 GB", 4 * gib, 29, muitoLimitado},
        {2, "Radeon RX 6600", 4 * gib, 30, limitado},
        {7, "GeForce GTX 1050 Ti", 4 * gib, 44, limitado},
        {8, "GeForce GTX 1050 Ti", 4 * gib, 45, basico},
        {33, "GeForce GTX 1050 Ti", 4 * gib, 59, basico},
        {37, "GeForce GTX 1050 Ti", 4 * gib, 60, bom},
        {28, "GeForce GTX 1050 Ti", 16 * gib, 89, bom},
        {30, "GeForce GTX 1050 Ti", 16 * gib, 90, forte},
        {28, "GeForce RTX 3050 8 GB", 16 * gib, 139, forte},
        {29, "GeForce RTX 3050 8 GB", 16 * gib, 140, entusiasta},
    };
    for (const auto &[cores, card, memory, mean, band] : cases) {
        // Tags failures with the expected mean, because every row uses the same processor name.
        SCOPED_TRACE(std::to_string(mean));
        const PcGameRating rating =
            service.rating(gamingMachine("Processador genérico", cores, card, memory));
        EXPECT_EQ(rating.score, mean);
        EXPECT_EQ(rating.label, band);
    }
}

TEST(GamePerformanceService, LinksEachGameToItsHeaderPicture) {
    const QList<GamePerformanceEstimate> estimates =
        GamePerformanceService().estimate(test::rulesMachine("lga1200_h410"));
    // Fifteen games, matching the list in the first test, which starts with Counter-Strike 2 and
    // ends with Helldivers 2.
    ASSERT_EQ(estimates.size(), 15);
    const QUrl counterStrike(estimates.first().imageUrl);
    // Only the scheme, a non-empty host and the path are checked, so the host may change without
    // breaking the test. The path embeds a different number per game.
    EXPECT_EQ(counterStrike.scheme(), "https");
    EXPECT_FALSE(counterStrike.host().isEmpty());
    EXPECT_EQ(counterStrike.path(), "/steam/apps/730/header.jpg");
    EXPECT_EQ(QUrl(estimates.last().imageUrl).path(), "/steam/apps/553850/header.jpg");
}

// An absurd core count from the scan rates the machine by cores × 2600 without overflowing: a million cores
// is a processor no game waits for, not one below the 4500 floor.
TEST(GamePerformanceService, CoreCountFallbackNeverOverflows) {
    const GamePerformanceService service;
    // 1000000 x 2600 = 2.6 billion exceeds the int maximum of about 2.147 billion. The rating must
    // still come out ENTUSIASTA and be at least the 16-core score.
    const HardwareInventory huge =
        gamingMachine("Processador Desconhecido", 1000000, "GeForce RTX 5090", 64 * gib);
    const HardwareInventory sane =
        gamingMachine("Processador Desconhecido", 16, "GeForce RTX 5090", 64 * gib);
    EXPECT_EQ(service.rating(huge).label, "ENTUSIASTA");
    EXPECT_GE(service.rating(huge).score, service.rating(sane).score);
    const HardwareInventory negative =
        gamingMachine("Processador Desconhecido", -1000000, "GeForce RTX 5090", 64 * gib);
    const HardwareInventory none = gamingMachine("Processador Desconhecido", 0, "GeForce RTX 5090", 64 * gib);
    // A negative core count must rate exactly like zero cores.
    EXPECT_EQ(service.rating(negative), service.rating(none));
}

} // namespace
} // namespace vyn
