/*
 * Gives googletest readable text for four analysis records instead of raw bytes. googletest finds
 * these `PrintTo` overloads by argument-dependent lookup in namespace `vyn` and uses them when an
 * expectation on one of these records fails. Each overload writes the record's main fields on one
 * line.
 */
#pragma once

#include "domain/bottleneck_report.h"
#include "domain/game_performance.h"
#include "domain/hardware_inventory.h"

#include <ostream>

// Readable failure messages for the analysis records.
namespace vyn {

// Frame rates appear as high/average/low separated by slashes, followed by the limiting component.
inline void PrintTo(const GamePerformanceEstimate &game, std::ostream *out) {
    *out << game.name.toStdString() << " " << game.highFps << "/" << game.averageFps << "/" << game.lowFps
         << " " << game.limitingComponent.toStdString();
}

inline void PrintTo(const PcGameRating &rating, std::ostream *out) {
    *out << rating.label.toStdString() << " " << rating.score << " (" << rating.description.toStdString()
         << ")";
}

// Severity is printed as its integer value, since a scoped enum has no stream operator.
inline void PrintTo(const BottleneckReport &report, std::ostream *out) {
    *out << report.title.toStdString() << " | " << report.metric.toStdString() << " | "
         << static_cast<int>(report.severity);
}

// An empty `gainPercent` prints as "none" rather than a number.
inline void PrintTo(const UpgradeRecommendation &item, std::ostream *out) {
    *out << item.category.toStdString() << ": " << item.title.toStdString() << " / "
         << item.current.toStdString() << " / gain "
         << (item.gainPercent ? std::to_string(*item.gainPercent) : std::string("none"));
}

} // namespace vyn
