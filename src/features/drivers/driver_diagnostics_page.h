#pragma once

#include "controllers/driver_diagnostics_controller.h"
#include "services/technician/driver_diagnostics_service.h"

#include <QString>
#include <QWidget>

namespace vyn::platform {
class LinkOpener;
}

namespace vyn {

class DriverDiagnosticsController;
class ScrollPage;

// What the drivers screen works with; the defaults are the program's.
struct DriverDiagnosticsPageOptions {
    DriverDiagnosticsService service{}; // 600 s
    // The scan; the online scan of `service` when empty.
    DriverDiagnosticsController::Jobs jobs;
    // Opens support and settings pages; the process-wide opener when null.
    platform::LinkOpener *opener = nullptr;
};

// Destination 9, the drivers: one button runs the driver scan with the Windows Update lookup and shows its
// progress; the last report (kept when a later scan fails, and while the user visits other destinations) is
// shown as three figures, the independent analysis, the Windows Update section, the device-manager section
// and the whole inventory with its text filter. Nothing starts by itself. Support pages and the Windows
// Update settings open outside the program, only the makers' https pages and the two settings pages.
class DriverDiagnosticsPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int margin = 22;
    static constexpr int maximumContentWidth = 1180;

    explicit DriverDiagnosticsPage(DriverDiagnosticsPageOptions options = {}, QWidget *parent = nullptr);

    const DriverDiagnosticsService &service() const { return options_.service; }
    DriverDiagnosticsController &controller() const { return *controller_; }
    const QString &query() const { return query_; }

    // Opens a support page or a settings page; anything else, or a page the opener could not start, gives
    // the 4 s notification "Não foi possível abrir este suporte.".
    void openExternal(const QString &target);

private:
    void render();

    DriverDiagnosticsPageOptions options_;
    DriverDiagnosticsController *controller_;
    ScrollPage *page_;
    QString query_;
};

} // namespace vyn
