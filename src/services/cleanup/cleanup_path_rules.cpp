#include "services/cleanup/cleanup_path_rules.h"

#include <QRegularExpression>

namespace vyn::cleanup_paths {

namespace {

bool startsWithDriveAndSeparator(const QString &path) {
    static const QRegularExpression drive(QStringLiteral("^[a-zA-Z]:[\\\\/]"));
    return drive.match(path).hasMatch();
}

bool isAbsolute(const QString &path, PathStyle style) {
    if (style == PathStyle::posix)
        return path.startsWith(u'/');
    return startsWithDriveAndSeparator(path) || path.startsWith(QStringLiteral("\\\\")) ||
           path.startsWith(QStringLiteral("//"));
}

QString makeAbsolute(const QString &path, PathStyle style, const QString &currentFolder) {
    if (isAbsolute(path, style))
        return path;
    if (style == PathStyle::windows && (path.startsWith(u'\\') || path.startsWith(u'/')))
        return currentFolder.left(2) + path; // rooted on the current drive
    return currentFolder + separator(style) + path;
}

qsizetype countPieces(const QString &text, QChar sep) {
    return text.split(sep, Qt::SkipEmptyParts).size();
}

} // namespace

QChar separator(PathStyle style) {
    return style == PathStyle::windows ? u'\\' : u'/';
}

QString joinPath(const QStringList &parts, PathStyle style) {
    QStringList kept;
    for (const QString &part : parts)
        if (!part.isEmpty())
            kept.append(part);
    return kept.join(separator(style));
}

QString normalizePath(const QString &path, PathStyle style, const QString &currentFolder) {
    if (path.isEmpty())
        return {};
    const QChar sep = separator(style);
    QString text = makeAbsolute(path, style, currentFolder);
    if (style == PathStyle::windows)
        text.replace(u'/', u'\\');
    while (text.endsWith(sep))
        text.chop(1);
    if (style == PathStyle::windows)
        text = text.toLower();
    return text;
}

bool samePath(const QString &a, const QString &b, PathStyle style, const QString &currentFolder) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    return normalizePath(a, style, currentFolder) == normalizePath(b, style, currentFolder);
}

bool isSafeAbsoluteRoot(const QString &path, PathStyle style, const QString &currentFolder) {
    if (path.isEmpty())
        return false;
    if (style == PathStyle::posix) {
        if (!path.startsWith(u'/'))
            return false;
        // Below "/", which stands where a bare drive stands on Windows.
        return countPieces(normalizePath(path, style, currentFolder), u'/') >= 1;
    }
    if (!startsWithDriveAndSeparator(path) && !path.startsWith(QStringLiteral("\\\\")))
        return false;
    const QString normalized = normalizePath(path, style, currentFolder);
    static const QRegularExpression bareDrive(QStringLiteral("^[a-z]:$"));
    if (bareDrive.match(normalized).hasMatch())
        return false;
    if (normalized.startsWith(QStringLiteral("\\\\")))
        return countPieces(normalized.mid(2), u'\\') >= 3; // server, share and a folder
    return countPieces(normalized, u'\\') >= 2;            // drive and a folder
}

bool isInside(const QString &key, const QString &root, PathStyle style) {
    if (root.isEmpty())
        return false;
    return key != root && key.startsWith(root + separator(style));
}

SafeUserPaths safeUserPaths(const QString &userProfile, const QString &localAppData, const QString &temp,
                            PathStyle style, const QString &currentFolder, const LongPathForm &longForm) {
    const QString profile = userProfile.trimmed();
    if (!isSafeAbsoluteRoot(profile, style, currentFolder))
        return {};
    const auto inLongForm = [&](const QString &path) {
        return longForm ? longForm(path) : path;
    };
    const QString local = joinPath({profile, QStringLiteral("AppData"), QStringLiteral("Local")}, style);
    if (!samePath(inLongForm(localAppData.trimmed()), inLongForm(local), style, currentFolder))
        return {};
    const QString temporary = joinPath({local, QStringLiteral("Temp")}, style);
    if (!samePath(inLongForm(temp.trimmed()), inLongForm(temporary), style, currentFolder))
        return {local, {}};
    return {local, temporary};
}

} // namespace vyn::cleanup_paths
