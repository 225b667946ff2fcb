#pragma once

#include "domain/hardware_inventory.h"

#include <QList>

namespace vyn {

// Proposes at most one upgrade per part of the scanned PC (memory, processor, graphics card, storage,
// motherboard), with price ranges and, for processor and graphics, the catalog benchmark gain.
class UpgradeRecommendationService {
public:
    // Two to five suggestions, in the order memory, processor, graphics, storage, motherboard.
    QList<UpgradeRecommendation> evaluate(const HardwareInventory &inventory) const;
};

} // namespace vyn
