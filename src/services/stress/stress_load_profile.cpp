/*
 * Maps a gaming rating score to a stress load profile through a descending band table. It also
 * supplies the CPU worker shares and the run-wide safety limits that every class shares. forRating
 * takes the first band whose lowest score the score reaches. The last band's floor is int's
 * minimum, so every int score finds a band.
 */
#include "services/stress/stress_load_profile.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace vyn {

namespace {

// One score band: its lowest score, the initial and maximum CPU worker fractions, and the initial
// and maximum fallback scene levels.
struct ProfileBand {
    int lowestScore;
    double initialCpuFraction;
    double maximumCpuFraction;
    int initialVisualLevel;
    int maximumVisualLevel;
};

// Highest band first; the bands are those of the rating's labels.
constexpr ProfileBand profileBands[] = {
    {140, 0.90, 1.00, 16, 36}, {90, 0.88, 1.00, 12, 26}, {60, 0.84, 1.00, 8, 18},
    {45, 0.80, 1.00, 4, 10},   {30, 0.76, 0.95, 3, 8},   {std::numeric_limits<int>::min(), 0.72, 0.90, 2, 6},
};

// ceil(maxWorkers * fraction) kept from 1 to maxWorkers (1 when maxWorkers is below 1).
int shareOf(int maxWorkers, double fraction) {
    // Example: 12 workers at 0.76 gives ceil(9.12) = 10. A cap of 0 or below still yields 1.
    const int share = static_cast<int>(std::ceil(maxWorkers * fraction));
    return std::max(1, std::min(share, maxWorkers));
}

} // namespace

StressLoadProfile StressLoadProfile::forRating(const QString &label, int score) {
    // Dereferencing is sound because the sentinel band matches any score. Score 90 picks the
    // second band; 89 picks the third.
    const ProfileBand &band =
        *std::find_if(std::begin(profileBands), std::end(profileBands),
                      [score](const ProfileBand &candidate) { return score >= candidate.lowestScore; });
    // The CPU target percent is 75 in every band.
    return {label,
            75,
            band.initialCpuFraction,
            band.maximumCpuFraction,
            band.initialVisualLevel,
            band.maximumVisualLevel};
}

StressLoadProfile StressLoadProfile::forRating(const PcGameRating &rating) {
    return forRating(rating.label, rating.score);
}

StressLoadProfile StressLoadProfile::defaultProfile() {
    return {QStringLiteral("PADRÃO SEGURO"), 75, 0.82, 1.0, 5, 12};
}

int StressLoadProfile::initialCpuWorkers(int maxWorkers) const {
    return shareOf(maxWorkers, initialCpuFraction);
}

int StressLoadProfile::maximumCpuWorkers(int maxWorkers) const {
    return shareOf(maxWorkers, maximumCpuFraction);
}

std::chrono::milliseconds StressSafetyPolicy::effectiveDuration(std::chrono::milliseconds requested,
                                                                bool hasTemperature) {
    using std::chrono::milliseconds;
    // Examples: 90 s requested with temperatures gives 60 s, without them 20 s; 500 ms becomes 1
    // s.
    return std::clamp(requested, milliseconds(1000), milliseconds(hasTemperature ? 60000 : 20000));
}

int StressSafetyPolicy::restrictedCpuWorkers(int logicalProcessors, int maxCpuWorkers) {
    const int p = logicalProcessors;
    // For p = 8, ceil(6.0) = 6 and p - 1 = 7, so the cap is min(m, 6). For p of 0 or 1 the result
    // is 1.
    const int threeQuarters = static_cast<int>(std::ceil(p * 0.75));
    return std::max(std::min(maxCpuWorkers, std::max(std::min(std::max(p - 1, 1), threeQuarters), 1)), 1);
}

} // namespace vyn
