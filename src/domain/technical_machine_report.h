#pragma once

#include "domain/technical_instant.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vyn {

// How serious a technician finding is, from the least: the general diagnosis maps them by position.
enum class TechnicalFindingSeverity { healthy, attention, critical };

// One label/value line of the inventory, both trimmed and never empty.
struct TechnicalInformationItem {
    QString label;
    QString value;
};

// A titled group of inventory lines ("system", "cpu", "motherboard", "memory", "graphics", "storage",
// "network", "devices", "security"; "other" when the answer named none). Never without lines.
struct TechnicalInformationGroup {
    QString id;
    QString title;
    QList<TechnicalInformationItem> items;
};

// The health record of one physical disk.
struct TechnicalDiskStatus {
    QString name;      // never empty
    QString mediaType; // "HDD", "SSD", "SCM", "Unspecified" or the drive's own text; may be empty
    QString busType;   // "NVMe", "SATA", "USB", ...; may be empty
    qint64 sizeBytes = 0;
    QString health;            // "Healthy", "Warning", "Unhealthy", "Unknown" or the drive's text
    QString operationalStatus; // comma-separated states or the drive's text
    std::optional<double> temperatureC;
    std::optional<double> wearPercent;
    std::optional<qint64> powerOnHours;
    std::optional<qint64> readErrors;  // total read errors
    std::optional<qint64> writeErrors; // total write errors
    bool predictFailure = false;       // the drive predicts its own failure

    // False when the drive predicts its failure or its health and operational status name a warning, an
    // error, a degraded or failed state, a predicted failure or a lost connection.
    bool isHealthy() const;
    // "capacidade não informada" without a size; "512 GB" (decimal, rounded) below 1,000 GB; "1.0 TB" from
    // there on.
    QString capacityLabel() const;
    // The media type in the words the screens and reports give it: "HDD", "SSD" and "SCM" as they are, a
    // drive's own media text of Windows in Portuguese (diskMediaText).
    QString mediaText() const;
    // The health and the operational state in the screens' words, "saudável · OK" (diskStateText).
    QString stateText() const;
};

// The Portuguese words of the inventory for the states Windows reports for a disk ("Healthy" "saudável",
// "Warning" "alerta", "Predictive Failure" "falha prevista", ...), each of a comma-separated list; a state
// without a word ("OK" among them) stays as Windows wrote it.
QString diskStateText(const QString &states);

// The Portuguese words for the media types Windows gives a disk drive without a physical disk ("Fixed hard
// disk media" "disco fixo", "External hard disk media" "disco externo", "Removable Media" "mídia removível",
// "Format is unknown" "formato desconhecido") and for "Unspecified" ("não especificado"); any other text
// ("HDD", "SSD") stays as it is.
QString diskMediaText(const QString &mediaType);

// One event of the System log that speaks of the machine's stability.
struct TechnicalStabilityEvent {
    QString kind;
    int eventId = 0;
    QString provider;
    std::optional<TechnicalInstant> occurredAt;
    QString summary; // may be empty
};

// The stability events of the last days, with a counter per kind and the newest events first.
struct TechnicalStabilitySummary {
    int periodDays = 7;
    int kernelPowerCount = 0;
    int unexpectedShutdownCount = 0;
    int wheaCount = 0;
    int bugCheckCount = 0;
    int storageErrorCount = 0;
    QList<TechnicalStabilityEvent> events;

    // The five counters summed without overflow, clamped to 0..the largest int.
    int eventCount() const;
};

// The technician's inventory of the PC as the machine inventory script reported it.
struct TechnicalMachineReport {
    QList<TechnicalInformationGroup> groups;
    QList<TechnicalDiskStatus> disks;
    TechnicalStabilitySummary stability;
    TechnicalInstant collectedAt; // when the answer was read

    // Reads the script's answer key by key, tolerantly (a missing or malformed value gives its fallback);
    // lines without a label or value, groups left without lines and disks without a name are left out.
    static TechnicalMachineReport fromJson(const QJsonObject &answer, TechnicalInstant collectedAt);

    // The number of disks that are not healthy.
    int diskWarnings() const;
    // The number of lines over all groups.
    int informationCount() const;
    // Critical with a disk in trouble, a blue screen, a hardware error or a storage error; attention with a
    // Kernel-Power event or an unexpected shutdown; else healthy.
    TechnicalFindingSeverity overallSeverity() const;
    // The plain-text report that is copied to the clipboard, headed "VYN CORE · RELATÓRIO TÉCNICO".
    QString toText() const;
};

} // namespace vyn
