#include "domain/driver_diagnostic_report.h"

#include "services/technician/driver_names.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

using vyn::AvailableDriverUpdate;
using vyn::DriverDiagnosticReport;
using vyn::DriverSupportLink;
using vyn::InstalledDriverInfo;
using vyn::test::namesOf;

namespace {

const QDateTime scanTime(QDate(2025, 3, 14), QTime(9, 30), QTimeZone::utc());
constexpr qint64 oldAge = 157766400; // 1,826 days

// A signed, complete, recent driver outside every rule.
InstalledDriverInfo cleanDriver(const QString &name = QStringLiteral("Teclado HID"),
                                const QString &deviceClass = QStringLiteral("KEYBOARD")) {
    InstalledDriverInfo driver;
    driver.deviceName = name;
    driver.deviceClass = deviceClass;
    driver.provider = QStringLiteral("Microsoft");
    driver.manufacturer = QStringLiteral("(Teclados padrão)");
    driver.version = QStringLiteral("10.0.22621.1");
    driver.date = scanTime.addDays(-30);
    driver.infName = QStringLiteral("keyboard.inf");
    driver.isSigned = true;
    return driver;
}

// A device Windows reports without any driver.
InstalledDriverInfo driverless(int problemCode = 28) {
    InstalledDriverInfo driver;
    driver.deviceName = QStringLiteral("Controlador de criptografia PCI");
    driver.problemCode = problemCode;
    driver.hasInstalledDriver = false;
    return driver;
}

// A critical vendor driver of the given date.
InstalledDriverInfo vendorDriver(const QString &deviceClass, const QDateTime &date,
                                 const QString &provider = QStringLiteral("Realtek")) {
    InstalledDriverInfo driver = cleanDriver(QStringLiteral("Realtek Gaming 2.5GbE Family Controller"), deviceClass);
    driver.provider = provider;
    driver.date = date;
    return driver;
}

AvailableDriverUpdate update(int action, bool assigned, bool autoSelect, bool mandatory,
                             const QString &title = QStringLiteral("NVIDIA - Display - 32.0.15.6603")) {
    AvailableDriverUpdate value;
    value.title = title;
    value.isAssigned = assigned;
    value.autoSelectOnWebSites = autoSelect;
    value.isMandatory = mandatory;
    value.deploymentAction = action;
    return value;
}

AvailableDriverUpdate offered() {
    return update(1, true, true, false);
}
AvailableDriverUpdate candidate() {
    return update(4, true, true, false);
}

DriverDiagnosticReport reportOf(QList<InstalledDriverInfo> drivers, QList<AvailableDriverUpdate> updates = {},
                                bool online = true, std::optional<QString> updateError = std::nullopt) {
    DriverDiagnosticReport report;
    report.drivers = std::move(drivers);
    report.availableUpdates = std::move(updates);
    report.includeOnlineUpdates = online;
    report.updateError = std::move(updateError);
    report.scannedAt = scanTime;
    return report;
}

QList<InstalledDriverInfo> times(int count, const std::function<InstalledDriverInfo(int)> &make) {
    QList<InstalledDriverInfo> drivers;
    for (int i = 0; i < count; ++i)
        drivers.append(make(i));
    return drivers;
}

InstalledDriverInfo numbered(InstalledDriverInfo driver, int i) {
    driver.deviceName += QStringLiteral(" #%1").arg(i);
    return driver;
}

} // namespace

TEST(DriverReport, ALoneDeviceWithoutDriverIsMissingFaultyAndIncompleteAndScores79) {
    const DriverDiagnosticReport report = reportOf({driverless(28)});
    EXPECT_EQ(report.missingDrivers().size(), 1);
    EXPECT_EQ(report.problemDevices().size(), 1);
    EXPECT_EQ(report.incompleteMetadataDrivers().size(), 1);
    EXPECT_TRUE(report.unsignedDrivers().isEmpty());
    EXPECT_TRUE(report.genericFallbackDrivers().isEmpty());
    EXPECT_EQ(report.generalReviewDrivers().size(), 1);
    EXPECT_EQ(report.healthScore(), 79);
    EXPECT_TRUE(report.needsAttention());
}

struct ScoreCase {
    const char *name;
    std::function<DriverDiagnosticReport()> report;
    int score;
};

class DriverHealthScore : public testing::TestWithParam<ScoreCase> {};

TEST_P(DriverHealthScore, SubtractsEachTermUpToItsCap) {
    EXPECT_EQ(GetParam().report().healthScore(), GetParam().score);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, DriverHealthScore,
    testing::Values(
        ScoreCase{"clean", [] { return reportOf({cleanDriver()}); }, 100},
        ScoreCase{"one_problem_device",
                  [] {
                      InstalledDriverInfo faulty = cleanDriver();
                      faulty.problemCode = 43;
                      return reportOf({faulty});
                  },
                  82},
        ScoreCase{"four_problem_devices_cost_54_not_72",
                  [] {
                      return reportOf(times(4, [](int i) {
                          InstalledDriverInfo faulty = numbered(cleanDriver(), i);
                          faulty.problemCode = 10;
                          return faulty;
                      }));
                  },
                  46},
        ScoreCase{"unsigned_capped_at_24",
                  [] {
                      return reportOf(times(4, [](int i) {
                          InstalledDriverInfo unsignedDriver = numbered(cleanDriver(), i);
                          unsignedDriver.isSigned = false;
                          return unsignedDriver;
                      }));
                  },
                  76},
        ScoreCase{"generic_capped_at_24",
                  [] {
                      return reportOf(times(4, [](int i) {
                          return numbered(cleanDriver(QStringLiteral("Microsoft Basic Display Adapter"),
                                                      QStringLiteral("DISPLAY")),
                                          i);
                      }));
                  },
                  76},
        ScoreCase{"incomplete_capped_at_18",
                  [] {
                      return reportOf(times(7, [](int i) {
                          InstalledDriverInfo incomplete = numbered(cleanDriver(), i);
                          incomplete.infName.clear();
                          return incomplete;
                      }));
                  },
                  82},
        ScoreCase{"old_critical_capped_at_12",
                  [] {
                      return reportOf(times(7, [](int i) {
                          return numbered(vendorDriver(QStringLiteral("NET"), scanTime.addDays(-3000)), i);
                      }));
                  },
                  88},
        ScoreCase{"six_offered_updates_cost_20_and_candidates_nothing",
                  [] {
                      return reportOf({cleanDriver()}, {offered(), offered(), offered(), offered(), offered(),
                                                        offered(), candidate(), candidate()});
                  },
                  80},
        ScoreCase{"online_update_error_costs_5",
                  [] { return reportOf({cleanDriver()}, {}, true, QStringLiteral("0x8024402C")); }, 95},
        ScoreCase{"offline_update_error_costs_nothing",
                  [] { return reportOf({cleanDriver()}, {}, false, QStringLiteral("0x8024402C")); }, 100},
        ScoreCase{"deductions_beyond_100_give_0",
                  [] {
                      QList<InstalledDriverInfo> drivers = times(4, [](int i) {
                          InstalledDriverInfo bad = numbered(
                              cleanDriver(QStringLiteral("Dispositivo desconhecido"), QStringLiteral("NET")), i);
                          bad.problemCode = 31;
                          bad.isSigned = false;
                          bad.version.clear();
                          return bad;
                      });
                      return reportOf(drivers, {offered(), offered(), offered(), offered(), offered()}, true,
                                      QStringLiteral("falhou"));
                  },
                  0}),
    [](const testing::TestParamInfo<ScoreCase> &info) { return std::string(info.param.name); });

TEST(DriverRules, ADriverExactly1826DaysOldIsNotOldAndOneSecondMoreIs) {
    const InstalledDriverInfo atLimit = vendorDriver(QStringLiteral("NET"), scanTime.addSecs(-oldAge));
    const InstalledDriverInfo past = vendorDriver(QStringLiteral("NET"), scanTime.addSecs(-oldAge - 1));
    EXPECT_FALSE(atLimit.isOldCriticalVendorDriver(scanTime));
    EXPECT_TRUE(past.isOldCriticalVendorDriver(scanTime));
    EXPECT_EQ(atLimit.reviewDescription(scanTime), QStringLiteral("Revisão recomendada"));
    EXPECT_EQ(past.reviewDescription(scanTime),
              QStringLiteral("Driver de rede/internet antigo; confira LAN ou Wi-Fi no suporte oficial"));

    // The report judges by its own scan time, in the order and in the lists alike.
    const DriverDiagnosticReport report = reportOf({atLimit, past});
    EXPECT_EQ(report.oldCriticalDrivers(), QList<InstalledDriverInfo>{past});
    EXPECT_EQ(report.networkReviewDrivers(), QList<InstalledDriverInfo>{past});
    EXPECT_EQ(report.networkDrivers().size(), 2);
}

TEST(DriverRules, OldAgeNeedsAnInstalledDatedCriticalDriverOfAVendor) {
    const QDateTime old = scanTime.addDays(-2000);
    struct Case {
        const char *name;
        InstalledDriverInfo driver;
        bool old;
    };
    InstalledDriverInfo undated = vendorDriver(QStringLiteral("NET"), old);
    undated.date.reset();
    InstalledDriverInfo notInstalled = vendorDriver(QStringLiteral("NET"), old);
    notInstalled.hasInstalledDriver = false;
    const QList<Case> cases = {
        {"net", vendorDriver(QStringLiteral("NET"), old), true},
        {"display lower case", vendorDriver(QStringLiteral("display"), old), true},
        {"bluetooth", vendorDriver(QStringLiteral("Bluetooth"), old), true},
        {"scsiadapter", vendorDriver(QStringLiteral("SCSIAdapter"), old), true},
        {"system is not critical", vendorDriver(QStringLiteral("SYSTEM"), old), false},
        {"microsoft provider", vendorDriver(QStringLiteral("NET"), old, QStringLiteral("Microsoft")), false},
        {"microsoft in the provider's name",
         vendorDriver(QStringLiteral("NET"), old, QStringLiteral("MICROSOFT CORPORATION")), false},
        {"undated", undated, false},
        {"not installed", notInstalled, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.driver.isOldCriticalVendorDriver(scanTime), c.old) << c.name;
    EXPECT_EQ(vendorDriver(QStringLiteral("MEDIA"), old).reviewDescription(scanTime),
              QStringLiteral("Driver crítico antigo; compare manualmente com o fabricante"));
}

TEST(DriverRules, AGenericNameCountsOnlyOnAFaultyDriverlessOrDisplayNetOrMediaDevice) {
    struct Case {
        QString name;
        QString deviceClass;
        int problemCode;
        bool installed;
        bool generic;
    };
    const QList<Case> cases = {
        {QStringLiteral("Microsoft Basic Display Adapter"), QStringLiteral("DISPLAY"), 0, true, true},
        {QStringLiteral("Microsoft Basic Display Adapter"), QString(), 0, true, false},
        {QStringLiteral("Adaptador de Vídeo Básico da Microsoft"), QStringLiteral("display"), 0, true, true},
        {QStringLiteral("Controlador de Rede"), QStringLiteral("NET"), 0, true, true},
        {QStringLiteral("Controlador Multimídia"), QStringLiteral("MEDIA"), 0, true, true},
        {QStringLiteral("PCI Device"), QStringLiteral("SYSTEM"), 0, true, false},
        {QStringLiteral("PCI Device"), QStringLiteral("SYSTEM"), 28, true, true},
        {QStringLiteral("Dispositivo desconhecido"), QString(), 0, false, true},
        {QStringLiteral("Basic Render Driver"), QStringLiteral("DISPLAY"), 0, true, true},
        {QStringLiteral("NVIDIA GeForce RTX 3060"), QStringLiteral("DISPLAY"), 43, true, false},
    };
    for (const Case &c : cases) {
        InstalledDriverInfo driver = cleanDriver(c.name, c.deviceClass);
        driver.problemCode = c.problemCode;
        driver.hasInstalledDriver = c.installed;
        EXPECT_EQ(driver.usesGenericFallback(), c.generic)
            << c.name.toStdString() << " / " << c.deviceClass.toStdString() << " / " << c.problemCode;
    }
}

TEST(DriverRules, TheReviewReasonIsTheFirstThatApplies) {
    InstalledDriverInfo faultyUnsigned = cleanDriver();
    faultyUnsigned.problemCode = 22;
    faultyUnsigned.isSigned = false;
    InstalledDriverInfo unsignedGeneric =
        cleanDriver(QStringLiteral("Microsoft Basic Display Adapter"), QStringLiteral("DISPLAY"));
    unsignedGeneric.isSigned = false;
    InstalledDriverInfo genericIncomplete =
        cleanDriver(QStringLiteral("Microsoft Basic Display Adapter"), QStringLiteral("DISPLAY"));
    genericIncomplete.version.clear();
    InstalledDriverInfo incompleteOld = vendorDriver(QStringLiteral("NET"), scanTime.addDays(-4000));
    incompleteOld.infName.clear();

    const QList<std::pair<InstalledDriverInfo, QString>> cases = {
        {faultyUnsigned, QStringLiteral("Dispositivo desativado")},
        {driverless(0), QStringLiteral("Nenhum driver associado foi encontrado")},
        {unsignedGeneric, QStringLiteral("Assinatura digital não informada pelo Windows")},
        {genericIncomplete, QStringLiteral("Possível driver genérico; confira o fabricante do dispositivo")},
        {incompleteOld, QStringLiteral("Cadastro do driver incompleto no inventário local")},
        {cleanDriver(), QStringLiteral("Revisão recomendada")},
    };
    for (const auto &[driver, reason] : cases)
        EXPECT_EQ(driver.reviewDescription(scanTime), reason) << reason.toStdString();

    EXPECT_FALSE(cleanDriver().needsGeneralReview(scanTime));
    EXPECT_TRUE(reportOf({cleanDriver()}).generalReviewDrivers().isEmpty());
    EXPECT_FALSE(reportOf({cleanDriver()}).needsAttention());
    // A driverless device without a problem code needs a review but no attention.
    EXPECT_FALSE(driverless(0).needsAttention());
    EXPECT_TRUE(driverless(0).needsGeneralReview(scanTime));
    EXPECT_TRUE(faultyUnsigned.needsAttention());
}

TEST(DriverRules, EveryProblemCodeHasItsText) {
    const QList<std::pair<int, QString>> texts = {
        {0, QStringLiteral("Funcionando normalmente")},
        {1, QStringLiteral("Configuração incompleta")},
        {10, QStringLiteral("O dispositivo não pode ser iniciado")},
        {12, QStringLiteral("Recursos de hardware insuficientes")},
        {14, QStringLiteral("Reinicialização necessária")},
        {18, QStringLiteral("O driver precisa ser reinstalado")},
        {22, QStringLiteral("Dispositivo desativado")},
        {28, QStringLiteral("Driver não instalado")},
        {31, QStringLiteral("O Windows não conseguiu carregar o driver")},
        {32, QStringLiteral("Serviço do driver desativado")},
        {43, QStringLiteral("O dispositivo informou um problema")},
        {45, QStringLiteral("Dispositivo desconectado")},
        {24, QStringLiteral("Problema informado pelo Windows (código 24)")},
        {-3, QStringLiteral("Problema informado pelo Windows (código -3)")},
    };
    for (const auto &[code, text] : texts) {
        InstalledDriverInfo driver = cleanDriver();
        driver.problemCode = code;
        EXPECT_EQ(driver.problemDescription(), text) << code;
    }
}

TEST(DriverReport, SortsDevicesIntoItsListsInReportOrder) {
    InstalledDriverInfo unsignedDriver = cleanDriver(QStringLiteral("Driver sem assinatura"));
    unsignedDriver.isSigned = false;
    InstalledDriverInfo faulty = cleanDriver(QStringLiteral("Placa de rede com erro"), QStringLiteral("NET"));
    faulty.problemCode = 28; // installed, but Windows says the driver is not installed
    InstalledDriverInfo driverlessDevice = driverless(1);
    const DriverDiagnosticReport report =
        reportOf({driverlessDevice, faulty, unsignedDriver, cleanDriver(QStringLiteral("WAN Miniport"),
                                                                          QStringLiteral("NET"))});

    EXPECT_EQ(namesOf(report.missingDrivers()), (QStringList{driverlessDevice.deviceName, faulty.deviceName}));
    EXPECT_EQ(namesOf(report.problemDevices()), (QStringList{driverlessDevice.deviceName, faulty.deviceName}));
    EXPECT_EQ(namesOf(report.unsignedDrivers()), QStringList{unsignedDriver.deviceName});
    EXPECT_EQ(namesOf(report.incompleteMetadataDrivers()), QStringList{driverlessDevice.deviceName});
    EXPECT_EQ(namesOf(report.networkDrivers()), (QStringList{faulty.deviceName, QStringLiteral("WAN Miniport")}));
    EXPECT_EQ(namesOf(report.networkReviewDrivers()), QStringList{faulty.deviceName});
    EXPECT_EQ(namesOf(report.generalReviewDrivers()),
              (QStringList{driverlessDevice.deviceName, faulty.deviceName, unsignedDriver.deviceName}));
    // 2 problems (36), 1 unsigned (8), 1 incomplete (3).
    EXPECT_EQ(report.healthScore(), 53);
}

TEST(DriverUpdates, OnlyAnAssignedSelectedOrMandatoryInstallationIsOffered) {
    struct Case {
        int action;
        bool assigned, autoSelect, mandatory;
        bool offered;
    };
    const QList<Case> cases = {
        {1, true, false, false, true},  {1, false, true, false, true},  {1, false, false, true, true},
        {1, false, false, false, false}, {4, true, true, true, false},   {2, true, true, false, false},
        {3, true, false, false, false}, {7, true, true, true, false},
    };
    for (const Case &c : cases) {
        const AvailableDriverUpdate value = update(c.action, c.assigned, c.autoSelect, c.mandatory);
        EXPECT_EQ(value.isOptionalCatalogCandidate(), !c.offered) << c.action << c.assigned << c.autoSelect;
        const DriverDiagnosticReport report = reportOf({cleanDriver()}, {value});
        EXPECT_EQ(report.offeredUpdates().size(), c.offered ? 1 : 0);
        EXPECT_EQ(report.optionalCatalogCandidates().size(), c.offered ? 0 : 1);
        EXPECT_EQ(report.needsAttention(), c.offered);
    }
}

TEST(DriverEntries, ReadTheScriptsEntriesTolerantly) {
    const QJsonObject driverEntry = QJsonDocument::fromJson(R"({
        "deviceName": "  Realtek Gaming 2.5GbE Family Controller ", "deviceClass": "NET", "provider": null,
        "version": 10, "date": "2019-10-17T03:00:00.0000000Z", "infName": "oem7.inf", "isSigned": "true",
        "problemCode": "28", "hasInstalledDriver": null})").object();
    const InstalledDriverInfo driver = InstalledDriverInfo::fromJson(driverEntry);
    EXPECT_EQ(driver.deviceName, QStringLiteral("Realtek Gaming 2.5GbE Family Controller"));
    EXPECT_EQ(driver.provider, QString());
    EXPECT_EQ(driver.manufacturer, QString());
    EXPECT_EQ(driver.version, QStringLiteral("10"));
    ASSERT_TRUE(driver.date.has_value());
    EXPECT_EQ(*driver.date, QDateTime(QDate(2019, 10, 17), QTime(3, 0), QTimeZone::utc()));
    EXPECT_EQ(driver.date->timeSpec(), Qt::UTC);
    EXPECT_FALSE(driver.isSigned);
    EXPECT_EQ(driver.problemCode, 28);
    EXPECT_TRUE(driver.hasInstalledDriver);

    const QJsonObject driverless = QJsonDocument::fromJson(
        R"({"deviceName": "x", "date": "ontem", "isSigned": true, "problemCode": "abc", "hasInstalledDriver": false})")
                                       .object();
    const InstalledDriverInfo read = InstalledDriverInfo::fromJson(driverless);
    EXPECT_FALSE(read.date.has_value());
    EXPECT_TRUE(read.isSigned);
    EXPECT_EQ(read.problemCode, 0);
    EXPECT_FALSE(read.hasInstalledDriver);

    const AvailableDriverUpdate defaults = AvailableDriverUpdate::fromJson(
        QJsonDocument::fromJson(R"({"title": "T", "deploymentAction": "abc", "isMandatory": 1})").object());
    EXPECT_TRUE(defaults.isAssigned);
    EXPECT_TRUE(defaults.autoSelectOnWebSites);
    EXPECT_FALSE(defaults.isMandatory);
    EXPECT_EQ(defaults.deploymentAction, 1);
    EXPECT_FALSE(defaults.driverVersionDate.has_value());

    const AvailableDriverUpdate flags = AvailableDriverUpdate::fromJson(
        QJsonDocument::fromJson(R"({"title": "T", "isAssigned": false, "autoSelectOnWebSites": "true",
            "deploymentAction": 4, "driverVersionDate": "2023-08-15T00:00:00.0000000Z"})")
            .object());
    EXPECT_FALSE(flags.isAssigned);
    EXPECT_FALSE(flags.autoSelectOnWebSites);
    EXPECT_EQ(flags.deploymentAction, 4);
    EXPECT_EQ(flags.driverVersionDate, QDateTime(QDate(2023, 8, 15), QTime(0, 0), QTimeZone::utc()));
}

namespace {

const DriverSupportLink nvidia{QStringLiteral("DRIVERS OFICIAIS NVIDIA"),
                               QStringLiteral("https://www.nvidia.com/en-us/drivers/"),
                               QStringLiteral("Confirme o modelo antes de baixar no site da NVIDIA")};
const DriverSupportLink amd{QStringLiteral("DRIVERS OFICIAIS AMD"),
                            QStringLiteral("https://www.amd.com/en/support/download/drivers.html"),
                            QStringLiteral("Use a seleção de produto ou a detecção oficial da AMD")};
const DriverSupportLink intel{QStringLiteral("SUPORTE OFICIAL INTEL"),
                              QStringLiteral("https://www.intel.com/content/www/us/en/support/detect.html"),
                              QStringLiteral("Use o assistente oficial ou pesquise o componente Intel")};
const DriverSupportLink realtek{QStringLiteral("DRIVERS OFICIAIS REALTEK"),
                                QStringLiteral("https://www.realtek.com/Download/List?cate_id=584"),
                                QStringLiteral("Confirme o chip e prefira o pacote da placa-mãe quando existir")};
const DriverSupportLink asus{QStringLiteral("SUPORTE OFICIAL ASUS"),
                             QStringLiteral("https://www.asus.com/support/download-center/"),
                             QStringLiteral("Localize o modelo da placa-mãe no suporte da ASUS")};
const DriverSupportLink gigabyte{QStringLiteral("SUPORTE OFICIAL GIGABYTE"),
                                 QStringLiteral("https://www.gigabyte.com/Support/Consumer/Download"),
                                 QStringLiteral("Localize o modelo da placa-mãe no suporte da GIGABYTE")};
const DriverSupportLink msi{QStringLiteral("SUPORTE OFICIAL MSI"),
                            QStringLiteral("https://www.msi.com/support/download"),
                            QStringLiteral("Localize o modelo da placa-mãe no suporte da MSI")};

DriverDiagnosticReport boardReport(const QString &maker, const QString &product = QStringLiteral("Board"),
                                   const QString &platform = QStringLiteral("AuthenticAMD")) {
    DriverDiagnosticReport report = reportOf({cleanDriver()});
    report.motherboardManufacturer = maker;
    report.motherboardProduct = product;
    report.platformVendor = platform;
    return report;
}

InstalledDriverInfo device(const QString &deviceClass, const QString &provider, const QString &manufacturer = {},
                           const QString &name = QStringLiteral("Dispositivo")) {
    InstalledDriverInfo driver = cleanDriver(name, deviceClass);
    driver.provider = provider;
    driver.manufacturer = manufacturer;
    return driver;
}

} // namespace

TEST(DriverSupportLinks, EveryMakerIsRecognisedInTheDriversTexts) {
    const DriverDiagnosticReport report = boardReport(QString());
    struct Case {
        InstalledDriverInfo driver;
        std::optional<DriverSupportLink> link;
    };
    const QList<Case> cases = {
        {device(QStringLiteral("DISPLAY"), QStringLiteral("NVIDIA")), nvidia},
        {device(QStringLiteral("DISPLAY"), QString(), QString(), QStringLiteral("GeForce by nvidia")),
         nvidia},
        {device(QStringLiteral("DISPLAY"), QStringLiteral("Advanced Micro Devices, Inc.")), amd},
        {device(QStringLiteral("DISPLAY"), QStringLiteral("AMD")), amd},
        {device(QStringLiteral("DISPLAY"), QString(), QString(), QStringLiteral("Radeon AMD RX 6600")), amd},
        {device(QStringLiteral("SYSTEM"), QString(), QStringLiteral("AMD")), amd}, // " amd " between blanks
        {device(QStringLiteral("SYSTEM"), QString(), QString(), QStringLiteral("Chipset AMD")),
         amd}, // at the end
        {device(QStringLiteral("SYSTEM"), QString(), QString(), QStringLiteral("Chipset Camd")),
         std::nullopt},
        {device(QStringLiteral("SYSTEM"), QStringLiteral("Intel Corporation")), intel},
        {device(QStringLiteral("NET"), QStringLiteral("Realtek Semiconductor Corp.")), realtek},
        {device(QStringLiteral("NET"), QStringLiteral("Camdex"), QString(), QStringLiteral("Adaptador")),
         std::nullopt},
        {device(QStringLiteral("MEDIA"), QStringLiteral("Microsoft")), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(report.supportLinkFor(c.driver), c.link)
            << c.driver.provider.toStdString() << " / " << c.driver.deviceName.toStdString();

    AvailableDriverUpdate net = update(1, true, true, false, QStringLiteral("Realtek Semiconductor Corp. - Net"));
    EXPECT_EQ(report.supportLinkForUpdate(net), realtek);
    AvailableDriverUpdate byMaker = update(1, true, true, false, QStringLiteral("Display"));
    byMaker.driverManufacturer = QStringLiteral("Intel");
    EXPECT_EQ(report.supportLinkForUpdate(byMaker), intel);
    AvailableDriverUpdate amdTitle = update(1, true, true, false, QStringLiteral("AMD - System - 5.12"));
    EXPECT_EQ(report.supportLinkForUpdate(amdTitle), amd);
    EXPECT_EQ(report.supportLinkForUpdate(update(1, true, true, false, QStringLiteral("Logitech - HIDClass"))),
              std::nullopt);
}

TEST(DriverSupportLinks, TheBoardsPageServesTheBoardsOwnClassesButNeverTheGraphicsAdapter) {
    const QList<std::pair<QString, DriverSupportLink>> makers = {
        {QStringLiteral("ASUSTeK COMPUTER INC."), asus},
        {QStringLiteral("Gigabyte Technology Co., Ltd."), gigabyte},
        {QStringLiteral("Micro-Star International Co., Ltd."), msi},
        {QStringLiteral("MSI"), msi},
    };
    for (const auto &[maker, link] : makers) {
        const DriverDiagnosticReport report = boardReport(QStringLiteral("  ") + maker + QStringLiteral(" "));
        for (const char *boardClass : {"NET", "media", "HDC", "SCSIADAPTER", "BLUETOOTH", "USB", "SYSTEM"})
            EXPECT_EQ(report.supportLinkFor(device(QString::fromLatin1(boardClass), QStringLiteral("Realtek"))),
                      link)
                << maker.toStdString() << " / " << boardClass;
        EXPECT_EQ(report.supportLinkFor(device(QStringLiteral("DISPLAY"), QStringLiteral("NVIDIA"))), nvidia);
        EXPECT_EQ(report.supportLinkFor(device(QStringLiteral("DISPLAY"), QStringLiteral("Fabricante"))),
                  std::nullopt);
        EXPECT_EQ(report.supportLinkFor(device(QStringLiteral("KEYBOARD"), QStringLiteral("Intel"))), intel);
    }
    // An unknown board maker leaves every device to its vendor.
    EXPECT_EQ(boardReport(QStringLiteral("Positivo")).supportLinkFor(
                  device(QStringLiteral("NET"), QStringLiteral("Realtek"))),
              realtek);
}

TEST(DriverSupportLinks, TheAsrockPageIsBuiltForTheBoardWithItsProductEncoded) {
    const InstalledDriverInfo lan = device(QStringLiteral("NET"), QStringLiteral("Realtek"));
    struct Case {
        QString product;
        QString platform;
        QString url;
    };
    const QList<Case> cases = {
        {QStringLiteral("B550M Pro4"), QStringLiteral("AuthenticAMD"),
         QStringLiteral("https://www.asrock.com/mb/AMD/B550M%20Pro4/index.br.asp#Download")},
        {QStringLiteral(" Z790 Steel Legend WiFi "), QStringLiteral("GenuineIntel"),
         QStringLiteral("https://www.asrock.com/mb/Intel/Z790%20Steel%20Legend%20WiFi/index.br.asp#Download")},
        {QStringLiteral("X570 Taichi/../../evil?x=1#y"), QString(),
         QStringLiteral("https://www.asrock.com/mb/Intel/X570%20Taichi%2F..%2F..%2Fevil%3Fx%3D1%23y/"
                        "index.br.asp#Download")},
        {QStringLiteral("B650M-HDV/M.2"), QStringLiteral("AuthenticAMD"),
         QStringLiteral("https://www.asrock.com/mb/AMD/B650M-HDV%2FM.2/index.br.asp#Download")},
    };
    for (const Case &c : cases) {
        const std::optional<DriverSupportLink> link =
            boardReport(QStringLiteral("ASRock"), c.product, c.platform).supportLinkFor(lan);
        ASSERT_TRUE(link.has_value()) << c.product.toStdString();
        EXPECT_EQ(link->title, QStringLiteral("SUPORTE OFICIAL ASROCK"));
        EXPECT_EQ(link->url, c.url) << link->url.toStdString();
        EXPECT_EQ(link->hint, QStringLiteral("Downloads oficiais da placa-mãe ") + c.product.trimmed());
        const QUrl url(link->url, QUrl::StrictMode);
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
        EXPECT_EQ(url.host(), QStringLiteral("www.asrock.com"));
        EXPECT_EQ(url.fragment(), QStringLiteral("Download"));
        EXPECT_TRUE(url.query().isEmpty());
    }
    // Without a product there is no board page to build: the vendor's page serves the board's classes too.
    EXPECT_EQ(boardReport(QStringLiteral("ASRock"), QStringLiteral("  ")).supportLinkFor(lan), realtek);
    EXPECT_EQ(boardReport(QStringLiteral("ASRock"), QString()).supportLinkFor(
                  device(QStringLiteral("SYSTEM"), QStringLiteral("Fabricante"))),
              std::nullopt);
}
