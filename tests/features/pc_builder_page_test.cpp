// The PC builder screen against a price search of the test's own: budget entry and the slider, the tier
// preview, a build with its searching state, cancellation, failure, the priced cards and links, the verdicts
// of the total and the responsive grid.

#include "features/pc_builder/pc_builder_page.h"
#include "services/store/money_text.h"
#include "services/store/store_price_service.h"

#include "features/feature_test_helpers.h"
#include "support/case_names.h"
#include "support/recording_link_opener.h"
#include "theme/vyn_theme.h"
#include "widgets/component_preview.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_status_badge.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace vyn {
namespace {

using namespace std::chrono_literals;
using test::buttonWithText;
using test::showsText;

// Drives the PC builder page against a fake store search and checks budget entry, the tier
// preview, a build's busy and cancelled states, failure, the priced cards and their links, and the
// verdict sentences and grid layout. FakeStores is held by a shared_ptr that each search coroutine
// copies, so its counters stay readable even after the page is deleted. The fixture puts the page
// inside a window; TearDown deletes it and waits until `inFlight` is zero, so no search sleeps
// into the next test. Tests call priceBalancedTier() before building when they want offers, and
// waitForPlan() to wait for the finished build. storeNames lists the six stores each fake search
// answers for.
const QStringList storeNames{QStringLiteral("KaBuM"),         QStringLiteral("Pichau"),
                             QStringLiteral("Terabyte"),      QStringLiteral("Mercado Livre"),
                             QStringLiteral("Amazon Brasil"), QStringLiteral("Magazine Luiza")};

// Six stores that answer each query after `delay`: one KaBuM offer when the query has a price, else nothing.
// Shared with the searches it starts, so a search that ends after the test's screen is gone stays harmless.
struct FakeStores {
    // Query → price. Only a query found here gets an offer, and only from the first store.
    QHash<QString, double> prices;
    // Query → product link for its offer; a query without an entry gets the default KaBuM product
    // link.
    QHash<QString, QString> links;
    std::chrono::milliseconds delay{5};
    QStringList searched;
    // Searches started and not yet past their sleep; it falls to zero even when `fail` is set.
    int inFlight = 0;
    bool fail = false;
    // The message of a store without offers.
    QString emptyMessage = QStringLiteral("Nada.");

    // The lambda copies the shared_ptr, so each search the page starts keeps this state alive
    // until it ends.
    static PcBuildStoreSearch function(std::shared_ptr<FakeStores> self) {
        return [self](QString query) {
            return run(self, std::move(query));
        };
    }

    // Spaces become hyphens: the query "RX 7600" ends the URL with "RX-7600". A test rebuilds the
    // expected link of a part without an offer from this.
    static QString searchUrl(const QString &query) {
        return QStringLiteral("https://www.kabum.com.br/busca/") +
               QString(query).replace(QLatin1Char(' '), QLatin1Char('-'));
    }

private:
    static QCoro::Task<QList<StoreSearchResult>> run(std::shared_ptr<FakeStores> self, QString query) {
        self->searched.append(query);
        // Raised before the sleep and lowered after it, and before the throw, so waiting for zero
        // also waits out failed searches.
        ++self->inFlight;
        co_await QCoro::sleepFor(self->delay);
        --self->inFlight;
        if (self->fail)
            throw std::runtime_error("product rules failed to load");
        QList<StoreSearchResult> results;
        for (const QString &store : storeNames) {
            QList<StoreOfferPtr> offers;
            if (store == storeNames[0] && self->prices.contains(query))
                offers.append(std::make_shared<const StoreOffer>(
                    store, query + QStringLiteral(" (oferta)"), self->prices.value(query),
                    self->links.value(query, QStringLiteral("https://www.kabum.com.br/produto/1")),
                    std::nullopt, false, OfferStock::inStock));
            // Every store result carries this search URL, and only an empty one carries
            // `emptyMessage`.
            results.append(StoreSearchResult(
                store, searchUrl(query), offers,
                offers.isEmpty() ? std::optional<QString>(self->emptyMessage) : std::nullopt, {}));
        }
        co_return results;
    }
};

class PcBuilderPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        VynTheme::dark().apply(*qApp);
        window.resize(1280, 900);
        // The page is a child of the window and gets the window's size, so showing the window
        // shows the page laid out.
        page = new PcBuilderPage(PcBuildService(FakeStores::function(stores)), &window);
        page->resize(window.size());
        window.show();
    }

    void TearDown() override {
        // A test that already deleted the page set it to nullptr, so this delete then does
        // nothing.
        delete page;
        // Searches still sleeping end before the next test starts.
        EXPECT_TRUE(test::waitUntil([&] { return stores->inFlight == 0; }));
    }

    // Prices every part of the 5,500 tier ("Custo-benefício 1080p").
    void priceBalancedTier() {
        // All seven together are 4844.80, inside the 5500 budget.
        stores->prices = {{QStringLiteral("Ryzen 5 5600"), 799.90},
                          {QStringLiteral("Placa mãe B550M AM4"), 749.00},
                          {QStringLiteral("Radeon RX 7600 8GB"), 1899.00},
                          {QStringLiteral("Memória RAM DDR4 16GB 3200MHz 2x8GB"), 329.90},
                          {QStringLiteral("SSD NVMe 1TB"), 389.00},
                          {QStringLiteral("Fonte 650W 80 Plus Bronze"), 399.00},
                          {QStringLiteral("Gabinete gamer mesh airflow"), 279.00}};
    }

    QLineEdit *field() const { return page->findChild<QLineEdit *>(QStringLiteral("pc-build-budget")); }
    // The page's first QSlider; it carries no object name.
    QSlider *slider() const { return page->findChild<QSlider *>(); }
    QPushButton *buildButton() const {
        return page->findChild<QPushButton *>(QStringLiteral("build-complete-pc"));
    }
    QPushButton *cancelButton() const {
        // The cancel button exists only while a build runs and appears once the page has settled.
        test::settle();
        return page->findChild<QPushButton *>(QStringLiteral("cancel-pc-build-search"));
    }

    void type(const QString &text, bool enter = true) {
        field()->setFocus();
        // Select all and Backspace empty the field first, so the typed text replaces the old value
        // instead of joining it.
        field()->selectAll();
        QTest::keyClick(field(), Qt::Key_Backspace);
        QTest::keyClicks(field(), text);
        // Without Return the text stays in the field and the budget does not change.
        if (enter)
            QTest::keyClick(field(), Qt::Key_Return);
    }

    bool waitForPlan() {
        return test::waitUntil([&] { return page->plan().has_value(); });
    }

    QList<VynPanel *> partCards() {
        // The panels that carry a "category" property are the part cards, both in the preview and
        // in a priced plan.
        test::settle();
        QList<VynPanel *> cards;
        for (VynPanel *panel : page->findChildren<VynPanel *>())
            if (panel->property("category").isValid())
                cards.append(panel);
        return cards;
    }

    // Empty labels are left out, so a list holds only the texts that are shown.
    QStringList cardTexts(VynPanel *card) {
        QStringList texts;
        for (QLabel *label : card->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
        return texts;
    }

    // The first card with a label equal to `text`, or nullptr.
    VynPanel *cardShowing(const QString &text) {
        for (VynPanel *card : partCards())
            if (cardTexts(card).contains(text))
                return card;
        return nullptr;
    }

    std::shared_ptr<FakeStores> stores = std::make_shared<FakeStores>();
    QWidget window;
    PcBuilderPage *page = nullptr;
};

TEST_F(PcBuilderPageTest, StartsAtFiveThousandFiveHundredWithTheTierPreview) {
    // The page starts at 5500 before any input.
    EXPECT_EQ(page->budget(), 5500.0);
    EXPECT_EQ(field()->text(), QStringLiteral("5500"));
    EXPECT_EQ(slider()->minimum(), 2500);
    EXPECT_EQ(slider()->maximum(), 20000);
    EXPECT_EQ(slider()->value(), 5500);
    EXPECT_TRUE(showsText(page, QStringLiteral("R$ 5500,00")));
    EXPECT_EQ(buildButton()->text(), QStringLiteral("MONTAR E PESQUISAR PREÇOS"));
    EXPECT_FALSE(cancelButton());
    EXPECT_TRUE(showsText(page, QStringLiteral("CONFIGURAÇÃO SUGERIDA")));
    EXPECT_TRUE(showsText(
        page, QStringLiteral("AM4 · DDR4 · CPU + placa de vídeo dedicada · 1080p alto com boa folga · "
                             "fonte mínima 650 W")));
    QStringList badges;
    for (VynStatusBadge *badge : page->findChildren<VynStatusBadge *>())
        badges << badge->text();
    EXPECT_EQ(badges, (QStringList{QStringLiteral("CPU + placa de vídeo dedicada"),
                                   QStringLiteral("Fonte 650 w ou mais")}));

    const QList<VynPanel *> cards = partCards();
    ASSERT_EQ(cards.size(), 7);
    EXPECT_TRUE(cardTexts(cards[0]).contains(QStringLiteral("Ryzen 5 5600")));
    // 18% of 5500 is the 990 later shown as the CPU's reserved limit.
    EXPECT_TRUE(cardTexts(cards[0]).contains(QStringLiteral("18% do orçamento")));
    EXPECT_TRUE(cardTexts(cards[2]).contains(QStringLiteral("36% do orçamento")));
    for (VynPanel *card : cards) {
        // Preview cards cannot be tapped; a priced plan makes them interactive.
        EXPECT_FALSE(card->isInteractive());
        EXPECT_TRUE(card->findChild<ComponentPreview *>());
    }
}

// One row of the budget table: the text typed, the budget expected, the field text afterwards and
// the money label the page then shows.
struct TypedBudget {
    const char *typed;
    double budget;
    const char *field;
    const char *label;
};

class BudgetEntry : public PcBuilderPageTest, public testing::WithParamInterface<TypedBudget> {};

TEST_P(BudgetEntry, CommitsTypedTextOnEnter) {
    const TypedBudget c = GetParam();
    // 6000 is the value that rejected input must leave in place.
    page->setBudget(6000);
    type(QString::fromUtf8(c.typed));
    EXPECT_DOUBLE_EQ(page->budget(), c.budget);
    EXPECT_EQ(field()->text(), QString::fromUtf8(c.field));
    EXPECT_TRUE(showsText(page, QString::fromUtf8(c.label)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BudgetEntry,
    testing::Values(
        TypedBudget{"5.500", 5500, "5500", "R$ 5500,00"}, TypedBudget{"100", 2500, "2500", "R$ 2500,00"},
        TypedBudget{"25000", 20000, "20000", "R$ 20000,00"},
        TypedBudget{"5500,50", 5500.5, "5501", "R$ 5500,50"},
        TypedBudget{"12.345,678", 12345.678, "12346", "R$ 12345,68"},
        // Text that is no finite number changes nothing, and the field keeps it.
        TypedBudget{"abc", 6000, "abc", "R$ 6000,00"}, TypedBudget{"nan", 6000, "nan", "R$ 6000,00"},
        TypedBudget{"inf", 6000, "inf", "R$ 6000,00"}, TypedBudget{"-inf", 6000, "-inf", "R$ 6000,00"},
        TypedBudget{"1e999", 6000, "1e999", "R$ 6000,00"}, TypedBudget{"", 6000, "", "R$ 6000,00"}),
    [](const testing::TestParamInfo<TypedBudget> &info) { return test::caseName(info.param.typed, "nothing"); });

TEST_F(PcBuilderPageTest, ABudgetChangeShowsTheNewTier) {
    // 3000 selects the tier with integrated video, and it has one card fewer because it has no
    // graphics card.
    type(QStringLiteral("3000"));
    EXPECT_TRUE(showsText(page, QStringLiteral("Entrada com vídeo integrado")));
    EXPECT_EQ(partCards().size(), 6);
    QStringList badges;
    for (VynStatusBadge *badge : page->findChildren<VynStatusBadge *>())
        badges << badge->text();
    EXPECT_TRUE(badges.contains(QStringLiteral("Vídeo integrado · sem placa de vídeo")));
    EXPECT_TRUE(badges.contains(QStringLiteral("Fonte 450 w ou mais")));

    // The slider moves in steps of 500.
    slider()->setValue(12240);
    // 12240 lies 240 above 12000 and 260 below 12500, so it is set to the nearer step, 12000.
    EXPECT_EQ(page->budget(), 12000.0);
    EXPECT_EQ(field()->text(), QStringLiteral("12000"));
    EXPECT_EQ(slider()->value(), 12000);
    EXPECT_TRUE(showsText(page, QStringLiteral("Entusiasta")));
}

TEST_F(PcBuilderPageTest, BuildsForTheCommittedBudgetNotForTextWithoutEnter) {
    priceBalancedTier();
    // 9000 is typed but not committed, so the build must use 5500.
    type(QStringLiteral("9000"), false);
    buildButton()->click();
    EXPECT_TRUE(page->isSearching());
    ASSERT_TRUE(waitForPlan());
    EXPECT_EQ(page->plan()->budget, 5500.0);
    // The first search is the 5500 tier's CPU, and no query from another tier is searched.
    EXPECT_EQ(stores->searched.first(), QStringLiteral("Ryzen 5 5600"));
    EXPECT_FALSE(stores->searched.contains(QStringLiteral("Ryzen 7 7700")));
}

TEST_F(PcBuilderPageTest, SearchingDisablesTheInputsAndCancelDropsTheLatePlan) {
    priceBalancedTier();
    // The 60 ms delay keeps the first pair of searches running while the busy state and the cancel
    // are checked.
    stores->delay = 60ms;
    buildButton()->click();
    EXPECT_TRUE(page->isSearching());
    EXPECT_FALSE(field()->isEnabled());
    EXPECT_FALSE(slider()->isEnabled());
    EXPECT_FALSE(buildButton()->isEnabled());
    EXPECT_EQ(buildButton()->text(), QStringLiteral("PESQUISANDO..."));
    EXPECT_TRUE(
        showsText(page, QStringLiteral("Pesquisando duas peças por vez para não sobrecarregar as lojas...")));
    // A second press while searching starts nothing.
    page->build();
    ASSERT_TRUE(cancelButton());
    EXPECT_EQ(cancelButton()->text(), QStringLiteral("CANCELAR PESQUISA"));

    cancelButton()->click();
    EXPECT_FALSE(page->isSearching());
    EXPECT_TRUE(field()->isEnabled());
    EXPECT_TRUE(slider()->isEnabled());
    EXPECT_TRUE(buildButton()->isEnabled());
    EXPECT_EQ(buildButton()->text(), QStringLiteral("MONTAR E PESQUISAR PREÇOS"));
    EXPECT_EQ(page->message(),
              QStringLiteral("Pesquisa cancelada. Nenhuma compra ou alteração foi realizada."));
    EXPECT_TRUE(
        showsText(page, QStringLiteral("Pesquisa cancelada. Nenhuma compra ou alteração foi realizada.")));
    EXPECT_FALSE(cancelButton());

    // The cancelled search ends at its next check; what it ends with never reaches the screen.
    EXPECT_TRUE(test::waitUntil([&] { return stores->inFlight == 0; }));
    test::drainEvents();
    EXPECT_FALSE(page->plan());
    // Two queries, the pair already running at the cancel; none started after it.
    EXPECT_EQ(stores->searched.size(), 2);
    EXPECT_TRUE(showsText(page, QStringLiteral("CONFIGURAÇÃO SUGERIDA")));
}

TEST_F(PcBuilderPageTest, ANewBuildAfterACancelShowsOnlyItsOwnPlan) {
    priceBalancedTier();
    stores->delay = 40ms;
    buildButton()->click();
    cancelButton()->click();
    // The new build starts while the cancelled one still waits for its stores.
    buildButton()->click();
    EXPECT_TRUE(page->isSearching());
    EXPECT_FALSE(page->message());
    ASSERT_TRUE(waitForPlan());
    EXPECT_FALSE(page->isSearching());
    EXPECT_FALSE(page->message());
    EXPECT_TRUE(showsText(page, QStringLiteral("PREÇOS ENCONTRADOS")));
}

TEST_F(PcBuilderPageTest, AFailedSearchShowsTheLimitMessageAndNoPlan) {
    // Every store search throws after its sleep, so the whole build ends without a plan.
    stores->fail = true;
    buildButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !page->isSearching(); }));
    EXPECT_FALSE(page->plan());
    EXPECT_EQ(page->message(),
              QStringLiteral("Não foi possível concluir a pesquisa dentro do limite. Confira a conexão "
                             "e tente novamente."));
    EXPECT_TRUE(buildButton()->isEnabled());
}

TEST_F(PcBuilderPageTest, APlanShowsOfferCardsReservationsAndTheTotal) {
    priceBalancedTier();
    // Without the case's price its card shows the search button and the case's reason instead of
    // an offer.
    stores->prices.remove(QStringLiteral("Gabinete gamer mesh airflow"));
    // A plain-http link, which the check refuses when the GPU card is tapped.
    stores->links.insert(QStringLiteral("Radeon RX 7600 8GB"),
                         QStringLiteral("http://www.kabum.com.br/produto/9"));
    test::RecordingLinkOpener opener;
    buildButton()->click();
    ASSERT_TRUE(waitForPlan());
    EXPECT_TRUE(showsText(page, QStringLiteral("PREÇOS ENCONTRADOS")));
    EXPECT_TRUE(showsText(page, QStringLiteral("Custo-benefício 1080p")));

    const QList<VynPanel *> cards = partCards();
    ASSERT_EQ(cards.size(), 7);
    for (VynPanel *card : cards)
        EXPECT_TRUE(card->isInteractive());
    const QStringList cpu = cardTexts(cards[0]);
    EXPECT_TRUE(cpu.contains(QStringLiteral("Ryzen 5 5600 (oferta)")));
    // 990 is 18% of 5500, the CPU's reserve.
    EXPECT_TRUE(cpu.contains(QStringLiteral("KaBuM · limite reservado R$ 990,00")));
    EXPECT_TRUE(cpu.contains(QStringLiteral("R$ 799,90")));

    VynPanel *caseCard = cards[6];
    const QStringList caseTexts = cardTexts(caseCard);
    EXPECT_TRUE(caseTexts.contains(QStringLiteral("Gabinete gamer mesh airflow")));
    EXPECT_TRUE(caseTexts.contains(QStringLiteral("PESQUISAR NOVAMENTE")));
    EXPECT_TRUE(
        caseTexts.contains(QStringLiteral("Nenhuma oferta exata disponível agora. Frente ventilada; confirme "
                                          "comprimento da GPU e altura do cooler.")));
    EXPECT_EQ(caseCard->findChild<ComponentPreview *>()->assetPath(),
              QStringLiteral("assets/previews/component_case.png"));

    // A part without offer opens the first store's search page; an offer opens its page.
    caseCard->options().onTap();
    cards[0]->options().onTap();
    // A link the store check refuses opens nothing.
    cards[2]->options().onTap();
    ASSERT_EQ(opener.protocolLinks.size(), 2);
    EXPECT_EQ(opener.protocolLinks[0],
              QUrl(FakeStores::searchUrl(QStringLiteral("Gabinete gamer mesh airflow"))));
    EXPECT_EQ(opener.protocolLinks[1], QUrl(QStringLiteral("https://www.kabum.com.br/produto/1")));

    // 4565.80 found, 330 kept for the case.
    EXPECT_TRUE(
        showsText(page, QStringLiteral("Mantivemos uma reserva para 1 peça(s) sem preço disponível. A "
                                       "configuração projetada continua dentro do orçamento.")));
    // 4565.80 in offers plus the 330 kept for the case gives 4895.80.
    EXPECT_TRUE(showsText(page, QStringLiteral("R$ 4895,80 / R$ 5500,00")));
}

// `name` names the test case; `unreachable` makes every store answer with the service's
// unreachable message.
struct NoPriceCase {
    const char *name;
    bool unreachable;
};

class PcBuilderNoPrice : public PcBuilderPageTest, public ::testing::WithParamInterface<NoPriceCase> {};

// A build that found no price at all says so, whether the stores had nothing or could not be reached, and
// shows no total: the reservations alone are no price found.
TEST_P(PcBuilderNoPrice, SaysNoPriceWasFoundAndShowsNoTotal) {
    const bool unreachable = GetParam().unreachable;
    // With this, every empty store result carries the text StorePriceService gives when the stores
    // cannot be reached.
    if (unreachable)
        stores->emptyMessage = StorePriceService::unreachableMessage();
    buildButton()->click();
    ASSERT_TRUE(waitForPlan());
    test::settle();
    EXPECT_TRUE(showsText(page, QStringLiteral("NENHUM PREÇO ENCONTRADO")));
    EXPECT_FALSE(showsText(page, QStringLiteral("PREÇOS ENCONTRADOS")));
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("pc-build-total-amounts")));
    ASSERT_TRUE(page->findChild<QWidget *>(QStringLiteral("pc-build-total")));
    EXPECT_TRUE(showsText(page, PcBuilderPage::noPriceSentence(*page->plan())));
    EXPECT_EQ(PcBuilderPage::noPriceSentence(*page->plan()).contains(QStringLiteral("alcançada")), unreachable);
    // The amounts line that a priced plan would show, reserves over budget, must be absent.
    EXPECT_FALSE(showsText(page, moneyText(page->plan()->projectedTotal()) + QStringLiteral(" / ") +
                                     moneyText(page->plan()->budget)));

    const QString why = unreachable ? QStringLiteral("Não foi possível alcançar as lojas. ")
                                    : QStringLiteral("Nenhuma oferta exata disponível agora. ");
    const QList<VynPanel *> cards = partCards();
    ASSERT_FALSE(cards.isEmpty());
    for (VynPanel *card : cards) {
        const PcBuildPartResult *part = nullptr;
        // A card is matched to its part by the part's query among its labels.
        for (const PcBuildPartResult &each : page->plan()->parts)
            if (cardTexts(card).contains(each.spec.query))
                part = &each;
        ASSERT_TRUE(part);
        // The reason on each card begins with a cause that depends on which message the stores
        // gave.
        EXPECT_TRUE(cardTexts(card).contains(why + part->spec.reason)) << part->spec.query.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStore, PcBuilderNoPrice,
                         ::testing::Values(NoPriceCase{"HadNothing", false}, NoPriceCase{"CouldNotBeReached", true}),
                         [](const ::testing::TestParamInfo<NoPriceCase> &info) { return std::string(info.param.name); });

// Every part card shows the picture of its own kind; the case is no drive.
TEST_F(PcBuilderPageTest, EveryPartShowsItsOwnKindsPicture) {
    for (VynPanel *card : partCards()) {
        const QString category = card->property("category").toString();
        const QString asset = card->findChild<ComponentPreview *>()->assetPath();
        // The case and storage cards have their own pictures; every other kind must not reuse the
        // storage one.
        if (category == QStringLiteral("Gabinete"))
            EXPECT_EQ(asset, QStringLiteral("assets/previews/component_case.png"));
        else if (category == QStringLiteral("Armazenamento"))
            EXPECT_EQ(asset, QStringLiteral("assets/previews/component_storage.png"));
        else
            EXPECT_NE(asset, QStringLiteral("assets/previews/component_storage.png")) << category.toStdString();
    }
}

TEST_F(PcBuilderPageTest, MovingTheSliderDropsThePlan) {
    priceBalancedTier();
    buildButton()->click();
    ASSERT_TRUE(waitForPlan());
    // Moving the slider drops the finished plan and shows the preview of the new tier again.
    slider()->setValue(7000);
    EXPECT_FALSE(page->plan());
    EXPECT_EQ(page->budget(), 7000.0);
    EXPECT_TRUE(showsText(page, QStringLiteral("CONFIGURAÇÃO SUGERIDA")));
    EXPECT_TRUE(showsText(page, QStringLiteral("Equilibrado 1440p")));
    for (VynPanel *card : partCards())
        EXPECT_FALSE(card->isInteractive());
}

TEST_F(PcBuilderPageTest, ClosingTheScreenCancelsItsBuild) {
    stores->delay = 30ms;
    buildButton()->click();
    // The page is deleted while the first pair of searches sleeps its 30 ms.
    delete page;
    page = nullptr;
    EXPECT_TRUE(test::waitUntil([&] { return stores->inFlight == 0; }));
    test::drainEvents();
    // The first pair ran; the cancelled build searched nothing after it.
    EXPECT_EQ(stores->searched.size(), 2);
}

// A plan built without searching. The budget's own tier title is kept as primaryTitle before
// `title` may override it, so a different title marks a lower tier. Each part gets the same
// reserve, budget divided by the number of prices. A missing price leaves the part without an
// offer.
PcBuildPlan planOf(double budget, const QList<std::optional<double>> &prices, const QString &title = {},
                   bool adjusted = false) {
    PcBuildPlan plan;
    plan.budget = budget;
    plan.blueprint = PcBuildService::blueprintForBudget(budget);
    plan.primaryTitle = plan.blueprint.title;
    if (!title.isEmpty())
        plan.blueprint.title = title;
    plan.adjusted = adjusted;
    for (const std::optional<double> &price : prices) {
        PcBuildPartResult part;
        part.spec.category = QStringLiteral("Processador");
        part.reservedAmount = budget / prices.size();
        if (price)
            part.offer =
                std::make_shared<const StoreOffer>(QStringLiteral("KaBuM"), QStringLiteral("x"), *price,
                                                   QString(), std::nullopt, false, OfferStock::inStock);
        plan.parts.append(part);
    }
    return plan;
}

TEST(PcBuilderTotal, SentencePerCase) {
    // 3000 + 2500.5 = 5500.5, which is 500.50 over 5000.
    EXPECT_EQ(PcBuilderPage::totalSentence(planOf(5000, {3000.0, 2500.5})),
              QStringLiteral("As ofertas encontradas ultrapassam o orçamento em R$ 500,50."));
    EXPECT_EQ(PcBuilderPage::totalSentence(planOf(5000, {3000.0, 2000.0})),
              QStringLiteral("Montagem completa dentro do orçamento."));
    const QString adjustedSentence =
        QStringLiteral("A configuração foi ajustada para chegar perto do orçamento. Em PCs de entrada, vídeo "
                       "integrado e CPU + GPU "
                       "são comparados; fonte, armazenamento e RAM também podem ser ajustados.");
    EXPECT_EQ(PcBuilderPage::totalSentence(planOf(5000, {3000.0, 1000.0}, {}, true)), adjustedSentence);
    // A lower tier than the budget's own, although nothing was replaced.
    EXPECT_EQ(PcBuilderPage::totalSentence(planOf(5000, {3000.0, 1000.0}, QStringLiteral("Entrada 1080p"))),
              adjustedSentence);
    // Each unpriced part keeps 5000 / 3 ≈ 1666.67; 4000 + 2 × 1666.67 ≈ 7333.33, above 5000.
    EXPECT_EQ(PcBuilderPage::totalSentence(planOf(5000, {4000.0, std::nullopt, std::nullopt})),
              QStringLiteral(
                  "Não houve preço confiável para 2 peça(s). Revise as ofertas antes de comprar: a projeção "
                  "atual excede o limite."));
    // Each unpriced part keeps 2000; 1000 + 2 × 2000 = 5000, within 6000.
    EXPECT_EQ(
        PcBuilderPage::totalSentence(planOf(6000, {1000.0, std::nullopt, std::nullopt})),
        QStringLiteral("Mantivemos uma reserva para 2 peça(s) sem preço disponível. A configuração projetada "
                       "continua dentro do orçamento."));
}

TEST(PcBuilderParts, IconsColoursAndMoney) {
    EXPECT_EQ(PcBuilderPage::colorFor(QStringLiteral("Gabinete")), QColor::fromRgba(0xFFA9AFB8));
    EXPECT_EQ(PcBuilderPage::colorFor(QStringLiteral("Placa-mãe")), QColor::fromRgba(0xFFE29A45));
    EXPECT_EQ(PcBuilderPage::colorFor(QStringLiteral("Fonte")), QColor::fromRgba(0xFFE29A45));
    EXPECT_EQ(PcBuilderPage::iconFor(QStringLiteral("Placa-mãe")), QStringLiteral("hub"));
    EXPECT_EQ(PcBuilderPage::iconFor(QStringLiteral("Gabinete")), QStringLiteral("server_rack"));
    EXPECT_EQ(PcBuilderPage::iconFor(QStringLiteral("Placa de vídeo")), QStringLiteral("gamepad"));
    EXPECT_EQ(moneyText(1234.5), QStringLiteral("R$ 1234,50"));
    EXPECT_EQ(moneyText(0), QStringLiteral("R$ 0,00"));
}

TEST(PcBuilderGrid, ColumnsFollowTheWidth) {
    // Three columns from 1000 wide, two from 620 to 999, and one below 620.
    EXPECT_EQ(VynCardGrid::columnsFor(1280, PcBuilderPage::cardColumns), 3);
    EXPECT_EQ(VynCardGrid::columnsFor(1000, PcBuilderPage::cardColumns), 3);
    EXPECT_EQ(VynCardGrid::columnsFor(999, PcBuilderPage::cardColumns), 2);
    EXPECT_EQ(VynCardGrid::columnsFor(620, PcBuilderPage::cardColumns), 2);
    EXPECT_EQ(VynCardGrid::columnsFor(619, PcBuilderPage::cardColumns), 1);

    QList<QWidget *> cards;
    for (int i = 0; i < 4; ++i) {
        auto *card = new QWidget;
        // Heights 40, 50, 60 and 70, so the second row's top depends on the tallest card of the
        // first row.
        card->setMinimumHeight(40 + i * 10);
        cards.append(card);
    }
    const std::unique_ptr<VynCardGrid> owned(PcBuilderPage::cardGrid(cards));
    VynCardGrid &grid = *owned;
    grid.show();
    grid.resize(1000, grid.heightForWidth(1000));
    QCoreApplication::processEvents();
    // (1000 − 2 × 12) / 3 = 325; the fourth card starts a second row under the highest of the first.
    EXPECT_EQ(cards[0]->geometry(), QRect(0, 0, 325, 40));
    // The third column starts at 2 × (325 + 12) = 674.
    EXPECT_EQ(cards[2]->geometry(), QRect(674, 0, 325, 60));
    EXPECT_EQ(cards[3]->geometry(), QRect(0, 72, 325, 70));
    // 72 + 70: the second row's top plus the fourth card's height.
    EXPECT_EQ(grid.heightForWidth(1000), 142);
    grid.resize(700, grid.heightForWidth(700));
    // With two columns, (700 − 12) / 2 = 344, and the second column starts at 344 + 12 = 356.
    EXPECT_EQ(cards[1]->geometry().topLeft(), QPoint(356, 0));
    EXPECT_EQ(cards[1]->width(), 344);
    grid.resize(500, grid.heightForWidth(500));
    // A single column takes the whole 500.
    EXPECT_EQ(cards[3]->width(), 500);
}

// Grabs the tier preview and a priced plan at three window sizes, with the whole scrolled content, when
// VYN_PC_BUILDER_SHOTS is set.
TEST_F(PcBuilderPageTest, ScreenshotsWhenAsked) {
    const QString folder = qEnvironmentVariable("VYN_PC_BUILDER_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "VYN_PC_BUILDER_SHOTS not set";
    // For each size the page is resized with its window, then grabbed once it has stopped
    // changing. Each grab is saved twice: the whole scrolled content as "-full.png", and the
    // visible page under the same name without the suffix.
    const auto grabAll = [&](const QString &state) {
        for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1024, 700)}) {
            window.resize(size);
            page->resize(size);
            ASSERT_TRUE(test::waitUntilStill(page));
            const QString name = QStringLiteral("/pc-builder-%1-%2x%3").arg(state).arg(size.width()).arg(size.height());
            page->findChild<QScrollArea *>()->widget()->grab().save(folder + name + QStringLiteral("-full.png"));
            page->grab().save(folder + name + QStringLiteral(".png"));
        }
    };
    // The tier preview is grabbed before any build, then the priced plan once it is ready.
    grabAll(QStringLiteral("preview"));
    priceBalancedTier();
    buildButton()->click();
    ASSERT_TRUE(waitForPlan());
    grabAll(QStringLiteral("plan"));
}

} // namespace
} // namespace vyn
