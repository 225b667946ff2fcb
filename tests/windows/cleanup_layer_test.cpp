// The Windows cleanup file-system layer on a real tree: cross-built for MinGW-w64 and run under Wine (or on
// Windows). Plain C++: prints one line per failed check and exits non-zero when any failed.

#include "platform/windows_cleanup_core.h"
#include "windows/windows_cleanup_cases.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace wc = vyn::platform::windows_cleanup;
namespace cases = vyn::test::windows_cleanup_cases;
using namespace std::chrono_literals;

int checks = 0;
int failures = 0;

void check(bool ok, const char *what, int line) {
    ++checks;
    if (!ok) {
        ++failures;
        std::printf("FAILED line %d: %s\n", line, what);
    }
}

#define CHECK(condition) check((condition), #condition, __LINE__)

std::int64_t nowNanoseconds() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return wc::unixNanoseconds((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

// The tree is made with plain path calls in the long-path form; the layer then reads it through handles.
struct Tree {
    std::wstring root;

    std::wstring at(const std::wstring &relative) const { return wc::extendedPath(root + L"\\" + relative); }

    void folder(const std::wstring &relative) const {
        CHECK(CreateDirectoryW(at(relative).c_str(), nullptr) != 0);
    }

    void file(const std::wstring &relative, DWORD size, std::int64_t modified, DWORD attributes = 0) const {
        HANDLE handle = CreateFileW(at(relative).c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        CHECK(handle != INVALID_HANDLE_VALUE);
        if (handle == INVALID_HANDLE_VALUE)
            return;
        const std::string content(size, 'x');
        DWORD written = 0;
        CHECK(WriteFile(handle, content.data(), size, &written, nullptr) && written == size);
        const std::uint64_t time = wc::fileTimeOf(modified);
        FILETIME stamp{static_cast<DWORD>(time & 0xFFFFFFFFU), static_cast<DWORD>(time >> 32)};
        CHECK(SetFileTime(handle, nullptr, nullptr, &stamp) != 0);
        CloseHandle(handle);
        if (attributes != 0)
            CHECK(SetFileAttributesW(at(relative).c_str(), attributes) != 0);
    }

    bool exists(const std::wstring &relative) const {
        return GetFileAttributesW(at(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
};

// Holds an opened folder of the layer for one scope.
struct Folder {
    wc::NativeHandle handle = INVALID_HANDLE_VALUE;
    int error = 0;
    Folder(const std::wstring &path) { error = wc::openFolderPath(path, handle); }
    Folder(wc::NativeHandle parent, const std::wstring &name) { error = wc::openChildFolder(parent, name, handle); }
    ~Folder() { wc::closeFolder(handle); }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
};

std::vector<std::wstring> sorted(std::vector<std::wstring> names) {
    std::sort(names.begin(), names.end());
    return names;
}

void decisionCases() {
    for (const cases::KindCase &entry : cases::kindCases)
        check(wc::entryKind(entry.attributes, entry.reparseTag) == entry.kind, entry.what, __LINE__);
    for (const cases::SourcesCase &entry : cases::sourcesCases)
        check(wc::entryKindBySources(entry.listed, entry.opened, entry.reparseTag, entry.inPlace) ==
                  entry.kind,
              entry.what, __LINE__);
    for (const cases::PlacementCase &entry : cases::placementCases)
        check(wc::openedInPlace(entry.placement) == entry.inPlace, entry.what, __LINE__);
    for (const cases::ErrorCase &entry : cases::errorCases)
        CHECK(wc::errorNumber(entry.win32Error) == entry.errorNumber);
}

std::int64_t ago(std::int64_t now, std::chrono::nanoseconds age) {
    return now - age.count();
}

void listingStatusAndNames(const Tree &tree, std::int64_t now) {
    const std::wstring accented = L"S\u00f3 leitura \u00e7\u00e3o.tmp";
    const std::wstring wide = L"\u65e5\u672c\u8a9e \U0001F600.log";
    tree.folder(L"list");
    tree.file(L"list\\old.tmp", 100, now - std::chrono::nanoseconds(48h).count());
    tree.file(L"list\\new.tmp", 10, now - std::chrono::nanoseconds(1h).count());
    tree.file(L"list\\future.tmp", 40, now + std::chrono::nanoseconds(1h).count());
    tree.file(L"list\\" + accented, 7, now - std::chrono::nanoseconds(48h).count());
    tree.file(L"list\\" + wide, 9, now - std::chrono::nanoseconds(48h).count());
    tree.folder(L"list\\pasta");

    Folder root(tree.root);
    CHECK(root.error == 0);
    Folder list(root.handle, L"list");
    CHECK(list.error == 0);
    std::vector<std::wstring> names;
    CHECK(wc::listFolder(list.handle, names) == 0);
    CHECK(sorted(names) == sorted({L"old.tmp", L"new.tmp", L"future.tmp", accented, wide, L"pasta"}));
    // A second listing of the same handle starts from the first entry again.
    std::vector<std::wstring> again;
    CHECK(wc::listFolder(list.handle, again) == 0 && sorted(again) == sorted(names));

    wc::EntryInfo folderInfo;
    CHECK(wc::folderStatus(list.handle, folderInfo) == 0);
    CHECK(folderInfo.kind == wc::EntryKind::folder);
    const struct {
        std::wstring name;
        std::int64_t size;
        std::int64_t modified;
    } expected[] = {{L"old.tmp", 100, now - std::chrono::nanoseconds(48h).count()},
                    {L"new.tmp", 10, now - std::chrono::nanoseconds(1h).count()},
                    {L"future.tmp", 40, now + std::chrono::nanoseconds(1h).count()},
                    {accented, 7, now - std::chrono::nanoseconds(48h).count()},
                    {wide, 9, now - std::chrono::nanoseconds(48h).count()}};
    for (const auto &file : expected) {
        wc::EntryInfo info;
        // Names reach the layer back through their byte form, as the seam hands them over.
        std::wstring back;
        CHECK(wc::fromWtf8(wc::toWtf8(file.name), back) && back == file.name);
        CHECK(wc::entryStatus(list.handle, back, info) == 0);
        CHECK(info.kind == wc::EntryKind::regularFile);
        CHECK(info.size == file.size);
        CHECK(info.modified / 100 == file.modified / 100);
        CHECK(info.volume == folderInfo.volume); // the same volume as the folder: never taken for a mount
    }
    wc::EntryInfo sub;
    CHECK(wc::entryStatus(list.handle, L"pasta", sub) == 0 && sub.kind == wc::EntryKind::folder);
    CHECK(sub.volume == folderInfo.volume);
    wc::EntryInfo missing;
    CHECK(wc::entryStatus(list.handle, L"missing.tmp", missing) == ENOENT);
    CHECK(wc::entryStatus(list.handle, L"pasta\\..\\old.tmp", missing) != 0); // one component only
    CHECK(wc::entryStatus(list.handle, L"..", missing) != 0);
    wc::NativeHandle notAFolder = INVALID_HANDLE_VALUE;
    CHECK(wc::openChildFolder(list.handle, L"old.tmp", notAFolder) == ENOTDIR);
    CHECK(notAFolder == INVALID_HANDLE_VALUE);

    // A delete judges the age through its own handle: files modified at or after the cut-off stay.
    const std::int64_t cutoff = ago(now, 24h);
    CHECK(wc::removeFile(list.handle, L"new.tmp", cutoff) == EAGAIN);
    CHECK(wc::removeFile(list.handle, L"future.tmp", cutoff) == EAGAIN);
    CHECK(tree.exists(L"list\\new.tmp") && tree.exists(L"list\\future.tmp"));
    CHECK(wc::removeFile(list.handle, L"old.tmp", ago(now, 48h)) == EAGAIN); // the very cut-off
    CHECK(wc::removeFile(list.handle, L"old.tmp", cutoff) == 0);
    CHECK(!tree.exists(L"list\\old.tmp"));
    CHECK(wc::removeFile(list.handle, accented, cutoff) == 0);
    CHECK(wc::removeFile(list.handle, wide, cutoff) == 0);
    CHECK(!tree.exists(L"list\\" + wide));
    CHECK(wc::removeFile(list.handle, L"pasta", cutoff) == EISDIR);
    CHECK(tree.exists(L"list\\pasta"));
    CHECK(wc::removeFile(list.handle, L"old.tmp", cutoff) == ENOENT);
}

void readOnlyAndInUse(const Tree &tree, std::int64_t now) {
    const std::int64_t old = now - std::chrono::nanoseconds(48h).count();
    tree.folder(L"busy");
    tree.file(L"busy\\read-only.tmp", 5, old, FILE_ATTRIBUTE_READONLY);
    tree.file(L"busy\\in-use.tmp", 5, old);
    tree.file(L"busy\\shared.tmp", 5, old);
    Folder root(tree.root);
    Folder busy(root.handle, L"busy");
    CHECK(busy.error == 0);

    const std::int64_t cutoff = ago(now, 24h);
    CHECK(wc::removeFile(busy.handle, L"read-only.tmp", cutoff) == EACCES);
    CHECK(tree.exists(L"busy\\read-only.tmp"));

    // Opened by another program without delete sharing: in use, left in place; once closed it goes.
    HANDLE holder = CreateFileW(tree.at(L"busy\\in-use.tmp").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(holder != INVALID_HANDLE_VALUE);
    wc::EntryInfo info;
    CHECK(wc::entryStatus(busy.handle, L"in-use.tmp", info) == 0 && info.size == 5); // still measured
    CHECK(wc::removeFile(busy.handle, L"in-use.tmp", cutoff) == EBUSY);
    CHECK(tree.exists(L"busy\\in-use.tmp"));
    CloseHandle(holder);
    CHECK(wc::removeFile(busy.handle, L"in-use.tmp", cutoff) == 0);

    // Held open for writing with delete sharing (as Node, Java NIO and many loggers open their files): in
    // use, so that program's later writes are not lost; once closed it goes.
    tree.file(L"busy\\written.tmp", 5, old);
    HANDLE writer = CreateFileW(tree.at(L"busy\\written.tmp").c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(writer != INVALID_HANDLE_VALUE);
    CHECK(wc::removeFile(busy.handle, L"written.tmp", cutoff) == EBUSY);
    CHECK(tree.exists(L"busy\\written.tmp"));
    CloseHandle(writer);
    CHECK(wc::removeFile(busy.handle, L"written.tmp", cutoff) == 0);

    // Held open for reading with delete sharing: the delete goes through.
    HANDLE sharing = CreateFileW(tree.at(L"busy\\shared.tmp").c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(wc::removeFile(busy.handle, L"shared.tmp", cutoff) == 0);
    CloseHandle(sharing);
    CHECK(!tree.exists(L"busy\\shared.tmp"));
    SetFileAttributesW(tree.at(L"busy\\read-only.tmp").c_str(), FILE_ATTRIBUTE_NORMAL);
}

void nestedEmptyFolders(const Tree &tree) {
    tree.folder(L"nested");
    tree.folder(L"nested\\a");
    tree.folder(L"nested\\a\\b");
    tree.folder(L"nested\\a\\b\\c");
    Folder root(tree.root);
    Folder nested(root.handle, L"nested");
    CHECK(wc::removeEmptyFolder(nested.handle, L"a") == ENOTEMPTY);
    {
        Folder a(nested.handle, L"a");
        {
            Folder b(a.handle, L"b");
            std::vector<std::wstring> names;
            CHECK(wc::listFolder(b.handle, names) == 0 && names == std::vector<std::wstring>{L"c"});
            CHECK(wc::removeEmptyFolder(b.handle, L"c") == 0);
            CHECK(wc::listFolder(b.handle, names) == 0 && names.empty());
        }
        CHECK(wc::removeEmptyFolder(a.handle, L"b") == 0);
    }
    CHECK(wc::removeEmptyFolder(nested.handle, L"a") == 0);
    CHECK(!tree.exists(L"nested\\a"));
    tree.file(L"nested\\file.tmp", 1, nowNanoseconds());
    CHECK(wc::removeEmptyFolder(nested.handle, L"file.tmp") != 0);
    CHECK(tree.exists(L"nested\\file.tmp"));
}

void longPaths(const Tree &tree, std::int64_t now) {
    const std::wstring part(60, L'p');
    std::wstring relative = L"long";
    tree.folder(relative);
    for (int level = 0; level < 5; ++level) {
        relative += L"\\" + part + std::to_wstring(level);
        tree.folder(relative);
    }
    tree.file(relative + L"\\old.tmp", 3, now - std::chrono::nanoseconds(48h).count());
    const std::wstring full = tree.root + L"\\" + relative;
    CHECK(full.size() > 300);

    // Reached one name at a time from the root, and straight from the long absolute path.
    Folder root(tree.root);
    std::vector<wc::NativeHandle> chain{root.handle};
    Folder first(root.handle, L"long");
    CHECK(first.error == 0);
    chain.push_back(first.handle);
    std::vector<wc::NativeHandle> opened;
    for (int level = 0; level < 5; ++level) {
        wc::NativeHandle next = INVALID_HANDLE_VALUE;
        CHECK(wc::openChildFolder(chain.back(), part + std::to_wstring(level), next) == 0);
        chain.push_back(next);
        opened.push_back(next);
    }
    wc::EntryInfo info;
    CHECK(wc::entryStatus(chain.back(), L"old.tmp", info) == 0 && info.size == 3);
    Folder direct(full);
    CHECK(direct.error == 0);
    std::vector<std::wstring> names;
    CHECK(wc::listFolder(direct.handle, names) == 0 && names == std::vector<std::wstring>{L"old.tmp"});
    CHECK(wc::removeFile(chain.back(), L"old.tmp", ago(now, 24h)) == 0);
    CHECK(!tree.exists(relative + L"\\old.tmp"));
    for (int level = 4; level >= 0; --level) {
        wc::closeFolder(opened.back());
        opened.pop_back();
        chain.pop_back();
        if (level == 4)
            wc::closeFolder(direct.handle), direct.handle = INVALID_HANDLE_VALUE;
        CHECK(wc::removeEmptyFolder(chain.back(), part + std::to_wstring(level)) == 0);
    }
    CHECK(!tree.exists(L"long\\" + part + L"0"));
}

// What a walk of the cleanup's kind did: old regular files deleted, entries it would not trust counted.
struct WalkCount {
    int deleted = 0;
    int skipped = 0;
};

// Walks an opened folder as the safe cleanup does through the layer: a regular file older than `cutoff` is
// deleted, a folder is entered, a disputed entry is counted as skipped, a link and anything else is passed
// over.
void walkAndDelete(wc::NativeHandle folder, std::int64_t cutoff, WalkCount &count) {
    std::vector<std::wstring> names;
    if (wc::listFolder(folder, names) != 0)
        return;
    for (const std::wstring &name : names) {
        wc::EntryInfo info;
        if (wc::entryStatus(folder, name, info) != 0)
            continue;
        if (info.kind == wc::EntryKind::disputed) {
            ++count.skipped;
        } else if (info.kind == wc::EntryKind::regularFile && info.modified < cutoff) {
            if (wc::removeFile(folder, name, cutoff) == 0)
                ++count.deleted;
            else
                ++count.skipped;
        } else if (info.kind == wc::EntryKind::folder) {
            Folder child(folder, name);
            if (child.error == 0)
                walkAndDelete(child.handle, cutoff, count);
        }
    }
}

// Unix symbolic links planted by the script in a category folder (VYN_LINK_FIXTURE names the fixture's
// folder): "category\\folder-link" to the folder "outside" with old files, "category\\file-link" to an old
// file there. Wine lists the folder link as a reparse point and the file link as a plain file, and a handle
// follows both; the layer must neither enter nor delete through them, and the walk counts both as skipped.
void unixLinks(std::int64_t now) {
    wchar_t fixture[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableW(L"VYN_LINK_FIXTURE", fixture, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) {
        check(false, "VYN_LINK_FIXTURE names the link fixture", __LINE__);
        return;
    }
    const Tree place{std::wstring(fixture, length)};
    CHECK(place.exists(L"outside\\old-outside.tmp") && place.exists(L"outside\\inner\\old-inner.tmp"));
    CHECK(place.exists(L"category\\old-inside.tmp"));
    Folder root(place.root);
    CHECK(root.error == 0);
    Folder category(root.handle, L"category");
    CHECK(category.error == 0);

    // Each is refused by the call made for its kind with ELOOP, and by the other calls one way or another.
    for (const bool folderLink : {true, false}) {
        const wchar_t *link = folderLink ? L"folder-link" : L"file-link";
        wc::EntryInfo info;
        CHECK(wc::entryStatus(category.handle, link, info) == 0 && info.kind == wc::EntryKind::disputed);
        wc::NativeHandle through = INVALID_HANDLE_VALUE;
        const int opened = wc::openChildFolder(category.handle, link, through);
        CHECK(folderLink ? opened == ELOOP : opened != 0);
        CHECK(through == INVALID_HANDLE_VALUE);
        wc::closeFolder(through);
        const int removed = wc::removeFile(category.handle, link, ago(now, 24h));
        CHECK(folderLink ? removed != 0 : removed == ELOOP);
        const int removedFolder = wc::removeEmptyFolder(category.handle, link);
        CHECK(folderLink ? removedFolder == ELOOP : removedFolder != 0);
    }

    WalkCount count;
    walkAndDelete(category.handle, now - std::chrono::nanoseconds(24h).count(), count);
    CHECK(count.deleted == 1); // old-inside.tmp
    CHECK(count.skipped == 2); // the two links
    CHECK(!place.exists(L"category\\old-inside.tmp"));
    CHECK(place.exists(L"outside\\old-outside.tmp"));
    CHECK(place.exists(L"outside\\inner\\old-inner.tmp"));
    CHECK(place.exists(L"category\\folder-link") && place.exists(L"category\\file-link"));
}

// Another program writes a fresh file beside an old one and renames it over the old one's name after the walk
// read the old file: the delete, judging through its own handle, leaves the fresh file; an old file beside it
// still goes.
void aFreshFileInTheOldOnesPlace(const Tree &tree, std::int64_t now) {
    tree.folder(L"swap");
    tree.file(L"swap\\swap.tmp", 10, ago(now, 48h));
    tree.file(L"swap\\kept-old.tmp", 10, ago(now, 48h));
    Folder root(tree.root);
    Folder swap(root.handle, L"swap");
    CHECK(swap.error == 0);
    wc::EntryInfo walked;
    CHECK(wc::entryStatus(swap.handle, L"swap.tmp", walked) == 0 &&
          walked.kind == wc::EntryKind::regularFile);
    CHECK(walked.modified < ago(now, 24h));

    tree.file(L"swap\\swap.new", 3, ago(now, 5min));
    CHECK(MoveFileExW(tree.at(L"swap\\swap.new").c_str(), tree.at(L"swap\\swap.tmp").c_str(),
                      MOVEFILE_REPLACE_EXISTING) != 0);
    CHECK(wc::removeFile(swap.handle, L"swap.tmp", ago(now, 24h)) == EAGAIN);
    wc::EntryInfo replaced;
    CHECK(wc::entryStatus(swap.handle, L"swap.tmp", replaced) == 0 && replaced.size == 3);
    CHECK(wc::removeFile(swap.handle, L"kept-old.tmp", ago(now, 24h)) == 0);
    CHECK(!tree.exists(L"swap\\kept-old.tmp"));
}

// The fixture's folder "Cat" holds a Unix link "victim.tmp" to "../CAT/victim.tmp", an old file in a folder
// whose name differs only in case, beside a plain old file and old files whose names end in a dot or a space
// made from outside Wine. Names that Win32 makes only through "\\?\" paths ("..dots..", "trailing-dot.",
// "trailing-space ") are added here. The link is disputed and left with its target; every other old file is
// deleted, however the handle's own path writes its name.
void caseVariantLinkAndOddNames(std::int64_t now) {
    wchar_t fixture[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableW(L"VYN_LINK_FIXTURE", fixture, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) {
        check(false, "VYN_LINK_FIXTURE names the link fixture", __LINE__);
        return;
    }
    const Tree place{std::wstring(fixture, length)};
    CHECK(place.exists(L"CAT\\victim.tmp") && place.exists(L"Cat\\plain-old.tmp"));
    const wchar_t *odd[] = {L"..dots..", L"trailing-dot.", L"trailing-space "};
    for (const wchar_t *name : odd)
        place.file(std::wstring(L"Cat\\") + name, 4, ago(now, 48h));
    Folder root(place.root);
    Folder cat(root.handle, L"Cat");
    CHECK(cat.error == 0);
    std::vector<std::wstring> names;
    CHECK(wc::listFolder(cat.handle, names) == 0 && names.size() == 7);

    wc::EntryInfo info;
    CHECK(wc::entryStatus(cat.handle, L"victim.tmp", info) == 0 && info.kind == wc::EntryKind::disputed);
    CHECK(wc::removeFile(cat.handle, L"victim.tmp", ago(now, 24h)) == ELOOP);
    for (const wchar_t *name : odd)
        check(wc::entryStatus(cat.handle, name, info) == 0 && info.kind == wc::EntryKind::regularFile,
              "an old file whose name ends in a dot or a space is a regular file", __LINE__);

    WalkCount count;
    walkAndDelete(cat.handle, ago(now, 24h), count);
    CHECK(count.deleted == 6); // plain-old.tmp, the three above and the two made from outside
    CHECK(count.skipped == 1); // the link
    CHECK(place.exists(L"CAT\\victim.tmp"));
    CHECK(place.exists(L"Cat\\victim.tmp"));
    CHECK(!place.exists(L"Cat\\plain-old.tmp"));
    std::vector<std::wstring> left;
    CHECK(wc::listFolder(cat.handle, left) == 0 && left == std::vector<std::wstring>{L"victim.tmp"});
}

// A file copied in with CopyFileW keeps its source's last write time; its change time is what tells that it
// arrived a moment ago, and the delete judges both. Judged against the real time here: the tree's clock lies
// 60 days ahead of it.
void aCopiedFileIsNotOld(const Tree &tree, std::int64_t realNow) {
    tree.folder(L"copy");
    tree.file(L"copy\\source.tmp", 10, ago(realNow, 48h));
    CHECK(CopyFileW(tree.at(L"copy\\source.tmp").c_str(), tree.at(L"copy\\copied.tmp").c_str(), TRUE) != 0);
    Folder root(tree.root);
    Folder copy(root.handle, L"copy");
    wc::EntryInfo info;
    CHECK(wc::entryStatus(copy.handle, L"copied.tmp", info) == 0);
    std::printf("note: CopyFileW copy: last write %lld s ago, change time %lld s ago\n",
                static_cast<long long>((realNow - info.modified) / 1000000000),
                static_cast<long long>((realNow - info.changed) / 1000000000));
    CHECK(info.modified < ago(realNow, 24h));
    CHECK(info.changed > ago(realNow, 1h));
    CHECK(wc::removeFile(copy.handle, L"copied.tmp", ago(realNow, 1h)) == EAGAIN);
    CHECK(tree.exists(L"copy\\copied.tmp"));
}

// A held folder cannot be moved; one whose unheld parent was moved away is no longer where it was opened,
// and nothing is looked at or deleted in it.
void movedFolders(const Tree &tree, std::int64_t now) {
    tree.folder(L"outer");
    tree.folder(L"outer\\held");
    tree.file(L"outer\\held\\old.tmp", 5, ago(now, 48h));
    {
        Folder outer(tree.root + L"\\outer");
        Folder held(outer.handle, L"held");
        CHECK(held.error == 0);
        CHECK(MoveFileW(tree.at(L"outer\\held").c_str(), tree.at(L"held-away").c_str()) == 0);
        CHECK(tree.exists(L"outer\\held\\old.tmp"));
    }
    Folder held(tree.root + L"\\outer\\held");
    CHECK(held.error == 0);
    if (MoveFileW(tree.at(L"outer").c_str(), tree.at(L"outer-away").c_str()) == 0) {
        std::printf("note: the parent of a held folder cannot be moved either (error %lu)\n", GetLastError());
        return;
    }
    // Windows names a handle by its current path, and the layer answers ENOLINK; Wine keeps the path the
    // handle was opened by, which no longer leads anywhere. Either way nothing is deleted.
    wc::EntryInfo info;
    const int looked = wc::entryStatus(held.handle, L"old.tmp", info);
    const int removed = wc::removeFile(held.handle, L"old.tmp", ago(now, 24h));
    std::printf("note: in a folder whose parent moved away: look %d, delete %d (ENOLINK is %d)\n", looked, removed,
                ENOLINK);
    CHECK(removed != 0);
    CHECK(tree.exists(L"outer-away\\held\\old.tmp"));
}

// A folder with a long name has a short (8.3) form; the long form of either path is the long path.
void shortNames(const Tree &tree) {
    const std::wstring name = L"Temp folder with a long name";
    tree.folder(name);
    const std::wstring full = tree.root + L"\\" + name;
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetShortPathNameW(full.c_str(), buffer, MAX_PATH + 1);
    CHECK(length > 0 && length <= MAX_PATH);
    const std::wstring shortForm(buffer, length);
    CHECK(shortForm != full && shortForm.find(L'~') != std::wstring::npos);
    std::wstring fromShort;
    std::wstring fromLong;
    CHECK(wc::longPathName(shortForm, fromShort) == 0);
    CHECK(wc::longPathName(full, fromLong) == 0);
    CHECK(fromShort == fromLong && fromShort.ends_with(L"\\" + name));
    std::wstring missing;
    CHECK(wc::longPathName(full + L"\\missing", missing) == ENOENT && missing.empty());
}

void removeTree(const std::wstring &path) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = path + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(child);
            } else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

} // namespace

int main() {
    decisionCases();

    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) {
        std::printf("FAILED: no temporary folder\n");
        return 1;
    }
    Tree tree;
    tree.root = std::wstring(temp, length) + L"vyn-cleanup-layer-" + std::to_wstring(GetCurrentProcessId());
    if (tree.root.back() == L'\\')
        tree.root.pop_back();
    removeTree(wc::extendedPath(tree.root));
    if (!CreateDirectoryW(wc::extendedPath(tree.root).c_str(), nullptr)) {
        std::printf("FAILED: cannot make the test folder\n");
        return 1;
    }

    // The system sets a file's change time to the real time whatever time is written as its last write: the
    // tree's clock lies 60 days ahead, so that every file made here was last changed long before it.
    const std::int64_t realNow = nowNanoseconds();
    const std::int64_t now = realNow + std::chrono::nanoseconds(std::chrono::hours(60 * 24)).count();
    listingStatusAndNames(tree, now);
    readOnlyAndInUse(tree, now);
    nestedEmptyFolders(tree);
    longPaths(tree, now);
    aFreshFileInTheOldOnesPlace(tree, now);
    shortNames(tree);
    aCopiedFileIsNotOld(tree, realNow);
    movedFolders(tree, now);
    unixLinks(now);
    caseVariantLinkAndOddNames(now);

    removeTree(wc::extendedPath(tree.root));
    std::printf("cleanup layer: %d of %d checks failed\n", failures, checks);
    return failures == 0 ? 0 : 1;
}
