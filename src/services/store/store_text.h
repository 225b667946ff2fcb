#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>

namespace vyn::store {

// Percent-encodes a text as one path segment: UTF-8 bytes, only A-Z a-z 0-9 - . _ ~ left as they are. Nothing
// that curl would read as a range or a set ("[", "]", "{", "}") or as a separator ever stays raw.
QString percentEncode(const QString &text);
// Encodes a text as a form value: blanks as "+", everything else as `percentEncode` does.
QString formEncode(const QString &text);

// Lower-case, Portuguese accents to plain letters (á à ã â ä, é è ê ë, í ì î ï, ó ò õ ô ö, ú ù û ü, ç and
// nothing else), every run outside a-z 0-9 to one blank, trimmed. The product rules normalise their texts
// with it as well.
QString fold(const QString &text);
// `fold`, then a blank between every letter and a following digit and every digit and a following letter.
QString normalize(const QString &text);
// The model token of a text: a number with a glued suffix (5600x, 4060ti) or the longest word with a digit.
QString modelToken(const QString &text);

// True when `word` occurs in `text` with no a-z / 0-9 character right before or after it.
bool standsAsWord(const QString &text, const QString &word);
// True when any of the words is a substring of the text.
bool hasAnyToken(const QString &text, std::initializer_list<const char *> words);

// The characters ECMAScript's \s matches (U+00A0 included, which pages write after "R$"), as a class body.
inline constexpr auto ecmaSpace =
    "\\t\\n\\x{0B}\\f\\r "
    "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}";

// A pattern in ECMAScript's meaning on QRegularExpression: every \s becomes the class above, and `$` (used
// only at the end of an alternative or pattern) never matches before a final line break. Ignores case unless
// `caseSensitive`; "." matches line breaks only with `dotAll`.
QRegularExpression ecmaPattern(const QString &source, bool caseSensitive = false, bool dotAll = false);

// A floating-point number written in C form; none when it is not one or is not finite ("inf", "nan").
std::optional<double> parseFinite(const QString &text);

} // namespace vyn::store
