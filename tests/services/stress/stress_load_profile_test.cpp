/*
 * Tests StressLoadProfile, which turns a game-performance rating's score into shares of the CPU
 * worker cap and visual levels for a stress run while keeping the rating's label. It also tests
 * StressSafetyPolicy, which bounds how long a run lasts and how many workers a restricted run may
 * use. One test feeds in a rating that GamePerformanceService computes for a scanned machine.
 * Another compares the restricted cap with StressTestService::safeWorkerCount for every processor
 * count up to 256.
 */
#include "services/stress/stress_load_profile.h"

#include "services/analysis/game_performance_service.h"
#include "services/scripts/rules_machines.h"
#include "services/stress/stress_test_service.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

using std::chrono::milliseconds;

// initial and maximum are shares of the CPU worker cap, and the two levels are visual levels.
struct Band {
    int score;
    QString label;
    double initial;
    double maximum;
    int initialLevel;
    int maximumLevel;
};

TEST(StressLoadProfile, NumbersFollowTheScoreBandAndKeepTheLabel) {
    // Bands start at scores 0, 30, 45, 60, 90 and 140, and each band is checked at both of its
    // ends; the 75 in the expected profile is the same for every band.
    const Band bands[] = {
        {0, "MUITO LIMITADO", 0.72, 0.90, 2, 6},  {29, "MUITO LIMITADO", 0.72, 0.90, 2, 6},
        {30, "LIMITADO", 0.76, 0.95, 3, 8},       {44, "LIMITADO", 0.76, 0.95, 3, 8},
        {45, "BÁSICO", 0.80, 1.00, 4, 10},        {59, "BÁSICO", 0.80, 1.00, 4, 10},
        {60, "BOM", 0.84, 1.00, 8, 18},           {89, "BOM", 0.84, 1.00, 8, 18},
        {90, "FORTE", 0.88, 1.00, 12, 26},        {139, "FORTE", 0.88, 1.00, 12, 26},
        {140, "ENTUSIASTA", 0.90, 1.00, 16, 36},  {240, "ENTUSIASTA", 0.90, 1.00, 16, 36},
    };
    for (const Band &band : bands) {
        SCOPED_TRACE(band.score);
        const StressLoadProfile profile = StressLoadProfile::forRating(band.label, band.score);
        EXPECT_EQ(profile, (StressLoadProfile{band.label, 75, band.initial, band.maximum, band.initialLevel,
                                              band.maximumLevel}));
    }
    // The label is the rating's own, whatever the score.
    EXPECT_EQ(StressLoadProfile::forRating("OUTRO", 100).label, "OUTRO");
}

TEST(StressLoadProfile, DefaultProfileIsTheSafeStandard) {
    EXPECT_EQ(StressLoadProfile::defaultProfile(),
              (StressLoadProfile{QStringLiteral("PADRÃO SEGURO"), 75, 0.82, 1.0, 5, 12}));
}

// Worker counts are the share of the cap rounded up. BOM gives 0.84 × 12 = 10.08 → 11 and 1.00 ×
// 12 = 12. MUITO LIMITADO gives 0.72 × 12 = 8.64 → 9 and 0.90 × 12 = 10.8 → 11. The default gives
// 0.82 × 48 = 39.36 → 40. LIMITADO gives 0.95 × 20 = 19, which stays 19.
TEST(StressLoadProfile, WorkerCountsAreCeilingsOfTheCapShares) {
    const StressLoadProfile good = StressLoadProfile::forRating("BOM", 70);
    const StressLoadProfile weak = StressLoadProfile::forRating("MUITO LIMITADO", 10);
    const StressLoadProfile standard = StressLoadProfile::defaultProfile();
    EXPECT_EQ(good.initialCpuWorkers(12), 11);
    EXPECT_EQ(good.maximumCpuWorkers(12), 12);
    EXPECT_EQ(weak.initialCpuWorkers(12), 9);
    EXPECT_EQ(weak.maximumCpuWorkers(12), 11);
    EXPECT_EQ(standard.initialCpuWorkers(48), 40);
    EXPECT_EQ(StressLoadProfile::forRating("LIMITADO", 30).maximumCpuWorkers(20), 19);
    for (const int score : {0, 30, 45, 60, 90, 140}) {
        const StressLoadProfile profile = StressLoadProfile::forRating("X", score);
        EXPECT_EQ(profile.initialCpuWorkers(1), 1) << score;
        EXPECT_EQ(profile.maximumCpuWorkers(1), 1) << score;
        // For every cap from 1 to 48, each band keeps the initial count at or below the maximum
        // and the maximum at or below the cap.
        for (int cap = 1; cap <= 48; ++cap) {
            EXPECT_LE(profile.initialCpuWorkers(cap), profile.maximumCpuWorkers(cap));
            EXPECT_LE(profile.maximumCpuWorkers(cap), cap);
        }
    }
}

TEST(StressLoadProfile, FollowsTheRatingOfAScannedMachine) {
    const HardwareInventory machine = test::rulesMachine("ryzen5600_rtx3060_32gb");
    const PcGameRating rating = GamePerformanceService().rating(machine);
    const StressLoadProfile profile = StressLoadProfile::forRating(rating);
    // The rating overload gives the same profile as passing the rating's label and score by hand.
    EXPECT_EQ(profile, StressLoadProfile::forRating(rating.label, rating.score));
    EXPECT_EQ(profile.label, rating.label);
    EXPECT_NE(profile.label, "PADRÃO SEGURO");
}

// With a temperature, the requested duration is clamped to 1000–60000 ms; without one, the upper
// bound is 20000 ms. Zero and negative requests become 1000 ms.
TEST(StressSafetyPolicy, RunLengthIsAtMostSixtySecondsOrTwentyWithoutTemperature) {
    const std::tuple<int, bool, int> cases[] = {
        {15000, true, 15000}, {60000, false, 20000}, {0, true, 1000},      {0, false, 1000},
        {90000, true, 60000}, {19999, false, 19999}, {-5000, true, 1000}, {30000, false, 20000},
    };
    for (const auto &[requested, temperature, kept] : cases)
        EXPECT_EQ(StressSafetyPolicy::effectiveDuration(milliseconds(requested), temperature), milliseconds(kept))
            << requested << " " << temperature;
}

// The restricted cap as the rule states it equals the engine's cap for every processor count.
TEST(StressSafetyPolicy, RestrictedWorkerCapEqualsTheEngineCap) {
    EXPECT_EQ(StressSafetyPolicy::restrictedCpuWorkers(6, 4), 4);
    EXPECT_EQ(StressSafetyPolicy::restrictedCpuWorkers(2, 1), 1);
    EXPECT_EQ(StressSafetyPolicy::restrictedCpuWorkers(1, 1), 1);
    for (int p = 1; p <= 256; ++p)
        EXPECT_EQ(StressSafetyPolicy::restrictedCpuWorkers(p, StressTestService::safeWorkerCount(p)),
                  StressTestService::safeWorkerCount(p))
            << p;
    // A smaller engine cap than the rule's own bound is kept.
    EXPECT_EQ(StressSafetyPolicy::restrictedCpuWorkers(8, 3), 3);
    // For 8 processors the rule's own bound is 6, so an engine cap of 48 is lowered to 6, while a
    // cap of 3 is kept.
    EXPECT_EQ(StressSafetyPolicy::restrictedCpuWorkers(8, 48), 6);
}

} // namespace
} // namespace vyn
