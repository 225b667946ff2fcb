#pragma once

#include "domain/driver_diagnostic_report.h"

#include <QWidget>

namespace vyn {

class VynCardGrid;

// The three figures over a driver report: updates really offered (a dash when the online lookup did not
// succeed), devices with a problem code, drivers without signature; three columns from 760 px, else one.
class DriverSummaryGrid : public QWidget {
    Q_OBJECT

public:
    explicit DriverSummaryGrid(const DriverDiagnosticReport &report, QWidget *parent = nullptr);

    VynCardGrid *grid() const { return grid_; }

private:
    VynCardGrid *grid_;
};

} // namespace vyn
