#pragma once

#include <QString>

namespace vyn {

// What the scanned motherboard name tells: its chipset code ("B550", or empty) and its platform label ("AMD
// AM4", or the scanned socket text when no chipset was recognised).
struct MotherboardProfile {
    QString chipset;
    QString platform;

    friend bool operator==(const MotherboardProfile &, const MotherboardProfile &) = default;
};

} // namespace vyn
