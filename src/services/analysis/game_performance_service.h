#pragma once

#include "domain/game_performance.h"
#include "domain/hardware_inventory.h"

#include <QList>

namespace vyn {

// Frame-rate estimates of the scanned PC for 15 built-in games, and the PC's rating from them.
class GamePerformanceService {
public:
    // One estimate per game, in the games' fixed order.
    QList<GamePerformanceEstimate> estimate(const HardwareInventory &inventory) const;
    PcGameRating rating(const HardwareInventory &inventory) const;
};

} // namespace vyn
