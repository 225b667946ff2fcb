#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vyn {

// One category of a cleanup scan: what was found in its folders.
struct CleanupCategoryResult {
    QString id;
    QString title;
    QString description;
    qint64 bytes = 0;
    qint64 fileCount = 0;
    bool preselected = false;

    QString formattedSize() const;
};

// The result of one cleanup scan, one entry per usable category in the fixed category order.
struct CleanupReport {
    QList<CleanupCategoryResult> categories;

    qint64 totalBytes() const;
};

// The totals of one cleanup run.
struct CleanupExecutionResult {
    qint64 freedBytes = 0; // what the deletes freed on the disk
    qint64 deletedFiles = 0;
    qint64 skippedFiles = 0;
    // The category folders that exist but could not be opened or listed (access denied, an I/O error, a link
    // or another file system in their place), in category order.
    QStringList unreadableFolders = {};
};

// A byte count as the size text of the cleanup views: "512 B", "1.5 KB", "12.4 MB", "1.50 GB" (units of
// 1,024, decimal point, the unit picked before rounding).
QString formatBytes(qint64 bytes);

} // namespace vyn
