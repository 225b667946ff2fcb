#pragma once

#include "domain/store_offer.h"
#include "features/upgrades/upgrade_view_parts.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

namespace vyn {

// How a store's mark looks: its label, colour and icon, chosen by the lower-cased store name.
struct StoreMarkStyle {
    QString label;
    QRgb color = 0;
    QString icon;
};
StoreMarkStyle storeMarkStyle(const QString &store);

// The store's mark as a small chip in its colour.
class UpgradeStoreMark : public QWidget {
public:
    explicit UpgradeStoreMark(const QString &store, QWidget *parent = nullptr);
    const StoreMarkStyle &style() const { return style_; }

private:
    StoreMarkStyle style_;
};

// An offer's picture in a 54 x 54 white box, fetched through the shared picture cache (http or https, with
// the desktop browser User-Agent); the missing-picture icon while none has loaded.
class UpgradeOfferThumbnail : public QWidget {
public:
    explicit UpgradeOfferThumbnail(const QString &imageUrl, QWidget *parent = nullptr);
    bool showsPicture() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap picture_;
};

// One store's card: its mark, its cheapest acceptable offer (price, name, picture) with "VER OFERTA", or its
// message with "ABRIR BUSCA" for the store's own search page. The best offer over all stores carries the award
// and the strong border; a variant is marked "VARIANTE". The button and a tap anywhere open the link, only when
// the price search trusts it.
class UpgradeStoreCard : public QWidget {
public:
    UpgradeStoreCard(const StoreSearchResult &result, const StoreOfferPtr &bestOffer, const UpgradesTimings &timings,
                     QWidget *parent = nullptr);

    bool isBest() const { return best_; }
    // The link the card opens.
    QString link() const { return link_; }

private:
    bool best_ = false;
    QString link_;
};

// The store cards in result order: three columns from 1,080 px, two from 650, else one, 9 px apart.
QWidget *upgradeStoreGrid(const QList<StoreSearchResult> &results, const StoreOfferPtr &bestOffer,
                          const UpgradesTimings &timings);

} // namespace vyn
