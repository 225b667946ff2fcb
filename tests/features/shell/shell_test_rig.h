#pragma once

// A shell on test collaborators: an inventory controller whose scan ends when the test says so, a cleanup
// controller with instant jobs, and short durations.

#include "controllers/cleanup_controller.h"
#include "controllers/hardware_inventory_controller.h"
#include "features/shell/vyn_core_shell.h"
#include "services/update/app_update_service.h"
#include "support/manual_clock.h"
#include "support/waiting.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QObject>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vyn::test {

// Holds a scan until it is opened, then lets it end with success or failure.
class ScanGate : public QObject {
    Q_OBJECT

public:
    void succeed() { finish(true); }
    void fail() { finish(false); }
    bool isOpen() const { return open_; }
    bool succeeds() const { return succeeds_; }

Q_SIGNALS:
    void opened();

private:
    // Only the first call counts, so the destructor's succeed() after a test's fail() changes
    // nothing.
    void finish(bool succeeds) {
        if (open_)
            return;
        open_ = true;
        succeeds_ = succeeds;
        // Wakes every scan coroutine that is suspended on the gate.
        Q_EMIT opened();
    }
    bool open_ = false;
    bool succeeds_ = true;
};

// The updater's requests of a test that does not look at updates: an empty release feed, no network.
class OfflineUpdateTransport : public AppUpdateTransport {
public:
    QCoro::Task<QString> getText(QUrl) const override { co_return QStringLiteral("[]"); }
    // The co_return makes this a coroutine, so the exception reaches whoever awaits the task
    // rather than being thrown at the call.
    QCoro::Task<void> download(QUrl, QString, qint64, Progress) const override {
        throw AppUpdateHttpError(QStringLiteral("Download respondeu com HTTP 404."));
        co_return;
    }
};

// Thrown by the rig's scanner when the gate fails, which leaves the controller in
// HardwareScanState::error.
struct ScanFailure : std::runtime_error {
    ScanFailure()
        : std::runtime_error("scan failed") {}
};

inline HardwareInventory sampleMachine() {
    HardwareInventory inventory;
    inventory.cpuName = QStringLiteral("AMD Ryzen 5 5600");
    inventory.cpuCores = 6;
    inventory.cpuThreads = 12;
    // 16 << 30 bytes is 16 GiB; the LL keeps the shift in 64 bits.
    inventory.memoryTotalBytes = 16LL << 30;
    return inventory;
}

// `gate` is declared before the controllers, and the controllers before `shell`, so members
// destroyed in reverse order never outlive what they point to.
struct ShellRig {
    ScanGate gate;
    // Setting this to nullopt makes the analysis throw.
    std::optional<LuaAnalysis> analysis = LuaAnalysis{82, QStringLiteral("Saudável")};
    QList<UpgradeRecommendation> recommendations; // what each scan recommends
    StorePriceService stores;                      // the shell's price search
    // Counts scanner calls, counted on entry, before the gate wait.
    int scanCalls = 0;
    // Counts every changed signal seen while cleanup is scanning.
    int cleanupScans = 0;
    std::unique_ptr<HardwareInventoryController> inventory;
    std::unique_ptr<CleanupController> cleanup;
    VynCoreShellOptions options;
    ManualClock startupClock; // the boot screen's waits, once runStartupOnTheTestsClock() is called
    std::unique_ptr<VynCoreShell> shell;

    ShellRig() {
        inventory = std::make_unique<HardwareInventoryController>(
            [this]() -> QCoro::Task<HardwareInventory> {
                ++scanCalls;
                ScanGate *gate = &this->gate;
                if (!gate->isOpen())
                    co_await qCoro(gate, &ScanGate::opened);
                if (!gate->succeeds())
                    throw ScanFailure();
                co_return sampleMachine();
            },
            [this](const HardwareInventory &) { return recommendations; },
            [this](HardwareInventory) -> QCoro::Task<LuaAnalysis> {
                // Read before the wait: the closure is not touched after it.
                const std::optional<LuaAnalysis> result = analysis;
                // The one-millisecond sleep makes the analysis end on a later event rather than
                // inside the scan's completion.
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                if (!result)
                    throw std::runtime_error("EvaluationException: script failed");
                co_return *result;
            });
        cleanup =
            std::make_unique<CleanupController>(CleanupController::Jobs{[this] { return CleanupReport{}; },
                                                                        [](const QStringList &) {
                                                                            return CleanupExecutionResult{};
                                                                        }});
        QObject::connect(cleanup.get(), &CleanupController::changed, [this] {
            if (cleanup->state() == CleanupState::scanning)
                ++cleanupScans;
        });
        // The durations are much shorter than the program's so the tests run quickly; the startup
        // tests expect the removal to come 43 ms after the fade.
        options.startupMinimum = std::chrono::milliseconds(240);
        options.startupMaximum = std::chrono::milliseconds(5000);
        options.startupFade = std::chrono::milliseconds(42);
        options.startupRemoval = std::chrono::milliseconds(43);
        options.pageTransition = std::chrono::milliseconds(26);
        options.startupIntroTimings.entrance = std::chrono::milliseconds(40);
        options.updateCollaborators.transport = std::make_shared<OfflineUpdateTransport>();
        options.updateCollaborators.platformVersion = [] {
            return QStringLiteral("1.0.0");
        };
        options.updateCollaborators.launchInstaller = [](QString, QStringList) {
            throw std::runtime_error("no installer starts in tests");
        };
        // Does nothing, so no test can end the test process.
        options.exitProgram = [](int) {
        };
        options.inventory = inventory.get();
        options.cleanup = cleanup.get();
    }

    // The shell goes first, so no widget reacts when the held scan ends afterwards.
    ~ShellRig() {
        shell.reset();
        // A scan still held ends here, while its controller exists.
        gate.succeed();
        (void)waitUntil([this] { return inventory->state() != HardwareScanState::scanning; });
        (void)waitUntil([this] { return cleanup->state() != CleanupState::scanning; });
    }

    // The boot screen's minimum, maximum and removal end only when the test moves `startupClock` on.
    void runStartupOnTheTestsClock() { options.startupWait = startupClock.starter(); }

    // Replaces any earlier shell, and sizes it before any show so that the first frame has the
    // requested size.
    VynCoreShell &build(bool openGeneralDiagnostic = false, bool openSystemRepair = false, int width = 1380,
                        int height = 860) {
        shell =
            std::make_unique<VynCoreShell>(stores, openGeneralDiagnostic, openGeneralDiagnostic,
                                           openSystemRepair, openSystemRepair, options);
        shell->resize(width, height);
        return *shell;
    }

    VynCoreShell &show(bool openGeneralDiagnostic = false, bool openSystemRepair = false, int width = 1380,
                       int height = 860) {
        build(openGeneralDiagnostic, openSystemRepair, width, height);
        shell->show();
        return *shell;
    }

    // Returns false if the first frame does not arrive within waitUntil's limit.
    bool waitForFirstFrame() {
        return waitUntil([this] { return shell->hasFirstFrame(); });
    }
};

} // namespace vyn::test
