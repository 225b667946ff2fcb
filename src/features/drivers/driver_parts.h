#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

namespace vyn {

class VynMetric;

// The blue of information on the driver screens.
inline constexpr QRgb driverInformationBlue = 0xFF75A7D8;

// Hands an address or a settings page to the screen, which opens it outside the program.
using DriverOpen = std::function<void(const QString &target)>;

// One figure of the driver screens: a kit metric tile with the icon, caption, value, line and colour given;
// the colour is also kept in its "color" property.
VynMetric *driverMetric(const QString &iconName, const QString &label, const QString &value,
                        const QString &caption, QRgb color);

// A message of the driver screens: the icon in `color` beside the bold title over the message in the
// secondary text colour, in a panel bordered in `color` at 40 % opacity.
class DriverMessage : public QWidget {
    Q_OBJECT

public:
    DriverMessage(const QString &iconName, QRgb color, const QString &title, const QString &message,
                  QWidget *parent = nullptr);
};

// The fixed notice that an old date does not prove an outdated driver.
class DriverAccuracyNotice : public QWidget {
    Q_OBJECT

public:
    explicit DriverAccuracyNotice(QWidget *parent = nullptr);
};

// The colour of a count: `nonZero` above 0, else success.
QRgb driverCountColor(qsizetype count, QRgb nonZero);

} // namespace vyn
