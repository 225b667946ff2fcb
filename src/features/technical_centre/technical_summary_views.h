#pragma once

#include "domain/technical_machine_report.h"

#include <QWidget>

class QVBoxLayout;

namespace vyn {

// The RESUMO view: one summary card per information group, the overall verdict and the detailed inventory,
// rebuilt from the machine report. `copyRequested()` follows the "COPIAR RELATÓRIO" button.
class TechnicalOverviewView : public QWidget {
    Q_OBJECT

public:
    explicit TechnicalOverviewView(QWidget *parent = nullptr);
    void present(const TechnicalMachineReport &report);

Q_SIGNALS:
    void copyRequested();

private:
    QVBoxLayout *column_;
};

// The ESTABILIDADE view: the event counters of the period, the health of every physical disk and the
// timeline of events, rebuilt from the machine report. `openStressRequested()` follows the stress button.
class TechnicalStabilityView : public QWidget {
    Q_OBJECT

public:
    explicit TechnicalStabilityView(QWidget *parent = nullptr);
    void present(const TechnicalMachineReport &report);

Q_SIGNALS:
    void openStressRequested();

private:
    QVBoxLayout *column_;
};

// The severity colour of the technician screens.
QRgb severityColor(TechnicalFindingSeverity severity);

} // namespace vyn
