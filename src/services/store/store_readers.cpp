/*
 * Turns fetched store pages into ranked offers, with one reader per store. Each reader finds
 * candidate products through page patterns, an embedded JSON script, or JSON-LD scripts walked by
 * StructuredWalk. It asks matchQuality with the judge whether each title fits the query, and keeps
 * a candidate only when there is a verdict, a price above zero and a link. The verdict's value
 * becomes the offer's variant flag, and stock comes from store-specific fields or words. The card
 * and item loops call ReadingDeadline::check() so reading can stop at the store's deadline, two
 * readers throw StoreAccessException on an access wall, and each public reader returns its list
 * through rank.
 */
#include "services/store/store_readers.h"

#include "domain/errors.h"
#include "services/store/store_page_reading.h"
#include "services/store/store_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace vyn::store {

namespace {

// Turns a site constant into the QString base used to make links absolute.
QString site(const char *value) {
    return QString::fromLatin1(value);
}

// Returns nothing on a parse error or when the document is neither an object nor an array, so
// callers skip or refuse the text instead of walking an empty value.
std::optional<QJsonValue> decodeJson(const QString &text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    return std::nullopt;
}

// The verdict reaches the offer as isVariant; the image may be absent.
StoreOfferPtr makeOffer(const char *store, const QString &name, double price, const QString &url,
                        std::optional<QString> image, bool isVariant, OfferStock stock) {
    return std::make_shared<const StoreOffer>(QString::fromLatin1(store), name, price, url, std::move(image),
                                              isVariant, stock);
}

// The walk over one decoded structured-data value.
struct StructuredWalk {
    // References: a walk lives only for the call it is built in, and offers receives every
    // accepted product.
    const QString &query;
    const TitleJudge &judge;
    QString storeName;
    QString site;
    // True for collectJsonLdProducts and false for the listing reader's own JSON-LD pass, which
    // does not read priceSpecification.
    bool readsPriceSpecification;
    QList<StoreOfferPtr> &offers;

    // Accepts the object itself when it carries a product, then descends into every nested object
    // or array, so products inside lists or graphs are found at any depth; recursion depth follows
    // the JSON nesting.
    void walk(const QJsonValue &value) const {
        // Called once per visited value, so even a huge structure can stop at the deadline.
        ReadingDeadline::check();
        if (value.isArray()) {
            for (const QJsonValue element : value.toArray())
                walk(element);
            return;
        }
        if (!value.isObject())
            return;
        const QJsonObject object = value.toObject();
        // An object without a name gets an empty title and adds nothing, but its children are
        // still walked.
        const QString title = textForm(object.value(QLatin1String("name")));
        QJsonObject offer;
        const QJsonValue offersValue = object.value(QLatin1String("offers"));
        // offers may be one object or an array; only the array's first element is read, and only
        // when it is an object.
        if (offersValue.isObject()) {
            offer = offersValue.toObject();
        } else if (offersValue.isArray() && !offersValue.toArray().isEmpty() &&
                   offersValue.toArray().first().isObject()) {
            offer = offersValue.toArray().first().toObject();
        }
        // The price falls back from price to lowPrice to priceSpecification.price, the last only
        // when readsPriceSpecification is set.
        QJsonValue priceValue = offer.value(QLatin1String("price"));
        if (priceValue.isNull() || priceValue.isUndefined())
            priceValue = offer.value(QLatin1String("lowPrice"));
        if (readsPriceSpecification && (priceValue.isNull() || priceValue.isUndefined()))
            priceValue =
                json::map(offer.value(QLatin1String("priceSpecification"))).value(QLatin1String("price"));
        const std::optional<double> price = number(priceValue);
        // The offer's own url is preferred; the product's url is the fallback.
        QJsonValue linkValue = offer.value(QLatin1String("url"));
        if (linkValue.isNull() || linkValue.isUndefined())
            linkValue = object.value(QLatin1String("url"));
        const QString link = textForm(linkValue);
        const std::optional<bool> verdict = matchQuality(judge, query, title);
        // A candidate needs a non-empty title, a verdict, a price above zero and a link, where the
        // price and link may come from the offer or from the product.
        if (!title.isEmpty() && verdict && price && *price > 0 && !link.isEmpty()) {
            // image is preferred; thumbnailUrl is the fallback.
            QJsonValue imageSource = object.value(QLatin1String("image"));
            if (imageSource.isNull() || imageSource.isUndefined())
                imageSource = object.value(QLatin1String("thumbnailUrl"));
            offers.append(std::make_shared<const StoreOffer>(
                storeName, title, *price, absolute(site, link), imageValue(imageSource, site), *verdict,
                availabilityStock(textForm(offer.value(QLatin1String("availability"))))));
        }
        // Runs whether or not the object was accepted, so a product list nested under an accepted
        // object is still read.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.value().isObject() || it.value().isArray())
                walk(it.value());
        }
    }
};

// Each JSON-LD script of a page (`head` its start tag) walked; a script that fails is abandoned alone.
void walkJsonLdScripts(const QString &page, const PagePattern &head, const StructuredWalk &walk) {
    // thread_local keeps one compiled end pattern per reading thread.
    static thread_local const PagePattern tail("</script>");
    for (const LazySpan &span : lazySpans(page, head, tail)) {
        try {
            // HTML entities are decoded before the JSON parse; text that doesn't parse is skipped
            // without an error.
            const auto value = decodeJson(decodeHtml(span.inner(page)));
            if (!value)
                continue;
            walk.walk(*value);
        } catch (const ReadingStopped &) {
            throw;
        } catch (const std::exception &) {
            // Passed over: the offers this script gave before the error stay.
        }
    }
}

// Three passes add to the same list in turn: product cards, product data escaped in a script, and
// the page's own metadata when it is a product page. A product can therefore be added by more than
// one pass.
void readPichauPage(const QString &rawPage, const QString &query, const TitleJudge &judge,
                    QList<StoreOfferPtr> &offers) {
    const QString page = validPage(rawPage);
    const QString base = site(pichauSite);
    // Cards pass.
    const PagePattern cardHead("<a(?>[^>]*?data-cy=[\"']list-product[\"'])(?>[^>]*?href=[\"']([^\"']++)[\"'])[^>]*>", "<a",
                               false, true);
    const PagePattern anchorEnd("</a>");
    const PagePattern headingHead("<h2[^>]*>", "<h2", false, true);
    const PagePattern headingEnd("</h2>");
    const PagePattern imageTitle("<img(?>[^>]+?(?:alt|title)=[\"']([^\"']++)[\"'])", "<img");
    const PagePattern cashPrice("price_vista[^>]*>\\s*R\\$(?:\\s|&nbsp;|&#160;)*([0-9.,]+)", "price_vista");
    for (const LazySpan &span : lazySpans(page, cardHead, anchorEnd)) {
        ReadingDeadline::check();
        const QString card = span.inner(page);
        // The href captured by the card's start tag is the product link.
        const QString link = span.head.captured(1);
        QString title;
        // The first h2 in the card gives the title; an image's alt or title attribute is the
        // fallback.
        if (const auto heading = firstLazySpan(card, headingHead, headingEnd)) {
            title = heading->inner(card);
        } else if (const auto image = imageTitle.match(card); image.hasMatch()) {
            title = image.captured(1);
        }
        title = cleanTitle(title);
        const auto priceMatch = cashPrice.match(card);
        // No price reads as zero: it fails the test below like a price that is not above zero.
        const double price = priceMatch.hasMatch() ? brlNumber(priceMatch.captured(1)).value_or(0) : 0;
        const std::optional<bool> verdict = matchQuality(judge, query, title);
        // The title is not tested for emptiness here; an empty title passes only if matchQuality
        // gives it a verdict.
        if (link.isEmpty() || !verdict || price <= 0)
            continue;
        // A card that mentions esgotado anywhere is out of stock; any other card counts as in
        // stock, not unknown.
        const OfferStock stock = card.contains(QStringLiteral("esgotado"), Qt::CaseInsensitive)
                                     ? OfferStock::outOfStock
                                     : OfferStock::inStock;
        offers.append(makeOffer(pichauName, title, price, absolute(base, link), htmlImage(card, base),
                                *verdict, stock));
    }

    // Embedded-data pass: product data escaped inside a script text, read as a chain of three parts.
    const PagePattern productHead(
        "(?<!\\\\)\\\\+\"url_key\\\\+\":\\\\+\"([^\"\\\\]+)\\\\+\",\\\\+\"name\\\\+\":\\\\+\"([^\"\\\\]+)",
        nullptr, true, true);
    const PagePattern productPrice("(?<!\\\\)\\\\+\"pichau_prices\\\\+\":\\{\\\\+\"avista\\\\+\":([0-9.]+)",
                                   nullptr, true, true);
    const PagePattern productStock("(?<!\\\\)\\\\+\"stock_status\\\\+\":\\\\+\"([^\"\\\\]+)", nullptr, true,
                                   true);
    // from moves past each complete chain, so every search starts after the last product read.
    qsizetype from = 0;
    while (true) {
        // Each product is a chain: its url key and name, then the first cash price after them,
        // then the first stock status after that.
        const auto head = productHead.match(page, from);
        if (!head.hasMatch())
            break;
        const auto priceMatch = productPrice.match(page, head.capturedEnd(0));
        // A head with no price or stock after it ends the whole pass, not just that product.
        if (!priceMatch.hasMatch())
            break;
        const auto stockMatch = productStock.match(page, priceMatch.capturedEnd(0));
        if (!stockMatch.hasMatch())
            break;
        from = stockMatch.capturedEnd(0);
        // The name is captured in its escaped form and is unescaped for matching and display.
        const QString title = unescape(head.captured(2));
        const std::optional<double> price = parseFinite(priceMatch.captured(1));
        const OfferStock stock = availabilityStock(stockMatch.captured(1));
        const std::optional<bool> verdict = matchQuality(judge, query, title);
        if (!verdict || !price || *price <= 0)
            continue;
        // The link is the site base, a slash and the url key; the image is looked for between the
        // head and the stock status.
        offers.append(makeOffer(pichauName, title, *price, base + u'/' + head.captured(1),
                                imageNear(page, head.capturedStart(0), stockMatch.capturedEnd(0), base),
                                *verdict, stock));
    }

    // Page-metadata pass: a product page describes itself in its head.
    const auto keywords = PagePattern("<meta name=\"keywords\" content=\"([^\"]+)\"").match(page);
    // Keywords give the title, the price meta gives the price and the canonical link gives the
    // address; availability and the image may be absent.
    const auto metaPrice =
        PagePattern("<meta name=\"product:price:amount\" content=\"R\\$\\s*([0-9.,]+)\"").match(page);
    const auto canonical = PagePattern("<link rel=\"canonical\" href=\"([^\"]+)\"").match(page);
    const auto availability =
        PagePattern("<meta name=\"product:availability\" content=\"([^\"]+)\"").match(page);
    const auto picture = metaImage(page, base);
    // Without any one of the three required metas, the page adds no metadata offer.
    if (!keywords.hasMatch() || !metaPrice.hasMatch() || !canonical.hasMatch())
        return;
    const QString title = decodeHtml(keywords.captured(1));
    const std::optional<double> price = brlNumber(metaPrice.captured(1));
    const std::optional<bool> verdict = matchQuality(judge, query, title);
    if (!verdict || !price || *price <= 0)
        return;
    // A missing availability meta passes nullopt to availabilityStock.
    offers.append(
        makeOffer(pichauName, title, *price, canonical.captured(1), picture, *verdict,
                  availabilityStock(availability.hasMatch() ? std::optional<QString>(availability.captured(1))
                                                            : std::nullopt)));
}

} // namespace

// Thrown by readMercadoLivrePage in a StoreAccessException; safeSearch shows it as the store's
// message.
QString mercadoLivreAccessMessage() {
    return QStringLiteral(
        "O Mercado Livre pediu verificação ou login e não liberou os preços. Abra a loja para "
        "continuar a pesquisa no navegador.");
}

// Thrown by readMagaluPages when blocked pages leave no offer.
QString magaluAccessMessage() {
    return QStringLiteral(
        "A Magazine Luiza bloqueou a leitura automática. Abra uma das buscas sugeridas para ver o "
        "modelo exato e variantes.");
}

// Any explicit sign of no stock wins first: available false, or quantity or quantityAvailable
// equal to zero. In stock then needs available true and a quantity above zero. For example,
// available true with quantity absent and quantityAvailable 3 gives inStock, while available
// missing and quantity 5 gives unknown.
OfferStock kabumStock(const QJsonObject &item) {
    const QJsonValue available = item.value(QLatin1String("available"));
    const std::optional<double> quantity = number(item.value(QLatin1String("quantity")));
    const std::optional<double> quantityAvailable =
        number(json::map(item.value(QLatin1String("offer"))).value(QLatin1String("quantityAvailable")));
    if (available.isBool() && !available.toBool())
        return OfferStock::outOfStock;
    if (quantity && *quantity == 0)
        return OfferStock::outOfStock;
    if (quantityAvailable && *quantityAvailable == 0)
        return OfferStock::outOfStock;
    if (!(available.isBool() && available.toBool()))
        return OfferStock::unknown;
    if (quantity && *quantity > 0)
        return OfferStock::inStock;
    if (quantityAvailable && *quantityAvailable > 0)
        return OfferStock::inStock;
    return OfferStock::unknown;
}

// A missing or unterminated script gives no offers, which reads as no offer; a script whose text
// is not a JSON object throws FormatError, which safeSearch shows as a block.
QList<StoreOfferPtr> readKabumPage(const QString &rawPage, const QString &query, const TitleJudge &judge) {
    const QString page = validPage(rawPage);
    // The first embedded-data script, case-sensitive; when the first has no end, no later one has.
    static const QString head = QStringLiteral("<script id=\"__NEXT_DATA__\" type=\"application/json\">");
    static const QString tail = QStringLiteral("</script>");
    const qsizetype start = page.indexOf(head);
    if (start < 0)
        return {};
    const qsizetype end = page.indexOf(tail, start + head.size());
    if (end < 0)
        return {};
    const auto decoded = decodeJson(page.mid(start + head.size(), end - start - head.size()));
    if (!decoded || !decoded->isObject())
        throw FormatError(QStringLiteral("Os dados da página da KaBuM não puderam ser lidos."));

    QJsonValue step = *decoded;
    // Walks the fixed key path down to the product list; any final value other than an array gives
    // no items.
    for (const char *key : {"props", "pageProps", "data", "catalogServer", "data"})
        step = json::map(step).value(QLatin1String(key));
    const QJsonArray items = step.isArray() ? step.toArray() : QJsonArray();

    const QString base = site(kabumSite);
    QList<StoreOfferPtr> offers;
    for (const QJsonValue entry : items) {
        ReadingDeadline::check();
        const QJsonObject item = json::map(entry);
        const QString title = textForm(item.value(QLatin1String("name")));
        // The title is judged before price and link, so items that don't match skip the rest.
        const std::optional<bool> verdict = matchQuality(judge, query, title);
        if (!verdict)
            continue;
        // The discounted price is preferred; the list price is used only when the discounted one
        // is absent or not a number.
        std::optional<double> price = number(item.value(QLatin1String("priceWithDiscount")));
        if (!price)
            price = number(item.value(QLatin1String("price")));
        QString link;
        // The first of these keys that is present wins, even if its text is empty; an empty link
        // then falls through to the code and friendlyName address.
        for (const char *key : {"url", "link", "urlProduct"}) {
            const QJsonValue value = item.value(QLatin1String(key));
            if (!value.isNull() && !value.isUndefined()) {
                link = textForm(value);
                break;
            }
        }
        const QJsonValue code = item.value(QLatin1String("code"));
        const QJsonValue friendlyName = item.value(QLatin1String("friendlyName"));
        // The fallback address needs both fields: code 123 and friendlyName abc give
        // /produto/123/abc, which is made absolute below.
        if (link.isEmpty() && !code.isNull() && !code.isUndefined() && !friendlyName.isNull() &&
            !friendlyName.isUndefined())
            link = QStringLiteral("/produto/") + textForm(code) + u'/' + textForm(friendlyName);
        if (!price || *price <= 0 || link.isEmpty())
            continue;
        offers.append(makeOffer(kabumName, title, *price, absolute(base, link), imageValue(item, base),
                                *verdict, kabumStock(item)));
    }
    return rank(offers);
}

// Empty strings, left by getAll for failed fetches, are skipped; the offers of all pages are
// ranked together.
QList<StoreOfferPtr> readPichauPages(const QStringList &pages, const QString &query,
                                     const TitleJudge &judge) {
    QList<StoreOfferPtr> offers;
    for (const QString &page : pages) {
        if (!page.isEmpty())
            readPichauPage(page, query, judge, offers);
    }
    return rank(offers);
}

// Each span runs from a product block's start tag to the first link with a title after it. The
// start tag's attributes carry the price and stock; the link carries the address and title.
QList<StoreOfferPtr> readTerabytePage(const QString &rawPage, const QString &query, const TitleJudge &judge) {
    const QString page = validPage(rawPage);
    const QString base = site(terabyteSite);
    const PagePattern blockHead("<div class=\"product-item\"([^>]*)>", "<div class=\"product-item\"", false,
                                true);
    const PagePattern blockLink("<a href=\"([^\"]+)\" title=\"([^\"]+)\"", nullptr, false, true);
    const PagePattern priceAttribute("data-tss-price=\"([0-9.]+)\"");
    const PagePattern stockAttribute("data-tss-estoque=\"([^\"]+)\"");
    QList<StoreOfferPtr> offers;
    for (const LazySpan &span : lazySpans(page, blockHead, blockLink)) {
        ReadingDeadline::check();
        const QString attributes = span.head.captured(1);
        const auto priceMatch = priceAttribute.match(attributes);
        // No price reads as zero: it fails the test below like a price that is not above zero.
        const double price = priceMatch.hasMatch() ? parseFinite(priceMatch.captured(1)).value_or(0) : 0;
        const auto stockMatch = stockAttribute.match(attributes);
        const QString stockText = stockMatch.hasMatch() ? stockMatch.captured(1) : QString();
        // The title is the link's title attribute, with HTML entities decoded.
        const QString title = decodeHtml(span.tail.captured(2));
        const std::optional<bool> verdict = matchQuality(judge, query, title);
        if (!verdict || price <= 0)
            continue;
        OfferStock stock = OfferStock::unknown;
        bool whole = false;
        // The stock attribute counts units: "0" gives out of stock, "5" gives in stock, and an
        // absent or non-integer value leaves the stock unknown.
        const qlonglong count = stockText.toLongLong(&whole);
        if (!stockText.isEmpty() && whole)
            stock = count < 1 ? OfferStock::outOfStock : OfferStock::inStock;
        offers.append(makeOffer(terabyteName, title, price, absolute(base, span.tail.captured(1)),
                                imageNear(page, span.head.capturedStart(0), span.tail.capturedEnd(0), base),
                                *verdict, stock));
    }
    return rank(offers);
}

// Result markers are tested first, so a page that lists results is never taken for a wall, even
// when it also shows login words.
bool isMercadoLivreAccessWall(const QString &page) {
    const auto has = [&page](const char *word) {
        return page.contains(QLatin1String(word), Qt::CaseInsensitive);
    };
    if (has("ui-search-layout__item") || has("poly-card") || has("application/ld+json"))
        return false;
    if (has("/gz/account-verification"))
        return true;
    // Without the verification path, both phrases must be present.
    return has("para continuar") && has("acesse sua conta");
}

// Reads the whole-reais part and the cents from separate elements, starting at the current price
// when it is marked so that an earlier listed price is passed over. Fraction 1.299 and cents 90
// give 1299.90, and a missing cents part counts as zero.
std::optional<double> mercadoLivrePrice(const QString &card) {
    QString text = card;
    const qsizetype current = card.indexOf(QLatin1String("poly-price__current"), 0, Qt::CaseInsensitive);
    if (current >= 0)
        text = card.mid(current);
    const auto fraction =
        PagePattern("andes-money-amount__fraction[^>]*>\\s*([0-9.]+)\\s*<", "andes-money-amount__fraction")
            .match(text);
    if (!fraction.hasMatch())
        return std::nullopt;
    QString reaisText = fraction.captured(1);
    // Dots are thousands separators in the whole part and are dropped before the integer parse.
    reaisText.remove(u'.');
    bool ok = false;
    const qlonglong reais = reaisText.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    const auto cents =
        PagePattern("andes-money-amount__cents[^>]*>\\s*([0-9]{1,2})\\s*<", "andes-money-amount__cents")
            .match(text);
    const int centsValue = cents.hasMatch() ? cents.captured(1).toInt() : 0;
    return static_cast<double>(reais) + centsValue / 100.0;
}

// The wall test runs on the page as received, before any reading, and throws so the store shows
// its access message rather than no offers.
QList<StoreOfferPtr> readMercadoLivrePage(const QString &page, const QString &query,
                                          const TitleJudge &judge) {
    if (isMercadoLivreAccessWall(page))
        throw StoreAccessException(mercadoLivreAccessMessage());
    const QString base = site(mercadoLivreSite);
    QList<StoreOfferPtr> offers;
    walkJsonLdScripts(
        page, PagePattern("<script(?>[^>]*?type=\"application/ld\\+json\")[^>]*>", "<script", false, true),
        StructuredWalk{query, judge, QString::fromLatin1(mercadoLivreName), base, false, offers});

    QList<QRegularExpressionMatch> starts;
    for (const char *source :
         {"<(?:li|div)\\b(?>[^>]*?\\bclass=[\"'](?=[^\"']*\\bui-search-layout__item\\b)[^\"']*+[\"'])[^>]*>",
          "<(?:li|div)\\b(?>[^>]*?\\bclass=[\"'](?=[^\"']*\\bpoly-card\\b)[^\"']*+[\"'])[^>]*>"}) {
        // The first class pattern that finds any start is used for the whole page; the second is
        // tried only when the first finds none.
        starts = PagePattern(source, "<(?:li|div)\\b", false, true).matches(page);
        if (!starts.isEmpty())
            break;
    }
    const PagePattern titleHead(
        "<a(?=[^>]*?\\bclass=[\"'](?=[^\"']*(?:\\bpoly-component__title\\b|\\bui-search-link\\b))"
        "[^\"']*+[\"'])(?=[^>]*?\\bhref=[\"']([^\"']++)[\"'])[^>]*>",
        "<a", false, true);
    const PagePattern anchorEnd("</a>");
    for (qsizetype i = 0; i < starts.size(); ++i) {
        ReadingDeadline::check();
        const qsizetype from = starts[i].capturedEnd(0);
        // A card runs from the end of one start tag to the start of the next, and the last card
        // runs to the end of the page.
        const qsizetype to = i + 1 < starts.size() ? starts[i + 1].capturedStart(0) : page.size();
        const QString card = page.mid(from, std::max<qsizetype>(0, to - from));
        // A card without a title link is skipped.
        const auto anchor = firstLazySpan(card, titleHead, anchorEnd);
        if (!anchor)
            continue;
        const QString title = cleanTitle(anchor->inner(card));
        const std::optional<double> price = mercadoLivrePrice(card);
        const std::optional<bool> verdict = matchQuality(judge, query, title);
        if (!verdict || !price || *price <= 0)
            continue;
        // esgotado marks out of stock; otherwise the stock is unknown.
        const OfferStock stock = card.contains(QStringLiteral("esgotado"), Qt::CaseInsensitive)
                                     ? OfferStock::outOfStock
                                     : OfferStock::unknown;
        // The link is the decoded href as written, not made absolute.
        offers.append(makeOffer(mercadoLivreName, title, *price, decodeHtml(anchor->head.captured(1)),
                                htmlImage(card, base), *verdict, stock));
    }
    return rank(offers);
}

// Unlike the listing reader's own JSON-LD pass, this one accepts either quote around the type and
// reads priceSpecification.
void collectJsonLdProducts(const QString &siteBase, const QString &page, const QString &query,
                           QList<StoreOfferPtr> &offers, const TitleJudge &judge, const QString &storeName) {
    walkJsonLdScripts(
        page, PagePattern("<script(?>[^>]*?type=[\"']application/ld\\+json[\"'])[^>]*>", "<script", false, true),
        StructuredWalk{query, judge, storeName, siteBase, true, offers});
}

// The JSON-LD products are added first, then one candidate per search-result block.
QList<StoreOfferPtr> readAmazonPage(const QString &rawPage, const QString &query, const TitleJudge &judge) {
    const QString page = validPage(rawPage);
    const QString base = site(amazonSite);
    QList<StoreOfferPtr> offers;
    collectJsonLdProducts(base, page, query, offers, judge, QString::fromLatin1(amazonName));

    QList<QRegularExpressionMatch> starts;
    starts = PagePattern("<div(?>[^>]+?data-component-type=[\"']s-search-result[\"'])[^>]*>", "<div", false, true)
                 .matches(page);
    const PagePattern heading("<h2[^>]*>", "<h2", false, true);
    const PagePattern spanOpen("<span[^>]*>", "<span", false, true);
    const PagePattern spanClose("</span>");
    const PagePattern headingLink("<a(?>[^>]+?href=[\"']([^\"']++)[\"'])", "<a", false, true);
    const PagePattern priceSpan(
        "<span(?>[^>]+?class=[\"'](?=[^\"']*a-offscreen)[^\"']*+[\"'])[^>]*>\\s*(?:R\\$\\s*)?([0-9.,]+)",
        "<span");
    for (qsizetype i = 0; i < starts.size(); ++i) {
        ReadingDeadline::check();
        const qsizetype from = starts[i].capturedEnd(0);
        const qsizetype to = i + 1 < starts.size() ? starts[i + 1].capturedStart(0) : page.size();
        const QString block = page.mid(from, std::max<qsizetype>(0, to - from));
        // The title chain is the first heading, the first span opened after it, and the span close
        // after that; the link chain is the first anchor after the same heading.
        const auto titleParts = firstChain(block, {&heading, &spanOpen, &spanClose});
        const auto linkParts = firstChain(block, {&heading, &headingLink});
        const auto priceMatch = priceSpan.match(block);
        if (titleParts.isEmpty() || linkParts.isEmpty() || !priceMatch.hasMatch())
            continue;
        // The title is the text between the span's start tag and its close, at chain positions one
        // and two.
        const qsizetype titleStart = titleParts[1].capturedEnd(0);
        const QString title = cleanTitle(block.mid(titleStart, titleParts[2].capturedStart(0) - titleStart));
        // The captured digits may hold thousands dots and a decimal comma, which brlNumber reads.
        const std::optional<double> price = brlNumber(priceMatch.captured(1));
        const std::optional<bool> verdict = matchQuality(judge, query, title);
        if (!verdict || !price || *price <= 0)
            continue;
        // indisponível marks out of stock; otherwise the stock is unknown.
        const OfferStock stock = block.contains(QStringLiteral("indisponível"), Qt::CaseInsensitive)
                                     ? OfferStock::outOfStock
                                     : OfferStock::unknown;
        offers.append(makeOffer(amazonName, title, *price,
                                absolute(base, decodeHtml(linkParts[1].captured(1))), htmlImage(block, base),
                                *verdict, stock));
    }
    return rank(offers);
}

// Each page is read on its own and the offers of all pages are ranked together; a blocked page is
// noted and skipped.
QList<StoreOfferPtr> readMagaluPages(const QStringList &pages, const QString &query,
                                     const TitleJudge &judge) {
    const QString base = site(magaluSite);
    const PagePattern anchorHead("<a(?>[^>]+?href=[\"']((?=[^\"']+/p/)[^\"']++)[\"'])[^>]*>", "<a", false,
                                 true);
    const PagePattern anchorEnd("</a>");
    const PagePattern testIdHead("data-testid=[\"']product-title[\"'][^>]*>",
                                 "data-testid=[\"']product-title[\"']", false, true);
    const PagePattern testIdEnd("<");
    const PagePattern headingHead("<h[23][^>]*>", "<h[23]", false, true);
    const PagePattern headingEnd("</h[23]>");
    const PagePattern cardPrice("R\\$\\s*([0-9.]+,[0-9]{2})");
    QList<StoreOfferPtr> offers;
    bool blocked = false;
    for (const QString &rawPage : pages) {
        const QString page = validPage(rawPage);
        if (page.isEmpty())
            continue;
        // The blocking phrases are written without accents and in lower case, and are looked for
        // in the folded page.
        const QString folded = fold(page);
        if (hasAnyToken(folded, {"nao e possivel acessar a pagina", "access denied", "acesso bloqueado"})) {
            blocked = true;
            continue;
        }
        collectJsonLdProducts(base, page, query, offers, judge, QString::fromLatin1(magaluName));
        // Only anchors whose href contains /p/ are taken as product cards.
        for (const LazySpan &span : lazySpans(page, anchorHead, anchorEnd)) {
            ReadingDeadline::check();
            const QString inner = span.inner(page);
            const QString cardText = cleanTitle(inner);
            QString title;
            // The text of the product-title element up to the next tag gives the title; the first
            // h2 or h3 is the fallback.
            if (const auto testId = firstLazySpan(inner, testIdHead, testIdEnd))
                title = testId->inner(inner);
            else if (const auto heading = firstLazySpan(inner, headingHead, headingEnd))
                title = heading->inner(inner);
            title = cleanTitle(title);
            // The price is looked for in the card's cleaned text and must have a comma and two
            // decimals, as in R$ 1.234,56.
            const auto priceMatch = cardPrice.match(cardText);
            // No price reads as zero: it fails the test below like a price that is not above zero.
            const double price = priceMatch.hasMatch() ? brlNumber(priceMatch.captured(1)).value_or(0) : 0;
            const std::optional<bool> verdict = matchQuality(judge, query, title);
            if (!verdict || price <= 0)
                continue;
            const OfferStock stock = cardText.contains(QStringLiteral("indisponível"), Qt::CaseInsensitive)
                                         ? OfferStock::outOfStock
                                         : OfferStock::unknown;
            offers.append(makeOffer(magaluName, title, price,
                                    absolute(base, decodeHtml(span.head.captured(1))), htmlImage(inner, base),
                                    *verdict, stock));
        }
    }
    // Blocked pages raise the access error only when no page gave an offer, so a store with one
    // blocked search and one readable one returns what was read.
    if (offers.isEmpty() && blocked)
        throw StoreAccessException(magaluAccessMessage());
    return rank(offers);
}

} // namespace vyn::store
