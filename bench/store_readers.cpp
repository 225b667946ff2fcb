// Reading time of one store page: realistic synthetic search pages of 0.5 to 2 MB with 40 offers, and hostile
// pages built to make lazy spans and tag patterns rescan the page from every start. Every title is judged,
// with the shipped product-rule script when it runs here, else with a stand-in judge (printed at start).
#include "services/store/store_readers.h"
#include "services/scripts/product_rule_script_service.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>

#include <functional>
#include <iostream>

using namespace vyn;
using namespace vyn::store;

namespace {

const QString query = QStringLiteral("Ryzen 5 5600");

// Loads the product-rule script and makes one trial evaluation, so a script that throws on load or
// on first use falls back here, before timing begins, instead of inside a run. When the file
// cannot be opened, the fallback is returned without any message. The returned closure shares the
// loaded rules.
TitleJudge makeJudge() {
    QFile script(QStringLiteral(VYN_SOURCE_DIR "/assets/lua/product_rules.lua"));
    if (script.open(QIODevice::ReadOnly)) {
        try {
            auto rules = LuaProductRuleService::fromSource(QString::fromUtf8(script.readAll()));
            rules->evaluate(query, QStringLiteral("Processador AMD Ryzen 5 5600"));
            std::cerr << "judge: lua/product_rules.lua\n";
            return [rules](const QString &q, const QString &t) {
                return rules->evaluate(q, t);
            };
        } catch (const std::exception &error) {
            std::cerr << "judge: stand-in (the product-rule script does not run yet: " << error.what()
                      << ")\n";
        }
    }
    // The fallback judge gives the same result, built from true, false and "cpu", for every query
    // and title.
    return [](const QString &, const QString &) {
        return ProductRuleResult{true, false, QStringLiteral("cpu")};
    };
}

// Built on first use and kept, so the script is loaded and its choice printed once, and every
// later read shares the same judge.
const TitleJudge &judge() {
    static const TitleJudge instance = makeJudge();
    return instance;
}

// Cycles through the eight models by i % 8 and adds i itself, so each of the 40 titles differs; i
// = 9 gives "5600X" with "Modelo 9".
QString title(int i) {
    static const char *const models[] = {"5600",  "5600X", "5600GT", "5700X",
                                         "5600G", "7600",  "5500",   "5600X3D"};
    return QStringLiteral("Processador AMD Ryzen 5 %1, 6-Core, 12-Threads, AM4, Modelo %2")
        .arg(QLatin1String(models[i % 8]))
        .arg(i);
}

// Markup between offers: menus, scripts and tracking blocks, as real pages carry far more of than offers.
QString filler(qsizetype size) {
    static const QString block = QStringLiteral(
        "<div class=\"menu-item\"><a href=\"/categoria/hardware\" class=\"nav-link\">Hardware</a><span "
        "class=\"badge\">novo</span></"
        "div><script>window.dataLayer=window.dataLayer||[];dataLayer.push({\"event\":"
        "\"view\",\"id\":123});</script><img src=\"/static/banner.png\" alt=\"banner\">\n");
    // Whole blocks are appended until the length reaches size, so the result can pass size by up
    // to one block less one character; the reserve covers that overshoot. A size of zero or less
    // gives an empty string.
    QString out;
    out.reserve(size + block.size());
    while (out.size() < size)
        out += block;
    return out;
}

QString spread(const QStringList &offers, qsizetype size, const QString &head = {},
               const QString &tail = {}) {
    // The room left after head and tail is split into offers.size() + 1 equal gaps, one before
    // each offer and one after the last, and clamped at zero. For a 512 KiB page with 40 offers:
    // 524288 / 41 = 12787 characters per gap. The page ends somewhat longer than size, since
    // offers, wrappers and filler overshoot add to it.
    const qsizetype gap = std::max<qsizetype>(0, (size - head.size() - tail.size()) / (offers.size() + 1));
    QString page = QStringLiteral("<!DOCTYPE html><html><head>") + head + QStringLiteral("</head><body>");
    for (const QString &offer : offers)
        page += filler(gap) + offer;
    return page + filler(gap) + tail + QStringLiteral("</body></html>");
}

// The store number matches readStore and storeNames; 0 to 4 have their own layouts, and any other
// number takes the layout of the last case.
QString realisticPage(int store, qsizetype size) {
    QStringList offers;
    switch (store) {
    // All 40 offers sit in one JSON script block, so spread receives a single item and puts half
    // of the room on each side of it.
    case 0: {
        QString items;
        for (int i = 0; i < 40; ++i)
            items += QStringLiteral("%1{\"name\":\"%2\",\"priceWithDiscount\":%3,\"url\":\"/produto/%4\","
                                    "\"available\":true,\"quantity\":%5,\"imageUrl\":\"https://img/%4.jpg\"}")
                         .arg(i ? QStringLiteral(",") : QString(), title(i))
                         .arg(500 + i)
                         .arg(i)
                         .arg(i % 3);
        const QString data =
            QStringLiteral("<script id=\"__NEXT_DATA__\" type=\"application/json\">{\"props\":{"
                           "\"pageProps\":{\"data\":{\"catalogServer\":{\"data\":[") +
            items + QStringLiteral("]}}}}}</script>");
        return spread({data}, size);
    }
    // Cases 1 to 5 build 40 separate offer snippets, so spread scatters them through the filler as
    // 41 gaps.
    case 1:
        for (int i = 0; i < 40; ++i)
            offers.append(
                QStringLiteral("<a data-cy=\"list-product\" class=\"card\" href=\"/p-%1\"><img "
                               "src=\"https://media/%1.jpg\"><h2>%2</h2><div class=\"price_vista\">R$"
                               "\u00a0%3,90</div></a>")
                    .arg(i)
                    .arg(title(i))
                    .arg(600 + i));
        return spread(offers, size);
    case 2:
        for (int i = 0; i < 40; ++i)
            offers.append(
                QStringLiteral("<div class=\"product-item\" data-tss-price=\"%1.90\" "
                               "data-tss-estoque=\"%2\"><img src=\"https://img/%3.jpg\"><a href=\"/produto/"
                               "%3\" title=\"%4\">ver</a></div>")
                    .arg(600 + i)
                    .arg(i % 4)
                    .arg(i)
                    .arg(title(i)));
        return spread(offers, size);
    case 3:
        for (int i = 0; i < 40; ++i)
            offers.append(QStringLiteral("<li class=\"ui-search-layout__item\"><div class=\"poly-card\"><img "
                                         "data-src=\"https://ml/%1.webp\"><a class=\"poly-component__title\" "
                                         "href=\"https://produto.mercadolivre.com.br/MLB-%1\">%2</a><div "
                                         "class=\"poly-price__current\"><span "
                                         "class=\"andes-money-amount__fraction\">1.%3</span><span "
                                         "class=\"andes-money-amount__cents\">90</span></div></div></li>")
                              .arg(i)
                              .arg(title(i))
                              .arg(100 + i));
        return spread(offers, size);
    case 4:
        for (int i = 0; i < 40; ++i)
            offers.append(
                QStringLiteral(
                    "<div data-component-type=\"s-search-result\" data-asin=\"B%1\"><img "
                    "class=\"s-image\" src=\"https://m.media/%1.jpg\"><h2><a href=\"/dp/B%1\"><span>%2"
                    "</span></a></h2><span class=\"a-price\"><span class=\"a-offscreen\">R$\u00a0%3,00"
                    "</span></span></div>")
                    .arg(i)
                    .arg(title(i))
                    .arg(700 + i));
        return spread(offers, size);
    default:
        for (int i = 0; i < 40; ++i)
            offers.append(
                QStringLiteral("<a href=\"/produto-%1/p/%1/\"><img src=\"https://mlcdn/%1.jpg\"><h2 "
                               "data-testid=\"product-title\">%2</h2><p>R$&nbsp;%3,90</p></a>")
                    .arg(i)
                    .arg(title(i))
                    .arg(800 + i));
        return spread(offers, size);
    }
}

// Same overshoot rule as filler: whole units are appended until size is reached.
QString repeatTo(const QString &unit, qsizetype size) {
    QString out;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    return out;
}

// Pages whose starts never find their partner: every lazy span and tag pattern would rescan the rest of the
// page from each start.
QString hostilePage(int store, qsizetype size) {
    // Each unit repeats the opening a store's patterns look for, never followed by the partner
    // that would close the match.
    switch (store) {
    case 0:
        return repeatTo(QStringLiteral("<script id=\"__NEXT_DATA__\" type=\"application/json\">{\"a\":1}"),
                        size);
    case 1:
        return repeatTo(
            QStringLiteral("\\\"url_key\\\":\\\"k\\\",\\\"name\\\":\\\"Processador AMD Ryzen 5 5600\\\","
                           "<a data-cy=\"list-product\" href=\"/x\"><h2>price_vista "),
            size);
    case 2:
        return repeatTo(QStringLiteral("<div class=\"product-item\" data-tss-price=\"1\">"), size);
    case 3:
        return repeatTo(
            QStringLiteral("<li class=\"ui-search-layout__item\"><a class=\"poly-component__title\" "
                           "href=\"/x\">Ryzen <script type=\"application/ld+json\">"),
            size);
    case 4:
        return repeatTo(
            QStringLiteral("<div data-component-type=\"s-search-result\"><h2><span class=\"a-offscreen\" "),
            size);
    default:
        return repeatTo(QStringLiteral("<a href=\"/p/x\"><h2 data-testid=\"product-title\">"), size);
    }
}

// Every start of a tag without its ">": the tag patterns' own stretch runs to the end of the page.
QString openTagsPage(qsizetype size) {
    // One unit holds four unfinished tag starts and a price marker, repeated until the page
    // reaches size.
    return repeatTo(QStringLiteral("<a <div <li <span price_vista "), size);
}

// Stores 1 and 5 take a list of pages, so the single page is wrapped in a one-element list; any
// number above 4 reaches the last reader.
QList<StoreOfferPtr> readStore(int store, const QString &page) {
    switch (store) {
    case 0:
        return readKabumPage(page, query, judge());
    case 1:
        return readPichauPages({page}, query, judge());
    case 2:
        return readTerabytePage(page, query, judge());
    case 3:
        return readMercadoLivrePage(page, query, judge());
    case 4:
        return readAmazonPage(page, query, judge());
    default:
        return readMagaluPages({page}, query, judge());
    }
}

// Indexed by the same store numbers 0 to 5, only for benchmark labels.
const char *const storeNames[] = {"KaBuM", "Pichau", "Terabyte", "MercadoLivre", "Amazon", "Magalu"};

void BM_ReadRealisticPage(benchmark::State &state) {
    const int store = static_cast<int>(state.range(0));
    // range(1) is in KiB and becomes a length in characters; the built page is a little longer.
    const QString page = realisticPage(store, state.range(1) * 1024);
    // Keeps the count from the last iteration, which is the one the label shows.
    qsizetype offers = 0;
    for (auto _ : state) {
        const auto read = readStore(store, page);
        offers = read.size();
        benchmark::DoNotOptimize(read);
    }
    state.SetLabel(QStringLiteral("%1 %2 KiB, %3 ranked")
                       .arg(QLatin1String(storeNames[store]))
                       .arg(page.size() / 1024)
                       .arg(offers)
                       .toStdString());
    // page.size() counts UTF-16 characters, so the throughput figure is characters per second
    // rather than encoded bytes.
    state.SetBytesProcessed(state.iterations() * page.size());
}
// Six stores by three sizes gives eighteen runs.
BENCHMARK(BM_ReadRealisticPage)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {512, 1024, 2048}})
    ->Unit(benchmark::kMillisecond);

// Reads one made-up page again and again; a wall the reader recognises counts as read.
void readRepeatedly(benchmark::State &state, const QString &page) {
    const int store = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // An exception from the reader is swallowed, so a page the reader refuses still completes
        // the iteration and its time is counted.
        try {
            benchmark::DoNotOptimize(readStore(store, page));
        } catch (const std::exception &) {
        }
    }
    state.SetLabel(QStringLiteral("%1 %2 KiB")
                       .arg(QLatin1String(storeNames[store]))
                       .arg(page.size() / 1024)
                       .toStdString());
}

void BM_ReadHostilePage(benchmark::State &state) {
    // range(0) picks both the hostile layout and the reader, so each reader meets the page built
    // against its own patterns.
    readRepeatedly(state, hostilePage(static_cast<int>(state.range(0)), state.range(1) * 1024));
}
BENCHMARK(BM_ReadHostilePage)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {660, 2048}})->Unit(benchmark::kMillisecond);

void BM_ReadOpenTagsPage(benchmark::State &state) {
    // The page is the same for every store; only the reader chosen by range(0) changes.
    readRepeatedly(state, openTagsPage(state.range(1) * 1024));
}
// Six runs, each on a 2048 KiB page of open tag starts.
BENCHMARK(BM_ReadOpenTagsPage)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {2048}})->Unit(benchmark::kMillisecond);

} // namespace

// Google Benchmark's own main parses the command line and runs every registered benchmark above.
BENCHMARK_MAIN();
