// The whole six-store search: the real curl with its twelve arguments against loopback HTTPS stores.
//
// curl reaches the stores through the loopback store fixture (a temporary CURL_HOME whose .curlrc connects
// every store host to the loopback server and trusts the test CA made for the six store hosts).

#include "domain/errors.h"
#include "lua/lua_thread.h"
#include "services/store/store_price_service.h"
#include "services/store/store_readers.h"
#include "support/run_task.h"
#include "support/loopback_stores.h"
#include "support/scoped_environment.h"
#include "support/store_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QTest>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace vyn;
using namespace std::chrono_literals;
using vyn::test::storeFixture;

namespace {

class StoreSearch : public ::testing::Test {
protected:
    void SetUp() override {
        server = &stores.server();
        server->setHandler([this](const vyn::test::LoopbackRequest &request) { return answer(request); });
    }

    // Routes every store host to the loopback server, some of them first to other ports.
    void writeCurlrc(const QList<QPair<QString, quint16>> &elsewhere) { stores.routeElsewhere(elsewhere); }

    vyn::test::LoopbackReply answer(const vyn::test::LoopbackRequest &request) {
        const QByteArray host = request.headers.value("host");
        if (stalledHost == host)
            return vyn::test::LoopbackReply::raw({}, vyn::test::LoopbackReply::End::stall);
        QString page;
        if (host.startsWith("www.kabum"))
            page = storeFixture(QStringLiteral("kabum_search.html"));
        else if (host.startsWith("www.pichau"))
            page =
                storeFixture(request.target.startsWith("/search?") ? QStringLiteral("pichau_search.html")
                                                                   : QStringLiteral("pichau_product.html"));
        else if (host.startsWith("www.terabyteshop"))
            page = storeFixture(QStringLiteral("terabyte_search.html"));
        else if (host.startsWith("lista.mercadolivre"))
            page = storeFixture(QStringLiteral("mercadolivre_cards.html"));
        else if (host.startsWith("www.amazon"))
            page = storeFixture(QStringLiteral("amazon_search.html"));
        else if (host.startsWith("www.magazineluiza"))
            page = storeFixture(request.target.contains("5600X")   ? QStringLiteral("magalu_variant.html")
                                : request.target.contains("5600G") ? QStringLiteral("magalu_blocked.html")
                                                                   : QStringLiteral("magalu_search.html"));
        return vyn::test::LoopbackReply::ok(page.toUtf8(), "text/html; charset=utf-8");
    }

    QStringList targetsOf(const QByteArray &host) const { return stores.targetsOf(host); }

    StorePriceService service(std::chrono::milliseconds storeLimit = 15s,
                              std::chrono::milliseconds killLimit = 14s) {
        auto loads = loaderCalls;
        return StorePriceService(storeLimit, killLimit, [loads]() -> QCoro::Task<store::TitleJudge> {
            ++*loads;
            co_return vyn::test::acceptingJudge();
        });
    }

    vyn::test::LoopbackStores stores;
    vyn::test::LoopbackHttpServer *server = nullptr;
    QByteArray stalledHost;
    std::shared_ptr<int> loaderCalls = std::make_shared<int>(0);
};

QStringList namesOf(const StoreSearchResult &result) {
    QStringList names;
    for (const auto &offer : result.offers)
        names.append(offer->name);
    return names;
}

} // namespace

TEST_F(StoreSearch, SixResultsInStoreOrderWithRankedOffersAndSuggestions) {
    const auto results = vyn::test::runTask(service().search(QStringLiteral("  Ryzen 5\t 5600 ")), 60s);
    ASSERT_EQ(results.size(), 6);
    const QStringList stores = {"KaBuM",         "Pichau",        "Terabyte",
                                "Mercado Livre", "Amazon Brasil", "Magazine Luiza"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(results[i].store, stores[i]);
        EXPECT_FALSE(results[i].offers.isEmpty()) << results[i].store.toStdString();
        EXPECT_FALSE(results[i].message.has_value()) << results[i].store.toStdString();
        for (const auto &offer : results[i].offers)
            EXPECT_EQ(offer->store, stores[i]);
        ASSERT_EQ(results[i].suggestions.size(), 3);
        EXPECT_EQ(results[i].suggestions[0].label, QStringLiteral("Ver Ryzen 5 5600GT"));
        EXPECT_EQ(results[i].suggestions[1].label, QStringLiteral("Ver Ryzen 5 5600G"));
        EXPECT_EQ(results[i].suggestions[2].label, QStringLiteral("Ver Ryzen 5 5600X"));
    }
    EXPECT_EQ(*loaderCalls, 1);
    EXPECT_EQ(results[0].offers.size(), 5);
    EXPECT_EQ(namesOf(results[3]),
              (QStringList{"Processador AMD Ryzen 5 5600", "Processador AMD Ryzen 5 5600X",
                           "Processador AMD Ryzen 5 5600GT"}));
    EXPECT_EQ(results[0].searchUrl,
              QStringLiteral("https://www.kabum.com.br/busca/Processador-AMD-Ryzen-5-5600-desktop"));
    EXPECT_EQ(
        results[2].searchUrl,
        QStringLiteral("https://www.terabyteshop.com.br/busca?str=Processador+AMD+Ryzen+5+5600+desktop"));
    EXPECT_EQ(results[3].searchUrl,
              QStringLiteral("https://lista.mercadolivre.com.br/Processador-AMD-Ryzen-5-5600-desktop"));
    EXPECT_EQ(results[4].searchUrl,
              QStringLiteral("https://www.amazon.com.br/s?k=Processador+AMD+Ryzen+5+5600+desktop"));
    EXPECT_EQ(results[5].searchUrl,
              QStringLiteral(
                  "https://www.magazineluiza.com.br/busca/Processador%2BAMD%2BRyzen%2B5%2B5600%2Bdesktop/"));

    // Pichau: the search page and the three known product pages, each once; its links are the product pages.
    const QStringList known = StorePriceService::knownPichauUrls(QStringLiteral("Ryzen 5 5600"));
    ASSERT_EQ(known.size(), 3);
    EXPECT_EQ(results[1].searchUrl, known[0]);
    EXPECT_EQ(results[1].suggestions[0].url, known[2]); // 5600GT page
    EXPECT_EQ(results[1].suggestions[1].url, known[1]); // 5600G page
    EXPECT_EQ(results[1].suggestions[2].url, known[0]); // 5600X has no row: the 5600 page
    QStringList pichau = targetsOf("www.pichau.com.br");
    pichau.sort();
    EXPECT_EQ(pichau.size(), 4);
    EXPECT_EQ(pichau.filter(QStringLiteral("/search?q=Processador+AMD+Ryzen+5+5600+desktop")).size(), 1);
    // Magazine Luiza: the query and its three variants; one variant page is blocked, the others still count.
    EXPECT_EQ(targetsOf("www.magazineluiza.com.br").size(), 4);
    EXPECT_TRUE(namesOf(results[5]).contains(QStringLiteral("Processador AMD Ryzen 5 5600X")));
}

TEST_F(StoreSearch, PagesAreJudgedOffTheEventLoop) {
    // Every title of every page is judged while the page is read; none of it may hold the event loop.
    struct Calls {
        std::atomic<int> onEventLoop{0};
        std::atomic<int> elsewhere{0};
    };
    auto calls = std::make_shared<Calls>();
    const StorePriceService recording(15s, 14s, [calls]() -> QCoro::Task<store::TitleJudge> {
        co_return [calls](const QString &query, const QString &title) {
            ++(QThread::currentThread() == qApp->thread() ? calls->onEventLoop : calls->elsewhere);
            return vyn::test::acceptingJudge()(query, title);
        };
    });
    const auto results = vyn::test::runTask(recording.search(QStringLiteral("Ryzen 5 5600")), 60s);
    ASSERT_EQ(results.size(), 6);
    EXPECT_EQ(calls->onEventLoop, 0);
    EXPECT_GT(calls->elsewhere, 6);
}

#ifdef Q_OS_LINUX
static int niceOfThisThread() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// The threads that read pages run below the event loop's priority, so a search of large pages never takes the
// processor from a frame; the offers and their order stay those of the ordinary search.
TEST_F(StoreSearch, PagesAreReadBelowTheEventLoopsPriority) {
    struct Calls {
        std::atomic<int> all{0};
        std::atomic<int> notLowered{0};
    };
    auto calls = std::make_shared<Calls>();
    const int loopNice = niceOfThisThread();
    const StorePriceService recording(15s, 14s, [calls, loopNice]() -> QCoro::Task<store::TitleJudge> {
        co_return [calls, loopNice](const QString &query, const QString &title) {
            ++calls->all;
            if (niceOfThisThread() <= loopNice)
                ++calls->notLowered;
            return vyn::test::acceptingJudge()(query, title);
        };
    });
    const auto results = vyn::test::runTask(recording.search(QStringLiteral("Ryzen 5 5600")), 60s);
    ASSERT_EQ(results.size(), 6);
    EXPECT_GT(calls->all, 6);
    EXPECT_EQ(calls->notLowered, 0);
    const auto ordinary = vyn::test::runTask(service().search(QStringLiteral("Ryzen 5 5600")), 60s);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(namesOf(results[i]), namesOf(ordinary[i])) << results[i].store.toStdString();
}

// The product rules run their script on the thread that reads the page, below the loop's priority, with no
// hop to a script thread of normal priority; their verdicts are those of a run on a script thread.
TEST_F(StoreSearch, TheProductRulesJudgeOnTheLoweredReadingThread) {
    struct Calls {
        std::atomic<int> all{0};
        std::atomic<int> notInPlace{0};
        std::atomic<int> differ{0};
    };
    auto calls = std::make_shared<Calls>();
    const int loopNice = niceOfThisThread();
    const StorePriceService judging(15s, 14s, [calls, loopNice]() -> QCoro::Task<store::TitleJudge> {
        const auto loadRules = scriptProductRulesLoader();
        const store::TitleJudge rules = co_await loadRules();
        co_return [calls, loopNice, rules](const QString &query, const QString &title) {
            ++calls->all;
            const bool inPlace = lua::onScriptThread() && niceOfThisThread() > loopNice &&
                                 lua::runOnScriptThread([] { return QThread::currentThread(); }) ==
                                     QThread::currentThread();
            if (!inPlace)
                ++calls->notInPlace;
            const ProductRuleResult here = rules(query, title);
            const ProductRuleResult hopped =
                std::async(std::launch::async, [&] { return rules(query, title); }).get();
            if (!(here == hopped))
                ++calls->differ;
            return here;
        };
    });
    const auto results = vyn::test::runTask(judging.search(QStringLiteral("Ryzen 5 5600")), 60s);
    ASSERT_EQ(results.size(), 6);
    EXPECT_GT(calls->all, 6);
    EXPECT_EQ(calls->notInPlace, 0);
    EXPECT_EQ(calls->differ, 0);
    EXPECT_TRUE(std::any_of(results.begin(), results.end(),
                            [](const StoreSearchResult &result) { return !result.offers.isEmpty(); }));
}
#endif

TEST_F(StoreSearch, PichauPageCountsFollowTheKnownProductTable) {
    const struct {
        const char *query;
        int pages;
    } rows[] = {{"Ryzen 5 5600GT", 2}, {"Ryzen 7 5700", 1}, {"RTX 4060 Ti", 3}};
    for (const auto &row : rows) {
        const int before = targetsOf("www.pichau.com.br").size();
        vyn::test::runTask(service().search(QString::fromLatin1(row.query)), 60s);
        EXPECT_EQ(targetsOf("www.pichau.com.br").size() - before, row.pages) << row.query;
    }
}

TEST_F(StoreSearch, ARefusingStoreAndADelayedStoreBecomeTheirMessages) {
    // Terabyte's host goes to a port where nothing listens; Amazon's answer never comes.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 deadPort = closed.serverPort();
    closed.close();
    writeCurlrc({{QStringLiteral("www.terabyteshop.com.br"), deadPort}});
    stalledHost = "www.amazon.com.br";

    // The store limit cuts Amazon off long before curl's own 12 s limit (the kill limit is further still), so
    // a search that ends well before 12 s was ended by the limit.
    QElapsedTimer clock;
    clock.start();
    const auto results = vyn::test::runTask(service(3s, 30s).search(QStringLiteral("Ryzen 5 5600")), 60s);
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_EQ(results.size(), 6);
    EXPECT_EQ(results[2].store, QStringLiteral("Terabyte"));
    EXPECT_TRUE(results[2].offers.isEmpty());
    EXPECT_EQ(results[2].message, StorePriceService::unreachableMessage());
    EXPECT_EQ(results[2].suggestions.size(), 3);
    EXPECT_EQ(results[4].store, QStringLiteral("Amazon Brasil"));
    EXPECT_TRUE(results[4].offers.isEmpty());
    EXPECT_EQ(results[4].message, StorePriceService::unreachableMessage());
    EXPECT_FALSE(results[4].searchUrl.isEmpty());
}

TEST_F(StoreSearch, AStoreWallShowsItsOwnMessage) {
    server->setHandler([](const vyn::test::LoopbackRequest &request) {
        const bool mercadoLivre = request.headers.value("host").startsWith("lista.mercadolivre");
        return vyn::test::LoopbackReply::ok(
            (mercadoLivre ? storeFixture(QStringLiteral("mercadolivre_wall_login.html"))
                          : storeFixture(QStringLiteral("magalu_blocked.html")))
                .toUtf8());
    });
    const auto results = vyn::test::runTask(service().search(QStringLiteral("Ryzen 5 5600")), 60s);
    ASSERT_EQ(results.size(), 6);
    EXPECT_EQ(results[3].message, store::mercadoLivreAccessMessage());
    EXPECT_EQ(results[5].message, store::magaluAccessMessage());
    EXPECT_EQ(results[5].suggestions.size(), 3);
    EXPECT_EQ(results[0].message, StorePriceService::noOfferMessage());
    EXPECT_EQ(results[2].message, StorePriceService::noOfferMessage());
}

TEST_F(StoreSearch, BlankAndOverlongQueries) {
    EXPECT_TRUE(vyn::test::runTask(service().search(QStringLiteral(" \t  ")), 10s).isEmpty());
    EXPECT_EQ(*loaderCalls, 0);
    EXPECT_EQ(server->connectionCount(), 0);

    // 120 characters after collapsing the runs of blanks inside.
    QString exact = QStringLiteral("Ryzen   5");
    while (exact.simplified().size() < 120)
        exact += QStringLiteral("  x");
    ASSERT_EQ(exact.simplified().size(), 121);
    exact = exact.simplified().left(120);
    try {
        vyn::test::runTask(service().search(exact + QStringLiteral("y")), 10s);
        ADD_FAILURE() << "121 characters were searched";
    } catch (const FormatError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("A pesquisa deve ter no máximo 120 caracteres."));
    }
    EXPECT_EQ(*loaderCalls, 0);
    EXPECT_EQ(vyn::test::runTask(service().search(QStringLiteral("  ") + exact), 60s).size(), 6);
    EXPECT_EQ(*loaderCalls, 1);
}

TEST_F(StoreSearch, AFailedRuleLoadFailsTheSearchBeforeAnyStore) {
    const StorePriceService failing(15s, 14s, []() -> QCoro::Task<store::TitleJudge> {
        throw FormatError(QStringLiteral("end of input expected at 1:1"));
        co_return store::TitleJudge();
    });
    EXPECT_THROW(vyn::test::runTask(failing.search(QStringLiteral("Ryzen 5 5600")), 10s), FormatError);
    EXPECT_EQ(server->connectionCount(), 0);
}

TEST_F(StoreSearch, RyzenFiveSearchWithTheShippedProductRules) {
    // The default loader: the product-rule script of the assets, loaded once for the process.
    const StorePriceService shipped;
    const auto results = vyn::test::runTask(shipped.search(QStringLiteral("Ryzen 5 5600")), 60s);
    ASSERT_EQ(results.size(), 6);
    bool anyVariant = false;
    for (const auto &result : results) {
        ASSERT_FALSE(result.offers.isEmpty()) << result.store.toStdString();
        EXPECT_FALSE(result.message.has_value());
        EXPECT_FALSE(result.offers.first()->isVariant) << result.store.toStdString();
        EXPECT_LE(result.offers.size(), 5);
        bool seenVariant = false;
        for (const auto &offer : result.offers) {
            EXPECT_FALSE(offer->name.contains(QStringLiteral("5700X"))) << offer->name.toStdString();
            EXPECT_FALSE(seenVariant && !offer->isVariant) << "an exact offer after a variant";
            seenVariant = seenVariant || offer->isVariant;
        }
        anyVariant = anyVariant || seenVariant;
        EXPECT_EQ(result.suggestions.size(), 3);
    }
    EXPECT_TRUE(anyVariant);
}

namespace {

// A loopback port that takes connections and fails them on purpose: it resets each one as soon as the client
// has spoken, or answers the TLS greeting with plain text.
class FailingPort : public QTcpServer {
public:
    enum class Way { reset, plainText };

    explicit FailingPort(Way way)
        : way_(way) {
        if (!listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("the failing port cannot listen");
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { fail(socket); });
        });
    }

private:
    void fail(QTcpSocket *socket) {
        if (way_ == Way::plainText) {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
            socket->disconnectFromHost();
        } else {
#ifdef Q_OS_LINUX
            // No lingering: closing sends a reset instead of an orderly end.
            const linger reset{1, 0};
            setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
#endif
            socket->abort();
        }
        socket->deleteLater();
    }

    Way way_;
};

enum class Unreachable { refused, reset, timedOut, unresolved, tlsFailed };

struct UnreachableCase {
    const char *name;
    Unreachable how;
};

class StoreSearchUnreachable : public StoreSearch, public ::testing::WithParamInterface<UnreachableCase> {};

} // namespace

// A store whose every page fails for want of a connection says that it could not be reached, whether it reads
// one page (KaBuM) or several at once (Pichau, Magazine Luiza); the stores that answered keep their offers and
// a store that was read without a match keeps its own sentence.
TEST_P(StoreSearchUnreachable, TheStoreSaysItCouldNotBeReached) {
    const QStringList failing{QStringLiteral("www.kabum.com.br"), QStringLiteral("www.pichau.com.br"),
                              QStringLiteral("www.magazineluiza.com.br")};
    std::unique_ptr<FailingPort> port;
    QString address;
    std::chrono::milliseconds storeLimit = 15s;
    switch (GetParam().how) {
    case Unreachable::refused: {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        address = QStringLiteral("127.0.0.1:") + QString::number(closed.serverPort());
        closed.close();
        break;
    }
    case Unreachable::reset:
        port = std::make_unique<FailingPort>(FailingPort::Way::reset);
        address = QStringLiteral("127.0.0.1:") + QString::number(port->serverPort());
        break;
    case Unreachable::tlsFailed:
        port = std::make_unique<FailingPort>(FailingPort::Way::plainText);
        address = QStringLiteral("127.0.0.1:") + QString::number(port->serverPort());
        break;
    case Unreachable::unresolved:
        address = QStringLiteral("no-such-store.invalid:443");
        break;
    case Unreachable::timedOut:
        // The answer never comes; the store's limit ends the wait long before curl's own.
        storeLimit = 2s;
        break;
    }
    QList<QPair<QString, QString>> routes;
    if (!address.isEmpty())
        for (const QString &host : failing)
            routes.append({host, address});
    stores.routeToAddresses(routes);
    const QByteArray terabyte = "www.terabyteshop.com.br";
    server->setHandler([this, failing, terabyte](const vyn::test::LoopbackRequest &request) {
        const QByteArray host = request.headers.value("host");
        if (failing.contains(QString::fromLatin1(host)))
            return vyn::test::LoopbackReply::raw({}, vyn::test::LoopbackReply::End::stall);
        if (host == terabyte)
            return vyn::test::LoopbackReply::ok(vyn::test::storeSearchPage(QStringLiteral("Terabyte"), {}));
        return answer(request);
    });

    const auto results = vyn::test::runTask(service(storeLimit, 30s).search(QStringLiteral("Ryzen 5 5600")), 60s);
    ASSERT_EQ(results.size(), 6);
    for (const int failed : {0, 1, 5}) {
        EXPECT_TRUE(results[failed].offers.isEmpty()) << results[failed].store.toStdString();
        EXPECT_EQ(results[failed].message, StorePriceService::unreachableMessage())
            << results[failed].store.toStdString();
        EXPECT_EQ(results[failed].suggestions.size(), 3);
        EXPECT_FALSE(results[failed].searchUrl.isEmpty());
    }
    EXPECT_EQ(results[2].message, StorePriceService::noOfferMessage());
    for (const int answered : {3, 4}) {
        EXPECT_FALSE(results[answered].offers.isEmpty()) << results[answered].store.toStdString();
        EXPECT_FALSE(results[answered].message.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWayAConnectionFails, StoreSearchUnreachable,
                         ::testing::Values(UnreachableCase{"ConnectionRefused", Unreachable::refused},
                                           UnreachableCase{"ConnectionReset", Unreachable::reset},
                                           UnreachableCase{"NoAnswerWithinTheLimit", Unreachable::timedOut},
                                           UnreachableCase{"NameNotResolved", Unreachable::unresolved},
                                           UnreachableCase{"TlsHandshakeFailed", Unreachable::tlsFailed}),
                         [](const ::testing::TestParamInfo<UnreachableCase> &info) {
                             return std::string(info.param.name);
                         });

// Pages that came but could not be used are no connection failure: the reading's own limit passing after every
// page has arrived, and a store that answers with an empty body, still read as a blocked reading.
TEST_F(StoreSearch, AStoreThatAnsweredIsNeverCalledUnreachable) {
    server->setHandler([this](const vyn::test::LoopbackRequest &request) {
        if (request.headers.value("host").startsWith("www.kabum"))
            return vyn::test::LoopbackReply::ok({});
        return answer(request);
    });
    const auto results = vyn::test::runTask(service().search(QStringLiteral("Ryzen 5 5600")), 60s);
    ASSERT_EQ(results.size(), 6);
    EXPECT_EQ(results[0].message, StorePriceService::blockedMessage());
    EXPECT_FALSE(results[2].offers.isEmpty());

    // Every page is in when the judge holds the reading past the store's limit, until the search has ended.
    auto release = std::make_shared<std::atomic<bool>>(false);
    const StorePriceService heldReading(8s, 14s, [release]() -> QCoro::Task<store::TitleJudge> {
        co_return [release](const QString &query, const QString &title) {
            while (!*release)
                QThread::msleep(5);
            return vyn::test::acceptingJudge()(query, title);
        };
    });
    const auto held = vyn::test::runTask(heldReading.search(QStringLiteral("Ryzen 5 5600")), 60s);
    *release = true;
    ASSERT_EQ(held.size(), 6);
    for (const StoreSearchResult &result : held)
        EXPECT_EQ(result.message, StorePriceService::blockedMessage()) << result.store.toStdString();
}

namespace {

enum class BrokenCurl { missing, notExecutable };

struct BrokenCurlCase {
    const char *name;
    BrokenCurl how;
};

class StoreSearchWithoutCurl : public StoreSearch, public ::testing::WithParamInterface<BrokenCurlCase> {};

} // namespace

// A curl that cannot be started is the program's failure, not the stores': every store, those that read one
// page and those that read several, says that the Windows curl.exe could not be started, and keeps its search
// link and suggestions. No store is contacted.
TEST_P(StoreSearchWithoutCurl, EveryStoreSaysCurlCouldNotStart) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("curl"));
    if (GetParam().how == BrokenCurl::notExecutable) {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    vyn::test::ScopedEnvironment environment;
    environment.set("VYN_CURL", program.toLocal8Bit());

    const auto results = vyn::test::runTask(service().search(QStringLiteral("Ryzen 5 5600")), 60s);
    ASSERT_EQ(results.size(), 6);
    for (const StoreSearchResult &result : results) {
        EXPECT_TRUE(result.offers.isEmpty()) << result.store.toStdString();
        EXPECT_EQ(result.message, StorePriceService::curlStartMessage()) << result.store.toStdString();
        EXPECT_EQ(result.suggestions.size(), 3) << result.store.toStdString();
        EXPECT_FALSE(result.searchUrl.isEmpty()) << result.store.toStdString();
    }
    EXPECT_FALSE(StorePriceService::noStoreReached(results));
    EXPECT_TRUE(targetsOf("www.kabum.com.br").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(MissingOrNotExecutable, StoreSearchWithoutCurl,
                         ::testing::Values(BrokenCurlCase{"Missing", BrokenCurl::missing},
                                           BrokenCurlCase{"NotExecutable", BrokenCurl::notExecutable}),
                         [](const ::testing::TestParamInfo<BrokenCurlCase> &info) {
                             return std::string(info.param.name);
                         });
