/*
 * Builds the screen of one navigation destination on demand from the shell's shared context.
 * buildShellPage switches on the destination index and hands each page the parts of the context it
 * uses: inventory, cleanup controller, price service, start flags and callbacks. It returns the
 * widget, plus a show/hide callback for the pages wrapped by toldWhenShown.
 * shellTechnicalCenterServices gathers the technical centre's three services with the shell's time
 * limits.
 */
#include "features/shell/shell_pages.h"

#include "controllers/cleanup_controller.h"
#include "features/cleanup/cleanup_page.h"
#include "features/compare/compare_page.h"
#include "features/dashboard/dashboard_page.h"
#include "features/drivers/driver_diagnostics_page.h"
#include "features/games/games_page.h"
#include "features/integrity/general_diagnostic_panel.h"
#include "features/integrity/system_integrity_page.h"
#include "features/market/market_page.h"
#include "features/pc_builder/pc_builder_page.h"
#include "features/stress/stress_test_page.h"
#include "features/technical_centre/technical_center_page.h"
#include "features/upgrades/upgrades_page.h"

#include "features/shell/shell_destinations.h"

#include <QTimer>

namespace vyn {

// Each call builds new service values from ShellServiceTimeouts: 35 s for machine information, 8 s
// for telemetry, and 25 s scan with 1800 s long runs for the toolkit.
TechnicalCenterServices shellTechnicalCenterServices() {
    using T = ShellServiceTimeouts;
    return {TechnicalMachineService(T::machineInformation), StressMonitorService(T::telemetryProcess),
            TechnicianToolkitService(T::toolkitScan, T::toolkitLong)};
}

ShellPage buildShellPage(int index, const ShellPageContext &context) {
    using T = ShellServiceTimeouts;
    // True only for the destination the context marks as selected, so only a page built while it
    // is the selected one starts out active.
    const auto isActive = [&](int i) {
        return context.selectedIndex == i;
    };
    switch (index) {
    case destination::cleanup:
        // With no cleanup controller in the context, the page falls back to its default
        // constructor.
        return {context.cleanup ? new CleanupPage(*context.cleanup) : new CleanupPage, {}};
    case destination::games:
        return {new GamesPage, {}};
    case destination::dashboard: {
        DashboardSeams seams;
        seams.inventory = context.inventory;
        seams.cleanup = context.cleanup;
        return {new DashboardPage(std::move(seams)), {}};
    }
    case destination::compare: {
        ComparePage::Options options;
        options.inventory = context.inventory;
        return {new ComparePage(options), {}};
    }
    case destination::upgrades: {
        UpgradesPageSeams seams;
        seams.inventory = context.inventory;
        // A missing price service is replaced by a default-constructed StorePriceService; the PC
        // builder and market cases below use the same fallback.
        seams.search =
            upgradeStoreSearch(context.storePriceService ? *context.storePriceService : StorePriceService());
        // Built as not shown even when its first showing builds it: the shell tells it right after, and that
        // change searches its top part like every later return.
        return toldWhenShown(new UpgradesPage(false, std::move(seams)));
    }
    case destination::pcBuilder:
        return {
            new PcBuilderPage(context.storePriceService ? *context.storePriceService : StorePriceService()),
            {}};
    case destination::market:
        return {new MarketPage(context.storePriceService ? *context.storePriceService : StorePriceService()), {}};
    case destination::stress:
        return toldWhenShown(new StressTestPage(isActive(index), StressRunJobs::defaults(), {}, context.inventory));
    case destination::systemIntegrity: {
        SystemIntegrityPageOptions options;
        options.service = SystemIntegrityService(T::integrityScan, T::integrityRepair);
        options.exitProgram = context.exitProgram;
        options.showGeneralDiagnostic = context.openGeneralDiagnostic;
        options.autoStartGeneralDiagnostic = context.autoStartGeneralDiagnostic;
        options.autoStartRepair = context.autoStartSystemRepair;
        // The panel factory captures exitProgram by value, so it still works when the page calls
        // it later with its own autoStart choice. It builds a fresh set of four services for every
        // panel it makes.
        options.generalPanel = [exitProgram = context.exitProgram](bool autoStart) -> QWidget * {
            GeneralDiagnosticPanelOptions panel;
            panel.service = GeneralDiagnosticService(
                {TechnicalMachineService(T::machineInformation),
                 SystemIntegrityService(T::integrityScan, T::integrityRepair),
                 DriverDiagnosticsService(T::driverDiagnostics), TechnicianToolkitService(T::toolkitScan, T::toolkitLong)});
            panel.autoStart = autoStart;
            panel.exitProgram = exitProgram;
            return new GeneralDiagnosticPanel(std::move(panel));
        };
        return {new SystemIntegrityPage(std::move(options)), {}};
    }
    case destination::drivers: {
        DriverDiagnosticsPageOptions options;
        options.service = DriverDiagnosticsService(T::driverDiagnostics);
        return {new DriverDiagnosticsPage(std::move(options)), {}};
    }
    case destination::technicalCenter: {
        const TechnicalCenterServices services = shellTechnicalCenterServices();
        TechnicalCenterOptions options;
        options.jobs = TechnicalCentreJobs::fromServices(services.machine, services.monitor);
        options.workbenchJobs = WorkbenchJobs::fromService(services.toolkit);
        auto *page = new TechnicalCenterPage(std::move(options));
        // Connected only when a callback exists; using the page as the context object ends the
        // connection when the page is destroyed.
        if (context.openStress)
            QObject::connect(page, &TechnicalCenterPage::openStressRequested, page, context.openStress);
        if (isActive(index)) {
            // Shown from the start: the reading and the sampling begin after the first frame.
            QTimer::singleShot(0, page, [page] { page->setActive(true); });
        }
        return toldWhenShown(page);
    }
    // An unknown index yields a ShellPage with a null screen and an empty setActive, which callers
    // must check.
    default:
        return {};
    }
}

} // namespace vyn
