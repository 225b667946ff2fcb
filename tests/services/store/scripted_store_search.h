#pragma once

// A stand-in for the six-store search: answers each query after a delay from a table of prices (one offer at
// KaBuM, nothing at the other five stores), and records what was asked and how many searches ran at once.

#include "domain/store_offer.h"
#include "services/store/pc_build_service.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace vyn::test {

class ScriptedStoreSearch {
public:
    QHash<QString, double> prices;
    std::chrono::milliseconds delay{2};
    QStringList searched;
    int inFlight = 0;
    int maxInFlight = 0;
    // Called when a search starts, before its delay.
    std::function<void(const QString &)> onSearch;

    PcBuildStoreSearch function() {
        return [this](QString query) {
            return run(this, std::move(query));
        };
    }

    int timesSearched(const QString &query) const { return static_cast<int>(searched.count(query)); }

    static QList<StoreSearchResult> resultsFor(const QString &query, std::optional<double> price) {
        static const QStringList stores{QStringLiteral("KaBuM"),         QStringLiteral("Pichau"),
                                        QStringLiteral("Terabyte"),      QStringLiteral("Mercado Livre"),
                                        QStringLiteral("Amazon Brasil"), QStringLiteral("Magazine Luiza")};
        QList<StoreSearchResult> results;
        for (const QString &store : stores) {
            QList<StoreOfferPtr> offers;
            if (price && store == stores[0])
                offers.append(std::make_shared<const StoreOffer>(
                    store, query, *price, QStringLiteral("https://www.kabum.com.br/produto/1"), std::nullopt,
                    false, OfferStock::inStock));
            results.append(StoreSearchResult(
                store, QStringLiteral("https://www.kabum.com.br/busca/x"), offers,
                offers.isEmpty() ? std::optional<QString>(QStringLiteral("Nenhuma oferta exata encontrada."))
                                 : std::nullopt,
                {}));
        }
        return results;
    }

private:
    static QCoro::Task<QList<StoreSearchResult>> run(ScriptedStoreSearch *self, QString query) {
        self->searched.append(query);
        self->maxInFlight = std::max(self->maxInFlight, ++self->inFlight);
        if (self->onSearch)
            self->onSearch(query);
        co_await QCoro::sleepFor(self->delay);
        --self->inFlight;
        const auto price = self->prices.constFind(query);
        co_return resultsFor(query,
                             price == self->prices.constEnd() ? std::nullopt : std::optional<double>(*price));
    }
};

// A local clock that moves only when told.
struct ManualClock {
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(14, 0));
    PcBuildClock function() {
        return [this] {
            return now;
        };
    }
};

} // namespace vyn::test
