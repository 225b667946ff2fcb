#pragma once

#include "domain/cleanup_result.h"
#include "platform/cleanup_file_system.h"
#include "services/cleanup/cleanup_path_rules.h"

#include <QSet>
#include <QString>

#include <memory>

namespace vyn {

// Measures and deletes old files in five fixed categories of per-user cache, temporary, crash-report and log
// folders.
//
// Every folder is built from the text of USERPROFILE and confirmed by LOCALAPPDATA and TEMP (both in the long
// form of their paths, as are the folders they confirm); no other variable and no system temporary folder is
// ever used. Only regular files both last modified and last changed strictly before the category's age are
// touched (a file copied or extracted a moment ago keeps its source's write time, not its change time), judged
// by the walk and again right before each delete; no link is followed, neither inside a walk nor as a category
// folder or one of its parents below the profile (a category folder reached through a link is skipped, the
// category's other folders are not), and an entry on another file system or volume is treated like a link.
// Each file is handled once per call, keyed on its name's own bytes, every delete is a plain delete of a
// regular file by that name inside a folder opened without following links that still lies where the walk
// found it, and only empty sub-folders below a category folder that the walk first saw old are removed, never
// the category folder itself. The walk holds the chain of folders it is in on an explicit stack, so its depth
// costs no call stack. A sub-folder that cannot be opened or listed is passed over and counted among the
// skipped entries of a clean; the rest of the folder is still walked. A category folder that exists but cannot
// be opened or listed is named in the clean's result. Sizes are what deleting frees on the disk: the allocated
// size, and nothing for a name whose file keeps another name.
//
// A constant value: both calls read the environment afresh, hold no state between calls and may run at once
// on different threads. File-system errors are absorbed; any other error is thrown.
class SafeCleanupService {
public:
    SafeCleanupService();
    SafeCleanupService(std::shared_ptr<const platform::CleanupEnvironment> environment,
                       std::shared_ptr<const platform::CleanupFileSystem> fileSystem,
                       cleanup_paths::PathStyle style = cleanup_paths::nativePathStyle());

    // Measures every usable category; deletes nothing.
    CleanupReport scan() const;
    // Deletes the eligible files of the named categories, then the empty sub-folders of their folders.
    CleanupExecutionResult clean(const QSet<QString> &categoryIds) const;

private:
    std::shared_ptr<const platform::CleanupEnvironment> environment_;
    std::shared_ptr<const platform::CleanupFileSystem> fileSystem_;
    cleanup_paths::PathStyle style_;
};

} // namespace vyn
