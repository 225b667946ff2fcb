/*
 * Builds the per-store result cards and the grid that lays them out. storeMarkStyle picks a
 * store's label, colour and icon by substring, and UpgradeStoreMark turns that into a tinted chip.
 * UpgradeOfferThumbnail fetches and paints an offer's picture. Each UpgradeStoreCard uses only its
 * store's first offer: it compares that offer with the overall best, picks the link to open and
 * assembles the mark, thumbnail, price and button. upgradeStoreGrid makes one card per result and
 * hands them all to a VynCardGrid.
 */
#include "features/upgrades/upgrade_store_cards.h"

#include "features/market/market_page.h"
#include "features/shared/page_parts.h"
#include "widgets/network_picture_cache.h"
#include "widgets/vyn_card_grid.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace vyn {

using namespace upgrades_ui;

// Tests run in this order and the first match wins. Any name matching none of them, including an
// empty one, falls through to the last, default mark.
StoreMarkStyle storeMarkStyle(const QString &store) {
    const QString lower = store.toLower();
    if (lower.contains(QLatin1String("amazon")))
        return {QStringLiteral("amazon.com.br"), 0xFFFF9900, QStringLiteral("shopping_bag")};
    if (lower.contains(QLatin1String("magazine")))
        return {QStringLiteral("magalu"), 0xFF0086FF, QStringLiteral("store")};
    if (lower.contains(QLatin1String("kabum")))
        return {QStringLiteral("KaBuM!"), 0xFFFF6500, QStringLiteral("bolt")};
    if (lower.contains(QLatin1String("pichau")))
        return {QStringLiteral("PICHAU"), 0xFFE53935, QStringLiteral("gamepad")};
    if (lower.contains(QLatin1String("terabyte")))
        return {QStringLiteral("TERABYTE"), 0xFF2D8CFF, QStringLiteral("memory_rounded")};
    return {QStringLiteral("MERCADO LIVRE"), 0xFFFFD600, QStringLiteral("handshake")};
}

UpgradeStoreMark::UpgradeStoreMark(const QString &store, QWidget *parent)
    : QWidget(parent)
    , style_(storeMarkStyle(store)) {
    setObjectName(QStringLiteral("store-mark"));
    const QColor colour = VynTheme::color(style_.color);
    // A plain QWidget subclass draws a style sheet's background only with this attribute. The
    // selector matches the object name set just above.
    setAttribute(Qt::WA_StyledBackground);
    // The fill is 0.11 and the border 0.35 of the store colour, both written as ARGB hex so the
    // alpha is kept.
    setStyleSheet(QStringLiteral("#store-mark { background: %1; border: 1px solid %2; border-radius: 4px; }")
                      .arg(VynTheme::withOpacity(colour, 0.11).name(QColor::HexArgb),
                           VynTheme::withOpacity(colour, 0.35).name(QColor::HexArgb)));
    auto *line = row(this, 6);
    line->setContentsMargins(8, 5, 8, 5);
    line->addWidget(iconLabel(style_.icon, 13, style_.color));
    VynText *label = plainText(style_.label, 10, 800, style_.color);
    label->setFont(VynTheme::font(10, 800, 0.25));
    label->setWordWrap(false);
    line->addWidget(label);
    // The fixed policy keeps the chip at its own size instead of stretching across the row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

UpgradeOfferThumbnail::UpgradeOfferThumbnail(const QString &imageUrl, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("offer-thumbnail"));
    setFixedSize(54, 54);
    NetworkPictureRequest request;
    // The URL is trimmed, and only http and https are allowed for the fetch.
    request.url = QUrl(imageUrl.trimmed());
    request.allowedSchemes = {QStringLiteral("http"), QStringLiteral("https")};
    request.headers = {{QByteArrayLiteral("User-Agent"), QByteArray(NetworkPictureCache::desktopUserAgent)}};
    NetworkPictureCache::instance().fetch(request, this, [this](const QImage &picture) {
        // A failed or empty load leaves picture_ null, so the missing-picture icon keeps showing.
        if (picture.isNull())
            return;
        picture_ = QPixmap::fromImage(picture);
        update();
    });
}

void UpgradeOfferThumbnail::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px border on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(VynTheme::color(VynTheme::strongBorder), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 4, 4);
    const QRectF inner = box.adjusted(3, 3, -3, -3);
    if (picture_.isNull()) {
        paintVynIcon(painter, QRectF(inner.center() - QPointF(12, 12), QSizeF(24, 24)),
                     vynIcon(QStringLiteral("image_not_available")), VynTheme::color(VynTheme::mutedText));
        return;
    }
    // The picture is scaled to fit the 47 x 47 inner box with its aspect ratio kept, then centred.
    // A 200 x 100 image draws at 47 x 23.5.
    const QSizeF fitted = QSizeF(picture_.size()).scaled(inner.size(), Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), picture_,
                       QRectF(picture_.rect()));
}

UpgradeStoreCard::UpgradeStoreCard(const StoreSearchResult &result, const StoreOfferPtr &bestOffer,
                                   const UpgradesTimings &timings, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("store-card-") + result.store);
    // Only a result's first offer is shown. An empty list leaves first null, and the card falls
    // back to the message and the search URL.
    const StoreOfferPtr first = result.offers.isEmpty() ? nullptr : result.offers.first();
    // Best is decided by pointer identity with the overall best offer, not by equal price.
    best_ = first && first == bestOffer;
    link_ = first ? first->url : result.searchUrl;

    auto *content = new QWidget;
    auto *layout = column(content, 10);
    auto *head = new QWidget;
    auto *headRow = row(head, 8);
    headRow->addWidget(new UpgradeStoreMark(result.store));
    headRow->addStretch(1);
    if (best_) {
        QLabel *award = iconLabel(QStringLiteral("award"), 18, VynTheme::secondaryText);
        award->setObjectName(QStringLiteral("best-offer-award"));
        headRow->addWidget(award);
    }
    if (first && first->isVariant)
        headRow->addWidget(new VynStatusBadge(QStringLiteral("VARIANTE"), VynTheme::color(VynTheme::warning)));
    layout->addWidget(head);

    auto *body = new QWidget;
    auto *bodyRow = row(body, 10);
    // A picture is fetched only for a present, non-blank image URL.
    if (first && first->imageUrl && !first->imageUrl->trimmed().isEmpty())
        bodyRow->addWidget(new UpgradeOfferThumbnail(*first->imageUrl), 0, Qt::AlignTop);
    auto *texts = new QWidget;
    auto *textColumn = column(texts, 4);
    if (first) {
        textColumn->addWidget(moneyCounter(first->price, timings.cardPrice, 18, 900,
                                           best_ ? VynTheme::text : VynTheme::secondaryText));
        textColumn->addWidget(
            clampedText(first->name, VynTheme::font(10.5, 500), VynTheme::color(VynTheme::mutedText), 2));
    } else {
        textColumn->addWidget(plainText(result.message.value_or(QStringLiteral("Consulta indisponível")), 12, 700,
                                        VynTheme::mutedText));
    }
    bodyRow->addWidget(texts, 1);
    layout->addWidget(body);
    layout->addStretch(1);

    // The link is copied so the button and panel lambdas hold their own string and never read the
    // card.
    const QString link = link_;
    layout->addWidget(outlinedButton(first ? QStringLiteral("VER OFERTA") : QStringLiteral("ABRIR BUSCA"),
                                     QStringLiteral("open_in_new_rounded"), [link] { openStoreLink(link); }));

    VynPanel::Options options;
    options.padding = QMargins(14, 14, 14, 14);
    options.borderColor = best_ ? VynTheme::color(VynTheme::strongBorder) : QColor();
    options.hoverable = true;
    options.onTap = [link] { openStoreLink(link); };
    column(this)->addWidget(new VynPanel(content, options));
}

QWidget *upgradeStoreGrid(const QList<StoreSearchResult> &results, const StoreOfferPtr &bestOffer,
                          const UpgradesTimings &timings) {
    QList<QWidget *> cards;
    // One card per result, in the order given.
    for (const StoreSearchResult &result : results)
        cards.append(new UpgradeStoreCard(result, bestOffer, timings));
    auto *grid = new VynCardGrid(cards, {1080, 650}, 9, VynCardGridHeight::row);
    grid->setObjectName(QStringLiteral("upgrade-store-grid"));
    return grid;
}

} // namespace vyn
