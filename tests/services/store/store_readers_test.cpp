// The six readers on hand-written pages modelled on each store's markup.

#include "services/store/store_readers.h"
#include "support/store_fixtures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vyn;
using namespace vyn::store;
using vyn::test::acceptingJudge;
using vyn::test::storeFixture;

namespace {

// The same query is passed to every reader; acceptingJudge decides variants, so the expected
// variant flags below come from each reader and its matching.
const QString query = QStringLiteral("Ryzen 5 5600");

// One expected offer; the list of these gives both the content and the order a reader must return.
struct Expected {
    const char *name;
    double price;
    const char *url;
    bool isVariant;
    OfferStock stock;
};

void expectOffers(const QList<StoreOfferPtr> &offers, std::initializer_list<Expected> expected,
                  const char *store) {
    // ASSERT stops the test on a count mismatch, so the indexed reads below never run past the end
    // of offers.
    ASSERT_EQ(offers.size(), qsizetype(expected.size())) << store;
    qsizetype i = 0;
    for (const Expected &want : expected) {
        // Offers are compared by position, so a reader that returns the right offers in another
        // order fails.
        const StoreOffer &got = *offers[i++];
        // Every offer must carry the store name exactly as the caller passes it in.
        EXPECT_EQ(got.store, QString::fromUtf8(store));
        EXPECT_EQ(got.name, QString::fromUtf8(want.name));
        EXPECT_DOUBLE_EQ(got.price, want.price) << want.name;
        EXPECT_EQ(got.url, QString::fromUtf8(want.url)) << want.name;
        EXPECT_EQ(got.isVariant, want.isVariant) << want.name;
        EXPECT_EQ(got.stock, want.stock) << want.name;
    }
}

QJsonObject object(const char *json) {
    // QJsonDocument gives a null document for invalid JSON, and object() then returns an empty
    // object, so a typo in a row turns into an empty item rather than a crash.
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(StoreReaders, KaBuMEmbeddedDataWithEveryStockAndLinkRule) {
    const auto offers =
        readKabumPage(storeFixture(QStringLiteral("kabum_search.html")), query, acceptingJudge());
    // Five offers cover in-stock, out-of-stock and unknown stock, exact and variant titles, and
    // both long and bare product links.
    expectOffers(
        offers,
        {{"Processador AMD Ryzen 5 5600, 3.5GHz (4.4GHz Max Turbo), AM4", 799.9,
          "https://www.kabum.com.br/produto/320796/processador-amd-ryzen-5-5600", false, OfferStock::inStock},
         {"Processador AMD Ryzen 5 5600 OEM", 650, "https://www.kabum.com.br/produto/9", false,
          OfferStock::outOfStock},
         {"Processador AMD Ryzen 5 5600X, 3.7GHz, AM4", 949.9,
          "https://www.kabum.com.br/produto/129459/processador-amd-ryzen-5-5600x", true, OfferStock::inStock},
         {"Processador AMD Ryzen 5 5600X3D, 3.3GHz, AM4", 1299,
          "https://www.kabum.com.br/produto/580001/ryzen-5-5600x3d", true, OfferStock::unknown},
         {"Processador AMD Ryzen 5 5600GT, 3.6GHz, AM4", 999.9, "https://www.kabum.com.br/produto/520369",
          true, OfferStock::outOfStock}},
        "KaBuM");
    // Images come from different sources per item: a sized variant, a plain one, a path made
    // absolute against the store's own site, and one item with no image at all.
    EXPECT_EQ(offers[0]->imageUrl,
              std::optional<QString>(QStringLiteral("https://images.kabum.com.br/produtos/320796_m.jpg")));
    EXPECT_EQ(offers[4]->imageUrl,
              std::optional<QString>(QStringLiteral("https://images.kabum.com.br/produtos/520369.jpg")));
    EXPECT_EQ(offers[3]->imageUrl,
              std::optional<QString>(QStringLiteral("https://www.kabum.com.br/imagens/580001.jpg")));
    EXPECT_EQ(offers[2]->imageUrl, std::nullopt);
}

TEST(StoreReaders, KaBuMWithoutEmbeddedDataOrWithBrokenData) {
    // A page without the embedded data script is read as empty, not as an error.
    EXPECT_TRUE(
        readKabumPage(storeFixture(QStringLiteral("kabum_without_data.html")), query, acceptingJudge())
            .isEmpty());
    const QString broken =
        QStringLiteral("<script id=\"__NEXT_DATA__\" type=\"application/json\">{nope</script>");
    // Invalid JSON and a top-level array both throw, while a valid object of an unexpected shape
    // reads as empty.
    EXPECT_THROW(readKabumPage(broken, query, acceptingJudge()), std::exception);
    const QString list =
        QStringLiteral("<script id=\"__NEXT_DATA__\" type=\"application/json\">[1]</script>");
    EXPECT_THROW(readKabumPage(list, query, acceptingJudge()), std::exception);
    const QString oddShape =
        QStringLiteral("<script id=\"__NEXT_DATA__\" type=\"application/json\">{\"props\":3}</script>");
    EXPECT_TRUE(readKabumPage(oddShape, query, acceptingJudge()).isEmpty());
}

TEST(StoreReaders, KaBuMStockRules) {
    const struct {
        const char *item;
        OfferStock stock;
    } rows[] = {
        {R"({"available":false,"quantity":5})", OfferStock::outOfStock},
        {R"({"available":true,"quantity":0})", OfferStock::outOfStock},
        {R"({"available":true,"offer":{"quantityAvailable":0}})", OfferStock::outOfStock},
        {R"({"available":true})", OfferStock::unknown},
        {R"({"quantity":5})", OfferStock::unknown},
        {R"({"available":"true","quantity":5})", OfferStock::unknown},
        {R"({"available":true,"quantity":"2"})", OfferStock::inStock},
        {R"({"available":true,"offer":{"quantityAvailable":1}})", OfferStock::inStock},
    };
    // Rules shown by the rows: available false is out of stock whatever the quantity, and a zero
    // quantity (top-level or under offer) is out of stock. Availability that is not the boolean
    // true, or a missing quantity, gives unknown, and a quantity written as the string "2" still
    // counts as in stock.
    for (const auto &row : rows)
        EXPECT_EQ(kabumStock(object(row.item)), row.stock) << row.item;
}

TEST(StoreReaders, PichauCardsEmbeddedDataAndProductPage) {
    const QString search = storeFixture(QStringLiteral("pichau_search.html"));
    // The search page alone yields five offers in the order below, two exact and three variants.
    const auto searchOnly = readPichauPages({search}, query, acceptingJudge());
    expectOffers(
        searchOnly,
        {{"Processador AMD Ryzen 5 5600 OEM & Tray", 699.9,
          "https://www.pichau.com.br/processador-amd-ryzen-5-5600-oem", false, OfferStock::inStock},
         {"Processador AMD Ryzen 5 5600, 6-Core, 12-Threads & Cooler", 749.9,
          "https://www.pichau.com.br/processador-amd-ryzen-5-5600-6-core-12-threads", false,
          OfferStock::inStock},
         {"Processador AMD Ryzen 5 5600X, 6-Core", 899,
          "https://www.pichau.com.br/processador-amd-ryzen-5-5600x", true, OfferStock::inStock},
         {"Processador AMD Ryzen 5 5600GT, 6-Core", 1049.9,
          "https://www.pichau.com.br/processador-amd-ryzen-5-5600gt", true, OfferStock::outOfStock},
         {"Processador AMD Ryzen 5 5600X3D", 1299,
          "https://www.pichau.com.br/processador-amd-ryzen-5-5600x3d", true, OfferStock::outOfStock}},
        "Pichau");
    // A full image address is kept, and a store path is made absolute against the store's site.
    EXPECT_EQ(searchOnly[0]->imageUrl,
              std::optional<QString>(QStringLiteral("https://media.pichau.com.br/oem.jpg")));
    EXPECT_EQ(searchOnly[3]->imageUrl, std::optional<QString>(QStringLiteral(
                                           "https://www.pichau.com.br/media/catalog/product/5600gt.jpg")));

    // A failed product page is an empty page; the product page adds its own offer from its head.
    const auto withProduct = readPichauPages(
        {search, QString(), storeFixture(QStringLiteral("pichau_product.html"))}, query, acceptingJudge());
    // The count stays at five, yet the second entry now carries the product page's name, price,
    // link and image.
    ASSERT_EQ(withProduct.size(), 5);
    EXPECT_EQ(withProduct[1]->name, QStringLiteral("Processador AMD Ryzen 5 5600 Box & Wraith Stealth"));
    EXPECT_DOUBLE_EQ(withProduct[1]->price, 719.9);
    EXPECT_EQ(withProduct[1]->stock, OfferStock::inStock);
    EXPECT_EQ(withProduct[1]->url,
              QStringLiteral("https://www.pichau.com.br/processador-amd-ryzen-5-5600-6-core-12-"
                             "threads-3-5ghz-4-4ghz-turbo-cache-35mb-am4-100-100000927box"));
    EXPECT_EQ(withProduct[1]->imageUrl,
              std::optional<QString>(
                  QStringLiteral("https://media.pichau.com.br/media/catalog/product/100-100000927box.jpg")));
}

TEST(StoreReaders, TerabyteBlocksAndStockAttribute) {
    const auto offers =
        readTerabytePage(storeFixture(QStringLiteral("terabyte_search.html")), query, acceptingJudge());
    // Expected order is not the order of the product ids in the links: the "2" product comes last.
    expectOffers(offers,
                 {{"Processador AMD Ryzen 5 5600, 3.5GHz & Cooler Wraith Stealth", 759.9,
                   "https://www.terabyteshop.com.br/produto/1/processador-amd-ryzen-5-5600", false,
                   OfferStock::inStock},
                  {"Processador AMD Ryzen 5 5600X", 919,
                   "https://www.terabyteshop.com.br/produto/3/ryzen-5-5600x", true, OfferStock::unknown},
                  {"Processador AMD Ryzen 5 5600X3D", 1350,
                   "https://www.terabyteshop.com.br/produto/4/ryzen-5-5600x3d", true, OfferStock::unknown},
                  {"Processador AMD Ryzen 5 5600GT, 3.6GHz", 999.9,
                   "https://www.terabyteshop.com.br/produto/2/ryzen-5-5600gt", true, OfferStock::outOfStock}},
                 "Terabyte");
    EXPECT_EQ(offers[0]->imageUrl,
              std::optional<QString>(QStringLiteral("https://img.terabyteshop.com.br/produto/m/1.jpg")));
}

TEST(StoreReaders, MercadoLivreCardsWithAndWithoutCents) {
    const auto offers = readMercadoLivrePage(storeFixture(QStringLiteral("mercadolivre_cards.html")), query,
                                             acceptingJudge());
    // The second link is relative and is expected back as written, not made absolute.
    expectOffers(offers,
                 {{"Processador AMD Ryzen 5 5600", 1299.9,
                   "https://produto.mercadolivre.com.br/MLB-1-processador-amd-ryzen-5-5600?a=1&b=2", false,
                   OfferStock::unknown},
                  {"Processador AMD Ryzen 5 5600X", 749, "/MLB-2-ryzen-5-5600x", true, OfferStock::unknown},
                  {"Processador AMD Ryzen 5 5600GT", 899.05,
                   "https://www.mercadolivre.com.br/ryzen-5-5600gt/p/MLB3", true, OfferStock::outOfStock}},
                 "Mercado Livre");
    EXPECT_EQ(offers[0]->imageUrl,
              std::optional<QString>(QStringLiteral("https://http2.mlstatic.com/D_Q_NP_1.webp")));
    // The fraction span alone reads "1.299" as 1299, with the dot as a thousands separator, unlike
    // brlNumber's lone-dot rule.
    EXPECT_EQ(mercadoLivrePrice(QStringLiteral("<span class=\"andes-money-amount__fraction\">1.299</span>")),
              std::optional<double>(1299));
}

TEST(StoreReaders, MercadoLivreStructuredDataAndWalls) {
    const auto offers = readMercadoLivrePage(storeFixture(QStringLiteral("mercadolivre_jsonld.html")), query,
                                             acceptingJudge());
    // Offers here come from structured data, including out-of-stock availability on the variant.
    expectOffers(offers,
                 {{"Processador AMD Ryzen 5 5600 & Cooler", 739, "https://produto.mercadolivre.com.br/MLB-9",
                   false, OfferStock::inStock},
                  {"Processador AMD Ryzen 5 5600G", 849.5, "https://www.mercadolivre.com.br/MLB-10", true,
                   OfferStock::outOfStock}},
                 "Mercado Livre");
    // Both wall pages must throw StoreAccessException carrying the reader's own message; returning
    // a list counts as failure.
    for (const char *wall : {"mercadolivre_wall_verification.html", "mercadolivre_wall_login.html"}) {
        try {
            readMercadoLivrePage(storeFixture(QString::fromLatin1(wall)), query, acceptingJudge());
            ADD_FAILURE() << wall << " was read as a page";
        } catch (const StoreAccessException &access) {
            EXPECT_EQ(access.message(), mercadoLivreAccessMessage());
        }
    }
}

TEST(StoreReaders, AmazonBlocksAndStructuredData) {
    const auto offers =
        readAmazonPage(storeFixture(QStringLiteral("amazon_search.html")), query, acceptingJudge());
    // Stock comes out differently per block: unknown, in stock and out of stock, and the link
    // keeps its query string.
    expectOffers(
        offers,
        {{"Processador AMD Ryzen 5 5600, 6 núcleos", 729,
          "https://www.amazon.com.br/AMD-Ryzen-5-5600/dp/B1?ref=sr_1_1&th=1", false, OfferStock::unknown},
         {"Processador AMD Ryzen 5 5600X", 899, "https://www.amazon.com.br/AMD-Ryzen-5600X/dp/B3", true,
          OfferStock::inStock},
         {"Processador AMD Ryzen 5 5600GT", 1049.9, "https://www.amazon.com.br/dp/B2", true,
          OfferStock::outOfStock}},
        "Amazon Brasil");
    EXPECT_EQ(offers[1]->imageUrl,
              std::optional<QString>(QStringLiteral("https://m.media-amazon.com/images/I/3.jpg")));
    EXPECT_EQ(offers[0]->imageUrl,
              std::optional<QString>(QStringLiteral("https://m.media-amazon.com/images/I/1.jpg")));
}

TEST(StoreReaders, MagaluNormalBlockedAndAllBlocked) {
    const QString search = storeFixture(QStringLiteral("magalu_search.html"));
    const QString variant = storeFixture(QStringLiteral("magalu_variant.html"));
    const QString blocked = storeFixture(QStringLiteral("magalu_blocked.html"));
    QStringList judgedQueries;
    // Records the query given to each judgement, while the accepting judge still decides the
    // result.
    const TitleJudge recording = [&judgedQueries](const QString &q, const QString &t) {
        judgedQueries.append(q);
        return acceptingJudge()(q, t);
    };
    // Pages are the search page, a variant search, a blocked page and an empty one; the blocked
    // and empty pages add nothing and do not stop the readable ones.
    const auto offers = readMagaluPages({search, variant, blocked, QString()}, query, recording);
    expectOffers(
        offers,
        {{"Processador AMD Ryzen 5 5600 3.5GHz", 729.9,
          "https://www.magazineluiza.com.br/processador-amd-ryzen-5-5600/p/abc123/", false,
          OfferStock::inStock},
         {"Processador AMD Ryzen 5 5600X", 899,
          "https://www.magazineluiza.com.br/processador-amd-ryzen-5-5600x/p/jkl/", true, OfferStock::unknown},
         {"Processador AMD Ryzen 5 5600GT", 1049.9,
          "https://www.magazineluiza.com.br/processador-amd-ryzen-5-5600gt/p/def456/in/pram/", true,
          OfferStock::outOfStock}},
        "Magazine Luiza");
    EXPECT_EQ(offers[0]->imageUrl,
              std::optional<QString>(QStringLiteral("https://a-static.mlcdn.com.br/ld.jpg")));
    EXPECT_EQ(offers[2]->imageUrl,
              std::optional<QString>(QStringLiteral("https://a-static.mlcdn.com.br/2.jpg")));
    // Every title of every page, the variant query's page included, is judged against the user's own query.
    EXPECT_FALSE(judgedQueries.isEmpty());
    // The count of the user's query must equal the total, so no title was judged against the
    // variant query.
    EXPECT_EQ(judgedQueries.count(query), judgedQueries.size());

    try {
        // With no readable page and at least one blocked page, the reader throws its access
        // message.
        readMagaluPages({blocked, QString(), blocked, blocked}, query, acceptingJudge());
        ADD_FAILURE() << "all blocked pages were read";
    } catch (const StoreAccessException &access) {
        EXPECT_EQ(access.message(), magaluAccessMessage());
    }
    // Pages that are only empty give an empty list without throwing.
    EXPECT_TRUE(readMagaluPages({QString(), QString()}, query, acceptingJudge()).isEmpty());
}

TEST(StoreReaders, ProductRuleErrorsEndCardReadingButOnlyAbandonOneStructuredScript) {
    const TitleJudge failing = [](const QString &, const QString &) -> ProductRuleResult {
        throw std::runtime_error("EvaluationException: broken rules");
    };
    // A judge failure while reading cards ends the whole read with that exception, for both
    // card-based readers.
    EXPECT_THROW(readTerabytePage(storeFixture(QStringLiteral("terabyte_search.html")), query, failing),
                 std::runtime_error);
    EXPECT_THROW(
        readMercadoLivrePage(storeFixture(QStringLiteral("mercadolivre_cards.html")), query, failing),
        std::runtime_error);
    // On the structured-data page the same failure only abandons the script it occurred in, so the
    // read ends with an empty list instead of an exception.
    EXPECT_TRUE(readMercadoLivrePage(storeFixture(QStringLiteral("mercadolivre_jsonld.html")), query, failing)
                    .isEmpty());
}
