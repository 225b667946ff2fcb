#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vyn {

// Stock state of one offer, in declaration order. Offers are ordered by `stockRank`, not by this order.
enum class OfferStock { inStock, outOfStock, unknown };

// "OfferStock." followed by the value's name.
QString offerStockText(OfferStock stock);

// Rank of a stock state wherever offers are ordered by stock: in stock 0, unknown 1, out of stock 2.
constexpr int stockRank(OfferStock stock) {
    switch (stock) {
    case OfferStock::inStock:
        return 0;
    case OfferStock::unknown:
        return 1;
    case OfferStock::outOfStock:
        return 2;
    }
    return 1;
}

// One product offer read from one store's page. Held as `StoreOfferPtr` and compared by identity: two offers
// are "the same" only when they are the same record.
struct StoreOffer {
    StoreOffer(QString store, QString name, double price, QString url, std::optional<QString> imageUrl,
               bool isVariant, OfferStock stock)
        : store(std::move(store))
        , name(std::move(name))
        , price(price)
        , url(std::move(url))
        , imageUrl(std::move(imageUrl))
        , isVariant(isVariant)
        , stock(stock) {}
    StoreOffer(const StoreOffer &) = delete;
    StoreOffer &operator=(const StoreOffer &) = delete;

    QString store;
    QString name;
    double price;
    QString url;
    std::optional<QString> imageUrl;
    bool isVariant;
    OfferStock stock;
};

using StoreOfferPtr = std::shared_ptr<const StoreOffer>;

// One suggested search for a sibling model of the query.
struct StoreSearchSuggestion {
    StoreSearchSuggestion(QString label, QString url)
        : label(std::move(label))
        , url(std::move(url)) {}

    QString label;
    QString url;
};

// One store's answer to one query.
struct StoreSearchResult {
    StoreSearchResult(QString store, QString searchUrl, QList<StoreOfferPtr> offers,
                      std::optional<QString> message, QList<StoreSearchSuggestion> suggestions)
        : store(std::move(store))
        , searchUrl(std::move(searchUrl))
        , offers(std::move(offers))
        , message(std::move(message))
        , suggestions(std::move(suggestions)) {}

    QString store;
    QString searchUrl;
    QList<StoreOfferPtr> offers;
    std::optional<QString> message;
    QList<StoreSearchSuggestion> suggestions;
};

} // namespace vyn
