#pragma once

#include <QRegularExpression>
#include <QStringView>
#include <QtGlobal>

namespace vyn {

// Matches a regular expression on a view of a text without copying it. Qt 6.5 gave this its own names
// (matchView, globalMatchView) and deprecated match() and globalMatch() on views; Qt 6.4 has only those.
inline QRegularExpressionMatch matchView(const QRegularExpression &expression, QStringView text,
                                         qsizetype offset = 0) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return expression.matchView(text, offset);
#else
    return expression.match(text, offset);
#endif
}

inline QRegularExpressionMatchIterator globalMatchView(const QRegularExpression &expression, QStringView text) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return expression.globalMatchView(text);
#else
    return expression.globalMatch(text);
#endif
}

} // namespace vyn
