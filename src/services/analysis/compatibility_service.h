#pragma once

#include "data/component_catalog.h"
#include "domain/compatibility_report.h"
#include "domain/hardware_inventory.h"

namespace vyn {

// Checks whether a catalog processor or graphics card fits the scanned PC.
class CompatibilityService {
public:
    // Five checks for a processor (socket, chipset, memory, BIOS, cooler), four for a graphics card (slot,
    // power supply, case room, connectors).
    CompatibilityReport evaluate(const HardwareInventory &inventory, const ComponentSpec &spec) const;
};

} // namespace vyn
