#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vyn {

// Phase of the self-updater. The busy phases are checking, downloading, verifying and launchingInstaller.
enum class AppUpdateState {
    idle,
    checking,
    upToDate,
    available,
    downloading,
    verifying,
    launchingInstaller,
    error
};

// One installable release of the release feed.
struct AppUpdateInfo {
    QString version;                 // the tag, trimmed, without a leading "v"
    QString tag;                     // the tag as published, trimmed
    QString notes;                   // the release text, or the default text when it is blank
    QUrl pageUri;                    // the release page, trusted
    QUrl downloadUri;                // the installer asset, trusted
    qint64 size = 0;                 // the installer's published size, 0 when unknown
    std::optional<QString> digest;   // the installer asset's digest as published
    std::optional<QUrl> checksumUri; // the installer's ".sha256" asset, when trusted
};

} // namespace vyn
