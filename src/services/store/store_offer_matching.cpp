/*
 * Decides whether a store title is the product a query asks for, and how close it is.
 * refinedStoreQuery and variantQueries build the texts sent to the stores. matches, matchesVariant
 * and hasVariantSuffix compare a title with the query's model token, while matchesCatalogProduct
 * judges categories by their words instead. matchQuality joins a judge's verdict with these into
 * three answers: no match, exact (false) or variant (true). rank merges offers with the same
 * normalized name, sorts them and keeps five. Each regular expression is a thread_local static, so
 * every thread compiles its own copy once.
 */
#include "services/store/store_offer_matching.h"

#include "services/store/offer_order.h"
#include "services/store/store_text.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace vyn::store {

namespace {

// The suffix words that may follow a bare model number in a title; numberWithSuffix puts this
// group after the number.
const char *const suffixAlternatives = "(?:g|gt|x|xt|x3d|f|kf|k|ti|super)";

// Empty text is not digits only, so an empty model token never counts as a plain number.
bool isDigitsOnly(const QString &text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool holdsDigit(const QString &text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Counts only lowercase a to z, so an uppercase letter is not seen as a letter.
bool holdsLetter(const QString &text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
}

// One-character pieces are dropped, so a lone "a" or "8" in a query never has to appear in the
// title.
QStringList wordsOfTwoOrMore(const QString &text) {
    QStringList words;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (word.size() >= 2)
            words.append(word);
    }
    return words;
}

// The token as a number followed by a suffix word, with `separator` (\s+ or \s*) between them. Every title of a
// search is matched against the same few patterns, so they are compiled once per thread: compiling costs far
// more than matching.
bool numberWithSuffix(const QString &token, const QString &foldedTitle, const char *separator) {
    // Once 64 patterns are held, the whole cache is cleared before the next one is added, which
    // bounds what each thread keeps.
    constexpr qsizetype keptPatterns = 64;
    static thread_local QHash<QString, QRegularExpression> compiled;
    // For token 4060 and separator \s*, the pattern accepts "rtx 4060ti" and "rtx 4060 ti" but not
    // "14060ti", because the number must not follow a letter or digit.
    const QString source = QStringLiteral("(^|[^a-z0-9])") + QRegularExpression::escape(token) +
                           QLatin1String(separator) + QLatin1String(suffixAlternatives) +
                           QStringLiteral("([^a-z0-9]|\\z)");
    auto found = compiled.constFind(source);
    if (found == compiled.cend()) {
        if (compiled.size() >= keptPatterns)
            compiled.clear();
        found = compiled.insert(source, QRegularExpression(source));
    }
    return found->match(foldedTitle).hasMatch();
}

bool matchesHardDiskPattern(const QString &folded) {
    // Matches "hd" or "hdd" as a whole word, or "disco rigido" anywhere in the text.
    static thread_local const QRegularExpression hardDisk(QStringLiteral("(^| )hdd?( |\\z)|disco rigido"));
    return hardDisk.match(folded).hasMatch();
}

// The pattern of `word` standing whole (letter case ignored), the word itself its second capture.
QRegularExpression wholeWordPattern(const QString &word) {
    return QRegularExpression(QStringLiteral("(^|[^a-z0-9])(") + QRegularExpression::escape(word) +
                                  QStringLiteral(")(?=[^a-z0-9]|\\z)"),
                              QRegularExpression::CaseInsensitiveOption);
}

// Replaces the first occurrence of the word of a wholeWordPattern by `replacement`.
QString replaceFirstWord(const QString &query, const QRegularExpression &word, const QString &replacement) {
    // Only the first match is replaced, and only its second capture, so the separator caught
    // before the word stays in place.
    const auto match = word.match(query);
    if (!match.hasMatch())
        return query;
    QString out = query;
    out.replace(match.capturedStart(2), match.capturedLength(2), replacement);
    return out;
}

} // namespace

// The checks run in order and the first hit wins. For example, "Ryzen 5 5600" becomes "Processador
// AMD Ryzen 5 5600 desktop". A portable word such as notebook, sodimm or 2230 stops the memory,
// NVMe and power-supply additions, and the query is returned unchanged.
QString refinedStoreQuery(const QString &query) {
    const QString f = fold(query);
    if (f.contains(u"ryzen") && !f.contains(u"processador"))
        return QStringLiteral("Processador AMD ") + query + QStringLiteral(" desktop");
    if ((f.contains(u"intel core") || f.contains(u"xeon")) && !f.contains(u"processador"))
        return QStringLiteral("Processador Intel ") + query + QStringLiteral(" desktop");
    static thread_local const QRegularExpression graphics(QStringLiteral("(^| )(rtx|gtx|rx)( |[0-9])"));
    if (graphics.match(f).hasMatch() && !f.contains(u"placa de video"))
        return QStringLiteral("Placa de vídeo ") + query + QStringLiteral(" desktop");
    static thread_local const QRegularExpression portablePattern(
        QStringLiteral("(^| )(notebook|laptop|sodimm|mini pc|2230|2242)( |\\z)"));
    static thread_local const QRegularExpression ramWord(QStringLiteral("(^| )ram( |\\z)"));
    const bool portable = portablePattern.match(f).hasMatch();
    if (!portable && (f.contains(u"memoria") || ramWord.match(f).hasMatch()) && !f.contains(u"dimm"))
        return query + QStringLiteral(" desktop DIMM");
    if (!portable && (f.contains(u"nvme") || f.contains(u"ssd m 2")))
        return query + QStringLiteral(" M.2 2280 desktop");
    if (portable)
        return query;
    if (f.contains(u"fonte") && !f.contains(u"atx"))
        return query + QStringLiteral(" ATX desktop");
    return query;
}

// Spaces are removed so that "Ryzen 5 5600" reads as "ryzen55600". A bare model gives three
// variants, e.g. "Ryzen 5 5600GT", "Ryzen 5 5600G" and "Ryzen 5 5600X". A query that already has a
// suffix, or any other model, gives an empty list.
QStringList variantQueries(const QString &query) {
    QString compact = fold(query);
    compact.remove(u' ');
    static thread_local const QRegularExpression ryzen5Suffixed(QStringLiteral("ryzen55600(?:gt|g|x)"));
    static thread_local const QRegularExpression ryzen7Suffixed(QStringLiteral("ryzen75700(?:g|x|x3d)"));
    if (compact.contains(u"ryzen55600") && !ryzen5Suffixed.match(compact).hasMatch()) {
        static thread_local const QRegularExpression word5600 = wholeWordPattern(QStringLiteral("5600"));
        return {replaceFirstWord(query, word5600, QStringLiteral("5600GT")),
                replaceFirstWord(query, word5600, QStringLiteral("5600G")),
                replaceFirstWord(query, word5600, QStringLiteral("5600X"))};
    }
    if (compact.contains(u"ryzen75700") && !ryzen7Suffixed.match(compact).hasMatch()) {
        static thread_local const QRegularExpression word5700 = wholeWordPattern(QStringLiteral("5700"));
        return {replaceFirstWord(query, word5700, QStringLiteral("5700G")),
                replaceFirstWord(query, word5700, QStringLiteral("5700X")),
                replaceFirstWord(query, word5700, QStringLiteral("5700X3D"))};
    }
    return {};
}

bool matches(const QString &query, const QString &title) {
    const QString token = modelToken(query);
    const QString foldedTitle = fold(title);
    const QString normalizedTitle = normalize(title);
    // Each query word must stand whole in the title. Digit-only words are checked in the folded
    // title and all other words in the normalized title.
    for (const QString &word : wordsOfTwoOrMore(normalize(query))) {
        if (isDigitsOnly(word)) {
            // A digit word that the model token begins with but does not equal, such as 4060 under
            // token 4060ti, is skipped here and left to the token check below.
            if (token != word && token.startsWith(word))
                continue;
            if (!standsAsWord(foldedTitle, word))
                return false;
        } else if (!standsAsWord(normalizedTitle, word)) {
            return false;
        }
    }
    // A suffixed token must stand whole in the title, glued ("4060ti") or as its number and suffix word
    // ("4060 ti"): the query RTX 4060Ti is the exact model of a title that writes RTX 4060 Ti.
    if (holdsLetter(token) && !standsAsWord(foldedTitle, token) &&
        !standsAsWord(foldedTitle, normalize(token)))
        return false;
    return true;
}

// Only a token of 3 to 5 digits qualifies. The title must write that number, then at least one
// space, then a suffix word; for token 4060, "rtx 4060 ti" counts.
bool hasVariantSuffix(const QString &query, const QString &title) {
    const QString token = modelToken(query);
    if (!isDigitsOnly(token) || token.size() < 3 || token.size() > 5)
        return false;
    return numberWithSuffix(token, fold(title), "\\s+");
}

// Other query words only need to appear somewhere inside the title, not as whole words. The number
// may be glued to its suffix, so token 5600 accepts "5600x".
bool matchesVariant(const QString &query, const QString &title) {
    const QString token = modelToken(query);
    if (!isDigitsOnly(token) || token.size() < 3 || token.size() > 5)
        return false;
    const QString normalizedTitle = normalize(title);
    for (const QString &word : wordsOfTwoOrMore(normalize(query))) {
        if (word == token || isDigitsOnly(word))
            continue;
        if (!normalizedTitle.contains(word))
            return false;
    }
    return numberWithSuffix(token, fold(title), "\\s*");
}

// A query that does not name a hard disk accepts any title containing ssd or nvme. A query that
// does name one needs a hard-disk title with no accessory word such as adaptador or gaveta.
bool matchesStorageProduct(const QString &query, const QString &foldedTitle) {
    if (!matchesHardDiskPattern(fold(query)))
        return foldedTitle.contains(u"ssd") || foldedTitle.contains(u"nvme");
    return matchesHardDiskPattern(foldedTitle) &&
           !hasAnyToken(foldedTitle, {"adaptador", "case para", "caddy", "gaveta", "cabo sata"});
}

bool matchesCatalogProduct(const QString &category, const QString &query, const QString &title) {
    const QString folded = fold(title);
    QString compact = folded;
    compact.remove(u' ');
    // The category filter runs first; only motherboard, storage and power_supply have one, and any
    // other category goes straight to the word count.
    if (category == u"motherboard") {
        if (!hasAnyToken(folded, {"placa mae", "motherboard"}) ||
            hasAnyToken(folded, {"suporte traseiro", "suportes de montagem", "placa traseira", "backplate",
                                 "resfriador"}))
            return false;
    } else if (category == u"storage") {
        if (!matchesStorageProduct(query, folded))
            return false;
    } else if (category == u"power_supply") {
        if (!hasAnyToken(folded, {"fonte", "power supply", "psu"}))
            return false;
    }
    static thread_local const QStringList stopWords = {
        QStringLiteral("placa"),         QStringLiteral("mae"),      QStringLiteral("motherboard"),
        QStringLiteral("fonte"),         QStringLiteral("power"),    QStringLiteral("supply"),
        QStringLiteral("armazenamento"), QStringLiteral("gabinete"), QStringLiteral("gamer")};
    QStringList words;
    for (const QString &word : wordsOfTwoOrMore(fold(query))) {
        if (!stopWords.contains(word))
            words.append(word);
    }
    // A query with no words left after the stop words matches no title.
    if (words.isEmpty())
        return false;
    int plainWords = 0;
    int plainFound = 0;
    for (const QString &word : words) {
        const bool digit = holdsDigit(word);
        // A word with a digit may also be found glued inside the title with its spaces removed,
        // and every such word must be found.
        const bool found = standsAsWord(folded, word) || (digit && compact.contains(word));
        if (digit) {
            if (!found)
                return false;
        } else {
            ++plainWords;
            if (found)
                ++plainFound;
        }
    }
    if (plainWords == 0)
        return true;
    // Plain words need at least half found, rounded up: 1 of 1, 2 of 3, 2 of 4.
    return plainFound >= (plainWords + 1) / 2;
}

// Memory takes the judge's variant flag. Catalog categories are exact or nothing. Any other
// accepted title is exact when matches holds, or variant if its number carries a spaced suffix. If
// only matchesVariant holds, it is a variant.
std::optional<bool> matchQuality(const TitleJudge &judge, const QString &query, const QString &title) {
    const ProductRuleResult verdict = judge(query, title);
    if (!verdict.accepted)
        return std::nullopt;
    if (verdict.category == u"memory")
        return verdict.isVariant;
    if (verdict.category == u"motherboard" || verdict.category == u"storage" ||
        verdict.category == u"power_supply" || verdict.category == u"generic") {
        if (matchesCatalogProduct(verdict.category, query, title))
            return false;
        return std::nullopt;
    }
    if (matches(query, title))
        return hasVariantSuffix(query, title);
    if (matchesVariant(query, title))
        return true;
    return std::nullopt;
}

QList<StoreOfferPtr> rank(const QList<StoreOfferPtr> &offers) {
    QList<StoreOfferPtr> kept;
    QHash<QString, qsizetype> slotOfKey;
    // Each name keeps the slot of its first offer, so a later better copy replaces that offer in
    // place.
    for (const StoreOfferPtr &offer : offers) {
        const QString key = normalize(offer->name);
        const auto found = slotOfKey.constFind(key);
        if (found == slotOfKey.cend()) {
            slotOfKey.insert(key, kept.size());
            kept.append(offer);
            continue;
        }
        // The copy with the better stock stays (in stock, then unknown, then out of stock), so a title listed
        // out of stock first and in stock later keeps its available offer; of equal stock the cheaper.
        StoreOfferPtr &current = kept[*found];
        // A lower stockRank is better. Of two offers with equal stock, the cheaper replaces the
        // kept one, and an equal price keeps the earlier offer.
        if (stockRank(offer->stock) < stockRank(current->stock))
            current = offer;
        else if (current->stock == offer->stock && offer->price < current->price)
            current = offer;
    }
    // A stable sort keeps offers that compareOffers ranks as equal in their first-seen order
    // before the list is cut to five.
    std::stable_sort(kept.begin(), kept.end(), [](const StoreOfferPtr &a, const StoreOfferPtr &b) {
        return compareOffers(*a, *b) < 0;
    });
    if (kept.size() > 5)
        kept.resize(5);
    return kept;
}

} // namespace vyn::store
