#pragma once

#include "data/component_catalog.h"
#include "domain/compatibility_report.h"
#include "domain/motherboard_profile.h"

#include <QString>

namespace vyn {

struct HardwareInventory;

// Recognises the chipset in the scanned motherboard name, names the board's platform and judges whether a
// catalog processor runs on that chipset.
class MotherboardPlatformService {
public:
    // The chipset code in a motherboard name ("B550" in "B550M-A PRO"), or the empty text.
    QString detectChipset(const QString &motherboard) const;
    MotherboardProfile inspect(const HardwareInventory &inventory) const;
    // The "Chipset e geração" / "Chipset e BIOS" check of a catalog processor on the scanned board.
    CompatibilityCheck evaluateCpu(const HardwareInventory &inventory, const ComponentSpec &processor) const;
};

} // namespace vyn
