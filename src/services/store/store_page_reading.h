#pragma once

#include "domain/json_reading.h"
#include "domain/store_offer.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace vyn::store {

// A reading given up because its store's limit has passed.
class ReadingStopped : public std::runtime_error {
public:
    ReadingStopped()
        : std::runtime_error("store page reading stopped at its limit") {}
};

// The moment the readers on this thread give up: between patterns, cards and blocks they check it and stop
// with ReadingStopped once it has passed, so a reader its store no longer waits for frees its thread. Holds for
// the life of the value; readings on a thread without one never stop.
class ReadingDeadline {
public:
    explicit ReadingDeadline(std::chrono::steady_clock::time_point deadline);
    ~ReadingDeadline();
    ReadingDeadline(const ReadingDeadline &) = delete;
    ReadingDeadline &operator=(const ReadingDeadline &) = delete;

    // Throws ReadingStopped when this thread's deadline has passed.
    static void check();

private:
    std::optional<std::chrono::steady_clock::time_point> previous_;
};

// Replaces "&amp;", then "&quot;", then "&#039;", then "&nbsp;", one pass each; no other entity.
QString decodeHtml(const QString &text);
// Every tag to one blank, every run of white space to one blank, entities decoded, trimmed.
QString cleanTitle(const QString &html);
// A link made absolute against a site ("https://host"): http(s) links unchanged, others joined with one "/".
QString absolute(const QString &site, const QString &link);

// A picture link from a JSON value (text, list or object with the picture keys), or none.
std::optional<QString> imageValue(const QJsonValue &value, const QString &site);
std::optional<QString> imageText(const QString &text, const QString &site);
// The first src / data-src / data-lazy-src of an HTML part, as a picture.
std::optional<QString> htmlImage(const QString &html, const QString &site);
// A picture for an offer found in embedded data: the escaped picture key near the match, else an HTML
// picture.
std::optional<QString> imageNear(const QString &page, qsizetype start, qsizetype end, const QString &site);
// The og:image / twitter:image of a page.
std::optional<QString> metaImage(const QString &page, const QString &site);

// A price written the Brazilian or the international way; none when it is not a finite number.
std::optional<double> brlNumber(const QString &text);
// A JSON number, or a text form parsed as a finite number.
std::optional<double> number(const QJsonValue &value);
OfferStock availabilityStock(const std::optional<QString> &text);
// The text form of a JSON value, numbers written plain; the empty text for a missing or null one.
inline QString textForm(const QJsonValue &value) {
    return json::textForm(value, json::NumberText::plain);
}
// A name escaped inside a script's JSON text, unescaped.
QString unescape(const QString &text);

// The page with every lone surrogate replaced, so patterns may search it without checking it each time.
QString validPage(const QString &page);

// A pattern of the readers, searched in time linear in the text.
//
// A tag pattern begins with a fixed start (`<a`, `price_vista`, ...) followed by the tag's attribute tests.
// It is written so that one attempt never rescans a stretch: every `[^>]*` that leads to an attribute test is
// lazy inside an atomic group (the first attribute that passes is taken, and a failed test is not retried at
// an earlier split), and a word looked for inside an attribute value is a look-ahead. Every start up to the
// next ">" can reach whatever a later start in the same stretch reaches, so when the pattern fails at one
// start it fails at all of them: the search goes on after that ">" (and ends when there is none). Where a tag
// repeats an attribute, its first passing occurrence is the one captured.
class PagePattern {
public:
    // `start` is the pattern's fixed beginning, up to its first `[^>]*` / `[^>]+`; empty for a pattern that
    // is searched the usual way.
    PagePattern(const char *source, const char *start = nullptr, bool caseSensitive = false,
                bool dotAll = false);

    // `text` must be valid UTF-16: a page passed through `validPage`, or a part of one cut at markup.
    QRegularExpressionMatch match(const QString &text, qsizetype from = 0) const;
    QList<QRegularExpressionMatch> matches(const QString &text) const;

private:
    QRegularExpression full_;
    std::optional<QRegularExpression> start_;
    std::optional<QRegularExpression> anchored_;
};

// The spans `head(.*?)tail` (dot-all) of a text, found in one pass: after a head, the first tail; when a head
// has no tail after it, no later head has one either, so the scan ends there. Same matches as the lazy
// pattern, without its quadratic cost on a page full of heads.
struct LazySpan {
    QRegularExpressionMatch head;
    QRegularExpressionMatch tail;
    qsizetype innerStart = 0;
    qsizetype innerEnd = 0;
    QString inner(const QString &text) const { return text.mid(innerStart, innerEnd - innerStart); }
};
QList<LazySpan> lazySpans(const QString &text, const PagePattern &head, const PagePattern &tail,
                          qsizetype limit = -1);
std::optional<LazySpan> firstLazySpan(const QString &text, const PagePattern &head, const PagePattern &tail);
// `first.*?second.*?third` (dot-all): the first match of each part after the one before, or nothing. When a
// part has no match after the one before, no later start gives one either.
QList<QRegularExpressionMatch> firstChain(const QString &text,
                                          std::initializer_list<const PagePattern *> parts);

} // namespace vyn::store
