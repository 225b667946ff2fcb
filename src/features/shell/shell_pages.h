#pragma once

#include "services/store/store_price_service.h"

#include <QWidget>

#include <chrono>
#include <functional>

namespace vyn {

// The time limits of the technician services the shell builds, each service a constant value.
struct ShellServiceTimeouts {
    static constexpr std::chrono::seconds integrityScan{1500};
    static constexpr std::chrono::seconds integrityRepair{2700};
    static constexpr std::chrono::seconds driverDiagnostics{600};
    static constexpr std::chrono::seconds machineInformation{35};
    static constexpr std::chrono::seconds telemetryProcess{8};
    static constexpr std::chrono::seconds toolkitScan{25};
    static constexpr std::chrono::seconds toolkitLong{1800};
};

class CleanupController;

// What the shell hands to the screens it builds.
struct ShellPageContext {
    const StorePriceService *storePriceService = nullptr;
    CleanupController *cleanup = nullptr; // the process-wide one in the program
    bool openGeneralDiagnostic = false;
    bool autoStartGeneralDiagnostic = false;
    bool autoStartSystemRepair = false;
    int selectedIndex = 0;
    std::function<void()> openStress; // the technical centre's stress action
};

// One built screen and, for the screens told whether they are shown (2, 7 and 10), how to tell them.
struct ShellPage {
    QWidget *screen = nullptr;
    std::function<void(bool)> setActive;
};

// Builds the screen of one destination with the values of the navigation table. Screens do their work when
// first shown, so building all eleven is cheap.
ShellPage buildShellPage(int index, const ShellPageContext &context);

} // namespace vyn
