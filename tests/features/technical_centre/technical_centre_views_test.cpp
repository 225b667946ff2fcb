#include "features/technical_centre/technical_center_page.h"

#include "features/feature_test_helpers.h"
#include "features/shared/page_parts.h"
#include "features/technical_centre/technical_sensors_view.h"
#include "features/technical_centre/technical_test_support.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_brand_module.h"
#include "widgets/vyn_card_grid.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>

namespace vyn {
namespace {

using namespace std::chrono_literals;

// Readings and samples the test hands out, one per call, in order.
struct ScriptedCentre {
    QList<TechnicalMachineReport> reports;
    QList<StressSensorSnapshot> samples;
};

QCoro::Task<TechnicalMachineReport> nextReport(ScriptedCentre *centre) {
    co_return centre->reports.isEmpty() ? TechnicalMachineReport{} : centre->reports.takeFirst();
}

QCoro::Task<TechnicianToolkitReport> oneVolumeTriage() {
    TechnicianToolkitReport triage;
    triage.isAdministrator = true;
    triage.volumes = {{QStringLiteral("C:"), QStringLiteral("Windows"), QStringLiteral("NTFS"), 500'000'000'000, 250'000'000'000, true}};
    triage.networkAdapters = {{QStringLiteral("Ethernet"), 1000.0, {QStringLiteral("192.168.0.2")}, {}, {}}};
    co_return triage;
}

QCoro::Task<StressSensorSnapshot> nextSample(ScriptedCentre *centre) {
    co_return centre->samples.isEmpty() ? StressSensorSnapshot{} : centre->samples.takeFirst();
}

TechnicalInformationGroup group(const QString &id, const QString &title, int lines, const QString &label = {}) {
    TechnicalInformationGroup made{id, title, {}};
    for (int i = 1; i <= lines; ++i)
        made.items.append({label.isEmpty() ? QStringLiteral("Campo %1").arg(i) : label, QStringLiteral("Valor %1").arg(i)});
    return made;
}

TechnicalDiskStatus disk(bool healthy) {
    TechnicalDiskStatus made;
    made.name = QStringLiteral("Disco");
    made.health = healthy ? QStringLiteral("Healthy") : QStringLiteral("Warning");
    made.operationalStatus = QStringLiteral("OK");
    return made;
}

// The page on scripted jobs, shown as destination 10 in a window of the given width.
class TechnicalCentreViewsTest : public ::testing::Test {
protected:
    void open(int width = 1366, int height = 800) {
        TechnicalCenterOptions options;
        options.jobs.readMachine = [this](TechnicalProgressCallback) { return nextReport(&centre_); };
        options.jobs.sample = [this](bool) { return nextSample(&centre_); };
        options.workbenchJobs.scan = [](TechnicalProgressCallback) { return oneVolumeTriage(); };
        options.periods.samplePeriod = 1h; // one sample per activation
        options.copyText = [](const QString &) {};
        page_ = std::make_unique<TechnicalCenterPage>(std::move(options));
        page_->resize(width, height);
        page_->show();
    }

    // Activates the page and waits for the reading and the first sample.
    void activate() {
        page_->setActive(true);
        ASSERT_TRUE(test::waitUntil([&] { return !page_->controller().isLoading() && !page_->controller().isSampling(); }));
        test::settle();
    }

    QString strip(int tile) {
        return page_->findChild<VynText *>(QStringLiteral("technical-strip-%1").arg(tile))->text();
    }

    VynPanel *panelHolding(const QString &text) {
        QWidget *found = test::labelWithText(page_.get(), text);
        while (found && !qobject_cast<VynPanel *>(found))
            found = found->parentWidget();
        return qobject_cast<VynPanel *>(found);
    }

    bool showsBadge(const QString &text) { return test::showsBadge(page_.get(), text); }

    ScriptedCentre centre_;
    std::unique_ptr<TechnicalCenterPage> page_;
};

TEST_F(TechnicalCentreViewsTest, ANewReadingReplacesTheViewsEvenWhenItCarriesTheSameTime) {
    TechnicalMachineReport first;
    first.groups = {group(QStringLiteral("system"), QStringLiteral("Sistema"), 11)};
    TechnicalMachineReport second;
    second.groups = {group(QStringLiteral("cpu"), QStringLiteral("Processador"), 2)};
    second.disks = {disk(true)};
    centre_.reports = {first, second};
    open();
    activate();
    // Eleven lines: three on the summary card, all of them in the detailed inventory.
    EXPECT_TRUE(test::showsText(page_.get(), QStringLiteral("11")));
    EXPECT_TRUE(test::showsText(page_.get(), QStringLiteral("Valor 3")));
    EXPECT_TRUE(test::showsText(page_.get(), QStringLiteral("Valor 11")));
    EXPECT_TRUE(showsBadge(QStringLiteral("11 campos")));
    EXPECT_TRUE(test::showsText(page_.get(), QStringLiteral("Foram consultadas 0 unidade(s) física(s) e 0 evento(s) relevante(s) dos últimos 7 dias. Evento não prova defeito sozinho: confirme com os sensores e o teste controlado.")));
    EXPECT_TRUE(test::showsText(page_.get(), QStringLiteral("Saúde dos discos indisponível")));

    page_->findChild<QAbstractButton *>(QStringLiteral("scan-technical-center"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !page_->controller().isLoading(); }));
    test::settle();
    EXPECT_FALSE(test::showsText(page_.get(), QStringLiteral("Sistema")));
    EXPECT_TRUE(test::showsText(page_.get(), QStringLiteral("Processador")));
    EXPECT_FALSE(test::showsText(page_.get(), QStringLiteral("Saúde dos discos indisponível")));
    EXPECT_EQ(strip(4), QStringLiteral("2 ITENS"));
}

TEST_F(TechnicalCentreViewsTest, TheLiveStripCountsAlertsAndFollowsTheOverallSeverity) {
    struct Case {
        int kernelPower;
        bool troubledDisk;
        QString alerts;
        QRgb accent;
    };
    const QList<Case> cases = {
        {0, false, QStringLiteral("SEM ALERTAS"), VynTheme::success},
        {2, false, QStringLiteral("2 ALERTA(S)"), VynTheme::warning},
        {2, true, QStringLiteral("3 ALERTA(S)"), VynTheme::error},
        // The largest count a report can carry, and a troubled disk beside it: counted, not wrapped round.
        {std::numeric_limits<int>::max(), true, QStringLiteral("2147483648 ALERTA(S)"), VynTheme::error},
    };
    for (const Case &c : cases) {
        TechnicalMachineReport report;
        report.groups = {group(QStringLiteral("system"), QStringLiteral("Sistema"), 4)};
        report.disks = {disk(true), disk(!c.troubledDisk)};
        report.stability.kernelPowerCount = c.kernelPower;
        centre_.reports = {report};
        StressSensorSnapshot sample;
        sample.cpuLoadPercent = 41.6;
        sample.cpuTemperatureC = 63.5;
        centre_.samples = {sample};
        open();
        EXPECT_EQ(strip(0), QStringLiteral("CONECTANDO"));
        EXPECT_EQ(strip(4), QStringLiteral("AGUARDANDO"));
        EXPECT_EQ(strip(5), QStringLiteral("AGUARDANDO"));
        activate();
        EXPECT_EQ(strip(0), QStringLiteral("AO VIVO · ~1 S"));
        EXPECT_EQ(strip(1), QStringLiteral("42%"));
        EXPECT_EQ(strip(2), QStringLiteral("INDISPONÍVEL"));
        EXPECT_EQ(strip(3), QStringLiteral("64 °C / —"));
        EXPECT_EQ(strip(4), QStringLiteral("4 ITENS"));
        EXPECT_EQ(strip(5), c.alerts);
        EXPECT_EQ(page_->findChild<VynBrandModule *>()->accent(), VynTheme::color(c.accent)) << c.alerts.toStdString();
    }
}

// The strip's tiles go six to a row once the strip is 1,020 px wide and three from 620 px, the strip's
// own padding included.
TEST_F(TechnicalCentreViewsTest, TheLiveStripCountsItsTilesPerRowByTheStripsWidth) {
    open(1100);
    activate();
    auto *strip = page_->findChild<VynBrandModule *>();
    auto *tiles = page_->findChild<VynCardGrid *>();
    ASSERT_NE(tiles, nullptr);
    ASSERT_EQ(tiles->parentWidget(), strip);
    for (const int width : {1100, 1080, 1070, 1064, 1000, 700, 680, 664, 650, 600}) {
        page_->resize(width, 800);
        ASSERT_TRUE(test::waitUntil([&] { return strip->width() > 0 && tiles->width() < strip->width() && tiles->width() > strip->width() - 40; }));
        const int expected = strip->width() >= 1020 ? 6 : strip->width() >= 620 ? 3 : 2;
        EXPECT_EQ(tiles->columns(), expected) << "page " << width << " strip " << strip->width();
    }
}

TEST_F(TechnicalCentreViewsTest, ThePowerSourceCardTakesTheWarningColourOnBattery) {
    StressSensorSnapshot unknown;
    StressSensorSnapshot battery;
    battery.onBatteryPower = true;
    centre_.samples = {unknown, battery};
    open();
    activate();
    page_->findChild<QAbstractButton *>(QStringLiteral("technical-view-sensors"))->click();
    VynPanel *card = panelHolding(QStringLiteral("NÃO INFORMADA"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->options().accent, VynTheme::color(VynTheme::success));

    page_->setActive(false);
    activate();
    EXPECT_EQ(panelHolding(QStringLiteral("BATERIA")), card);
    EXPECT_EQ(card->options().accent, VynTheme::color(VynTheme::warning));
}

// The notebook's answer as the program reads it: its events shown at the São Paulo clock they happened at,
// its disks' states in the inventory's Portuguese words, its lines without empty parts.
TEST_F(TechnicalCentreViewsTest, TheNotebooksStabilityShowsLocalTimesAndPortugueseDiskStates) {
    const test::SaoPauloClock clock;
    TechnicalMachineReport report = TechnicalMachineReport::fromJson(
        test::sampleAnswer(QStringLiteral("laptop/technician/machine-inventory.json")), TechnicalInstant::now());
    ASSERT_FALSE(report.groups.isEmpty());
    report.disks.append(disk(true));
    report.disks.append(disk(false));
    centre_.reports = {report};
    open(1366, 3400);
    activate();
    for (const char *text : {"16 GB", "8 GB · DDR5 · 4800 MHz · Samsung M425R1GB4BB0-CQKOD", "1920x1200 · 165 Hz · VRAM 1 GB",
                             "sem monitor ativo · VRAM 8 GB", "nome não informado", "2300 / 2300 MHz",
                             "87% · status na tomada · autonomia estimada em carga ou não estimada",
                             "Intel(R) Wi-Fi 6 AX201 160MHz · velocidade não informada · MAC A4:C3:F0:5E:21:9B"})
        EXPECT_TRUE(test::showsText(page_.get(), QString::fromUtf8(text))) << text;
    const QStringList shown = test::shownTexts(page_.get());
    for (const QString &text : shown)
        EXPECT_FALSE(text.contains(QStringLiteral(" ·  ")) || text.startsWith(QStringLiteral("· ")) ||
                     text.endsWith(QStringLiteral(" /")) || text.contains(QStringLiteral("/  ")))
            << text.toStdString();

    page_->findChild<QAbstractButton *>(QStringLiteral("technical-view-stability"))->click();
    test::settle();
    EXPECT_TRUE(test::showsText(page_.get(), QStringLiteral("Microsoft-Windows-WHEA-Logger · 13/03/2025 14:03:11")));
    EXPECT_TRUE(showsBadge(QStringLiteral("Saudável · ok")));
    EXPECT_TRUE(showsBadge(QStringLiteral("Alerta · ok")));
    EXPECT_FALSE(showsBadge(QStringLiteral("Healthy · ok")));
    ASSERT_TRUE(test::waitUntilStill(page_.get()));
    const QDir shots(QDir::temp().filePath(QStringLiteral("vyn-technical-shots")));
    QDir().mkpath(shots.path());
    EXPECT_TRUE(page_->grab().save(shots.filePath(QStringLiteral("tc-laptop-stability.png"))));
    page_->findChild<QAbstractButton *>(QStringLiteral("technical-view-overview"))->click();
    ASSERT_TRUE(test::waitUntilStill(page_.get()));
    EXPECT_TRUE(page_->grab().save(shots.filePath(QStringLiteral("tc-laptop-overview.png"))));
}

TEST_F(TechnicalCentreViewsTest, LongInventoryLabelsWrapInTheirColumnInsteadOfBeingCut) {
    TechnicalMachineReport report;
    report.groups = {group(QStringLiteral("cpu"), QStringLiteral("Processador"), 2, QStringLiteral("Virtualização no firmware"))};
    centre_.reports = {report};
    for (const int width : {1366, 1024}) {
        open(width);
        activate();
        QStringList clipped;
        EXPECT_TRUE(test::waitUntil([&] { return (clipped = test::clippedTexts(page_.get())).isEmpty(); }))
            << width << ": " << clipped.join(QStringLiteral("; ")).toStdString();
        centre_.reports = {report};
    }
}

// Views and workbench sections rebuilt or shown again at another width keep no height of an earlier
// arrangement: cards as high as their content, rows side by side as high as their taller part.
TEST_F(TechnicalCentreViewsTest, RebuiltViewsAndSectionsFitTheirContentAtEveryWidth) {
    TechnicalMachineReport report;
    for (const QString &id : {QStringLiteral("system"), QStringLiteral("cpu"), QStringLiteral("memory"), QStringLiteral("storage")})
        report.groups.append(group(id, id, 6, QStringLiteral("Virtualização no firmware")));
    report.disks = {disk(true)};
    centre_.reports = {report};
    open(1920, 1080);
    activate();
    const QStringList steps = {QStringLiteral("technical-view-overview"), QStringLiteral("technical-view-workbench"),
                               QStringLiteral("workbench-section-disks"), QStringLiteral("workbench-section-overview"),
                               QStringLiteral("technical-view-stability"), QStringLiteral("technical-view-overview")};
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1024, 700), QSize(1920, 1080)}) {
        page_->resize(size);
        for (const QString &step : steps) {
            test::settle();
            auto *chip = page_->findChild<QAbstractButton *>(step);
            ASSERT_NE(chip, nullptr) << step.toStdString();
            chip->click();
            if (step == QStringLiteral("technical-view-workbench")) {
                ASSERT_TRUE(test::waitUntil([&] { return page_->workbench().report().has_value(); }));
            }
            auto *scroll = page_->findChild<ScrollPage *>();
            ASSERT_TRUE(test::waitUntil([&] { return test::columnSettled(scroll); })) << size.width() << " " << step.toStdString();
            EXPECT_EQ(test::columnFitFault(scroll).toStdString(), "") << size.width() << " after " << step.toStdString();
        }
    }
}

// The sensors view on its own, fed sample by sample as the screen feeds it.
class TechnicalSensorsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_.resize(1200, 900);
        view_.show();
    }

    // The metric card whose caption reads `label` (captions are drawn upper-cased).
    VynPanel *card(const QString &label) {
        QWidget *found = test::labelWithText(&view_, label.toUpper());
        while (found && !qobject_cast<VynPanel *>(found))
            found = found->parentWidget();
        return qobject_cast<VynPanel *>(found);
    }

    // The sparkline of a card (a plain widget class, so found by its C++ type).
    Sparkline *sparkline(const QString &label) {
        VynPanel *panel = card(label);
        if (panel)
            for (QWidget *child : panel->findChildren<QWidget *>())
                if (auto *line = dynamic_cast<Sparkline *>(child))
                    return line;
        return nullptr;
    }

    bool drawsSparkline(const QString &label) {
        Sparkline *line = sparkline(label);
        return line && line->isVisibleTo(&view_);
    }

    bool showsUnavailablePanel() { return test::showsText(&view_, QStringLiteral("Sensores internos não disponíveis nesta sessão")); }

    QWidget *sensorList() {
        test::settle();
        return view_.findChild<QWidget *>(QStringLiteral("technical-detailed-sensors"));
    }

    TechnicalSensorsView view_;
};

TEST_F(TechnicalSensorsViewTest, BeforeTheFirstSampleEveryCardReadsMissingWithoutASparkline) {
    const QList<std::pair<QString, QString>> cards = {
        {QStringLiteral("Uso da CPU"), QStringLiteral("INDISPONÍVEL")},    {QStringLiteral("Temperatura CPU"), QStringLiteral("—")},
        {QStringLiteral("Clock da CPU"), QStringLiteral("INDISPONÍVEL")},  {QStringLiteral("Uso da GPU"), QStringLiteral("INDISPONÍVEL")},
        {QStringLiteral("Temperatura GPU"), QStringLiteral("—")},          {QStringLiteral("Potência GPU"), QStringLiteral("INDISPONÍVEL")},
        {QStringLiteral("Memória em uso"), QStringLiteral("INDISPONÍVEL")}, {QStringLiteral("Atividade dos discos"), QStringLiteral("INDISPONÍVEL")},
        {QStringLiteral("Ventoinha GPU"), QStringLiteral("INDISPONÍVEL")}, {QStringLiteral("VRAM"), QStringLiteral("INDISPONÍVEL")},
        {QStringLiteral("Clock gráfico"), QStringLiteral("INDISPONÍVEL")}, {QStringLiteral("Alimentação"), QStringLiteral("NÃO INFORMADA")},
    };
    {
        EXPECT_TRUE(test::showsText(&view_, QStringLiteral("Conectando aos contadores do Windows e às interfaces do fabricante…")));
        for (const auto &[label, value] : cards) {
            VynPanel *panel = card(label);
            ASSERT_NE(panel, nullptr) << label.toStdString();
            EXPECT_NE(test::labelWithText(panel, value), nullptr) << label.toStdString();
            EXPECT_FALSE(drawsSparkline(label)) << label.toStdString();
        }
        EXPECT_EQ(card(QStringLiteral("Alimentação"))->options().accent, VynTheme::color(VynTheme::success));
        EXPECT_TRUE(showsUnavailablePanel());
        EXPECT_EQ(sensorList(), nullptr);
    }

    // The cards go four to a row from 1,000 px, two from 620 px, else one.
    auto *grid = view_.findChild<VynCardGrid *>();
    ASSERT_NE(grid, nullptr);
    for (const auto &[width, columns] : {std::pair{1200, 4}, {1000, 4}, {999, 2}, {620, 2}, {619, 1}})
        EXPECT_EQ(grid->columnsFor(width), columns) << width;
}

TEST_F(TechnicalSensorsViewTest, ASampleFillsTheCardsTheCaptionAndTheSensorList) {
    StressSensorSnapshot sample;
    sample.sampledAt = QDateTime(QDate(2026, 5, 4), QTime(9, 7, 3));
    sample.cpuLoadPercent = 41.6;
    sample.cpuTemperatureC = 63.5;
    sample.cpuTemperatureSource = QStringLiteral("Libre Hardware Monitor");
    sample.gpuTemperatureC = 70.2;
    sample.gpuTemperatureSource = QStringLiteral("Libre Hardware Monitor");
    sample.gpuPowerWatts = 120.46;
    sample.gpuPowerLimitWatts = 250.0;
    sample.gpuMemoryUsedMb = 2048.0;
    sample.gpuMemoryTotalMb = 8192.0;
    sample.onBatteryPower = false;
    sample.hardwareSensors = {{QStringLiteral("GPU"), QStringLiteral("Fan"), QStringLiteral("Fan"), 1210, 800.0, std::nullopt},
                              {{}, QStringLiteral("Package"), QStringLiteral("Temperature"), 63.5, std::nullopt, std::nullopt}};
    QHash<QString, QList<double>> histories = {{QStringLiteral("cpuLoad"), {41.6}},
                                               {QStringLiteral("gpuLoad"), {10, 20}},
                                               {QStringLiteral("memory"), {50, 50, 50}}};
    view_.present(sample, histories);

    EXPECT_TRUE(test::showsText(&view_, QStringLiteral("Amostra de 09:07:03 · temperaturas via Libre Hardware Monitor")));
    const QList<std::pair<QString, QString>> cards = {
        {QStringLiteral("Uso da CPU"), QStringLiteral("42%")},
        {QStringLiteral("Temperatura GPU"), QStringLiteral("70 °C")},
        {QStringLiteral("Potência GPU"), QStringLiteral("120.5 / 250 W")},
        {QStringLiteral("VRAM"), QStringLiteral("2048 / 8192 MB")},
        {QStringLiteral("Alimentação"), QStringLiteral("REDE ELÉTRICA")},
    };
    for (const auto &[label, value] : cards)
        EXPECT_NE(test::labelWithText(card(label), value), nullptr) << label.toStdString();
    EXPECT_FALSE(drawsSparkline(QStringLiteral("Uso da CPU"))); // one value
    EXPECT_TRUE(drawsSparkline(QStringLiteral("Uso da GPU")));
    EXPECT_TRUE(drawsSparkline(QStringLiteral("Memória em uso"))); // flat, still drawn
    EXPECT_FALSE(drawsSparkline(QStringLiteral("Temperatura CPU"))); // no history yet

    QWidget *list = sensorList();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(showsUnavailablePanel());
    const auto *count = list->findChild<VynStatusBadge *>();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->label(), QStringLiteral("2 LEITURAS"));
    EXPECT_EQ(count->color(), VynTheme::color(VynTheme::success));
    for (const QString &text : {QStringLiteral("VENTOINHA"), QStringLiteral("GPU · Fan"), QStringLiteral("1210.0 RPM · mín 800.0 · máx —"),
                                QStringLiteral("TEMPERATURA"), QStringLiteral("Package"), QStringLiteral("63.5 °C")})
        EXPECT_TRUE(test::showsText(list, text)) << text.toStdString();
    for (const QString &english : {QStringLiteral("FAN"), QStringLiteral("TEMPERATURE")})
        EXPECT_FALSE(test::showsText(list, english)) << english.toStdString();

    // The screen appends to its histories in place: the next redraw paints their current contents.
    histories[QStringLiteral("cpuLoad")].append(45.0);
    view_.present(sample, histories);
    EXPECT_TRUE(drawsSparkline(QStringLiteral("Uso da CPU")));
    EXPECT_EQ(sparkline(QStringLiteral("Uso da CPU"))->values(), (QList<double>{41.6, 45.0}));

    // A sample whose hardware published no sensor shows the unavailable panel again.
    sample.hardwareSensors.clear();
    view_.present(sample, histories);
    EXPECT_EQ(sensorList(), nullptr);
    EXPECT_TRUE(showsUnavailablePanel());
}

} // namespace
} // namespace vyn
