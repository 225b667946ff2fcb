#include "platform/windows_cleanup_rules.h"

#include "windows/windows_cleanup_cases.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

namespace wc = vyn::platform::windows_cleanup;
namespace cases = vyn::test::windows_cleanup_cases;

TEST(WindowsCleanupRules, EveryReparsePointIsALinkWhateverItsTag) {
    for (const cases::KindCase &entry : cases::kindCases)
        EXPECT_EQ(wc::entryKind(entry.attributes, entry.reparseTag), entry.kind) << entry.what;
    // Any single reparse tag, with or without the folder bit, is rejected.
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        const std::uint32_t tag = 1U << bit;
        EXPECT_EQ(wc::entryKind(wc::attribute::normal, tag), wc::EntryKind::link) << tag;
        EXPECT_EQ(wc::entryKind(wc::attribute::directory | wc::attribute::reparsePoint, tag), wc::EntryKind::link);
    }
}

// The listing and the handle must agree on a link and on a folder, and the handle must lie where the name
// is: either one alone saying reparse point, the two disagreeing on a folder either way, or a handle that
// followed the name elsewhere makes the entry disputed.
TEST(WindowsCleanupRules, AnEntryIsTrustedOnlyWhenListingAndHandleAgree) {
    for (const cases::SourcesCase &entry : cases::sourcesCases)
        EXPECT_EQ(wc::entryKindBySources(entry.listed, entry.opened, entry.reparseTag, entry.inPlace),
                  entry.kind)
            << entry.what;
    // One source alone setting either decisive bit, whatever the other bits: disputed.
    for (const std::uint32_t decisive : {wc::attribute::reparsePoint, wc::attribute::directory})
        for (const std::uint32_t others :
             {0U, wc::attribute::archive, wc::attribute::hidden | wc::attribute::system})
            for (const bool listedHasIt : {false, true}) {
                const std::uint32_t with = others | decisive;
                EXPECT_EQ(listedHasIt ? wc::entryKindBySources(with, others, 0, true)
                                      : wc::entryKindBySources(others, with, 0, true),
                          wc::EntryKind::disputed)
                    << decisive << " " << others << " " << listedHasIt;
            }
}

// A handle is the entry only as the very file the listing names (the same file ID on the same volume) where
// the name is: its own path exactly the folder handle's path and the entry's name, the last part also in the
// form Windows paths give a name ending in dots or spaces. Under Wine the listing gives a Unix link its
// target's ID, so the path is what catches a link to elsewhere, a case-variant folder included.
TEST(WindowsCleanupRules, AHandleIsInPlaceOnlyAsTheFileTheListingNamesWhereTheNameIs) {
    for (const cases::PlacementCase &entry : cases::placementCases)
        EXPECT_EQ(wc::openedInPlace(entry.placement), entry.inPlace) << entry.what;
}

TEST(WindowsCleanupRules, SystemErrorsBecomeTheSeamsErrorNumbers) {
    for (const cases::ErrorCase &entry : cases::errorCases)
        EXPECT_EQ(wc::errorNumber(entry.win32Error), entry.errorNumber) << entry.win32Error;
}

TEST(WindowsCleanupRules, FileTimesConvertBothWaysAroundTheUnixEpoch) {
    EXPECT_EQ(wc::unixNanoseconds(116444736000000000ULL), 0);
    EXPECT_EQ(wc::unixNanoseconds(116444736000000001ULL), 100);
    // 1601 and the far future lie outside 64 bits of nanoseconds: clamped, never wrapped.
    EXPECT_EQ(wc::unixNanoseconds(0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(wc::unixNanoseconds(~0ULL), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(wc::unixNanoseconds(0x7FFFFFFFFFFFFFFFULL), std::numeric_limits<std::int64_t>::max());
    EXPECT_LT(wc::unixNanoseconds(1), 0);
    for (const std::int64_t ns : {0LL, 100LL, -100LL, 1700000000LL * 1000000000LL, -5000000000LL})
        EXPECT_EQ(wc::unixNanoseconds(wc::fileTimeOf(ns)), ns);
    EXPECT_EQ(wc::unixNanoseconds(wc::fileTimeOf(-150)), -200); // rounded down
}

TEST(WindowsCleanupRules, OnlyOneComponentIsAPlainName) {
    for (const wchar_t *name : {L"a", L"Cache", L"...", L"a b.txt", L"caf\u00e9"})
        EXPECT_TRUE(wc::isPlainName(name));
    for (const std::wstring &name : {std::wstring(), std::wstring(L"."), std::wstring(L".."), std::wstring(L"a\\b"),
                                    std::wstring(L"a/b"), std::wstring(L"\\"), std::wstring(L"a\0b", 3)})
        EXPECT_FALSE(wc::isPlainName(name));
}

TEST(WindowsCleanupRules, AbsolutePathsGetTheLongPathForm) {
    EXPECT_EQ(wc::extendedPath(L"C:\\Users\\bob"), L"\\\\?\\C:\\Users\\bob");
    EXPECT_EQ(wc::extendedPath(L"c:/Users/bob"), L"\\\\?\\c:\\Users\\bob");
    EXPECT_EQ(wc::extendedPath(L"\\\\server\\share\\bob"), L"\\\\?\\UNC\\server\\share\\bob");
    EXPECT_EQ(wc::extendedPath(L"\\\\?\\C:\\x"), L"\\\\?\\C:\\x");
    EXPECT_EQ(wc::extendedPath(L"\\\\?\\C:\\x/"), L"\\\\?\\C:\\x/"); // already extended: unchanged
    EXPECT_EQ(wc::extendedPath(L"\\\\.\\pipe/x"), L"\\\\.\\pipe/x");
    EXPECT_EQ(wc::extendedPath(L"//?/C:/x"), L"\\\\?\\C:\\x");
    EXPECT_EQ(wc::extendedPath(L"relative\\x"), L"relative\\x");
    EXPECT_EQ(wc::extendedPath(L"C:relative"), L"C:relative");
}

TEST(WindowsCleanupRules, NamesRoundTripThroughTheirOneByteForm) {
    const std::wstring names[] = {
        L"plain.txt",
        L"S\u00f3 leitura \u65e5\u672c",
        std::wstring{L'a', static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)}, // a pair
        std::wstring{L'x', static_cast<wchar_t>(0xD800)},                               // lone high
        std::wstring{static_cast<wchar_t>(0xDC00), L'y'},                               // lone low
        std::wstring{static_cast<wchar_t>(0xDC00), static_cast<wchar_t>(0xD800)},       // reversed pair
    };
    for (const std::wstring &name : names) {
        std::wstring back;
        ASSERT_TRUE(wc::fromWtf8(wc::toWtf8(name), back));
        EXPECT_EQ(back, name);
    }
    EXPECT_EQ(wc::toWtf8(names[2]), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(wc::toWtf8(names[3]), "x\xED\xA0\x80");
    std::wstring out;
    for (const char *invalid : {"\xFF", "\xC0\xAF", "\xE0\x80\x80", "\xF4\x90\x80\x80", "a\xC3",
                                "\xED\xA0\xBD\xED\xB8\x80" /* a pair as two surrogates */})
        EXPECT_FALSE(wc::fromWtf8(invalid, out)) << invalid;
}

} // namespace
