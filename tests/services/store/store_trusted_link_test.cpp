/*
 * Checks the static link helpers of StorePriceService with fixed inputs: which links
 * trustedStoreUri accepts and how it re-encodes them, how the six search-address builders encode
 * query text, and what suggestionsFor and knownPichauUrls return. Each test compares returned
 * values directly, with no server or curl involved.
 */
#include "services/store/store_price_service.h"

#include <gtest/gtest.h>

using namespace vyn;

// Accepted forms include surrounding blanks, an upper-case scheme, an explicit port 443, the bare
// domain, and a query with a fragment. Rejected forms include plain http, another port, any user
// info, a backslash before '@', look-alike or suffixed hosts, a trailing dot, an empty host, other
// schemes and the empty string.
TEST(StoreTrustedLink, AcceptsOnlyHttpsLinksOfTheSixStores) {
    const struct {
        const char *link;
        bool trusted;
    } rows[] = {
        {"https://www.kabum.com.br/produto/1", true},
        {"  https://www.pichau.com.br/x  ", true},
        {"HTTPS://produto.mercadolivre.com.br:443/MLB-1", true},
        {"https://kabum.com.br", true},
        {"https://www.amazon.com.br/dp/1?x=1#y", true},
        {"https://www.magazineluiza.com.br/p/1", true},
        {"https://www.terabyteshop.com.br/produto/1", true},
        {"http://www.kabum.com.br/produto/1", false},
        {"https://www.kabum.com.br:8443/produto/1", false},
        {"https://user@www.kabum.com.br/", false},
        {"https://user:pw@www.kabum.com.br/", false},
        {"https://kabum.com.br\\@evil.com/", false},
        {"https://xkabum.com.br/", false},
        {"https://kabum.com.br.evil.com/", false},
        {"https://www.kabum.com.br./", false},
        {"https:///produto", false},
        {"https://", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"not a link", false},
    };
    for (const auto &row : rows) {
        const auto url = StorePriceService::trustedStoreUri(QString::fromLatin1(row.link));
        EXPECT_EQ(url.has_value(), row.trusted) << row.link;
    }
}

TEST(StoreTrustedLink, TheOpenedLinkIsTheParsedFullyEncodedOne) {
    const auto url =
        StorePriceService::trustedStoreUri(QStringLiteral(" https://www.kabum.com.br/busca/a b\"c "));
    ASSERT_TRUE(url.has_value());
    // The blanks around the link are dropped, and the space and quote inside it become %20 and
    // %22.
    EXPECT_EQ(url->toString(QUrl::FullyEncoded), QStringLiteral("https://www.kabum.com.br/busca/a%20b%22c"));
}

TEST(StoreSearchAddresses, QueryTextNeverReachesCurlRaw) {
    // curl expands [..] and {a,b} in an address (no --globoff among its arguments): every query character but
    // A-Z a-z 0-9 - . _ ~ travels percent-encoded.
    const QString hostile = QStringLiteral("RTX {4060,4070} [1-9] a+b&c=d#e/f?g ç");
    for (const QString &url :
         {StorePriceService::kabumUrl(hostile), StorePriceService::pichauUrl(hostile),
          StorePriceService::terabyteUrl(hostile), StorePriceService::mercadoLivreUrl(hostile),
          StorePriceService::amazonUrl(hostile), StorePriceService::magaluUrl(hostile)}) {
        const QString query = url.mid(url.indexOf(u'/', 8));
        for (const QChar c : {u'{', u'}', u'[', u']', u'&', u'#', u' ', u',', u'ç'})
            EXPECT_FALSE(query.contains(c)) << url.toStdString();
        // Every address the builders produce must also pass the trusted-link check.
        EXPECT_TRUE(StorePriceService::trustedStoreUri(url).has_value()) << url.toStdString();
    }
    // A literal '+' becomes %2B while a space becomes '+', so "a+b c" gives "a%2Bb+c" and the two
    // stay distinct.
    EXPECT_EQ(StorePriceService::pichauUrl(QStringLiteral("a+b c")),
              QStringLiteral("https://www.pichau.com.br/search?q=a%2Bb+c"));
    // Leading, trailing and inner runs of blanks collapse, so "  Ryzen \t 5 " becomes the single
    // path segment "Ryzen-5".
    EXPECT_EQ(StorePriceService::mercadoLivreUrl(QStringLiteral("  Ryzen \t 5 ")),
              QStringLiteral("https://lista.mercadolivre.com.br/Ryzen-5"));
    // Words are joined by one '+', which is then encoded itself, so "Ryzen  5" gives "Ryzen%2B5".
    EXPECT_EQ(StorePriceService::magaluUrl(QStringLiteral("Ryzen  5")),
              QStringLiteral("https://www.magazineluiza.com.br/busca/Ryzen%2B5/"));
}

TEST(StoreSearchAddresses, SuggestionLabelsAndLinks) {
    // The bare query and the one already prefixed with "Processador AMD" yield the same labels, so
    // the prefix is not doubled.
    for (const char *query : {"Ryzen 5 5600", "Processador AMD Ryzen 5 5600"}) {
        const auto suggestions =
            StorePriceService::suggestionsFor(QStringLiteral("KaBuM"), QString::fromLatin1(query));
        ASSERT_EQ(suggestions.size(), 3) << query;
        EXPECT_EQ(suggestions[0].label, QStringLiteral("Ver Ryzen 5 5600GT"));
        EXPECT_EQ(suggestions[1].label, QStringLiteral("Ver Ryzen 5 5600G"));
        EXPECT_EQ(suggestions[2].label, QStringLiteral("Ver Ryzen 5 5600X"));
    }
    EXPECT_EQ(
        StorePriceService::suggestionsFor(QStringLiteral("KaBuM"), QStringLiteral("Ryzen 5 5600"))[0].url,
        QStringLiteral("https://www.kabum.com.br/busca/Processador-AMD-Ryzen-5-5600GT-desktop"));
    EXPECT_TRUE(StorePriceService::suggestionsFor(QStringLiteral("Pichau"), QStringLiteral("Ryzen 5 5600X"))
                    .isEmpty());
    EXPECT_EQ(StorePriceService::pichauBrowseUrl(QStringLiteral("Ryzen 7 5700")),
              QStringLiteral("https://www.pichau.com.br/search?q=Processador+AMD+Ryzen+7+5700+desktop"));
    // These counts are one fewer than the Pichau pages the search test expects fetched for the
    // same queries.
    EXPECT_EQ(StorePriceService::knownPichauUrls(QStringLiteral("RTX 4060 Ti")).size(), 2);
    EXPECT_EQ(StorePriceService::knownPichauUrls(QStringLiteral("Ryzen 5 5600GT")).size(), 1);
}
