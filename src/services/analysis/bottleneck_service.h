#pragma once

#include "domain/bottleneck_report.h"
#include "domain/hardware_inventory.h"

namespace vyn {

// The one-line verdict on what most limits the scanned PC, from its drive space, memory and idle load sample.
class BottleneckService {
public:
    BottleneckReport analyze(const HardwareInventory &inventory) const;
};

} // namespace vyn
