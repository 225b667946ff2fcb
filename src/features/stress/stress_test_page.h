#pragma once

#include "controllers/stress_run_controller.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <chrono>

namespace vyn {

class HardwareInventoryController;
class ScrollPage;
class StressControlsPanel;
class StressPreview;
class StressTelemetryPanel;
class VynPageIntro;

// The stress screen's settings; the defaults are the program's.
struct StressTestPageOptions {
    static constexpr int sideBySideFrom = 820; // controls beside the preview
    StressRunOptions run;
    std::chrono::milliseconds animationLength{5000};
    int logicalProcessors = 0; // 0: the platform's count
};

// Destination 7, the stress test: the header, the controls card beside the animated preview (which is also
// the fallback GPU load), the live telemetry with the verdict, and the safety notice. Everything comes from
// its own run controller, which owns the CPU engine, the GPU engine client and the telemetry sampler; the
// panels update in place on each of its notifications. Leaving the page (`setActive(false)`), the
// application becoming inactive or destroying the page stops a run.
class StressTestPage : public QWidget {
    Q_OBJECT

public:
    explicit StressTestPage(bool isActive, StressRunJobs jobs = StressRunJobs::defaults(),
                            StressTestPageOptions options = {}, HardwareInventoryController *inventory = nullptr,
                            QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }
    StressRunController &controller() const { return *run_; }
    StressPreview *preview() const { return preview_; }

private:
    void present();
    QCoro::Task<bool> confirmStart(StressConfirmation confirmation);

    StressRunController *run_;
    ScrollPage *page_;
    VynPageIntro *intro_;
    StressControlsPanel *controls_;
    StressPreview *preview_;
    StressTelemetryPanel *telemetry_;
    bool active_;
};

} // namespace vyn
