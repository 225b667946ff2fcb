#pragma once

// Cases of the Windows cleanup layer's decision functions, shared by the Linux test (tests/platform) and the
// test program cross-built for Windows and run under Wine. Links, junctions and the other reparse points
// are only reached here: Wine makes none.

#include "platform/windows_cleanup_rules.h"

#include <cerrno>
#include <cstdint>
#include <string_view>

namespace vyn::test::windows_cleanup_cases {

namespace wc = platform::windows_cleanup;
namespace attr = wc::attribute;
namespace tag = wc::reparse_tag;

struct KindCase {
    const char *what;
    std::uint32_t attributes;
    std::uint32_t reparseTag;
    wc::EntryKind kind;
};

inline constexpr KindCase kindCases[] = {
    {"plain file", attr::normal, 0, wc::EntryKind::regularFile},
    {"archived, read-only, hidden, system file", attr::archive | attr::readOnly | attr::hidden | attr::system,
     0, wc::EntryKind::regularFile},
    {"temporary, sparse, compressed, encrypted file",
     attr::temporary | attr::sparseFile | attr::compressed | attr::encrypted | attr::notContentIndexed, 0,
     wc::EntryKind::regularFile},
    {"folder", attr::directory, 0, wc::EntryKind::folder},
    {"hidden system folder", attr::directory | attr::hidden | attr::system, 0, wc::EntryKind::folder},
    {"device", attr::device, 0, wc::EntryKind::other},
    {"junction", attr::directory | attr::reparsePoint, tag::mountPoint, wc::EntryKind::link},
    {"folder symbolic link", attr::directory | attr::reparsePoint, tag::symbolicLink, wc::EntryKind::link},
    {"file symbolic link", attr::archive | attr::reparsePoint, tag::symbolicLink, wc::EntryKind::link},
    {"app execution alias", attr::archive | attr::reparsePoint, tag::appExecutionLink, wc::EntryKind::link},
    {"cloud placeholder", attr::archive | attr::reparsePoint | attr::offline, tag::cloud,
     wc::EntryKind::link},
    {"deduplicated file", attr::archive | attr::reparsePoint | attr::sparseFile, tag::deduplication,
     wc::EntryKind::link},
    {"overlay file", attr::archive | attr::reparsePoint, tag::overlay, wc::EntryKind::link},
    {"Linux symbolic link", attr::archive | attr::reparsePoint, tag::linuxSymbolicLink, wc::EntryKind::link},
    {"Unix socket", attr::archive | attr::reparsePoint, tag::unixSocket, wc::EntryKind::link},
    {"unknown tag", attr::archive | attr::reparsePoint, 0x00001234, wc::EntryKind::link},
    {"reparse attribute, tag unread", attr::reparsePoint, 0, wc::EntryKind::link},
    {"reparse folder, tag unread", attr::directory | attr::reparsePoint, 0, wc::EntryKind::link},
    {"tag without the attribute", attr::directory, tag::mountPoint, wc::EntryKind::link},
};

struct SourcesCase {
    const char *what;
    std::uint32_t listed; // the folder listing's attributes
    std::uint32_t opened; // the entry's own handle's
    std::uint32_t reparseTag;
    wc::EntryKind kind;
    bool inPlace = true; // the handle is the file the listing names, in its place (`openedInPlace`)
};

inline constexpr SourcesCase sourcesCases[] = {
    {"plain file by both", attr::archive, attr::archive, 0, wc::EntryKind::regularFile},
    {"folder by both", attr::directory, attr::directory, 0, wc::EntryKind::folder},
    {"folder link by both", attr::directory | attr::reparsePoint, attr::directory | attr::reparsePoint,
     tag::symbolicLink, wc::EntryKind::link},
    {"file link by both", attr::archive | attr::reparsePoint, attr::archive | attr::reparsePoint,
     tag::symbolicLink, wc::EntryKind::link},
    {"tag through the handle only", attr::directory, attr::directory, tag::mountPoint, wc::EntryKind::link},
    {"other attributes differ", attr::archive | attr::readOnly, attr::archive | attr::hidden, 0,
     wc::EntryKind::regularFile},
    {"listing says folder link, handle a folder (Wine, Unix link)", attr::directory | attr::reparsePoint,
     attr::directory, 0, wc::EntryKind::disputed},
    {"listing says file link, handle a file (Wine, Unix link)", attr::archive | attr::reparsePoint,
     attr::archive, 0, wc::EntryKind::disputed},
    {"handle says link, listing a folder", attr::directory, attr::directory | attr::reparsePoint,
     tag::mountPoint, wc::EntryKind::disputed},
    {"handle says link, listing a file", attr::archive, attr::archive | attr::reparsePoint, tag::symbolicLink,
     wc::EntryKind::disputed},
    {"listing says folder, handle a file", attr::directory, attr::archive, 0, wc::EntryKind::disputed},
    {"listing says file, handle a folder", attr::archive, attr::directory, 0, wc::EntryKind::disputed},
    {"a file whose handle lies elsewhere (Wine, Unix file link)", attr::archive, attr::archive, 0,
     wc::EntryKind::disputed, false},
    {"a folder whose handle lies elsewhere", attr::directory, attr::directory, 0, wc::EntryKind::disputed,
     false},
    {"a link whose handle lies elsewhere", attr::reparsePoint, attr::reparsePoint, tag::symbolicLink,
     wc::EntryKind::disputed, false},
};

struct PlacementCase {
    const char *what;
    wc::Placement placement;
    bool inPlace;
};

// Folders and names as a handle's own path writes them (below the volume's root).
inline constexpr wc::Placement inTemp{.listedId = 7,
                                      .openedId = 7,
                                      .folderVolume = 0x5A,
                                      .openedVolume = 0x5A,
                                      .folderPath = L"\\Users\\bob\\Temp",
                                      .openedPath = L"\\Users\\bob\\Temp\\old.tmp",
                                      .name = L"old.tmp",
                                      .listedName = L"old.tmp"};

inline constexpr wc::Placement inRoot = [] {
    wc::Placement placement = inTemp;
    placement.folderPath = L"\\";
    placement.openedPath = L"\\old.tmp";
    return placement;
}();

// The placement with the entry opened by `name`, listed as `listed`, its handle's path `path`.
constexpr wc::Placement named(wc::Placement placement, std::wstring_view name, std::wstring_view listed,
                              std::wstring_view path) {
    placement.name = name;
    placement.listedName = listed;
    placement.openedPath = path;
    return placement;
}

constexpr wc::Placement opened(const wc::Placement &placement, std::wstring_view path) {
    return named(placement, placement.name, placement.listedName, path);
}

constexpr wc::Placement ids(wc::Placement placement, std::uint64_t listed, std::uint64_t handle,
                            std::uint64_t handleVolume) {
    placement.listedId = listed;
    placement.openedId = handle;
    placement.openedVolume = handleVolume;
    return placement;
}

inline constexpr PlacementCase placementCases[] = {
    {"a file in its folder", inTemp, true},
    {"a file in the volume's root folder", inRoot, true},
    {"the listing names another file (the name changed hands between the open and the listing)",
     ids(inTemp, 7, 8, 0x5A), false},
    {"no file ID: 0 proves nothing", ids(inTemp, 0, 0, 0x5A), false},
    {"the same ID on another volume", ids(inTemp, 7, 7, 0x5B), false},
    {"the handle's path cannot be read", opened(inTemp, L""), false},
    {"Wine, a Unix link to a file in another folder (the listing gives the target's ID)",
     opened(inTemp, L"\\Users\\bob\\outside\\old.tmp"), false},
    {"Wine, a link to a folder whose name differs only in case",
     opened(inTemp, L"\\Users\\bob\\TEMP\\old.tmp"), false},
    {"Wine, a link to another name in the same folder", opened(inTemp, L"\\Users\\bob\\Temp\\plain.tmp"),
     false},
    {"Wine, a link to the same name in another case", opened(inTemp, L"\\Users\\bob\\Temp\\OLD.tmp"), false},
    {"a sibling folder that begins with the folder's name", opened(inTemp, L"\\Users\\bob\\Temp2\\old.tmp"),
     false},
    {"deeper below the folder", opened(inTemp, L"\\Users\\bob\\Temp\\sub\\old.tmp"), false},
    {"the folder itself", opened(inTemp, L"\\Users\\bob\\Temp"), false},
    {"a name ending in a dot, written without it",
     named(inTemp, L"trailing-dot.", L"trailing-dot.", L"\\Users\\bob\\Temp\\trailing-dot"), true},
    {"a name ending in a space, written without it",
     named(inTemp, L"trailing-space ", L"trailing-space ", L"\\Users\\bob\\Temp\\trailing-space"), true},
    {"a name beginning and ending in dots",
     named(inTemp, L"..dots..", L"..dots..", L"\\Users\\bob\\Temp\\..dots"), true},
    {"a name ending in a dot, written with it",
     named(inTemp, L"trailing-dot.", L"trailing-dot.", L"\\Users\\bob\\Temp\\trailing-dot."), true},
    {"only trailing dots and spaces are dropped", named(inTemp, L"a.b", L"a.b", L"\\Users\\bob\\Temp\\a"),
     false},
    {"a fixed name another case on the disk, the handle writing it as the disk does",
     named(inTemp, L"AppData", L"appdata", L"\\Users\\bob\\Temp\\appdata"), true},
    {"a fixed name another case on the disk, the handle writing it as it was opened",
     named(inTemp, L"AppData", L"appdata", L"\\Users\\bob\\Temp\\AppData"), true},
    {"a fixed name, the handle writing a third case",
     named(inTemp, L"AppData", L"appdata", L"\\Users\\bob\\Temp\\APPDATA"), false},
};

struct ErrorCase {
    std::uint32_t win32Error;
    int errorNumber;
};

inline constexpr ErrorCase errorCases[] = {
    {0, 0},          {2, ENOENT},     {3, ENOENT},   {5, EACCES},  {32, EBUSY},  {33, EBUSY},
    {1224, EBUSY},   {145, ENOTEMPTY}, {267, ENOTDIR}, {681, ELOOP}, {1920, ELOOP}, {1921, ELOOP},
    {303, ENOENT},   {1314, EACCES},  {31, EIO},     {87, EIO},
};

} // namespace vyn::test::windows_cleanup_cases
