/*
 * Checks the low-level page helpers on short literal inputs: number parsing, entity decoding and
 * title cleaning, link and image resolution, stock words, escape handling and the
 * regular-expression wrappers. The last test compares PagePattern's start-tag matching with a
 * plain regular expression built from the same source, match by match, on texts full of unclosed
 * and nested tags. Every row is self-contained, with site as the base address for relative links.
 */
#include "services/store/store_page_reading.h"
#include "services/store/store_text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vyn;
using namespace vyn::store;

namespace {
const QString site = QStringLiteral("https://www.pichau.com.br");
}

TEST(StorePageReading, BrazilianAndInternationalPrices) {
    const struct {
        const char *text;
        std::optional<double> value;
    } rows[] = {{"1.234,56", 1234.56}, {"1,234.56", 1234.56}, {"1234,56", 1234.56},   {"1,234", 1234.0},
                {"1.234", 1.234},      {" 99 ", 99.0},        {"", std::nullopt},     {"abc", std::nullopt},
                {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt}};
    // A comma after a dot marks the Brazilian form, with the comma as the decimal point. A lone
    // comma followed by two digits is decimal ("1234,56"), while followed by three it is a
    // thousands separator ("1,234" gives 1234). A lone dot is decimal ("1.234" gives 1.234), and
    // empty, non-numeric, infinite and overflowing text give no value.
    for (const auto &row : rows)
        EXPECT_EQ(brlNumber(QString::fromLatin1(row.text)), row.value) << row.text;
    // JSON numbers are taken as they are, and strings are trimmed and parsed, but a non-finite
    // string or an undefined value gives no value.
    EXPECT_EQ(number(QJsonValue(12.5)), std::optional<double>(12.5));
    EXPECT_EQ(number(QJsonValue(QStringLiteral("Infinity"))), std::nullopt);
    EXPECT_EQ(number(QJsonValue(QStringLiteral(" 42.5 "))), std::optional<double>(42.5));
    EXPECT_EQ(number(QJsonValue()), std::nullopt);
}

TEST(StorePageReading, EntitiesTitlesAndLinks) {
    // An entity hidden behind "&amp;" is decoded as well, so "&amp;quot;" ends as a quote, while
    // "&lt;" is left as written.
    EXPECT_EQ(decodeHtml(QStringLiteral("a &amp;quot; b &#039;c&#039;&nbsp;d &lt;")),
              QStringLiteral("a \" b 'c' d &lt;"));
    // Tags and stray angle brackets are removed, the entity becomes a space, and runs of white
    // space collapse to one space with both ends trimmed.
    EXPECT_EQ(cleanTitle(QStringLiteral("  <b>Ryzen</b>\n\t 5&nbsp;5600 <<>  ")),
              QStringLiteral("Ryzen 5 5600"));
    // The blank after "R$" on real pages is U+00A0: it is white space like any other.
    EXPECT_EQ(cleanTitle(QStringLiteral("R$\u00a0 10")), QStringLiteral("R$ 10"));
    // Full addresses pass through unchanged, and paths with or without a leading slash are joined
    // with exactly one slash. A "//" address is treated as a path here, unlike in imageText.
    EXPECT_EQ(absolute(site, QStringLiteral("https://a.b/c")), QStringLiteral("https://a.b/c"));
    EXPECT_EQ(absolute(site, QStringLiteral("/p/1")), site + QStringLiteral("/p/1"));
    EXPECT_EQ(absolute(site, QStringLiteral("p/1")), site + QStringLiteral("/p/1"));
    EXPECT_EQ(absolute(site, QStringLiteral("//cdn/x")), site + QStringLiteral("//cdn/x"));
}

TEST(StorePageReading, PictureValues) {
    EXPECT_EQ(imageText(QStringLiteral("//cdn.x/a.jpg"), site),
              std::optional<QString>(QStringLiteral("https://cdn.x/a.jpg")));
    EXPECT_EQ(imageText(QStringLiteral("https:\\/\\/cdn.x\\u002Fa.jpg"), site),
              std::optional<QString>(QStringLiteral("https://cdn.x/a.jpg")));
    EXPECT_EQ(imageText(QStringLiteral("/media/a.jpg"), site),
              std::optional<QString>(site + QStringLiteral("/media/a.jpg")));
    EXPECT_EQ(imageText(QStringLiteral("a.jpg"), site), std::nullopt);
    EXPECT_EQ(imageText(QStringLiteral("data:image/png;base64,xx"), site), std::nullopt);
    // From an array the first non-empty entry is used; an object is read only through known keys,
    // with imageUrl preferred over thumbnail, and an unknown key gives nothing.
    EXPECT_EQ(imageValue(QJsonArray{QString(), QStringLiteral("https://cdn.x/b.jpg")}, site),
              std::optional<QString>(QStringLiteral("https://cdn.x/b.jpg")));
    EXPECT_EQ(imageValue(QJsonObject{{QStringLiteral("other"), QStringLiteral("https://cdn.x/c.jpg")}}, site),
              std::nullopt);
    EXPECT_EQ(imageValue(QJsonObject{{QStringLiteral("thumbnail"), QStringLiteral("https://cdn.x/t.jpg")},
                                     {QStringLiteral("imageUrl"), QStringLiteral("https://cdn.x/i.jpg")}},
                         site),
              std::optional<QString>(QStringLiteral("https://cdn.x/i.jpg")));
    // The lazy-loading attribute is preferred over the plain src, even when it comes first and
    // uses single quotes.
    EXPECT_EQ(htmlImage(QStringLiteral("<img data-src='/m/1.png' src=\"x\">"), site),
              std::optional<QString>(site + QStringLiteral("/m/1.png")));
}

TEST(StorePageReading, AvailabilityWordsOutOfStockFirst) {
    EXPECT_EQ(availabilityStock(QStringLiteral("https://schema.org/InStock")), OfferStock::inStock);
    // When both kinds of word appear, out-of-stock wins; limited availability still counts as in
    // stock, and no text at all is unknown.
    EXPECT_EQ(availabilityStock(QStringLiteral("OUT_OF_STOCK in_stock")), OfferStock::outOfStock);
    EXPECT_EQ(availabilityStock(QStringLiteral("LimitedAvailability")), OfferStock::inStock);
    EXPECT_EQ(availabilityStock(std::nullopt), OfferStock::unknown);
}

TEST(StorePageReading, UnescapesNamesFromScriptText) {
    EXPECT_EQ(unescape(QStringLiteral("Ryzen 5 \\u00e9 &amp; x")), QStringLiteral("Ryzen 5 é & x"));
    // Text that is no JSON string: escaped quotes become quotes, the rest stays.
    EXPECT_EQ(unescape(QStringLiteral("a \\\"b\\\" \\u00e9")), QStringLiteral("a \"b\" \\u00e9"));
}

TEST(StorePageReading, LazySpansMatchTheLazyPatternLinearly) {
    // The head pattern is built with the start text "<a" it must begin with, so only positions
    // where that text occurs are tried.
    const PagePattern head("<a[^>]*>", "<a", false, true);
    const PagePattern tail("</a>");
    const QString text = QStringLiteral("<a x>one</a> <a>two\n</A><a>open");
    // Each head is paired with the nearest tail after it, case-insensitively and across a line
    // break; the last "<a>" has no tail and yields no span.
    const auto spans = lazySpans(text, head, tail);
    ASSERT_EQ(spans.size(), 2);
    EXPECT_EQ(spans[0].inner(text), QStringLiteral("one"));
    EXPECT_EQ(spans[1].inner(text), QStringLiteral("two\n"));
}

TEST(StorePageReading, EcmaPatternsSpaceAndEnd) {
    // In these patterns \s also matches U+00A0, and "$" matches only at the very end of the text,
    // not before a final newline.
    EXPECT_TRUE(
        ecmaPattern(QStringLiteral("R\\$\\s*([0-9]+)")).match(QStringLiteral("R$\u00a010")).hasMatch());
    EXPECT_TRUE(ecmaPattern(QStringLiteral("[\\s]x")).match(QStringLiteral("\u00a0x")).hasMatch());
    EXPECT_FALSE(ecmaPattern(QStringLiteral("abc$")).match(QStringLiteral("abc\n")).hasMatch());
    EXPECT_TRUE(ecmaPattern(QStringLiteral("abc$")).match(QStringLiteral("abc")).hasMatch());
    EXPECT_TRUE(ecmaPattern(QStringLiteral("[$]")).match(QStringLiteral("$")).hasMatch());
}

TEST(StorePageReading, TagPatternsFindWhatTheRegularSearchFinds) {
    const struct {
        const char *source;
        const char *start;
    } patterns[] = {
        {"<a[^>]*data-cy=[\"']list-product[\"'][^>]*href=[\"']([^\"']+)[\"'][^>]*>", "<a"},
        {"<(?:li|div)\\b[^>]*\\bclass=[\"'][^\"']*\\bpoly-card\\b[^\"']*[\"'][^>]*>", "<(?:li|div)\\b"},
        {"data-testid=[\"']product-title[\"'][^>]*>", "data-testid=[\"']product-title[\"']"},
        {"price_vista[^>]*>\\s*R\\$\\s*([0-9.,]+)", "price_vista"},
    };
    const char *texts[] = {
        "<a data-cy='list-product' href='/1'>x</a><a <a data-cy=\"list-product\" href=\"/2\">",
        "<a data-cy='other' <a data-cy='list-product' href='/3'> <a href='/4' data-cy='list-product'>",
        "<span title=\"<li class='poly-card'>\"><div class=\"x poly-card y\"><li class=poly-card>",
        "<p data-testid=\"other\" data-testid=\"product-title\">T</p><h2 data-testid='product-title'>U<",
        "price_vista price_vista\">R$ 1,00 <b class=price_vista>R$\u00a02,50</b> price_vista",
        "<a <a <a <li <div data-testid= price_vista",
    };
    // Each text mixes tags nested inside other tags, attributes in the other order, a tag written
    // inside an attribute value and tags never closed. The tagged pattern must return the same
    // matches as the plain search.
    for (const auto &pattern : patterns) {
        const PagePattern tagged(pattern.source, pattern.start, false, true);
        const QRegularExpression plain = ecmaPattern(QString::fromUtf8(pattern.source), false, true);
        for (const char *text : texts) {
            const QString subject = QString::fromUtf8(text);
            QStringList expected;
            for (auto it = plain.globalMatch(subject); it.hasNext();) {
                const auto match = it.next();
                // Recording "start:text" makes both the position and the full extent of every
                // match count in the comparison.
                expected.append(QString::number(match.capturedStart(0)) + u':' + match.captured(0));
            }
            QStringList found;
            for (const auto &match : tagged.matches(subject))
                found.append(QString::number(match.capturedStart(0)) + u':' + match.captured(0));
            EXPECT_EQ(found, expected) << pattern.source << " on " << text;
        }
    }
}
