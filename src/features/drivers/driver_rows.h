#pragma once

#include "domain/driver_diagnostic_report.h"
#include "features/drivers/driver_parts.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

namespace vyn {

// A driver or update date as stored (the script's dates are UTC and are not converted): "05/03/2024".
QString driverDate(const QDateTime &date);

// The Portuguese label of an update's deployment action ("Instalação", ..., "Ação não especificada").
QString deploymentActionLabel(int deploymentAction);

// One device with its driver: the tone icon, the device name, the provider · version · date · INF line, the
// review reason when the driver needs attention or a review at `reference`, the device class badge and,
// with a link and an opener, the "SUPORTE OFICIAL" button. Highlighted rows are tinted with the tone.
class InstalledDriverRow : public QWidget {
    Q_OBJECT

public:
    InstalledDriverRow(const InstalledDriverInfo &driver, bool highlighted,
                       const std::optional<QDateTime> &reference, const std::optional<DriverSupportLink> &link,
                       DriverOpen onOpen, QWidget *parent = nullptr);

    // The tone of a row: error with a problem code, warning for a review or a missing signature, else muted.
    static QRgb tone(const InstalledDriverInfo &driver, bool review);
};

// One Windows Update package: offered (warning) or optional catalogue candidate (information blue), its
// title, the maker · model · date · action line and, with a link, the "SITE OFICIAL" button.
class DriverUpdateRow : public QWidget {
    Q_OBJECT

public:
    DriverUpdateRow(const AvailableDriverUpdate &update, const std::optional<DriverSupportLink> &link,
                    DriverOpen onOpen, QWidget *parent = nullptr);
};

} // namespace vyn
