#include "domain/technical_machine_report.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using vyn::TechnicalDiskStatus;
using vyn::TechnicalFindingSeverity;
using vyn::TechnicalInstant;
using vyn::TechnicalMachineReport;

namespace {

TechnicalMachineReport reportOf(const char *json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return TechnicalMachineReport::fromJson(document.object(), TechnicalInstant{0});
}

TechnicalInstant localInstant(int year, int month, int day, int hour, int minute, int second, int millisecond,
                              int microsecond = 0) {
    const QDateTime local(QDate(year, month, day), QTime(hour, minute, second, millisecond), Qt::LocalTime);
    return {TechnicalInstant::fromDateTime(local).microsecondsSinceEpoch + microsecond};
}

TechnicalDiskStatus disk(const char *health, const char *operational, bool predict = false, qint64 size = 0) {
    TechnicalDiskStatus status;
    status.name = QStringLiteral("Disco");
    status.health = QString::fromLatin1(health);
    status.operationalStatus = QString::fromLatin1(operational);
    status.predictFailure = predict;
    status.sizeBytes = size;
    return status;
}

} // namespace

TEST(TechnicalMachineReportReading, KeepsOnlyGroupsAndLinesWithAValue) {
    const TechnicalMachineReport report = reportOf(R"({"groups": [
        {"id": "system", "title": "Sistema", "items": [
            {"label": "Windows", "value": "  Microsoft Windows 11 Pro "}, {"label": "UUID", "value": ""},
            {"label": "", "value": "sem rótulo"}, {"label": "Núcleos", "value": 6}, "texto solto"]},
        {"id": "network", "title": "Rede", "items": [{"label": "Adaptador ativo", "value": null}]},
        {"items": {"label": "Secure Boot", "value": "Ativo"}},
        {"id": "  ", "title": "", "items": [{"label": "TPM", "value": true}]},
        42, null]})");
    ASSERT_EQ(report.groups.size(), 3);
    EXPECT_EQ(report.groups[0].id, QStringLiteral("system"));
    ASSERT_EQ(report.groups[0].items.size(), 2);
    EXPECT_EQ(report.groups[0].items[0].value, QStringLiteral("Microsoft Windows 11 Pro"));
    EXPECT_EQ(report.groups[0].items[1].value, QStringLiteral("6"));
    for (int i : {1, 2}) {
        EXPECT_EQ(report.groups[i].id, QStringLiteral("other"));
        EXPECT_EQ(report.groups[i].title, QStringLiteral("Outras informações"));
        ASSERT_EQ(report.groups[i].items.size(), 1);
    }
    EXPECT_EQ(report.groups[2].items[0].value, QStringLiteral("true"));
    EXPECT_EQ(report.informationCount(), 4);
}

TEST(TechnicalMachineReportReading, ReadsDisksTolerantly) {
    const TechnicalMachineReport report = reportOf(R"({"disks": [
        {"name": "  ", "sizeBytes": 1},
        {"name": "Samsung SSD 980", "serial": "S64", "mediaType": "SSD", "busType": "NVMe",
         "sizeBytes": "500107862016", "temperatureC": "38,5", "wearPercent": 3, "powerOnHours": " 1200 ",
         "readErrors": "muitos", "writeErrors": 2.6, "predictFailure": "true"},
        {"name": "WDC WD10EZEX", "health": "", "temperatureC": "quente", "sizeBytes": "grande",
         "predictFailure": true}]})");
    ASSERT_EQ(report.disks.size(), 2);
    const TechnicalDiskStatus &ssd = report.disks[0];
    EXPECT_EQ(ssd.name, QStringLiteral("Samsung SSD 980"));
    EXPECT_EQ(ssd.mediaType, QStringLiteral("SSD"));
    EXPECT_EQ(ssd.busType, QStringLiteral("NVMe"));
    EXPECT_EQ(ssd.sizeBytes, 500107862016);
    EXPECT_EQ(ssd.health, QStringLiteral("Desconhecido"));
    EXPECT_EQ(ssd.operationalStatus, QStringLiteral("Desconhecido"));
    EXPECT_EQ(ssd.temperatureC, 38.5);
    EXPECT_EQ(ssd.wearPercent, 3.0);
    EXPECT_EQ(ssd.powerOnHours, 1200);
    EXPECT_FALSE(ssd.readErrors.has_value());
    EXPECT_EQ(ssd.writeErrors, 3);
    EXPECT_FALSE(ssd.predictFailure); // only the JSON value true counts
    const TechnicalDiskStatus &hdd = report.disks[1];
    EXPECT_EQ(hdd.health, QStringLiteral("Desconhecido"));
    EXPECT_FALSE(hdd.temperatureC.has_value());
    EXPECT_FALSE(hdd.powerOnHours.has_value());
    EXPECT_EQ(hdd.sizeBytes, 0);
    EXPECT_TRUE(hdd.predictFailure);

    const TechnicalMachineReport single = reportOf(R"({"disks": {"name": "Único"}})");
    ASSERT_EQ(single.disks.size(), 1);
    EXPECT_EQ(single.disks[0].name, QStringLiteral("Único"));
}

TEST(TechnicalMachineReportReading, ReadsStabilityWithFallbacks) {
    const TechnicalMachineReport report = reportOf(R"({"stability": {
        "kernelPowerCount": "3", "unexpectedShutdownCount": 1.5, "wheaCount": "x", "bugCheckCount": null,
        "events": [
            {"kind": "Kernel-Power", "eventId": "41", "provider": "Microsoft-Windows-Kernel-Power",
             "occurredAt": "2025-03-14T09:26:53.5894123-03:00", "summary": " Reinício "},
            {"occurredAt": "ontem"}, 7]}})");
    const vyn::TechnicalStabilitySummary &stability = report.stability;
    EXPECT_EQ(stability.periodDays, 7);
    EXPECT_EQ(stability.kernelPowerCount, 3);
    EXPECT_EQ(stability.unexpectedShutdownCount, 2);
    EXPECT_EQ(stability.wheaCount, 0);
    EXPECT_EQ(stability.bugCheckCount, 0);
    EXPECT_EQ(stability.storageErrorCount, 0);
    ASSERT_EQ(stability.events.size(), 3);
    EXPECT_EQ(stability.events[0].eventId, 41);
    EXPECT_EQ(stability.events[0].summary, QStringLiteral("Reinício"));
    ASSERT_TRUE(stability.events[0].occurredAt.has_value());
    // 12:26:53.589412 UTC: seven decimals kept to the microsecond.
    const qint64 expected =
        QDateTime(QDate(2025, 3, 14), QTime(12, 26, 53), Qt::UTC).toMSecsSinceEpoch() * 1000 + 589412;
    EXPECT_EQ(stability.events[0].occurredAt->microsecondsSinceEpoch, expected);
    for (int i : {1, 2}) {
        EXPECT_EQ(stability.events[i].kind, QStringLiteral("Evento"));
        EXPECT_EQ(stability.events[i].eventId, 0);
        EXPECT_EQ(stability.events[i].provider, QStringLiteral("Windows"));
        EXPECT_FALSE(stability.events[i].occurredAt.has_value());
        EXPECT_TRUE(stability.events[i].summary.isEmpty());
    }
    EXPECT_EQ(reportOf(R"({"stability": {"periodDays": "14"}})").stability.periodDays, 14);
    EXPECT_EQ(reportOf(R"({"stability": []})").stability.periodDays, 7);
}

TEST(TechnicalInstantReading, ParsesIsoTimesToTheMicrosecond) {
    const auto utc = [](int hour, int minute, int second, int microsecond) {
        return QDateTime(QDate(2025, 3, 14), QTime(hour, minute, second), Qt::UTC).toMSecsSinceEpoch() *
                   1000 +
               microsecond;
    };
    struct Case {
        const char *text;
        qint64 micros;
    };
    const Case cases[] = {
        {"2025-03-14T09:26:53.5894123-03:00", utc(12, 26, 53, 589412)},
        {"2025-03-14T12:26:53.5894129Z", utc(12, 26, 53, 589412)},
        {"2025-03-14T17:56:53.000001+05:30", utc(12, 26, 53, 1)},
        {"2025-03-14 12:26:53,5+0000", utc(12, 26, 53, 500000)},
        {"2025-03-14T12:26Z", utc(12, 26, 0, 0)},
        {"20250314T122653-00", utc(12, 26, 53, 0)},
    };
    for (const Case &c : cases) {
        const std::optional<TechnicalInstant> instant =
            TechnicalInstant::fromIso8601(QString::fromLatin1(c.text));
        ASSERT_TRUE(instant.has_value()) << c.text;
        EXPECT_EQ(instant->microsecondsSinceEpoch, c.micros) << c.text;
    }
    const std::optional<TechnicalInstant> local =
        TechnicalInstant::fromIso8601(u"2025-03-14T09:26:53.5894123");
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(*local, localInstant(2025, 3, 14, 9, 26, 53, 589, 412));
    for (const char *text : {"", "ontem", "2025-02-30T00:00:00Z", "2025-03-14T25:00:00Z",
                             "2025-03-14T10:00:00+24:00", "2025-03-14T10:00:00 horas"})
        EXPECT_FALSE(TechnicalInstant::fromIso8601(QString::fromLatin1(text)).has_value()) << text;
}

TEST(TechnicalInstantText, WritesMicrosecondsOnlyWhenThereAreAny) {
    EXPECT_EQ(localInstant(2025, 3, 14, 9, 26, 53, 589).localText(),
              QStringLiteral("2025-03-14 09:26:53.589"));
    EXPECT_EQ(localInstant(2025, 3, 14, 9, 26, 53, 589, 412).localText(),
              QStringLiteral("2025-03-14 09:26:53.589412"));
    EXPECT_EQ(localInstant(2025, 1, 2, 3, 4, 5, 6, 7).localText(),
              QStringLiteral("2025-01-02 03:04:05.006007"));
}

TEST(TechnicalDiskHealth, CountsEveryTroubleWordAsNotHealthy) {
    struct Case {
        const char *health;
        const char *operational;
        bool predict;
        bool healthy;
    };
    const Case cases[] = {
        {"Healthy", "OK", false, true},
        {"Healthy", "OK", true, false},
        {"Healthy", "Degraded", false, false},
        {"Warning", "OK", false, false},
        {"Unhealthy", "OK", false, false},
        {"OK", "OK", false, true},
        {"Desconhecido", "Desconhecido", false, true},
        {"Healthy", "Error", false, false},
        {"Failed", "Failed", false, false},
        {"Healthy", "OK, Predictive Failure", false, false},
        {"Pred Fail", "Pred Fail", false, false},
        {"NonRecover", "NonRecover", false, false},
        {"Lost Comm", "Lost Comm", false, false},
        {"HEALTHY", "DEGRADED", false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(disk(c.health, c.operational, c.predict).isHealthy(), c.healthy)
            << c.health << " / " << c.operational;
}

// The screens word a disk's states as the inventory does; a state without a word stays as Windows wrote it.
TEST(TechnicalDiskHealth, WordsTheStatesInPortuguese) {
    const std::pair<const char *, const char *> states[] = {
        {"Healthy", "saudável"}, {"Warning", "alerta"}, {"Unhealthy", "com defeito"}, {"Unknown", "desconhecido"},
        {"Degraded, Predictive Failure", "degradado, falha prevista"}, {"Pred Fail", "falha prevista"},
        {"OK", "OK"}, {"Lost Comm", "sem comunicação"}, {"", ""}, {"Em serviço", "Em serviço"}};
    for (const auto &[english, portuguese] : states)
        EXPECT_EQ(vyn::diskStateText(QString::fromUtf8(english)), QString::fromUtf8(portuguese)) << english;
}

// A drive without a physical disk brings Windows' own media text; the screens and reports word it in Portuguese.
TEST(TechnicalDiskHealth, WordsTheMediaTypesInPortuguese) {
    const std::pair<const char *, const char *> media[] = {
        {"SSD", "SSD"},
        {"HDD", "HDD"},
        {"SCM", "SCM"},
        {"Unspecified", "não especificado"},
        {"Fixed hard disk media", "disco fixo"},
        {"External hard disk media", "disco externo"},
        {"Removable Media", "mídia removível"},
        {"Removable media other than floppy", "mídia removível"},
        {"Format is unknown", "formato desconhecido"},
        {" fixed HARD disk media ", "disco fixo"},
        {"", ""}};
    for (const auto &[windows, shown] : media) {
        EXPECT_EQ(vyn::diskMediaText(QString::fromUtf8(windows)), QString::fromUtf8(shown)) << windows;
        TechnicalDiskStatus drive = disk("Healthy", "OK");
        drive.mediaType = QString::fromUtf8(windows);
        EXPECT_EQ(drive.mediaText(), QString::fromUtf8(shown)) << windows;
    }
}

TEST(TechnicalDiskHealth, LabelsCapacityInDecimalUnits) {
    const std::pair<qint64, const char *> cases[] = {
        {0, "capacidade não informada"}, {-5, "capacidade não informada"}, {1, "0 GB"},
        {512110190592, "512 GB"},        {499500000000, "500 GB"},         {999600000000, "1000 GB"},
        {1000000000000, "1.0 TB"},       {1000204886016, "1.0 TB"},        {2500000000000, "2.5 TB"},
        {18000207937536, "18.0 TB"},
    };
    for (const auto &[bytes, label] : cases)
        EXPECT_EQ(disk("Healthy", "OK", false, bytes).capacityLabel(), QString::fromUtf8(label)) << bytes;
}

TEST(TechnicalMachineSeverity, FollowsDisksAndStabilityEvents) {
    struct Case {
        const char *name;
        bool badDisk;
        int kernelPower, shutdowns, whea, bugChecks, storage;
        TechnicalFindingSeverity expected;
    };
    const Case cases[] = {
        {"nothing", false, 0, 0, 0, 0, 0, TechnicalFindingSeverity::healthy},
        {"kernel power", false, 1, 0, 0, 0, 0, TechnicalFindingSeverity::attention},
        {"shutdown", false, 0, 2, 0, 0, 0, TechnicalFindingSeverity::attention},
        {"whea", false, 0, 0, 1, 0, 0, TechnicalFindingSeverity::critical},
        {"bugcheck", false, 0, 0, 0, 1, 0, TechnicalFindingSeverity::critical},
        {"storage", false, 0, 0, 0, 0, 1, TechnicalFindingSeverity::critical},
        {"disk", true, 0, 0, 0, 0, 0, TechnicalFindingSeverity::critical},
        {"disk and kernel power", true, 3, 0, 0, 0, 0, TechnicalFindingSeverity::critical},
    };
    for (const Case &c : cases) {
        TechnicalMachineReport report;
        report.disks = {disk("Healthy", "OK"), disk("Healthy", c.badDisk ? "Predictive Failure" : "OK")};
        report.stability.kernelPowerCount = c.kernelPower;
        report.stability.unexpectedShutdownCount = c.shutdowns;
        report.stability.wheaCount = c.whea;
        report.stability.bugCheckCount = c.bugChecks;
        report.stability.storageErrorCount = c.storage;
        EXPECT_EQ(report.overallSeverity(), c.expected) << c.name;
        EXPECT_EQ(report.diskWarnings(), c.badDisk ? 1 : 0) << c.name;
    }
}

TEST(TechnicalMachineReportText, ListsGroupsDisksAndStability) {
    TechnicalMachineReport report;
    report.collectedAt = localInstant(2025, 3, 14, 9, 26, 53, 589, 412);
    report.groups = {{QStringLiteral("motherboard"),
                      QStringLiteral("Placa-mãe e BIOS"),
                      {{QStringLiteral("Placa-mãe"), QStringLiteral("ASUS TUF GAMING B550M-PLUS")},
                       {QStringLiteral("Versão da BIOS"), QStringLiteral("3607")}}},
                     {QStringLiteral("security"),
                      QStringLiteral("Segurança e energia"),
                      {{QStringLiteral("Secure Boot"), QStringLiteral("Ativo")}}}};
    TechnicalDiskStatus ssd = disk("Healthy", "OK", false, 1000204886016);
    ssd.name = QStringLiteral("KINGSTON SNV2S1000G");
    TechnicalDiskStatus failing = disk("Pred Fail", "Pred Fail", true, 1000202273280);
    failing.name = QStringLiteral("ST1000LM035-1RK172");
    report.disks = {ssd, failing};
    report.stability.kernelPowerCount = 1;
    report.stability.events = {
        {QStringLiteral("Kernel-Power"), 41, QStringLiteral("Microsoft-Windows-Kernel-Power"),
         localInstant(2025, 3, 11, 21, 47, 9, 483, 102), QStringLiteral("não impresso")},
        {QStringLiteral("Armazenamento"), 153, QStringLiteral("disk"), std::nullopt, QString()}};
    EXPECT_EQ(report.toText(), QStringLiteral("VYN CORE · RELATÓRIO TÉCNICO\n"
                                              "Coletado em: 2025-03-14 09:26:53.589412\n"
                                              "\n"
                                              "[PLACA-MÃE E BIOS]\n"
                                              "Placa-mãe: ASUS TUF GAMING B550M-PLUS\n"
                                              "Versão da BIOS: 3607\n"
                                              "\n"
                                              "[SEGURANÇA E ENERGIA]\n"
                                              "Secure Boot: Ativo\n"
                                              "\n"
                                              "[SAÚDE DOS DISCOS]\n"
                                              "KINGSTON SNV2S1000G · 1.0 TB · saudável · OK\n"
                                              "ST1000LM035-1RK172 · 1.0 TB · falha prevista · falha prevista\n"
                                              "\n"
                                              "[ESTABILIDADE · 7 DIAS]\n"
                                              "Kernel-Power: 1\n"
                                              "Desligamentos inesperados: 0\n"
                                              "WHEA: 0\n"
                                              "BugChecks: 0\n"
                                              "Erros de armazenamento: 0\n"
                                              "2025-03-11 21:47:09.483102 · Kernel-Power · ID 41 · "
                                              "Microsoft-Windows-Kernel-Power\n"
                                              "data indisponível · Armazenamento · ID 153 · disk"));

    const TechnicalMachineReport empty;
    EXPECT_TRUE(empty.toText().endsWith(QStringLiteral("Erros de armazenamento: 0")));
    EXPECT_TRUE(empty.toText().contains(QStringLiteral("\n[SAÚDE DOS DISCOS]\n\n[ESTABILIDADE · 7 DIAS]\n")));
}
