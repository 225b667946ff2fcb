#pragma once

// The Windows calls of the safe cleanup, in plain Win32 and the C++ standard library (no Qt), on folder
// handles. Built on Windows only; the seam's Qt adapter (cleanup_file_system.cpp) and a cross-built test
// program run under Wine use it.
//
// A category folder is reached from the profile folder one name at a time, each opened relative to its
// parent handle without following a reparse point; every entry is looked at and deleted through a handle
// opened relative to its folder's handle, never by a path text, so a swap between the look and the delete
// cannot redirect it. What an entry is rests on two sources, that handle and the folder's listing of its
// name (`entryKindBySources`), and on the handle being the very file the listing names, in its place
// (`openedInPlace`): a link or a disputed entry is never entered nor deleted. Each call returns 0
// or an error number of <cerrno> (see `errorNumber`).

#include "platform/windows_cleanup_rules.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vyn::platform::windows_cleanup {

// An opened folder: its handle, held without delete sharing so that nobody can move or delete it while it is
// held, and the path it had when it was opened, which every look and delete in it checks it still has.
using NativeHandle = void *;

struct EntryInfo {
    EntryKind kind = EntryKind::other;
    std::uint32_t attributes = 0;
    std::uint32_t reparseTag = 0;
    std::int64_t size = 0;        // logical length in bytes
    std::int64_t allocated = 0;   // bytes allocated on the disk (FILE_STANDARD_INFO.AllocationSize)
    std::uint32_t links = 1;      // the file's names (hard links)
    std::int64_t modified = 0;    // last write, nanoseconds since 1970
    std::int64_t changed = 0;     // last change of the file's record (FILE_BASIC_INFO.ChangeTime), the same
    std::uint64_t volume = 0;     // the volume's serial number
    std::uint64_t fileId = 0;     // the file index on that volume
};

// Every call that looks at or deletes an entry of a folder first checks that the folder still lies where it was
// opened: ENOLINK when it has moved.

// Opens the folder at an absolute path (long paths work); a link there is followed.
int openFolderPath(const std::wstring &path, NativeHandle &folder);
// Opens the child folder `name` of `parent`: ELOOP for a reparse point or a disputed entry, ENOTDIR for a
// non-folder.
int openChildFolder(NativeHandle parent, const std::wstring &name, NativeHandle &folder);
// What an opened folder is.
int folderStatus(NativeHandle folder, EntryInfo &info);
// What the entry `name` of `parent` is, read from a handle of its own that does not follow a reparse point
// and from the folder's listing of that name; `disputed` when the two disagree.
int entryStatus(NativeHandle parent, const std::wstring &name, EntryInfo &info);
// The names of the entries of an opened folder, read through its handle, without "." and "..".
int listFolder(NativeHandle folder, std::vector<std::wstring> &names);
// Deletes the regular file `name` of `parent` through the handle its attributes and its times were read
// from, a handle that shares read access only: ELOOP for a reparse point or a disputed entry, EISDIR for a
// folder, EAGAIN when it was last written or last changed at or after `changedBefore` (nanoseconds since
// 1970; a file put in the old one's place since it was judged, or copied in keeping an old write time),
// EBUSY when it is in use (open elsewhere for writing or deleting included), EACCES when it is read-only or
// denied.
int removeFile(NativeHandle parent, const std::wstring &name, std::int64_t changedBefore);
// Deletes the empty folder `name` of `parent`: ENOTEMPTY when it has entries, ELOOP for a reparse point or a
// disputed entry.
int removeEmptyFolder(NativeHandle parent, const std::wstring &name);
void closeFolder(NativeHandle folder);

// The long form of an existing path: every short (8.3) name in it replaced by the entry's long name, as
// GetLongPathNameW gives it. An error number when the path cannot be read (ENOENT when it does not exist).
int longPathName(const std::wstring &path, std::wstring &longForm);

} // namespace vyn::platform::windows_cleanup
