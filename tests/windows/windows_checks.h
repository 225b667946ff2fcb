#pragma once

// The checks of the Windows test program (windows_program_test.exe): plain C++ with Qt that prints one line per
// failed check ("FAILED file:line: ..."), names what Wine cannot do ("WINE CANNOT: ...", never counted as passed)
// and counts both. A file of the program adds its groups of checks with VYN_WINDOWS_CHECK_GROUP; the program
// runs them after its own.

#include <QString>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace vyn::windows_checks {

inline int checks = 0;
inline int failures = 0;
inline int impossible = 0;

inline void check(bool ok, const char *what, const char *file, int line) {
    ++checks;
    if (!ok) {
        ++failures;
        const char *name = std::strrchr(file, '/');
        std::printf("FAILED %s:%d: %s\n", name ? name + 1 : file, line, what);
        std::fflush(stdout);
    }
}

#define CHECK(condition) ::vyn::windows_checks::check((condition), #condition, __FILE__, __LINE__)

// Prints two texts that should have been equal, after the failed check.
inline void showDifference(const QString &got, const QString &expected) {
    std::printf("    got:      %s\n    expected: %s\n", got.toUtf8().constData(), expected.toUtf8().constData());
    std::fflush(stdout);
}

#define CHECK_EQ(got, expected)                                                                              \
    do {                                                                                                     \
        const QString gotText = (got);                                                                       \
        const QString expectedText = (expected);                                                             \
        ::vyn::windows_checks::check(gotText == expectedText, #got " == " #expected, __FILE__, __LINE__);    \
        if (gotText != expectedText)                                                                         \
            ::vyn::windows_checks::showDifference(gotText, expectedText);                                    \
    } while (false)

inline void wineCannot(const QString &what) {
    ++impossible;
    std::printf("WINE CANNOT: %s\n", what.toUtf8().constData());
    std::fflush(stdout);
}

inline bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

struct Group {
    const char *name;
    void (*run)();
};

inline std::vector<Group> &registeredGroups() {
    static std::vector<Group> groups;
    return groups;
}

struct GroupRegistration {
    GroupRegistration(const char *name, void (*run)()) { registeredGroups().push_back({name, run}); }
};

inline void runGroup(const char *name, void (*run)()) {
    std::printf("- %s\n", name);
    std::fflush(stdout);
    run();
}

} // namespace vyn::windows_checks

#define VYN_WINDOWS_CHECK_GROUP(function)                                                                    \
    const ::vyn::windows_checks::GroupRegistration function##Registration { #function, function }
