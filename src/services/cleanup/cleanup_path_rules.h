#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Path texts of the safe cleanup, as pure string functions.
//
// The rules are written for Windows paths ("\" separators, any letter case names the same file) and run with
// the POSIX style off Windows ("/" separators, case kept). Nothing here touches the file system.
namespace vyn::cleanup_paths {

enum class PathStyle { windows, posix };

constexpr PathStyle nativePathStyle() {
#ifdef Q_OS_WIN
    return PathStyle::windows;
#else
    return PathStyle::posix;
#endif
}

QChar separator(PathStyle style);

// Drops the empty parts and joins the rest with the separator; nothing is trimmed or collapsed.
QString joinPath(const QStringList &parts, PathStyle style);

// The comparison form: made absolute against `currentFolder`, "/" turned into "\" and lower-cased (Windows
// style), every trailing separator removed. An empty text stays empty: it never becomes the current folder.
QString normalizePath(const QString &path, PathStyle style, const QString &currentFolder);

// False when either text is empty; otherwise whether both name the same path.
bool samePath(const QString &a, const QString &b, PathStyle style, const QString &currentFolder);

// Whether a profile folder text is an absolute path below a drive (or a network share) rather than a bare
// drive.
bool isSafeAbsoluteRoot(const QString &path, PathStyle style, const QString &currentFolder);

// Whether the normalized `key` lies strictly inside the normalized `root` (with the separator appended, so
// that "Temp2" is not inside "Temp").
bool isInside(const QString &key, const QString &root, PathStyle style);

// The two cleanup roots, both empty when the profile does not check out.
struct SafeUserPaths {
    QString local;     // the profile's AppData\Local, confirmed by LOCALAPPDATA
    QString temporary; // its Temp folder, confirmed by TEMP; empty when TEMP names another folder
};

// The long form of a path text (on Windows its 8.3 short names replaced by the long ones); empty: the text
// itself.
using LongPathForm = std::function<QString(const QString &)>;

// Builds the roots from the text of the profile variable; the other two variables only confirm them. The
// three texts are the raw variable values (empty when missing). LOCALAPPDATA and TEMP confirm their roots when
// both name the same path in their long forms (Windows often holds them with a short name in them).
SafeUserPaths safeUserPaths(const QString &userProfile, const QString &localAppData, const QString &temp,
                            PathStyle style, const QString &currentFolder, const LongPathForm &longForm = {});

} // namespace vyn::cleanup_paths
