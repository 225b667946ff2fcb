#pragma once

#include "domain/driver_diagnostic_report.h"

#include <QStringList>

namespace vyn::test {

// The device names of a driver list, in its order.
inline QStringList namesOf(const QList<InstalledDriverInfo> &drivers) {
    QStringList names;
    for (const InstalledDriverInfo &driver : drivers)
        names.append(driver.deviceName);
    return names;
}

} // namespace vyn::test
