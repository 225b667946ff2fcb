#pragma once

#include "domain/driver_diagnostic_report.h"
#include "features/drivers/driver_parts.h"

#include <QWidget>

namespace vyn {

// The Windows Update section of a driver report: the updates Windows really offers, then the optional
// catalogue candidates, and the button to the Windows Update settings page (the optional updates page when
// there are candidates). Without the online lookup, or when it failed, the section is empty and takes no
// space.
class AvailableUpdatesSection : public QWidget {
    Q_OBJECT

public:
    AvailableUpdatesSection(const DriverDiagnosticReport &report, DriverOpen onOpen, QWidget *parent = nullptr);

    static QString windowsUpdatePage();   // "ms-settings:windowsupdate"
    static QString optionalUpdatesPage(); // "ms-settings:windowsupdate-optionalupdates"
};

} // namespace vyn
