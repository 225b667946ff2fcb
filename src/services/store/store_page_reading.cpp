/*
 * Turns store pages into offer data: HTML and embedded-JSON fragments become clean titles,
 * absolute picture links, prices and stock states, and PagePattern runs the searches in time
 * linear in the page. Each search loop calls ReadingDeadline::check. That check reads a
 * thread-local deadline set by a ReadingDeadline value living on the reading thread, so a reading
 * past its store's limit ends with ReadingStopped. Searches skip Qt's UTF-16 check, so a page must
 * pass through validPage once before it is searched. Every picture helper ends in imageText, which
 * makes the link absolute or rejects it.
 */
#include "services/store/store_page_reading.h"

#include "services/store/store_text.h"

#include <QJsonArray>

#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace vyn::store {

namespace {

// One deadline per thread, so readers on different worker threads never see each other's limits;
// empty means the reading never stops.
thread_local std::optional<std::chrono::steady_clock::time_point> readingDeadline;

} // namespace

// The deadline already set on this thread is kept and restored when this value ends, so nested
// deadlines unwind in order; while this one lives it replaces the outer one, even a sooner one.
ReadingDeadline::ReadingDeadline(std::chrono::steady_clock::time_point deadline)
    : previous_(readingDeadline) {
    readingDeadline = deadline;
}

ReadingDeadline::~ReadingDeadline() {
    readingDeadline = previous_;
}

void ReadingDeadline::check() {
    if (readingDeadline && std::chrono::steady_clock::now() >= *readingDeadline)
        throw ReadingStopped();
}

// "&amp;" goes first, so a doubly encoded entity is decoded twice: "&amp;quot;" becomes "&quot;"
// and then a plain quote.
QString decodeHtml(const QString &text) {
    QString out = text;
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    out.replace(QStringLiteral("&#039;"), QStringLiteral("'"));
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return out;
}

namespace {

// The blanks that JavaScript's \s and trim() accept: ASCII tab to carriage return, space, no-break
// space, the Unicode spaces (U+2000 to U+200A in the default branch) and the byte-order mark.
bool isEcmaSpace(QChar c) {
    switch (c.unicode()) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
    }
}

// `<[^>]+>` replaced by one blank, in one pass: once a "<" has no ">" after it, none later has.
QString stripTags(const QString &html) {
    QString out;
    out.reserve(html.size());
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        const qsizetype open = html.indexOf(u'<', i);
        if (open < 0) {
            out.append(QStringView(html).mid(i));
            break;
        }
        const qsizetype close = html.indexOf(u'>', open + 1);
        if (close < 0) {
            out.append(QStringView(html).mid(i));
            break;
        }
        if (close == open + 1) {
            // "<>" is no tag; the ">" itself may still close nothing.
            out.append(QStringView(html).mid(i, open + 1 - i));
            i = open + 1;
            continue;
        }
        // Text before the tag is kept and the tag becomes one blank: "a<b>c" gives "a c", so words
        // on either side of a tag never join.
        out.append(QStringView(html).mid(i, open - i));
        out.append(u' ');
        i = close + 1;
    }
    return out;
}

// Each run of blanks, even at the very start or end, becomes one space; ecmaTrim removes the ones
// at the ends afterwards.
QString collapseSpaces(const QString &text) {
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (isEcmaSpace(c)) {
            if (!inRun)
                out.append(u' ');
            inRun = true;
        } else {
            out.append(c);
            inRun = false;
        }
    }
    return out;
}

QString ecmaTrim(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isEcmaSpace(text[start]))
        ++start;
    while (end > start && isEcmaSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Tried in this order by imageValue, so the first key that yields a usable link wins and the large
// picture is preferred.
const char *const pictureKeys[] = {"imageUrlLarge", "imageUrl", "image_url", "small_image",
                                   "thumbnail",     "image",    "images",    "photos"};

} // namespace

// Tags are stripped before entities are decoded, so an encoded "&lt;" is never taken for a tag.
// Example: "<b>Ryzen</b> &amp; 5" gives " Ryzen &amp; 5", then " Ryzen & 5", then "Ryzen & 5".
QString cleanTitle(const QString &html) {
    return ecmaTrim(decodeHtml(collapseSpaces(stripTags(html))));
}

QString absolute(const QString &site, const QString &link) {
    if (link.startsWith(QStringLiteral("http://")) || link.startsWith(QStringLiteral("https://")))
        return link;
    if (link.startsWith(u'/'))
        return site + link;
    return site + u'/' + link;
}

std::optional<QString> imageText(const QString &raw, const QString &site) {
    QString text = raw;
    text.replace(QStringLiteral("\\/"), QStringLiteral("/"));
    text.replace(QStringLiteral("\\u002F"), QStringLiteral("/"));
    text = ecmaTrim(decodeHtml(text));
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(QStringLiteral("//")))
        return QStringLiteral("https:") + text;
    if (text.startsWith(QStringLiteral("http://")) || text.startsWith(QStringLiteral("https://")))
        return text;
    if (text.startsWith(u'/'))
        return absolute(site, text);
    return std::nullopt;
}

// Recursive: for a list, the first element that yields a link; for an object, the picture keys in
// order. Numbers, booleans and null give none.
std::optional<QString> imageValue(const QJsonValue &value, const QString &site) {
    if (value.isString())
        return imageText(value.toString(), site);
    if (value.isArray()) {
        for (const QJsonValue element : value.toArray()) {
            if (auto picture = imageValue(element, site))
                return picture;
        }
        return std::nullopt;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (const char *key : pictureKeys) {
            if (auto picture = imageValue(object.value(QLatin1String(key)), site))
                return picture;
        }
    }
    return std::nullopt;
}

std::optional<QString> htmlImage(const QString &html, const QString &site) {
    // Compiled once on each reading thread. Either quote kind is accepted, and the first matching
    // attribute in the part is used.
    static thread_local const PagePattern source("(?:data-src|data-lazy-src|src)=[\"']([^\"']+)[\"']");
    const auto match = source.match(html);
    if (!match.hasMatch())
        return std::nullopt;
    return imageText(match.captured(1), site);
}

// The window runs from 250 characters before the match to 1800 after it, clipped to the page.
std::optional<QString> imageNear(const QString &page, qsizetype start, qsizetype end, const QString &site) {
    qsizetype from = std::max<qsizetype>(0, start - 250);
    qsizetype to = std::min<qsizetype>(page.size(), end + 1800);
    // Never split a surrogate pair at the window's edges.
    if (from > 0 && page[from].isLowSurrogate())
        --from;
    if (to < page.size() && page[to - 1].isHighSurrogate())
        ++to;
    const QString part = page.mid(from, to - from);
    // Matches a picture key written with escaped quotes inside a script's JSON string, such as
    // \"image\":\"https:\/\/x\", and not one whose backslash run is itself preceded by a
    // backslash. The captured value may hold escaped slashes, which imageText undoes. The pattern
    // is compiled on every call.
    const QRegularExpression escaped =
        ecmaPattern(QStringLiteral("(?<!\\\\)\\\\+\"(?:small_image|image_url|image|thumbnail)\\\\+\"\\s*:\\s*"
                                   "\\\\+\"([^\"\\\\]+(?:\\\\/[^\"\\\\]*)*)"));
    const auto match = escaped.match(part);
    if (match.hasMatch()) {
        if (auto picture = imageText(match.captured(1), site))
            return picture;
    }
    return htmlImage(part, site);
}

std::optional<QString> metaImage(const QString &page, const QString &site) {
    // Attributes may come in either order, so there are two patterns. The name-first form is tried
    // over the whole page first and wins even when a content-first tag comes earlier.
    static thread_local const PagePattern nameFirst(
        "<meta(?>[^>]+?(?:property|name)=[\"'](?:og:image|twitter:image)[\"'])"
        "(?>[^>]+?content=[\"']([^\"']++)[\"'])",
        "<meta");
    static thread_local const PagePattern contentFirst(
        "<meta(?>[^>]+?content=[\"']([^\"']++)[\"'])"
        "(?>[^>]+?(?:property|name)=[\"'](?:og:image|twitter:image)[\"'])",
        "<meta");
    auto match = nameFirst.match(page);
    if (!match.hasMatch())
        match = contentFirst.match(page);
    if (!match.hasMatch())
        return std::nullopt;
    return imageText(match.captured(1), site);
}

// "1.234,56" drops its points and gives 1234.56, and "1,234.56" drops its commas. A lone comma is
// a decimal mark only when exactly two digits follow: "12,50" gives 12.50, but "1,234" and "1,5"
// give 1234 and 15. A text with points only is passed on as written, so "1.234" gives 1.234.
std::optional<double> brlNumber(const QString &raw) {
    QString text = raw.trimmed();
    const qsizetype lastComma = text.lastIndexOf(u',');
    const qsizetype lastPoint = text.lastIndexOf(u'.');
    if (lastComma >= 0 && lastPoint >= 0) {
        if (lastPoint < lastComma) {
            text.remove(u'.');
            text.replace(u',', u'.');
        } else {
            text.remove(u',');
        }
    } else if (lastComma >= 0) {
        if (text.size() - lastComma - 1 == 2)
            text.replace(u',', u'.');
        else
            text.remove(u',');
    }
    return parseFinite(text);
}

// Text such as "199.90" goes through its text form; a JSON number that is not finite gives none.
std::optional<double> number(const QJsonValue &value) {
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        return number;
    }
    return parseFinite(textForm(value));
}

// Out-of-stock words are tested first, so a text naming both states counts as out of stock.
OfferStock availabilityStock(const std::optional<QString> &text) {
    const QString lowered = text.value_or(QString()).toLower();
    if (hasAnyToken(lowered, {"outofstock", "out_of_stock", "soldout"}))
        return OfferStock::outOfStock;
    if (hasAnyToken(lowered, {"instock", "in_stock", "limitedavailability"}))
        return OfferStock::inStock;
    return OfferStock::unknown;
}

QString unescape(const QString &text) {
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\\\""));
    const QByteArray document = "[\"" + quoted.toUtf8() + "\"]";
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
    if (error.error == QJsonParseError::NoError && parsed.isArray() && parsed.array().size() == 1 &&
        parsed.array().at(0).isString())
        return decodeHtml(parsed.array().at(0).toString());
    // Reached when the wrapped text is not a valid JSON string (for example, a lone backslash):
    // only escaped quotes are undone.
    QString fallback = text;
    fallback.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    return decodeHtml(fallback);
}

// A page that is already valid comes back unchanged. Otherwise each well-formed pair is stepped
// over and every lone high or low surrogate becomes U+FFFD.
QString validPage(const QString &page) {
    if (page.isValidUtf16())
        return page;
    QString valid = page;
    for (qsizetype i = 0; i < valid.size(); ++i) {
        const QChar c = valid[i];
        if (c.isHighSurrogate() && i + 1 < valid.size() && valid[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            valid[i] = QChar(QChar::ReplacementCharacter);
    }
    return valid;
}

// full_ is always built; start_ and anchored_ exist only when a fixed start is given, and match()
// chooses its search by that.
PagePattern::PagePattern(const char *source, const char *start, bool caseSensitive, bool dotAll)
    : full_(ecmaPattern(QString::fromUtf8(source), caseSensitive, dotAll)) {
    if (start) {
        start_ = ecmaPattern(QString::fromUtf8(start), caseSensitive, dotAll);
        // Tried at one place at a time: \G keeps the compiled (JIT) form, which a match anchored by option
        // would leave for the slower interpreter.
        anchored_ =
            ecmaPattern(QStringLiteral("\\G(?:") + QString::fromUtf8(source) + u')', caseSensitive, dotAll);
    }
}

QRegularExpressionMatch PagePattern::match(const QString &text, qsizetype from) const {
    // The readers search one page thousands of times from different places; checking the whole page's
    // UTF-16 on every search would make reading quadratic. Pages are checked once (`validPage`) instead.
    constexpr auto unchecked = QRegularExpression::DontCheckSubjectStringMatchOption;
    if (!start_) {
        ReadingDeadline::check();
        return full_.match(text, from, QRegularExpression::NormalMatch, unchecked);
    }
    // Each pass finds the next fixed start, tries the whole pattern anchored there and, on
    // failure, goes on after the next ">". The header's rule makes that skip lose no match.
    qsizetype position = from;
    while (position <= text.size()) {
        ReadingDeadline::check();
        const QRegularExpressionMatch start =
            start_->match(text, position, QRegularExpression::NormalMatch, unchecked);
        if (!start.hasMatch())
            break;
        const qsizetype at = start.capturedStart(0);
        QRegularExpressionMatch found =
            anchored_->match(text, at, QRegularExpression::NormalMatch, unchecked);
        if (found.hasMatch())
            return found;
        const qsizetype close = text.indexOf(u'>', at);
        if (close < 0)
            break;
        position = close + 1;
    }
    return {};
}

QList<QRegularExpressionMatch> PagePattern::matches(const QString &text) const {
    QList<QRegularExpressionMatch> found;
    qsizetype from = 0;
    // "<=" lets an empty match at the very end be found. After an empty match the search moves one
    // place on, so the loop always advances.
    while (from <= text.size()) {
        ReadingDeadline::check();
        QRegularExpressionMatch next = match(text, from);
        if (!next.hasMatch())
            break;
        from = next.capturedEnd(0) > next.capturedStart(0) ? next.capturedEnd(0) : next.capturedEnd(0) + 1;
        found.append(std::move(next));
    }
    return found;
}

// Each part is searched from the end of the match before it, so matches follow in order and never
// overlap. If any part is missing, the list comes back empty, never partial.
QList<QRegularExpressionMatch> firstChain(const QString &text,
                                          std::initializer_list<const PagePattern *> parts) {
    QList<QRegularExpressionMatch> found;
    qsizetype from = 0;
    for (const PagePattern *part : parts) {
        auto next = part->match(text, from);
        if (!next.hasMatch())
            return {};
        from = next.capturedEnd(0);
        found.append(std::move(next));
    }
    return found;
}

QList<LazySpan> lazySpans(const QString &text, const PagePattern &head, const PagePattern &tail,
                          qsizetype limit) {
    QList<LazySpan> spans;
    qsizetype from = 0;
    // A negative limit means every span.
    while (from <= text.size() && (limit < 0 || spans.size() < limit)) {
        ReadingDeadline::check();
        LazySpan span;
        span.head = head.match(text, from);
        if (!span.head.hasMatch())
            break;
        span.innerStart = span.head.capturedEnd(0);
        span.tail = tail.match(text, span.innerStart);
        if (!span.tail.hasMatch())
            break;
        span.innerEnd = span.tail.capturedStart(0);
        from = span.tail.capturedEnd(0);
        // An empty tail at the head's own start would repeat the same span forever, so the scan
        // moves one place on.
        if (span.tail.capturedLength(0) == 0 && from == span.head.capturedStart(0))
            ++from;
        spans.append(std::move(span));
    }
    return spans;
}

std::optional<LazySpan> firstLazySpan(const QString &text, const PagePattern &head, const PagePattern &tail) {
    // A limit of one stops the scan after the first span is found.
    auto spans = lazySpans(text, head, tail, 1);
    if (spans.isEmpty())
        return std::nullopt;
    return spans.first();
}

} // namespace vyn::store
