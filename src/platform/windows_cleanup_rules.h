#pragma once

// The decisions of the Windows cleanup file-system layer, as pure functions of what the system reported:
// attribute sets, reparse tags, error codes, times and names. Plain C++ without Qt or Windows headers, so
// the same rules are checked on every build, including the cases Wine cannot produce (links, junctions and
// every other reparse point).
//
// Names are UTF-16 code units held in std::wstring (one unit per wchar_t, also where wchar_t is wider).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vyn::platform::windows_cleanup {

// File attribute bits, as the system reports them.
namespace attribute {
constexpr std::uint32_t readOnly = 0x1;
constexpr std::uint32_t hidden = 0x2;
constexpr std::uint32_t system = 0x4;
constexpr std::uint32_t directory = 0x10;
constexpr std::uint32_t archive = 0x20;
constexpr std::uint32_t device = 0x40;
constexpr std::uint32_t normal = 0x80;
constexpr std::uint32_t temporary = 0x100;
constexpr std::uint32_t sparseFile = 0x200;
constexpr std::uint32_t reparsePoint = 0x400;
constexpr std::uint32_t compressed = 0x800;
constexpr std::uint32_t offline = 0x1000;
constexpr std::uint32_t notContentIndexed = 0x2000;
constexpr std::uint32_t encrypted = 0x4000;
} // namespace attribute

// Some reparse tags; every tag counts the same, these only name the usual ones.
namespace reparse_tag {
constexpr std::uint32_t mountPoint = 0xA0000003; // junctions and volume mount points
constexpr std::uint32_t symbolicLink = 0xA000000C;
constexpr std::uint32_t deduplication = 0x80000013;
constexpr std::uint32_t overlay = 0x80000017;
constexpr std::uint32_t cloud = 0x9000001A;
constexpr std::uint32_t appExecutionLink = 0x8000001B;
constexpr std::uint32_t linuxSymbolicLink = 0xA000001D;
constexpr std::uint32_t unixSocket = 0x80000023;
} // namespace reparse_tag

// `disputed`: the folder's listing and the entry's own handle disagree on whether it is a link (a reparse
// point) or a folder. Such an entry is neither entered nor deleted, as a link, and is counted as skipped.
enum class EntryKind { regularFile, folder, link, other, disputed };

// What an entry is: a link whenever the reparse-point attribute is set or a reparse tag was read, whatever
// the tag (symbolic link, junction, mount point or any other); else a folder, a device ("other") or a
// regular file.
EntryKind entryKind(std::uint32_t attributes, std::uint32_t reparseTag);

// What an entry is by both sources: the attributes its folder's listing gives and those (with the tag) read
// from a handle of its own opened without following a reparse point, with whether that handle is the entry
// the listing names, in its place (`openedInPlace` below). A deletion never rests on one answer: when the
// two disagree on the reparse-point or the folder attribute, or the handle is not that entry, the entry is
// `disputed`; else it is what `entryKind` makes of the handle's answer. Under Wine a Unix symbolic link to a
// folder is 0x410 in the listing and 0x10 through the handle, which follows it; one to a file is 0x20 in
// both, and only the handle's own path tells that it was followed.
EntryKind entryKindBySources(std::uint32_t listedAttributes, std::uint32_t openedAttributes,
                             std::uint32_t reparseTag, bool openedInPlace);

// What tells whether an entry's own handle is the entry its folder names.
struct Placement {
    std::uint64_t listedId = 0;     // the file ID the folder's listing gives for the name
    std::uint64_t openedId = 0;     // the file index read through the entry's handle
    std::uint64_t folderVolume = 0; // the volume serial number read through the folder's handle
    std::uint64_t openedVolume = 0; // and through the entry's
    std::wstring_view folderPath;   // the folder handle's own path on its volume ("\Users\bob")
    std::wstring_view openedPath;   // the entry handle's own path on its volume
    std::wstring_view name;         // the name the entry was opened by
    std::wstring_view listedName;   // the name of the listing's record for it (the same but maybe for case)
};

// Whether the handle is the very file the listing names, where the name is: the same file ID (not 0, which
// proves nothing) on the same volume, and the handle's own path exactly the folder handle's path followed by
// the entry's name. The ID alone would do on Windows; under Wine 8 the listing gives a Unix symbolic link
// the ID of its target, and the handle's path (which names the target, letter case and all) is what tells.
// Both paths come from handles opened from the same folder handle, so they are compared exactly; only the
// last part may also be the name with its trailing dots and spaces dropped, the form Windows paths give such
// a name (under Wine "trailing-dot." is "trailing-dot" in the handle's path).
bool openedInPlace(const Placement &placement);

// The error number the cleanup seam reports for a Win32 error code (0 for success): a file in use is EBUSY,
// access denied EACCES, a missing entry ENOENT, a non-folder ENOTDIR, a folder EISDIR, a folder with entries
// ENOTEMPTY, a reparse point met on the way ELOOP; anything else EIO.
int errorNumber(std::uint32_t win32Error);

// Nanoseconds since 1970-01-01 for a FILETIME value (100 ns units since 1601-01-01); times outside what 64
// bits of nanoseconds hold (before 1678 or after 2262) become the smallest or largest value.
std::int64_t unixNanoseconds(std::uint64_t fileTime);
// The FILETIME value for nanoseconds since 1970 (rounded down to 100 ns).
std::uint64_t fileTimeOf(std::int64_t unixNanoseconds);

// Whether a name is one entry of a folder: not empty, not "." or "..", without "\", "/" or NUL.
bool isPlainName(std::wstring_view name);

// An absolute path in the form that lifts the 260-character limit: "C:\x" becomes "\\?\C:\x" and
// "\\server\share\x" becomes "\\?\UNC\server\share\x", with "/" turned into "\". Paths already in that form
// and relative paths are returned unchanged.
std::wstring extendedPath(std::wstring_view path);

// UTF-16 to generalized UTF-8 and back: a lone surrogate is encoded like any other code point, so every
// UTF-16 name has exactly one byte form. `fromWtf8` is false for bytes that no UTF-16 name gives.
std::string toWtf8(std::wstring_view utf16);
bool fromWtf8(std::string_view bytes, std::wstring &utf16);

// The length of the UTF-8 sequence at `at` and its code point, or 0 when the bytes there are not one valid
// sequence (overlong forms, code points past U+10FFFF, and surrogates unless allowed).
std::size_t decodeUtf8Sequence(std::string_view bytes, std::size_t at, std::uint32_t &codePoint,
                               bool allowSurrogates);

} // namespace vyn::platform::windows_cleanup
