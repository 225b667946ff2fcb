/*
 * Text helpers for the store readers: encoding queries for URLs and forms, folding titles into
 * lower-case plain a-z 0-9 words, splitting letter and digit runs, picking a model token,
 * whole-word tests and translating ECMAScript-style patterns for QRegularExpression. `fold` is the
 * base step: `normalize` and `modelToken` both start from its output. The word helpers treat only
 * lower-case a-z and 0-9 as word characters, so they give the intended results on folded text.
 */
#include "services/store/store_text.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace vyn::store {

namespace {

// Upper-case letters count as separators here; callers lower the text first.
bool isAsciiAlnum(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}
bool isLetter(QChar c) {
    return c >= u'a' && c <= u'z';
}
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Maps only lower-case accented letters, so `fold` lowers each character before calling it.
QChar plainLetter(QChar c) {
    switch (c.unicode()) {
    case u'á':
    case u'à':
    case u'ã':
    case u'â':
    case u'ä':
        return u'a';
    case u'é':
    case u'è':
    case u'ê':
    case u'ë':
        return u'e';
    case u'í':
    case u'ì':
    case u'î':
    case u'ï':
        return u'i';
    case u'ó':
    case u'ò':
    case u'õ':
    case u'ô':
    case u'ö':
        return u'o';
    case u'ú':
    case u'ù':
    case u'û':
    case u'ü':
        return u'u';
    case u'ç':
        return u'c';
    default:
        return c;
    }
}

// Keeps a-z and 0-9, turns every other run into one blank, trims.
QString collapseToWords(const QString &text) {
    // A blank is written only just before the next kept character and never at the start, so
    // leading and trailing separators vanish: "-rtx  4060!" gives "rtx 4060".
    QString out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (const QChar c : text) {
        if (isAsciiAlnum(c)) {
            if (pendingBlank && !out.isEmpty())
                out.append(u' ');
            pendingBlank = false;
            out.append(c);
        } else {
            pendingBlank = true;
        }
    }
    return out;
}

} // namespace

QString percentEncode(const QString &text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString formEncode(const QString &text) {
    // Splits on each single blank, so "a  b" gives an empty middle word and encodes as "a++b".
    const QStringList words = text.split(u' ');
    QStringList encoded;
    encoded.reserve(words.size());
    for (const QString &word : words)
        encoded.append(percentEncode(word));
    return encoded.join(u'+');
}

// The lower case of a Latin-1 character, as QString::toLower gives it: only A-Z and À-Þ (but ×) change.
char16_t latin1Lower(char16_t c) {
    // Adding 0x20 turns À (0xc0) into à (0xe0) and A into a.
    const bool upper = (c >= u'A' && c <= u'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7);
    return upper ? static_cast<char16_t>(c + 0x20) : c;
}

QString fold(const QString &text) {
    // Text with any character above 0xff takes the slower path through QString::toLower.
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xff; });
    if (!latin1) {
        QString lowered = text.toLower();
        for (QChar &c : lowered)
            c = plainLetter(c);
        return collapseToWords(lowered);
    }
    // The same in one pass for the common case (store titles are Latin-1): lower, plain letters, words.
    QString out(text.size(), Qt::Uninitialized);
    // Writes straight into the buffer. A blank is written only in place of a dropped separator, so
    // the output is never longer than the input, and `text.size()` is enough room.
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *at = begin;
    bool pendingBlank = false;
    for (const QChar c : text) {
        const QChar plain = plainLetter(QChar(latin1Lower(c.unicode())));
        if (isAsciiAlnum(plain)) {
            if (pendingBlank && at != begin)
                *at++ = u' ';
            pendingBlank = false;
            *at++ = plain.unicode();
        } else {
            pendingBlank = true;
        }
    }
    // Cuts the buffer down to the characters actually written.
    out.truncate(at - begin);
    return out;
}

QString normalize(const QString &text) {
    const QString folded = fold(text);
    QString out;
    out.reserve(folded.size() + 8);
    // "rtx4060ti" becomes "rtx 4060 ti"; the extra 8 reserved characters only hint at the inserted
    // blanks.
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QChar c = folded[i];
        if (i > 0) {
            const QChar before = folded[i - 1];
            if ((isLetter(before) && isDigit(c)) || (isDigit(before) && isLetter(c)))
                out.append(u' ');
        }
        out.append(c);
    }
    return out;
}

QString modelToken(const QString &text) {
    // Each thread compiles its own copy once, so readers on worker threads never share it. "x3d"
    // comes before "x" in the alternation, so "7800x3d" yields "7800x3d", not "7800x".
    static thread_local const QRegularExpression glued(
        QStringLiteral("\\d{3,5}(?:x3d|gt|xt|super|ti|g|x|f|kf|k)"));
    const QString folded = fold(text);
    const auto match = glued.match(folded);
    if (match.hasMatch())
        return match.captured(0);
    QString best;
    // Strict ">" keeps the first of equally long parts; "ryzen 5 5600" gives "5600", and text
    // without digits gives an empty token.
    for (const QString &part : normalize(text).split(u' ', Qt::SkipEmptyParts)) {
        if (part.size() > best.size() && std::any_of(part.begin(), part.end(), isDigit))
            best = part;
    }
    return best;
}

bool standsAsWord(const QString &text, const QString &word) {
    if (word.isEmpty())
        return false;
    // Advancing by one checks overlapping occurrences: in "a4060 4060" the first "4060" has "a"
    // before it, and the second one matches.
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        const bool freeBefore = at == 0 || !isAsciiAlnum(text[at - 1]);
        const bool freeAfter = end == text.size() || !isAsciiAlnum(text[end]);
        if (freeBefore && freeAfter)
            return true;
    }
    return false;
}

bool hasAnyToken(const QString &text, std::initializer_list<const char *> words) {
    for (const char *word : words) {
        // A plain substring test with no word boundaries.
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

QRegularExpression ecmaPattern(const QString &source, bool caseSensitive, bool dotAll) {
    QString translated;
    translated.reserve(source.size() + 32);
    const QString space = QStringLiteral("[") + QLatin1String(ecmaSpace) + QStringLiteral("]");
    const QString spaceInClass = QLatin1String(ecmaSpace);
    bool inClass = false;
    // Escapes are copied as pairs, so "\[" never opens a class. \s becomes a bracketed class
    // outside a class and the bare class body inside one.
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == u'\\' && i + 1 < source.size()) {
            const QChar next = source[i + 1];
            if (next == u's')
                translated.append(inClass ? spaceInClass : space);
            else
                translated.append(c).append(next);
            ++i;
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            translated.append(c);
            continue;
        }
        if (c == u'[') {
            inClass = true;
            translated.append(c);
            // A "]" right after "[" or "[^" is a literal member, so it must not end the class.
            if (i + 1 < source.size() && source[i + 1] == u'^') {
                translated.append(u'^');
                ++i;
            }
            if (i + 1 < source.size() && source[i + 1] == u']') {
                translated.append(u']');
                ++i;
            }
            continue;
        }
        // QRegularExpression's "$" also matches before a final line break; "\z" matches only at
        // the true end.
        if (c == u'$')
            translated.append(QStringLiteral("\\z"));
        else
            translated.append(c);
    }
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (!caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    if (dotAll)
        options |= QRegularExpression::DotMatchesEverythingOption;
    QRegularExpression pattern(translated, options);
    // Compiles the pattern now, so the first match does not pay for compiling it.
    pattern.optimize();
    return pattern;
}

std::optional<double> parseFinite(const QString &text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace vyn::store
