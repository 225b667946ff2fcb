#pragma once

#include "features/shell/shell_destinations.h"
#include "features/shell/shell_pages.h"
#include "features/shell/startup_intro.h"
#include "services/update/app_update_service.h"
#include "services/store/store_price_service.h"
#include "widgets/vyn_dialog.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

class QStackedWidget;

namespace vyn::platform {
class LinkOpener;
}
class QTimer;
class QVariantAnimation;

namespace vyn {

class CleanupController;
class HardwareInventoryController;
class ShellBottomNav;
class ShellPageArea;
class ShellSidebar;
class ShellTopBar;

// What the shell works with besides its five values. The defaults are the program's; tests shorten the
// durations and replace every collaborator whose work leaves the process.
struct VynCoreShellOptions {
    std::chrono::milliseconds startupMinimum{2400};  // the boot screen stays at least this long
    std::chrono::milliseconds startupMaximum{11000}; // and closes after this at the latest
    std::chrono::milliseconds startupFade{420};      // its fade-out
    std::chrono::milliseconds startupRemoval{430};   // its removal after the fade started
    std::chrono::milliseconds pageTransition{260};   // the fade and slide of a newly selected page
    // Starts one wait of the boot screen (its minimum, its maximum, its removal once the fade started):
    // `elapsed` runs on `owner` once `interval` has passed, unless the returned function stopped it first.
    // A precise single-shot timer of `owner` when empty; tests run the boot screen on a clock of their own.
    std::function<std::function<void()>(QObject *owner, std::chrono::milliseconds interval,
                                        std::function<void()> elapsed)>
        startupWait;
    // The process-wide controllers when null.
    HardwareInventoryController *inventory = nullptr;
    CleanupController *cleanup = nullptr;
    // The animations of the boot screen, VynStartupIntro.
    VynStartupIntroTimings startupIntroTimings;
    // Another boot screen over the window, given the skip action; VynStartupIntro when empty.
    std::function<QWidget *(std::function<void()> onSkip)> startupScreen;
    // False leaves out the automatic update check of each run (tests of the real program).
    bool automaticUpdateCheck = true;
    // The self-updater the shell creates: its settings and collaborators (the program's own when empty).
    AppUpdateSettings updateSettings;
    AppUpdateCollaborators updateCollaborators;
    // Opens the release page; the process-wide opener when null.
    platform::LinkOpener *linkOpener = nullptr;
    // Ends the program once the verified installer has started; QCoreApplication::exit when empty.
    std::function<void(int exitCode)> exitProgram;
};

// The frame of the program's only window: the eleven screens kept alive with one shown, side navigation on
// wide windows and bottom navigation on narrow ones, the top bar, and the boot screen over everything while
// the first hardware scan runs.
class VynCoreShell : public QWidget {
    Q_OBJECT

public:
    // Width from which the side navigation replaces the bottom one, and from which it is expanded.
    static constexpr int railFrom = 760;
    static constexpr int expandedRailFrom = 1120;

    enum class Layout { bottomBar, compactRail, expandedRail };

    VynCoreShell(StorePriceService storePriceService, bool openGeneralDiagnostic,
                 bool autoStartGeneralDiagnostic, bool openSystemRepair, bool autoStartSystemRepair,
                 VynCoreShellOptions options = {}, QWidget *parent = nullptr);
    ~VynCoreShell() override;

    int selectedIndex() const { return selectedIndex_; }
    // Selects a destination; selecting the shown one again does nothing.
    void goTo(int index);

    Layout currentLayout() const { return chromeBuilt() ? layout_ : layoutForWidth(width()); }
    static Layout layoutForWidth(int width);

    // The eleven screens, by destination number (the wrapper when the table wraps it in a warm-text scope).
    // A screen is built when it is first shown, or here when it is asked for first, and then kept alive.
    QWidget *page(int index);
    // The screen itself.
    QWidget *screen(int index);
    bool isPageBuilt(int index) const { return screens_.at(index) != nullptr; }
    // The navigation, the top bar and the page stack: under a boot screen that covers them they are made
    // right after the first frame, or here when they are asked for first.
    QStackedWidget *pageStack() {
        ensureChrome();
        return stack_;
    }
    ShellSidebar *sidebar() {
        ensureChrome();
        return sidebar_;
    }
    ShellBottomNav *bottomNav() {
        ensureChrome();
        return bottomNav_;
    }
    ShellTopBar *topBar() {
        ensureChrome();
        return topBar_;
    }
    bool chromeBuilt() const { return stack_ != nullptr; }
    AppUpdateService *updateService() const { return updateService_; }
    // The update dialog open now, else null.
    VynDialog *updateDialog() const { return updateDialog_; }

    // The boot screen while it is in the window, else null.
    QWidget *startupScreen() const { return startup_; }
    bool isStartupVisible() const { return startupVisible_; }
    bool isStartupFading() const { return startupFading_; }
    bool hasFirstFrame() const { return firstFrameDone_; }
    // Value of the page transition, 0 to 1 (1 when no transition runs).
    double pageTransitionValue() const;

Q_SIGNALS:
    void firstFrameActionRan();
    void startupFadeStarted();
    void startupRemoved();
    void automaticUpdateCheckStarted();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void ensureChrome();
    // Builds the screen of `index` into its place in the page stack unless it is there already.
    void ensurePage(int index);
    void applyLayout(int width);
    void runFirstFrameAction();
    void handleStartupState();
    void dismissStartup();
    void removeStartup();
    void startAutomaticUpdateCheck();
    void showSettingsNotice();
    void placeStartup();
    std::function<void()> startStartupWait(std::chrono::milliseconds interval, std::function<void()> elapsed);
    void showNotification(const QString &message);

    // Update prompts.
    void handleUpdateAction();
    QCoro::Task<void> checkForUpdates(bool manual);
    void showUpdate(AppUpdateInfo info);
    void showUpdateProgress(AppUpdateInfo info);
    QCoro::Task<void> startUpdateDownload(AppUpdateInfo info, VynDialog *dialog);
    void openUpdateSite(QUrl address);

    StorePriceService storePriceService_;
    bool openGeneralDiagnostic_;
    bool autoStartGeneralDiagnostic_;
    bool openSystemRepair_;
    bool autoStartSystemRepair_;
    VynCoreShellOptions options_;
    HardwareInventoryController &inventory_;
    CleanupController &cleanup_;

    int selectedIndex_ = 0;
    Layout layout_ = Layout::expandedRail;
    bool layoutApplied_ = false;
    QList<QWidget *> pages_;   // null until built; the stack then holds an empty stand-in in its place
    QList<QWidget *> screens_; // null until built
    std::array<std::function<void(bool)>, destination::count> activeSetters_;

    QWidget *content_ = nullptr;
    ShellTopBar *topBar_ = nullptr;
    ShellPageArea *pageArea_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    ShellSidebar *sidebar_ = nullptr;
    ShellBottomNav *bottomNav_ = nullptr;

    QPointer<QWidget> startup_;
    bool startupVisible_ = false;
    bool startupFading_ = false;
    bool startupMinimumElapsed_ = false;
    bool automaticUpdateCheckStarted_ = false;
    std::optional<QString> lastPromptedTag_;
    AppUpdateService *updateService_ = nullptr;
    QPointer<VynDialog> updateDialog_;
    // Each stops a running wait of the boot screen; empty until it started.
    std::function<void()> stopStartupMinimum_;
    std::function<void()> stopStartupMaximum_;
    std::function<void()> stopStartupRemoval_;
    QVariantAnimation *startupFadeAnimation_ = nullptr;
    QMetaObject::Connection startupListener_;

    bool firstFrameWatched_ = false;
    bool firstFrameDone_ = false;
};

} // namespace vyn
