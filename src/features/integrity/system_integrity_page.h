#pragma once

#include "controllers/system_integrity_controller.h"
#include "services/technician/system_integrity_service.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace vyn {

class ScrollPage;

// What the integrity screen works with; the defaults are the program's.
struct SystemIntegrityPageOptions {
    SystemIntegrityService service{}; // scan 1,500 s, repair 2,700 s
    // The scan, repair, administrator test, elevated start and program end; those of `service` and
    // `exitProgram` when empty.
    SystemIntegrityController::Jobs jobs;
    // Ends the program after an elevated copy has started; QCoreApplication::exit when empty.
    std::function<void(int exitCode)> exitProgram;
    bool showGeneralDiagnostic = false;      // open on the general view
    bool autoStartGeneralDiagnostic = false; // the general panel starts a run by itself
    bool autoStartRepair = false;            // repair after the first frame, without the dialog
    // Builds the general view's panel, told whether to start a run by itself, each time the general view is
    // shown; none: the general view holds only the header.
    std::function<QWidget *(bool autoStart)> generalPanel;
};

// Destination 8, "Analisador": the Windows view checks the installation (DISM, SFC and the program's own
// signals), repairs it after a confirmation and restarts the program with administrator rights; the general
// view holds the general diagnosis panel. The page is kept for the whole run, so its reports survive visits
// to other destinations; a new scan keeps the last repair report and a new repair the last scan report.
// Started with "--open-system-repair" it repairs after its first frame without asking.
class SystemIntegrityPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int margin = 22;
    static constexpr int maximumContentWidth = 1180;

    explicit SystemIntegrityPage(SystemIntegrityPageOptions options = {}, QWidget *parent = nullptr);
    ~SystemIntegrityPage() override;

    const SystemIntegrityService &service() const { return options_.service; }
    const SystemIntegrityPageOptions &options() const { return options_; }
    SystemIntegrityController &controller() const { return *controller_; }
    bool isShowingGeneral() const { return showGeneral_; }
    // The general view's panel while that view is shown; none on the Windows view. Each showing builds a
    // fresh one, and the view cannot be left while its run goes on, so a run is neither orphaned nor started
    // twice.
    QWidget *generalPanel() const { return generalPanel_; }
    // The general panel runs its diagnosis (or waits for its elevated restart).
    bool isGeneralRunning() const;

    // The repair flow: the confirmation dialog unless `skipConfirmation`, then the controller's repair.
    void repair(bool skipConfirmation = false);
    void toggleView();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QWidget *buildIntro();
    QWidget *buildWindowsView();
    // Puts `replacement` where `current` stands in the column; the old part is deleted once control returns
    // to the event loop, so a rebuild may start from one of its own controls.
    void replacePart(QWidget *&current, QWidget *replacement);

    SystemIntegrityPageOptions options_;
    SystemIntegrityController *controller_;
    ScrollPage *page_;
    QVBoxLayout *column_;
    QWidget *intro_ = nullptr;
    QWidget *windowsView_ = nullptr;
    QPointer<QWidget> generalPanel_;
    bool showGeneral_;
    bool firstFrameDone_ = false;
    bool confirming_ = false;
};

} // namespace vyn
