// Every reader on 2 MB pages built to make its start-tag and attribute patterns rescan the page: each must take
// at most twice as long as on an ordinary 2 MB page of its store, both measured here side by side.

#include "services/store/store_page_reading.h"
#include "services/store/store_readers.h"
#include "support/store_fixtures.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

using namespace vyn;
using namespace vyn::store;
using vyn::test::acceptingJudge;
using vyn::test::storeFixture;

namespace {

constexpr qsizetype pageSize = 2 * 1024 * 1024;
// Below this a reading counts as fast whatever the ordinary page took: a loaded machine (sanitizers, a build
// beside the tests) must not fail it, while a rescan of a 2 MB page per tag would still take far longer.
constexpr qint64 floorMs = 5000;

const QString query = QStringLiteral("Ryzen 5 5600");

QString repeatTo(const QString &unit, qsizetype size) {
    QString out;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    return out;
}

struct Store {
    const char *name;
    const char *fixture;
    std::function<void(const QString &, const TitleJudge &)> read;
};

const Store stores[] = {
    {"KaBuM", "kabum_search.html", [](const QString &p, const TitleJudge &j) { readKabumPage(p, query, j); }},
    {"Pichau", "pichau_search.html",
     [](const QString &p, const TitleJudge &j) { readPichauPages({p}, query, j); }},
    {"Terabyte", "terabyte_search.html",
     [](const QString &p, const TitleJudge &j) { readTerabytePage(p, query, j); }},
    {"Mercado Livre", "mercadolivre_cards.html",
     [](const QString &p, const TitleJudge &j) { readMercadoLivrePage(p, query, j); }},
    {"Amazon Brasil", "amazon_search.html",
     [](const QString &p, const TitleJudge &j) { readAmazonPage(p, query, j); }},
    {"Magazine Luiza", "magalu_search.html",
     [](const QString &p, const TitleJudge &j) { readMagaluPages({p}, query, j); }},
};

// The store's own page padded with ordinary markup to 2 MB.
QString benignPage(const Store &store) {
    const QString padding = repeatTo(
        QStringLiteral("<div class=\"menu\"><a href=\"/c\" class=\"nav\">Hardware</a><span>novo</span></div>"
                       "<script>dataLayer.push({\"event\":\"view\"});</script>\n"),
        pageSize / 2);
    return padding + storeFixture(QString::fromLatin1(store.fixture)) + padding;
}

// Every start tag the readers look for, with the attributes they test, and never a ">".
const QString everyStartTag = QStringLiteral(
    "<a data-cy=\"list-product\" href=\"/p/x\" class=\"poly-component__title ui-search-link\" title=\"t\" "
    "<div class=\"product-item\" data-component-type=\"s-search-result\" "
    "<li class=\"ui-search-layout__item poly-card\" <span class=\"a-offscreen\" <img alt=\"x\" src=\"/i\" "
    "<h2 data-testid=\"product-title\" <h3 <script type=\"application/ld+json\" <meta name=\"keywords\" "
    "price_vista andes-money-amount__fraction ");

struct Shape {
    const char *name;
    QString page;
};

QList<Shape> hostileShapes() {
    const QString classWords =
        QStringLiteral("poly-card ui-search-layout__item a-offscreen poly-component__title product-item ");
    return {
        {"unclosed start tags", repeatTo(everyStartTag, pageSize)},
        {"unclosed start tags closed once at the end", repeatTo(everyStartTag, pageSize) + u'>'},
        {"one huge class attribute",
         QStringLiteral("<li data-component-type=\"s-search-result\" <a <span class=\"") +
             repeatTo(classWords, pageSize)},
        {"one huge link attribute",
         QStringLiteral("<a data-cy=\"list-product\" class=\"poly-component__title\" href=\"") +
             repeatTo(QStringLiteral("/p/x "), pageSize)},
        {"one huge quoted link attribute then no end of tag",
         QStringLiteral("<a data-cy=\"list-product\" class=\"poly-component__title\" href=\"") +
             repeatTo(QStringLiteral("/p/x "), pageSize) + QStringLiteral("\" ")},
        {"start tags whose end never comes",
         repeatTo(QStringLiteral("<a data-cy=\"list-product\" href=\"/p/x\" class=\"poly-component__title\">"
                                 "<h2 data-testid=\"product-title\"><li class=\"ui-search-layout__item\">"
                                 "<span class=\"a-offscreen\">"
                                 "<script type=\"application/ld+json\">price_vista>"),
                  pageSize)},
        {"huge tag repeating its attributes",
         QStringLiteral("<a ") +
             repeatTo(QStringLiteral("data-cy=\"list-product\" class=\"poly-component__title x\" "
                                     "data-testid=\"product-title\" data-component-type=\"s-search-result\" "),
                      pageSize)},
        {"huge tag repeating its attributes, link first",
         QStringLiteral("<a href=\"/p/x\" <div <li <span ") +
             repeatTo(QStringLiteral("data-cy=\"list-product\" class=\"ui-search-layout__item a-offscreen\" "
                                     "data-component-type=\"s-search-result\" alt=\"x\" "),
                      pageSize) +
             u'>'},
    };
}

qint64 millisecondsToRead(const Store &store, const QString &page) {
    QElapsedTimer clock;
    clock.start();
    try {
        store.read(page, acceptingJudge());
    } catch (const StoreAccessException &) {
        // A wall the reader recognises counts as read.
    }
    return clock.elapsed();
}

} // namespace

TEST(StoreHostilePages, EveryShapeReadsInAtMostTwiceTheTimeOfAnOrdinaryPage) {
    const QList<Shape> shapes = hostileShapes();
    for (const Store &store : stores) {
        const QString benign = benignPage(store);
        qint64 ordinary = millisecondsToRead(store, benign);
        ordinary = std::min(ordinary, millisecondsToRead(store, benign));
        const qint64 allowed = std::max(2 * ordinary, floorMs);
        for (const Shape &shape : shapes) {
            const qint64 hostile = millisecondsToRead(store, shape.page);
            EXPECT_LE(hostile, allowed) << store.name << ", " << shape.name << " (ordinary page " << ordinary
                                        << " ms)";
        }
    }
}

// A reader whose store stopped waiting stops at its next check instead of reading the rest of its page: the
// judge holds the first title until the deadline has passed, and no later title is judged.
TEST(StoreHostilePages, AReaderPastItsDeadlineStopsAtItsNextCheck) {
    for (const Store &store : stores) {
        const QString page = benignPage(store);
        int judged = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        const TitleJudge slowJudge = [&](const QString &, const QString &) {
            ++judged;
            while (std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            return ProductRuleResult{true, false, QStringLiteral("cpu")};
        };
        const ReadingDeadline stopAt(deadline);
        EXPECT_THROW(store.read(page, slowJudge), ReadingStopped) << store.name;
        EXPECT_LE(judged, 1) << store.name;
    }
}
