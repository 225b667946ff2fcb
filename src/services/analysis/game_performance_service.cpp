/*
 * Estimates frame rates of the scanned PC for a fixed table of games and rates the PC from them.
 * estimate scores the processor and primary graphics card by their folded names, using the
 * catalog's longest name match or else a family or core-count fallback. It takes a memory factor
 * from total RAM and feeds these three values through estimateGame for every profile. rating calls
 * estimate, trims the extremes of the typical frame rates, averages the rest and picks a band from
 * ratingBands. The tables are constants, so neither method keeps state between calls.
 */
#include "services/analysis/game_performance_service.h"

#include "data/component_catalog.h"
#include "services/analysis/catalog_name_match.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

namespace vyn {

namespace {

// One game's tuning: the reference scores and baseFps anchor the blend, and maxFps caps every
// frame rate estimated for the game.
struct GameProfile {
    const char *name;
    int steamAppId;
    int cpuReference; // processor score at which the game reaches baseFps
    int gpuReference; // graphics score at which the game reaches baseFps
    int baseFps;
    double cpuWeight; // the processor's share of the blended term
    int maxFps;
};

// estimate returns one result per entry in this order, so reordering the table reorders the
// output.
constexpr GameProfile gameProfiles[] = {
    {"Counter-Strike 2", 730, 18000, 9000, 180, 0.62, 360},
    {"Grand Theft Auto V", 271590, 14000, 9000, 110, 0.5, 188},
    {"Cyberpunk 2077", 1091500, 18000, 17000, 68, 0.32, 240},
    {"Red Dead Redemption 2", 1174180, 16000, 15000, 72, 0.35, 240},
    {"Forza Horizon 5", 1551360, 15000, 13000, 100, 0.35, 240},
    {"Elden Ring", 1245620, 15000, 12000, 60, 0.4, 60},
    {"Apex Legends", 1172470, 16000, 11000, 150, 0.45, 300},
    {"PUBG: Battlegrounds", 578080, 17000, 12000, 125, 0.52, 300},
    {"Dota 2", 570, 13000, 7000, 180, 0.65, 300},
    {"Warframe", 230410, 12000, 7000, 150, 0.4, 300},
    {"Rainbow Six Siege", 359550, 14000, 8000, 220, 0.48, 360},
    {"The Witcher 3", 292030, 15000, 13000, 95, 0.35, 240},
    {"Hogwarts Legacy", 990080, 19000, 18000, 70, 0.3, 240},
    {"Resident Evil 4", 2050650, 16000, 14000, 95, 0.34, 240},
    {"Helldivers 2", 553850, 19000, 18000, 70, 0.4, 240},
};

const QString steamImageHost = QStringLiteral("https://cdn.cloudflare.steamstatic.com");

struct FamilyScore {
    const char *word;
    int score;
};

constexpr FamilyScore cpuFamilyScores[] = {
    {"ryzen 9", 40000}, {"core i9", 40000}, {"ryzen 7", 28500}, {"core i7", 28500},
    {"ryzen 5", 19500}, {"core i5", 19500}, {"ryzen 3", 10500}, {"core i3", 10500},
};

constexpr FamilyScore gpuFamilyScores[] = {
    {"rtx 50", 30000}, {"rtx 40", 19000}, {"rx 7", 19000}, {"rtx 30", 14000}, {"rx 6", 14000},
    {"gtx 16", 9000},  {"intel", 3000},   {"vega", 3000},  {"uhd", 3000},
};

// Returns the first entry whose word occurs in the folded name, so where a name could hold two
// words the earlier entry wins. The match is case-sensitive and needs the folded name in the
// tables' lower-case spelling.
template <std::size_t N>
std::optional<int> familyScore(const QString &folded, const FamilyScore (&table)[N]) {
    for (const FamilyScore &entry : table) {
        if (folded.contains(QLatin1String(entry.word))) {
            return entry.score;
        }
    }
    return std::nullopt;
}

int cpuFallback(const QString &folded, int cores) {
    // In 64 bits and clamped: a scan may report any core count.
    const qint64 byCores = std::clamp<qint64>(qint64(cores) * 2600, 4500, std::numeric_limits<int>::max());
    return familyScore(folded, cpuFamilyScores).value_or(static_cast<int>(byCores));
}

int gpuFallback(const QString &folded) {
    return familyScore(folded, gpuFamilyScores).value_or(6500);
}

// The catalog score of a detected part, or the fallback when no catalog name matches.
int score(const QString &folded, ComponentCategory category, int fallback) {
    // The caller computes the fallback before this lookup, even when a catalog match leaves it
    // unused.
    const ComponentSpec *match = longestCatalogMatch(folded, category);
    return match != nullptr ? match->benchmarkScore : fallback;
}

double ramFactor(qint64 memoryTotalBytes) {
    // Example: exactly 16 GiB is not below 16, so it gets 0.97. Only 32 GiB or more reaches 1.0,
    // and a zero byte count gets 0.62.
    const double gib = static_cast<double>(memoryTotalBytes) / 1073741824.0;
    if (gib < 8) {
        return 0.62;
    }
    if (gib < 16) {
        return 0.86;
    }
    if (gib < 32) {
        return 0.97;
    }
    return 1.0;
}

int roundClamped(double value, int low, int high) {
    // Raising the upper bound to at least low keeps std::clamp's requirement that low not exceed
    // high.
    return std::clamp(static_cast<int>(std::lround(value)), low, std::max(low, high));
}

GamePerformanceEstimate estimateGame(const GameProfile &profile, int cpuScore, int gpuScore,
                                     double memoryFactor) {
    const double cpuRatio = static_cast<double>(cpuScore) / profile.cpuReference;
    const double gpuRatio = static_cast<double>(gpuScore) / profile.gpuReference;
    // 72% of the blend follows the weaker part and 28% a geometric mean weighted by cpuWeight.
    // Example for Counter-Strike 2 with scores 18000 and 4500: the ratios are 1 and 0.5, so blend
    // = 0.36 + 0.28 × 0.5^0.38 ≈ 0.575. With full memory that gives typical = round(180 × 0.575) =
    // 104, high = 127 and low = 81, and the limit reported is GPU.
    double blend = std::min(cpuRatio, gpuRatio) * 0.72 +
                   std::pow(cpuRatio, profile.cpuWeight) * std::pow(gpuRatio, 1 - profile.cpuWeight) * 0.28;
    if (blend > 1) {
        // Above the reference only 72% of the excess counts, so a blend of 1.5 becomes 1.36.
        blend = (blend - 1) * 0.72 + 1;
    }
    const int typical = roundClamped(profile.baseFps * blend * memoryFactor, 8, profile.maxFps);
    const int high = roundClamped(1.22 * typical, typical, profile.maxFps);
    // typical is at least 8, so low is at least round(6.24) = 6 and never above typical.
    const int low = std::clamp(static_cast<int>(std::lround(typical * 0.78)), 6, typical);
    // RAM is named whenever memory is under 32 GiB, ahead of the processor and graphics ratios.
    // Otherwise the part with the smaller ratio is named, and a tie names GPU.
    const QString limiting = memoryFactor < 1       ? QStringLiteral("RAM")
                             : cpuRatio >= gpuRatio ? QStringLiteral("GPU")
                                                    : QStringLiteral("CPU");
    return GamePerformanceEstimate{
        QString::fromUtf8(profile.name),
        steamImageHost + QStringLiteral("/steam/apps/") + QString::number(profile.steamAppId) +
            QStringLiteral("/header.jpg"),
        high,
        typical,
        low,
        limiting,
    };
}

struct RatingBand {
    int lowestMean;
    const char *label;
    const char *description;
};

// From the highest band down; the first whose lowest mean is reached applies.
constexpr RatingBand ratingBands[] = {
    {140, "ENTUSIASTA", "Sobra desempenho nos perfis estimados."},
    {90, "FORTE", "Ótimo para 1080p e competitivo."},
    {60, "BOM", "1080p equilibrado na maioria dos jogos."},
    {45, "BÁSICO", "Jogável em 1080p, ajustando a qualidade."},
    {30, "LIMITADO", "Roda jogos leves e alguns pesados com ajustes."},
    {std::numeric_limits<int>::min(), "MUITO LIMITADO", "Vai exigir resolução e qualidade reduzidas."},
};

} // namespace

QList<GamePerformanceEstimate> GamePerformanceService::estimate(const HardwareInventory &inventory) const {
    const QString cpuFolded = foldPartName(inventory.cpuName);
    const QString gpuFolded = foldPartName(inventory.primaryGpu());
    const int cpuScore = score(cpuFolded, ComponentCategory::cpu, cpuFallback(cpuFolded, inventory.cpuCores));
    const int gpuScore = score(gpuFolded, ComponentCategory::gpu, gpuFallback(gpuFolded));
    const double memoryFactor = ramFactor(inventory.memoryTotalBytes);

    QList<GamePerformanceEstimate> estimates;
    estimates.reserve(std::size(gameProfiles));
    for (const GameProfile &profile : gameProfiles) {
        estimates.append(estimateGame(profile, cpuScore, gpuScore, memoryFactor));
    }
    return estimates;
}

PcGameRating GamePerformanceService::rating(const HardwareInventory &inventory) const {
    // Example: with 15 games the two lowest and two highest typical rates are dropped and the
    // other 11 averaged with integer division. With four or fewer games every one counts, and an
    // empty list gives a mean of 0.
    QList<int> typical;
    for (const GamePerformanceEstimate &game : estimate(inventory)) {
        typical.append(game.averageFps);
    }
    std::sort(typical.begin(), typical.end());
    auto first = typical.cbegin();
    auto last = typical.cend();
    if (typical.size() > 4) {
        first += 2;
        last -= 2;
    }
    const auto count = static_cast<int>(std::distance(first, last));
    const int mean = count == 0 ? 0 : std::accumulate(first, last, 0) / count;
    for (const RatingBand &band : ratingBands) {
        if (mean >= band.lowestMean) {
            // The band is chosen from the unclamped mean, and only the reported figure is limited
            // to 0–240. The last band's lowest mean is the smallest int, so every mean reaches
            // some band.
            return PcGameRating{QString::fromUtf8(band.label), std::clamp(mean, 0, 240),
                                QString::fromUtf8(band.description)};
        }
    }
    return {};
}

} // namespace vyn
