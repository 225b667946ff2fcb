#include "features/shell/vyn_core_app.h"

#include "services/technician/system_integrity_service.h"
#include "theme/vyn_theme.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QScreen>
#include <QWidget>

#include <utility>

namespace vyn {

QString openGeneralDiagnosticFlag() {
    return SystemIntegrityService::generalDiagnosticFlag();
}

QString openSystemRepairFlag() {
    return SystemIntegrityService::systemRepairFlag();
}

VynStartFlags readStartFlags(const QStringList &arguments) {
    const bool general = arguments.contains(openGeneralDiagnosticFlag(), Qt::CaseSensitive);
    const bool repair = arguments.contains(openSystemRepairFlag(), Qt::CaseSensitive);
    return {general, general, repair, repair};
}

VynCoreApp::VynCoreApp(StorePriceService storePriceService, bool openGeneralDiagnostic,
                       bool autoStartGeneralDiagnostic, bool openSystemRepair, bool autoStartSystemRepair)
    : storePriceService_(std::move(storePriceService))
    , flags_{openGeneralDiagnostic, autoStartGeneralDiagnostic, openSystemRepair, autoStartSystemRepair} {}

VynCoreApp::VynCoreApp(StorePriceService storePriceService, const VynStartFlags &flags)
    : storePriceService_(std::move(storePriceService))
    , flags_(flags) {}

std::optional<QRect> firstWindowGeometry(const QRect &available) {
    if (available.width() < preferredWindowSize.width() || available.height() < preferredWindowSize.height())
        return std::nullopt;
    QRect frame(QPoint(0, 0), preferredWindowSize);
    frame.moveCenter(available.center());
    return frame;
}

bool placeFirstWindow(QWidget &window, const QRect &available) {
    const std::optional<QRect> geometry = firstWindowGeometry(available);
    // Too small a screen: the window takes its whole free area before it asks to be maximised, so it fits
    // whether or not a window manager maximises it.
    window.setGeometry(geometry.value_or(available));
    return !geometry;
}

void showFirstWindow(QWidget &window) {
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), preferredWindowSize);
    if (placeFirstWindow(window, available))
        window.showMaximized();
    else
        window.show();
}

QString VynCoreApp::windowTitle() {
    return QStringLiteral("VYN Core");
}

QString VynCoreApp::windowIconAsset() {
    return QStringLiteral(":/assets/identity/vyn_core.png");
}

std::unique_ptr<VynCoreShell> VynCoreApp::build(QApplication &application,
                                                VynCoreShellOptions shellOptions) const {
    VynTheme::dark().apply(application);
    // Every window's title-bar and taskbar icon: the logo, also the first icon of the Windows program's
    // resources.
    application.setWindowIcon(QIcon(windowIconAsset()));
    // The program's texts are its own; numbers and dates never follow the system's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto shell = std::make_unique<VynCoreShell>(storePriceService_, flags_.openGeneralDiagnostic,
                                                flags_.autoStartGeneralDiagnostic, flags_.openSystemRepair,
                                                flags_.autoStartSystemRepair, std::move(shellOptions));
    shell->setWindowTitle(windowTitle());
    return shell;
}

} // namespace vyn
