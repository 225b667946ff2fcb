// The upgrades screen against a scripted six-store search and the default sample machine: the slider's
// mapping, the part cards' texts and brands, the page's searches (on return, kept while another destination
// is shown, dropped when the page is gone, one at a time), hiding and restoring cards, the deal's verdicts and
// the store cards' links.

#include "features/upgrades/upgrades_page.h"

#include "../../services/store/scripted_store_search.h"
#include "controllers/hardware_inventory_controller.h"
#include "features/feature_test_helpers.h"
#include "features/upgrades/upgrade_deal_panel.h"
#include "features/upgrades/upgrade_explanation.h"
#include "features/upgrades/upgrade_price_summary.h"
#include "features/upgrades/upgrade_priority_banner.h"
#include "features/upgrades/upgrade_store_cards.h"
#include "services/analysis/upgrade_recommendation_service.h"
#include "support/recording_link_opener.h"
#include "support/run_task.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_panel.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vyn {
namespace {

using namespace std::chrono_literals;
using test::buttonWithText;
using test::showsText;

HardwareInventory defaultMachine() {
    QFile file(QStringLiteral(VYN_TEST_FIXTURES "/machines/default/hardware_scan.json"));
    file.open(QIODevice::ReadOnly);
    return HardwareInventory::fromJson(QJsonDocument::fromJson(file.readAll()).object());
}

UpgradeRecommendation recommendation(const QString &category, const QString &title, int minPrice, int maxPrice) {
    UpgradeRecommendation r;
    r.category = category;
    r.title = title;
    r.minPrice = minPrice;
    r.maxPrice = maxPrice;
    return r;
}

TEST(UpgradeBudgetSlider, MapsBudgetsToPositionsAndSnapsMovesToSteps) {
    struct Case {
        double budget;
        int position;
    };
    for (const Case &c : {Case{300, 0}, Case{10000, 97000}, Case{1500.5, 12005}, Case{200, 0}, Case{12000, 97000},
                          Case{1800, 15000}})
        EXPECT_EQ(budget_slider::positionOf(c.budget), c.position) << c.budget;
    struct Move {
        int position;
        double budget;
    };
    for (const Move &m : {Move{0, 300}, Move{97000, 10000}, Move{12005, 1500}, Move{12600, 1600}, Move{-5, 300},
                          Move{99999, 10000}})
        EXPECT_DOUBLE_EQ(budget_slider::budgetAt(m.position), m.budget) << m.position;
}

TEST(UpgradeBudgetSlider, ABudgetBetweenStepsKeepsItsValueUntilMoved) {
    BudgetSlider slider(1500.5);
    EXPECT_DOUBLE_EQ(slider.budget(), 1500.5);
    EXPECT_EQ(slider.value(), 12005);
    double committed = 0;
    QObject::connect(&slider, &BudgetSlider::budgetCommitted, [&](double value) { committed = value; });
    slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_DOUBLE_EQ(slider.budget(), 1600);
    EXPECT_DOUBLE_EQ(committed, 1600);
}

TEST(UpgradePartCards, FillTheFiveCardsFromTheInventory) {
    HardwareInventory pc;
    pc.memoryTotalBytes = 17179869184;
    pc.memoryModules = 2;
    pc.memorySlotsTotal = 4;
    pc.memoryType = QStringLiteral("DDR4");
    pc.memorySpeedMhz = 3200;
    pc.cpuName = QStringLiteral("AMD Ryzen 5 3600");
    pc.systemDrive = QStringLiteral("C:");
    pc.systemDriveTotalBytes = 512LL * 1073741824;
    QList<PcPart> parts = pcParts(pc, {});
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts[0].detail, QStringLiteral("0 núcleos · 0 threads · socket não lido"));
    EXPECT_EQ(parts[2].title, QStringLiteral("16 GB · 2/4 slot(s)"));
    EXPECT_EQ(parts[2].detail, QStringLiteral("DDR4 · 3200 MHz"));
    EXPECT_EQ(parts[3].title, QStringLiteral("Não identificado"));
    EXPECT_EQ(parts[3].detail, QStringLiteral("512 GB no C:"));
    EXPECT_EQ(parts[3].brand, QStringLiteral("SSD"));
    EXPECT_EQ(parts[4].title, QStringLiteral("Não identificada"));
    EXPECT_EQ(parts[4].detail, QStringLiteral("BIOS não lida"));
    pc.memorySlotsTotal = 0;
    EXPECT_EQ(pcParts(pc, {})[2].title, QStringLiteral("16 GB · 2 slot(s)"));
}

TEST(UpgradePartCards, BrandLabelsAndPictures) {
    struct Case {
        const char *name;
        const char *brand;
        const char *asset;
    };
    for (const Case &c : {Case{"GeForce RTX 3060", "NVIDIA", "assets/brands/nvidia.svg"},
                          Case{"Intel(R) UHD Graphics", "INTEL", "assets/brands/intel.svg"},
                          Case{"Microsoft Basic Display Adapter", "OUTRA", ""},
                          Case{"Mancer Gaming B550", "MANCER", "assets/brands/mancer.png"},
                          Case{"AMD Ryzen 5 5600", "AMD", "assets/brands/amd.svg"},
                          Case{"MSI RTX 4060", "MSI", ""}}) {
        EXPECT_EQ(partBrand(QString::fromUtf8(c.name)), QString::fromUtf8(c.brand)) << c.name;
        EXPECT_EQ(brandAsset(QString::fromUtf8(c.brand)), QString::fromUtf8(c.asset)) << c.name;
        if (*c.asset) {
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + QString::fromUtf8(c.asset))) << c.asset;
        }
    }
}

TEST(UpgradeDeal, PriceVerdictsAndBadges) {
    struct Case {
        int budget;
        double price;
        int maxPrice;
        const char *badge;
        bool highlight;
    };
    for (const Case &c : {Case{1500, 1450, 1600, "OFERTA INTERESSANTE", true},
                          Case{1500, 1450, 1400, "DENTRO DO ORÇAMENTO", false},
                          Case{1500, 1550, 1600, "ATÉ R$ 100 ACIMA", false}, Case{1500, 1500, 1600, "OFERTA INTERESSANTE", true}}) {
        UpgradeDealInputs inputs;
        inputs.recommendation = recommendation(QStringLiteral("Processador"), QStringLiteral("Ryzen"), 1000, c.maxPrice);
        inputs.budget = c.budget;
        inputs.offers = test::ScriptedStoreSearch::resultsFor(QStringLiteral("Ryzen 5 5600"), c.price);
        const UpgradeDealVerdict verdict = UpgradeDealPanel::verdict(inputs);
        ASSERT_TRUE(verdict.best);
        EXPECT_EQ(verdict.highlight, c.highlight) << c.price;
        EXPECT_EQ(UpgradeDealPanel::priceBadge(verdict)->label, QString::fromUtf8(c.badge)) << c.price;
    }
}

TEST(UpgradeDeal, ShortBudgetShowsTheGapCardAndAdjustsToTheLowestPrice) {
    VynTheme::dark().apply(*qApp);
    PriceSummaryInputs inputs;
    inputs.budget = 1800;
    inputs.minPrice = 1000;
    inputs.maxPrice = 2000;
    inputs.lowestOffer = std::make_shared<const StoreOffer>(QStringLiteral("KaBuM"), QStringLiteral("x"), 2300,
                                                            QString(), std::nullopt, false, OfferStock::inStock);
    UpgradePriceSummary summary(inputs, UpgradesTimings::none());
    EXPECT_TRUE(showsText(&summary, QStringLiteral("ORÇAMENTO INSUFICIENTE")));
    EXPECT_TRUE(showsText(&summary, QStringLiteral("Este upgrade começa em R$ 2.300,00")));
    EXPECT_TRUE(showsText(&summary, QStringLiteral("Orçamento atual R$ 1.800,00 · faltam R$ 500,00")));
    EXPECT_DOUBLE_EQ(UpgradeBudgetGapCard::fillOf(1800, 2300), 1800.0 / 2300.0);
    double adjusted = 0;
    QObject::connect(&summary, &UpgradePriceSummary::budgetAdjusted, [&](double value) { adjusted = value; });
    QPushButton *adjust = buttonWithText<QPushButton>(&summary, QStringLiteral("AJUSTAR ORÇAMENTO PARA R$ 2.300,00"));
    ASSERT_NE(adjust, nullptr);
    adjust->click();
    EXPECT_DOUBLE_EQ(adjusted, 2300);

    // Nothing read and the budget below the planned minimum: still short, against the minimum.
    inputs.lowestOffer = nullptr;
    inputs.budget = 900;
    EXPECT_TRUE(UpgradePriceSummary::isShort(inputs));
    inputs.budget = 1200;
    UpgradePriceSummary unread(inputs, UpgradesTimings::none());
    EXPECT_TRUE(showsText(&unread, QStringLiteral("PREÇO NÃO LIDO")));
    EXPECT_TRUE(showsText(&unread, QStringLiteral("Faixa planejada: R$ 1.000,00–R$ 2.000,00")));
}

TEST(UpgradeDeal, CaptionsShowTheirTextsAsWritten) {
    VynTheme::dark().apply(*qApp);
    UpgradeRecommendation memory = recommendation(QStringLiteral("Memória RAM"), QStringLiteral("32 GB DDR4"), 400, 600);
    memory.reason = QStringLiteral("Pouca memória para jogos atuais.");
    memory.benefit = QStringLiteral("Menos travadas");
    UpgradeExplanation explanation(memory, QStringLiteral("Opção escolhida manualmente entre os resultados pesquisados."),
                                   QStringLiteral("Confirme DDR4."), true, UpgradesTimings::none());
    EXPECT_TRUE(showsText(&explanation, QStringLiteral("Escolha dinâmica")));
    EXPECT_TRUE(showsText(&explanation, QStringLiteral("Compatibilidade")));
    UpgradePriorityBanner banner(memory);
    EXPECT_TRUE(showsText(&banner, QStringLiteral("Memória RAM")));
}

TEST(UpgradeStoreCards, OpenOnlyTrustedStoreLinks) {
    VynTheme::dark().apply(*qApp);
    test::RecordingLinkOpener opener;
    const QStringList refused{QStringLiteral("http://www.kabum.com.br/produto/1"),
                              QStringLiteral("https://user@www.kabum.com.br/produto/1"),
                              QStringLiteral("https://www.kabum.com.br:8443/produto/1"),
                              QStringLiteral("https://kabum.com.br.evil.example/produto/1")};
    for (const QString &link : refused) {
        auto offer = std::make_shared<const StoreOffer>(QStringLiteral("KaBuM"), QStringLiteral("x"), 100, link,
                                                        std::nullopt, false, OfferStock::inStock);
        UpgradeStoreCard card(StoreSearchResult(QStringLiteral("KaBuM"), QString(), {offer}, std::nullopt, {}), offer,
                              UpgradesTimings::none());
        buttonWithText(&card, QStringLiteral("VER OFERTA"))->click();
    }
    EXPECT_TRUE(opener.protocolLinks.isEmpty());

    UpgradeStoreCard empty(StoreSearchResult(QStringLiteral("Pichau"), QStringLiteral("https://www.pichau.com.br/search?q=x"),
                                             {}, std::nullopt, {}),
                           nullptr, UpgradesTimings::none());
    EXPECT_TRUE(showsText(&empty, QStringLiteral("Consulta indisponível")));
    buttonWithText(&empty, QStringLiteral("ABRIR BUSCA"))->click();
    ASSERT_EQ(opener.protocolLinks.size(), 1);
    EXPECT_EQ(opener.protocolLinks[0].toString(), QStringLiteral("https://www.pichau.com.br/search?q=x"));

    EXPECT_EQ(storeMarkStyle(QStringLiteral("Magazine Luiza")).label, QStringLiteral("magalu"));
    EXPECT_EQ(storeMarkStyle(QStringLiteral("Loja Nova")).label, QStringLiteral("MERCADO LIVRE"));
}

TEST(UpgradeStoreCards, AVariantIsMarkedAndNeverTheBest) {
    VynTheme::dark().apply(*qApp);
    auto variant = std::make_shared<const StoreOffer>(QStringLiteral("KaBuM"), QStringLiteral("x"), 100,
                                                      QStringLiteral("https://www.kabum.com.br/p"), std::nullopt, true,
                                                      OfferStock::inStock);
    auto exact = std::make_shared<const StoreOffer>(QStringLiteral("Pichau"), QStringLiteral("y"), 120,
                                                    QStringLiteral("https://www.pichau.com.br/p"), std::nullopt, false,
                                                    OfferStock::inStock);
    UpgradeStoreCard card(StoreSearchResult(QStringLiteral("KaBuM"), QString(), {variant}, std::nullopt, {}), exact,
                          UpgradesTimings::none());
    EXPECT_FALSE(card.isBest());
    EXPECT_EQ(card.findChild<QWidget *>(QStringLiteral("best-offer-award")), nullptr);
}

// Store searches held until the test opens the gate, counted as they are asked.
class SearchGate : public QObject {
    Q_OBJECT
public:
    int asked = 0;

    void open() {
        open_ = true;
        Q_EMIT opened();
    }

    UpgradeStoreSearch wrap(UpgradeStoreSearch inner) {
        return [this, inner = std::move(inner)](QString query) { return held(this, inner, std::move(query)); };
    }

Q_SIGNALS:
    void opened();

private:
    static QCoro::Task<QList<StoreSearchResult>> held(SearchGate *gate, UpgradeStoreSearch inner, QString query) {
        ++gate->asked;
        if (!gate->open_)
            co_await qCoro(gate, &SearchGate::opened);
        co_return co_await inner(std::move(query));
    }

    bool open_ = false;
};

// The page over a controller of the test's own that scans the default sample machine.
class UpgradesPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        VynTheme::dark().apply(*qApp);
        controller_ = std::make_unique<HardwareInventoryController>(
            []() -> QCoro::Task<HardwareInventory> { co_return defaultMachine(); },
            [](const HardwareInventory &pc) { return UpgradeRecommendationService().evaluate(pc); },
            [](HardwareInventory) -> QCoro::Task<LuaAnalysis> { co_return LuaAnalysis{}; });
        stores_.delay = 20ms;
    }

    UpgradesPage &page(bool active = false, UpgradeStoreSearch search = {}) {
        UpgradesPageSeams seams;
        seams.inventory = controller_.get();
        seams.search = search ? std::move(search) : stores_.function();
        seams.timings = UpgradesTimings::none();
        page_ = std::make_unique<UpgradesPage>(active, seams);
        page_->resize(1380, 900);
        page_->show();
        QCoreApplication::processEvents();
        return *page_;
    }

    void scan() {
        test::runTask(controller_->scan(), 10s);
        QCoreApplication::processEvents();
    }

    bool waitIdle() {
        return QTest::qWaitFor([this] { return !page_->isSearching() && stores_.inFlight == 0; }, 5000);
    }

    test::ScriptedStoreSearch stores_;
    std::unique_ptr<HardwareInventoryController> controller_;
    std::unique_ptr<UpgradesPage> page_;
};

TEST_F(UpgradesPageTest, WithoutAnInventoryShowsOnlyTheWaitingPanel) {
    UpgradesPage &shown = page(true);
    EXPECT_TRUE(showsText(&shown, QStringLiteral("Analise o PC antes de comprar.")));
    EXPECT_TRUE(showsText(&shown, QStringLiteral("Nenhuma configuração analisada")));
    EXPECT_EQ(shown.findChild<QWidget *>(QStringLiteral("build-pc-upgrade-plan")), nullptr);
    shown.setActive(false);
    shown.setActive(true);
    QTest::qWait(30);
    EXPECT_TRUE(stores_.searched.isEmpty());
}

TEST_F(UpgradesPageTest, ReturningToThePageSearchesTheTopVisiblePart) {
    UpgradesPage &shown = page(false);
    scan();
    ASSERT_FALSE(shown.orderedRecommendations().isEmpty());
    EXPECT_TRUE(showsText(&shown, QStringLiteral("Suas peças. O próximo passo. O melhor preço.")));
    EXPECT_NE(shown.findChild<QWidget *>(QStringLiteral("open-priority-upgrade")), nullptr);
    EXPECT_TRUE(stores_.searched.isEmpty()); // nothing is searched while the page is not on show

    shown.setActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.isSearching(); }, 2000));
    EXPECT_EQ(shown.selected(), shown.orderedRecommendations().first());
    ASSERT_TRUE(waitIdle());
    const int searches = static_cast<int>(stores_.searched.size());
    EXPECT_GT(searches, 0);
    EXPECT_FALSE(shown.searches().isEmpty());
    EXPECT_NE(shown.message(), UpgradeCandidateService::searchingMessage());

    // A second return searches the same part again with its budget.
    shown.setActive(false);
    shown.setActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stores_.searched.size() > searches; }, 2000));
    ASSERT_TRUE(waitIdle());
}

TEST_F(UpgradesPageTest, ComingBackWhileTheSearchRunsStartsNoSecondOneAndKeepsItsResult) {
    SearchGate gate;
    UpgradesPage &shown = page(true, gate.wrap(stores_.function()));
    scan();
    const RecommendationRef top = shown.orderedRecommendations().first();
    shown.openRecommendation(top);
    ASSERT_TRUE(shown.isSearching());
    const int asked = gate.asked;
    EXPECT_GT(asked, 0);
    shown.setActive(false);
    EXPECT_TRUE(shown.isSearching()); // the page lives on behind the other destination
    shown.setActive(true);
    QCoreApplication::processEvents(); // the search scheduled for the return
    EXPECT_EQ(gate.asked, asked);
    EXPECT_TRUE(shown.isSearching());
    gate.open();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(gate.asked, asked);
    EXPECT_EQ(shown.selected(), top);
    EXPECT_FALSE(shown.searches().isEmpty());
    EXPECT_NE(shown.message(), UpgradeCandidateService::searchingMessage());
}

TEST_F(UpgradesPageTest, ASearchAndAPlanEndingBehindAnotherDestinationAreShown) {
    stores_.prices.insert(QStringLiteral("Memória RAM DDR4 32GB"), 489.9);
    UpgradesPage &shown = page(true);
    scan();
    shown.openRecommendation(shown.orderedRecommendations().first());
    shown.buildPlan();
    ASSERT_TRUE(shown.isSearching());
    ASSERT_TRUE(shown.isPlanning());
    shown.setActive(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isSearching() && !shown.isPlanning(); }, 5000));
    EXPECT_FALSE(shown.searches().isEmpty());
    EXPECT_NE(shown.message(), UpgradeCandidateService::searchingMessage());
    EXPECT_FALSE(shown.planItems().isEmpty());
    EXPECT_FALSE(shown.planMessage().has_value());
    ASSERT_TRUE(waitIdle());
}

TEST_F(UpgradesPageTest, AResultArrivingAfterThePageIsGoneTouchesNothing) {
    UpgradesPage &shown = page(true);
    scan();
    shown.openRecommendation(shown.orderedRecommendations().first());
    shown.buildPlan();
    ASSERT_TRUE(shown.isSearching());
    page_.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stores_.inFlight == 0; }, 5000));
    QCoreApplication::processEvents();
}

TEST_F(UpgradesPageTest, OneSearchAtATime) {
    UpgradesPage &shown = page(true);
    scan();
    const QList<RecommendationRef> ordered = shown.orderedRecommendations();
    ASSERT_GE(ordered.size(), 2);
    shown.openRecommendation(ordered[0]);
    const int started = static_cast<int>(stores_.searched.size());
    shown.openRecommendation(ordered[1]);
    EXPECT_EQ(stores_.searched.size(), started);
    EXPECT_EQ(shown.selected(), ordered[0]);
    ASSERT_TRUE(waitIdle());
}

TEST_F(UpgradesPageTest, HidingTheOpenPartClosesTheDealAndRestoreBringsTheCardsBack) {
    UpgradesPage &shown = page(true);
    scan();
    const RecommendationRef top = shown.orderedRecommendations().first();
    shown.openRecommendation(top);
    ASSERT_TRUE(waitIdle());
    test::settle();
    QAbstractButton *remove = shown.findChild<QAbstractButton *>(QStringLiteral("remove-") + top->category);
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_EQ(shown.selected(), nullptr);
    EXPECT_TRUE(showsText(&shown, QStringLiteral("Escolha uma peça acima para ver o upgrade e as ofertas.")));
    for (const QString &category : {QStringLiteral("Placa-mãe"), QStringLiteral("Armazenamento")}) {
        test::settle();
        if (QAbstractButton *button = shown.findChild<QAbstractButton *>(QStringLiteral("remove-") + category))
            button->click();
    }
    QPushButton *restore = buttonWithText<QPushButton>(
        &shown, QStringLiteral("RESTAURAR ") + QString::number(shown.hiddenCategories().size()) + QStringLiteral(" PEÇA(S)"));
    ASSERT_NE(restore, nullptr);
    restore->click();
    test::settle();
    EXPECT_EQ(shown.findChildren<UpgradePartCard *>().size(), 5);
}

TEST_F(UpgradesPageTest, TheSameStrategySearchesTheOpenPartAgain) {
    UpgradesPage &shown = page(true);
    scan();
    shown.openRecommendation(shown.orderedRecommendations().first());
    ASSERT_TRUE(waitIdle());
    const int before = static_cast<int>(stores_.searched.size());
    QPushButton *chip = buttonWithText<QPushButton>(&shown, upgrade_strategy::value());
    ASSERT_NE(chip, nullptr);
    chip->click();
    EXPECT_GT(stores_.searched.size(), before);
    ASSERT_TRUE(waitIdle());
}

} // namespace
} // namespace vyn

namespace vyn {
namespace {

// Pictures of the page for a look by eye: set VYN_UPGRADES_SHOTS to a folder to write them.
TEST_F(UpgradesPageTest, ScreenshotsWhenAsked) {
    const QString folder = qEnvironmentVariable("VYN_UPGRADES_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "VYN_UPGRADES_SHOTS not set";
    stores_.prices.insert(QStringLiteral("Memória RAM DDR4 32GB"), 489.9);
    stores_.prices.insert(QStringLiteral("Ryzen 7 5700X"), 1049.9);
    stores_.prices.insert(QStringLiteral("Ryzen 7 5700X3D"), 1399.0);
    stores_.prices.insert(QStringLiteral("SSD NVMe 1TB"), 379.9);
    stores_.prices.insert(QStringLiteral("RTX 4060"), 1899.0);
    UpgradesPage &shown = page(false);
    scan();
    shown.setActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.isSearching(); }, 2000));
    ASSERT_TRUE(waitIdle());
    shown.buildPlan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isPlanning(); }, 5000));
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1024, 700)}) {
        shown.resize(size);
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
        auto *scroll = shown.findChild<QScrollArea *>();
        QWidget *content = scroll->widget();
        content->grab().save(folder + QStringLiteral("/upgrades-%1x%2-full.png").arg(size.width()).arg(size.height()));
        shown.grab().save(folder + QStringLiteral("/upgrades-%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

} // namespace
} // namespace vyn

#include "upgrades_page_test.moc"
