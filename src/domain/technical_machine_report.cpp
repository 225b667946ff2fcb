#include "domain/technical_machine_report.h"

#include "domain/json_reading.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vyn {

using json::member;

namespace {

int smallInteger(const QJsonValue &value, int fallback) {
    return static_cast<int>(std::clamp<qint64>(
        json::integer(value, fallback), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The lines of a group that have both a label and a value.
QList<TechnicalInformationItem> itemsOf(const QJsonObject &group) {
    QList<TechnicalInformationItem> items;
    for (const QJsonValue &entry : json::list(member(group, "items"))) {
        const QJsonObject item = json::map(entry);
        TechnicalInformationItem line{json::text(member(item, "label")), json::text(member(item, "value"))};
        if (!line.label.isEmpty() && !line.value.isEmpty())
            items.append(std::move(line));
    }
    return items;
}

QList<TechnicalInformationGroup> groupsOf(const QJsonObject &answer) {
    QList<TechnicalInformationGroup> groups;
    for (const QJsonValue &entry : json::list(member(answer, "groups"))) {
        const QJsonObject group = json::map(entry);
        QList<TechnicalInformationItem> items = itemsOf(group);
        if (items.isEmpty())
            continue;
        groups.append({json::text(member(group, "id"), QStringLiteral("other")),
                       json::text(member(group, "title"), QStringLiteral("Outras informações")),
                       std::move(items)});
    }
    return groups;
}

QList<TechnicalDiskStatus> disksOf(const QJsonObject &answer) {
    const QString unknown = QStringLiteral("Desconhecido");
    QList<TechnicalDiskStatus> disks;
    for (const QJsonValue &entry : json::list(member(answer, "disks"))) {
        const QJsonObject disk = json::map(entry);
        const QString name = json::text(member(disk, "name"));
        if (name.isEmpty())
            continue;
        const QJsonValue predicted = member(disk, "predictFailure");
        disks.append({name, json::text(member(disk, "mediaType")), json::text(member(disk, "busType")),
                      json::integer(member(disk, "sizeBytes")), json::text(member(disk, "health"), unknown),
                      json::text(member(disk, "operationalStatus"), unknown),
                      json::decimal(member(disk, "temperatureC")), json::decimal(member(disk, "wearPercent")),
                      json::nullableInteger(member(disk, "powerOnHours")),
                      json::nullableInteger(member(disk, "readErrors")),
                      json::nullableInteger(member(disk, "writeErrors")),
                      predicted.isBool() && predicted.toBool()});
    }
    return disks;
}

TechnicalStabilitySummary stabilityOf(const QJsonObject &answer) {
    const QJsonObject stability = json::map(member(answer, "stability"));
    TechnicalStabilitySummary summary;
    for (const QJsonValue &entry : json::list(member(stability, "events"))) {
        const QJsonObject event = json::map(entry);
        summary.events.append({json::text(member(event, "kind"), QStringLiteral("Evento")),
                               smallInteger(member(event, "eventId"), 0),
                               json::text(member(event, "provider"), QStringLiteral("Windows")),
                               TechnicalInstant::fromIso8601(json::text(member(event, "occurredAt"))),
                               json::text(member(event, "summary"))});
    }
    summary.periodDays = smallInteger(member(stability, "periodDays"), 7);
    summary.kernelPowerCount = smallInteger(member(stability, "kernelPowerCount"), 0);
    summary.unexpectedShutdownCount = smallInteger(member(stability, "unexpectedShutdownCount"), 0);
    summary.wheaCount = smallInteger(member(stability, "wheaCount"), 0);
    summary.bugCheckCount = smallInteger(member(stability, "bugCheckCount"), 0);
    summary.storageErrorCount = smallInteger(member(stability, "storageErrorCount"), 0);
    return summary;
}

// Windows' English words for a disk, each with the Portuguese the screens give it.
using DiskWords = QList<std::pair<QLatin1String, QString>>;

// `text` trimmed, in Portuguese when `words` has it (in any letter case).
QString portugueseWord(const DiskWords &words, const QString &text) {
    const QString trimmed = text.trimmed();
    for (const auto &[english, portuguese] : words)
        if (trimmed.compare(english, Qt::CaseInsensitive) == 0)
            return portuguese;
    return trimmed;
}

} // namespace

QString diskStateText(const QString &states) {
    static const DiskWords words = {
        {QLatin1String("healthy"), QStringLiteral("saudável")},
        {QLatin1String("warning"), QStringLiteral("alerta")},
        {QLatin1String("unhealthy"), QStringLiteral("com defeito")},
        {QLatin1String("unknown"), QStringLiteral("desconhecido")},
        {QLatin1String("degraded"), QStringLiteral("degradado")},
        {QLatin1String("predictive failure"), QStringLiteral("falha prevista")},
        {QLatin1String("pred fail"), QStringLiteral("falha prevista")},
        {QLatin1String("error"), QStringLiteral("erro")},
        {QLatin1String("unspecified"), QStringLiteral("não especificado")},
        {QLatin1String("lost comm"), QStringLiteral("sem comunicação")},
        {QLatin1String("no contact"), QStringLiteral("sem contato")},
        {QLatin1String("nonrecover"), QStringLiteral("irrecuperável")},
        {QLatin1String("starting"), QStringLiteral("iniciando")},
        {QLatin1String("stopping"), QStringLiteral("parando")},
        {QLatin1String("stressed"), QStringLiteral("sobrecarregado")},
        {QLatin1String("service"), QStringLiteral("em manutenção")}};
    QStringList parts;
    for (const QString &state : states.split(QLatin1Char(','))) {
        const QString part = portugueseWord(words, state);
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(", "));
}

QString diskMediaText(const QString &mediaType) {
    static const DiskWords words = {
        {QLatin1String("fixed hard disk media"), QStringLiteral("disco fixo")},
        {QLatin1String("external hard disk media"), QStringLiteral("disco externo")},
        {QLatin1String("removable media"), QStringLiteral("mídia removível")},
        {QLatin1String("removable media other than floppy"), QStringLiteral("mídia removível")},
        {QLatin1String("format is unknown"), QStringLiteral("formato desconhecido")},
        {QLatin1String("unspecified"), QStringLiteral("não especificado")}};
    return portugueseWord(words, mediaType);
}

QString TechnicalDiskStatus::mediaText() const {
    return diskMediaText(mediaType);
}

QString TechnicalDiskStatus::stateText() const {
    return diskStateText(health) + QStringLiteral(" · ") + diskStateText(operationalStatus);
}

bool TechnicalDiskStatus::isHealthy() const {
    if (predictFailure)
        return false;
    // Besides the plain warning words, the states in which Windows reports a disk that predicts its failure,
    // cannot recover or lost contact with its controller.
    static const QStringList troubles = {
        QStringLiteral("warning"),   QStringLiteral("unhealthy"),  QStringLiteral("degraded"),
        QStringLiteral("failed"),    QStringLiteral("error"),      QStringLiteral("predictive failure"),
        QStringLiteral("pred fail"), QStringLiteral("nonrecover"), QStringLiteral("lost comm")};
    const QString status = (health + QLatin1Char(' ') + operationalStatus).toLower();
    return std::none_of(troubles.cbegin(), troubles.cend(),
                        [&status](const QString &trouble) { return status.contains(trouble); });
}

QString TechnicalDiskStatus::capacityLabel() const {
    if (sizeBytes <= 0)
        return QStringLiteral("capacidade não informada");
    const double gigabytes = static_cast<double>(sizeBytes) / 1e9;
    if (gigabytes >= 1000)
        return QString::number(gigabytes / 1000, 'f', 1) + QStringLiteral(" TB");
    return QString::number(std::llround(gigabytes)) + QStringLiteral(" GB");
}

TechnicalMachineReport TechnicalMachineReport::fromJson(const QJsonObject &answer,
                                                        TechnicalInstant collectedAt) {
    return {groupsOf(answer), disksOf(answer), stabilityOf(answer), collectedAt};
}

int TechnicalMachineReport::diskWarnings() const {
    return static_cast<int>(std::count_if(disks.cbegin(), disks.cend(),
                                          [](const TechnicalDiskStatus &disk) { return !disk.isHealthy(); }));
}

int TechnicalStabilitySummary::eventCount() const {
    const qint64 total =
        qint64{kernelPowerCount} + unexpectedShutdownCount + wheaCount + bugCheckCount + storageErrorCount;
    return static_cast<int>(std::clamp<qint64>(total, 0, std::numeric_limits<int>::max()));
}

int TechnicalMachineReport::informationCount() const {
    qsizetype count = 0;
    for (const TechnicalInformationGroup &group : groups)
        count += group.items.size();
    return static_cast<int>(count);
}

TechnicalFindingSeverity TechnicalMachineReport::overallSeverity() const {
    if (diskWarnings() > 0 || stability.bugCheckCount > 0 || stability.wheaCount > 0 ||
        stability.storageErrorCount > 0)
        return TechnicalFindingSeverity::critical;
    if (stability.kernelPowerCount > 0 || stability.unexpectedShutdownCount > 0)
        return TechnicalFindingSeverity::attention;
    return TechnicalFindingSeverity::healthy;
}

QString TechnicalMachineReport::toText() const {
    const QString dot = QStringLiteral(" · ");
    QStringList lines = {QStringLiteral("VYN CORE · RELATÓRIO TÉCNICO"),
                         QStringLiteral("Coletado em: ") + collectedAt.localText(), QString()};
    for (const TechnicalInformationGroup &group : groups) {
        lines.append(QLatin1Char('[') + group.title.toUpper() + QLatin1Char(']'));
        for (const TechnicalInformationItem &item : group.items)
            lines.append(item.label + QStringLiteral(": ") + item.value);
        lines.append(QString());
    }
    lines.append(QStringLiteral("[SAÚDE DOS DISCOS]"));
    for (const TechnicalDiskStatus &disk : disks)
        lines.append(
            QStringList{disk.name, disk.capacityLabel(), disk.stateText()}.join(dot));
    lines.append(QString());
    lines.append(QStringLiteral("[ESTABILIDADE · %1 DIAS]").arg(stability.periodDays));
    lines.append(QStringLiteral("Kernel-Power: %1").arg(stability.kernelPowerCount));
    lines.append(QStringLiteral("Desligamentos inesperados: %1").arg(stability.unexpectedShutdownCount));
    lines.append(QStringLiteral("WHEA: %1").arg(stability.wheaCount));
    lines.append(QStringLiteral("BugChecks: %1").arg(stability.bugCheckCount));
    lines.append(QStringLiteral("Erros de armazenamento: %1").arg(stability.storageErrorCount));
    for (const TechnicalStabilityEvent &event : stability.events) {
        const QString time =
            event.occurredAt ? event.occurredAt->localText() : QStringLiteral("data indisponível");
        lines.append(
            QStringList{time, event.kind, QStringLiteral("ID %1").arg(event.eventId), event.provider}.join(
                dot));
    }
    QString text = lines.join(QLatin1Char('\n'));
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

} // namespace vyn
