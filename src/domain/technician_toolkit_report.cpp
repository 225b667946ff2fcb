#include "domain/technician_toolkit_report.h"

#include "domain/json_reading.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vyn {

using json::member;

namespace {

bool isTrue(const QJsonValue &value) { return value.isBool() && value.toBool(); }

int smallInteger(const QJsonValue &value) {
    return static_cast<int>(std::clamp<qint64>(json::integer(value), std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

// The elements of a list, each taken as an object (anything else counts as an empty one).
QList<QJsonObject> objectsOf(const QJsonValue &value) {
    QList<QJsonObject> objects;
    for (const QJsonValue &entry : json::list(value))
        objects.append(json::map(entry));
    return objects;
}

QList<TechnicianVolume> volumesOf(const QJsonObject &answer) {
    QList<TechnicianVolume> volumes;
    for (const QJsonObject &volume : objectsOf(member(answer, "volumes"))) {
        volumes.append({json::text(member(volume, "driveLetter")),
                        json::text(member(volume, "label"), QStringLiteral("Volume local")),
                        json::text(member(volume, "fileSystem"), QStringLiteral("não informado")),
                        json::integer(member(volume, "sizeBytes")), json::integer(member(volume, "freeBytes")),
                        isTrue(member(volume, "isSystem"))});
    }
    return volumes;
}

TechnicianMemorySnapshot memoryOf(const QJsonObject &answer) {
    const QJsonObject memory = json::map(member(answer, "memory"));
    return {smallInteger(member(memory, "moduleCount")),
            json::integer(member(memory, "totalBytes")),
            isTrue(member(memory, "lastTestFound")),
            smallInteger(member(memory, "lastTestEventId")),
            TechnicalInstant::fromIso8601(json::text(member(memory, "lastTestAt"))),
            json::nullableInteger(member(memory, "badPages")),
            json::text(member(memory, "lastTestSummary"))};
}

// Defender's PUAProtection setting (MSFT_MpPreference) comes as its number: 0 off, 1 on, 2 audit mode; any
// other value is shown as it came.
QString puaProtectionText(const QJsonValue &value) {
    const QString text = json::text(value, QStringLiteral("não informado"));
    if (text == QLatin1String("0"))
        return QStringLiteral("desativada");
    if (text == QLatin1String("1"))
        return QStringLiteral("ativada");
    if (text == QLatin1String("2"))
        return QStringLiteral("modo de auditoria");
    return text;
}

TechnicianSecuritySnapshot securityOf(const QJsonObject &answer) {
    // quickScanAgeDays and fullScanAgeDays are written by the script and not kept.
    const QJsonObject security = json::map(member(answer, "security"));
    return {isTrue(member(security, "defenderAvailable")),
            isTrue(member(security, "antivirusEnabled")),
            isTrue(member(security, "realTimeProtectionEnabled")),
            isTrue(member(security, "behaviorMonitorEnabled")),
            json::nullableInteger(member(security, "signatureAgeDays")),
            puaProtectionText(member(security, "puaProtection")),
            json::integer(member(security, "activeThreats")),
            json::integer(member(security, "recentDetections")),
            json::stringList(member(security, "providers"))};
}

// The link speed in Mbit/s; none when Windows gave its "unknown": the largest Int64 or UInt64 in bit/s,
// which a disconnected adapter or a bad driver reports.
std::optional<double> linkSpeedOf(const QJsonValue &value) {
    const std::optional<double> speed = json::decimal(value);
    constexpr double unknownSpeed = 9'223'372'036'854.0; // Int64's largest value in Mbit/s, cut
    if (speed && *speed >= unknownSpeed)
        return std::nullopt;
    return speed;
}

QList<TechnicianNetworkAdapter> adaptersOf(const QJsonObject &answer) {
    QList<TechnicianNetworkAdapter> adapters;
    for (const QJsonObject &adapter : objectsOf(member(answer, "networkAdapters"))) {
        adapters.append({json::text(member(adapter, "name"), QStringLiteral("Adaptador de rede")),
                         linkSpeedOf(member(adapter, "speedMbps")),
                         json::stringList(member(adapter, "addresses")),
                         json::stringList(member(adapter, "gateway")),
                         json::stringList(member(adapter, "dnsServers"))});
    }
    return adapters;
}

TechnicianManufacturerSnapshot manufacturerOf(const QJsonObject &answer) {
    const QJsonObject maker = json::map(member(answer, "manufacturer"));
    return {json::text(member(maker, "manufacturer"), QStringLiteral("Fabricante não identificado")),
            json::text(member(maker, "model"), QStringLiteral("Modelo não informado")),
            json::text(member(maker, "installedUtility")), json::text(member(maker, "installedAppId"))};
}

} // namespace

QString officialDiagnosticVendorName(OfficialDiagnosticVendor vendor) {
    switch (vendor) {
    case OfficialDiagnosticVendor::dell:
        return QStringLiteral("dell");
    case OfficialDiagnosticVendor::asus:
        return QStringLiteral("asus");
    case OfficialDiagnosticVendor::lenovo:
        return QStringLiteral("lenovo");
    case OfficialDiagnosticVendor::hp:
        return QStringLiteral("hp");
    }
    return {};
}

const QList<OfficialDiagnosticOption> &officialDiagnosticOptions() {
    static const QList<OfficialDiagnosticOption> options = {
        {OfficialDiagnosticVendor::dell, QStringLiteral("Dell"),
         QStringLiteral("Diagnóstico Dell SupportAssist / ePSA"),
         QStringLiteral("https://www.dell.com/support/kbdoc/pt-br/000198182/"
                        "como-executar-um-teste-de-diagn%C3%B3stico-usando-o-supportassist"),
         QStringLiteral("Para o teste fora do Windows, reinicie e pressione F12; depois escolha Diagnóstico.")},
        {OfficialDiagnosticVendor::asus, QStringLiteral("ASUS"), QStringLiteral("Diagnóstico de Sistema ASUS"),
         QStringLiteral("https://www.asus.com/br/support/faq/1045716/"),
         QStringLiteral("Em modelos compatíveis, o diagnóstico completo também aparece no MyASUS dentro do "
                        "WinRE.")},
        {OfficialDiagnosticVendor::lenovo, QStringLiteral("Lenovo"),
         QStringLiteral("Diagnóstico Lenovo Vantage / UEFI"),
         QStringLiteral("https://pcsupport.lenovo.com/br/pt/solutions/ytv104507-how-to-run-lenovo-uefi-diagnostics"),
         QStringLiteral("Em ThinkPad/ThinkBook, use F10 na inicialização; nas demais linhas, use o botão Novo "
                        "quando disponível.")},
        {OfficialDiagnosticVendor::hp, QStringLiteral("HP"), QStringLiteral("Diagnóstico de Hardware HP"),
         QStringLiteral("https://support.hp.com/br-pt/help/hp-pc-hardware-diagnostics"),
         QStringLiteral("Use a edição UEFI quando precisar isolar o hardware do Windows ou quando o sistema não "
                        "iniciar.")},
    };
    return options;
}

QString bytesLabel(qint64 bytes) {
    if (bytes < 1)
        return QStringLiteral("capacidade não informada");
    const double gigabytes = static_cast<double>(bytes) / 1e9;
    if (gigabytes >= 1000.0)
        return QString::number(gigabytes / 1000.0, 'f', 1) + QStringLiteral(" TB");
    if (gigabytes >= 100.0)
        return QString::number(std::llround(gigabytes)) + QStringLiteral(" GB");
    return QString::number(gigabytes, 'f', 1) + QStringLiteral(" GB");
}

std::optional<double> TechnicianVolume::freePercent() const {
    if (sizeBytes <= 0)
        return std::nullopt;
    return static_cast<double>(freeBytes) / static_cast<double>(sizeBytes) * 100.0;
}

std::optional<OfficialDiagnosticVendor> TechnicianManufacturerSnapshot::recognizedVendor() const {
    const QString maker = manufacturer.toLower();
    if (maker.contains(QLatin1String("dell")) || maker.contains(QLatin1String("alienware")))
        return OfficialDiagnosticVendor::dell;
    if (maker.contains(QLatin1String("asus")))
        return OfficialDiagnosticVendor::asus;
    if (maker.contains(QLatin1String("lenovo")))
        return OfficialDiagnosticVendor::lenovo;
    // " hp" only when the word ends there: "Foo HPE" is another maker.
    static const QRegularExpression hpAfterBlank(QStringLiteral(" hp(?![a-z0-9])"));
    if (maker.contains(QLatin1String("hewlett")) || maker == QLatin1String("hp") ||
        maker.startsWith(QLatin1String("hp ")) || maker.contains(hpAfterBlank))
        return OfficialDiagnosticVendor::hp;
    return std::nullopt;
}

std::optional<OfficialDiagnosticOption> TechnicianManufacturerSnapshot::recommendedOption() const {
    const std::optional<OfficialDiagnosticVendor> vendor = recognizedVendor();
    if (!vendor)
        return std::nullopt;
    for (const OfficialDiagnosticOption &option : officialDiagnosticOptions()) {
        if (option.vendor == *vendor)
            return option;
    }
    return std::nullopt;
}

TechnicianToolkitReport TechnicianToolkitReport::fromJson(const QJsonObject &answer,
                                                          TechnicalInstant collectedAt) {
    return {isTrue(member(answer, "isAdministrator")),
            volumesOf(answer),
            memoryOf(answer),
            securityOf(answer),
            adaptersOf(answer),
            manufacturerOf(answer),
            collectedAt};
}

} // namespace vyn
