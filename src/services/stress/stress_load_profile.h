#pragma once

#include "domain/game_performance.h"

#include <QString>

#include <chrono>

namespace vyn {

// How hard a stress run loads the machine, from the PC's gaming class: the share of the engine's worker cap
// a CPU run starts with and may ramp to, and the levels of the fallback GPU scene.
struct StressLoadProfile {
    QString label; // the rating's band label, or "PADRÃO SEGURO"
    int cpuTargetPercent = 75;
    double initialCpuFraction = 0.82;
    double maximumCpuFraction = 1.0;
    int initialVisualLevel = 5;
    int maximumVisualLevel = 12;

    // The profile of a rating (label and score 0 to 240 as GamePerformanceService::rating gives them): the
    // label is kept, the numbers follow the score's band (below 30, 30-44, 45-59, 60-89, 90-139, 140 up).
    static StressLoadProfile forRating(const QString &label, int score);
    static StressLoadProfile forRating(const PcGameRating &rating);
    // "PADRÃO SEGURO": the profile used while no hardware inventory exists.
    static StressLoadProfile defaultProfile();

    // clamp(ceil(maxWorkers * initialCpuFraction), 1, maxWorkers).
    int initialCpuWorkers(int maxWorkers) const;
    // clamp(ceil(maxWorkers * maximumCpuFraction), 1, maxWorkers).
    int maximumCpuWorkers(int maxWorkers) const;

    friend bool operator==(const StressLoadProfile &, const StressLoadProfile &) = default;
};

// The limits of a stress run that do not depend on the PC's class.
class StressSafetyPolicy {
public:
    // The requested length kept within 1 s and 60 s, or 20 s when no temperature can be read.
    static std::chrono::milliseconds effectiveDuration(std::chrono::milliseconds requested, bool hasTemperature);
    // The worker cap of a run without a temperature reading, for p logical processors and the engine's cap m:
    // max(min(m, max(min(max(p - 1, 1), ceil(p * 0.75)), 1)), 1). Since m never exceeds ceil(p * 0.75) nor
    // p - 1 (for p above 1), this equals m; the formula is kept as the rule states it.
    static int restrictedCpuWorkers(int logicalProcessors, int maxCpuWorkers);
};

} // namespace vyn
