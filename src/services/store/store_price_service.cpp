/*
 * Runs the six-store price search and builds the stores' links. search collapses the query, waits
 * for the title judge, then starts one safeSearch per store in a fixed order. Each of those wraps
 * a reader coroutine that fetches its pages through a counting copy of the shared fetcher and
 * hands the page text to readOnWorker, which reads it on a low-priority pool under the store's
 * deadline. safeSearch turns the reader's offers or failure into one StoreSearchResult, and uses
 * the per-store fetch counter to tell a store that never answered from one whose reading ran out
 * of time. The static link builders, the known product-page table and suggestionsFor supply the
 * search and suggestion links shown with each result.
 */
#include "services/store/store_price_service.h"

#include "domain/errors.h"
#include "lua/lua_thread.h"
#include "platform/worker_threads.h"
#include "services/scripts/product_rule_script_service.h"
#include "services/store/store_page_reading.h"
#include "services/store/store_readers.h"
#include "services/store/store_text.h"
#include "services/scan/task_timeout.h"

#include <QCoro/QCoroFuture>
#include <QMutex>
#include <QRegularExpression>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <vector>

namespace vyn {

using namespace store;

namespace {

// Turns the file's char constants, such as store names, sites and table paths, into QString.
QString text(const char *latin1) {
    return QString::fromLatin1(latin1);
}

// The threads that read pages, one per processor, each below normal priority so that a search's reading
// never keeps the event loop from its next frame. They have the stack of script threads, so the product rules
// judge a page's titles on the thread that reads it, at its lowered priority. A started thread is kept, so the
// event loop starts each at most once. Never destroyed: a reader abandoned at its limit may still run while the
// program ends.
QThreadPool &readingThreads() {
    // A function-local static: the pool is built exactly once, on the first call, even if several
    // threads make that call together.
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        // A processor count of zero or less still yields one thread.
        threads->setMaxThreadCount(std::max(1, platform::logicalProcessorCount()));
        threads->setExpiryTimeout(-1);
        threads->setObjectName(QStringLiteral("store-reading"));
        lua::useScriptStacks(*threads);
        return threads;
    }();
    return *pool;
}

// Reads a page on a worker thread: a pure function of inputs it owns, so the event loop is never held by a
// large or hostile page, and the page is freed on the worker too. Past its store's deadline the reading stops
// at its next check and frees the thread.
QCoro::Task<QList<StoreOfferPtr>> readOnWorker(std::function<QList<StoreOfferPtr>()> read,
                                               std::chrono::steady_clock::time_point deadline) {
    // The reading's result or its exception travels back as one value, so the exception is
    // rethrown in the coroutine rather than on the pool thread.
    struct Outcome {
        QList<StoreOfferPtr> offers;
        std::exception_ptr error;
    };
    // Handed over as by the fetches: a reading thread started for the page is started off the event loop.
    QFuture<Outcome> future = platform::runOnPool(readingThreads(), [read = std::move(read), deadline]() mutable {
        platform::lowerCurrentThreadPriority();
        const lua::ScriptThreadScope scripts;
        Outcome outcome;
        try {
            // The readers call ReadingDeadline::check() inside their loops; this scope gives those
            // checks the store's deadline for as long as read() runs, and ends with it.
            const ReadingDeadline stopAt(deadline);
            outcome.offers = read();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        // The pages die here, off the event loop: freeing megabytes that another thread allocated is slow.
        read = nullptr;
        return outcome;
    });
    // Suspends the coroutine, not the event loop, until the pool task has returned its outcome.
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.offers;
}

// Trims both ends and turns each run of whitespace into one space: "  rtx\t4060  " becomes "rtx
// 4060".
QString collapseWhitespace(const QString &query) {
    return query.simplified();
}

QString joinWords(const QString &textValue, QChar joint) {
    // thread_local gives each calling thread its own compiled pattern, built on that thread's
    // first call.
    static thread_local const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Splits on whitespace runs and skips empty parts: joinWords(" ryzen 5  5600 ", u'-') gives
    // "ryzen-5-5600".
    return textValue.trimmed().split(blanks, Qt::SkipEmptyParts).join(joint);
}

// One row of the known product-page table. key is looked for in the folded query with its spaces
// removed. paths are appended to the site base in the order given.
struct PichauRow {
    const char *key;
    std::initializer_list<const char *> paths;
};

const char *const pichau5600gt =
    "/processador-amd-ryzen-5-5600gt-6-core-12-threads-3-6ghz-4-6ghz-turbo-cache-19mb-am4-"
    "100-100001488box-br";
const char *const pichau5600g =
    "/processador-amd-ryzen-5-5600g-6-core-12-threads-3-9ghz-4-4ghz-turbo-cache-19mb-am4-"
    "100-100000252box-br";
const char *const pichau5600 =
    "/processador-amd-ryzen-5-5600-6-core-12-threads-3-5ghz-4-4ghz-turbo-cache-35mb-am4-100-100000927box";
const char *const pichau5700x3d =
    "/processador-amd-ryzen-7-5700x3d-8-core-16-threads-3-0ghz-4-1ghz-turbo-cache-100mb-"
    "am4-100-100001503wof-br";
const char *const pichau5700x =
    "/processador-amd-ryzen-7-5700x-8-core-16-threads-3-4ghz-4-6ghz-turbo-cache-36mb-am4-100-100000926wof";
const char *const pichauGalax4060 =
    "/placa-de-video-galax-geforce-rtx-4060-1-click-oc-2x-8gb-gddr6-128-bit-46nsl8md8loc";
const char *const pichauAsus4060 =
    "/placa-de-video-asus-geforce-rtx-4060-dual-oc-edition-8gb-gddr6-128-bit-dual-rtx4060-o8g-evo";

// Order matters because the first row whose key is contained wins. A key containing "ryzen55600gt"
// also contains "ryzen55600g" and "ryzen55600", and one containing "ryzen75700x3d" also contains
// "ryzen75700x", so the longer keys come first.
const PichauRow pichauRows[] = {
    {"ryzen55600gt", {pichau5600gt}},
    {"ryzen55600g", {pichau5600g}},
    {"ryzen55600", {pichau5600, pichau5600g, pichau5600gt}},
    {"ryzen75700x3d", {pichau5700x3d}},
    {"ryzen75700x", {pichau5700x}},
    {"rtx4060", {pichauGalax4060, pichauAsus4060}},
};

// Hosts that trustedStoreUri accepts, each either as the whole host or as a dot-separated suffix
// of it.
const char *const storeDomains[] = {"kabum.com.br",        "pichau.com.br", "terabyteshop.com.br",
                                    "mercadolivre.com.br", "amazon.com.br", "magazineluiza.com.br"};

} // namespace

// Each call of the returned loader loads the rule service again and wraps it in a fresh judge;
// search calls the loader once per search.
ProductRulesLoader scriptProductRulesLoader() {
    return []() -> QCoro::Task<TitleJudge> {
        const std::shared_ptr<const LuaProductRuleService> rules = co_await LuaProductRuleService::load();
        // The readers judge titles on worker threads. The rule service is shared by every store and search
        // and is not written for concurrent calls, so calls to it take turns.
        co_return [rules](const QString &query, const QString &title) {
            // Function-local static: one lock shared by every judge this function ever returns,
            // not one per loaded service.
            static QMutex turns;
            const QMutexLocker lock(&turns);
            return rules->evaluate(query, title);
        };
    };
}

// fetcher_ takes the kill timeout; storeTimeout_ later becomes each store's deadline and its
// safeSearch limit.
StorePriceService::StorePriceService(std::chrono::milliseconds storeTimeout,
                                     std::chrono::milliseconds fetchKillTimeout,
                                     ProductRulesLoader rulesLoader)
    : storeTimeout_(storeTimeout)
    , fetcher_(fetchKillTimeout)
    , rulesLoader_(std::move(rulesLoader)) {}

QString StorePriceService::noOfferMessage() {
    return QStringLiteral("Nenhuma oferta exata encontrada.");
}
QString StorePriceService::blockedMessage() {
    return QStringLiteral("A loja bloqueou a consulta automática neste momento.");
}
QString StorePriceService::unreachableMessage() {
    return QStringLiteral("Não foi possível alcançar a loja. Verifique a conexão e tente novamente.");
}
QString StorePriceService::curlStartMessage() {
    return QStringLiteral("Não foi possível iniciar o curl.exe do Windows, que a consulta às lojas usa.");
}
// An empty list gives false. Otherwise every result must have no offers and carry exactly the
// unreachable message, so five unreachable stores and one blocked one give false.
bool StorePriceService::noStoreReached(const QList<StoreSearchResult> &results) {
    return !results.isEmpty() && std::all_of(results.begin(), results.end(), [](const StoreSearchResult &result) {
               return result.offers.isEmpty() && result.message == unreachableMessage();
           });
}
QString StorePriceService::tooLongMessage() {
    return QStringLiteral("A pesquisa deve ter no máximo 120 caracteres.");
}

// Each check returns nothing on failure; only a URL that passes all of them is returned,
// unchanged.
std::optional<QUrl> StorePriceService::trustedStoreUri(const QString &link) {
    // TolerantMode accepts links with small encoding errors that strict parsing would reject; a
    // result that is still invalid is refused next.
    const QUrl url(link.trimmed(), QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Compared lower-cased, so a host written in capitals still matches the domain list.
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return std::nullopt;
    // Any user name or password before the host refuses the link.
    if (!url.userInfo().isEmpty() || !url.userName().isEmpty() || !url.password().isEmpty())
        return std::nullopt;
    // QUrl reports -1 when the link names no port; only that or 443 passes.
    if (url.port() != -1 && url.port() != 443)
        return std::nullopt;
    for (const char *domain : storeDomains) {
        const QString name = text(domain);
        // The dot keeps the suffix on a label boundary: a host shop.<domain> passes, while
        // x<domain>, which merely ends with the same letters, does not.
        if (host == name || host.endsWith(u'.' + name))
            return url;
    }
    return std::nullopt;
}

// Spaces become hyphens before encoding, so "rtx 4060" becomes the path segment rtx-4060 after the
// search path.
QString StorePriceService::kabumUrl(const QString &textValue) {
    QString segment = textValue;
    segment.replace(u' ', u'-');
    return text(kabumSite) + QStringLiteral("/busca/") + percentEncode(segment);
}

// Query-string builder: the whole text goes through formEncode, unlike the path builders.
QString StorePriceService::pichauUrl(const QString &textValue) {
    return text(pichauSite) + QStringLiteral("/search?q=") + formEncode(textValue);
}

QString StorePriceService::terabyteUrl(const QString &textValue) {
    return text(terabyteSite) + QStringLiteral("/busca?str=") + formEncode(textValue);
}

QString StorePriceService::mercadoLivreUrl(const QString &textValue) {
    // Words joined by hyphens into one path segment after the listing base.
    return text(mercadoLivreListing) + u'/' + percentEncode(joinWords(textValue, u'-'));
}

QString StorePriceService::amazonUrl(const QString &textValue) {
    return text(amazonSite) + QStringLiteral("/s?k=") + formEncode(textValue);
}

QString StorePriceService::magaluUrl(const QString &textValue) {
    // Words joined by plus signs, encoded as one path segment and closed with a slash.
    return text(magaluSite) + QStringLiteral("/busca/") + percentEncode(joinWords(textValue, u'+')) + u'/';
}

// Returns the paths of the first matching row only, as full addresses, or an empty list when no
// key is contained.
QStringList StorePriceService::knownPichauUrls(const QString &query) {
    // Spaces are removed after folding so that the row keys, written without spaces, can match a
    // query that has them.
    QString key = fold(query);
    key.remove(u' ');
    for (const PichauRow &row : pichauRows) {
        if (!key.contains(QLatin1String(row.key)))
            continue;
        QStringList urls;
        for (const char *path : row.paths)
            urls.append(text(pichauSite) + QLatin1String(path));
        return urls;
    }
    return {};
}

// A known product page, when there is one, stands in for the search page; otherwise this is the
// refined query's search link.
QString StorePriceService::pichauBrowseUrl(const QString &query) {
    const QStringList known = knownPichauUrls(query);
    return known.isEmpty() ? pichauUrl(refinedStoreQuery(query)) : known.first();
}

// Builds one link per variant query, in variantQueries order, and stops after three.
QList<StoreSearchSuggestion> StorePriceService::suggestionsFor(const QString &store, const QString &query) {
    static const QRegularExpression processorWords(QStringLiteral("^processador\\s+(?:amd|intel)\\s+"),
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression graphicsWords(QStringLiteral("^placa de vídeo\\s+"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QList<StoreSearchSuggestion> suggestions;
    for (const QString &variant : variantQueries(query)) {
        const QString refined = refinedStoreQuery(variant);
        QString link;
        if (store == QLatin1String(pichauName)) {
            const QStringList known = knownPichauUrls(variant);
            link = known.isEmpty() ? pichauUrl(refined) : known.first();
        } else if (store == QLatin1String(kabumName)) {
            link = kabumUrl(refined);
        } else if (store == QLatin1String(terabyteName)) {
            link = terabyteUrl(refined);
        } else if (store == QLatin1String(mercadoLivreName)) {
            link = mercadoLivreUrl(refined);
        } else if (store == QLatin1String(amazonName)) {
            link = amazonUrl(refined);
        } else {
            link = magaluUrl(refined);
        }
        QString label = variant;
        // Both patterns are anchored at the start and case-insensitive, so only a leading category
        // phrase is cut from the label; the link keeps the full variant.
        label.remove(processorWords);
        label.remove(graphicsWords);
        suggestions.append(StoreSearchSuggestion(QStringLiteral("Ver ") + label, link));
        if (suggestions.size() == 3)
            break;
    }
    return suggestions;
}

// Results keep the store order of the table below, whatever order the stores finish in.
QCoro::Task<QList<StoreSearchResult>> StorePriceService::search(QString rawQuery) const {
    const QString query = collapseWhitespace(rawQuery);
    if (query.isEmpty())
        co_return QList<StoreSearchResult>();
    // Checked after collapsing, so extra spaces don't count; size is measured in UTF-16 units.
    if (query.size() > 120)
        throw FormatError(tooLongMessage());
    // The service is a constant value: what the coroutine needs is copied before its first wait.
    const StorePriceService self = *this;
    // The judge is loaded before any store starts; a loading failure leaves the search with that
    // exception and no results.
    const TitleJudge judge = co_await self.rulesLoader_();
    const QString refined = refinedStoreQuery(query);

    struct StoreEntry {
        const char *name;
        QString searchUrl;
        Reader reader;
    };
    // Only the second entry's link comes from the unrefined query, through pichauBrowseUrl, which
    // may show a known product page; the readers rebuild their own addresses from query.
    const StoreEntry stores[] = {
        {kabumName, kabumUrl(refined), &StorePriceService::kabum},
        {pichauName, pichauBrowseUrl(query), &StorePriceService::pichau},
        {terabyteName, terabyteUrl(refined), &StorePriceService::terabyte},
        {mercadoLivreName, mercadoLivreUrl(refined), &StorePriceService::mercadoLivre},
        {amazonName, amazonUrl(refined), &StorePriceService::amazon},
        {magaluName, magaluUrl(refined), &StorePriceService::magalu},
    };
    // QCoro tasks start running when created, so each safeSearch begins fetching as it is pushed
    // and the stores run side by side.
    std::vector<QCoro::Task<StoreSearchResult>> running;
    running.reserve(std::size(stores));
    for (const StoreEntry &entry : stores) {
        const QString name = text(entry.name);
        // Taken per store, just before its task starts, and equal to the limit safeSearch waits;
        // the reader stops reading at this time point.
        const Deadline deadline = std::chrono::steady_clock::now() + self.storeTimeout_;
        // Shared by the counting fetcher, which tracks this store's running fetches, and by
        // safeSearch, which reads it when the limit passes.
        auto fetching = std::make_shared<std::atomic<int>>(0);
        running.push_back(safeSearch(self.storeTimeout_, name, entry.searchUrl,
                                     entry.reader(self.fetcher_.counting(fetching), query, judge, deadline),
                                     suggestionsFor(name, query), fetching));
    }
    QList<StoreSearchResult> results;
    // Waiting in store order only orders the results: the tasks are already running, so the total
    // wait is about that of the slowest store.
    for (auto &task : running)
        results.append(co_await std::move(task));
    co_return results;
}

// Every outcome, success or failure, becomes a result carrying the store's link and suggestions;
// only an empty offer list or a failure adds a message.
QCoro::Task<StoreSearchResult> StorePriceService::safeSearch(std::chrono::milliseconds limit, QString store,
                                                             QString searchUrl,
                                                             QCoro::Task<QList<StoreOfferPtr>> reader,
                                                             QList<StoreSearchSuggestion> suggestions,
                                                             std::shared_ptr<std::atomic<int>> fetching) {
    try {
        const QString lateMessage = QStringLiteral("A loja demorou demais para responder.");
        // withTimeout gives up on the reader after limit and throws TimeoutException; the reader
        // itself is left to stop at its own deadline.
        QList<StoreOfferPtr> offers = co_await withTimeout(std::move(reader), limit, lateMessage);
        std::optional<QString> message;
        // A store that answered but had no matching offer still counts as reached, and gets the
        // no-offer message.
        if (offers.isEmpty())
            message = noOfferMessage();
        co_return StoreSearchResult(store, searchUrl, std::move(offers), message, suggestions);
    } catch (const StoreAccessException &access) {
        co_return StoreSearchResult(store, searchUrl, {}, access.message(), suggestions);
    } catch (const StoreHttpError &failure) {
        // Only an HTTP failure marked unreachable reads as a lost connection; every other one
        // reads as a block.
        co_return StoreSearchResult(store, searchUrl, {},
                                    failure.unreachable() ? unreachableMessage() : blockedMessage(), suggestions);
    } catch (const ProcessStartError &) {
        co_return StoreSearchResult(store, searchUrl, {}, curlStartMessage(), suggestions);
    } catch (const TimeoutException &) {
        // Still waiting for a page: the store did not answer in time. Otherwise its pages came and reading
        // them ran out of time.
        co_return StoreSearchResult(store, searchUrl, {}, *fetching > 0 ? unreachableMessage() : blockedMessage(),
                                    suggestions);
    } catch (...) {
        // Anything else, such as a FormatError from a page that could not be read or a reading
        // stopped at its deadline, is shown as a block.
        co_return StoreSearchResult(store, searchUrl, {}, blockedMessage(), suggestions);
    }
}

// All fetches are started before the first is awaited, so the pages download together; pages keep
// the order of urls.
QCoro::Task<QStringList> StorePriceService::getAll(StorePageFetcher fetcher, QStringList urls) {
    std::vector<QCoro::Task<QString>> fetches;
    fetches.reserve(urls.size());
    for (const QString &url : urls)
        fetches.push_back(fetcher.get(url));
    QStringList pages;
    bool anyPage = false;
    std::exception_ptr unreachable;
    std::exception_ptr notStarted;
    for (auto &fetch : fetches) {
        try {
            pages.append(co_await std::move(fetch));
            anyPage = true;
        } catch (const StoreHttpError &failure) {
            // Keeps only the first unreachable failure; later ones, and HTTP failures that aren't
            // unreachable, just leave an empty page.
            if (failure.unreachable() && !unreachable)
                unreachable = std::current_exception();
            // An empty string keeps the page's place, and the page readers skip empty pages.
            pages.append(QString());
        } catch (const ProcessStartError &) {
            if (!notStarted)
                notStarted = std::current_exception();
            pages.append(QString());
        } catch (...) {
            pages.append(QString());
        }
    }
    // With no page at all, the reason is told rather than read as empty pages: curl that never started
    // first, as the program's own failure, then a store that could not be reached.
    if (!anyPage && notStarted)
        std::rethrow_exception(notStarted);
    if (!anyPage && unreachable)
        std::rethrow_exception(unreachable);
    // One page is enough to return the list: with two urls, one unreachable and one answered, the
    // result is the answered page followed by an empty string.
    co_return pages;
}

// Each store function rebuilds its address from the raw query the same way search builds its link,
// then reads one page or several.
QCoro::Task<QList<StoreOfferPtr>> StorePriceService::kabum(StorePageFetcher fetcher, QString query,
                                                           TitleJudge judge, Deadline deadline) {
    return readOnePage(fetcher, kabumUrl(refinedStoreQuery(query)), readKabumPage, query, judge, deadline);
}

QCoro::Task<QList<StoreOfferPtr>> StorePriceService::pichau(StorePageFetcher fetcher, QString query,
                                                            TitleJudge judge, Deadline deadline) {
    // The search page comes first, then each known product page not already listed.
    QStringList urls{pichauUrl(refinedStoreQuery(query))};
    for (const QString &known : knownPichauUrls(query)) {
        if (!urls.contains(known))
            urls.append(known);
    }
    return readPages(fetcher, urls, readPichauPages, query, judge, deadline);
}

QCoro::Task<QList<StoreOfferPtr>> StorePriceService::terabyte(StorePageFetcher fetcher, QString query,
                                                              TitleJudge judge, Deadline deadline) {
    return readOnePage(fetcher, terabyteUrl(refinedStoreQuery(query)), readTerabytePage, query, judge, deadline);
}

QCoro::Task<QList<StoreOfferPtr>> StorePriceService::mercadoLivre(StorePageFetcher fetcher, QString query,
                                                                  TitleJudge judge, Deadline deadline) {
    return readOnePage(fetcher, mercadoLivreUrl(refinedStoreQuery(query)), readMercadoLivrePage, query,
                       judge, deadline);
}

QCoro::Task<QList<StoreOfferPtr>> StorePriceService::amazon(StorePageFetcher fetcher, QString query,
                                                            TitleJudge judge, Deadline deadline) {
    return readOnePage(fetcher, amazonUrl(refinedStoreQuery(query)), readAmazonPage, query, judge, deadline);
}

QCoro::Task<QList<StoreOfferPtr>> StorePriceService::magalu(StorePageFetcher fetcher, QString query,
                                                            TitleJudge judge, Deadline deadline) {
    // The raw query comes first, then each variant not yet listed; each is refined into its own
    // search address.
    QStringList queries{query};
    for (const QString &variant : variantQueries(query)) {
        if (!queries.contains(variant))
            queries.append(variant);
    }
    QStringList urls;
    for (const QString &each : queries)
        urls.append(magaluUrl(refinedStoreQuery(each)));
    return readPages(fetcher, urls, readMagaluPages, query, judge, deadline);
}

// A failed fetch throws here, before any pool thread is used; only a fetched page is read on the
// worker.
QCoro::Task<QList<StoreOfferPtr>> StorePriceService::readOnePage(StorePageFetcher fetcher, QString url,
                                                                 PageReader read, QString query,
                                                                 TitleJudge judge, Deadline deadline) {
    QString page = co_await fetcher.get(url);
    // The job is a named value and the wait a statement of its own: GCC 12 destroys a temporary lambda
    // twice when it sits inside a co_await expression. The page moves into the job, which frees it on the
    // worker.
    std::function<QList<StoreOfferPtr>()> job = [page = std::move(page), read, query, judge] {
        return read(page, query, judge);
    };
    QList<StoreOfferPtr> offers = co_await readOnWorker(std::move(job), deadline);
    co_return offers;
}

QCoro::Task<QList<StoreOfferPtr>> StorePriceService::readPages(StorePageFetcher fetcher, QStringList urls,
                                                               PagesReader read, QString query,
                                                               TitleJudge judge, Deadline deadline) {
    // getAll fails only when no page came; otherwise the missing pages are empty strings for the
    // reader to skip.
    QStringList pages = co_await getAll(fetcher, urls);
    std::function<QList<StoreOfferPtr>()> job = [pages = std::move(pages), read, query, judge] {
        return read(pages, query, judge);
    };
    QList<StoreOfferPtr> offers = co_await readOnWorker(std::move(job), deadline);
    co_return offers;
}

} // namespace vyn
