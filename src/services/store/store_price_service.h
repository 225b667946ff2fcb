#pragma once

#include "domain/store_offer.h"
#include "services/store/store_offer_matching.h"
#include "services/store/store_page_fetcher.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vyn {

// Loads the product rules once and yields the judge of offer titles. Fails with the loading error.
using ProductRulesLoader = std::function<QCoro::Task<store::TitleJudge>()>;

// The loader of the shipped product-rule script.
ProductRulesLoader scriptProductRulesLoader();

// The six-store price search and the check that a store link may be opened.
//
// A constant value: each search fetches the stores' pages with curl, reads them on worker threads (a page is
// outside input: reading it never holds the event loop), judges every title with the product rules, and
// returns one result per store in the fixed store order. A store that fails, blocks or runs past its limit
// becomes a message on its own result.
class StorePriceService {
public:
    explicit StorePriceService(std::chrono::milliseconds storeTimeout = std::chrono::seconds(15),
                               std::chrono::milliseconds fetchKillTimeout = std::chrono::seconds(14),
                               ProductRulesLoader rulesLoader = scriptProductRulesLoader());

    // Empty for a blank query; else six results. Fails with FormatError for a query over 120 characters, or
    // with the product rules' loading error.
    QCoro::Task<QList<StoreSearchResult>> search(QString query) const;

    // The parsed link when it is an https link of one of the six stores (no user information, port 443 or
    // none); open only `toString(QUrl::FullyEncoded)` of it, as one argument.
    static std::optional<QUrl> trustedStoreUri(const QString &link);

    // Search addresses of each store for a text (already refined).
    static QString kabumUrl(const QString &text);
    static QString pichauUrl(const QString &text);
    static QString terabyteUrl(const QString &text);
    static QString mercadoLivreUrl(const QString &text);
    static QString amazonUrl(const QString &text);
    static QString magaluUrl(const QString &text);

    // Pichau's known product pages for a query (full addresses), in table order.
    static QStringList knownPichauUrls(const QString &query);
    // The link shown as Pichau's search link.
    static QString pichauBrowseUrl(const QString &query);
    // The store's links for the variant queries (at most three).
    static QList<StoreSearchSuggestion> suggestionsFor(const QString &store, const QString &query);

    // Messages of a store's result.
    static QString noOfferMessage();
    static QString blockedMessage();
    // The store could not be reached: no connection, a name that does not resolve, a refused, reset or
    // timed-out connection, or a failed TLS handshake.
    static QString unreachableMessage();
    // The program's own failure, not the store's: the Windows curl.exe that fetches the pages is missing or
    // could not be started (Windows 10 before 1803, or a policy that blocks it).
    static QString curlStartMessage();
    // True when there are results and not one of their stores could be reached.
    static bool noStoreReached(const QList<StoreSearchResult> &results);
    static QString tooLongMessage();

private:
    // The coroutines below take everything by value: a reader abandoned at its limit may outlive the search
    // and the service value that started it.
    // A reader stops reading at its store's deadline, when the search no longer waits for it.
    using Deadline = std::chrono::steady_clock::time_point;
    using Reader = QCoro::Task<QList<StoreOfferPtr>> (*)(StorePageFetcher, QString, store::TitleJudge,
                                                         Deadline);

    // `fetching` counts the store's fetches still running: a limit that passes while one runs means the store
    // did not answer.
    static QCoro::Task<StoreSearchResult> safeSearch(std::chrono::milliseconds limit, QString store,
                                                     QString searchUrl,
                                                     QCoro::Task<QList<StoreOfferPtr>> reader,
                                                     QList<StoreSearchSuggestion> suggestions,
                                                     std::shared_ptr<std::atomic<int>> fetching);
    static QCoro::Task<QList<StoreOfferPtr>> kabum(StorePageFetcher fetcher, QString query,
                                                   store::TitleJudge judge, Deadline deadline);
    static QCoro::Task<QList<StoreOfferPtr>> pichau(StorePageFetcher fetcher, QString query,
                                                    store::TitleJudge judge, Deadline deadline);
    static QCoro::Task<QList<StoreOfferPtr>> terabyte(StorePageFetcher fetcher, QString query,
                                                      store::TitleJudge judge, Deadline deadline);
    static QCoro::Task<QList<StoreOfferPtr>> mercadoLivre(StorePageFetcher fetcher, QString query,
                                                          store::TitleJudge judge, Deadline deadline);
    static QCoro::Task<QList<StoreOfferPtr>> amazon(StorePageFetcher fetcher, QString query,
                                                    store::TitleJudge judge, Deadline deadline);
    static QCoro::Task<QList<StoreOfferPtr>> magalu(StorePageFetcher fetcher, QString query,
                                                    store::TitleJudge judge, Deadline deadline);
    using PageReader = QList<StoreOfferPtr> (*)(const QString &, const QString &, const store::TitleJudge &);
    using PagesReader = QList<StoreOfferPtr> (*)(const QStringList &, const QString &,
                                                 const store::TitleJudge &);
    // Fetches a page (or several at once, a failed one empty) and reads it on a worker thread.
    static QCoro::Task<QList<StoreOfferPtr>> readOnePage(StorePageFetcher fetcher, QString url,
                                                         PageReader read, QString query,
                                                         store::TitleJudge judge, Deadline deadline);
    static QCoro::Task<QList<StoreOfferPtr>> readPages(StorePageFetcher fetcher, QStringList urls,
                                                       PagesReader read, QString query,
                                                       store::TitleJudge judge, Deadline deadline);
    // Fetches every address at once; a failed page is an empty page, unless no page came and some fetch
    // could not reach the store: then that failure is the store's.
    static QCoro::Task<QStringList> getAll(StorePageFetcher fetcher, QStringList urls);

    std::chrono::milliseconds storeTimeout_;
    StorePageFetcher fetcher_;
    ProductRulesLoader rulesLoader_;
};

} // namespace vyn
