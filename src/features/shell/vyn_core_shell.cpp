#include "features/shell/vyn_core_shell.h"

#include "controllers/cleanup_controller.h"
#include "controllers/hardware_inventory_controller.h"
#include "features/shell/shell_destinations.h"
#include "features/shell/shell_navigation.h"
#include "features/shell/shell_top_bar.h"
#include "features/shell/shell_update_prompts.h"
#include "platform/link_opener.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_dialog.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_notification.h"
#include "widgets/vyn_warm_text_scope.h"
#include "widgets/vyn_workspace_backdrop.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace vyn {

// The page area: the workspace backdrop with the one page stack over it, which fades and slides in from
// 1.8 % of its width to the right whenever another page is selected.
class ShellPageArea : public QWidget {
public:
    static constexpr double slideOffset = 0.018;

    ShellPageArea(QStackedWidget *stack, std::chrono::milliseconds transition, QWidget *parent = nullptr)
        : QWidget(parent)
        , backdrop_(new VynWorkspaceBackdrop(this))
        , stack_(stack)
        , animation_(new QVariantAnimation(this)) {
        stack_->setParent(this);
        animation_->setDuration(static_cast<int>(transition.count()));
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { apply(value.toDouble()); });
        connect(animation_, &QVariantAnimation::finished, this, [this] { apply(1.0); });
    }

    // Runs the transition from 0 (the page just selected is transparent and shifted) to 1.
    void runTransition() {
        animation_->stop();
        if (animation_->duration() <= 0) {
            apply(1.0);
            return;
        }
        apply(0.0);
        animation_->start();
    }

    double value() const { return value_; }

protected:
    void resizeEvent(QResizeEvent *) override {
        backdrop_->setGeometry(rect());
        place();
    }

private:
    void apply(double value) {
        value_ = value;
        if (value >= 1.0) {
            stack_->setGraphicsEffect(nullptr);
            effect_ = nullptr;
        } else {
            if (!effect_) {
                effect_ = new QGraphicsOpacityEffect(stack_);
                stack_->setGraphicsEffect(effect_);
            }
            effect_->setOpacity(value);
        }
        place();
    }

    void place() {
        const int offset = static_cast<int>(std::lround((1.0 - value_) * slideOffset * width()));
        stack_->setGeometry(offset, 0, width(), height());
    }

    VynWorkspaceBackdrop *backdrop_;
    QStackedWidget *stack_;
    QVariantAnimation *animation_;
    QGraphicsOpacityEffect *effect_ = nullptr;
    double value_ = 1.0;
};

namespace {

// Holds the boot screen over the whole window and fades it.
class StartupLayer : public QWidget {
public:
    StartupLayer(QWidget *screen, QWidget *parent)
        : QWidget(parent)
        , screen_(screen) {
        setObjectName(QStringLiteral("shell-startup-layer"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        // A boot screen that paints all of itself hides the whole shell: nothing under it is painted
        // until it starts to fade.
        setAttribute(Qt::WA_OpaquePaintEvent, screen->testAttribute(Qt::WA_OpaquePaintEvent));
    }
    QWidget *screen() const { return screen_; }
    // Lets the shell under it show through, for its fade.
    void setSeeThrough() { setAttribute(Qt::WA_OpaquePaintEvent, false); }

private:
    QWidget *screen_;
};

std::function<void()> preciseSingleShot(QObject *owner, std::chrono::milliseconds interval,
                                        std::function<void()> elapsed) {
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(elapsed));
    timer->start();
    return [timer = QPointer<QTimer>(timer)] {
        if (timer)
            timer->stop();
    };
}

} // namespace

VynCoreShell::VynCoreShell(StorePriceService storePriceService, bool openGeneralDiagnostic,
                           bool autoStartGeneralDiagnostic, bool openSystemRepair, bool autoStartSystemRepair,
                           VynCoreShellOptions options, QWidget *parent)
    : QWidget(parent)
    , storePriceService_(std::move(storePriceService))
    , openGeneralDiagnostic_(openGeneralDiagnostic)
    , autoStartGeneralDiagnostic_(autoStartGeneralDiagnostic)
    , openSystemRepair_(openSystemRepair)
    , autoStartSystemRepair_(autoStartSystemRepair)
    , options_(std::move(options))
    , inventory_(options_.inventory ? *options_.inventory : HardwareInventoryController::instance())
    , cleanup_(options_.cleanup ? *options_.cleanup : CleanupController::instance()) {
    setObjectName(QStringLiteral("vyn-core-shell"));
    setMinimumSize(360, 420);

    // 1. Either open flag starts on the integrity screen.
    selectedIndex_ =
        (openGeneralDiagnostic_ || openSystemRepair_) ? destination::systemIntegrity : destination::dashboard;

    // 2. The one self-updater.
    updateService_ = new AppUpdateService(options_.updateSettings, options_.updateCollaborators, this);

    // 3. The boot screen, only without open flags.
    startupVisible_ = !(openGeneralDiagnostic_ || openSystemRepair_);
    if (startupVisible_) {
        startupListener_ = connect(&inventory_, &HardwareInventoryController::changed, this,
                                   &VynCoreShell::handleStartupState);
        stopStartupMinimum_ = startStartupWait(options_.startupMinimum, [this] {
            startupMinimumElapsed_ = true;
            handleStartupState();
        });
        stopStartupMaximum_ = startStartupWait(options_.startupMaximum, [this] { dismissStartup(); });
    }

    for (int index = 0; index < shellDestinations().size(); ++index) {
        screens_.append(nullptr);
        pages_.append(nullptr);
    }

    if (startupVisible_) {
        const auto skip = [guard = QPointer<VynCoreShell>(this)] {
            if (guard)
                guard->dismissStartup();
        };
        QWidget *screen = options_.startupScreen
                              ? options_.startupScreen(skip)
                              : new VynStartupIntro(skip, nullptr, inventory_, options_.startupIntroTimings);
        auto *layer = new StartupLayer(screen, this);
        startup_ = layer;
        placeStartup();
        layer->raise();
    }
    // A boot screen that paints all of itself hides the navigation and the pages until the first frame is
    // painted: they are made right after it. Under any other boot screen, or none, they are made at once.
    if (!startup_ || !startup_->testAttribute(Qt::WA_OpaquePaintEvent))
        ensureChrome();
}

VynCoreShell::~VynCoreShell() {
    disconnect(startupListener_);
    updateService_->dispose();
    for (const std::function<void()> &stop : {stopStartupMinimum_, stopStartupMaximum_, stopStartupRemoval_})
        if (stop)
            stop();
    if (firstFrameWatched_)
        qApp->removeEventFilter(this);
}

void VynCoreShell::ensureChrome() {
    if (stack_)
        return;
    const QList<ShellDestination> &destinations = shellDestinations();

    stack_ = new QStackedWidget;
    stack_->setObjectName(QStringLiteral("shell-page-stack"));
    // Each screen is built when it is first shown. Behind the boot screen the first one waits for the first
    // frame (the boot screen covers it until then); without a boot screen it is built at once.
    for (int index = 0; index < destinations.size(); ++index)
        stack_->addWidget(new QWidget);
    if (!startupVisible_)
        ensurePage(selectedIndex_);
    stack_->setCurrentIndex(selectedIndex_);

    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("shell-content"));
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topBar_ = new ShellTopBar(inventory_);
    topBar_->setTitle(destinations[selectedIndex_].label);
    topBar_->setUpdateControl(new ShellUpdateControl(*updateService_, [guard = QPointer<VynCoreShell>(this)] {
        if (guard)
            guard->handleUpdateAction();
    }));
    column->addWidget(topBar_);
    pageArea_ = new ShellPageArea(stack_, options_.pageTransition);
    column->addWidget(pageArea_, 1);

    const auto select = [guard = QPointer<VynCoreShell>(this)](int index) {
        if (guard)
            guard->goTo(index);
    };
    sidebar_ = new ShellSidebar(
        destinations, inventory_, select, [this] { showSettingsNotice(); }, this);
    sidebar_->setSelectedIndex(selectedIndex_);
    bottomNav_ = new ShellBottomNav(destinations, select, this);
    bottomNav_->setSelectedIndex(selectedIndex_);
    applyLayout(width());
    // Made after the shell was shown, the column shows by itself; the boot screen stays on top.
    content_->show();
    if (startup_)
        startup_->raise();
}

void VynCoreShell::ensurePage(int index) {
    if (screens_.at(index))
        return;
    ensureChrome();
    ShellPageContext context;
    context.storePriceService = &storePriceService_;
    context.inventory = &inventory_;
    context.cleanup = &cleanup_;
    context.openGeneralDiagnostic = openGeneralDiagnostic_;
    context.autoStartGeneralDiagnostic = autoStartGeneralDiagnostic_;
    context.autoStartSystemRepair = autoStartSystemRepair_;
    context.selectedIndex = selectedIndex_;
    context.openStress = [guard = QPointer<VynCoreShell>(this)] {
        if (guard)
            guard->goTo(destination::stress);
    };
    context.exitProgram = options_.exitProgram;
    ShellPage built = buildShellPage(index, context);
    QWidget *page = built.screen;
    if (shellDestinations().at(index).warmTextScope)
        page = new VynWarmTextScope(built.screen);
    screens_[index] = built.screen;
    pages_[index] = page;
    activeSetters_[index] = std::move(built.setActive);
    // The screen takes the stand-in's place; the shown page stays the shown one.
    QWidget *standIn = stack_->widget(index);
    stack_->insertWidget(index, page);
    stack_->removeWidget(standIn);
    delete standIn;
}

QWidget *VynCoreShell::page(int index) {
    ensurePage(index);
    return pages_.at(index);
}

QWidget *VynCoreShell::screen(int index) {
    ensurePage(index);
    return screens_.at(index);
}

VynCoreShell::Layout VynCoreShell::layoutForWidth(int width) {
    if (width < railFrom)
        return Layout::bottomBar;
    return width < expandedRailFrom ? Layout::compactRail : Layout::expandedRail;
}

void VynCoreShell::applyLayout(int width) {
    const Layout layout = layoutForWidth(width);
    if (layout != layout_ || !layoutApplied_) {
        layout_ = layout;
        layoutApplied_ = true;
        sidebar_->setVisible(layout != Layout::bottomBar);
        bottomNav_->setVisible(layout == Layout::bottomBar);
        if (layout != Layout::bottomBar)
            sidebar_->setExpanded(layout == Layout::expandedRail);
    }
    // The same content column, with its one page stack, sits beside the rail or above the bottom bar.
    const int h = height();
    switch (layout_) {
    case Layout::bottomBar:
        content_->setGeometry(0, 0, width, std::max(0, h - ShellBottomNav::barHeight));
        bottomNav_->setGeometry(0, h - ShellBottomNav::barHeight, width, ShellBottomNav::barHeight);
        break;
    case Layout::compactRail:
    case Layout::expandedRail: {
        const int rail =
            layout_ == Layout::expandedRail ? ShellSidebar::expandedWidth : ShellSidebar::compactWidth;
        sidebar_->setGeometry(0, 0, rail, h);
        content_->setGeometry(rail, 0, std::max(0, width - rail), h);
        break;
    }
    }
}

void VynCoreShell::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (stack_)
        applyLayout(event->size().width());
    placeStartup();
}

void VynCoreShell::placeStartup() {
    if (startup_)
        startup_->setGeometry(rect());
}

void VynCoreShell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), VynTheme::color(VynTheme::background));
}

bool VynCoreShell::event(QEvent *event) {
    if (event->type() == QEvent::Polish && startup_) {
        // Polished right before it is first shown, at the size it is shown with: the boot screen, which
        // covers all of it, starts on its board while the rest is polished and laid out.
        if (auto *intro =
                qobject_cast<VynStartupIntro *>(static_cast<StartupLayer *>(startup_.data())->screen()))
            intro->prepareFor(size());
    }
    if (event->type() == QEvent::Show && !firstFrameWatched_ && !firstFrameDone_) {
        // The first paint of anything in the window marks the first frame; the action runs right after it.
        firstFrameWatched_ = true;
        qApp->installEventFilter(this);
    }
    return QWidget::event(event);
}

bool VynCoreShell::eventFilter(QObject *watched, QEvent *event) {
    if (firstFrameWatched_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget == this || isAncestorOf(widget)) {
            firstFrameWatched_ = false;
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, &VynCoreShell::runFirstFrameAction);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VynCoreShell::runFirstFrameAction() {
    if (firstFrameDone_)
        return;
    firstFrameDone_ = true;
    // The first scans start without waiting; their controllers report how they end.
    if (inventory_.state() == HardwareScanState::idle) {
        inventory_.scan();
        cleanup_.scan();
    }
    if (!startupVisible_)
        startAutomaticUpdateCheck();
    Q_EMIT firstFrameActionRan();
    ensureChrome();
    // The screen behind the boot screen is built in the next turn of the event loop, once the first scans
    // run; a switch before then builds its page at once.
    QTimer::singleShot(0, this, [this] {
        ensurePage(selectedIndex_);
        stack_->setCurrentIndex(selectedIndex_);
        // The icons of the navigation and of that screen, made so far but drawn only once the boot screen
        // fades.
        renderVynIcons();
    });
}

void VynCoreShell::handleStartupState() {
    if (!startupVisible_ || !startupMinimumElapsed_)
        return;
    const HardwareScanState state = inventory_.state();
    if (state == HardwareScanState::success || state == HardwareScanState::error)
        dismissStartup();
}

void VynCoreShell::dismissStartup() {
    if (!startupVisible_ || startupFading_ || !startup_)
        return;
    if (stopStartupMinimum_)
        stopStartupMinimum_();
    if (stopStartupMaximum_)
        stopStartupMaximum_();
    startupFading_ = true;
    ensureChrome();
    static_cast<StartupLayer *>(startup_.data())->setSeeThrough();
    // While it fades, the pointer reaches the shell under it.
    startup_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *effect = new QGraphicsOpacityEffect(startup_);
    effect->setOpacity(1.0);
    startup_->setGraphicsEffect(effect);
    startupFadeAnimation_ = new QVariantAnimation(this);
    startupFadeAnimation_->setDuration(static_cast<int>(options_.startupFade.count()));
    startupFadeAnimation_->setStartValue(1.0);
    startupFadeAnimation_->setEndValue(0.0);
    startupFadeAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(startupFadeAnimation_, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant &value) { effect->setOpacity(value.toDouble()); });
    startupFadeAnimation_->start(QAbstractAnimation::DeleteWhenStopped);
    // Told before the removal wait starts, so that whoever follows the fade never sees the removal come
    // sooner than its delay after it.
    Q_EMIT startupFadeStarted();
    stopStartupRemoval_ = startStartupWait(options_.startupRemoval, [this] { removeStartup(); });
}

std::function<void()> VynCoreShell::startStartupWait(std::chrono::milliseconds interval,
                                                     std::function<void()> elapsed) {
    return options_.startupWait ? options_.startupWait(this, interval, std::move(elapsed))
                                : preciseSingleShot(this, interval, std::move(elapsed));
}

void VynCoreShell::removeStartup() {
    disconnect(startupListener_);
    startupVisible_ = false;
    if (startup_) {
        startup_->hide();
        startup_->deleteLater();
        startup_ = nullptr;
    }
    Q_EMIT startupRemoved();
    startAutomaticUpdateCheck();
}

void VynCoreShell::startAutomaticUpdateCheck() {
    if (automaticUpdateCheckStarted_ || !options_.automaticUpdateCheck)
        return;
    automaticUpdateCheckStarted_ = true;
    Q_EMIT automaticUpdateCheckStarted();
    checkForUpdates(false);
}

void VynCoreShell::handleUpdateAction() {
    // A known release is offered again (also to retry a failed download); otherwise a manual check.
    if (updateService_->availableUpdate())
        showUpdate(*updateService_->availableUpdate());
    else
        checkForUpdates(true);
}

QCoro::Task<void> VynCoreShell::checkForUpdates(bool manual) {
    // The service is the shell's own child: while the shell lives, so does it.
    QPointer<VynCoreShell> self(this);
    AppUpdateService *service = updateService_;
    const std::optional<AppUpdateInfo> info = co_await service->checkForUpdates();
    if (!self)
        co_return;
    if (info) {
        if (!manual && lastPromptedTag_ == info->tag)
            co_return;
        lastPromptedTag_ = info->tag;
        showUpdate(*info);
        co_return;
    }
    // Without a release only a manual check answers; an automatic one shows its failure in the top bar.
    if (!manual)
        co_return;
    if (service->state() == AppUpdateState::error)
        showNotification(
            service->errorMessage().value_or(QStringLiteral("Falha ao verificar atualizações.")));
    else
        showNotification(QStringLiteral("Você já está usando a versão mais recente."));
}

void VynCoreShell::showUpdate(AppUpdateInfo info) {
    if (updateDialog_)
        return; // one update dialog at a time
    const QUrl page = info.pageUri;
    auto *content = new UpdateAvailableContent(updateService_->currentVersion(), info,
                                               [guard = QPointer<VynCoreShell>(this), page] {
                                                   if (guard)
                                                       guard->openUpdateSite(page);
                                               });
    auto *dialog = new VynDialog(content, VynDialog::Kind::ignoresOutsideClick, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    constexpr int install = 1;
    constexpr int later = 2;
    connect(content, &UpdateAvailableContent::installChosen, dialog, [dialog] { dialog->done(install); });
    connect(content, &UpdateAvailableContent::laterChosen, dialog, [dialog] { dialog->done(later); });
    connect(dialog, &VynDialog::finished, this, [this, info](int result) {
        updateDialog_ = nullptr;
        if (result == install)
            showUpdateProgress(info);
    });
    updateDialog_ = dialog;
    dialog->open();
}

void VynCoreShell::showUpdateProgress(AppUpdateInfo info) {
    auto *content = new UpdateProgressContent(*updateService_);
    auto *dialog = new VynDialog(content, VynDialog::Kind::refusesEscape, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMaximumSurfaceWidth(488);
    // While nothing has failed the dialog cannot be closed; after a failure Escape closes it too.
    connect(content, &UpdateProgressContent::failedChanged, dialog,
            [dialog](bool failed) { dialog->setEscapeAllowed(failed); });
    connect(content, &UpdateProgressContent::closeChosen, dialog, [dialog] { dialog->done(0); });
    connect(content, &UpdateProgressContent::retryChosen, this,
            [this, info, dialog] { startUpdateDownload(info, dialog); });
    connect(dialog, &VynDialog::finished, this, [this] { updateDialog_ = nullptr; });
    updateDialog_ = dialog;
    dialog->open();
    // The download starts right after the dialog's first frame.
    QTimer::singleShot(0, dialog, [this, info, dialog] { startUpdateDownload(info, dialog); });
}

QCoro::Task<void> VynCoreShell::startUpdateDownload(AppUpdateInfo info, VynDialog *dialog) {
    QPointer<VynCoreShell> self(this);
    if (updateDialog_ != dialog || !dialog->isOpen())
        co_return;
    AppUpdateService *service = updateService_;
    const bool launched = co_await service->downloadAndLaunch(info);
    if (!self || updateDialog_ != dialog || !dialog->isOpen())
        co_return;
    if (launched) {
        // The installer runs on its own; the program ends at once.
        if (options_.exitProgram)
            options_.exitProgram(0);
        else
            QCoreApplication::exit(0);
        co_return;
    }
    // A refusal without a failure (the updater was busy with something else) leaves nothing to show or retry:
    // the dialog, which stays open only to show a failure, closes.
    if (service->state() != AppUpdateState::error)
        dialog->done(0);
}

void VynCoreShell::openUpdateSite(QUrl address) {
    // The release page is opened only when it is still a trusted address, as the one argument of the opener.
    platform::LinkOpener &opener = options_.linkOpener ? *options_.linkOpener : platform::defaultLinkOpener();
    const bool opened =
        isTrustedAppUpdateUri(address, options_.updateSettings) && opener.openWithExplorer(address);
    if (!opened)
        showNotification(QStringLiteral("Não foi possível abrir o site."));
}

void VynCoreShell::goTo(int index) {
    if (index == selectedIndex_ || index < 0 || index >= pages_.size())
        return;
    ensureChrome();
    selectedIndex_ = index;
    ensurePage(index);
    stack_->setCurrentIndex(index);
    topBar_->setTitle(shellDestinations().at(index).label);
    sidebar_->setSelectedIndex(index);
    bottomNav_->setSelectedIndex(index);
    for (int i = 0; i < destination::count; ++i)
        if (activeSetters_[i])
            activeSetters_[i](i == index);
    pageArea_->runTransition();
}

double VynCoreShell::pageTransitionValue() const {
    return pageArea_ ? pageArea_->value() : 1.0;
}

void VynCoreShell::showSettingsNotice() {
    showNotification(QStringLiteral("Configurações serão adicionadas na próxima etapa."));
}

void VynCoreShell::showNotification(const QString &message) {
    VynNotificationHost::of(this)->showMessage(message);
}

} // namespace vyn
