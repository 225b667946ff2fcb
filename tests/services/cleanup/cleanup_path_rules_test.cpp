#include "services/cleanup/cleanup_path_rules.h"

#include <gtest/gtest.h>

namespace vyn::cleanup_paths {
namespace {

constexpr PathStyle windows = PathStyle::windows;
constexpr PathStyle posix = PathStyle::posix;
const QString windowsCwd = QStringLiteral("C:\\Work");
const QString posixCwd = QStringLiteral("/work");

TEST(CleanupPathRules, JoinDropsEmptyPartsAndKeepsDoubledSeparators) {
    EXPECT_EQ(joinPath({QStringLiteral("C:\\Users\\bob"), QString(), QStringLiteral("AppData")}, windows),
              QStringLiteral("C:\\Users\\bob\\AppData"));
    EXPECT_EQ(joinPath({QStringLiteral("C:\\Users\\bob\\"), QStringLiteral("AppData")}, windows),
              QStringLiteral("C:\\Users\\bob\\\\AppData"));
    EXPECT_EQ(joinPath({QStringLiteral("/home/bob"), QStringLiteral("AppData")}, posix),
              QStringLiteral("/home/bob/AppData"));
    EXPECT_EQ(joinPath({}, windows), QString());
}

TEST(CleanupPathRules, NormalizeMakesAbsoluteUnifiesSeparatorsAndCase) {
    const struct {
        const char *path;
        PathStyle style;
        const char *normalized;
    } cases[] = {
        {"C:/Users/Bob/AppData/Local/", windows, "c:\\users\\bob\\appdata\\local"},
        {"C:\\Users\\Bob\\\\", windows, "c:\\users\\bob"},
        {"C:\\", windows, "c:"},
        {"Temp", windows, "c:\\work\\temp"},
        {"\\Temp", windows, "c:\\temp"},
        {"\\\\Server\\Share\\Bob", windows, "\\\\server\\share\\bob"},
        {"", windows, ""},
        {"/home/Bob/AppData//", posix, "/home/Bob/AppData"},
        {"Temp", posix, "/work/Temp"},
        {"/", posix, ""},
        {"", posix, ""},
    };
    for (const auto &c : cases) {
        const QString cwd = c.style == windows ? windowsCwd : posixCwd;
        EXPECT_EQ(normalizePath(QString::fromLatin1(c.path), c.style, cwd), QString::fromLatin1(c.normalized))
            << c.path;
    }
    EXPECT_FALSE(samePath(QString(), QString(), windows, windowsCwd));
    EXPECT_TRUE(samePath(QStringLiteral("c:/temp/"), QStringLiteral("C:\\TEMP"), windows, windowsCwd));
    EXPECT_FALSE(samePath(QStringLiteral("/home/bob"), QStringLiteral("/home/Bob"), posix, posixCwd));
}

TEST(CleanupPathRules, SafeAbsoluteRootNeedsAFolderBelowADriveOrShare) {
    const struct {
        const char *path;
        PathStyle style;
        bool safe;
    } cases[] = {
        {"", windows, false},
        {"C:", windows, false},
        {"C:\\", windows, false},
        {"C:/", windows, false},
        {"C:\\\\", windows, false},
        {"C:\\Users", windows, true},
        {"c:/Users/bob", windows, true},
        {"Users\\bob", windows, false},
        {"\\Users\\bob", windows, false},
        {"1:\\Users", windows, false},
        {"\\\\server\\share", windows, false},
        {"\\\\server\\share\\", windows, false},
        {"\\\\server\\share\\bob", windows, true},
        {"//server/share/bob", windows, false},
        {"", posix, false},
        {"/", posix, false},
        {"//", posix, false},
        {"/home", posix, true},
        {"home/bob", posix, false},
    };
    for (const auto &c : cases) {
        const QString cwd = c.style == windows ? windowsCwd : posixCwd;
        EXPECT_EQ(isSafeAbsoluteRoot(QString::fromLatin1(c.path), c.style, cwd), c.safe) << c.path;
    }
}

TEST(CleanupPathRules, InsideNeedsTheSeparatorAfterTheRoot) {
    const QString root = QStringLiteral("c:\\users\\bob\\appdata\\local\\temp");
    EXPECT_TRUE(isInside(root + QStringLiteral("\\a.tmp"), root, windows));
    EXPECT_TRUE(isInside(root + QStringLiteral("\\sub\\a.tmp"), root, windows));
    EXPECT_FALSE(isInside(root, root, windows));
    EXPECT_FALSE(isInside(QStringLiteral("c:\\users\\bob\\appdata\\local\\temp2\\a.tmp"), root, windows));
    EXPECT_FALSE(isInside(QStringLiteral("c:\\users\\bob\\appdata\\local\\tem"), root, windows));
    EXPECT_FALSE(isInside(QStringLiteral("\\a.tmp"), QString(), windows));
    EXPECT_TRUE(isInside(QStringLiteral("/p/Temp/a"), QStringLiteral("/p/Temp"), posix));
    EXPECT_FALSE(isInside(QStringLiteral("/p/Temp2/a"), QStringLiteral("/p/Temp"), posix));
}

TEST(CleanupPathRules, RootsComeFromTheProfileAndAreOnlyConfirmedByTheOtherVariables) {
    const struct {
        const char *profile;
        const char *localAppData;
        const char *temp;
        const char *local;
        const char *temporary;
    } cases[] = {
        {"C:\\Users\\bob", "C:\\Users\\bob\\AppData\\Local", "C:\\Users\\bob\\AppData\\Local\\Temp",
         "C:\\Users\\bob\\AppData\\Local", "C:\\Users\\bob\\AppData\\Local\\Temp"},
        // Another letter case, forward slashes and a trailing slash still confirm; the text of the profile
        // wins.
        {"C:\\Users\\Bob", "c:/users/bob/appdata/local/", "C:/USERS/BOB/APPDATA/LOCAL/TEMP/",
         "C:\\Users\\Bob\\AppData\\Local", "C:\\Users\\Bob\\AppData\\Local\\Temp"},
        {"  C:\\Users\\bob  ", " C:\\Users\\bob\\AppData\\Local ", "C:\\Users\\bob\\AppData\\Local\\Temp",
         "C:\\Users\\bob\\AppData\\Local", "C:\\Users\\bob\\AppData\\Local\\Temp"},
        // A bare drive, a relative text, a missing variable.
        {"C:\\", "C:\\AppData\\Local", "C:\\AppData\\Local\\Temp", "", ""},
        {"Users\\bob", "C:\\Work\\Users\\bob\\AppData\\Local", "", "", ""},
        {"", "C:\\Users\\bob\\AppData\\Local", "", "", ""},
        // LOCALAPPDATA elsewhere, or missing.
        {"C:\\Users\\bob", "D:\\Users\\bob\\AppData\\Local", "C:\\Users\\bob\\AppData\\Local\\Temp", "", ""},
        {"C:\\Users\\bob", "", "C:\\Users\\bob\\AppData\\Local\\Temp", "", ""},
        // TEMP elsewhere or missing drops only the temporary root; a sibling is not the folder.
        {"C:\\Users\\bob", "C:\\Users\\bob\\AppData\\Local", "C:\\Windows\\Temp",
         "C:\\Users\\bob\\AppData\\Local", ""},
        {"C:\\Users\\bob", "C:\\Users\\bob\\AppData\\Local", "", "C:\\Users\\bob\\AppData\\Local", ""},
        {"C:\\Users\\bob", "C:\\Users\\bob\\AppData\\Local", "C:\\Users\\bob\\AppData\\Local\\Temp2",
         "C:\\Users\\bob\\AppData\\Local", ""},
        // Network shares need a folder below the share.
        {"\\\\srv\\home", "\\\\srv\\home\\AppData\\Local", "", "", ""},
        {"\\\\srv\\home\\bob", "\\\\srv\\home\\bob\\AppData\\Local",
         "\\\\srv\\home\\bob\\AppData\\Local\\Temp", "\\\\srv\\home\\bob\\AppData\\Local",
         "\\\\srv\\home\\bob\\AppData\\Local\\Temp"},
        // A trailing separator doubles it in the built root, which then matches nothing.
        {"C:\\Users\\bob\\", "C:\\Users\\bob\\AppData\\Local", "C:\\Users\\bob\\AppData\\Local\\Temp", "",
         ""},
    };
    for (const auto &c : cases) {
        const SafeUserPaths roots =
            safeUserPaths(QString::fromLatin1(c.profile), QString::fromLatin1(c.localAppData),
                          QString::fromLatin1(c.temp), windows, windowsCwd);
        EXPECT_EQ(roots.local, QString::fromLatin1(c.local)) << c.profile << " | " << c.localAppData;
        EXPECT_EQ(roots.temporary, QString::fromLatin1(c.temporary)) << c.profile << " | " << c.temp;
    }
}

// TEMP with a short name in it confirms the temporary root when the long forms of both name the same path,
// in any letter case; the root keeps the profile's text.
TEST(CleanupPathRules, TempConfirmsTheTemporaryRootInItsLongForm) {
    const QString profile = QStringLiteral("C:\\Users\\JoaoSilva");
    const QString local = QStringLiteral("C:\\Users\\JoaoSilva\\AppData\\Local");
    const QString shortTemp = QStringLiteral("C:\\Users\\JOAOSI~1\\AppData\\Local\\Temp");
    const LongPathForm longForm = [](const QString &path) {
        QString text = path;
        return text.replace(QStringLiteral("\\JOAOSI~1"), QStringLiteral("\\joaosilva"));
    };
    SafeUserPaths roots = safeUserPaths(profile, local, shortTemp, windows, windowsCwd, longForm);
    EXPECT_EQ(roots.temporary, QStringLiteral("C:\\Users\\JoaoSilva\\AppData\\Local\\Temp"));
    EXPECT_TRUE(safeUserPaths(profile, local, shortTemp, windows, windowsCwd).temporary.isEmpty());
    roots = safeUserPaths(profile, local, QStringLiteral("C:\\Users\\OTHER~1\\AppData\\Local\\Temp"), windows,
                          windowsCwd, longForm);
    EXPECT_EQ(roots.local, local);
    EXPECT_TRUE(roots.temporary.isEmpty());
}

TEST(CleanupPathRules, PosixRootsCompareCaseSensitively) {
    SafeUserPaths roots =
        safeUserPaths(QStringLiteral("/home/bob"), QStringLiteral("/home/bob/AppData/Local/"),
                      QStringLiteral("/home/bob/AppData/Local/Temp"), posix, posixCwd);
    EXPECT_EQ(roots.local, QStringLiteral("/home/bob/AppData/Local"));
    EXPECT_EQ(roots.temporary, QStringLiteral("/home/bob/AppData/Local/Temp"));

    roots = safeUserPaths(QStringLiteral("/home/bob"), QStringLiteral("/home/bob/appdata/local"),
                          QStringLiteral("/home/bob/AppData/Local/Temp"), posix, posixCwd);
    EXPECT_TRUE(roots.local.isEmpty());
    EXPECT_TRUE(roots.temporary.isEmpty());

    roots = safeUserPaths(QStringLiteral("/"), QStringLiteral("/AppData/Local"), QString(), posix, posixCwd);
    EXPECT_TRUE(roots.local.isEmpty());
}

} // namespace
} // namespace vyn::cleanup_paths
