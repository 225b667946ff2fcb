#pragma once

#include "domain/roblox_status.h"
#include "platform/cleanup_file_system.h"
#include "services/cleanup/safe_cleanup_service.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace vyn {

// Finds the installed Roblox player and opens Roblox through the "roblox://" protocol handed to Explorer,
// optionally after the safe cleanup of its old logs. It only reads names, existence and modification times of
// the player's files; the log cleaning of category "roblox_cache" is its only deletion.
class RobloxOptimizerService {
public:
    RobloxOptimizerService();
    RobloxOptimizerService(std::shared_ptr<const platform::CleanupEnvironment> environment,
                           SafeCleanupService cleanup,
                           cleanup_paths::PathStyle style = cleanup_paths::nativePathStyle());

    // The newest player in the version folders of Roblox under LOCALAPPDATA, or the not-installed value.
    QCoro::Task<RobloxInstallation> inspect() const;
    // Cleans the old logs when asked, then starts Explorer with "roblox://" through the platform's opener.
    QCoro::Task<RobloxLaunchResult> optimizeAndLaunch(bool cleanOldLogs) const;

    // The check itself, on the calling thread.
    RobloxInstallation findInstallation() const;

private:
    std::shared_ptr<const platform::CleanupEnvironment> environment_;
    SafeCleanupService cleanup_;
    cleanup_paths::PathStyle style_;
};

} // namespace vyn
