#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

namespace vyn::platform {

// What an entry is, seen without following links. `disputed`: the system's sources disagree on whether it is
// a link or a folder, or on which file it is (on Windows the folder's listing and the entry's own handle); it
// is never entered or deleted, and a cleanup counts it as skipped.
enum class CleanupEntryKind { regularFile, folder, link, other, disputed };

struct CleanupEntryStatus {
    CleanupEntryKind kind = CleanupEntryKind::other;
    qint64 size = 0;                     // logical length in bytes
    qint64 allocated = 0;                // bytes the file takes on the disk (what deleting its last name frees)
    quint64 links = 1;                   // the file's names (hard links)
    quint64 fileId = 0;                  // the file's number on its device or volume
    std::chrono::nanoseconds modified{}; // last modification, since the epoch
    // Last change of the file's record (a copy, an extraction, a move or a rename sets it, whatever time the
    // tool gives the content), since the epoch.
    std::chrono::nanoseconds changed{};
    // Where the entry lies: the device and the mount (0 where the system does not tell). An entry whose place
    // differs from its category folder's is another file system mounted there and is never entered or
    // deleted.
    quint64 device = 0;
    quint64 mount = 0;
};

// The file-system calls of the safe cleanup, on folder handles.
//
// Every folder below the profile folder is opened relative to its parent without following a link, and every
// deletion names an entry inside such an opened folder: a parent swapped for a link after the walk opened it
// cannot redirect a delete. Calls return 0 or the system's error number. Tests wrap the system implementation
// to inject faults (a file in use, access denied) and races.
class CleanupFileSystem {
public:
    using Handle = std::intptr_t; // a descriptor, or on Windows a HANDLE
    static constexpr Handle invalidHandle = -1;

    virtual ~CleanupFileSystem() = default;

    // Opens the folder at an absolute path (the profile folder; a link there is followed).
    virtual int openFolderPath(const QString &path, Handle &folder) const = 0;
    // Opens a child folder of `parent`; a link fails with ELOOP, a non-folder with ENOTDIR.
    virtual int openChildFolder(Handle parent, const QByteArray &name, Handle &folder) const = 0;
    // The status of an opened folder.
    virtual int folderStatus(Handle folder, CleanupEntryStatus &status) const = 0;
    // The status of the entry `name` in `parent`, without following a link; `disputed` when the system's
    // sources disagree on what it is.
    virtual int entryStatus(Handle parent, const QByteArray &name, CleanupEntryStatus &status) const = 0;
    // The names of the entries of an opened folder, one level, without "." and "..".
    virtual int listFolder(Handle folder, QList<QByteArray> &names) const = 0;
    // Deletes the entry `name` in `parent` when it is not a folder (a plain, non-recursive delete; a link is
    // removed itself, never its target) and was both last modified and last changed strictly before
    // `changedBefore`, as looked at right before the delete (on Windows through the handle that deletes, which
    // shares read access only, so a file open elsewhere for writing or deleting is EBUSY): EAGAIN for a younger
    // entry, such as a fresh file another program has put in the old one's place or an old file copied in.
    // On Windows ENOLINK when `parent` no longer lies where it was opened.
    virtual int removeFile(Handle parent, const QByteArray &name,
                           std::chrono::nanoseconds changedBefore) const = 0;
    // Deletes the empty folder `name` in `parent`; fails on a folder with entries and on a link.
    virtual int removeEmptyFolder(Handle parent, const QByteArray &name) const = 0;
    virtual void closeFolder(Handle folder) const = 0;
    // Whether a folder held open can be moved or renamed by another program. Where it can (off Windows), the
    // cleanup confirms before each delete that the folder still lies at its names from the category folder;
    // on Windows a held folder is held without delete sharing, and every call checks that its folder lies
    // where it was opened.
    virtual bool heldFoldersCanMove() const = 0;
    // The long form of an existing path: on Windows every short (8.3) name in it ("JOAOSI~1") replaced by
    // the long one; the text as it is where the system has no short names or the path cannot be read.
    virtual QString longPathForm(const QString &path) const = 0;
};

// The system's file system.
std::shared_ptr<const CleanupFileSystem> systemCleanupFileSystem();

// Names in this layer are the system's own bytes: off Windows the raw name, on Windows the UTF-16 name in
// generalized UTF-8 (a lone surrogate is encoded like any other code point). An entry is always opened and
// removed by these bytes, never by a text made from them.

// The name of a fixed folder ("AppData", "Cache", ...).
QByteArray cleanupName(const QString &text);
// A text for a name that keeps every two different names apart: valid UTF-8 is decoded, and every byte that
// is not part of a valid sequence becomes the lone surrogate U+DC00 plus the byte. For keys and path texts.
QString cleanupNameText(const QByteArray &name);

// What the safe cleanup reads of the process: environment variables, the clock and the current folder.
class CleanupEnvironment {
public:
    virtual ~CleanupEnvironment() = default;
    // The variable's value; empty when it is missing.
    virtual QString variable(const QString &name) const = 0;
    // The current time, since the epoch.
    virtual std::chrono::nanoseconds now() const = 0;
    virtual QString currentFolder() const = 0;
};

// The process's own environment and the system clock.
std::shared_ptr<const CleanupEnvironment> systemCleanupEnvironment();

} // namespace vyn::platform
