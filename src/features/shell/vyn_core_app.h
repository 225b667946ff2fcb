#pragma once

#include "features/shell/vyn_core_shell.h"
#include "services/store/store_price_service.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QApplication;
class QWidget;

namespace vyn {

// The start-up choices read from the command line.
struct VynStartFlags {
    bool openGeneralDiagnostic = false;
    bool autoStartGeneralDiagnostic = false;
    bool openSystemRepair = false;
    bool autoStartSystemRepair = false;

    bool operator==(const VynStartFlags &) const = default;
};

// "--open-general-diagnostic" and "--open-system-repair".
QString openGeneralDiagnosticFlag();
QString openSystemRepairFlag();

// Reads the flags from the program's arguments, without the program's own path. A flag counts only when one
// argument equals it exactly: letter case, prefixes and values after "=" are not recognised, the order does
// not matter.
VynStartFlags readStartFlags(const QStringList &arguments);

// The size the window asks for when it opens.
inline constexpr QSize preferredWindowSize{1380, 860};

// Where the window first opens on a screen whose free area (without task bars and docks) is `available`:
// the preferred size centred in it when it holds that size, else none, and the window opens maximised.
std::optional<QRect> firstWindowGeometry(const QRect &available);

// Gives the window its first geometry on a screen whose free area is `available`: the preferred size centred
// when it fits, else the whole free area. Answers whether the window is then shown maximised.
bool placeFirstWindow(QWidget &window, const QRect &available);

// Shows the window at its first geometry on the screen it opens on.
void showFirstWindow(QWidget &window);

// The application object: the window titled "VYN Core" under the dark theme, with the navigation shell as
// its only screen.
class VynCoreApp {
public:
    VynCoreApp(StorePriceService storePriceService, bool openGeneralDiagnostic,
               bool autoStartGeneralDiagnostic, bool openSystemRepair, bool autoStartSystemRepair);
    VynCoreApp(StorePriceService storePriceService, const VynStartFlags &flags);

    static QString windowTitle();
    // The picture every window of the program shows as its icon.
    static QString windowIconAsset();

    // Applies the theme, the window icon and the locale to the application and builds the window (not yet
    // shown): the shell itself, titled "VYN Core".
    std::unique_ptr<VynCoreShell> build(QApplication &application,
                                        VynCoreShellOptions shellOptions = {}) const;

    const VynStartFlags &flags() const { return flags_; }

private:
    StorePriceService storePriceService_;
    VynStartFlags flags_;
};

} // namespace vyn
