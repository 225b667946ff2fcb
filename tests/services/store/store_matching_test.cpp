/*
 * Checks the text helpers and the offer-matching functions against fixed tables: folding and
 * normalising, model tokens, percent and form encoding, the verdict matchQuality reaches with a
 * title judge, query refinement and variant queries, and how rank removes duplicates and orders
 * offers. Each test calls the function directly on hand-written strings or offers, with no page
 * reading involved. Title judges are small lambdas, so the category, the variant flag and any
 * failure are fixed for each case. Table rows stream their inputs on failure, so a broken
 * expectation names the exact query and title.
 */
#include "services/store/store_offer_matching.h"
#include "services/store/store_text.h"

#include <gtest/gtest.h>

using namespace vyn;
using namespace vyn::store;

namespace {

// Accepts every title under the given category (the processor and graphics rules name their own).
TitleJudge acceptingAs(const QString &category) {
    // The judge ignores both the query and the title and only supplies the category, so each table
    // verdict comes from matchQuality's own comparison of query and title.
    return [category](const QString &, const QString &) {
        return ProductRuleResult{true, false, category};
    };
}

// Maps the three outcomes to words so table rows can be compared as text: an empty optional is
// "rejected", true is "variant" and false is "exact".
QString verdictText(const std::optional<bool> &verdict) {
    if (!verdict)
        return QStringLiteral("rejected");
    return *verdict ? QStringLiteral("variant") : QStringLiteral("exact");
}

// Store name and link are fixed and no image is set, so only name, price, stock and the variant
// flag differ between offers, which are the fields rank is tested on here.
StoreOfferPtr offer(const QString &name, double price, OfferStock stock, bool variant = false) {
    return std::make_shared<const StoreOffer>(QStringLiteral("KaBuM"), name, price,
                                              QStringLiteral("https://x"), std::nullopt, variant, stock);
}

} // namespace

TEST(StoreTextForms, FoldNormalizeAndModelToken) {
    // Folding lowercases, drops accents and turns the hyphen into a space; normalize also splits a
    // letter run from a digit run, so "RTX4060Ti" becomes three words.
    EXPECT_EQ(fold(QStringLiteral("Placa-mãe B550M")), QStringLiteral("placa mae b550m"));
    EXPECT_EQ(normalize(QStringLiteral("RTX4060Ti")), QStringLiteral("rtx 4060 ti"));
    EXPECT_EQ(normalize(QStringLiteral("5600X")), QStringLiteral("5600 x"));
    const struct {
        const char *text;
        const char *token;
    } tokens[] = {{"Ryzen 5 5600", "5600"},       {"RTX 4060 Ti", "4060"},  {"Ryzen 5 5600X", "5600x"},
                  {"Ryzen 7 5700X3D", "5700x3d"}, {"RTX 4060Ti", "4060ti"}, {"Core i5 12400F", "12400f"},
                  {"Memória sem número", ""}};
    // The token is the model number, not the lone series digit: "Ryzen 5 5600" gives "5600".
    // Letters joined to the number are kept ("5600X" gives "5600x", "4060Ti" gives "4060ti"), a
    // separate suffix word is not ("RTX 4060 Ti" gives "4060"), and text without a model number
    // gives an empty token.
    for (const auto &row : tokens)
        EXPECT_EQ(modelToken(QString::fromUtf8(row.text)), QString::fromUtf8(row.token)) << row.text;
}

TEST(StoreTextForms, PercentEncodingLeavesOnlyUnreservedCharacters) {
    // Only letters, digits and "-", ".", "_", "~" stay as written; "ç" becomes its two UTF-8 bytes
    // %C3%A7 and a space %20. Form encoding differs only in writing the space as "+".
    EXPECT_EQ(percentEncode(QStringLiteral("a{b,c}[1-2]+ç ~._")),
              QStringLiteral("a%7Bb%2Cc%7D%5B1-2%5D%2B%C3%A7%20~._"));
    EXPECT_EQ(formEncode(QStringLiteral("Placa de vídeo RTX {4060,4070}")),
              QStringLiteral("Placa+de+v%C3%ADdeo+RTX+%7B4060%2C4070%7D"));
}

TEST(StoreMatching, VerdictTable) {
    const struct {
        const char *category;
        const char *query;
        const char *title;
        const char *verdict;
    } rows[] = {
        {"cpu", "Ryzen 5 5600", "Processador AMD Ryzen 5 5600, 6-Core, AM4", "exact"},
        {"cpu", "Ryzen 5 5600", "Processador AMD Ryzen 5 5600GT", "variant"},
        {"cpu", "Ryzen 5 5600", "Processador AMD Ryzen 5 5600X3D", "variant"},
        {"cpu", "Ryzen 5 5600", "Processador AMD Ryzen 7 5700X", "rejected"},
        {"gpu", "RTX 4060", "Placa de Vídeo RTX 4060 Ti 8GB", "variant"},
        {"gpu", "RTX 4060", "Placa de Vídeo RTX 4060 8GB", "exact"},
        {"gpu", "RTX 4060 Ti", "Placa de Vídeo RTX 4060 8GB", "rejected"},
        {"gpu", "RTX 4060 Ti", "Placa de Vídeo RTX 4060 Ti 8GB", "variant"},
        {"gpu", "RTX 4060Ti", "Placa de Vídeo RTX 4060 Ti 8GB", "exact"},
        {"gpu", "GeForce RTX 5070 Ti 16GB", "Placa de Vídeo GeForce RTX 5070 Ti 16GB GDDR7", "variant"},
        {"cpu", "Ryzen 7 5700X3D", "Processador AMD Ryzen 7 5700X", "rejected"},
        {"power_supply", "Fonte Corsair CV650 650W", "Fonte Corsair CV650, 650W, 80 Plus Bronze", "exact"},
        {"power_supply", "Fonte Corsair CV650 650W", "Corsair CV650, 650 W, 80 Plus Bronze", "rejected"},
        {"storage", "SSD NVMe 1TB", "Adaptador NVMe para USB", "rejected"},
        {"storage", "SSD NVMe 1TB", "SSD Kingston NV2 1TB M.2 NVMe", "exact"},
        {"storage", "HD 2TB", "Gaveta para HD 2.5", "rejected"},
        {"storage", "HD 2TB", "HD Seagate Barracuda 2TB", "exact"},
        {"motherboard", "Placa-mãe B550M", "Placa-Mãe ASUS B550M-K", "exact"},
        {"motherboard", "Placa-mãe B550M", "Backplate para placa mãe B550M", "rejected"},
    };
    // The rows pin boundary cases: a query with a separate "Ti" marks the same title a variant,
    // while the joined "4060Ti" makes it exact. A power-supply title lacking the "Fonte" word, and
    // accessory titles that only mention the part (an adapter, a drive caddy, a backplate), are
    // rejected.
    for (const auto &row : rows) {
        const auto verdict = matchQuality(acceptingAs(QString::fromLatin1(row.category)),
                                          QString::fromUtf8(row.query), QString::fromUtf8(row.title));
        EXPECT_EQ(verdictText(verdict), QString::fromLatin1(row.verdict)) << row.query << " / " << row.title;
    }
}

TEST(StoreMatching, ProductRulesDecideMemoryAndRejections) {
    const TitleJudge memoryVariant = [](const QString &, const QString &) {
        return ProductRuleResult{true, true, QStringLiteral("memory")};
    };
    // A judge that marks the title a variant wins even when the title shares no words with the
    // query.
    EXPECT_EQ(
        matchQuality(memoryVariant, QStringLiteral("Memória DDR4 16GB"), QStringLiteral("Nada em comum")),
        std::optional<bool>(true));
    const TitleJudge refusing = [](const QString &, const QString &) {
        return ProductRuleResult{false, false, {}};
    };
    // A refusing judge rejects even a title that repeats the query word for word.
    EXPECT_EQ(matchQuality(refusing, QStringLiteral("Ryzen 5 5600"),
                           QStringLiteral("Processador AMD Ryzen 5 5600")),
              std::nullopt);
    const TitleJudge failing = [](const QString &, const QString &) -> ProductRuleResult {
        throw std::runtime_error("rules failed");
    };
    // An exception from the judge is passed on to the caller rather than turned into a rejection.
    EXPECT_THROW(matchQuality(failing, QStringLiteral("a"), QStringLiteral("b")), std::runtime_error);
}

TEST(StoreQueries, RefinedAndVariantQueries) {
    const struct {
        const char *query;
        const char *refined;
    } refined[] = {
        {"Ryzen 5 5600", "Processador AMD Ryzen 5 5600 desktop"},
        {"Core i5 12400F intel core", "Processador Intel Core i5 12400F intel core desktop"},
        {"RTX 4060", "Placa de vídeo RTX 4060 desktop"},
        {"Memória DDR4 16GB", "Memória DDR4 16GB desktop DIMM"},
        {"SSD NVMe 1TB", "SSD NVMe 1TB M.2 2280 desktop"},
        {"Memória SODIMM 8GB", "Memória SODIMM 8GB"},
        {"Fonte 650W", "Fonte 650W ATX desktop"},
        {"Gabinete Gamer", "Gabinete Gamer"},
    };
    // Refinement adds category words to recognised queries; a query it does not recognise, such as
    // a laptop memory module or a case, comes back unchanged.
    for (const auto &row : refined)
        EXPECT_EQ(refinedStoreQuery(QString::fromUtf8(row.query)), QString::fromUtf8(row.refined))
            << row.query;

    // Only a bare model number gets sibling queries, in the fixed order shown; a model that
    // already carries a suffix, or a family with no listed siblings, gives an empty list.
    EXPECT_EQ(variantQueries(QStringLiteral("Ryzen 5 5600")),
              (QStringList{QStringLiteral("Ryzen 5 5600GT"), QStringLiteral("Ryzen 5 5600G"),
                           QStringLiteral("Ryzen 5 5600X")}));
    EXPECT_EQ(variantQueries(QStringLiteral("Ryzen 7 5700")),
              (QStringList{QStringLiteral("Ryzen 7 5700G"), QStringLiteral("Ryzen 7 5700X"),
                           QStringLiteral("Ryzen 7 5700X3D")}));
    for (const char *none : {"Ryzen 5 5600X", "Ryzen 7 5800X", "Core i5 12400F"})
        EXPECT_TRUE(variantQueries(QString::fromLatin1(none)).isEmpty()) << none;
}

TEST(StoreRanking, DeduplicatesByNormalisedTitleAndSortsByKindStockPrice) {
    const auto unknownCheap = offer(QStringLiteral("Ryzen 5 5600"), 700, OfferStock::unknown);
    const auto inStockDear = offer(QStringLiteral("RYZEN 5-5600!"), 900, OfferStock::inStock);
    const auto inStockCheaper = offer(QStringLiteral("ryzen 5 5600"), 850, OfferStock::inStock);
    // All three names fold and normalise to the same key, so only one survives: among the two
    // in-stock copies the cheaper one wins, and it also beats the cheaper copy of unknown stock.
    const auto ranked = rank({unknownCheap, inStockDear, inStockCheaper});
    ASSERT_EQ(ranked.size(), 1);
    EXPECT_EQ(ranked.first(), inStockCheaper);

    QList<StoreOfferPtr> many;
    for (int i = 0; i < 7; ++i)
        many.append(offer(QStringLiteral("Exact %1").arg(i), 100 + i, OfferStock::inStock));
    many.prepend(offer(QStringLiteral("Variant A"), 1, OfferStock::inStock, true));
    many.append(offer(QStringLiteral("Variant B"), 2, OfferStock::inStock, true));
    // Seven exact offers and two cheaper variants: variants come after every exact offer whatever
    // their price, and the list is cut to five, so only the five cheapest exact offers remain, in
    // price order.
    const auto five = rank(many);
    ASSERT_EQ(five.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(five[i]->name, QStringLiteral("Exact %1").arg(i));

    const auto out = offer(QStringLiteral("A"), 1, OfferStock::outOfStock);
    const auto unknown = offer(QStringLiteral("B"), 2, OfferStock::unknown);
    const auto in = offer(QStringLiteral("C"), 3, OfferStock::inStock);
    // Stock outranks price: in-stock first, then unknown, then out-of-stock, even though the
    // prices rise in the opposite direction.
    EXPECT_EQ(rank({out, unknown, in}), (QList<StoreOfferPtr>{in, unknown, out}));
}

// A title listed twice keeps the copy with the better stock, whichever comes first: the in-stock copy after an
// out-of-stock one is what the market shows, since it hides out-of-stock offers.
TEST(StoreRanking, TwiceListedTitleKeepsTheCopyWithTheBetterStock) {
    struct Case {
        OfferStock first;
        double firstPrice;
        OfferStock second;
        double secondPrice;
        bool secondStays;
    };
    // Each row lists both copies' stock and price and whether the later copy is kept: better stock
    // wins in either order, and with equal stock the lower price wins, as in 700 then 650 (later
    // kept) and 700 then 750 (earlier kept).
    const Case cases[] = {
        {OfferStock::outOfStock, 700, OfferStock::inStock, 900, true},
        {OfferStock::inStock, 900, OfferStock::outOfStock, 700, false},
        {OfferStock::outOfStock, 700, OfferStock::unknown, 900, true},
        {OfferStock::unknown, 700, OfferStock::outOfStock, 600, false},
        {OfferStock::unknown, 700, OfferStock::inStock, 900, true},
        {OfferStock::outOfStock, 700, OfferStock::outOfStock, 650, true},
        {OfferStock::inStock, 700, OfferStock::inStock, 750, false},
    };
    for (const Case &c : cases) {
        const auto first = offer(QStringLiteral("Processador AMD Ryzen 5 5600"), c.firstPrice, c.first);
        const auto second = offer(QStringLiteral("PROCESSADOR AMD RYZEN 5 5600"), c.secondPrice, c.second);
        const auto ranked = rank({first, second});
        // The two names differ only in case, so they must collapse to one entry.
        ASSERT_EQ(ranked.size(), 1);
        EXPECT_EQ(ranked.first(), c.secondStays ? second : first)
            << int(c.first) << " then " << int(c.second);
    }
}
