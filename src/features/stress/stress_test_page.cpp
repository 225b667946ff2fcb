/*
 * Builds the stress screen and keeps it in step with its own StressRunController. The constructor
 * creates the controller, lays out the intro, a responsive row of controls and preview, the
 * telemetry panel and the safety notice, then wires the panels' signals to the controller. Each
 * changed notification calls present, which rewrites the intro title and hands the controller's
 * current state to the controls, preview and telemetry panels in turn. Before a run starts, the
 * controller calls back into confirmStart, which opens a dialog and completes a coroutine with the
 * user's answer.
 */
#include "features/stress/stress_test_page.h"

#include "controllers/hardware_inventory_controller.h"
#include "features/shared/page_parts.h"
#include "features/stress/stress_controls_panel.h"
#include "features/stress/stress_preview.h"
#include "features/stress/stress_telemetry_panel.h"
#include "features/stress/stress_texts.h"
#include "platform/worker_threads.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_dialog.h"
#include "widgets/vyn_page_intro.h"
#include "widgets/vyn_text.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

namespace vyn {

namespace {

// Shared by the constructor and present, so the intro returns to this title whenever no run is in
// progress.
const QString idleTitle = QStringLiteral("Teste o PC por até 1 minuto com proteção progressiva.");

// A positive override from the options wins, and zero or a negative value falls back to the
// platform's count. For example, 8 gives 8 and 0 gives the machine's logical processor count.
int processorsOf(const StressTestPageOptions &options) {
    return options.logicalProcessors > 0 ? options.logicalProcessors : platform::logicalProcessorCount();
}

// Fire-and-forget wrapper for the start button. The QPointer is checked first, so a controller
// that no longer exists is skipped. Any exception from start is discarded, so it cannot escape a
// task that nobody awaits.
QCoro::Task<void> startQuietly(QPointer<StressRunController> run) {
    try {
        if (run)
            co_await run->start();
    } catch (...) {
    }
}

} // namespace

// Uses the injected inventory when one is given, otherwise the shared HardwareInventoryController
// instance. The controller is parented to the page.
StressTestPage::StressTestPage(bool isActive, StressRunJobs jobs, StressTestPageOptions options,
                               HardwareInventoryController *inventory, QWidget *parent)
    : QWidget(parent)
    , run_(new StressRunController(std::move(jobs), processorsOf(options), options.run,
                                   inventory ? inventory : &HardwareInventoryController::instance(), this))
    , page_(new ScrollPage(22, 1180))
    , intro_(new VynPageIntro(QStringLiteral("Teste controlado"), idleTitle,
                              QStringLiteral("A CPU usa cargas verificáveis com folga para a interface. A GPU usa um "
                                             "motor Direct3D 11 nativo separado da animação visual. Ambos recuam por "
                                             "temperatura, energia ou falta de sensor.")))
    , controls_(new StressControlsPanel)
    , preview_(new StressPreview(options.animationLength))
    , telemetry_(new StressTelemetryPanel)
    , active_(isActive) {
    setObjectName(QStringLiteral("stress-test-page"));
    // The controller asks this lambda before starting, and the dialog's answer decides whether the
    // run goes ahead.
    run_->setConfirm([this](StressConfirmation c) { return confirmStart(std::move(c)); });

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(intro_);
    // Controls and preview share the row in a 4:6 ratio and sit side by side from
    // StressTestPageOptions::sideBySideFrom, which is 820 px.
    auto *row = new ResponsiveRow(controls_, 4, preview_, 6, StressTestPageOptions::sideBySideFrom, 16);
    row->setObjectName(QStringLiteral("stress-controls-row"));
    column->addWidget(row);
    column->addWidget(telemetry_);
    column->addWidget(stressSafetyNotice());
    column->addStretch(1);
    page_->setBody(body);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page_);

    connect(controls_, &StressControlsPanel::targetChosen, run_, &StressRunController::setTarget);
    connect(controls_, &StressControlsPanel::durationChosen, run_, &StressRunController::setSelectedDuration);
    // With run_ as the connection context, the connection ends when the controller is destroyed.
    // The returned task is not awaited.
    connect(controls_, &StressControlsPanel::startClicked, run_, [this] { startQuietly(run_); });
    connect(controls_, &StressControlsPanel::stopClicked, run_, &StressRunController::stop);
    // Each frame the preview renders is reported to the controller.
    connect(preview_, &StressPreview::gpuFrameRendered, run_, &StressRunController::countGpuFrame);
    connect(run_, &StressRunController::changed, this, &StressTestPage::present);
    // Called once directly so the panels show the idle state before the controller's first
    // notification.
    present();
}

// A repeated value returns early, so the controller only sees real transitions.
void StressTestPage::setActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    run_->setActive(active);
}

// Reads everything from the controller at call time and keeps no state of its own, so any number
// of notifications leave the panels consistent.
void StressTestPage::present() {
    const StressTestService &engine = run_->engine();
    const bool running = run_->isRunning();
    intro_->titleLabel()->setText(running ? (run_->target() == StressTarget::cpu
                                                 ? QStringLiteral("CPU em teste controlado.")
                                                 : QStringLiteral("GPU em carga Direct3D 11."))
                                          : idleTitle);
    controls_->present(*run_);
    StressPreviewState state;
    state.running = running;
    state.target = run_->target();
    state.fps = run_->fps();
    state.visualLevel = run_->visualLevel();
    state.nativeActive = run_->isNativeActive();
    state.nativeIntensity = run_->nativeIntensity();
    // cpuLoad is set only when the controller holds a sensor snapshot; otherwise the state keeps
    // its default.
    if (run_->snapshot())
        state.cpuLoad = run_->snapshot()->cpuLoadPercent;
    state.phase = engine.phase();
    preview_->present(state);
    telemetry_->present(*run_);
}

// Builds fresh dialog content on each call, opens the dialog and suspends until an answer arrives.
// done(1) means confirmed, and any other result means cancelled.
QCoro::Task<bool> StressTestPage::confirmStart(StressConfirmation confirmation) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(0);
    column->addWidget(plainText(stressConfirmationTitle(confirmation), 20, 800, VynTheme::text));
    addGap(column, 12);
    VynText *body = plainText(stressConfirmationBody(confirmation), 14, 500, VynTheme::secondaryText);
    body->setObjectName(QStringLiteral("stress-confirmation-text"));
    column->addWidget(body);
    addGap(column, 20);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton *cancel = iconButton(QStringLiteral("CANCELAR"), {}, VynButtonKind::text, 0, {});
    cancel->setObjectName(QStringLiteral("cancel-stress-test"));
    QPushButton *confirm = iconButton(QStringLiteral("ENTENDI, INICIAR"), {}, VynButtonKind::filled, 0, {});
    confirm->setObjectName(QStringLiteral("confirm-stress-test"));
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);

    // Parented to the page, so destroying the page also destroys the dialog and fires the
    // destroyed handler below.
    auto *dialog = new VynDialog(content, VynDialog::Kind::ignoresOutsideClick, this);
    dialog->setObjectName(QStringLiteral("stress-confirmation"));
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(0); });
    connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
    // The answer is also given when the dialog goes without one (the screen is destroyed while it is open):
    // the start waiting for it then ends instead of waiting for ever.
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    // Keeps only the first answer. Once the future is finished, later calls return early, so
    // addResult never runs twice, for example when destroyed follows finished.
    const auto give = [answer](bool confirmed) {
        if (answer->future().isFinished())
            return;
        answer->addResult(confirmed);
        answer->finish();
    };
    connect(dialog, &VynDialog::finished, dialog, [give](int result) { give(result == 1); });
    // This connection has no context object. The lambda holds only the shared promise, so it can
    // still run while the dialog is being destroyed.
    connect(dialog, &QObject::destroyed, [give] { give(false); });
    const QFuture<bool> confirmed = answer->future();
    // The coroutine then waits on the future, which whichever handler fires first completes.
    dialog->open();
    co_return co_await confirmed;
}

} // namespace vyn
