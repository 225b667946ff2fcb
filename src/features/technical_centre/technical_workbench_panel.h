#pragma once

#include "domain/technical_machine_report.h"
#include "features/technical_centre/clipboard_text.h"

#include <QWidget>

class QVBoxLayout;

namespace vyn {

class WorkbenchController;
class ScrollPage;

// The technician's workbench, the BANCADA view of the technical centre: the triage header with its
// progress and error, the six section chips, the copy of the workbench report and the selected section.
// Its state lives in the WorkbenchController it is given; it rebuilds on every change of it. The host keeps
// it alive while other views show and tells it whether it is shown.
class TechnicalWorkbenchPanel : public QWidget {
    Q_OBJECT

public:
    TechnicalWorkbenchPanel(WorkbenchController &controller, TechnicalMachineReport machineReport,
                            CopyText copyText, QWidget *parent = nullptr);

    void setActive(bool active);
    void setMachineReport(TechnicalMachineReport machineReport);
    int section() const { return section_; }

Q_SIGNALS:
    void openStressRequested();

private:
    void render();
    void copyReport();
    QWidget *buildHeader();

    WorkbenchController &controller_;
    TechnicalMachineReport machineReport_;
    CopyText copyText_;
    QVBoxLayout *column_;
    int section_ = 0;
};

} // namespace vyn
