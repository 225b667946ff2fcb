#include "domain/technician_toolkit_report.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

using vyn::OfficialDiagnosticVendor;
using vyn::TechnicianManufacturerSnapshot;
using vyn::TechnicianToolkitReport;

namespace {

TechnicianToolkitReport read(const char *json) {
    return TechnicianToolkitReport::fromJson(QJsonDocument::fromJson(QByteArray(json)).object(),
                                             vyn::TechnicalInstant{42});
}

} // namespace

TEST(ToolkitBytesLabel, WritesDecimalUnitsByTheThresholds) {
    // 931.5 GB is at least 100 GB, so it is written without a decimal.
    const struct {
        qint64 bytes;
        const char *label;
    } cases[] = {
        {0, "capacidade não informada"},
        {-5, "capacidade não informada"},
        {1, "0.0 GB"},
        {99'400'000'000, "99.4 GB"},
        {99'960'000'000, "100.0 GB"},
        {100'000'000'000, "100 GB"},
        {476'000'000'000, "476 GB"},
        {931'500'000'000, "932 GB"},
        {999'999'999'999, "1000 GB"},
        {1'000'000'000'000, "1.0 TB"},
        {2'500'000'000'000, "2.5 TB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vyn::bytesLabel(c.bytes), QString::fromUtf8(c.label)) << c.bytes;
}

TEST(ToolkitMaker, IsRecognizedByTheManufacturerAlone) {
    const struct {
        const char *manufacturer;
        const char *model;
        std::optional<OfficialDiagnosticVendor> vendor;
    } cases[] = {
        {"Dell Inc.", "", OfficialDiagnosticVendor::dell},
        {"Alienware", "", OfficialDiagnosticVendor::dell},
        {"ASUSTeK COMPUTER INC.", "", OfficialDiagnosticVendor::asus},
        {"LENOVO", "", OfficialDiagnosticVendor::lenovo},
        {"HP", "", OfficialDiagnosticVendor::hp},
        {"hp pavilion", "", OfficialDiagnosticVendor::hp},
        {"Hewlett-Packard", "", OfficialDiagnosticVendor::hp},
        {"Made by HP", "", OfficialDiagnosticVendor::hp},
        {"HPE", "", std::nullopt},
        {"HPEnterprise", "", std::nullopt},
        {"Foo HPE", "", std::nullopt},
        {"Foo HPE Compute", "", std::nullopt},
        {"Made by HP.", "", OfficialDiagnosticVendor::hp},
        {"Gigabyte Technology Co., Ltd.", "Dell OptiPlex", std::nullopt},
        {"Fabricante não identificado", "", std::nullopt},
    };
    for (const auto &c : cases) {
        const TechnicianManufacturerSnapshot maker{QString::fromUtf8(c.manufacturer), QString::fromUtf8(c.model),
                                                   {}, {}};
        EXPECT_EQ(maker.recognizedVendor(), c.vendor) << c.manufacturer;
        const auto option = maker.recommendedOption();
        EXPECT_EQ(option.has_value(), c.vendor.has_value()) << c.manufacturer;
        if (option) {
            EXPECT_EQ(option->vendor, *c.vendor);
        }
    }
}

TEST(ToolkitMaker, OffersTheFourOfficialDiagnosticsOnTheMakersSites) {
    const QList<vyn::OfficialDiagnosticOption> &options = vyn::officialDiagnosticOptions();
    ASSERT_EQ(options.size(), 4);
    const char *names[] = {"dell", "asus", "lenovo", "hp"};
    const char *brands[] = {"Dell", "ASUS", "Lenovo", "HP"};
    const char *hosts[] = {"www.dell.com", "www.asus.com", "pcsupport.lenovo.com", "support.hp.com"};
    const char *paths[] = {
        "/support/kbdoc/pt-br/000198182/como-executar-um-teste-de-diagn%C3%B3stico-usando-o-supportassist",
        "/br/support/faq/1045716/", "/br/pt/solutions/ytv104507-how-to-run-lenovo-uefi-diagnostics",
        "/br-pt/help/hp-pc-hardware-diagnostics"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vyn::officialDiagnosticVendorName(options[i].vendor), QLatin1String(names[i]));
        EXPECT_EQ(options[i].brand, QLatin1String(brands[i]));
        EXPECT_EQ(options[i].url, QStringLiteral("https://") + QLatin1String(hosts[i]) + QLatin1String(paths[i]));
        EXPECT_FALSE(options[i].title.isEmpty());
        EXPECT_FALSE(options[i].hint.isEmpty());
    }
    EXPECT_EQ(options[2].title, QStringLiteral("Diagnóstico Lenovo Vantage / UEFI"));
    EXPECT_EQ(options[0].hint,
              QStringLiteral("Para o teste fora do Windows, reinicie e pressione F12; depois escolha Diagnóstico."));
}

TEST(ToolkitReport, GivesEveryMissingPartItsFallback) {
    const TechnicianToolkitReport report = read("{}");
    EXPECT_FALSE(report.isAdministrator);
    EXPECT_TRUE(report.volumes.isEmpty());
    EXPECT_TRUE(report.networkAdapters.isEmpty());
    EXPECT_EQ(report.memory.moduleCount, 0);
    EXPECT_FALSE(report.memory.lastTestFound);
    EXPECT_EQ(report.memory.lastTestEventId, 0);
    EXPECT_FALSE(report.memory.lastTestAt.has_value());
    EXPECT_FALSE(report.memory.badPages.has_value());
    EXPECT_TRUE(report.memory.lastTestSummary.isEmpty());
    EXPECT_FALSE(report.security.defenderAvailable);
    EXPECT_FALSE(report.security.antivirusEnabled);
    EXPECT_FALSE(report.security.realTimeProtectionEnabled);
    EXPECT_FALSE(report.security.behaviorMonitorEnabled);
    EXPECT_FALSE(report.security.signatureAgeDays.has_value());
    EXPECT_EQ(report.security.puaProtection, QStringLiteral("não informado"));
    EXPECT_EQ(report.security.activeThreats, 0);
    EXPECT_EQ(report.security.recentDetections, 0);
    EXPECT_EQ(report.manufacturer.manufacturer, QStringLiteral("Fabricante não identificado"));
    EXPECT_EQ(report.manufacturer.model, QStringLiteral("Modelo não informado"));
    EXPECT_EQ(report.collectedAt.microsecondsSinceEpoch, 42);
}

TEST(ToolkitReport, ReadsMalformedValuesTolerantly) {
    const TechnicianToolkitReport report = read(R"({
        "isAdministrator": "true",
        "volumes": [{"driveLetter": " D: ", "label": "   ", "fileSystem": "", "sizeBytes": " 512110190592 ",
                     "freeBytes": "muito", "isSystem": 1}, 7],
        "memory": {"moduleCount": "2", "totalBytes": 17179869184, "lastTestFound": true, "lastTestEventId": 1101,
                   "lastTestAt": "2025-03-09T21:14:05.1234567-03:00", "badPages": "3", "lastTestSummary": "  x  "},
        "security": {"signatureAgeDays": "nunca", "providers": ["Windows Defender", "", "   ", null],
                     "activeThreats": 2.6, "puaProtection": 0},
        "networkAdapters": {"name": "", "speedMbps": "1000,5", "addresses": "192.168.0.7", "gateway": null},
        "manufacturer": []
    })");
    EXPECT_FALSE(report.isAdministrator); // only the JSON value true
    ASSERT_EQ(report.volumes.size(), 2);
    EXPECT_EQ(report.volumes[0].driveLetter, QStringLiteral("D:"));
    EXPECT_EQ(report.volumes[0].label, QStringLiteral("Volume local"));
    EXPECT_EQ(report.volumes[0].fileSystem, QStringLiteral("não informado"));
    EXPECT_EQ(report.volumes[0].sizeBytes, 512110190592);
    EXPECT_EQ(report.volumes[0].freeBytes, 0);
    EXPECT_FALSE(report.volumes[0].isSystem);
    EXPECT_EQ(report.volumes[0].freePercent(), 0.0);
    EXPECT_TRUE(report.volumes[1].driveLetter.isEmpty());
    EXPECT_FALSE(report.volumes[1].freePercent().has_value());

    EXPECT_EQ(report.memory.moduleCount, 2);
    EXPECT_EQ(report.memory.lastTestEventId, 1101);
    ASSERT_TRUE(report.memory.lastTestAt.has_value());
    // 21:14:05.123456 at -03:00 is 00:14:05.123456 UTC of the next day.
    EXPECT_EQ(report.memory.lastTestAt->microsecondsSinceEpoch,
              QDateTime(QDate(2025, 3, 10), QTime(0, 14, 5), Qt::UTC).toMSecsSinceEpoch() * 1000 + 123456);
    EXPECT_EQ(report.memory.badPages, 3);
    EXPECT_EQ(report.memory.lastTestSummary, QStringLiteral("x"));

    EXPECT_FALSE(report.security.signatureAgeDays.has_value());
    EXPECT_EQ(report.security.providers, QStringList{QStringLiteral("Windows Defender")});
    EXPECT_EQ(report.security.activeThreats, 3);
    EXPECT_EQ(report.security.puaProtection, QStringLiteral("desativada"));

    ASSERT_EQ(report.networkAdapters.size(), 1);
    EXPECT_EQ(report.networkAdapters[0].name, QStringLiteral("Adaptador de rede"));
    EXPECT_EQ(report.networkAdapters[0].speedMbps, 1000.5);
    EXPECT_EQ(report.networkAdapters[0].addresses, QStringList{QStringLiteral("192.168.0.7")});
    EXPECT_TRUE(report.networkAdapters[0].gateway.isEmpty());
    EXPECT_EQ(report.manufacturer.manufacturer, QStringLiteral("Fabricante não identificado"));
}

// Get-MpPreference gives PUAProtection as its number (the script passes it on as text): the report words it.
TEST(ToolkitReport, WordsThePuaProtectionSetting) {
    const struct {
        const char *value;
        const char *shown;
    } cases[] = {
        {R"("0")", "desativada"},          {R"("1")", "ativada"},
        {R"("2")", "modo de auditoria"},   {"1", "ativada"},
        {R"(" 2 ")", "modo de auditoria"}, {R"("5")", "5"},
        {R"("Enabled")", "Enabled"},       {R"("")", "não informado"},
        {"null", "não informado"},
    };
    for (const auto &c : cases) {
        const QByteArray json = QByteArray(R"({"security": {"puaProtection": )") + c.value + "}}";
        EXPECT_EQ(read(json.constData()).security.puaProtection, QString::fromUtf8(c.shown)) << c.value;
    }
}

// Windows' "unknown" link speed, Int64's or UInt64's largest bit rate, is no speed; a real one is kept.
TEST(ToolkitReport, ReadsTheUnknownLinkSpeedsAsNone) {
    const TechnicianToolkitReport report = read(R"({"networkAdapters": [
        {"name": "Wi-Fi", "speedMbps": 9223372036854.8}, {"name": "USB", "speedMbps": 18446744073709.6},
        {"name": "Ethernet", "speedMbps": 2500}]})");
    ASSERT_EQ(report.networkAdapters.size(), 3);
    EXPECT_FALSE(report.networkAdapters[0].speedMbps.has_value());
    EXPECT_FALSE(report.networkAdapters[1].speedMbps.has_value());
    EXPECT_EQ(report.networkAdapters[2].speedMbps, 2500.0);
}

TEST(ToolkitReport, KeepsAnEventWithoutBadPagesAsFoundAndUnknown) {
    const TechnicianToolkitReport report =
        read(R"({"memory": {"lastTestFound": true, "lastTestEventId": 1201, "lastTestAt": "ontem", "badPages": null},
                 "networkAdapters": [{"name": "Wi-Fi", "speedMbps": "rápida"}]})");
    EXPECT_TRUE(report.memory.lastTestFound);
    EXPECT_FALSE(report.memory.badPages.has_value());
    EXPECT_FALSE(report.memory.lastTestAt.has_value());
    EXPECT_FALSE(report.networkAdapters[0].speedMbps.has_value());
}
