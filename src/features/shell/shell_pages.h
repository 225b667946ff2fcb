#pragma once

#include "services/store/store_price_service.h"
#include "services/stress/stress_monitor_service.h"
#include "services/technician/technical_machine_service.h"
#include "services/technician/technician_toolkit_service.h"

#include <QPointer>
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

// The constant services of the technical centre, with the shell's time limits.
struct TechnicalCenterServices {
    TechnicalMachineService machine;
    StressMonitorService monitor;
    TechnicianToolkitService toolkit;
};
TechnicalCenterServices shellTechnicalCenterServices();

class CleanupController;
class HardwareInventoryController;

// What the shell hands to the screens it builds.
struct ShellPageContext {
    const StorePriceService *storePriceService = nullptr;
    HardwareInventoryController *inventory = nullptr; // the process-wide one in the program
    CleanupController *cleanup = nullptr;             // the process-wide one in the program
    bool openGeneralDiagnostic = false;
    bool autoStartGeneralDiagnostic = false;
    bool autoStartSystemRepair = false;
    int selectedIndex = 0;
    std::function<void()> openStress; // the technical centre's stress action
    // Ends the program (after an elevated copy has started); QCoreApplication::exit when empty.
    std::function<void(int exitCode)> exitProgram;
};

// One built screen and, for the screens told whether they are shown (2, 7 and 10), how to tell them.
struct ShellPage {
    QWidget *screen = nullptr;
    std::function<void(bool)> setActive;
};

// A screen that is told whether it is shown through its `setActive(bool)`.
template <typename Screen> ShellPage toldWhenShown(Screen *screen) {
    return {screen, [guard = QPointer<Screen>(screen)](bool active) {
                if (guard)
                    guard->setActive(active);
            }};
}

// Builds the screen of one destination with the values of the navigation table. The shell calls it when the
// destination is first shown and keeps the screen alive from then on; a destination's entry is one case of
// its switch, such as `case destination::stress: return toldWhenShown(new StressTestPage(...));`.
ShellPage buildShellPage(int index, const ShellPageContext &context);

} // namespace vyn
