#pragma once

// Cases of the Windows cleanup layer's decision functions, shared by the Linux test (tests/platform) and the
// test program cross-built for Windows and run under Wine. Links, junctions and the other reparse points
// are only reached here: Wine makes none.

#include "platform/windows_cleanup_rules.h"

#include <cerrno>
#include <cstdint>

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
    {"archived, read-only, hidden, system file", attr::archive | attr::readOnly | attr::hidden | attr::system, 0,
     wc::EntryKind::regularFile},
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
    {"cloud placeholder", attr::archive | attr::reparsePoint | attr::offline, tag::cloud, wc::EntryKind::link},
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
