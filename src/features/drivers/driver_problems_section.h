#pragma once

#include "domain/driver_diagnostic_report.h"
#include "features/drivers/driver_parts.h"

#include <QWidget>

namespace vyn {

// The device-manager view of a driver report: every device with a problem code or an installed driver
// without signature, in report order, each with its support link.
class DeviceProblemsSection : public QWidget {
    Q_OBJECT

public:
    DeviceProblemsSection(const DriverDiagnosticReport &report, DriverOpen onOpen, QWidget *parent = nullptr);
};

} // namespace vyn
