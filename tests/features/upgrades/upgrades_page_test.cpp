// The upgrades screen against a scripted six-store search and the default sample machine: the slider's
// mapping, the part cards' texts and brands, the page's searches (on return, kept while another destination
// is shown, dropped when the page is gone, one at a time), hiding and restoring cards, the deal's verdicts and
// the store cards' links.

#include "features/upgrades/upgrades_page.h"

#include "../../services/store/scripted_store_search.h"
#include "controllers/hardware_inventory_controller.h"
#include "features/feature_test_helpers.h"
#include "features/sample_machine.h"
#include "features/upgrades/upgrade_deal_panel.h"
#include "features/upgrades/upgrade_explanation.h"
#include "features/upgrades/upgrade_price_summary.h"
#include "features/upgrades/upgrade_priority_banner.h"
#include "features/upgrades/upgrade_safety_panel.h"
#include "features/upgrades/upgrade_store_cards.h"
#include "services/analysis/upgrade_recommendation_service.h"
#include "services/store/budget_offer_service.h"
#include "services/store/money_text.h"
#include "support/recording_link_opener.h"
#include "support/run_task.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_panel.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace vyn {
namespace {

using namespace std::chrono_literals;
using test::buttonWithText;
using test::showsText;

using test::defaultMachine;

// Builds a bare recommendation with only its category, title and planned price range; every other
// field stays at its default, so a test that needs a reason or a benefit sets them afterwards.
UpgradeRecommendation recommendation(const QString &category, const QString &title, int minPrice, int maxPrice) {
    UpgradeRecommendation r;
    r.category = category;
    r.title = title;
    r.minPrice = minPrice;
    r.maxPrice = maxPrice;
    return r;
}

// positionOf and budgetAt are checked as free functions, without a slider widget.
TEST(UpgradeBudgetSlider, MapsBudgetsToPositionsAndSnapsMovesToSteps) {
    struct Case {
        double budget;
        int position;
    };
    // Budget to position rounds to a whole real and clamps into 300–10000: 1500.5 gives 1501, 200
    // is raised to 300, 12000 is cut to 10000, and 1800, already a step, is kept.
    for (const Case &c : {Case{300, 300}, Case{10000, 10000}, Case{1500.5, 1501}, Case{200, 300}, Case{12000, 10000},
                          Case{1800, 1800}})
        EXPECT_EQ(budget_slider::positionOf(c.budget), c.position) << c.budget;
    struct Move {
        int position;
        double budget;
    };
    // Position to budget clamps first and then snaps to the nearest step of 100: 1501 and 1549
    // both give 1500, 1560 gives 1600, and -5 and 99999 fall to the ends 300 and 10000.
    for (const Move &m : {Move{300, 300}, Move{10000, 10000}, Move{1501, 1500}, Move{1560, 1600}, Move{-5, 300},
                          Move{99999, 10000}, Move{1549, 1500}})
        EXPECT_DOUBLE_EQ(budget_slider::budgetAt(m.position), m.budget) << m.position;
}

// The slider keeps the exact budget it was built with, even though its integer value shows the
// rounded position.
TEST(UpgradeBudgetSlider, ABudgetBetweenStepsKeepsItsValueUntilMoved) {
    BudgetSlider slider(1500.5);
    EXPECT_DOUBLE_EQ(slider.budget(), 1500.5);
    // The slider's value is the budget in reais, between the steps 1,500 and 1,600.
    EXPECT_EQ(slider.minimum(), 300);
    EXPECT_EQ(slider.maximum(), 10000);
    EXPECT_EQ(slider.singleStep(), 100);
    // (10000 − 300) / 100 = 97 whole steps between the ends of the range.
    EXPECT_EQ((slider.maximum() - slider.minimum()) / slider.singleStep(), 97);
    EXPECT_EQ(slider.value(), 1501);
    double committed = 0;
    QObject::connect(&slider, &BudgetSlider::budgetCommitted, [&](double value) { committed = value; });
    // A single step adds 100 to the value 1501, giving 1601; budgetAt snaps that to 1600, which
    // becomes the budget and is also emitted as committed.
    slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_DOUBLE_EQ(slider.budget(), 1600);
    EXPECT_DOUBLE_EQ(committed, 1600);
}

// Only the memory, the processor name and the system drive are filled. Every other field stays
// empty or zero, which shows the fallback text of each card.
TEST(UpgradePartCards, FillTheFiveCardsFromTheInventory) {
    HardwareInventory pc;
    // 17179869184 is 16 × 1073741824 bytes, shown as "16 GB" on the memory card.
    pc.memoryTotalBytes = 17179869184;
    pc.memoryModules = 2;
    pc.memorySlotsTotal = 4;
    pc.memoryType = QStringLiteral("DDR4");
    pc.memorySpeedMhz = 3200;
    pc.cpuName = QStringLiteral("AMD Ryzen 5 3600");
    pc.systemDrive = QStringLiteral("C:");
    // 512 × 1073741824 bytes is shown as "512 GB" followed by the drive letter.
    pc.systemDriveTotalBytes = 512LL * 1073741824;
    QList<PcPart> parts = pcParts(pc, {});
    ASSERT_EQ(parts.size(), 5);
    // Cores, threads and socket were never set, so the processor card shows zeros and an unread
    // socket.
    EXPECT_EQ(parts[0].detail, QStringLiteral("0 núcleos · 0 threads · socket não lido"));
    EXPECT_EQ(parts[2].title, QStringLiteral("16 GB · 2/4 slot(s)"));
    EXPECT_EQ(parts[2].detail, QStringLiteral("DDR4 · 3200 MHz"));
    // Without disk names the storage card falls back to "Não identificado", but its brand label is
    // still "SSD".
    EXPECT_EQ(parts[3].title, QStringLiteral("Não identificado"));
    EXPECT_EQ(parts[3].detail, QStringLiteral("512 GB no C:"));
    EXPECT_EQ(parts[3].brand, QStringLiteral("SSD"));
    EXPECT_EQ(parts[4].title, QStringLiteral("Não identificada"));
    EXPECT_EQ(parts[4].detail, QStringLiteral("BIOS não lida"));
    // A slot total of zero drops the "/total" part and keeps only the count of modules.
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
        // Each name maps to a brand label and each label to a picture path. An unknown maker gets
        // "OUTRA", and a known label may still have no picture, as the "MSI" case shows.
        EXPECT_EQ(partBrand(QString::fromUtf8(c.name)), QString::fromUtf8(c.brand)) << c.name;
        EXPECT_EQ(brandAsset(QString::fromUtf8(c.brand)), QString::fromUtf8(c.asset)) << c.name;
        // Only non-empty paths are looked up in the Qt resource system under ":/".
        if (*c.asset) {
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + QString::fromUtf8(c.asset))) << c.asset;
        }
    }
}

// The verdicts follow these cases. A price at or below both the budget and the planned maximum is
// highlighted as an interesting offer, including a price equal to the budget. A price within
// budget but above the maximum is only "within the budget". A price 50 over the budget gets the
// "up to R$ 100 above" badge.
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
        // The scripted search builds store results that carry the given price for the query.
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
    // A single in-stock offer at 2300 against a budget of 1800 gives a shortfall of 500, which the
    // summary's gap texts report.
    inputs.lowestOffer = std::make_shared<const StoreOffer>(QStringLiteral("KaBuM"), QStringLiteral("x"), 2300,
                                                            QString(), std::nullopt, false, OfferStock::inStock);
    UpgradePriceSummary summary(inputs, UpgradesTimings::none());
    EXPECT_TRUE(showsText(&summary, QStringLiteral("ORÇAMENTO INSUFICIENTE")));
    EXPECT_TRUE(showsText(&summary, QStringLiteral("Este upgrade começa em R$ 2.300,00")));
    EXPECT_TRUE(showsText(&summary, QStringLiteral("Orçamento atual R$ 1.800,00 · faltam R$ 500,00")));
    // The gap bar's fill is the budget over the lowest price, here 1800 / 2300 ≈ 0.78.
    EXPECT_DOUBLE_EQ(UpgradeBudgetGapCard::fillOf(1800, 2300), 1800.0 / 2300.0);
    double adjusted = 0;
    QObject::connect(&summary, &UpgradePriceSummary::budgetAdjusted, [&](double value) { adjusted = value; });
    // The adjust button's label carries the lowest price, and clicking it emits that same price as
    // the new budget.
    QPushButton *adjust = buttonWithText<QPushButton>(&summary, QStringLiteral("AJUSTAR ORÇAMENTO PARA R$ 2.300,00"));
    ASSERT_NE(adjust, nullptr);
    adjust->click();
    EXPECT_DOUBLE_EQ(adjusted, 2300);

    // Nothing read and the budget below the planned minimum: still short, against the minimum.
    inputs.lowestOffer = nullptr;
    // With no offer read, the shortfall is measured against the planned minimum: 900 is below
    // 1000, so the budget is short.
    inputs.budget = 900;
    EXPECT_TRUE(UpgradePriceSummary::isShort(inputs));
    inputs.budget = 1200;
    // At 1200 there is still no price to show, so the summary says the price was not read and
    // shows the planned range instead.
    UpgradePriceSummary unread(inputs, UpgradesTimings::none());
    EXPECT_TRUE(showsText(&unread, QStringLiteral("PREÇO NÃO LIDO")));
    EXPECT_TRUE(showsText(&unread, QStringLiteral("Faixa planejada: R$ 1.000,00–R$ 2.000,00")));
}

TEST(UpgradeDeal, CaptionsShowTheirTextsAsWritten) {
    VynTheme::dark().apply(*qApp);
    UpgradeRecommendation memory = recommendation(QStringLiteral("Memória RAM"), QStringLiteral("32 GB DDR4"), 400, 600);
    memory.reason = QStringLiteral("Pouca memória para jogos atuais.");
    memory.benefit = QStringLiteral("Menos travadas");
    // The explanation gets a sentence about the manual choice, a compatibility note and a flag.
    // The test only checks that its two section titles are shown.
    UpgradeExplanation explanation(memory, QStringLiteral("Opção escolhida manualmente entre os resultados pesquisados."),
                                   QStringLiteral("Confirme DDR4."), true, UpgradesTimings::none());
    EXPECT_TRUE(showsText(&explanation, QStringLiteral("Escolha dinâmica")));
    EXPECT_TRUE(showsText(&explanation, QStringLiteral("Compatibilidade")));
    UpgradePriorityBanner banner(memory);
    EXPECT_TRUE(showsText(&banner, QStringLiteral("Memória RAM")));
}

TEST(UpgradeDeal, CompatibilityBadgesAndOptionLabelsFollowTheReport) {
    // Builds a one-line report whose only check is "Socket", at the level under test.
    const auto report = [](CompatibilityLevel level) {
        return CompatibilityReport{{{QStringLiteral("Socket"), QStringLiteral("detalhe"), level}}};
    };
    struct Case {
        const char *category;
        std::optional<CompatibilityLevel> level;
        const char *badge; // nullptr: no badge
        QRgb badgeColor;
        const char *option;
        QRgb optionColor;
    };
    // The badge depends on the category as well as the level: a blocked processor and a blocked
    // board get the same text, but a warning reads differently for each. A graphics card with an
    // unknown level still gets the socket badge. Storage with no report gets no badge at all,
    // while its option label falls back to the muted "verify the platform".
    for (const Case &c : {
             Case{"Processador", CompatibilityLevel::blocked, "NÃO COMPATÍVEL COM SUA PLACA-MÃE", VynTheme::error,
                  "NÃO COMPATÍVEL", VynTheme::error},
             Case{"Placa-mãe", CompatibilityLevel::warning, "PLATAFORMA PAREADA · CONFIRME BIOS/RAM", VynTheme::warning,
                  "CONFIRME BIOS/RAM", VynTheme::warning},
             Case{"Placa-mãe", CompatibilityLevel::blocked, "NÃO COMPATÍVEL COM SUA PLACA-MÃE", VynTheme::error,
                  "NÃO COMPATÍVEL", VynTheme::error},
             Case{"Processador", CompatibilityLevel::compatible, "COMPATÍVEL COM A PLACA-MÃE", VynTheme::success,
                  "COMPATÍVEL", VynTheme::success},
             Case{"Processador", CompatibilityLevel::warning, "SOCKET OK · CONFIRME BIOS", VynTheme::warning,
                  "CONFIRME BIOS/RAM", VynTheme::warning},
             Case{"Placa de vídeo", CompatibilityLevel::unknown, "SOCKET OK · CONFIRME BIOS", VynTheme::warning,
                  "VERIFIQUE A PLATAFORMA", VynTheme::mutedText},
             Case{"Armazenamento", std::nullopt, nullptr, 0, "VERIFIQUE A PLATAFORMA", VynTheme::mutedText},
         }) {
        UpgradeDealInputs inputs;
        inputs.recommendation = recommendation(QString::fromUtf8(c.category), QStringLiteral("x"), 100, 200);
        if (c.level)
            inputs.compatibility = report(*c.level);
        // The badge is optional, and its presence must match whether the case names one.
        const std::optional<DealBadge> badge = UpgradeDealPanel::compatibilityBadge(inputs);
        ASSERT_EQ(badge.has_value(), c.badge != nullptr) << c.category;
        if (badge) {
            EXPECT_EQ(badge->label, QString::fromUtf8(c.badge)) << c.category;
            EXPECT_EQ(badge->color, c.badgeColor) << c.badge;
        }
        // The option label is worked out from the report alone, without the category, so the same
        // level always gives the same label.
        const DealBadge option = UpgradeDealPanel::optionLabel(inputs.compatibility);
        EXPECT_EQ(option.label, QString::fromUtf8(c.option)) << c.category;
        EXPECT_EQ(option.color, c.optionColor) << c.option;
    }
}

TEST(UpgradeDeal, OtherSearchedOptionsOnlyWithMoreThanOneCandidate) {
    VynTheme::dark().apply(*qApp);
    UpgradeDealInputs inputs;
    inputs.recommendation = recommendation(QStringLiteral("Processador"), QStringLiteral("Ryzen 7 5700X"), 1000, 1500);
    inputs.query = QStringLiteral("Ryzen 7 5700X");
    inputs.budget = 1200;
    const auto search = [](const QString &query, int tier, std::optional<double> price) {
        // Each search pairs one candidate, whose third field is the tier given here, with the
        // scripted results for its query at the given price; a missing price gives results with
        // nothing priced.
        return CandidateSearch{UpgradeCandidate{query, 1, tier, std::nullopt},
                               test::ScriptedStoreSearch::resultsFor(query, price)};
    };
    // With a single searched candidate the panel offers no alternatives at all.
    inputs.searches = {search(QStringLiteral("Ryzen 7 5700X"), 0, 1100)};
    // The offers on show are the first search's results, which is why that candidate's option is
    // the selected one below.
    inputs.offers = inputs.searches.first().results;
    {
        UpgradeDealPanel single(inputs, UpgradesTimings::none());
        EXPECT_FALSE(showsText(&single, QStringLiteral("OUTRAS OPÇÕES PESQUISADAS")));
        EXPECT_TRUE(single.findChildren<QWidget *>(QRegularExpression(QStringLiteral("^candidate-option-"))).isEmpty());
    }
    // A second candidate: both are offered, the one on show selected; the dear one shows its minimum, an
    // unpriced one says so.
    inputs.searches.append(search(QStringLiteral("Ryzen 7 5700X3D"), 1, 1900));
    // A third candidate with no price checks the "price not read" text on its option.
    inputs.searches.append(search(QStringLiteral("Ryzen 5 7500F"), 2, std::nullopt));
    UpgradeDealPanel several(inputs, UpgradesTimings::none());
    EXPECT_TRUE(showsText(&several, QStringLiteral("OUTRAS OPÇÕES PESQUISADAS")));
    auto *shown = several.findChild<QWidget *>(QStringLiteral("candidate-option-Ryzen 7 5700X"));
    auto *dear = several.findChild<QWidget *>(QStringLiteral("candidate-option-Ryzen 7 5700X3D"));
    auto *unpriced = several.findChild<QWidget *>(QStringLiteral("candidate-option-Ryzen 5 7500F"));
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(dear, nullptr);
    ASSERT_NE(unpriced, nullptr);
    // The option whose search supplies the offers on show is the selected one; the others are not.
    EXPECT_TRUE(shown->property("selected").toBool());
    EXPECT_FALSE(dear->property("selected").toBool());
    EXPECT_TRUE(showsText(shown, QStringLiteral("R$ 1.100,00")));
    EXPECT_TRUE(showsText(dear, QStringLiteral("Mínimo R$ 1.900,00")));
    EXPECT_TRUE(showsText(unpriced, QStringLiteral("Preço não lido")));
    int picked = -1;
    // candidateSelected carries the index into inputs.searches, so the dear candidate, appended
    // second, reports 1.
    QObject::connect(&several, &UpgradeDealPanel::candidateSelected, [&](int index) { picked = index; });
    // The panel has to be shown for the mouse click to reach the option widget.
    several.show();
    QTest::mouseClick(dear, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(picked, 1);
}

TEST(UpgradePartCards, APartWithoutARecommendationHasNoPriceSliderNorTap) {
    VynTheme::dark().apply(*qApp);
    HardwareInventory pc;
    pc.cpuName = QStringLiteral("AMD Ryzen 5 5600");
    // The first disk name becomes the storage card's title. Even with "SATA" in its name, the
    // brand label stays "SSD".
    pc.diskNames = {QStringLiteral("Disco SATA 1"), QStringLiteral("Disco 2")};
    pc.systemDrive = QStringLiteral("D:");
    // 256 × 1073741824 bytes is shown as "256 GB no D:".
    pc.systemDriveTotalBytes = 256LL * 1073741824;
    auto board = std::make_shared<const UpgradeRecommendation>(
        recommendation(QStringLiteral("Placa-mãe"), QStringLiteral("B550M"), 500, 900));
    // pcParts attaches each recommendation to the card of its category.
    const QList<PcPart> parts = pcParts(pc, {board});
    EXPECT_EQ(parts[3].title, QStringLiteral("Disco SATA 1"));
    EXPECT_EQ(parts[3].detail, QStringLiteral("256 GB no D:"));
    EXPECT_EQ(parts[3].brand, QStringLiteral("SSD"));
    // The motherboard card holds the same shared recommendation object, compared by pointer rather
    // than by value.
    ASSERT_EQ(parts[4].recommendation, board);

    // The processor card, with no recommendation, and the motherboard card, with one, are each
    // checked against the same expectations.
    for (const bool withRecommendation : {false, true}) {
        const PcPart &part = withRecommendation ? parts[4] : parts[0];
        const std::optional<double> budget = withRecommendation ? std::optional<double>(700) : std::nullopt;
        // A found price of 650 is shown as "found now" only on the card that has a recommendation.
        // Because a found price is given, neither card shows the estimated 500–900 range.
        UpgradePartCard card(part, true, 650.0, std::nullopt, budget, UpgradesTimings::none());
        card.resize(360, 520);
        card.show();
        int opened = 0;
        QObject::connect(&card, &UpgradePartCard::openRequested, [&] { ++opened; });
        EXPECT_EQ(card.isSelected(), withRecommendation);
        EXPECT_EQ(card.slider() != nullptr, withRecommendation);
        EXPECT_EQ(showsText(&card, QStringLiteral("ENCONTRADO AGORA · R$ 650,00")), withRecommendation);
        EXPECT_FALSE(showsText(&card, QStringLiteral("ESTIMADO · R$ 500,00–R$ 900,00")));
        auto *noPriority = buttonWithText<QPushButton>(&card, QStringLiteral("SEM PRIORIDADE"));
        EXPECT_EQ(noPriority != nullptr, !withRecommendation);
        if (noPriority) {
            EXPECT_FALSE(noPriority->isEnabled());
        }
        // The click lands inside the card's panel, and only a card with a recommendation emits
        // openRequested.
        QTest::mouseClick(card.findChild<VynPanel *>(), Qt::LeftButton, {}, QPoint(8, 200));
        EXPECT_EQ(opened, withRecommendation ? 1 : 0);
        auto *upgrade = card.findChild<QPushButton *>(QStringLiteral("upgrade-") + part.category);
        EXPECT_EQ(upgrade != nullptr, withRecommendation);
    }
}

TEST(UpgradeStoreCards, AStoreAboveTheLimitShowsTheFiltersSentenceAndOpensItsSearch) {
    VynTheme::dark().apply(*qApp);
    test::RecordingLinkOpener opener;
    // The card reads back the links it opened from opener.protocolLinks.
    auto dear = std::make_shared<const StoreOffer>(QStringLiteral("Terabyte"), QStringLiteral("x"), 2000,
                                                   QStringLiteral("https://www.terabyteshop.com.br/produto/1"),
                                                   std::nullopt, false, OfferStock::inStock);
    const StoreSearchResult result(QStringLiteral("Terabyte"), QStringLiteral("https://www.terabyteshop.com.br/busca?str=x"),
                                   {dear}, std::nullopt, {});
    // With a limit of 1000, the filter keeps the store's result even though its only offer costs
    // 2000. The card then explains that every offer is above the limit and does not show the
    // price.
    const QList<StoreSearchResult> filtered = BudgetOfferService().filter({result}, 1000);
    ASSERT_EQ(filtered.size(), 1);
    UpgradeStoreCard card(filtered[0], nullptr, UpgradesTimings::none());
    EXPECT_TRUE(showsText(&card, QStringLiteral("Há ofertas nesta loja, mas todas estão acima do limite atual.")));
    EXPECT_FALSE(showsText(&card, QStringLiteral("R$ 2.000,00")));
    // Opening the search uses the result's own search address, not the offer's product address.
    buttonWithText(&card, QStringLiteral("ABRIR BUSCA"))->click();
    ASSERT_EQ(opener.protocolLinks.size(), 1);
    EXPECT_EQ(opener.protocolLinks[0].toString(), QStringLiteral("https://www.terabyteshop.com.br/busca?str=x"));
}

// The colour a tile of `widget` shows at `point`, drawn over a pure blue ground.
QColor tileInkAt(QWidget *tile, QPoint point) {
    // Paints the tile onto a plain blue ground, so any pixel the tile leaves unpainted reads back
    // as pure blue.
    QWidget ground;
    ground.setAutoFillBackground(true);
    QPalette palette = ground.palette();
    palette.setColor(QPalette::Window, Qt::blue);
    ground.setPalette(palette);
    // The tile's parent and geometry are saved so that they can be restored after the grab.
    QWidget *parent = tile->parentWidget();
    const QRect was = tile->geometry();
    tile->setParent(&ground);
    tile->move(0, 0);
    ground.resize(tile->size());
    // The grab renders the ground together with the tile moved to its origin, so the point is
    // taken in the tile's own coordinates.
    const QColor ink = ground.grab().toImage().pixelColor(point);
    // Putting the tile back keeps the card's layout as it was for the next probe.
    tile->setParent(parent);
    tile->setGeometry(was);
    return ink;
}

TEST(UpgradeIconBoxes, TheCardBoxHasSmallCornersAndABorderAndTheGapBadgeIsRound) {
    VynTheme::dark().apply(*qApp);
    PcPart part;
    part.category = QStringLiteral("Processador");
    part.icon = QStringLiteral("developer_board_outlined");
    part.accent = 0xFFE29A45;
    UpgradePartCard card(part, false, std::nullopt, std::nullopt, std::nullopt, UpgradesTimings::none());
    // The icon box is found by its object name inside the card.
    QWidget *box = card.findChild<QWidget *>(QStringLiteral("part-icon-box"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), QSize(38, 38));
    // A corner radius of 5 fills the point 2,2 that a larger radius leaves out; the top edge is the border.
    EXPECT_NE(tileInkAt(box, {2, 2}), QColor(Qt::blue));
    // The midpoint of the top edge lies on the border, while the centre lies on the fill.
    const QColor edge = tileInkAt(box, {19, 0});
    const QColor inside = tileInkAt(box, {19, 19});
    EXPECT_GT(edge.red(), inside.red()) << "the border is the accent at 52 %, the fill at 18 %";

    // A gap card for a budget of 1000 against a price of 2000 only needs to exist here for its
    // badge to be probed.
    UpgradeBudgetGapCard gap(1000, 2000, UpgradesTimings::none());
    QWidget *badge = gap.findChild<QWidget *>(QStringLiteral("budget-gap-badge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->size(), QSize(38, 38));
    // On a 38 × 38 circle, (3,3) lies outside the round edge, while (1,19) on the left edge's
    // midline lies inside it.
    EXPECT_EQ(tileInkAt(badge, {3, 3}), QColor(Qt::blue)) << "a round badge leaves its corners out";
    EXPECT_NE(tileInkAt(badge, {1, 19}), QColor(Qt::blue));
}

TEST(UpgradeStoreCards, OpenOnlyTrustedStoreLinks) {
    VynTheme::dark().apply(*qApp);
    test::RecordingLinkOpener opener;
    // The refused links use plain http, carry user info, name an explicit port, or use a host that
    // only begins with the store's domain.
    const QStringList refused{QStringLiteral("http://www.kabum.com.br/produto/1"),
                              QStringLiteral("https://user@www.kabum.com.br/produto/1"),
                              QStringLiteral("https://www.kabum.com.br:8443/produto/1"),
                              QStringLiteral("https://kabum.com.br.evil.example/produto/1")};
    // One card is built per refused link, and its offer button is clicked; the opener must record
    // none of these.
    for (const QString &link : refused) {
        auto offer = std::make_shared<const StoreOffer>(QStringLiteral("KaBuM"), QStringLiteral("x"), 100, link,
                                                        std::nullopt, false, OfferStock::inStock);
        UpgradeStoreCard card(StoreSearchResult(QStringLiteral("KaBuM"), QString(), {offer}, std::nullopt, {}), offer,
                              UpgradesTimings::none());
        buttonWithText(&card, QStringLiteral("VER OFERTA"))->click();
    }
    EXPECT_TRUE(opener.protocolLinks.isEmpty());

    // A result with no offers and no best offer shows that the query is unavailable, but its
    // search button still opens the result's search address.
    UpgradeStoreCard empty(StoreSearchResult(QStringLiteral("Pichau"), QStringLiteral("https://www.pichau.com.br/search?q=x"),
                                             {}, std::nullopt, {}),
                           nullptr, UpgradesTimings::none());
    EXPECT_TRUE(showsText(&empty, QStringLiteral("Consulta indisponível")));
    buttonWithText(&empty, QStringLiteral("ABRIR BUSCA"))->click();
    ASSERT_EQ(opener.protocolLinks.size(), 1);
    EXPECT_EQ(opener.protocolLinks[0].toString(), QStringLiteral("https://www.pichau.com.br/search?q=x"));

    // The mark style has its own label per store name, lowercase in this case.
    EXPECT_EQ(storeMarkStyle(QStringLiteral("Magazine Luiza")).label, QStringLiteral("magalu"));
    // The test expects a store name that is not listed to get the "MERCADO LIVRE" label.
    EXPECT_EQ(storeMarkStyle(QStringLiteral("Loja Nova")).label, QStringLiteral("MERCADO LIVRE"));
}

TEST(UpgradeStoreCards, AVariantIsMarkedAndNeverTheBest) {
    VynTheme::dark().apply(*qApp);
    // The sixth argument marks this offer as a variant. At 100 it is cheaper than the exact offer
    // at 120.
    auto variant = std::make_shared<const StoreOffer>(QStringLiteral("KaBuM"), QStringLiteral("x"), 100,
                                                      QStringLiteral("https://www.kabum.com.br/p"), std::nullopt, true,
                                                      OfferStock::inStock);
    auto exact = std::make_shared<const StoreOffer>(QStringLiteral("Pichau"), QStringLiteral("y"), 120,
                                                    QStringLiteral("https://www.pichau.com.br/p"), std::nullopt, false,
                                                    OfferStock::inStock);
    // The card's result holds only the variant, while the best offer passed in is the exact one
    // from another store, so the card is not the best and shows no award.
    UpgradeStoreCard card(StoreSearchResult(QStringLiteral("KaBuM"), QString(), {variant}, std::nullopt, {}), exact,
                          UpgradesTimings::none());
    EXPECT_FALSE(card.isBest());
    EXPECT_EQ(card.findChild<QWidget *>(QStringLiteral("best-offer-award")), nullptr);
}

// Store searches held until the test opens the gate, counted as they are asked.
class SearchGate : public QObject {
    Q_OBJECT
public:
    // Counted when each search is asked, before it waits, so tests can compare counts while the
    // gate is still shut.
    int asked = 0;

    // Sets the flag before emitting, so a search asked after this call skips the wait instead of
    // waiting for a signal that will not come again.
    void open() {
        open_ = true;
        Q_EMIT opened();
    }

    // Returns a search with the same signature as the inner one, which the page can take in place
    // of the scripted stores.
    UpgradeStoreSearch wrap(UpgradeStoreSearch inner) {
        // The wrapper captures this, and the held coroutines keep a raw pointer to the gate. The
        // tests that use a gate open it and let its searches finish before the gate goes out of
        // scope.
        return [this, inner = std::move(inner)](QString query) { return held(this, inner, std::move(query)); };
    }

Q_SIGNALS:
    void opened();

private:
    // Static, with the inner search and the query taken by value, so both are copied into the
    // coroutine frame and outlive the lambda that started it.
    static QCoro::Task<QList<StoreSearchResult>> held(SearchGate *gate, UpgradeStoreSearch inner, QString query) {
        ++gate->asked;
        // qCoro waits for the next emission of opened(), so a search asked after the gate is open
        // must not wait at all.
        if (!gate->open_)
            co_await qCoro(gate, &SearchGate::opened);
        // After the gate opens, the inner search's result, or its exception, passes through
        // unchanged.
        co_return co_await inner(std::move(query));
    }

    bool open_ = false;
};

// The page over a controller of the test's own that scans the default sample machine.
class UpgradesPageTest : public ::testing::Test {
protected:
    // The controller gets three functions: the scan, which returns machine_ and optionally waits
    // on scanGate_; the rules; and an analysis that yields an empty LuaAnalysis.
    void SetUp() override {
        VynTheme::dark().apply(*qApp);
        controller_ = std::make_unique<HardwareInventoryController>(
            [this]() -> QCoro::Task<HardwareInventory> {
                // scanGate_ is read each time a scan runs, so setting it after the first scan
                // makes only the later scans wait (see the header button test).
                if (scanGate_)
                    co_await qCoro(scanGate_.get(), &SearchGate::opened);
                co_return machine_;
            },
            [this](const HardwareInventory &pc) {
                // rules_ is read each time an inventory is evaluated, so a test can switch rules
                // between the pages it builds.
                return rules_ ? rules_(pc) : UpgradeRecommendationService().evaluate(pc);
            },
            [](HardwareInventory) -> QCoro::Task<LuaAnalysis> { co_return LuaAnalysis{}; });
        // Every scripted store answer is delayed by 20 ms.
        stores_.delay = 20ms;
    }

    // Each call replaces page_, destroying the previous page. The search defaults to the scripted
    // stores when none is passed.
    UpgradesPage &page(bool active = false, UpgradeStoreSearch search = {}) {
        UpgradesPageSeams seams;
        seams.inventory = controller_.get();
        // A test that passes a gated search still reaches the scripted stores through it.
        seams.search = search ? std::move(search) : stores_.function();
        seams.timings = UpgradesTimings::none();
        page_ = std::make_unique<UpgradesPage>(active, seams);
        page_->resize(1380, 900);
        page_->show();
        // One turn of the event loop lets the page lay itself out after show() before the test
        // inspects it.
        QCoreApplication::processEvents();
        return *page_;
    }

    // Runs the controller's scan to completion within 10 s, then lets the page react to the new
    // inventory.
    void scan() {
        test::runTask(controller_->scan(), 10s);
        QCoreApplication::processEvents();
    }

    // Idle means both that the page stopped searching and that no scripted store call is still
    // running. A result the page drops can still be in flight after the page is done.
    bool waitIdle() {
        return test::waitUntil([this] { return !page_->isSearching() && stores_.inFlight == 0; });
    }

    test::ScriptedStoreSearch stores_;
    HardwareInventory machine_ = defaultMachine();
    HardwareInventoryController::RecommendationRules rules_; // empty: the program's own rules
    std::unique_ptr<SearchGate> scanGate_;                   // set: scans wait until it opens
    std::unique_ptr<HardwareInventoryController> controller_;
    std::unique_ptr<UpgradesPage> page_;
};

// The page is active from the start, but with no scan yet it has nothing to search.
TEST_F(UpgradesPageTest, WithoutAnInventoryShowsOnlyTheWaitingPanel) {
    UpgradesPage &shown = page(true);
    EXPECT_TRUE(showsText(&shown, QStringLiteral("Analise o PC antes de comprar.")));
    EXPECT_TRUE(showsText(&shown, QStringLiteral("Nenhuma configuração analisada")));
    EXPECT_EQ(shown.findChild<QWidget *>(QStringLiteral("build-pc-upgrade-plan")), nullptr);
    // Leaving and coming back is the trigger that searches the top part when one exists; here it
    // must start nothing.
    shown.setActive(false);
    shown.setActive(true);
    // 30 ms is longer than the stores' 20 ms delay, so any search started would have been
    // recorded.
    QTest::qWait(30);
    EXPECT_TRUE(stores_.searched.isEmpty());
}

// Built inactive, the page only searches once it is made active.
TEST_F(UpgradesPageTest, ReturningToThePageSearchesTheTopVisiblePart) {
    UpgradesPage &shown = page(false);
    scan();
    // The scan gives the page its recommendations, but nothing is searched yet.
    ASSERT_FALSE(shown.orderedRecommendations().isEmpty());
    EXPECT_TRUE(showsText(&shown, QStringLiteral("Suas peças. O próximo passo. O melhor preço.")));
    EXPECT_NE(shown.findChild<QWidget *>(QStringLiteral("open-priority-upgrade")), nullptr);
    EXPECT_TRUE(stores_.searched.isEmpty()); // nothing is searched while the page is not on show

    // Becoming active opens the first ordered recommendation and searches it.
    shown.setActive(true);
    ASSERT_TRUE(test::waitUntil([&] { return shown.isSearching(); }));
    EXPECT_EQ(shown.selected(), shown.orderedRecommendations().first());
    ASSERT_TRUE(waitIdle());
    // Records the count of store calls, so the second return can be told apart by a larger count.
    const int searches = static_cast<int>(stores_.searched.size());
    EXPECT_GT(searches, 0);
    EXPECT_FALSE(shown.searches().isEmpty());
    EXPECT_NE(shown.message(), UpgradeCandidateService::searchingMessage());

    // A second return searches the same part again with its budget.
    shown.setActive(false);
    // Each return searches again, even though the part's earlier results are still held.
    shown.setActive(true);
    ASSERT_TRUE(test::waitUntil([&] { return stores_.searched.size() > searches; }));
    ASSERT_TRUE(waitIdle());
}

// The gate holds the top part's search open while the page is left and shown again.
TEST_F(UpgradesPageTest, ComingBackWhileTheSearchRunsStartsNoSecondOneAndKeepsItsResult) {
    SearchGate gate;
    // The gated search wraps the scripted stores, so the queries are still recorded by stores_.
    UpgradesPage &shown = page(true, gate.wrap(stores_.function()));
    scan();
    const RecommendationRef top = shown.orderedRecommendations().first();
    shown.openRecommendation(top);
    ASSERT_TRUE(shown.isSearching());
    // Every candidate query of the first search has already been asked, even though none is
    // answered yet.
    const int asked = gate.asked;
    EXPECT_GT(asked, 0);
    // Deactivating the page does not cancel its running search.
    shown.setActive(false);
    EXPECT_TRUE(shown.isSearching()); // the page lives on behind the other destination
    shown.setActive(true);
    QCoreApplication::processEvents(); // the search scheduled for the return
    // The search scheduled for the return was skipped because one was still running: no new
    // queries were asked.
    EXPECT_EQ(gate.asked, asked);
    EXPECT_TRUE(shown.isSearching());
    // Once the held queries are answered, their result still lands on the part that was open.
    gate.open();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(gate.asked, asked);
    EXPECT_EQ(shown.selected(), top);
    EXPECT_FALSE(shown.searches().isEmpty());
    EXPECT_NE(shown.message(), UpgradeCandidateService::searchingMessage());
}

// Only the memory query is priced, which gives the plan at least one item to take.
TEST_F(UpgradesPageTest, ASearchAndAPlanEndingBehindAnotherDestinationAreShown) {
    // The scripted stores answer 489.9 for this query.
    stores_.prices.insert(QStringLiteral("Memória RAM DDR4 32GB"), 489.9);
    UpgradesPage &shown = page(true);
    scan();
    shown.openRecommendation(shown.orderedRecommendations().first());
    shown.buildPlan();
    ASSERT_TRUE(shown.isSearching());
    ASSERT_TRUE(shown.isPlanning());
    // Both the search and the plan finish after the page is no longer the active destination, and
    // both results are kept.
    shown.setActive(false);
    ASSERT_TRUE(test::waitUntil([&] { return !shown.isSearching() && !shown.isPlanning(); }));
    EXPECT_FALSE(shown.searches().isEmpty());
    EXPECT_NE(shown.message(), UpgradeCandidateService::searchingMessage());
    EXPECT_FALSE(shown.planItems().isEmpty());
    EXPECT_FALSE(shown.planMessage().has_value());
    ASSERT_TRUE(waitIdle());
}

// The page is destroyed while its searches run. The test passes if the late answers and the
// following event loop turn do not touch the destroyed page.
TEST_F(UpgradesPageTest, AResultArrivingAfterThePageIsGoneTouchesNothing) {
    UpgradesPage &shown = page(true);
    scan();
    shown.openRecommendation(shown.orderedRecommendations().first());
    shown.buildPlan();
    ASSERT_TRUE(shown.isSearching());
    // Destroying the page while the stores still answer is the point of the test.
    page_.reset();
    // Waits for every store call to end, then turns the event loop once more so that any queued
    // result is delivered.
    ASSERT_TRUE(test::waitUntil([&] { return stores_.inFlight == 0; }));
    QCoreApplication::processEvents();
}

// A second part opened while the first one is searching is ignored.
TEST_F(UpgradesPageTest, OneSearchAtATime) {
    UpgradesPage &shown = page(true);
    scan();
    const QList<RecommendationRef> ordered = shown.orderedRecommendations();
    ASSERT_GE(ordered.size(), 2);
    shown.openRecommendation(ordered[0]);
    // The count of store calls after the first open is the baseline.
    const int started = static_cast<int>(stores_.searched.size());
    shown.openRecommendation(ordered[1]);
    // No query of the second part was asked, and the selection stays on the first part.
    EXPECT_EQ(stores_.searched.size(), started);
    EXPECT_EQ(shown.selected(), ordered[0]);
    ASSERT_TRUE(waitIdle());
}

// Hiding a card is done with its "remove-" button, keyed by category.
TEST_F(UpgradesPageTest, HidingTheOpenPartClosesTheDealAndRestoreBringsTheCardsBack) {
    UpgradesPage &shown = page(true);
    scan();
    const RecommendationRef top = shown.orderedRecommendations().first();
    shown.openRecommendation(top);
    ASSERT_TRUE(waitIdle());
    // Settles after the search so that the part cards and their buttons exist before they are
    // looked up.
    test::settle();
    QAbstractButton *remove = shown.findChild<QAbstractButton *>(QStringLiteral("remove-") + top->category);
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_EQ(shown.selected(), nullptr);
    EXPECT_TRUE(showsText(&shown, QStringLiteral("Escolha uma peça acima para ver o upgrade e as ofertas.")));
    // The top part may itself be one of these two categories, and its card is already gone; hence
    // the null check.
    for (const QString &category : {QStringLiteral("Placa-mãe"), QStringLiteral("Armazenamento")}) {
        test::settle();
        if (QAbstractButton *button = shown.findChild<QAbstractButton *>(QStringLiteral("remove-") + category))
            button->click();
    }
    // The restore button's label counts the hidden categories, which here is two or three
    // depending on the top part.
    QPushButton *restore = buttonWithText<QPushButton>(
        &shown, QStringLiteral("RESTAURAR ") + QString::number(shown.hiddenCategories().size()) + QStringLiteral(" PEÇA(S)"));
    ASSERT_NE(restore, nullptr);
    restore->click();
    test::settle();
    EXPECT_EQ(shown.findChildren<UpgradePartCard *>().size(), 5);
}

// Clicking the chip of the strategy already in use searches the open part again, instead of being
// ignored.
TEST_F(UpgradesPageTest, TheSameStrategySearchesTheOpenPartAgain) {
    UpgradesPage &shown = page(true);
    scan();
    shown.openRecommendation(shown.orderedRecommendations().first());
    ASSERT_TRUE(waitIdle());
    const int before = static_cast<int>(stores_.searched.size());
    // The chip is found by the text of the current strategy's value.
    QPushButton *chip = buttonWithText<QPushButton>(&shown, upgrade_strategy::value());
    ASSERT_NE(chip, nullptr);
    chip->click();
    EXPECT_GT(stores_.searched.size(), before);
    ASSERT_TRUE(waitIdle());
}

// Listed in the same order as the cards pcParts returns: processor, graphics card, memory,
// storage, motherboard.
const QStringList cardCategories{QStringLiteral("Processador"), QStringLiteral("Placa de vídeo"),
                                 QStringLiteral("Memória RAM"), QStringLiteral("Armazenamento"),
                                 QStringLiteral("Placa-mãe")};

// Settles before each lookup, because the page builds and replaces its widgets after layout and
// animation steps.
template <typename T = QWidget> T *keyed(QWidget *root, const QString &key) {
    test::settle();
    return root->findChild<T *>(key);
}

// An ASSERT inside this void helper ends only the helper, not the calling test, so a missing
// button fails the test but the caller keeps running.
void clickKey(QWidget *root, const QString &key) {
    auto *button = keyed<QAbstractButton>(root, key);
    // The key is printed with the failure, so that it shows which button was missing.
    ASSERT_NE(button, nullptr) << key.toStdString();
    button->click();
    QCoreApplication::processEvents();
}

// The shown text that begins with `start`, or an empty text.
QString textStartingWith(QWidget *root, const QString &start) {
    // Only labels visible within root count, and the first match in findChildren order wins.
    test::settle();
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->text().startsWith(start) && label->isVisibleTo(root))
            return label->text();
    return {};
}

// With rules that recommend nothing there is no banner, and becoming active searches nothing.
TEST_F(UpgradesPageTest, ReturningWithoutAVisibleRecommendationSearchesNothing) {
    // Replacing the rules before page() and scan() means this scan evaluates with the empty rules.
    rules_ = [](const HardwareInventory &) { return QList<UpgradeRecommendation>{}; };
    UpgradesPage &bare = page(false);
    scan();
    EXPECT_EQ(keyed(&bare, QStringLiteral("priority-banner")), nullptr);
    bare.setActive(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(stores_.searched.isEmpty());
    EXPECT_EQ(bare.selected(), nullptr);

    // Every card hidden: the banner goes; the budget panel, the section title and the restore button stay.
    rules_ = {};
    UpgradesPage &shown = page(false);
    scan();
    ASSERT_NE(keyed(&shown, QStringLiteral("priority-banner")), nullptr);
    // Every one of the five cards is removed by its key; clickKey fails the test if a card's
    // button is missing.
    for (const QString &category : cardCategories)
        clickKey(&shown, QStringLiteral("remove-") + category);
    EXPECT_EQ(keyed(&shown, QStringLiteral("priority-banner")), nullptr);
    EXPECT_NE(keyed(&shown, QStringLiteral("upgrade-budget-panel")), nullptr);
    EXPECT_TRUE(showsText(&shown, QStringLiteral("Peças do seu PC")));
    EXPECT_NE(buttonWithText<QPushButton>(&shown, QStringLiteral("RESTAURAR 5 PEÇA(S)")), nullptr);
    EXPECT_TRUE(shown.findChildren<UpgradePartCard *>().isEmpty());
    shown.setActive(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(stores_.searched.isEmpty());
    EXPECT_EQ(shown.selected(), nullptr);
}

// The gate keeps the open part's search in flight while its card is hidden.
TEST_F(UpgradesPageTest, HidingTheOpenPartDuringItsSearchLetsThePageSearchAgain) {
    SearchGate gate;
    UpgradesPage &shown = page(true, gate.wrap(stores_.function()));
    scan();
    const QList<RecommendationRef> ordered = shown.orderedRecommendations();
    ASSERT_GE(ordered.size(), 3);
    shown.openRecommendation(ordered[0]);
    ASSERT_TRUE(shown.isSearching());

    // Hiding another card keeps the deal; hiding the open part's card closes it.
    clickKey(&shown, QStringLiteral("remove-") + ordered[1]->category);
    EXPECT_EQ(shown.selected(), ordered[0]);
    EXPECT_NE(keyed(&shown, QStringLiteral("upgrade-deal")), nullptr);
    // Hiding the open part's card clears the selection and the deal panel, but the search it
    // started keeps running.
    clickKey(&shown, QStringLiteral("remove-") + ordered[0]->category);
    EXPECT_EQ(shown.selected(), nullptr);
    EXPECT_EQ(keyed(&shown, QStringLiteral("upgrade-deal")), nullptr);
    EXPECT_NE(keyed(&shown, QStringLiteral("upgrade-select-hint")), nullptr);
    // The page still counts as searching, so it would refuse to open another part until the held
    // answers come back.
    EXPECT_TRUE(shown.isSearching());

    // The dropped result frees the page; the next part opens and is searched.
    gate.open();
    // When the held answers arrive, the page drops them because their part is no longer open:
    // nothing is selected and no searches are stored.
    ASSERT_TRUE(test::waitUntil([&] { return !shown.isSearching(); }));
    EXPECT_EQ(shown.selected(), nullptr);
    EXPECT_TRUE(shown.searches().isEmpty());
    // With the page free again, opening the third part starts a new search.
    clickKey(&shown, QStringLiteral("upgrade-") + ordered[2]->category);
    EXPECT_EQ(shown.selected(), ordered[2]);
    EXPECT_TRUE(shown.isSearching());
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(shown.searches().isEmpty());
}

// Every scripted store call throws, so each query of the top part fails.
TEST_F(UpgradesPageTest, AFailedSearchShowsTheConnectionSentenceUntilPricesAreRefreshed) {
    // onSearch runs before each scripted answer; throwing makes that store call fail.
    stores_.onSearch = [](const QString &) { throw std::runtime_error("sem conexão"); };
    UpgradesPage &shown = page(true);
    scan();
    const RecommendationRef top = shown.orderedRecommendations().first();
    // The candidates are built from the same inventory, strategy and budget the page uses, so
    // their first query is the one the page shows.
    const QList<UpgradeCandidate> candidates =
        upgradeCandidates(*top, *controller_->inventory(), shown.strategy(), shown.budgetFor(*top));
    ASSERT_FALSE(candidates.isEmpty());
    shown.openRecommendation(top);
    ASSERT_TRUE(test::waitUntil([&] { return !shown.isSearching(); }));
    EXPECT_EQ(shown.message(), QStringLiteral("A pesquisa não pôde ser concluída. Verifique a conexão e use "
                                              "ATUALIZAR PREÇOS para tentar novamente."));
    EXPECT_EQ(shown.selected(), top);
    // After the failure the query on show is still the first candidate's query.
    EXPECT_EQ(shown.query(), candidates.first().query);
    EXPECT_TRUE(shown.searches().isEmpty());
    EXPECT_TRUE(shown.offers().isEmpty());

    stores_.onSearch = {};
    stores_.inFlight = 0; // the failed searches never reached their end
    // Clicked without a turn of the event loop after it: the stand-in stores answer within a millisecond, so
    // the search may already be over after one.
    auto *refresh = keyed<QAbstractButton>(&shown, QStringLiteral("refresh-upgrade-prices"));
    ASSERT_NE(refresh, nullptr);
    refresh->click();
    // The click itself marks the page as searching, before any store answers.
    EXPECT_TRUE(shown.isSearching());
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(shown.searches().isEmpty());
    EXPECT_NE(shown.message(), UpgradeCandidateService::searchFailedMessage());
}

// The recommendation's rules are replaced by a single graphics card recommendation, so the card to
// open is known.
TEST_F(UpgradesPageTest, APartWithoutAnyCandidateShowsTheSocketSentenceAndSearchesNothing) {
    // The PC's own graphics card is the only query of its budget, and it is never its own upgrade.
    machine_.gpus = {GpuDevice{QStringLiteral("AMD Radeon RX 7600"), QStringLiteral("31.0"), 8589934592,
                               QStringLiteral("PCI\\VEN_1002")}};
    // The machine's own card is named as a candidate in the recommendation's title; the page
    // leaves it out, so no candidate remains.
    machine_.gpuNames = {QStringLiteral("AMD Radeon RX 7600")};
    const UpgradeRecommendation graphics =
        recommendation(QStringLiteral("Placa de vídeo"), QStringLiteral("Radeon RX 7600 ou RTX 4060"), 1500, 2000);
    // The captured recommendation is returned for any inventory.
    rules_ = [graphics](const HardwareInventory &) { return QList<UpgradeRecommendation>{graphics}; };
    UpgradesPage &shown = page(true);
    scan();
    // Opening a part with no candidates selects it but asks no store.
    clickKey(&shown, QStringLiteral("upgrade-Placa de vídeo"));
    EXPECT_FALSE(shown.isSearching());
    EXPECT_TRUE(stores_.searched.isEmpty());
    ASSERT_NE(shown.selected(), nullptr);
    // With no candidate, the query shown falls back to the recommendation's title.
    EXPECT_EQ(shown.query(), graphics.title);
    EXPECT_EQ(shown.message(), QStringLiteral("Nenhuma opção foi liberada: o socket da placa-mãe não pôde ser "
                                              "confirmado para este upgrade."));
    EXPECT_TRUE(shown.searches().isEmpty());
}

// The first scan runs without a gate, so the page starts with its five cards.
TEST_F(UpgradesPageTest, DuringAScanTheHeaderButtonWaitsAndThePreviousCardsStay) {
    UpgradesPage &shown = page(true);
    scan();
    auto *button = keyed<QPushButton>(&shown, QStringLiteral("upgrades-scan-button"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("ATUALIZAR ANÁLISE"));
    EXPECT_TRUE(button->isEnabled());

    // Only the scan started by the click below waits on this gate.
    scanGate_ = std::make_unique<SearchGate>();
    button->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(controller_->state(), HardwareScanState::scanning);
    // The button is looked up again after the click, so the check reads whatever button the page
    // shows now.
    button = keyed<QPushButton>(&shown, QStringLiteral("upgrades-scan-button"));
    EXPECT_EQ(button->text(), QStringLiteral("ANALISANDO..."));
    EXPECT_FALSE(button->isEnabled());
    // The cards from the previous scan stay on the page while the new scan runs.
    EXPECT_EQ(shown.findChildren<UpgradePartCard *>().size(), 5);
    EXPECT_TRUE(showsText(&shown, QStringLiteral("Suas peças. O próximo passo. O melhor preço.")));

    scanGate_->open();
    ASSERT_TRUE(test::waitUntil([&] { return controller_->state() == HardwareScanState::success; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(keyed<QPushButton>(&shown, QStringLiteral("upgrades-scan-button"))->text(),
              QStringLiteral("ATUALIZAR ANÁLISE"));
}

// The gate holds the plan's store calls, so the plan stays in progress while the button is clicked
// again.
TEST_F(UpgradesPageTest, ASecondPlanRequestWhileOneIsBuiltDoesNothing) {
    SearchGate gate;
    UpgradesPage &shown = page(true, gate.wrap(stores_.function()));
    scan();
    clickKey(&shown, QStringLiteral("build-pc-upgrade-plan"));
    ASSERT_TRUE(shown.isPlanning());
    const int asked = gate.asked;
    EXPECT_GT(asked, 0);
    // While planning, the page shows the search progress sentence together with the stores label.
    EXPECT_TRUE(showsText(&shown, QStringLiteral("Consultando ofertas exatas e estoque nas seis lojas...")));
    EXPECT_TRUE(showsText(&shown, QStringLiteral("Consultando seis lojas")));
    // The button stays enabled during planning; the second request is ignored by the page instead
    // of blocked by the button.
    auto *build = keyed<QPushButton>(&shown, QStringLiteral("build-pc-upgrade-plan"));
    EXPECT_TRUE(build->isEnabled());
    // No new store query is asked by the second click.
    build->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(gate.asked, asked);

    // Nothing priced: the plan says so in its panel.
    gate.open();
    // No query is priced in stores_.prices, so the plan ends with no items and says so in its
    // panel.
    ASSERT_TRUE(test::waitUntil([&] { return !shown.isPlanning(); }));
    EXPECT_TRUE(shown.planItems().isEmpty());
    EXPECT_TRUE(showsText(&shown, QStringLiteral("Nenhuma oferta exata e disponível encontrada dentro do orçamento "
                                                 "atual.")));
    EXPECT_TRUE(showsText(&shown, QStringLiteral("Impacto por componente")));
}

// Only the top part's first query is answered, at 100; every other query throws.
TEST_F(UpgradesPageTest, AFailedStoreSearchFailsThePlanWithTheStoresSentence) {
    UpgradesPage &shown = page(true);
    scan();
    const RecommendationRef top = shown.orderedRecommendations().first();
    // The first candidate query is worked out the same way the page does it, so the priced query
    // is exactly one the plan asks.
    const QString first =
        upgradeCandidates(*top, *controller_->inventory(), shown.strategy(), shown.budgetFor(*top)).first().query;
    stores_.prices.insert(first, 100);
    // Each query other than the first throws, so most store calls fail.
    stores_.onSearch = [first](const QString &query) {
        if (query != first)
            throw std::runtime_error("sem conexão");
    };
    clickKey(&shown, QStringLiteral("build-pc-upgrade-plan"));
    ASSERT_TRUE(test::waitUntil([&] { return !shown.isPlanning(); }));
    // Even with the one priced answer, too many failed calls leave the plan empty with the stores
    // sentence.
    EXPECT_TRUE(shown.planItems().isEmpty());
    EXPECT_EQ(shown.planMessage(), QStringLiteral("As lojas não responderam o suficiente para montar um plano "
                                                  "confiável."));
    EXPECT_TRUE(showsText(&shown, *shown.planMessage()));
}

// Every candidate of every card is priced at 700 before the plan is built.
TEST_F(UpgradesPageTest, BudgetsLoweredAfterThePlanKeepItsItemsAndTheLeftoverGoesNegative) {
    UpgradesPage &shown = page(true);
    scan();
    const QList<RecommendationRef> ordered = shown.orderedRecommendations();
    // Prices are keyed by query, so each candidate query of each ordered recommendation answers
    // 700.
    for (const RecommendationRef &r : ordered)
        for (const UpgradeCandidate &c : upgradeCandidates(*r, *controller_->inventory(), shown.strategy(), shown.budgetFor(*r)))
            stores_.prices.insert(c.query, 700);
    clickKey(&shown, QStringLiteral("build-pc-upgrade-plan"));
    ASSERT_TRUE(test::waitUntil([&] { return !shown.isPlanning(); }));
    // The count of items the plan took is kept to check that lowered budgets do not change it.
    const qsizetype taken = shown.planItems().size();
    ASSERT_GE(taken, 2);
    // Every taken item costs 700, so three taken items give a total of 2100.
    const double total = 700.0 * double(taken);

    // Each card's slider down to its minimum: committed, stored and searched, and the plan stays as it was.
    for (const RecommendationRef &r : ordered) {
        // Each slider commit searches its card, so the test waits for the previous search before
        // moving the next slider.
        ASSERT_TRUE(waitIdle());
        auto *slider = keyed<BudgetSlider>(&shown, QStringLiteral("budget-slider-") + r->category);
        ASSERT_NE(slider, nullptr) << r->category.toStdString();
        // Moving to the minimum position commits a budget of 300 for that card and selects it.
        slider->setValue(slider->minimum());
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.budgetFor(*r), 300);
        // Committing a card's budget also opens that card.
        EXPECT_EQ(shown.selected(), r);
        EXPECT_EQ(keyed<QLabel>(&shown, QStringLiteral("budget-") + r->category)->text(), QStringLiteral("R$ 300,00"));
    }
    ASSERT_TRUE(waitIdle());
    // The plan keeps its items even though each budget is now below their prices.
    EXPECT_EQ(shown.planItems().size(), taken);
    // The leftover is the sum of the new budgets minus the plan's total: with three cards and
    // three taken items, 900 − 2100 = −1200, shown with its minus sign.
    const double left = 300.0 * double(ordered.size()) - total;
    ASSERT_LT(left, 0);
    EXPECT_EQ(textStartingWith(&shown, QStringLiteral("Total verificado: ")),
              QStringLiteral("Total verificado: ") + groupedMoneyText(total) + QStringLiteral(" · sobra ") +
                  groupedMoneyText(left));
}

// The panel is built folded, with 220 ms and 240 ms durations for its motion.
TEST(UpgradeSafetyPanel, UnfoldsAndFoldsAwayWithItsMotion) {
    VynTheme::dark().apply(*qApp);
    // Built folded, so its body text starts hidden.
    UpgradeSafetyPanel panel(false, 220ms, 240ms);
    panel.resize(700, 200);
    panel.show();
    // The body text is found by its opening words among the panel's labels.
    QLabel *text = nullptr;
    for (QLabel *label : panel.findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("Preços são consultados")))
            text = label;
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->isVisibleTo(&panel));
    auto *box = panel.findChild<VynPanel *>();
    // A click on the panel's box toggles it open.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(panel.isExpanded());
    EXPECT_TRUE(text->isVisibleTo(&panel));
    // The text becomes visible at once, but its height grows during the motion; the end of the
    // unfold is when the maximum height is released and the label has real height.
    ASSERT_TRUE(test::waitUntil([&] { return text->maximumHeight() == QWIDGETSIZE_MAX && text->height() > 10; }));
    // The second click folds the panel again; the text hides only once the fold's motion ends.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(panel.isExpanded());
    ASSERT_TRUE(test::waitUntil([&] { return !text->isVisibleTo(&panel); }));
}

// Each folded panel's text is hidden until its panel is clicked, and a second click hides it
// again.
TEST_F(UpgradesPageTest, FoldedPanelsHideTheirTextsUntilTapped) {
    UpgradesPage &shown = page(true);
    scan();
    shown.openRecommendation(shown.orderedRecommendations().first());
    ASSERT_TRUE(waitIdle());
    struct Fold {
        const char *panel;
        QString text;
    };
    // The safety panel's text is matched in full; the explanation's only by a section title that
    // sits inside its fold.
    for (const Fold &fold : {Fold{"upgrade-safety-panel", QStringLiteral("Preços são consultados em seis lojas públicas e "
                                                                          "podem mudar por PIX, frete, cupom, estoque ou "
                                                                          "vendedor. Antes da compra, confirme socket, BIOS, "
                                                                          "DDR4/DDR5, fonte, conectores e espaço do gabinete. "
                                                                          "O VYN Core não finaliza compras.")},
                             Fold{"upgrade-explanation", QStringLiteral("Escolha dinâmica")}}) {
        // The text counts as shown only if a label carries it and that label is visible within the
        // page.
        const auto shownText = [&] {
            QLabel *label = test::labelWithText(&shown, fold.text);
            return label != nullptr && label->isVisibleTo(&shown);
        };
        EXPECT_FALSE(shownText()) << fold.panel;
        // An empty name matches any object name, so this takes the first VynPanel inside the keyed
        // panel.
        auto *panel = keyed<VynPanel>(keyed(&shown, QString::fromUtf8(fold.panel)), QString());
        ASSERT_NE(panel, nullptr) << fold.panel;
        // The click lands where the panel is on screen.
        shown.findChild<QScrollArea *>()->ensureWidgetVisible(panel, 0, 0);
        QCoreApplication::processEvents();
        // The first click unfolds the panel and the second folds it back.
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_TRUE(shownText()) << fold.panel;
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_FALSE(shownText()) << fold.panel;
    }
}

} // namespace
} // namespace vyn

namespace vyn {
namespace {

// Pictures of the page for a look by eye: set VYN_UPGRADES_SHOTS to a folder to write them.
TEST_F(UpgradesPageTest, ScreenshotsWhenAsked) {
    // Skipped unless the variable names a folder to save into.
    const QString folder = qEnvironmentVariable("VYN_UPGRADES_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "VYN_UPGRADES_SHOTS not set";
    // Prices for some queries let the cards and the deal show found prices in the pictures.
    stores_.prices.insert(QStringLiteral("Memória RAM DDR4 32GB"), 489.9);
    stores_.prices.insert(QStringLiteral("Ryzen 7 5700X"), 1049.9);
    stores_.prices.insert(QStringLiteral("Ryzen 7 5700X3D"), 1399.0);
    stores_.prices.insert(QStringLiteral("SSD NVMe 1TB"), 379.9);
    stores_.prices.insert(QStringLiteral("RTX 4060"), 1899.0);
    UpgradesPage &shown = page(false);
    scan();
    shown.setActive(true);
    ASSERT_TRUE(test::waitUntil([&] { return shown.isSearching(); }));
    ASSERT_TRUE(waitIdle());
    shown.buildPlan();
    ASSERT_TRUE(test::waitUntil([&] { return !shown.isPlanning(); }));
    // Each size is saved twice: the whole scrolled content and the visible part of the page.
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1024, 700)}) {
        shown.resize(size);
        // Waits until the page stops changing after the resize, so the pictures do not catch an
        // animation half way.
        ASSERT_TRUE(test::waitUntilStill(&shown));
        auto *scroll = shown.findChild<QScrollArea *>();
        QWidget *content = scroll->widget();
        // The scroll area's content widget is grabbed whole, including the parts scrolled out of
        // view.
        content->grab().save(folder + QStringLiteral("/upgrades-%1x%2-full.png").arg(size.width()).arg(size.height()));
        // The page's own grab gives only what fits in the window at this size.
        shown.grab().save(folder + QStringLiteral("/upgrades-%1x%2.png").arg(size.width()).arg(size.height()));
    }
    // One card and the deal at their own size, for a closer look.
    test::settle();
    // Each close-up is saved only if its widget exists.
    if (auto *card = shown.findChild<UpgradePartCard *>())
        card->grab().save(folder + QStringLiteral("/upgrades-card.png"));
    if (auto *deal = shown.findChild<UpgradeDealPanel *>())
        deal->grab().save(folder + QStringLiteral("/upgrades-deal.png"));
}

} // namespace
} // namespace vyn

#include "upgrades_page_test.moc"
namespace vyn {
namespace {

// Records the paints of one widget into a shared log.
class PaintLog : public QObject {
public:
    // Parented to the watched widget, so the log is deleted together with it.
    PaintLog(QWidget *watched, QStringList *log, QString entry)
        : QObject(watched)
        , log_(log)
        , entry_(std::move(entry)) {
        // The filter sees each event sent to the watched widget before the widget handles it.
        watched->installEventFilter(this);
    }

protected:
    // Returns false, so the paint still reaches the widget.
    bool eventFilter(QObject *, QEvent *event) override {
        // Logs the entry only on the first paint, so repeated paints cannot push it further down
        // the log.
        if (event->type() == QEvent::Paint && !log_->contains(entry_))
            log_->append(entry_);
        // Returning false lets the widget handle every event as it would without the log.
        return false;
    }

private:
    QStringList *log_;
    QString entry_;
};

// Opened like the shell opens it, with a scanned PC: built as not shown and told right away that it is, the
// page first shows its intro and placeholder; the parts, the budgets and the top part's search come after
// that frame has been painted, in one build and one search.
TEST_F(UpgradesPageTest, TheFirstOpenPaintsThePlaceholderBeforeTheParts) {
    // Scanning before the page exists means the page is built with a scanned PC.
    scan();
    QStringList events;
    // Each store call appends "search" to the same log as the paints, so the order of the first
    // paint and the first search can be read from it.
    stores_.onSearch = [&](const QString &) { events.append(QStringLiteral("search")); };
    UpgradesPageSeams seams;
    seams.inventory = controller_.get();
    seams.search = stores_.function();
    seams.timings = UpgradesTimings::none();
    page_ = std::make_unique<UpgradesPage>(false, seams);
    // Made active before it is shown or sized, which is the order the test reproduces.
    page_->setActive(true);
    // Right after activation only the placeholder exists: there is no parts grid yet.
    auto *skeleton = page_->findChild<QWidget *>(QStringLiteral("upgrades-skeleton"));
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(page_->findChild<UpgradePartsGrid *>(), nullptr);
    EXPECT_TRUE(test::showsText(page_.get(), QStringLiteral("Suas peças. O próximo passo. O melhor preço.")));
    // The log is owned by the placeholder and goes with it when the page removes it.
    new PaintLog(skeleton, &events, QStringLiteral("placeholder painted"));

    // Sizing and showing the page is what lets the placeholder paint and the parts build after
    // that.
    page_->resize(1366, 768);
    page_->show();
    ASSERT_TRUE(test::waitUntil([&] { return page_->findChild<UpgradePartsGrid *>() != nullptr; }));
    test::settle();
    EXPECT_EQ(page_->findChild<QWidget *>(QStringLiteral("upgrades-skeleton")), nullptr);
    ASSERT_TRUE(waitIdle());
    // The placeholder's paint is the first entry, before any search.
    EXPECT_EQ(events.value(0), QStringLiteral("placeholder painted"));
    EXPECT_EQ(events.count(QStringLiteral("placeholder painted")), 1);
    EXPECT_TRUE(page_->selected());
    // The top part's candidates, searched once each.
    QStringList searched = stores_.searched;
    // Removing duplicates leaves the size unchanged only if no query was searched twice, which
    // shows a single search.
    searched.removeDuplicates();
    EXPECT_EQ(searched.size(), stores_.searched.size());
    stores_.onSearch = {};
}

} // namespace
} // namespace vyn
