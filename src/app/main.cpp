#include "controllers/hardware_inventory_controller.h"
#include "features/shell/vyn_core_app.h"
#include "services/store/store_price_service.h"
#include "platform/running_program_mark.h"

#include <QApplication>
#include <QCoro/QCoroTask>

#include <cstdio>
#include <cstdlib>
#include <memory>

// The version this program is: the project's, or the one a test build of a later release is given.
#ifndef VYN_PROGRAM_VERSION
#define VYN_PROGRAM_VERSION VYN_VERSION
#endif

namespace {

// Off by default. With VYN_REPORT_STATE=1 the program writes one line on standard output with its version at
// its start ("vyn-core: version 1.0.0"), one after its first frame ("vyn-core: first-frame"), at every change of the hardware scan state ("vyn-core: scan success") and
// at its end, with the exit code ("vyn-core: exit 0"), so the
// tests that start the real program can follow it; VYN_AUTOMATIC_UPDATE_CHECK=0 leaves the automatic update
// check out, so those tests never reach the release feed. With VYN_REPORT_STORE_SEARCH also set, the program
// searches the stores for that text once its first scan has succeeded, as the market's search does, and
// reports the end ("vyn-core: store-search 6 stores, 12 offers"): the run then has used the store search's
// threads as well as the script engine's, which the scan's analysis runs on.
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

QCoro::Task<void> reportStoreSearch(QString query) {
    const vyn::StorePriceService service;
    const QList<vyn::StoreSearchResult> results = co_await service.search(query);
    qsizetype offers = 0;
    for (const vyn::StoreSearchResult &result : results)
        offers += result.offers.size();
    reportLine("store-search " + QByteArray::number(results.size()) + " stores, " + QByteArray::number(offers) +
               " offers");
}

} // namespace

int main(int argc, char **argv) {
    // Before anything else: an installer that replaces the program waits for this mark to go.
    vyn::platform::markProgramRunning();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VYN Core"));
    QApplication::setApplicationVersion(QStringLiteral(VYN_PROGRAM_VERSION));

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
        const QString storeQuery = qEnvironmentVariable("VYN_REPORT_STORE_SEARCH");
        if (!storeQuery.isEmpty()) {
            auto searched = std::make_shared<bool>(false);
            QObject::connect(&inventory, &vyn::HardwareInventoryController::changed, &app,
                             [&inventory, storeQuery, searched] {
                                 if (*searched || inventory.state() != vyn::HardwareScanState::success)
                                     return;
                                 *searched = true;
                                 reportStoreSearch(storeQuery);
                             });
        }
        QObject::connect(window.get(), &vyn::VynCoreShell::firstFrameActionRan, &app,
                         [] { reportLine("first-frame"); });
    }

    vyn::showFirstWindow(*window);
    exitCode = app.exec();
    return exitCode;
}
