// The market screen driven like a user: the search field, button and chips, the three outcomes with their
// texts, the offer order, the badges as shown, and the store links through the trust check.

#include "features/market/market_page.h"
#include "services/store/money_text.h"

#include "domain/errors.h"
#include "features/feature_test_helpers.h"
#include "support/recording_link_opener.h"
#include "support/test_tls.h"
#include "theme/vyn_theme.h"
#include "widgets/network_picture_cache.h"
#include "widgets/vyn_status_badge.h"

#include <QApplication>
#include <QBuffer>
#include <QCoro/QCoroTimer>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vyn {
namespace {

using namespace std::chrono_literals;
using test::buttonWithText;
using test::showsText;

// Drives the market page through its widgets, as a user would, against a fake coroutine search,
// and checks the texts, badges, card counts, offer order and link opening that result. Each
// fixture test sets `results`, `failure` and `delay` first, then calls build(), which gives the
// page a search that runs answer(). answer() records every query and reads those fields only after
// its sleep, so a test may change them between searches. The free tests at the end check
// compareOffers, moneyText and hideOutOfStock directly. storeNames holds the six stores, in the
// order the page names them in its busy text.
const QStringList storeNames{QStringLiteral("KaBuM"),         QStringLiteral("Pichau"),
                             QStringLiteral("Terabyte"),      QStringLiteral("Mercado Livre"),
                             QStringLiteral("Amazon Brasil"), QStringLiteral("Magazine Luiza")};

// Builds a shared immutable offer; the defaults give an in-stock exact model with a KaBuM product
// link and no picture, so each test states only what it varies.
StoreOfferPtr offer(const QString &store, const QString &name, double price,
                    OfferStock stock = OfferStock::inStock, bool isVariant = false,
                    const QString &url = QStringLiteral("https://www.kabum.com.br/produto/1"),
                    std::optional<QString> imageUrl = std::nullopt) {
    return std::make_shared<const StoreOffer>(store, name, price, url, imageUrl, isVariant, stock);
}

// Six results; `offers` go to the stores by name, the others get `message`.
QList<StoreSearchResult>
sixResults(const QHash<QString, QList<StoreOfferPtr>> &offers,
           std::optional<QString> message = QStringLiteral("Nenhuma oferta exata encontrada."),
           QList<StoreSearchSuggestion> suggestions = {}) {
    // Every store gets a result, so the page always has six to lay out. A store whose list is
    // empty carries `message`, and a store with offers carries none.
    QList<StoreSearchResult> results;
    for (const QString &store : storeNames) {
        const QList<StoreOfferPtr> mine = offers.value(store);
        results.append(StoreSearchResult(store, QStringLiteral("https://www.kabum.com.br/busca/ryzen"), mine,
                                         mine.isEmpty() ? message : std::nullopt, suggestions));
    }
    return results;
}

class MarketPageTest : public ::testing::Test {
protected:
    void SetUp() override { VynTheme::dark().apply(*qApp); }

    // With no search given, the page calls answer(), which records into this fixture and not into
    // the page, so a search can still finish after the page is destroyed.
    void build(MarketPage::Search search = {}) {
        if (!search)
            search = [this](QString query) {
                return answer(this, std::move(query));
            };
        // The page is sized and shown so that layout runs and the findChild lookups and mouse
        // clicks below reach laid-out widgets.
        page = std::make_unique<MarketPage>(search, MarketPageTimings{0ms, 0ms, 0ms});
        page->resize(1280, 900);
        page->show();
    }

    // The query is appended before the sleep, so `queries` counts started searches even when the
    // page is gone before they finish. `answered` rises only after the sleep. The exception is
    // rethrown from the coroutine, so the page sees a failed search and not an empty one.
    static QCoro::Task<QList<StoreSearchResult>> answer(MarketPageTest *self, QString query) {
        self->queries.append(query);
        co_await QCoro::sleepFor(self->delay);
        ++self->answered;
        if (self->failure)
            std::rethrow_exception(self->failure);
        co_return self->results;
    }

    QLineEdit *field() const { return page->findChild<QLineEdit *>(QStringLiteral("store-price-search")); }
    QPushButton *searchButton() const {
        return page->findChild<QPushButton *>(QStringLiteral("search-store-prices-button"));
    }
    void waitForResult() {
        ASSERT_TRUE(test::waitUntil([&] { return !page->isSearching(); }));
    }

    // Return in the field starts the search. The wait ends as soon as isSearching() is false,
    // which is also at once when the text was rejected and nothing started.
    void searchFor(const QString &text) {
        field()->setText(text);
        QTest::keyClick(field(), Qt::Key_Return);
        waitForResult();
    }

    QStringList badgeTexts() const {
        // settle() lets the page build its pending widgets first; otherwise badges created after
        // the result arrives would be missed.
        test::settle();
        QStringList texts;
        for (const VynStatusBadge *badge : page->findChildren<VynStatusBadge *>())
            texts << badge->text();
        return texts;
    }
    VynStatusBadge *badgeShowing(const QString &text) const {
        test::settle();
        for (VynStatusBadge *badge : page->findChildren<VynStatusBadge *>())
            if (badge->text() == text)
                return badge;
        return nullptr;
    }
    // Every store result gets its own "store-card" widget, with or without offers, so a finished
    // six-store search shows six.
    int storeCards() const {
        test::settle();
        return static_cast<int>(page->findChildren<QWidget *>(QStringLiteral("store-card")).size());
    }

    std::unique_ptr<MarketPage> page;
    QList<StoreSearchResult> results;
    std::exception_ptr failure;
    std::chrono::milliseconds delay{5};
    QStringList queries;
    int answered = 0; // searches whose stores have answered
    test::RecordingLinkOpener opener;
};

TEST_F(MarketPageTest, ABlankFieldStartsNothingAndShowsNothing) {
    build();
    // Spaces only: neither Return nor the button may reach the search, and no price notice
    // appears.
    field()->setText(QStringLiteral("   "));
    QTest::keyClick(field(), Qt::Key_Return);
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    EXPECT_TRUE(queries.isEmpty());
    EXPECT_FALSE(page->isSearching());
    test::settle();
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("price-notice")), nullptr);
}

TEST_F(MarketPageTest, AChipSearchesItsTextAndTheScreenIsBusyMeanwhile) {
    results = sixResults(
        {{QStringLiteral("KaBuM"), {offer(QStringLiteral("KaBuM"), QStringLiteral("RTX 4060"), 1999)}}});
    // A 200 ms delay keeps the search running long enough to check the busy state before
    // waitForResult().
    delay = 200ms;
    build();
    QPushButton *chip = buttonWithText<QPushButton>(page.get(), QStringLiteral("RTX 4060"));
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(field()->text(), QStringLiteral("RTX 4060"));
    EXPECT_EQ(queries, QStringList{QStringLiteral("RTX 4060")});
    EXPECT_TRUE(page->isSearching());
    EXPECT_EQ(searchButton()->text(), QStringLiteral("BUSCANDO..."));
    EXPECT_FALSE(searchButton()->isEnabled());
    EXPECT_FALSE(chip->isEnabled());
    // The field stays enabled while busy; only the button and the chips are disabled, and a Return
    // from the field is then ignored, as checked below.
    EXPECT_TRUE(field()->isEnabled());
    EXPECT_TRUE(
        showsText(page.get(), QStringLiteral("Consultando KaBuM, Pichau, Terabyte, Mercado Livre, Amazon "
                                             "Brasil e Magazine Luiza...")));
    // A second request while one runs is ignored.
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(queries.size(), 1);

    waitForResult();
    EXPECT_EQ(searchButton()->text(), QStringLiteral("COMPARAR PREÇOS"));
    EXPECT_TRUE(chip->isEnabled());
    // Six cards, although only KaBuM had an offer: the other five show their message.
    EXPECT_EQ(storeCards(), 6);
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("R$ 1999,00")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("KaBuM · MODELO EXATO")));
}

TEST_F(MarketPageTest, AQueryOverTheLimitShowsTheLengthMessageWithoutSummaryOrCards) {
    // This page gets a default StorePriceService instead of the fake search, so the 121-character
    // query goes through the service's own length check.
    page = std::make_unique<MarketPage>(StorePriceService());
    page->resize(1280, 900);
    // 121 characters, one more than the 120 the message allows.
    searchFor(QString(121, QLatin1Char('a')));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("A pesquisa deve ter no máximo 120 caracteres.")));
    test::settle();
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("search-summary")), nullptr);
    EXPECT_EQ(storeCards(), 0);
    EXPECT_NE(buttonWithText(page.get(), QStringLiteral("TENTAR NOVAMENTE")), nullptr);
}

TEST_F(MarketPageTest, AnyOtherFailureShowsTheConnectionMessageAndRetrySearchesAgain) {
    failure = std::make_exception_ptr(std::runtime_error("curl"));
    build();
    // The surrounding spaces are trimmed before the search sees the query.
    searchFor(QStringLiteral("  Ryzen 5 5600 "));
    EXPECT_EQ(queries, QStringList{QStringLiteral("Ryzen 5 5600")});
    EXPECT_TRUE(
        showsText(page.get(), QStringLiteral("Não foi possível iniciar a pesquisa. Verifique a conexão e "
                                             "tente novamente.")));
    // answer() reads `failure` and `results` after its sleep, so both are reset before the retry
    // click that starts the second search.
    failure = nullptr;
    results = sixResults({});
    QTest::mouseClick(buttonWithText(page.get(), QStringLiteral("TENTAR NOVAMENTE")), Qt::LeftButton);
    waitForResult();
    EXPECT_EQ(queries.size(), 2);
    EXPECT_EQ(storeCards(), 6);
}

TEST_F(MarketPageTest, WhenEveryOfferWasOutOfStockTheyAreHiddenAndTheStoresOfferTheirOwnSearch) {
    QHash<QString, QList<StoreOfferPtr>> offers;
    // Each store has exactly one offer and every one is out of stock, so after hiding no store has
    // anything left.
    for (const QString &store : storeNames)
        offers.insert(store, {offer(store, QStringLiteral("Ryzen 5 5600"), 700, OfferStock::outOfStock)});
    results = sixResults(offers);
    build();
    searchFor(QStringLiteral("Ryzen 5 5600"));
    EXPECT_TRUE(showsText(page.get(),
                          QStringLiteral("As ofertas encontradas para “Ryzen 5 5600” estavam sem estoque e "
                                         "foram ocultadas. Use os botões abaixo para repetir a busca "
                                         "diretamente nas lojas.")));
    VynStatusBadge *stores = badgeShowing(QStringLiteral("0 de 6 lojas com resultado"));
    ASSERT_NE(stores, nullptr);
    // With no store left showing a result, the store-count badge takes the warning colour.
    EXPECT_EQ(stores->color(), VynTheme::color(VynTheme::warning));
    test::settle();
    int unavailable = 0;
    for (QLabel *label : page->findChildren<QLabel *>())
        unavailable += label->text() == QStringLiteral("Consulta indisponível.");
    EXPECT_EQ(unavailable, 6);
    EXPECT_NE(buttonWithText(page.get(), QStringLiteral("PESQUISAR NA MAGAZINE LUIZA")), nullptr);
    // One "Abrir loja" badge per store without a visible offer: all six here.
    EXPECT_EQ(badgeTexts().count(QStringLiteral("Abrir loja")), 6);
}

TEST_F(MarketPageTest, NothingReadShowsTheStoreMessages) {
    // The message given here replaces the default one for all six empty stores.
    results = sixResults({}, QStringLiteral("A loja bloqueou a consulta automática neste momento."));
    build();
    searchFor(QStringLiteral("RX 7600"));
    EXPECT_TRUE(
        showsText(page.get(), QStringLiteral("Nenhuma oferta de “RX 7600” foi lida automaticamente. Use os "
                                             "botões das lojas abaixo para abrir a pesquisa direta.")));
    EXPECT_TRUE(
        showsText(page.get(), QStringLiteral("A loja bloqueou a consulta automática neste momento.")));
    EXPECT_NE(badgeShowing(QStringLiteral("0 modelos exatos")), nullptr);
}

TEST_F(MarketPageTest, AnExactOfferOfUnknownStockRanksBeforeACheaperVariantInStock) {
    const StoreOfferPtr variant =
        offer(QStringLiteral("Pichau"), QStringLiteral("Ryzen 5 5600X"), 600, OfferStock::inStock, true);
    const StoreOfferPtr exact =
        offer(QStringLiteral("KaBuM"), QStringLiteral("Ryzen 5 5600"), 750, OfferStock::unknown);
    results = sixResults({{QStringLiteral("KaBuM"), {exact}}, {QStringLiteral("Pichau"), {variant}}});
    build();
    searchFor(QStringLiteral("Ryzen 5 5600"));
    // Rank decides the best offer and price does not: the exact model at 750 with unknown stock
    // beats the variant at 600 in stock.
    EXPECT_EQ(page->bestOffer(), exact);
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("KaBuM · MODELO EXATO")));
    // Badges as shown, through the status case rule.
    const QStringList badges = badgeTexts();
    // The KaBuM and Pichau cards each count one offer.
    EXPECT_EQ(badges.count(QStringLiteral("1 ofertas")), 2);
    EXPECT_TRUE(badges.contains(QStringLiteral("Melhor resultado")));
    EXPECT_TRUE(badges.contains(QStringLiteral("Confirme estoque")));
    EXPECT_TRUE(badges.contains(QStringLiteral("Variante")));
    EXPECT_TRUE(badges.contains(QStringLiteral("2 de 6 lojas com resultado")));
    EXPECT_TRUE(badges.contains(QStringLiteral("1 modelos exatos")));
    EXPECT_TRUE(badges.contains(QStringLiteral("1 variantes identificadas")));
    // Four, one for each store that returned no offer.
    EXPECT_EQ(badges.count(QStringLiteral("Abrir loja")), 4);
}

TEST_F(MarketPageTest, AVariantBestOfferNamesTheQueryAsTyped) {
    results =
        sixResults({{QStringLiteral("Terabyte"),
                     {offer(QStringLiteral("Terabyte"), QStringLiteral("Ryzen 5 5600GT"), 800,
                            OfferStock::inStock, true)}}},
                   QStringLiteral("Nenhuma oferta exata encontrada."),
                   {StoreSearchSuggestion(QStringLiteral("Ver Ryzen 5 5600X"),
                                          QStringLiteral("https://www.kabum.com.br/busca/ryzen-5-5600x"))});
    build();
    // The label keeps the query trimmed but in its typed case, while the suggestion's button text
    // is shown in capitals.
    searchFor(QStringLiteral(" ryzen 5 5600 "));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Terabyte · VARIANTE DE ryzen 5 5600")));
    EXPECT_NE(buttonWithText(page.get(), QStringLiteral("VER NA TERABYTE")), nullptr);
    EXPECT_NE(buttonWithText(page.get(), QStringLiteral("VER RYZEN 5 5600X")), nullptr);
    EXPECT_NE(buttonWithText(page.get(), QStringLiteral("ABRIR PESQUISA LIMPA")), nullptr);
}

TEST_F(MarketPageTest, OnlyTrustedStoreLinksOpen) {
    // One https KaBuM link, one plain-http Pichau link, and one Terabyte link whose host only
    // begins with the store's domain; the page opens only the first.
    results = sixResults(
        {{QStringLiteral("KaBuM"),
          {offer(QStringLiteral("KaBuM"), QStringLiteral("Ryzen 5 5600"), 700, OfferStock::inStock, false,
                 QStringLiteral("https://www.kabum.com.br/produto/5600"))}},
         {QStringLiteral("Pichau"),
          {offer(QStringLiteral("Pichau"), QStringLiteral("Ryzen 5 5600"), 720, OfferStock::inStock, false,
                 QStringLiteral("http://www.pichau.com.br/x"))}},
         {QStringLiteral("Terabyte"),
          {offer(QStringLiteral("Terabyte"), QStringLiteral("Ryzen 5 5600"), 730, OfferStock::inStock, false,
                 QStringLiteral("https://www.terabyteshop.com.br.evil.example/x"))}}});
    build();
    searchFor(QStringLiteral("Ryzen 5 5600"));
    QTest::mouseClick(buttonWithText(page.get(), QStringLiteral("IR PARA PICHAU")), Qt::LeftButton);
    QTest::mouseClick(buttonWithText(page.get(), QStringLiteral("IR PARA TERABYTE")), Qt::LeftButton);
    // Neither refused link reached the opener.
    EXPECT_TRUE(opener.protocolLinks.isEmpty());
    QTest::mouseClick(buttonWithText(page.get(), QStringLiteral("IR PARA KABUM")), Qt::LeftButton);
    ASSERT_EQ(opener.protocolLinks.size(), 1);
    EXPECT_EQ(opener.protocolLinks[0].toString(), QStringLiteral("https://www.kabum.com.br/produto/5600"));
    // A tap on the best-offer panel opens its offer too.
    test::settle();
    QWidget *best = page->findChild<QWidget *>(QStringLiteral("best-offer"));
    ASSERT_NE(best, nullptr);
    // The KaBuM offer at 700 is the best one, so the click on the panel records its link a second
    // time.
    QTest::mouseClick(best, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(opener.protocolLinks.size(), 2);
}

TEST_F(MarketPageTest, ASearchThatEndsAfterTheScreenIsGoneChangesNothing) {
    delay = 50ms;
    results = sixResults({});
    build();
    field()->setText(QStringLiteral("RTX 4060"));
    QTest::keyClick(field(), Qt::Key_Return);
    // The page is destroyed while the search still sleeps its 50 ms.
    page.reset();
    ASSERT_TRUE(test::waitUntil([&] { return answered == 1; }));
    // Events queued by the finished search are run, so any delivery to the destroyed page would
    // happen inside this test.
    test::drainEvents();
    // The search ran once and nothing after it started another.
    EXPECT_EQ(queries.size(), 1);
}

TEST_F(MarketPageTest, OfferPicturesComeOverHttpWithTheDesktopIdentityThroughTheSharedCache) {
    NetworkPictureCache cache;
    // The page's pictures go through the instance installed here, so this test can count the
    // server's requests.
    NetworkPictureCache::setInstance(&cache);
    test::LoopbackHttpServer server;
    server.start();
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 20, 20));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    server.route("/p.png", test::LoopbackReply::ok(png, "image/png"));
    // The picture is fetched over plain http from the loopback server.
    const QString picture = server.url(QStringLiteral("/p.png"))
                                .toString()
                                .replace(QStringLiteral("https"), QStringLiteral("http"));
    results =
        sixResults({{QStringLiteral("KaBuM"),
                     {offer(QStringLiteral("KaBuM"), QStringLiteral("Ryzen 5 5600"), 700, OfferStock::inStock,
                            false, QStringLiteral("https://www.kabum.com.br/produto/1"),
                            QStringLiteral("  ") + picture + QStringLiteral(" ")),
                      offer(QStringLiteral("KaBuM"), QStringLiteral("Ryzen 5 5600 BOX"), 710,
                            OfferStock::inStock, false, QStringLiteral("https://www.kabum.com.br/produto/2"),
                            QStringLiteral("file:///etc/hostname"))}}});
    build();
    searchFor(QStringLiteral("Ryzen 5 5600"));
    const auto shown = [&] {
        int count = 0;
        for (QWidget *box : page->findChildren<QWidget *>(QStringLiteral("offer-image")))
            count += box->property("pictureShown").toBool();
        return count;
    };
    // The best-offer panel and its card show the picture; the file link shows the placeholder.
    EXPECT_TRUE(test::waitUntil([&] { return shown() == 2; }));
    test::drainEvents();
    EXPECT_EQ(shown(), 2);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(
        server.requests()[0].headers.value("user-agent"),
        QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/131 Safari/537.36"));
    // The page goes first and the instance is cleared next, so no widget can still use the cache
    // once this local is destroyed.
    page.reset();
    NetworkPictureCache::setInstance(nullptr);
}

// A negative result puts the first offer earlier. Exactness decides before stock, and stock
// decides before price: so an exact model at 850 in stock ranks before one at 900 of unknown
// stock, which ranks before a sold-out one at 100.
TEST(MarketOffers, CompareOffersOrdersExactThenStockThenPrice) {
    const StoreOffer exactUnknown(QStringLiteral("KaBuM"), QStringLiteral("a"), 900, {}, {}, false,
                                  OfferStock::unknown);
    const StoreOffer variantInStock(QStringLiteral("KaBuM"), QStringLiteral("b"), 500, {}, {}, true,
                                    OfferStock::inStock);
    const StoreOffer exactCheap(QStringLiteral("KaBuM"), QStringLiteral("c"), 800, {}, {}, false,
                                OfferStock::inStock);
    const StoreOffer exactDear(QStringLiteral("KaBuM"), QStringLiteral("d"), 850, {}, {}, false,
                               OfferStock::inStock);
    const StoreOffer exactSoldOut(QStringLiteral("KaBuM"), QStringLiteral("e"), 100, {}, {}, false,
                                  OfferStock::outOfStock);
    EXPECT_LT(compareOffers(exactUnknown, variantInStock), 0);
    EXPECT_GT(compareOffers(variantInStock, exactUnknown), 0);
    EXPECT_LT(compareOffers(exactCheap, exactDear), 0);
    EXPECT_LT(compareOffers(exactDear, exactUnknown), 0);
    EXPECT_LT(compareOffers(exactUnknown, exactSoldOut), 0);
    EXPECT_EQ(compareOffers(exactCheap, exactCheap), 0);
}

TEST(MarketOffers, MoneyTextHasTwoDecimalsACommaAndNoThousandsSeparator) {
    // Always two decimals and a comma, with no grouping: 1234.5 gives "R$ 1234,50".
    EXPECT_EQ(moneyText(1234.5), QStringLiteral("R$ 1234,50"));
    EXPECT_EQ(moneyText(5500), QStringLiteral("R$ 5500,00"));
    EXPECT_EQ(moneyText(20000), QStringLiteral("R$ 20000,00"));
    EXPECT_EQ(moneyText(0), QStringLiteral("R$ 0,00"));
    // Rounding away from the third decimal: -12.345 gives "-12,35".
    EXPECT_EQ(moneyText(-12.345), QStringLiteral("R$ -12,35"));
}

TEST(MarketOffers, HidingOutOfStockKeepsEverythingElse) {
    const QList<StoreSearchResult> source{StoreSearchResult(
        QStringLiteral("KaBuM"), QStringLiteral("https://www.kabum.com.br/busca/x"),
        {offer(QStringLiteral("KaBuM"), QStringLiteral("a"), 1, OfferStock::outOfStock),
         offer(QStringLiteral("KaBuM"), QStringLiteral("b"), 2, OfferStock::unknown)},
        std::nullopt,
        {StoreSearchSuggestion(QStringLiteral("Ver Y"), QStringLiteral("https://www.kabum.com.br/y"))})};
    // Only the out-of-stock offer goes; the offer of unknown stock stays, as do the search URL and
    // the suggestion, and no message is added.
    const QList<StoreSearchResult> shown = hideOutOfStock(source);
    ASSERT_EQ(shown.size(), 1);
    ASSERT_EQ(shown[0].offers.size(), 1);
    EXPECT_EQ(shown[0].offers[0], source[0].offers[1]);
    EXPECT_EQ(shown[0].searchUrl, source[0].searchUrl);
    EXPECT_EQ(shown[0].suggestions.size(), 1);
    EXPECT_EQ(shown[0].message, std::nullopt);
}

} // namespace
} // namespace vyn
