#include "controllers/hardware_inventory_controller.h"
#include "features/shell/vyn_core_app.h"
#include "platform/running_program_mark.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Off by default. With VYN_REPORT_STATE=1 the program writes one line on standard output with its version at
// its start ("vyn-core: version 1.0.0"), one after its first frame ("vyn-core: first-frame"), at every change of the hardware scan state ("vyn-core: scan success") and
// at its end, with the exit code ("vyn-core: exit 0"), so the
// tests that start the real program can follow it; VYN_AUTOMATIC_UPDATE_CHECK=0 leaves the automatic update
// check out, so those tests never reach the release feed.
void reportLine(const QByteArray &line) {
    const QByteArray text = QByteArray("vyn-core: ") + line + "\n";
    std::fputs(text.constData(), stdout);
    std::fflush(stdout);
}

// The code main returns, for the last line of a followed run.
int exitCode = 0;

void reportExit() {
    std::fprintf(stdout, "vyn-core: exit %d\n", exitCode);
    std::fflush(stdout);
}

QByteArray scanStateName(vyn::HardwareScanState state) {
    switch (state) {
    case vyn::HardwareScanState::idle:
        return "idle";
    case vyn::HardwareScanState::scanning:
        return "scanning";
    case vyn::HardwareScanState::success:
        return "success";
    case vyn::HardwareScanState::error:
        return "error";
    }
    return {};
}

} // namespace

int main(int argc, char **argv) {
    // Before anything else: an installer that replaces the program waits for this mark to go.
    vyn::platform::markProgramRunning();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VYN Core"));
    QApplication::setApplicationVersion(QStringLiteral(VYN_VERSION));

    // The arguments after the program's own path.
    const QStringList arguments = QApplication::arguments().mid(1);
    const vyn::VynCoreApp application(vyn::StorePriceService(), vyn::readStartFlags(arguments));
    vyn::VynCoreShellOptions options;
    options.automaticUpdateCheck = qEnvironmentVariable("VYN_AUTOMATIC_UPDATE_CHECK") != QLatin1String("0");
    const std::unique_ptr<vyn::VynCoreShell> window = application.build(app, options);

    if (qEnvironmentVariable("VYN_REPORT_STATE") == QLatin1String("1")) {
        // Registered before any of the program's own function-local statics exist, so it runs after their
        // destructors: the line says the program has ended all its own work.
        std::atexit(reportExit);
        reportLine("version " + QApplication::applicationVersion().toUtf8());
        auto &inventory = vyn::HardwareInventoryController::instance();
        QObject::connect(&inventory, &vyn::HardwareInventoryController::changed, &app,
                         [&inventory] { reportLine("scan " + scanStateName(inventory.state())); });
        QObject::connect(window.get(), &vyn::VynCoreShell::firstFrameActionRan, &app,
                         [] { reportLine("first-frame"); });
    }

    vyn::showFirstWindow(*window);
    exitCode = app.exec();
    return exitCode;
}
