#include "features/technical_centre/technical_texts.h"

#include "domain/hardware_inventory.h"

#include "support/scoped_environment.h"

#include <gtest/gtest.h>

#include <ctime>

namespace vyn {
namespace {

using namespace std::chrono_literals;

TEST(WorkbenchTexts, DurationsAndSizesReadAsTheWorkbenchWritesThem) {
    const std::pair<std::chrono::milliseconds, const char *> durations[] = {
        {0ms, "0s"}, {42s, "42s"}, {59900ms, "59s"}, {60s, "1min 0s"}, {187s, "3min 7s"}, {3725s, "62min 5s"}};
    for (const auto &[duration, text] : durations)
        EXPECT_EQ(workbenchDuration(duration), QString::fromUtf8(text)) << duration.count();

    // Memory reads in the binary units it is sold in, as the dashboard and the inventory give it.
    const std::pair<qint64, const char *> sizes[] = {{0, "não informado"},
                                                     {-5, "não informado"},
                                                     {536'870'912, "512 MB"},
                                                     {1'073'741'824, "1 GB"},
                                                     {8'589'934'592, "8 GB"},
                                                     {17'179'869'184, "16 GB"},
                                                     {137'438'953'472, "128 GB"},
                                                     {2'000'000'000'000, "1863 GB"}};
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(memorySizeText(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(WorkbenchTexts, OperationNamesFollowTheKey) {
    const std::pair<const char *, const char *> names[] = {{"disk-scan-C:", "scan do volume"},
                                                           {"disk-read-D:", "teste de leitura"},
                                                           {"memory-quick", "teste rápido de memória"},
                                                           {"security-quick", "verificação de ameaças"},
                                                           {"network", "diagnóstico de rede"},
                                                           {"other", "diagnóstico"}};
    for (const auto &[key, name] : names)
        EXPECT_EQ(workbenchOperationName(QString::fromUtf8(key)), QString::fromUtf8(name));
    EXPECT_EQ(workbenchProgressLine(42, true, QStringLiteral("Verificando")), QStringLiteral("42% estimado · Verificando"));
    EXPECT_EQ(workbenchProgressLine(1, false, QStringLiteral("Preparando teste")), QStringLiteral("1% · Preparando teste"));
}

TEST(WorkbenchRules, MemoryAndProtectionVerdicts) {
    using S = TechnicianDiagnosticStatus;
    TechnicianMemorySnapshot memory;
    EXPECT_EQ(memoryStatus(memory), S::unavailable);
    memory.lastTestFound = true;
    EXPECT_EQ(memoryStatus(memory), S::attention);
    memory.badPages = 0;
    EXPECT_EQ(memoryStatus(memory), S::healthy);
    memory.badPages = 2;
    EXPECT_EQ(memoryStatus(memory), S::critical);

    TechnicianSecuritySnapshot on;
    on.defenderAvailable = on.antivirusEnabled = on.realTimeProtectionEnabled = on.behaviorMonitorEnabled = true;
    struct Case {
        std::function<void(TechnicianSecuritySnapshot &)> change;
        S expected;
    };
    const Case cases[] = {
        {[](auto &s) { s.signatureAgeDays = 7; }, S::healthy},
        {[](auto &s) { s.signatureAgeDays = 8; }, S::attention},
        {[](auto &) {}, S::attention}, // age absent
        {[](auto &s) { s.signatureAgeDays = 1; s.realTimeProtectionEnabled = false; }, S::attention},
        {[](auto &s) { s.signatureAgeDays = 1; s.defenderAvailable = false; }, S::unavailable},
        {[](auto &s) { s.activeThreats = 1; s.defenderAvailable = false; s.antivirusEnabled = false; }, S::critical},
    };
    for (const Case &c : cases) {
        TechnicianSecuritySnapshot s = on;
        c.change(s);
        EXPECT_EQ(protectionStatus(s), c.expected);
    }
}

TEST(WorkbenchResultsOrder, ARepeatedTestKeepsItsPlaceWithTheNewerResult) {
    const auto titled = [](const char *title) {
        TechnicianOperationResult result;
        result.title = QString::fromUtf8(title);
        return result;
    };
    WorkbenchResults results;
    storeWorkbenchResult(results, QStringLiteral("network"), titled("old"));
    storeWorkbenchResult(results, QStringLiteral("memory-quick"), titled("mem"));
    storeWorkbenchResult(results, QStringLiteral("network"), titled("new"));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].first, QStringLiteral("network"));
    EXPECT_EQ(results[0].second.title, QStringLiteral("new"));
}

class WorkbenchReportText : public testing::Test {
protected:
    void SetUp() override {
        environment_.set("TZ", "America/Sao_Paulo");
        tzset();
    }
    void TearDown() override { tzset(); }

    static TechnicianToolkitReport sample() {
        TechnicianToolkitReport report;
        report.collectedAt = *TechnicalInstant::fromIso8601(u"2026-05-04T12:07:03.512Z");
        report.memory.totalBytes = 17'179'869'184;
        report.memory.moduleCount = 2;
        report.memory.lastTestFound = true;
        report.memory.lastTestAt = TechnicalInstant::fromIso8601(u"2026-04-30T10:00:00.0000001+00:00");
        report.memory.badPages = 0;
        report.security.providers = {QStringLiteral("Microsoft Defender"), QStringLiteral("Outro AV")};
        report.security.realTimeProtectionEnabled = true;
        report.volumes = {{QStringLiteral("C:"), QStringLiteral("Sistema"), QStringLiteral("NTFS"), 500'000'000'000, 125'000'000'000, true},
                          {QStringLiteral("E:"), QStringLiteral("Vazio"), QStringLiteral("FAT32"), 0, 0, false}};
        report.networkAdapters = {{QStringLiteral("Ethernet"), 1000.0, {QStringLiteral("192.168.0.10")},
                                   {QStringLiteral("192.168.0.1")}, {QStringLiteral("1.1.1.1"), QStringLiteral("8.8.8.8")}}};
        report.manufacturer.manufacturer = QStringLiteral("LENOVO");
        report.manufacturer.model = QStringLiteral("ThinkPad");
        return report;
    }

    test::ScopedEnvironment environment_;
};

TEST_F(WorkbenchReportText, WritesEverySectionInLocalTimeWithoutATrailingLineFeed) {
    WorkbenchResults results;
    storeWorkbenchResult(results, QStringLiteral("disk-scan-C:"),
                         {TechnicianDiagnosticStatus::healthy, QStringLiteral("Estrutura do volume C:"),
                          QStringLiteral("Nenhum problema."), QStringLiteral("saída bruta"), 3s,
                          {{QStringLiteral("Erros"), QStringLiteral("0")}, {QStringLiteral("Tempo"), QStringLiteral("3s")}}});
    storeWorkbenchResult(results, QStringLiteral("network"),
                         {TechnicianDiagnosticStatus::unavailable, QStringLiteral("Rede"), QStringLiteral("Sem teste."), {}, 1s, {}});
    const QString expected = QStringLiteral(
        "VYN CORE · LAUDO DA BANCADA\n"
        "Coletado em: 2026-05-04 09:07:03.512\n"
        "\n[MEMÓRIA]\n16 GB · 2 módulo(s)\n"
        "Último teste completo: 2026-04-30 07:00:00.000 · páginas ruins 0\n"
        "\n[PROTEÇÃO]\nProvedores: Microsoft Defender, Outro AV\n"
        "Tempo real: ativo · assinaturas: não informado dia(s) · ameaças ativas: 0\n"
        "\n[VOLUMES]\nC: · NTFS · 500 GB · 25% livre\nE: · FAT32 · capacidade não informada · —% livre\n"
        "\n[REDE]\nEthernet · 1000 Mbps · gateway 192.168.0.1 · DNS 1.1.1.1, 8.8.8.8\n"
        "\n[FABRICANTE]\nLENOVO · ThinkPad\n"
        "\n[TESTES EXECUTADOS]\nEstrutura do volume C: · OK · Nenhum problema.\n  Erros: 0\n  Tempo: 3s\n"
        "Rede · INDISPONÍVEL · Sem teste.");
    EXPECT_EQ(workbenchReportText(sample(), results), expected);
}

TEST_F(WorkbenchReportText, EmptyListsAndNoResultsEndAtTheModelLine) {
    TechnicianToolkitReport report = sample();
    report.volumes.clear();
    report.networkAdapters.clear();
    report.memory = {};
    report.security = {};
    const QString text = workbenchReportText(report, {});
    EXPECT_TRUE(text.contains(QStringLiteral("[VOLUMES]\n\n[REDE]\n\n[FABRICANTE]")));
    EXPECT_TRUE(text.contains(QStringLiteral("Teste completo anterior: não encontrado")));
    EXPECT_TRUE(text.contains(QStringLiteral("Provedores: não informados")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("LENOVO · ThinkPad")));
}

TEST(TechnicalSensorTexts, FormattersAndSensorValues) {
    EXPECT_EQ(percentText(std::nullopt), QStringLiteral("INDISPONÍVEL"));
    EXPECT_EQ(percentText(41.6), QStringLiteral("42%"));
    EXPECT_EQ(temperatureText(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(temperatureText(63.6), QStringLiteral("64 °C"));
    EXPECT_EQ(wattsText(120.46, 250.0), QStringLiteral("120.5 / 250 W"));
    EXPECT_EQ(wattsText(120.46, std::nullopt), QStringLiteral("120.5 W"));
    EXPECT_EQ(vramText(2048.0, 8192.0), QStringLiteral("2048 / 8192 MB"));
    EXPECT_EQ(vramText(2048.0, std::nullopt), QStringLiteral("2048 MB"));
    EXPECT_EQ(powerSourceText(true), QStringLiteral("BATERIA"));
    EXPECT_EQ(powerSourceText(std::nullopt), QStringLiteral("NÃO INFORMADA"));
    EXPECT_EQ(sensorValueText({QStringLiteral("GPU"), QStringLiteral("Fan"), QStringLiteral("Fan"), 1210, 800.0, std::nullopt}),
              QStringLiteral("1210.0 RPM · mín 800.0 · máx —"));
    EXPECT_EQ(sensorValueText({{}, QStringLiteral("x"), QStringLiteral("Other"), 3, std::nullopt, std::nullopt}),
              QStringLiteral("3.0"));

    // The monitors' sensor types in Portuguese, whatever their case; a type of their own as they give it.
    const QList<std::pair<QString, QString>> types = {
        {QStringLiteral("Temperature"), QStringLiteral("Temperatura")}, {QStringLiteral("TEMPERATURE"), QStringLiteral("Temperatura")},
        {QStringLiteral("Load"), QStringLiteral("Carga")},              {QStringLiteral("Clock"), QStringLiteral("Clock")},
        {QStringLiteral("Fan"), QStringLiteral("Ventoinha")},           {QStringLiteral("Power"), QStringLiteral("Potência")},
        {QStringLiteral("Voltage"), QStringLiteral("Tensão")},          {QStringLiteral("Data"), QStringLiteral("Dados")},
        {QStringLiteral("SmallData"), QStringLiteral("Dados")},         {QStringLiteral("Throughput"), QStringLiteral("Transferência")},
        {QStringLiteral("Control"), QStringLiteral("Control")},         {QString(), QString()},
    };
    for (const auto &[type, shown] : types)
        EXPECT_EQ(sensorTypeText(type), shown) << type.toStdString();

    StressSensorSnapshot sample;
    EXPECT_EQ(temperatureSourceText(sample), QStringLiteral("não publicadas pelo hardware"));
    sample.cpuTemperatureSource = QStringLiteral("Libre Hardware Monitor");
    sample.gpuTemperatureSource = QStringLiteral("Libre Hardware Monitor");
    EXPECT_EQ(temperatureSourceText(sample), QStringLiteral("via Libre Hardware Monitor"));
    sample.gpuTemperatureSource = QStringLiteral("NVIDIA SMI");
    EXPECT_EQ(temperatureSourceText(sample), QStringLiteral("via Libre Hardware Monitor + NVIDIA SMI"));
}

TEST(TechnicalSparkline, PointsKeepOnePixelFromTheEdges) {
    EXPECT_TRUE(sparklinePoints({5}, 100, 24).isEmpty());
    EXPECT_TRUE(sparklinePoints({1, 2}, 0, 24).isEmpty());
    const QList<QPointF> line = sparklinePoints({0, 10, 5}, 100, 24);
    ASSERT_EQ(line.size(), 3);
    EXPECT_EQ(line[0], QPointF(0, 23));
    EXPECT_EQ(line[1], QPointF(50, 1));
    EXPECT_EQ(line[2], QPointF(100, 12));
    for (const QPointF &point : sparklinePoints({7, 7, 7}, 60, 24))
        EXPECT_DOUBLE_EQ(point.y(), 12); // a flat history at mid-height
}

// Instants read as the local clock shows them, whatever offset Windows wrote them with, as in the reports.
TEST_F(WorkbenchReportText, ScreenTimesAreTheLocalClock) {
    const std::pair<const char16_t *, const char *> instants[] = {
        {u"2025-03-14T09:26:53.5894123-03:00", "14/03/2025 09:26:53"},
        {u"2025-03-15T01:41:09.0000000Z", "14/03/2025 22:41:09"},
        {u"2025-03-14T22:41:09.1+00:00", "14/03/2025 19:41:09"}};
    for (const auto &[iso, text] : instants) {
        const TechnicalInstant instant = *TechnicalInstant::fromIso8601(iso);
        EXPECT_EQ(localDateTimeText(instant), QString::fromUtf8(text));
        EXPECT_EQ(localDateMinuteText(instant), QString::fromUtf8(text).left(16));
    }
}

} // namespace
} // namespace vyn
