/*
 * Builds the store price comparison page: an intro, a search panel with a field, a button and
 * popular chips, and a results area that is rebuilt as a whole on every render. A search takes the
 * trimmed field text, marks the page busy, clears the previous state and runs the injected Search
 * as a coroutine. When that ends, finishSearch counts the out-of-stock offers, stores the results
 * or error and renders again. The results show one headline (an error, no offers, or the best
 * offer), a count summary, a card per store with its offers, and the foldable price notice. Every
 * store link opens through openStoreLink, which refuses any URL the price service does not accept.
 */
#include "features/market/market_page.h"

#include "domain/errors.h"
#include "services/store/money_text.h"
#include "features/shared/page_parts.h"
#include "platform/link_opener.h"
#include "widgets/network_picture_cache.h"
#include "widgets/vyn_kit.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <functional>
#include <utility>

namespace vyn {

namespace {

// The chips under "POPULARES"; tapping one puts its text in the field and searches for it.
const QStringList popularSearches{QStringLiteral("Ryzen 5 5600"), QStringLiteral("Ryzen 7 5700X3D"),
                                  QStringLiteral("RTX 4060"), QStringLiteral("RX 7600")};

QColor color(QRgb argb) {
    return VynTheme::color(argb);
}

// Installs a margin-free layout on `owner`, so all spacing on the page comes from `spacing` and
// explicit gaps.
QVBoxLayout *column(QWidget *owner, int spacing = 0) {
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout *row(QWidget *owner, int spacing = 0) {
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// `first` taking the free width with `second` beside it from `breakpoint` pixels on, else `second` under it;
// `second` is aligned `beside` or `under`.
ResponsiveRow *sideOrUnder(QWidget *first, QWidget *second, int breakpoint, int gap, Qt::Alignment beside,
                           Qt::Alignment under) {
    auto *line = new ResponsiveRow(first, 1, second, 0, breakpoint, gap);
    // The alignment is applied again at each arrangement, because the same widget switches between
    // the beside and under positions as the width changes.
    line->setOnArrange([line, second, beside, under](bool wide) {
        line->rowLayout()->setAlignment(second, wide ? beside : under);
    });
    return line;
}

// The offer's picture in a white rounded square, or the picture-not-available icon.
class OfferImage : public QWidget {
public:
    OfferImage(std::optional<QString> link, int size) {
        setObjectName(QStringLiteral("offer-image"));
        setFixedSize(size, size);
        // A missing or blank link sends no request, and the widget keeps painting the
        // not-available icon.
        const QString trimmed = link ? link->trimmed() : QString();
        if (trimmed.isEmpty())
            return;
        // Store pictures come over http or https only, with the desktop browser identity, through the one
        // shared cache and its size cap, time-out and allocation limit.
        NetworkPictureRequest request;
        request.url = QUrl(trimmed);
        request.allowedSchemes = {QStringLiteral("http"), QStringLiteral("https")};
        request.headers = {
            {QByteArrayLiteral("User-Agent"), QByteArray(NetworkPictureCache::desktopUserAgent)}};
        NetworkPictureCache::instance().fetch(request, this, [this](const QImage &picture) {
            // A failed or empty picture leaves the icon in place; a good one is kept as a pixmap
            // and flagged through the pictureShown property.
            if (picture.isNull())
                return;
            picture_ = QPixmap::fromImage(picture);
            setProperty("pictureShown", true);
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1 px border inside the widget. The white fill under the
        // clip shows through transparent pictures and fills the space left beside letterboxed
        // ones.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        painter.fillPath(clip, Qt::white);
        painter.save();
        painter.setClipPath(clip);
        if (!picture_.isNull()) {
            // The picture is scaled to fit inside the square and centred. A 200×100 picture in a
            // 108 px box becomes 108×54, placed 27 px from the top.
            const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
            const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                               fitted);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(target, picture_);
        } else {
            const QRectF icon(width() / 2.0 - 15, height() / 2.0 - 15, 30, 30);
            paintVynIcon(painter, icon, vynIcon(QStringLiteral("image_not_available")),
                         color(VynTheme::mutedText));
        }
        painter.restore();
        painter.setPen(QPen(color(VynTheme::border), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 8, 8);
    }

private:
    QPixmap picture_;
};

QPushButton *outlinedButton(const QString &text, const QString &icon, std::function<void()> onClick) {
    QPushButton *button = iconButton(text, icon, VynButtonKind::outlined, 16, color(VynTheme::text));
    // The callback moves into the slot, and the button is the connection's context, so the link
    // lasts as long as the button.
    QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

QWidget *moneyNumber(double value, std::chrono::milliseconds duration, double size, QRgb textColor) {
    return new VynAnimatedNumber(
        value,
        [size, textColor](QWidget *previous, double current) -> QWidget * {
            // The animated number passes back the widget from the previous step. The first call
            // gets null and creates the label; later steps only rewrite the money text for the
            // current value, on one line.
            auto *label = static_cast<VynText *>(previous);
            if (!label)
                label = plainText({}, size, 900, textColor);
            label->setWordWrap(false);
            label->setText(moneyText(current));
            return label;
        },
        duration);
}

// A wrap of badges or buttons, `gap` pixels apart.
QWidget *wrap(const QList<QWidget *> &items, int gap) {
    auto *box = new QWidget;
    auto *flow = new FlowLayout(gap, gap, box);
    for (QWidget *item : items)
        flow->addWidget(item);
    return box;
}

// The first button opens the result's search URL under `mainLabel`; each suggestion adds one more
// button with its label in capitals.
QWidget *storeLinks(const StoreSearchResult &result, const QString &mainLabel) {
    QList<QWidget *> buttons{outlinedButton(mainLabel, QStringLiteral("open_in_new_rounded"),
                                            [url = result.searchUrl] { openStoreLink(url); })};
    for (const StoreSearchSuggestion &suggestion : result.suggestions)
        buttons.append(outlinedButton(suggestion.label.toUpper(), QStringLiteral("fork_route"),
                                      [url = suggestion.url] { openStoreLink(url); }));
    return wrap(buttons, 8);
}

// Icon, text and a button: in one row from `breakpoint` pixels on, else the button under the text.
QWidget *messageRow(QWidget *icon, QWidget *text, QWidget *button, int breakpoint) {
    // The icon stays at the top while the text takes the free width; the button sits beside them,
    // centred vertically, or under them aligned left.
    auto *message = new QWidget;
    auto *line = row(message, 14);
    line->addWidget(icon, 0, Qt::AlignTop);
    line->addWidget(text, 1);
    return sideOrUnder(message, button, breakpoint, 12, Qt::AlignVCenter, Qt::AlignLeft);
}

// How to read the prices: a title that unfolds the explanation on a tap.
class PriceNotice : public VynPanel {
public:
    // The body starts with a maximum height of 0, which hides it. The animation drives a turn t
    // from 0 to 1 for both the chevron and the body's height cap.
    explicit PriceNotice(std::chrono::milliseconds duration)
        : VynPanel(nullptr, noticeOptions())
        , animation_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("price-notice"));
        auto *content = new QWidget;
        auto *layout = column(content, 0);
        auto *head = new QWidget;
        auto *headRow = row(head, 10);
        headRow->addWidget(iconLabel(QStringLiteral("info_rounded"), 18, VynTheme::secondaryText));
        headRow->addWidget(plainText(QStringLiteral("Como interpretar os preços"), 13, 800, VynTheme::text),
                           1);
        chevron_ = new TurningChevron(20);
        headRow->addWidget(chevron_);
        layout->addWidget(head);
        body_ = plainText(
            QStringLiteral("Preço lido da página pública da loja, normalmente à vista/PIX. Estoque, "
                           "frete, cupom e vendedor podem mudar ao abrir o produto. O VYN Core não "
                           "finaliza compras e não altera o ranking por comissão."),
            12, 400, VynTheme::secondaryText);
        body_->setContentsMargins(28, 10, 0, 0);
        body_->setMaximumHeight(0);
        layout->addWidget(body_);
        setChild(content);
        setOnTap([this] { toggle(); });
        animation_->setDuration(static_cast<int>(duration.count()));
        animation_->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            const double t = value.toDouble();
            // The cap is t times the height the text needs at its current width; for a body
            // needing 60 px, t = 0.5 allows 30 px.
            body_->setMaximumHeight(static_cast<int>(std::lround(t * body_->heightForWidth(body_->width()))));
            chevron_->setTurn(t);
        });
        connect(animation_, &QVariantAnimation::finished, this, [this] {
            // At the end the cap is lifted entirely when expanded, so text that reflows on a later
            // resize is not cut to the height measured during the animation.
            body_->setMaximumHeight(expanded_ ? QWIDGETSIZE_MAX : 0);
            chevron_->setTurn(expanded_ ? 1 : 0);
        });
    }

    bool isExpanded() const { return expanded_; }

private:
    static VynPanel::Options noticeOptions() {
        VynPanel::Options options;
        options.color = color(VynTheme::barSurface);
        options.borderColor = color(VynTheme::border);
        options.hoverable = true;
        return options;
    }

    void toggle() {
        expanded_ = !expanded_;
        animation_->stop();
        // Starting from the chevron's current turn lets a tap during the animation reverse it from
        // where it is instead of jumping.
        animation_->setStartValue(chevron_->turn());
        animation_->setEndValue(expanded_ ? 1.0 : 0.0);
        // With a zero or negative duration the notice switches at once without animating.
        if (animation_->duration() <= 0) {
            body_->setMaximumHeight(expanded_ ? QWIDGETSIZE_MAX : 0);
            chevron_->setTurn(expanded_ ? 1 : 0);
            return;
        }
        animation_->start();
    }

    QVariantAnimation *animation_;
    VynText *body_;
    TurningChevron *chevron_;
    bool expanded_ = false;
};

VynPanel::Options panelOptions(const QColor &border, std::function<void()> onTap = {}, int padding = 18) {
    VynPanel::Options options;
    options.padding = QMargins(padding, padding, padding, padding);
    options.borderColor = border;
    options.onTap = std::move(onTap);
    // Panels are hoverable only when they react to a tap.
    options.hoverable = bool(options.onTap);
    return options;
}

QWidget *offerCard(const StoreOfferPtr &offer, bool best, std::chrono::milliseconds priceCount) {
    auto *content = new QWidget;
    auto *layout = row(content, 14);
    layout->addWidget(new OfferImage(offer->imageUrl, 108), 0, Qt::AlignTop);
    auto *details = new QWidget;
    auto *detailColumn = column(details, 8);
    QList<QWidget *> badges;
    // Badges come in a fixed order: best result, variant, and stock to confirm when the stock is
    // unknown. The wrap is added only when at least one badge applies.
    if (best)
        badges.append(new VynStatusBadge(QStringLiteral("MELHOR RESULTADO"), color(VynTheme::secondaryText),
                                         vynIcon(QStringLiteral("arrow_downward"))));
    if (offer->isVariant)
        badges.append(new VynStatusBadge(QStringLiteral("VARIANTE"), color(VynTheme::warning),
                                         vynIcon(QStringLiteral("fork_route"))));
    if (offer->stock == OfferStock::unknown)
        badges.append(new VynStatusBadge(QStringLiteral("CONFIRME ESTOQUE"), color(VynTheme::warning)));
    if (!badges.isEmpty())
        detailColumn->addWidget(wrap(badges, 6));
    detailColumn->addWidget(clampedText(offer->name, VynTheme::font(13, 700), color(VynTheme::text), 2));
    detailColumn->addWidget(
        moneyNumber(offer->price, priceCount, 22, best ? VynTheme::text : VynTheme::secondaryText));
    detailColumn->addWidget(outlinedButton(QStringLiteral("IR PARA ") + offer->store.toUpper(),
                                           QStringLiteral("shopping_bag"),
                                           [url = offer->url] { openStoreLink(url); }),
                            0, Qt::AlignLeft);
    detailColumn->addStretch(1);
    layout->addWidget(details, 1);
    // Tapping anywhere on the card opens the same offer link as the button.
    auto *card =
        new VynPanel(content, panelOptions(
                                  color(VynTheme::border), [url = offer->url] { openStoreLink(url); }, 12));
    card->setObjectName(QStringLiteral("offer-card"));
    return card;
}

// The offer cards two to a row when the grid is at least 840 px wide, else one under the other, 10 px apart.
QWidget *offerGrid(const QList<QWidget *> &cards) {
    auto *grid = new QWidget;
    auto *rows = column(grid, 10);
    // Cards are paired by row: five cards give rows (0,1), (2,3) and (4, placeholder).
    for (qsizetype index = 0; index < cards.size(); index += 2) {
        const bool pair = index + 1 < cards.size();
        // A lone card keeps half the row beside an empty place.
        QWidget *second = pair ? cards[index + 1] : new QWidget;
        auto *line = new ResponsiveRow(cards[index], 1, second, 1, 840, 10);
        if (!pair)
            line->setOnArrange([second](bool wide) { second->setVisible(wide); });
        rows->addWidget(line);
    }
    return grid;
}

QWidget *storeCard(const StoreSearchResult &result, const StoreOfferPtr &best,
                   std::chrono::milliseconds priceCount) {
    const bool hasOffers = !result.offers.isEmpty();
    auto *content = new QWidget;
    auto *layout = column(content, 14);
    auto *head = new QWidget;
    auto *headRow = row(head, 10);
    headRow->addWidget(plainText(result.store.toUpper(), 14, 900, VynTheme::text), 1);
    headRow->addWidget(
        hasOffers ? new VynStatusBadge(QString::number(result.offers.size()) + QStringLiteral(" OFERTAS"),
                                       color(VynTheme::secondaryText))
                  : new VynStatusBadge(QStringLiteral("ABRIR LOJA"), color(VynTheme::warning)));
    layout->addWidget(head);
    if (hasOffers) {
        QList<QWidget *> cards;
        for (const StoreOfferPtr &offer : result.offers)
            cards.append(offerCard(offer, offer == best, priceCount));
        layout->addWidget(offerGrid(cards));
        layout->addWidget(storeLinks(result, QStringLiteral("ABRIR PESQUISA LIMPA")));
    } else {
        // A fallback text stands in when the store's result carries no message.
        layout->addWidget(plainText(result.message.value_or(QStringLiteral("Consulta indisponível.")), 11,
                                    400, VynTheme::mutedText));
        layout->addWidget(storeLinks(result, QStringLiteral("PESQUISAR NA ") + result.store.toUpper()));
    }
    // A store without offers gets a warning-coloured border, matching its "ABRIR LOJA" badge.
    const QColor border = hasOffers ? VynTheme::withOpacity(VynTheme::strongBorder, 0.48)
                                    : VynTheme::withOpacity(VynTheme::warning, 0.48);
    auto *card = new VynPanel(content, panelOptions(border));
    card->setObjectName(QStringLiteral("store-card"));
    return card;
}

QWidget *searchError(const QString &message, std::function<void()> retry) {
    auto *icon = iconLabel(QStringLiteral("signal_off"), 24, VynTheme::error);
    auto *text = plainText(message, 13, 600, VynTheme::text);
    QPushButton *button = outlinedButton(QStringLiteral("TENTAR NOVAMENTE"),
                                         QStringLiteral("refresh_rounded"), std::move(retry));
    auto *panel = new VynPanel(messageRow(icon, text, button, 560),
                               panelOptions(VynTheme::withOpacity(VynTheme::error, 0.5)));
    panel->setObjectName(QStringLiteral("search-error"));
    return panel;
}

QWidget *noOffers(const QString &query, bool hidden, bool unreachable) {
    // The causes are checked in order: no store reached, then offers hidden for lack of stock,
    // then nothing read.
    const QString text =
        unreachable
            ? QStringLiteral("Nenhuma das seis lojas pôde ser alcançada na pesquisa de “") + query +
                  QStringLiteral("”. Verifique a conexão e tente novamente.")
        : hidden ? QStringLiteral("As ofertas encontradas para “") + query +
                     QStringLiteral("” estavam sem estoque e foram ocultadas. Use os botões abaixo para "
                                    "repetir a busca diretamente nas lojas.")
               : QStringLiteral("Nenhuma oferta de “") + query +
                     QStringLiteral("” foi lida automaticamente. Use os botões das lojas abaixo para "
                                    "abrir a pesquisa direta.");
    auto *content = new QWidget;
    auto *layout = row(content, 14);
    layout->addWidget(iconLabel(unreachable ? QStringLiteral("signal_off") : QStringLiteral("search_off"), 24,
                                VynTheme::warning),
                      0, Qt::AlignTop);
    layout->addWidget(plainText(text, 13, 500, VynTheme::text), 1);
    auto *panel = new VynPanel(content, panelOptions(VynTheme::withOpacity(VynTheme::warning, 0.38)));
    panel->setObjectName(QStringLiteral("no-offers"));
    return panel;
}

QWidget *bestOfferPanel(const StoreOfferPtr &offer, const QString &query,
                        std::chrono::milliseconds priceCount) {
    auto *summary = new QWidget;
    auto *summaryRow = row(summary, 16);
    summaryRow->addWidget(new OfferImage(offer->imageUrl, 92), 0, Qt::AlignTop);
    auto *texts = new QWidget;
    auto *textColumn = column(texts, 6);
    textColumn->addWidget(new VynLabel(QStringLiteral("Melhor resultado encontrado")));
    textColumn->addWidget(clampedText(offer->name, VynTheme::font(15, 800), color(VynTheme::text), 2));
    textColumn->addWidget(moneyNumber(offer->price, priceCount, 30, VynTheme::text));
    textColumn->addWidget(plainText(
        offer->store + QStringLiteral(" · ") +
            (offer->isVariant ? QStringLiteral("VARIANTE DE ") + query : QStringLiteral("MODELO EXATO")),
        11, 700, VynTheme::secondaryText));
    summaryRow->addWidget(texts, 1);
    QPushButton *button =
        outlinedButton(QStringLiteral("VER NA ") + offer->store.toUpper(),
                       QStringLiteral("open_in_new_rounded"), [url = offer->url] { openStoreLink(url); });
    // From 560 px the button sits beside the summary; below that it goes under it.
    auto *body = sideOrUnder(summary, button, 560, 16, Qt::AlignVCenter, Qt::AlignLeft);
    auto *panel = new VynPanel(
        body, panelOptions(color(VynTheme::strongBorder), [url = offer->url] { openStoreLink(url); }));
    panel->setObjectName(QStringLiteral("best-offer"));
    return panel;
}

QWidget *searchSummary(const QList<StoreSearchResult> &results) {
    int stores = 0;
    int exact = 0;
    int all = 0;
    // Counts the stores with at least one offer, the non-variant offers, and then the variants as
    // the rest. Three stores holding four offers, one of them a variant, give 3, 3 and 1.
    for (const StoreSearchResult &result : results) {
        if (!result.offers.isEmpty())
            ++stores;
        for (const StoreOfferPtr &offer : result.offers) {
            ++all;
            if (!offer->isVariant)
                ++exact;
        }
    }
    const int variants = all - exact;
    QList<QWidget *> badges{
        new VynStatusBadge(QString::number(stores) + QStringLiteral(" DE 6 LOJAS COM RESULTADO"),
                           color(stores == 0 ? VynTheme::warning : VynTheme::secondaryText),
                           vynIcon(QStringLiteral("store"))),
        new VynStatusBadge(QString::number(exact) + QStringLiteral(" MODELOS EXATOS"),
                           color(exact == 0 ? VynTheme::mutedText : VynTheme::secondaryText),
                           vynIcon(QStringLiteral("check_circle"))),
    };
    // The variant badge appears only when some variant exists; the other two badges are always
    // shown.
    if (variants > 0)
        badges.append(
            new VynStatusBadge(QString::number(variants) + QStringLiteral(" VARIANTES IDENTIFICADAS"),
                               color(VynTheme::warning), vynIcon(QStringLiteral("fork_route"))));
    QWidget *summary = wrap(badges, 8);
    summary->setObjectName(QStringLiteral("search-summary"));
    return summary;
}

} // namespace

void openStoreLink(const QString &url) {
    // When the price service does not return an accepted URL for the link, nothing is opened.
    const std::optional<QUrl> trusted = StorePriceService::trustedStoreUri(url);
    if (!trusted)
        return;
    // A failure to start the browser is not shown.
    platform::defaultLinkOpener().openWithProtocolHandler(*trusted);
}

// The service moves into the Search callable, and the default timings apply.
MarketPage::MarketPage(StorePriceService storePriceService, QWidget *parent)
    : MarketPage(Search([service = std::move(storePriceService)](QString query) {
                     return service.search(std::move(query));
                 }),
                 Timings(), parent) {}

MarketPage::MarketPage(Search search, Timings timings, QWidget *parent)
    : QWidget(parent)
    , search_(std::move(search))
    , timings_(timings)
    , page_(new ScrollPage(22, 1180)) {
    auto *layout = column(this);
    layout->addWidget(page_);

    auto *body = new QWidget;
    auto *bodyColumn = column(body);
    bodyColumn->addWidget(new VynPageIntro(
        QStringLiteral("Pesquisa de preços"), QStringLiteral("Digite a peça. Compare as lojas."),
        QStringLiteral(
            "O VYN Core compara seis lojas e prioriza o modelo exato. Variantes como G, GT, X e BOX ficam "
            "identificadas — sem misturar kits, notebooks ou computadores completos."),
        new VynStatusBadge(QStringLiteral("CONSULTA NA HORA"), color(VynTheme::accent),
                           vynIcon(QStringLiteral("globe")))));
    addGap(bodyColumn, 16);
    // The search panel is built before the first render, because render uses searchButton_ and
    // chips_, which it creates.
    bodyColumn->addWidget(buildSearchPanel());
    auto *results = new QWidget;
    resultsColumn_ = column(results);
    bodyColumn->addWidget(results);
    bodyColumn->addStretch(1);
    page_->setBody(body);
    render();
}

QWidget *MarketPage::buildSearchPanel() {
    auto *content = new QWidget;
    auto *layout = column(content, 0);

    auto *fieldBox = new QWidget;
    auto *fieldColumn = column(fieldBox, 6);
    fieldColumn->addWidget(
        plainText(QStringLiteral("Qual peça você está procurando?"), 12, 700, VynTheme::secondaryText));
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("store-price-search"));
    field_->setPlaceholderText(QStringLiteral("Ex.: Ryzen 5 5600, RTX 4060, RX 7600..."));
    field_->addAction(QIcon(vynIconPixmap(vynIcon(QStringLiteral("magnifier")), 18,
                                          color(VynTheme::mutedText), field_->devicePixelRatioF())),
                      QLineEdit::LeadingPosition);
    // Pressing Enter in the field searches the same way as the button.
    connect(field_, &QLineEdit::returnPressed, this, [this] { search(); });
    fieldColumn->addWidget(field_);

    searchButton_ = iconButton(QStringLiteral("COMPARAR PREÇOS"), QStringLiteral("magnifier"),
                               VynButtonKind::filled, 18, color(VynTheme::background));
    searchButton_->setObjectName(QStringLiteral("search-store-prices-button"));
    connect(searchButton_, &QPushButton::clicked, this, [this] { search(); });

    QLineEdit *field = field_;
    QPushButton *button = searchButton_;
    // The button stands beside the field from 650 px on, both 56 px high, else under it at the field's
    // height.
    auto *line = new ResponsiveRow(fieldBox, 1, button, 0, 650, 12);
    // The field and button are 56 px high and bottom-aligned when side by side, and 44 px high
    // when the button stands under the field.
    line->setOnArrange([line, fieldBox, button, field](bool wide) {
        line->rowLayout()->setAlignment(fieldBox, wide ? Qt::AlignBottom : Qt::Alignment());
        line->rowLayout()->setAlignment(button, wide ? Qt::AlignBottom : Qt::Alignment());
        const int height = wide ? 56 : 44;
        field->setFixedHeight(height);
        button->setFixedHeight(height);
    });
    layout->addWidget(line);

    addGap(layout, 16);
    layout->addWidget(new VynLabel(QStringLiteral("POPULARES")));
    addGap(layout, 8);
    QList<QWidget *> chips;
    for (const QString &text : popularSearches) {
        auto *chip = iconButton(text, {}, VynButtonKind::chip, 0, {});
        // The chip's text is captured by value, so each chip searches for its own entry.
        connect(chip, &QPushButton::clicked, this, [this, text] { search(text); });
        chips_.append(chip);
        chips.append(chip);
    }
    layout->addWidget(wrap(chips, 8));
    return new VynBrandModule(content, color(0xFFE29A45));
}

void MarketPage::search(std::optional<QString> text) {
    // With no text given, for example from the Enter key or a retry, the field's current text is
    // used.
    if (text)
        field_->setText(*text);
    const QString query = field_->text().trimmed();
    // A blank query or a search already under way is ignored.
    if (query.isEmpty() || searching_)
        return;
    searching_ = true;
    lastQuery_ = query;
    // The old results, hidden count and error are cleared, and a render shows the busy state
    // before the search starts.
    results_.clear();
    hiddenOutOfStock_ = 0;
    error_.reset();
    render();
    // The task is not awaited here; the QPointer lets the coroutine find out whether the page
    // still exists when it resumes.
    runSearch(QPointer<MarketPage>(this), search_, query);
}

// The parameters are taken by value, so the coroutine frame keeps its own search callable and
// query across the suspension.
QCoro::Task<void> MarketPage::runSearch(QPointer<MarketPage> page, Search search, QString query) {
    std::optional<QList<StoreSearchResult>> results;
    std::optional<QString> error;
    try {
        results = co_await search(query);
    } catch (const FormatError &failure) {
        // A FormatError's message is shown as it is; any other exception gets a general connection
        // message.
        error = failure.message();
    } catch (...) {
        error = QStringLiteral("Não foi possível iniciar a pesquisa. Verifique a conexão e tente novamente.");
    }
    // If the page was destroyed during the search, the outcome is dropped.
    if (!page)
        co_return;
    page->finishSearch(std::move(results), std::move(error));
}

void MarketPage::finishSearch(std::optional<QList<StoreSearchResult>> results, std::optional<QString> error) {
    // Out-of-stock offers are counted before hideOutOfStock builds the stored list; the count
    // later picks the "hidden" text in noOffers. On an error, results_ stays empty from search().
    if (results) {
        int hidden = 0;
        for (const StoreSearchResult &result : *results)
            for (const StoreOfferPtr &offer : result.offers)
                if (offer->stock == OfferStock::outOfStock)
                    ++hidden;
        hiddenOutOfStock_ = hidden;
        results_ = hideOutOfStock(*results);
    }
    // The error is replaced even when empty, so a successful search clears an earlier failure.
    error_ = std::move(error);
    searching_ = false;
    render();
}

StoreOfferPtr MarketPage::bestOffer() const {
    QList<StoreOfferPtr> offers;
    for (const StoreSearchResult &result : results_)
        for (const StoreOfferPtr &offer : result.offers)
            if (offer->stock != OfferStock::outOfStock)
                offers.append(offer);
    // A stable sort keeps store order, then offer order, among offers that compareOffers ranks as
    // equal. The first offer wins, or null when no offer is in stock.
    std::stable_sort(offers.begin(), offers.end(), [](const StoreOfferPtr &a, const StoreOfferPtr &b) {
        return compareOffers(*a, *b) < 0;
    });
    return offers.isEmpty() ? nullptr : offers.first();
}

void MarketPage::render() {
    searchButton_->setText(searching_ ? QStringLiteral("BUSCANDO...") : QStringLiteral("COMPARAR PREÇOS"));
    searchButton_->setIcon(
        QIcon(vynIconPixmap(vynIcon(searching_ ? QStringLiteral("hourglass") : QStringLiteral("magnifier")),
                            18, color(VynTheme::background), searchButton_->devicePixelRatioF())));
    // The button and every chip are disabled during a search, matching the guard in search().
    searchButton_->setEnabled(!searching_);
    for (QPushButton *chip : std::as_const(chips_))
        chip->setEnabled(!searching_);

    if (resultsBody_) {
        // The old results are hidden now and deleted later, because the retry button inside them
        // can be the control whose click led to this render.
        resultsColumn_->removeWidget(resultsBody_);
        resultsBody_->hide();
        resultsBody_->deleteLater();
    }
    resultsBody_ = buildResults();
    resultsColumn_->addWidget(resultsBody_);
}

QWidget *MarketPage::buildResults() {
    auto *body = new QWidget;
    auto *layout = column(body, 0);
    // While searching, the area holds only the busy bar and the list of stores being queried.
    if (searching_) {
        addGap(layout, 16);
        layout->addWidget(busyBar(4));
        addGap(layout, 10);
        VynText *line = plainText(
            QStringLiteral(
                "Consultando KaBuM, Pichau, Terabyte, Mercado Livre, Amazon Brasil e Magazine Luiza..."),
            11, 400, VynTheme::mutedText);
        line->setAlignment(Qt::AlignHCenter);
        layout->addWidget(line);
        return body;
    }
    // Before any search, the area stays empty.
    if (lastQuery_.isEmpty())
        return body;

    addGap(layout, 16);
    const StoreOfferPtr best = bestOffer();
    // Only one headline is shown: an error, then no offer in stock, then the best offer.
    if (error_)
        layout->addWidget(searchError(*error_, [this] { search(); }));
    else if (!best)
        layout->addWidget(
            noOffers(lastQuery_, hiddenOutOfStock_ > 0, StorePriceService::noStoreReached(results_)));
    else
        layout->addWidget(bestOfferPanel(best, lastQuery_, timings_.bestPriceCount));
    // The count summary is left out on an error, since results_ is then empty.
    if (!error_) {
        addGap(layout, 12);
        layout->addWidget(searchSummary(results_));
    }
    auto *grid = new QWidget;
    auto *gridColumn = column(grid, 12);
    for (const StoreSearchResult &result : results_)
        gridColumn->addWidget(storeCard(result, best, timings_.offerPriceCount));
    // The grid is added only when some store returned; otherwise it was never placed in the
    // layout, so it is deleted directly.
    if (!results_.isEmpty()) {
        addGap(layout, 16);
        layout->addWidget(grid);
    } else {
        delete grid;
    }
    addGap(layout, 16);
    // A new notice is built on each render, so it starts folded after every search.
    layout->addWidget(new PriceNotice(timings_.noticeToggle));
    return body;
}

} // namespace vyn
