#include "platform/windows_cleanup_core.h"

#ifdef _WIN32

#include <windows.h>
#include <winternl.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace vyn::platform::windows_cleanup {

namespace {

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Held folders: nobody may move or delete them while they are held.
constexpr DWORD shareHeld = FILE_SHARE_READ | FILE_SHARE_WRITE;
// The handle that judges and deletes a file: a file open elsewhere for writing or deleting is in use.
constexpr DWORD shareDeleting = FILE_SHARE_READ;

struct HeldFolder {
    HANDLE handle;
    std::wstring path; // on its volume, when it was opened
};

HeldFolder *held(NativeHandle folder) { return static_cast<HeldFolder *>(folder); }
HANDLE raw(NativeHandle folder) { return held(folder)->handle; }

// The extended disposition of Windows 10 1607 and later (not declared by every SDK); older systems answer it
// with an error and the classic disposition is used.
constexpr auto dispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
struct DispositionEx {
    DWORD flags;
};
constexpr DWORD dispositionDelete = 0x1;
constexpr DWORD dispositionPosixSemantics = 0x2;

int lastError() { return errorNumber(GetLastError()); }

// Opens `name` relative to `parent` without following a reparse point and without any path text above it.
int openRelative(HANDLE parent, const std::wstring &name, ACCESS_MASK access, ULONG options, DWORD share,
                 HANDLE &opened) {
    opened = INVALID_HANDLE_VALUE;
    if (!isPlainName(name) || name.size() * sizeof(wchar_t) > 0xFFFE)
        return ENOENT;
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.c_str());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, parent, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    const NTSTATUS status = NtCreateFile(
        &handle, access | SYNCHRONIZE, &object, &io, nullptr, 0, share, FILE_OPEN,
        options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT, nullptr,
        0);
    constexpr NTSTATUS fileIsADirectory = static_cast<NTSTATUS>(0xC00000BAL);
    if (status == fileIsADirectory)
        return EISDIR;
    if (!NT_SUCCESS(status))
        return errorNumber(RtlNtStatusToDosError(status));
    opened = handle;
    return 0;
}

// Attributes, times, length and volume read from an opened handle; the reparse tag when there is one.
int readInfo(HANDLE handle, EntryInfo &info) {
    BY_HANDLE_FILE_INFORMATION file{};
    if (!GetFileInformationByHandle(handle, &file))
        return lastError();
    info.attributes = file.dwFileAttributes;
    info.reparseTag = 0;
    if ((info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
            info.reparseTag = tag.ReparseTag;
    }
    info.kind = entryKind(info.attributes, info.reparseTag);
    info.size = info.kind == EntryKind::folder
                    ? 0
                    : static_cast<std::int64_t>((static_cast<std::uint64_t>(file.nFileSizeHigh) << 32) |
                                                file.nFileSizeLow);
    const std::uint64_t written =
        (static_cast<std::uint64_t>(file.ftLastWriteTime.dwHighDateTime) << 32) | file.ftLastWriteTime.dwLowDateTime;
    info.modified = unixNanoseconds(written);
    info.links = file.nNumberOfLinks;
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return lastError();
    info.changed = unixNanoseconds(static_cast<std::uint64_t>(basic.ChangeTime.QuadPart));
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
        return lastError();
    info.allocated = info.kind == EntryKind::folder ? 0 : static_cast<std::int64_t>(standard.AllocationSize.QuadPart);
    info.volume = file.dwVolumeSerialNumber;
    info.fileId = (static_cast<std::uint64_t>(file.nFileIndexHigh) << 32) | file.nFileIndexLow;
    return 0;
}

bool unsupported(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}

// Marks an opened entry for deletion: POSIX semantics where the file system has them (the name goes at once,
// even while another program still holds the file open with delete sharing), else the classic form.
int markForDeletion(HANDLE handle) {
    DispositionEx extended{dispositionDelete | dispositionPosixSemantics};
    if (SetFileInformationByHandle(handle, dispositionInfoEx, &extended, sizeof extended))
        return 0;
    if (!unsupported(GetLastError()))
        return lastError();
    FILE_DISPOSITION_INFO classic{};
    classic.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &classic, sizeof classic) ? 0 : lastError();
}

using QueryDirectoryFile = NTSTATUS(NTAPI *)(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG,
                                             FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING, BOOLEAN);
constexpr auto idBothDirectoryInformation = static_cast<FILE_INFORMATION_CLASS>(37);

// What the listing of a folder gives for one of its entries.
struct ListedEntry {
    DWORD attributes = 0;
    std::uint64_t id = 0;
    std::wstring name;
};

// The listing's record of the entry `name` of `parent`, read through a handle of its own on the folder (so
// the folder handle's own listing position and search pattern are left alone). The name is taken as a
// pattern, which the system matches ignoring case: the record of exactly that name is taken, else the one
// that differs only in case (a fixed folder name such as "AppData" written otherwise on the disk).
int listedEntry(HANDLE parent, const std::wstring &name, ListedEntry &entry) {
    static const auto query = reinterpret_cast<QueryDirectoryFile>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryDirectoryFile")));
    if (query == nullptr)
        return EIO;
    if (!isPlainName(name) || name.size() * sizeof(wchar_t) > 0xFFFE)
        return ENOENT;
    HANDLE folder = ReOpenFile(parent, FILE_LIST_DIRECTORY | SYNCHRONIZE, shareAll,
                               FILE_FLAG_BACKUP_SEMANTICS);
    if (folder == INVALID_HANDLE_VALUE)
        return lastError();
    std::vector<std::uint64_t> storage((sizeof(FILE_ID_BOTH_DIR_INFO) + 0x10000) / sizeof(std::uint64_t) + 1);
    UNICODE_STRING pattern;
    pattern.Buffer = const_cast<PWSTR>(name.c_str());
    pattern.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    pattern.MaximumLength = pattern.Length;
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = query(folder, nullptr, nullptr, nullptr, &io, storage.data(),
                                  static_cast<ULONG>(storage.size() * sizeof(std::uint64_t)),
                                  idBothDirectoryInformation, FALSE, &pattern, TRUE);
    CloseHandle(folder);
    if (!NT_SUCCESS(status))
        return errorNumber(RtlNtStatusToDosError(status));
    const auto *buffer = reinterpret_cast<const std::byte *>(storage.data());
    bool found = false;
    for (std::size_t offset = 0;;) {
        const auto *record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(buffer + offset);
        const std::wstring_view listed(record->FileName, record->FileNameLength / sizeof(WCHAR));
        const bool exact = listed == name;
        if (exact ||
            (!found && CompareStringOrdinal(listed.data(), static_cast<int>(listed.size()), name.c_str(),
                                            static_cast<int>(name.size()), TRUE) == CSTR_EQUAL)) {
            entry.attributes = record->FileAttributes;
            entry.id = static_cast<std::uint64_t>(record->FileId.QuadPart);
            entry.name = std::wstring(listed);
            found = true;
            if (exact)
                break;
        }
        if (record->NextEntryOffset == 0)
            break;
        offset += record->NextEntryOffset;
    }
    return found ? 0 : ENOENT;
}

// The path of an opened handle below its volume's root ("\\Users\\bob\\x"), as the handle itself names it;
// empty when it names none.
std::wstring pathOnVolume(HANDLE handle) {
    std::vector<std::uint64_t> storage(
        (sizeof(FILE_NAME_INFO) + 32768 * sizeof(WCHAR)) / sizeof(std::uint64_t) + 1);
    auto *info = reinterpret_cast<FILE_NAME_INFO *>(storage.data());
    if (!GetFileInformationByHandleEx(handle, FileNameInfo, info,
                                      static_cast<DWORD>(storage.size() * sizeof(std::uint64_t))))
        return {};
    return std::wstring(info->FileName, info->FileNameLength / sizeof(WCHAR));
}

// ENOLINK when a held folder no longer has the path it had when it was opened.
int stillInPlace(NativeHandle folder) {
    const std::wstring now = pathOnVolume(raw(folder));
    return !now.empty() && now == held(folder)->path ? 0 : ENOLINK;
}

// Holds an opened folder handle with the path it has now.
int holdFolder(HANDLE handle, NativeHandle &folder) {
    std::wstring path = pathOnVolume(handle);
    if (path.empty()) {
        CloseHandle(handle);
        return EIO;
    }
    folder = new HeldFolder{handle, std::move(path)};
    return 0;
}

// Reads an entry through its own handle and, by name, from its folder's listing: what it is rests on both,
// and on the handle being the file the listing names, where the name is in the folder where the folder was
// opened (`openedInPlace`).
int readEntryInfo(NativeHandle parent, const std::wstring &name, HANDLE handle, EntryInfo &info) {
    if (const int error = readInfo(handle, info))
        return error;
    if (const int error = stillInPlace(parent))
        return error;
    ListedEntry listed;
    if (const int error = listedEntry(raw(parent), name, listed))
        return error;
    EntryInfo folder;
    const bool folderRead = readInfo(raw(parent), folder) == 0;
    const std::wstring &folderPath = held(parent)->path;
    const std::wstring openedPath = pathOnVolume(handle);
    const Placement placement{.listedId = listed.id,
                              .openedId = info.fileId,
                              .folderVolume = folder.volume,
                              .openedVolume = info.volume,
                              .folderPath = folderPath,
                              .openedPath = openedPath,
                              .name = name,
                              .listedName = listed.name};
    info.kind = entryKindBySources(listed.attributes, info.attributes, info.reparseTag,
                                   folderRead && openedInPlace(placement));
    return 0;
}

// A link, or an entry whose sources disagree on being one or on being a folder: never followed nor deleted.
bool linkLike(EntryKind kind) {
    return kind == EntryKind::link || kind == EntryKind::disputed;
}

// Opens `name` for deletion, checks what it is through that same handle and its folder's listing, and
// deletes it when both say it is `wanted` and the handle says it was last written and last changed before
// `changedBefore`.
int removeEntry(NativeHandle parent, const std::wstring &name, ULONG options, DWORD share, EntryKind wanted,
                std::int64_t changedBefore) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ACCESS_MASK access = DELETE | FILE_READ_ATTRIBUTES;
    if (wanted == EntryKind::folder)
        access |= FILE_LIST_DIRECTORY;
    if (const int error = openRelative(raw(parent), name, access, options, share, handle))
        return error;
    EntryInfo info;
    int error = readEntryInfo(parent, name, handle, info);
    if (error == 0 && info.kind != wanted)
        error = linkLike(info.kind) ? ELOOP : info.kind == EntryKind::folder ? EISDIR : EPERM;
    if (error == 0 && (info.modified >= changedBefore || info.changed >= changedBefore))
        error = EAGAIN;
    if (error == 0)
        error = markForDeletion(handle);
    CloseHandle(handle);
    return error;
}

// Appends the names of one batch of directory records of either information class.
template <typename Record>
void collectNames(const std::byte *buffer, std::vector<std::wstring> &names) {
    for (std::size_t offset = 0;;) {
        const auto *record = reinterpret_cast<const Record *>(buffer + offset);
        std::wstring name(record->FileName, record->FileNameLength / sizeof(WCHAR));
        if (name != L"." && name != L"..")
            names.push_back(std::move(name));
        if (record->NextEntryOffset == 0)
            return;
        offset += record->NextEntryOffset;
    }
}

} // namespace

int openFolderPath(const std::wstring &path, NativeHandle &folder) {
    folder = INVALID_HANDLE_VALUE;
    if (path.empty())
        return ENOENT;
    const std::wstring extended = extendedPath(path);
    HANDLE handle = CreateFileW(extended.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                shareHeld, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError();
    EntryInfo info;
    int error = readInfo(handle, info);
    if (error == 0 && (info.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        error = ENOTDIR;
    if (error != 0) {
        CloseHandle(handle);
        return error;
    }
    return holdFolder(handle, folder);
}

int openChildFolder(NativeHandle parent, const std::wstring &name, NativeHandle &folder) {
    folder = INVALID_HANDLE_VALUE;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (const int error = openRelative(raw(parent), name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                       FILE_DIRECTORY_FILE, shareHeld, handle))
        return error;
    EntryInfo info;
    int error = readEntryInfo(parent, name, handle, info);
    if (error == 0 && info.kind != EntryKind::folder)
        error = linkLike(info.kind) ? ELOOP : ENOTDIR;
    if (error != 0) {
        CloseHandle(handle);
        return error;
    }
    return holdFolder(handle, folder);
}

int folderStatus(NativeHandle folder, EntryInfo &info) { return readInfo(raw(folder), info); }

int entryStatus(NativeHandle parent, const std::wstring &name, EntryInfo &info) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (const int error = openRelative(raw(parent), name, FILE_READ_ATTRIBUTES, 0, shareAll, handle))
        return error;
    const int error = readEntryInfo(parent, name, handle, info);
    CloseHandle(handle);
    return error;
}

int listFolder(NativeHandle folder, std::vector<std::wstring> &names) {
    names.clear();
    std::vector<std::uint64_t> storage(64 * 1024 / sizeof(std::uint64_t)); // aligned for the records
    auto *buffer = reinterpret_cast<std::byte *>(storage.data());
    const DWORD size = static_cast<DWORD>(storage.size() * sizeof(std::uint64_t));
    // Each listing starts again from the first entry, so the handle's position from an earlier one is moot.
    bool full = false;
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(raw(folder), kind, buffer, size)) {
            const DWORD error = GetLastError();
            if (error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND)
                return 0;
            if (!full && kind == FileIdBothDirectoryRestartInfo && unsupported(error)) {
                full = true;
                kind = FileFullDirectoryRestartInfo;
                continue;
            }
            names.clear();
            return errorNumber(error);
        }
        if (full)
            collectNames<FILE_FULL_DIR_INFO>(buffer, names);
        else
            collectNames<FILE_ID_BOTH_DIR_INFO>(buffer, names);
        kind = full ? FileFullDirectoryInfo : FileIdBothDirectoryInfo;
    }
}

int removeFile(NativeHandle parent, const std::wstring &name, std::int64_t changedBefore) {
    return removeEntry(parent, name, FILE_NON_DIRECTORY_FILE, shareDeleting, EntryKind::regularFile,
                       changedBefore);
}

int removeEmptyFolder(NativeHandle parent, const std::wstring &name) {
    return removeEntry(parent, name, FILE_DIRECTORY_FILE, shareAll, EntryKind::folder,
                       std::numeric_limits<std::int64_t>::max());
}

int longPathName(const std::wstring &path, std::wstring &longForm) {
    longForm.clear();
    if (path.empty())
        return ENOENT;
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return lastError();
        if (length < buffer.size()) {
            longForm.assign(buffer.data(), length);
            return 0;
        }
        buffer.resize(length); // the size asked for, the terminating null included
    }
}

void closeFolder(NativeHandle folder) {
    if (folder == nullptr || folder == INVALID_HANDLE_VALUE)
        return;
    CloseHandle(raw(folder));
    delete held(folder);
}

} // namespace vyn::platform::windows_cleanup

#endif
