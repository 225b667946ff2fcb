#pragma once

#include "domain/store_offer.h"
#include "services/store/store_offer_matching.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace vyn::store {

// The store asked for a login or verification, or blocked the automatic reading. Its message is shown as the
// store's result message.
class StoreAccessException : public std::runtime_error {
public:
    explicit StoreAccessException(const QString &message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

// The six store display names, in the order of the search results.
inline constexpr const char *kabumName = "KaBuM";
inline constexpr const char *pichauName = "Pichau";
inline constexpr const char *terabyteName = "Terabyte";
inline constexpr const char *mercadoLivreName = "Mercado Livre";
inline constexpr const char *amazonName = "Amazon Brasil";
inline constexpr const char *magaluName = "Magazine Luiza";

// Each store's main site, and Mercado Livre's listing host.
inline constexpr const char *kabumSite = "https://www.kabum.com.br";
inline constexpr const char *pichauSite = "https://www.pichau.com.br";
inline constexpr const char *terabyteSite = "https://www.terabyteshop.com.br";
inline constexpr const char *mercadoLivreSite = "https://www.mercadolivre.com.br";
inline constexpr const char *mercadoLivreListing = "https://lista.mercadolivre.com.br";
inline constexpr const char *amazonSite = "https://www.amazon.com.br";
inline constexpr const char *magaluSite = "https://www.magazineluiza.com.br";

// Messages of the two stores that recognise access walls.
QString mercadoLivreAccessMessage();
QString magaluAccessMessage();

// Readers: pure functions from page text to the store's ranked offers (at most five). Every offer title is
// judged against `query` (the user's own query). They touch no shared state, so they run on worker threads.
QList<StoreOfferPtr> readKabumPage(const QString &page, const QString &query, const TitleJudge &judge);
QList<StoreOfferPtr> readPichauPages(const QStringList &pages, const QString &query, const TitleJudge &judge);
QList<StoreOfferPtr> readTerabytePage(const QString &page, const QString &query, const TitleJudge &judge);
QList<StoreOfferPtr> readMercadoLivrePage(const QString &page, const QString &query, const TitleJudge &judge);
QList<StoreOfferPtr> readAmazonPage(const QString &page, const QString &query, const TitleJudge &judge);
QList<StoreOfferPtr> readMagaluPages(const QStringList &pages, const QString &query, const TitleJudge &judge);

OfferStock kabumStock(const QJsonObject &item);
std::optional<double> mercadoLivrePrice(const QString &card);
bool isMercadoLivreAccessWall(const QString &page);

// Every JSON-LD script of a page into `offers`; a broken script is passed over.
void collectJsonLdProducts(const QString &site, const QString &page, const QString &query,
                           QList<StoreOfferPtr> &offers, const TitleJudge &judge, const QString &storeName);

} // namespace vyn::store
