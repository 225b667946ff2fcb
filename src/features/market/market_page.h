#pragma once

#include "domain/store_offer.h"
#include "services/store/offer_order.h"
#include "services/store/store_price_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vyn {

class ScrollPage;

// Opens a store link in the browser when the price search trusts it; any other link is ignored without a
// word.
void openStoreLink(const QString &url);

// The animation lengths of the market screen.
struct MarketPageTimings {
    std::chrono::milliseconds bestPriceCount{620};  // the best offer's price counting up
    std::chrono::milliseconds offerPriceCount{420}; // each offer card's price counting up
    std::chrono::milliseconds noticeToggle{220};    // the price note unfolding
};

// Destination 6, the price search across the six stores: a search field with four popular searches, then the
// best offer over all stores, a summary, one card per store with its offers and links, and a note on prices.
// One search at a time; a search that ends after the screen is gone changes nothing.
class MarketPage : public QWidget {
    Q_OBJECT

public:
    // The six-store search the screen runs.
    using Search = std::function<QCoro::Task<QList<StoreSearchResult>>(QString query)>;

    using Timings = MarketPageTimings;

    explicit MarketPage(StorePriceService storePriceService, QWidget *parent = nullptr);
    explicit MarketPage(Search search, Timings timings = Timings(), QWidget *parent = nullptr);

    // Runs one search of the field's text, after putting `text` into the field when given. Does nothing for a
    // blank field or while a search runs.
    void search(std::optional<QString> text = std::nullopt);

    bool isSearching() const { return searching_; }
    const QList<StoreSearchResult> &results() const { return results_; }
    // The best offer of the shown results, or null.
    StoreOfferPtr bestOffer() const;

private:
    static QCoro::Task<void> runSearch(QPointer<MarketPage> page, Search search, QString query);
    void finishSearch(std::optional<QList<StoreSearchResult>> results, std::optional<QString> error);
    void render();
    QWidget *buildSearchPanel();
    QWidget *buildResults();

    Search search_;
    Timings timings_;
    ScrollPage *page_;
    QLineEdit *field_ = nullptr;
    QPushButton *searchButton_ = nullptr;
    QList<QPushButton *> chips_;
    QVBoxLayout *resultsColumn_ = nullptr;
    QWidget *resultsBody_ = nullptr;

    QList<StoreSearchResult> results_;
    QString lastQuery_;
    bool searching_ = false;
    int hiddenOutOfStock_ = 0;
    std::optional<QString> error_;
};

} // namespace vyn
