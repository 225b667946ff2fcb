#include "features/drivers/driver_diagnostics_page.h"

#include "features/drivers/driver_analysis_section.h"
#include "features/drivers/driver_inventory_panel.h"
#include "features/drivers/driver_rows.h"
#include "features/drivers/driver_summary_grid.h"
#include "features/drivers/driver_updates_section.h"
#include "features/feature_test_helpers.h"
#include "features/shared/page_parts.h"
#include "features/technical_centre/technical_test_support.h"
#include "widgets/vyn_card_grid.h"
#include "services/technician/driver_diagnostics_service.h"
#include "support/recording_link_opener.h"
#include "support/powershell_errors.h"
#include "support/scoped_environment.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_brand_module.h"
#include "widgets/vyn_metric.h"
#include "widgets/vyn_notification.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_warm_text_scope.h"
#include "widgets/vyn_text.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vyn {
namespace {

using test::buttonWithText;
using test::settle;
using test::showsText;

const QDateTime scannedAt(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);

InstalledDriverInfo driver(const QString &name, const QString &deviceClass = QStringLiteral("SYSTEM"),
                           const QString &provider = QStringLiteral("Contoso")) {
    InstalledDriverInfo info;
    info.deviceName = name;
    info.deviceClass = deviceClass;
    info.provider = provider;
    info.manufacturer = QStringLiteral("Contoso Devices");
    info.version = QStringLiteral("1.2.3");
    info.date = QDateTime(QDate(2025, 2, 3), QTime(0, 0), Qt::UTC);
    info.infName = QStringLiteral("oem1.inf");
    info.isSigned = true;
    return info;
}

InstalledDriverInfo unsignedDriver(const QString &name) {
    InstalledDriverInfo info = driver(name);
    info.isSigned = false;
    return info;
}

AvailableDriverUpdate update(const QString &title, int action, bool assigned) {
    AvailableDriverUpdate info;
    info.title = title;
    info.deploymentAction = action;
    info.isAssigned = assigned;
    info.autoSelectOnWebSites = assigned;
    return info;
}

DriverDiagnosticReport report(QList<InstalledDriverInfo> drivers, QList<AvailableDriverUpdate> updates = {},
                              std::optional<QString> updateError = std::nullopt, bool online = true) {
    DriverDiagnosticReport value;
    value.drivers = std::move(drivers);
    value.availableUpdates = std::move(updates);
    value.updateError = std::move(updateError);
    value.includeOnlineUpdates = online;
    value.scannedAt = scannedAt;
    return value;
}

QList<InstalledDriverInfo> manyDrivers(int count, bool needingReview) {
    QList<InstalledDriverInfo> drivers;
    for (int i = 0; i < count; ++i)
        drivers.append(needingReview ? unsignedDriver(QStringLiteral("Device %1").arg(i, 3, 10, QLatin1Char('0')))
                                     : driver(QStringLiteral("Device %1").arg(i, 3, 10, QLatin1Char('0'))));
    return drivers;
}

// A scan that waits until the test lets it end with a report or a failure.
class ScanScript : public QObject {
    Q_OBJECT

public:
    void finish(DriverDiagnosticReport value) {
        result = std::move(value);
        Q_EMIT released();
    }
    void fail(const QString &message) {
        failure = message;
        Q_EMIT released();
    }

    // The job calls a member coroutine: a lambda coroutine would read its captures from a closure that dies
    // with the controller.
    DriverDiagnosticsController::Jobs jobs() {
        return {[this](TechnicalProgressCallback onProgress) { return run(std::move(onProgress)); }};
    }

    QCoro::Task<DriverDiagnosticReport> run(TechnicalProgressCallback onProgress) {
        ++calls;
        progress = std::move(onProgress);
        result.reset();
        failure.reset();
        co_await qCoro(this, &ScanScript::released);
        if (failure)
            throw DriverDiagnosticsException(*failure);
        co_return *result;
    }

    int calls = 0;
    TechnicalProgressCallback progress;
    std::optional<DriverDiagnosticReport> result;
    std::optional<QString> failure;

Q_SIGNALS:
    void released();
};

class DriverDiagnosticsPageTest : public ::testing::Test {
protected:
    void SetUp() override { VynTheme::dark().apply(*qApp); }

    DriverDiagnosticsPage &build(int width = 1280) {
        DriverDiagnosticsPageOptions options;
        options.jobs = script.jobs();
        options.opener = &opener;
        page = std::make_unique<DriverDiagnosticsPage>(std::move(options));
        page->resize(width, 900);
        page->show();
        return *page;
    }

    // Runs one scan that ends with `value`.
    void scanTo(DriverDiagnosticReport value) {
        QTest::mouseClick(scanButton(), Qt::LeftButton);
        ASSERT_TRUE(page->controller().isScanning());
        script.finish(std::move(value));
        ASSERT_TRUE(test::waitUntil([&] { return !page->controller().isScanning(); }));
        settle();
    }

    QPushButton *scanButton() {
        settle();
        return page->findChild<QPushButton *>(QStringLiteral("scan-drivers"));
    }
    template <typename T> T *find(const QString &name = {}) {
        settle();
        return page->findChild<T *>(name);
    }
    QList<InstalledDriverRow *> inventoryRows() {
        settle();
        return find<DriverInventoryPanel>()->findChildren<InstalledDriverRow *>();
    }
    QList<VynMetric *> tiles(QWidget *root) {
        QList<VynMetric *> found;
        for (QWidget *tile : root->findChild<VynCardGrid *>()->cards())
            found.append(qobject_cast<VynMetric *>(tile));
        return found;
    }

    ScanScript script;
    test::RecordingLinkOpener opener;
    std::unique_ptr<DriverDiagnosticsPage> page;
};

TEST_F(DriverDiagnosticsPageTest, BeforeTheFirstScanOnlyTheHeaderTheButtonAndTheNoticeShow) {
    build();
    ASSERT_TRUE(scanButton());
    EXPECT_EQ(scanButton()->text(), QStringLiteral("VERIFICAR DRIVERS"));
    EXPECT_TRUE(scanButton()->isEnabled());
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Drivers: problemas e versões disponíveis.")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Data antiga não prova que um driver está desatualizado. O VYN "
                                                     "separa atualizações realmente oferecidas pelo Windows de "
                                                     "pacotes opcionais encontrados apenas no catálogo técnico.")));
    EXPECT_FALSE(find<QProgressBar>());
    EXPECT_FALSE(find<DriverSummaryGrid>());
    EXPECT_FALSE(find<DriverInventoryPanel>());
    EXPECT_EQ(script.calls, 0);
}

TEST_F(DriverDiagnosticsPageTest, WhileBusyItShowsTheProgressAndIgnoresASecondRequest) {
    build();
    QTest::mouseClick(scanButton(), Qt::LeftButton);
    EXPECT_EQ(scanButton()->text(), QStringLiteral("CONSULTANDO…"));
    EXPECT_FALSE(scanButton()->isEnabled());
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Consultando dispositivos e atualizações…")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("0% · Preparando análise")));

    script.progress({52, QStringLiteral("Consultando catálogo do Windows Update"), true});
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("52% · Consultando catálogo do Windows Update (estimado)")));
    EXPECT_EQ(find<QProgressBar>(QStringLiteral("driver-scan-progress"))->value(), 52);
    script.progress({96, QStringLiteral("Cruzando inventário, erros e versões"), false});
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("96% · Cruzando inventário, erros e versões")));

    page->controller().scan();
    EXPECT_EQ(script.calls, 1);
    script.finish(report({driver(QStringLiteral("Chipset"))}));
    ASSERT_TRUE(test::waitUntil([&] { return !page->controller().isScanning(); }));
    EXPECT_EQ(scanButton()->text(), QStringLiteral("VERIFICAR NOVAMENTE"));
    EXPECT_FALSE(find<QProgressBar>());
}

TEST_F(DriverDiagnosticsPageTest, AReportShowsItsFiguresSectionsAndInventory) {
    build();
    InstalledDriverInfo broken = driver(QStringLiteral("Wi-Fi"), QStringLiteral("NET"));
    broken.problemCode = 10;
    scanTo(report({broken, unsignedDriver(QStringLiteral("Leitor")), driver(QStringLiteral("Chipset"))},
                  {update(QStringLiteral("NVIDIA - Display"), 1, true)}));

    const QList<VynMetric *> summary = tiles(find<DriverSummaryGrid>());
    ASSERT_EQ(summary.size(), 3);
    EXPECT_EQ(summary[0]->value(), QStringLiteral("1"));
    EXPECT_EQ(summary[0]->captionLabel()->text(), QStringLiteral("realmente oferecidas pelo Windows"));
    EXPECT_EQ(summary[1]->value(), QStringLiteral("1"));
    EXPECT_EQ(summary[2]->value(), QStringLiteral("1"));
    // 100 − 18 (problem) − 8 (unsigned) − 4 (offered update)
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("2 item(ns) para triagem · 70/100")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("1 atualização(ões) oferecida(s) pelo Windows")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("2 item(ns) para revisar")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("3 drivers instalados")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("3 resultado(s)")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("O dispositivo não pode ser iniciado")));
}

TEST_F(DriverDiagnosticsPageTest, AFailedScanShowsItsTextAboveThePreviousResult) {
    build();
    scanTo(report({driver(QStringLiteral("Chipset"))}));
    QTest::mouseClick(scanButton(), Qt::LeftButton);
    EXPECT_TRUE(find<DriverSummaryGrid>()) << "the previous result stays while the new scan runs";
    script.fail(QStringLiteral("A consulta ao Windows Update ultrapassou 10 minutos."));
    ASSERT_TRUE(test::waitUntil([&] { return !page->controller().isScanning(); }));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Consulta não concluída")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("A consulta ao Windows Update ultrapassou 10 minutos.")));
    EXPECT_TRUE(find<DriverSummaryGrid>());
    EXPECT_TRUE(scanButton()->isEnabled());
    EXPECT_EQ(scanButton()->text(), QStringLiteral("VERIFICAR NOVAMENTE"));

    // The next scan clears the message as it starts.
    QTest::mouseClick(scanButton(), Qt::LeftButton);
    EXPECT_FALSE(showsText(page.get(), QStringLiteral("Consulta não concluída")));
    script.finish(report({driver(QStringLiteral("Chipset"))}));
    ASSERT_TRUE(test::waitUntil([&] { return !page->controller().isScanning(); }));
}

TEST_F(DriverDiagnosticsPageTest, AFailedWindowsUpdateSearchHidesTheUpdatesAndSaysSo) {
    build();
    scanTo(report({driver(QStringLiteral("Chipset"))}, {update(QStringLiteral("Offered"), 1, true)},
                  QStringLiteral("0x8024402C")));
    const QList<VynMetric *> summary = tiles(find<DriverSummaryGrid>());
    EXPECT_EQ(summary[0]->value(), QStringLiteral("—"));
    EXPECT_EQ(summary[0]->captionLabel()->text(), QStringLiteral("consulta online indisponível"));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Windows Update indisponível")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("O inventário local foi concluído, mas a busca por versões "
                                                     "novas falhou: 0x8024402C")));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("open-windows-update")));

    const AvailableUpdatesSection hidden(report({}, {update(QStringLiteral("Offered"), 1, true)},
                                                QStringLiteral("falhou")),
                                         [](const QString &) {});
    EXPECT_EQ(hidden.sizeHint().height(), 0);
    EXPECT_EQ(hidden.maximumHeight(), 0);
}

TEST(DriverSummaryGridTest, TheUpdatesTileWarnsOnlyOfUpdatesTheLookupReallyFound) {
    VynTheme::dark().apply(*qApp);
    const AvailableDriverUpdate offered = update(QStringLiteral("NVIDIA - Display"), 1, true);
    const struct {
        const char *name;
        DriverDiagnosticReport report;
        const char *value;
        const char *caption;
        QRgb color;
    } cases[] = {
        {"found one", report({}, {offered}), "1", "realmente oferecidas pelo Windows", VynTheme::warning},
        {"found none", report({}), "0", "realmente oferecidas pelo Windows", VynTheme::success},
        {"failed search with a partial list", report({}, {offered}, QStringLiteral("0x8024402C")), "—",
         "consulta online indisponível", VynTheme::success},
        {"failed search", report({}, {}, QStringLiteral("0x8024402C")), "—", "consulta online indisponível",
         VynTheme::success},
        {"offline scan", report({}, {offered}, std::nullopt, false), "—", "consulta online indisponível",
         VynTheme::success},
    };
    for (const auto &c : cases) {
        DriverSummaryGrid grid(c.report);
        auto *tile = qobject_cast<VynMetric *>(grid.grid()->cards().value(0));
        ASSERT_TRUE(tile) << c.name;
        EXPECT_EQ(tile->value(), QString::fromUtf8(c.value)) << c.name;
        EXPECT_EQ(tile->captionLabel()->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(tile->property("color").value<QColor>(), QColor::fromRgba(c.color)) << c.name;
    }

    // A device with a problem code is an error, a missing signature a warning; none of either is success.
    InstalledDriverInfo broken = driver(QStringLiteral("Wi-Fi"));
    broken.problemCode = 28;
    const struct {
        QList<InstalledDriverInfo> drivers;
        QRgb devices;
        QRgb signatures;
    } counts[] = {{{broken, unsignedDriver(QStringLiteral("Leitor"))}, VynTheme::error, VynTheme::warning},
                  {{driver(QStringLiteral("Chipset"))}, VynTheme::success, VynTheme::success}};
    for (const auto &c : counts) {
        DriverSummaryGrid grid(report(c.drivers));
        const QList<QWidget *> tiles = grid.grid()->cards();
        ASSERT_EQ(tiles.size(), 3);
        EXPECT_EQ(tiles[1]->property("color").value<QColor>(), QColor::fromRgba(c.devices));
        EXPECT_EQ(tiles[2]->property("color").value<QColor>(), QColor::fromRgba(c.signatures));
    }
}

TEST_F(DriverDiagnosticsPageTest, TheFilterLooksIntoSixFieldsAsTheUserTypes) {
    InstalledDriverInfo realtek = driver(QStringLiteral("Ethernet"), QStringLiteral("NET"),
                                         QStringLiteral("Realtek Semiconductor Corp."));
    InstalledDriverInfo audio = driver(QStringLiteral("Áudio HD"), QStringLiteral("MEDIA"));
    audio.manufacturer = QStringLiteral("Fabrikam");
    audio.version = QStringLiteral("6.0.9");
    audio.infName = QStringLiteral("hdaudio.inf");
    const QList<InstalledDriverInfo> drivers{realtek, audio, driver(QStringLiteral("Chipset"))};
    const struct {
        const char *query;
        QStringList names;
    } cases[] = {
        {"  REALTEK ", {"Ethernet"}},     {"", {"Ethernet", "Áudio HD", "Chipset"}},
        {"   ", {"Ethernet", "Áudio HD", "Chipset"}},
        {"media", {"Áudio HD"}},          {"fabrikam", {"Áudio HD"}},
        {"6.0.9", {"Áudio HD"}},          {"HDAUDIO.INF", {"Áudio HD"}},
        {"áudio", {"Áudio HD"}},          {"chip", {"Chipset"}},
        {"contoso", {"Ethernet", "Áudio HD", "Chipset"}}, // provider or maker
        {"nada disso", {}},
    };
    for (const auto &c : cases) {
        QStringList names;
        for (const InstalledDriverInfo &kept : filterDrivers(drivers, QString::fromUtf8(c.query)))
            names.append(kept.deviceName);
        EXPECT_EQ(names, c.names) << c.query;
    }

    build();
    scanTo(report(drivers));
    auto *field = find<QLineEdit>(QStringLiteral("driver-filter"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Filtrar por dispositivo, fabricante, classe ou versão"));
    QTest::keyClicks(field, QStringLiteral("realtek"));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("1 resultado(s)")));
    EXPECT_EQ(inventoryRows().size(), 1);
    EXPECT_EQ(page->query(), QStringLiteral("realtek"));

    // The filter survives a new scan.
    scanTo(report(drivers));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("driver-filter"))->text(), QStringLiteral("realtek"));
    EXPECT_EQ(inventoryRows().size(), 1);
}

TEST_F(DriverDiagnosticsPageTest, TypingInTheFilterKeepsTheFieldWhereTheReaderIs) {
    build(1280);
    page->resize(1280, 700);
    QList<InstalledDriverInfo> drivers = manyDrivers(60, false);
    drivers[40].provider = QStringLiteral("Realtek Semiconductor Corp.");
    drivers[41].provider = QStringLiteral("Realtek Semiconductor Corp.");
    scanTo(report(drivers));
    QScrollBar *scroll = page->findChild<QScrollArea *>()->verticalScrollBar();
    auto *field = find<QLineEdit>(QStringLiteral("driver-filter"));
    ASSERT_TRUE(test::waitUntil([&] { return scroll->maximum() > field->mapTo(page.get(), QPoint()).y(); }));
    // The field near the top of the window, the rows under it.
    scroll->setValue(scroll->value() + field->mapTo(page.get(), QPoint()).y() - 100);
    const int reading = scroll->value();
    ASSERT_GT(reading, 0);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("e"));
    ASSERT_TRUE(test::waitUntil([&] { return inventoryRows().size() == 60; })) << "every device has an e";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(scroll->value(), reading);
    QTest::keyClicks(field, QStringLiteral("altek"));
    ASSERT_TRUE(test::waitUntil([&] { return inventoryRows().size() == 2; }));
    QCoreApplication::sendPostedEvents();
    // Two rows leave less to scroll; the page stays as far down as it still can.
    EXPECT_EQ(scroll->value(), std::min(reading, scroll->maximum()));
}

TEST_F(DriverDiagnosticsPageTest, TheInventoryShowsAtMost150RowsAndSaysWhenThereAreMore) {
    const QString capLine =
        QStringLiteral("Mostrando os primeiros 150 resultados. Use o filtro para localizar os demais.");
    for (const auto &[count, capped] : {std::pair{180, true}, std::pair{150, false}}) {
        build();
        scanTo(report(manyDrivers(count, false)));
        EXPECT_TRUE(showsText(page.get(), QString::number(count) + QStringLiteral(" resultado(s)"))) << count;
        EXPECT_EQ(inventoryRows().size(), 150) << count;
        EXPECT_EQ(showsText(page.get(), capLine), capped) << count;
    }
}

TEST_F(DriverDiagnosticsPageTest, TheAnalysisShowsAtMost40ReviewRows) {
    const DriverOpen none = [](const QString &) {};
    for (const auto &[count, more] : {std::pair{45, true}, std::pair{40, false}}) {
        IndependentDriverAnalysisSection section(report(manyDrivers(count, true)), none);
        EXPECT_EQ(section.findChildren<InstalledDriverRow *>().size(), 40) << count;
        EXPECT_EQ(test::showsText(&section,
                                  QStringLiteral("Mais 5 item(ns). Use o inventário completo abaixo para filtrar.")),
                  more)
            << count;
    }
    IndependentDriverAnalysisSection clean(report({driver(QStringLiteral("Chipset"))}), none);
    EXPECT_TRUE(test::showsText(&clean, QStringLiteral("Inventário local aprovado · 100/100")));
    EXPECT_TRUE(clean.findChildren<InstalledDriverRow *>().isEmpty());
}

TEST(DriverSectionRulesTest, TheScoreColoursTheAnalysis) {
    const struct {
        int score;
        QRgb color;
    } cases[] = {{100, VynTheme::success}, {90, VynTheme::success}, {89, VynTheme::warning},
                 {70, VynTheme::warning},  {69, VynTheme::error},   {0, VynTheme::error}};
    for (const auto &c : cases)
        EXPECT_EQ(IndependentDriverAnalysisSection::scoreColor(c.score), c.color) << c.score;
}

TEST(DriverSectionRulesTest, GridsChooseTheirColumnsByTheAvailableWidth) {
    VynTheme::dark().apply(*qApp);
    IndependentDriverAnalysisSection section(report({}), [](const QString &) {});
    VynCardGrid *figures = section.figures();
    const struct {
        int width;
        int columns;
    } analysis[] = {{1000, 4}, {999, 3}, {700, 3}, {699, 2}, {300, 2}};
    for (const auto &c : analysis)
        EXPECT_EQ(figures->columnsFor(c.width), c.columns) << c.width;

    // Placed at 1,000 px of available width, the fifth tile starts a second row under the first.
    section.resize(1000 + 2 * 18, 900); // the brand module's padding
    section.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
    ASSERT_EQ(figures->width(), 1000);
    const QList<QWidget *> placed = figures->cards();
    ASSERT_EQ(placed.size(), 5);
    EXPECT_EQ(placed[0]->width(), (1000 - 3 * 10) / 4);
    EXPECT_EQ(placed[3]->x(), 3 * (placed[0]->width() + 10));
    EXPECT_EQ(placed[4]->x(), 0);
    EXPECT_EQ(placed[4]->y(), placed[0]->height() + 10);

    DriverSummaryGrid summary(report({}));
    EXPECT_EQ(summary.grid()->columnsFor(760), 3);
    EXPECT_EQ(summary.grid()->columnsFor(759), 1);
}

TEST(DriverSectionRulesTest, DatesAndActionsReadAsStored) {
    EXPECT_EQ(driverDate(QDateTime(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC)), QStringLiteral("05/03/2024"));
    EXPECT_EQ(driverDate(QDateTime(QDate(987, 12, 31), QTime(0, 0), Qt::UTC)), QStringLiteral("31/12/987"));
    const struct {
        int action;
        const char *label;
    } cases[] = {{1, "Instalação"}, {2, "Desinstalação"}, {3, "Somente detecção"}, {4, "Instalação opcional"},
                 {0, "Ação não especificada"}, {9, "Ação não especificada"}};
    for (const auto &c : cases)
        EXPECT_EQ(deploymentActionLabel(c.action), QString::fromUtf8(c.label)) << c.action;
}

TEST_F(DriverDiagnosticsPageTest, OnlyOptionalCandidatesPointToTheOptionalUpdatesPage) {
    build();
    AvailableDriverUpdate bare = update(QStringLiteral("Pacote sem fabricante"), 4, false);
    bare.driverVersionDate = scannedAt;
    AvailableDriverUpdate intel = update(QStringLiteral("Intel - System"), 0, false);
    intel.driverManufacturer = QStringLiteral("Intel");
    scanTo(report({driver(QStringLiteral("Chipset"))}, {bare, intel}));

    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Nenhuma oferecida · 2 candidato(s) opcional(is) no catálogo")));
    auto *updates = find<AvailableUpdatesSection>();
    EXPECT_EQ(updates->findChild<VynBrandModule *>()->accent(), QColor::fromRgba(driverInformationBlue));
    auto *button = find<QPushButton>(QStringLiteral("open-windows-update"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("ATUALIZAÇÕES OPCIONAIS"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(opener.explorerLinks.size(), 1);
    EXPECT_EQ(opener.explorerLinks[0].toString(), QStringLiteral("ms-settings:windowsupdate-optionalupdates"));

    // Neither maker nor model: no detail line, although the update has a date.
    const QList<DriverUpdateRow *> rows = updates->findChildren<DriverUpdateRow *>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(test::showsText(rows[0], QStringLiteral("03/02/2025")));
    EXPECT_EQ(rows[0]->findChildren<VynText *>().size(), 1); // the title only
    EXPECT_TRUE(test::showsText(rows[1], QStringLiteral("Intel · Ação não especificada")));
    EXPECT_EQ(rows[1]->findChild<VynStatusBadge *>()->label(), QStringLiteral("Catálogo opcional"));
    QTest::mouseClick(buttonWithText<QPushButton>(rows[1], QStringLiteral("SITE OFICIAL")), Qt::LeftButton);
    ASSERT_EQ(opener.explorerLinks.size(), 2);
    EXPECT_EQ(opener.explorerLinks[1].host(), QStringLiteral("www.intel.com"));
}

TEST_F(DriverDiagnosticsPageTest, WithoutUpdatesTheButtonOpensWindowsUpdate) {
    build();
    scanTo(report({driver(QStringLiteral("Chipset"))}));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Nenhuma atualização de driver oferecida")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral(
                                          "O agente do Windows não retornou nenhum pacote de driver pendente nesta consulta.")));
    auto *button = find<QPushButton>(QStringLiteral("open-windows-update"));
    EXPECT_EQ(button->text(), QStringLiteral("WINDOWS UPDATE"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(opener.explorerLinks.size(), 1);
    EXPECT_EQ(opener.explorerLinks[0].toString(), QStringLiteral("ms-settings:windowsupdate"));
}

TEST_F(DriverDiagnosticsPageTest, RowsNameTheirReasonBadgeAndSupportLink) {
    build();
    InstalledDriverInfo gpu = unsignedDriver(QStringLiteral("NVIDIA GeForce RTX 4060"));
    gpu.deviceClass = QStringLiteral("DISPLAY");
    gpu.provider = QStringLiteral("NVIDIA");
    InstalledDriverInfo nameless = unsignedDriver(QStringLiteral("Leitor sem classe"));
    nameless.deviceClass.clear();
    nameless.version.clear();
    scanTo(report({gpu, nameless}));

    auto *problems = find<QWidget>(QStringLiteral("driver-device-problems"));
    const QList<InstalledDriverRow *> rows = problems->findChildren<InstalledDriverRow *>();
    ASSERT_EQ(rows.size(), 2);
    // Without a reference the device manager names the missing signature; the triage names the first reason.
    EXPECT_TRUE(test::showsText(rows[1], QStringLiteral("Assinatura digital não informada pelo Windows")));
    EXPECT_FALSE(rows[1]->findChild<VynStatusBadge *>());
    EXPECT_FALSE(buttonWithText<QPushButton>(rows[1], QStringLiteral("SUPORTE OFICIAL")));
    EXPECT_EQ(rows[0]->findChild<VynStatusBadge *>()->label(), QStringLiteral("Vídeo"));
    EXPECT_EQ(rows[0]->findChild<VynStatusBadge *>()->color(), QColor::fromRgba(VynTheme::warning));

    QTest::mouseClick(buttonWithText<QPushButton>(rows[0], QStringLiteral("SUPORTE OFICIAL")), Qt::LeftButton);
    ASSERT_EQ(opener.explorerLinks.size(), 1);
    EXPECT_EQ(opener.explorerLinks[0].toString(), QStringLiteral("https://www.nvidia.com/en-us/drivers/"));

    // The inventory rows carry no link and judge the review at the scan's time.
    for (InstalledDriverRow *row : inventoryRows())
        EXPECT_FALSE(buttonWithText<QPushButton>(row, QStringLiteral("SUPORTE OFICIAL")));
}

TEST_F(DriverDiagnosticsPageTest, OnlyTheMakersHttpsPagesAndTheTwoSettingsPagesOpen) {
    build();
    const struct {
        const char *target;
        bool opens;
    } cases[] = {
        {"https://www.nvidia.com/en-us/drivers/", true},
        {"https://www.asrock.com/mb/AMD/B550M%20Pro4/index.br.asp#Download", true},
        {"ms-settings:windowsupdate", true},
        {"ms-settings:windowsupdate-optionalupdates", true},
        {"http://www.nvidia.com/en-us/drivers/", false},
        {"https://www.nvidia.com.evil.example/", false},
        {"https://user@www.amd.com/", false},
        {"https://www.intel.com:8443/", false},
        {"file:///C:/Windows/System32/cmd.exe", false},
        {"ms-settings:privacy", false},
        {"ms-settings:windowsupdate ", false},
        {"", false},
    };
    for (const auto &c : cases) {
        opener.explorerLinks.clear();
        VynNotificationHost::of(page.get())->clear();
        page->openExternal(QString::fromUtf8(c.target));
        EXPECT_EQ(opener.explorerLinks.size(), c.opens ? 1 : 0) << c.target;
        EXPECT_EQ(VynNotificationHost::of(page.get())->currentMessage(),
                  c.opens ? QString() : QStringLiteral("Não foi possível abrir este suporte."))
            << c.target;
    }

    // A page the opener could not start gives the notification too.
    opener.result = false;
    VynNotificationHost::of(page.get())->clear();
    page->openExternal(QStringLiteral("ms-settings:windowsupdate"));
    EXPECT_EQ(VynNotificationHost::of(page.get())->currentMessage(),
              QStringLiteral("Não foi possível abrir este suporte."));
}

TEST_F(DriverDiagnosticsPageTest, AResultArrivingAfterThePageWentAwayIsDropped) {
    build();
    QTest::mouseClick(scanButton(), Qt::LeftButton);
    TechnicalProgressCallback progress = script.progress;
    page.reset();
    progress({40, QStringLiteral("Lendo"), false});
    script.finish(report({driver(QStringLiteral("Chipset"))}));
    QCoreApplication::processEvents();
    SUCCEED();
}

// The real driver service on the PowerShell stand-in's sample machine, as destination 9 runs it.
class DriverDiagnosticsStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        VynTheme::dark().apply(*qApp);
        environment.set("VYN_POWERSHELL", QByteArray(VYN_TOOLS_DIR "/vyn-powershell"));
        for (const char *name : {"VYN_STANDIN_MACHINE", "VYN_STANDIN_EXIT_CODE", "VYN_STANDIN_STDERR",
                                 "VYN_STANDIN_SLEEP_MS", "VYN_STANDIN_ANSWER", "VYN_STANDIN_LINE_DELAY_MS",
                                 "VYN_STANDIN_MALFORMED"})
            environment.unset(name);
    }

    DriverDiagnosticsPage &build() {
        DriverDiagnosticsPageOptions options;
        options.service = DriverDiagnosticsService(std::chrono::seconds(60), std::chrono::milliseconds(20));
        options.opener = &opener;
        page = std::make_unique<DriverDiagnosticsPage>(std::move(options));
        page->resize(1366, 768);
        page->show();
        return *page;
    }

    bool scan() {
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("scan-drivers")), Qt::LeftButton);
        return test::waitUntil([&] { return !page->controller().isScanning(); });
    }

    test::ScopedEnvironment environment;
    test::RecordingLinkOpener opener;
    std::unique_ptr<DriverDiagnosticsPage> page;
};

// Windows' setup classes read in Portuguese on the rows, in any letter case; a class without a name stays
// as Windows gave it.
TEST(DriverSectionRulesTest, SetupClassesReadInPortuguese) {
    const std::pair<const char *, const char *> classes[] = {
        {"DISPLAY", "Vídeo"}, {"Net", "Rede"}, {"MEDIA", "Som, vídeo e jogos"}, {"BIOMETRIC", "Biometria"},
        {"DISKDRIVE", "Disco"}, {"USB", "Controlador USB"}, {"HIDCLASS", "Dispositivo de interface humana"},
        {"BLUETOOTH", "Bluetooth"}, {"SYSTEM", "Sistema"}, {"PRINTER", "Impressora"}, {"CAMERA", "Câmera"},
        {"AUDIOENDPOINT", "Entrada e saída de áudio"}, {"MONITOR", "Monitor"}, {"KEYBOARD", "Teclado"},
        {"MOUSE", "Mouse"}, {"PROCESSOR", "Processador"}, {"XBOXCOMPOSITE", "XBOXCOMPOSITE"}, {"", ""}};
    for (const auto &[setupClass, text] : classes)
        EXPECT_EQ(deviceClassText(QString::fromUtf8(setupClass)), QString::fromUtf8(text)) << setupClass;
}

TEST_F(DriverDiagnosticsStandInTest, TheSampleMachineIsScannedAndShown) {
    build();
    ASSERT_TRUE(scan());
    settle();
    ASSERT_TRUE(page->controller().report()) << page->controller().errorMessage().value_or(QString()).toStdString();
    EXPECT_TRUE(page->controller().report()->includeOnlineUpdates);
    EXPECT_TRUE(page->findChild<DriverSummaryGrid *>());
    EXPECT_TRUE(showsText(page.get(), QString::number(page->controller().report()->drivers.size()) +
                                          QStringLiteral(" drivers instalados")));
    EXPECT_TRUE(test::showsBadge(page.get(), QStringLiteral("Vídeo")));
    EXPECT_FALSE(test::showsBadge(page.get(), QStringLiteral("Display")));
}

TEST_F(DriverDiagnosticsStandInTest, AFailingScriptShowsItsErrorText) {
    environment.set("VYN_STANDIN_EXIT_CODE", "1");
    environment.set("VYN_STANDIN_STDERR", "Get-CimInstance : Acesso negado.");
    build();
    ASSERT_TRUE(scan());
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Consulta não concluída")));
    ASSERT_TRUE(page->controller().errorMessage());
    EXPECT_TRUE(page->controller().errorMessage()->contains(QStringLiteral("Acesso negado."))) 
        << page->controller().errorMessage()->toStdString();

    // As PowerShell writes it: its progress lines, a warning and the error record in CLIXML.
    environment.set("VYN_STANDIN_STDERR", test::powerShellErrorSample("encoded-command"));
    ASSERT_TRUE(scan());
    ASSERT_TRUE(page->controller().errorMessage());
    EXPECT_EQ(*page->controller().errorMessage(), test::powerShellSampleWords());
    EXPECT_TRUE(showsText(page.get(), test::powerShellSampleWords()));
}

TEST_F(DriverDiagnosticsStandInTest, AFailedDriverQueryShowsTheDevicesItHasAndThePartNotRead) {
    // What the script answers where Windows fails the signed-driver query: the device with a problem code
    // alone, and the query it could not read.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile answer(folder.filePath(QStringLiteral("drivers.json")));
    ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
    answer.write(R"({"drivers":[{"deviceName":"Controlador de criptografia PCI","deviceClass":"","provider":"",)"
                 R"("manufacturer":"","version":"","date":"","infName":"","isSigned":false,"problemCode":28,)"
                 R"("deviceId":"PCI\VEN_1022&DEV_1537","hasInstalledDriver":false}],"availableUpdates":[],)"
                 R"("updateError":null,"queryError":{"query":"Win32_PnPSignedDriver","message":"Falha genérica"},)"
                 R"("motherboardManufacturer":"ASUSTeK COMPUTER INC.","motherboardProduct":"TUF GAMING B550M-PLUS",)"
                 R"("platformVendor":"AuthenticAMD"})");
    answer.close();
    environment.set("VYN_STANDIN_ANSWER", answer.fileName().toLocal8Bit());
    build();
    ASSERT_TRUE(scan());
    settle();
    ASSERT_TRUE(page->controller().report()) << page->controller().errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(page->controller().report()->drivers.size(), 1);
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Controlador de criptografia PCI")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("Parte do inventário não foi lida")));
    EXPECT_TRUE(showsText(page.get(), QStringLiteral("O Windows não respondeu à consulta dos drivers instalados "
                                                     "(Win32_PnPSignedDriver): Falha genérica. A lista mostra os "
                                                     "dispositivos que o Windows informou com problema.")));
    if (const QString shots = qEnvironmentVariable("VYN_TECH_SHOTS"); !shots.isEmpty())
        page->grab().save(shots + QStringLiteral("/drivers-query-failed.png"));
}

// Pictures of the page for a look by eye: set VYN_TECH_SHOTS to a folder to write them.
TEST_F(DriverDiagnosticsStandInTest, ScreenshotsWhenAsked) {
    const QString folder = qEnvironmentVariable("VYN_TECH_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "VYN_TECH_SHOTS not set";
    build();
    page->grab().save(folder + QStringLiteral("/drivers-empty.png"));
    ASSERT_TRUE(scan());
    // As the shell shows it: in the light text of a warm-text scope.
    VynWarmTextScope scope(page.get());
    scope.show();
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1024, 700)}) {
        scope.resize(size);
        test::settleLayouts();
        QWidget *content = page->findChild<QScrollArea *>()->widget();
        content->grab().save(folder + QStringLiteral("/drivers-%1x%2-full.png").arg(size.width()).arg(size.height()));
        scope.grab().save(folder + QStringLiteral("/drivers-%1x%2.png").arg(size.width()).arg(size.height()));
    }
    page->setParent(nullptr);
}

} // namespace
} // namespace vyn

#include "driver_diagnostics_page_test.moc"
