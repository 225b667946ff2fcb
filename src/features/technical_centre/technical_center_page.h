#pragma once

#include "features/technical_centre/clipboard_text.h"
#include "features/technical_centre/technical_centre_controller.h"
#include "features/technical_centre/workbench_controller.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace vyn {

class TechnicalOverviewView;
class TechnicalSensorsView;
class TechnicalStabilityView;
class TechnicalWorkbenchPanel;
class VynBrandModule;
class VynPageIntro;
class VynText;

// What the technical centre is built with.
struct TechnicalCenterOptions {
    TechnicalCentreJobs jobs;
    WorkbenchJobs workbenchJobs;
    TechnicalCentreOptions periods;
    CopyText copyText;
};

// Destination 10, the technician's home: reads the whole machine once, samples the live telemetry every
// second while it is shown, and shows four views chosen with chips (RESUMO, SENSORES, BANCADA,
// ESTABILIDADE) under the header, the reading's progress or failure and the live strip. The frame is built
// once and updated in place; the summary views are rebuilt per report, the workbench panel is created with
// the first report and kept. `openStressRequested()` follows the stress actions.
class TechnicalCenterPage : public QWidget {
    Q_OBJECT

public:
    enum class View { overview, sensors, workbench, stability };

    explicit TechnicalCenterPage(TechnicalCenterOptions options, QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }
    TechnicalCentreController &controller() { return *controller_; }
    WorkbenchController &workbench() { return *workbench_; }
    View view() const { return view_; }

Q_SIGNALS:
    void openStressRequested();

private:
    void present();
    void presentSamples();
    void selectView(View view);
    void copyReport();
    void applyActivity();
    QWidget *buildStrip();

    TechnicalCentreController *controller_;
    WorkbenchController *workbench_;
    CopyText copyText_;
    bool active_ = false;
    View view_ = View::overview;
    VynPageIntro *intro_;
    QPushButton *scanButton_;
    QProgressBar *progressBar_;
    VynText *progressLine_;
    QVBoxLayout *errorSlot_;
    QWidget *error_ = nullptr;
    VynBrandModule *strip_ = nullptr;
    QList<VynText *> stripValues_;
    QWidget *empty_;
    QWidget *views_;
    TechnicalOverviewView *overview_;
    TechnicalSensorsView *sensors_;
    TechnicalStabilityView *stability_;
    TechnicalWorkbenchPanel *panel_ = nullptr;
    QVBoxLayout *panelSlot_;
    QList<QPushButton *> chips_;
    int shownReportGeneration_ = 0;
};

} // namespace vyn
