#pragma once

#include "services/technician/system_integrity_report.h"
#include "services/technician/technician_script_protocol.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vyn {

class SystemIntegrityService;

// What a flow that needs administrator rights does once the administrator test has answered: it goes on when
// the program has them; otherwise it starts the elevated copy, unless this copy was itself started for the flow
// ("--open-general-diagnostic", "--open-system-repair"). Such a copy never starts another one: still without
// rights (its own administrator test can answer before Windows has granted them), it shows the administrator
// notice and waits for the user.
enum class ElevationStep { proceed, relaunch, waitForUser };
ElevationStep elevationStep(bool elevated, bool startedByFlag);
// The administrator notice of a copy started with `flag` that still runs without administrator rights.
QString administratorNotice(const QString &flag);

// What the integrity screen is doing. Repairing includes the administrator test; relaunching is the wait
// for Windows' administrator prompt, of the repair flow or of the plain relaunch.
enum class SystemIntegrityWork { idle, scanning, repairing, relaunching };

// The integrity screen's work: the integrity scan, the repair (elevated, else through an elevated copy that
// repairs by itself) and the elevated restart, one at a time, with the last scan and repair reports (each kept
// when the other runs), the last failure text and the progress. `changed()` follows every change.
class SystemIntegrityController : public QObject {
    Q_OBJECT

public:
    struct Jobs {
        std::function<QCoro::Task<SystemIntegrityReport>(TechnicalProgressCallback)> scan;
        std::function<QCoro::Task<SystemRepairReport>(TechnicalProgressCallback)> repair;
        std::function<QCoro::Task<bool>()> isAdministrator;
        // Starts the elevated copy with these arguments; throws when Windows refuses.
        std::function<QCoro::Task<void>(QStringList arguments)> relaunch;
        // Ends the program (once the elevated copy has started).
        std::function<void(int exitCode)> exitProgram;
    };

    // The work of `service`, ending the program through `exitProgram`.
    static Jobs jobsOf(const SystemIntegrityService &service, std::function<void(int)> exitProgram);

    explicit SystemIntegrityController(Jobs jobs, QObject *parent = nullptr);

    SystemIntegrityWork work() const { return work_; }
    bool isBusy() const { return work_ != SystemIntegrityWork::idle; }
    bool isScanning() const { return work_ == SystemIntegrityWork::scanning; }
    // The repair flow runs: its administrator test, its elevated restart or the repair itself.
    bool isRepairing() const { return work_ == SystemIntegrityWork::repairing || (isRelaunching() && repairRelaunch_); }
    bool isRelaunching() const { return work_ == SystemIntegrityWork::relaunching; }

    const std::optional<SystemIntegrityReport> &report() const { return report_; }
    const std::optional<SystemRepairReport> &repairReport() const { return repairReport_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    // (0, "Aguardando") at first.
    const TechnicalScanProgress &progress() const { return progress_; }

    // The integrity scan; ignored while anything runs. Never fails.
    QCoro::Task<void> scan();
    // The repair, already confirmed: the administrator test, then the repair when elevated; otherwise the
    // elevated copy is started with "--open-system-repair" and the program ends with exit code 0. With
    // `startedByFlag` (this copy was itself started to repair) it never starts another copy: without rights it
    // shows why and waits for the user. Ignored while anything runs. Never fails.
    QCoro::Task<void> repair(bool startedByFlag = false);
    // The elevated restart without arguments, then the end of the program with exit code 0; ignored while
    // anything runs. Never fails.
    QCoro::Task<void> relaunchAsAdministrator();

Q_SIGNALS:
    void changed();

private:
    void begin(SystemIntegrityWork work, TechnicalScanProgress progress);
    TechnicalProgressCallback progressSink();

    Jobs jobs_;
    SystemIntegrityWork work_ = SystemIntegrityWork::idle;
    bool repairRelaunch_ = false;
    std::optional<SystemIntegrityReport> report_;
    std::optional<SystemRepairReport> repairReport_;
    std::optional<QString> errorMessage_;
    TechnicalScanProgress progress_{0, QStringLiteral("Aguardando"), false};
};

} // namespace vyn
