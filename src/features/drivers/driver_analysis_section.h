#pragma once

#include "domain/driver_diagnostic_report.h"
#include "features/drivers/driver_parts.h"

#include <QWidget>

namespace vyn {

class VynCardGrid;

// The independent analysis of a driver report: the health score (green from 90, amber from 70, else red),
// five figures of the triage, and the first 40 drivers that need a review with their support links.
class IndependentDriverAnalysisSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int shownReviewRows = 40;

    IndependentDriverAnalysisSection(const DriverDiagnosticReport &report, DriverOpen onOpen,
                                     QWidget *parent = nullptr);

    static QRgb scoreColor(int score);
    VynCardGrid *figures() const { return figures_; }

private:
    VynCardGrid *figures_;
};

} // namespace vyn
