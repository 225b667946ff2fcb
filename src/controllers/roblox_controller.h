#pragma once

#include "domain/roblox_status.h"
#include "services/cleanup/roblox_optimizer_service.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace vyn {

enum class RobloxState { idle, checking, ready, launching, launched, error };

// The one process-wide holder of the Roblox launcher's state: the last installation check, the last launch
// and the last error. Nothing runs on its own; `changed()` follows every change.
class RobloxController : public QObject {
    Q_OBJECT

public:
    explicit RobloxController(RobloxOptimizerService service = RobloxOptimizerService(),
                              QObject *parent = nullptr);

    // Made on first use and never destroyed.
    static RobloxController &instance();

    RobloxState state() const { return state_; }
    const std::optional<RobloxInstallation> &installation() const { return installation_; }
    const std::optional<RobloxLaunchResult> &lastLaunch() const { return lastLaunch_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }

    // Looks for the player; does nothing while a check or a launch runs. Never fails.
    QCoro::Task<void> inspect();
    // Opens Roblox, after cleaning its old logs when asked; does nothing while a launch runs. Never fails.
    QCoro::Task<void> launch(bool cleanOldLogs);

Q_SIGNALS:
    void changed();

private:
    RobloxOptimizerService service_;
    RobloxState state_ = RobloxState::idle;
    std::optional<RobloxInstallation> installation_;
    std::optional<RobloxLaunchResult> lastLaunch_;
    std::optional<QString> errorMessage_;
};

} // namespace vyn
