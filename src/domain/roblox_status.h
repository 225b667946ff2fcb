#pragma once

#include <QString>

#include <optional>

namespace vyn {

// What the installation check found.
struct RobloxInstallation {
    bool installed = false;
    std::optional<QString> executablePath; // the newest "RobloxPlayerBeta.exe" found
    std::optional<QString> version;        // the name of the version folder that holds it

    // Nothing found: not installed, no path, no version.
    static RobloxInstallation notInstalled() { return {}; }
};

// The text shown after a launch.
struct RobloxLaunchResult {
    QString message;
};

} // namespace vyn
