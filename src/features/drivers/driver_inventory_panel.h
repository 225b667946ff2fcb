#pragma once

#include "domain/driver_diagnostic_report.h"

#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace vyn {

class VynText;

// The drivers that match a filter text: the text trimmed and lower-cased is looked for in the device name,
// class, provider, maker, version and INF name; an empty filter keeps them all. Report order.
QList<InstalledDriverInfo> filterDrivers(const QList<InstalledDriverInfo> &drivers, const QString &query);

// The whole local inventory of a driver report with its text filter, which applies as the user types: the
// number of results and the first 150 matching drivers.
class DriverInventoryPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int shownRows = 150;

    DriverInventoryPanel(const DriverDiagnosticReport &report, const QString &query, QWidget *parent = nullptr);

    QLineEdit *filterField() const { return field_; }

Q_SIGNALS:
    // The filter text as typed.
    void queryChanged(const QString &query);

private:
    void showMatches();

    DriverDiagnosticReport report_;
    QLineEdit *field_;
    VynText *count_;
    QWidget *rows_ = nullptr;
    QVBoxLayout *column_;
};

} // namespace vyn
