#pragma once

#include "services/stress/stress_load_control.h"

#include <QWidget>

#include <chrono>

class QProgressBar;
class QPushButton;

namespace vyn {

class StressRunController;
class VynStatusBadge;
class VynText;

// The controls card of the stress screen: the profile badge, the component and duration chips, the time left,
// the load figure, the progress bar, the status line and the start or stop button. Built once and updated in
// place from the run controller; the user's choices go out as signals.
class StressControlsPanel : public QWidget {
    Q_OBJECT

public:
    explicit StressControlsPanel(QWidget *parent = nullptr);

    void present(const StressRunController &run);

Q_SIGNALS:
    void targetChosen(StressTarget target);
    void durationChosen(std::chrono::milliseconds duration);
    void startClicked();
    void stopClicked();

private:
    // Checks the chips of the target and duration shown last.
    void showChoices();

    StressTarget shownTarget_ = StressTarget::cpu;
    qint64 shownSeconds_ = 0;
    VynStatusBadge *badge_;
    QList<QPushButton *> targetChips_;
    QList<QPushButton *> durationChips_;
    VynText *remaining_;
    VynText *loadCaption_;
    VynText *load_;
    QProgressBar *progress_;
    VynText *status_;
    QPushButton *start_;
    QPushButton *stop_;
};

} // namespace vyn
