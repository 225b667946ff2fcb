/*
 * Checks StorePriceService::trustedStoreUri, which returns a URL only for an https link to one of
 * six store hosts. The table shows that it accepts surrounding spaces, an upper-case scheme, port
 * 443, a query and a fragment. It refuses http, other ports, user info, a backslash before @,
 * hosts that merely contain or extend a store name, a trailing dot, an empty host, other schemes
 * and empty or plain text.
 */
#include "services/store_price_service.h"

#include <gtest/gtest.h>

using namespace vyn;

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
        // The link is streamed into the failure message so that a failing row names itself.
        EXPECT_EQ(url.has_value(), row.trusted) << row.link;
    }
}

TEST(StoreTrustedLink, TheOpenedLinkIsTheParsedFullyEncodedOne) {
    const auto url =
        StorePriceService::trustedStoreUri(QStringLiteral(" https://www.kabum.com.br/busca/a b\"c "));
    ASSERT_TRUE(url.has_value());
    // The comparison is made on the returned URL, not on the input text: the outer spaces are
    // gone, and the path's space and quote come out as %20 and %22.
    EXPECT_EQ(url->toString(QUrl::FullyEncoded), QStringLiteral("https://www.kabum.com.br/busca/a%20b%22c"));
}
