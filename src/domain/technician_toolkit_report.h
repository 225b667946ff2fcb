#pragma once

// The records of the technician's workbench: the triage of the PC (volumes, memory, protection, network,
// maker), the makers' official diagnostics and the result of one workbench test.

#include "domain/technical_instant.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <utility>

namespace vyn {

// The verdict of every workbench result; `unavailable` means that nothing was measured.
enum class TechnicianDiagnosticStatus { healthy, attention, critical, unavailable };

// The makers whose own diagnostics the workbench offers, in the order it lists them.
enum class OfficialDiagnosticVendor { dell, asus, lenovo, hp };

// "dell", "asus", "lenovo" or "hp": the value name that forms the workbench's control keys.
QString officialDiagnosticVendorName(OfficialDiagnosticVendor vendor);

// One maker's official diagnostic: its support page (https, on the maker's own site) and one line of advice.
struct OfficialDiagnosticOption {
    OfficialDiagnosticVendor vendor;
    QString brand; // the maker's short name; no screen shows it
    QString title;
    QString url;
    QString hint;
};

// The four options, Dell, ASUS, Lenovo and HP, in this order.
const QList<OfficialDiagnosticOption> &officialDiagnosticOptions();

// The size text of a volume, in decimal units: "capacidade não informada" below 1 byte; from 1,000 GB on the
// terabytes with one decimal ("1.0 TB"); from 100 GB on whole gigabytes, rounded ("476 GB", "932 GB"); below
// that gigabytes with one decimal ("99.4 GB"). The decimal separator is a point.
QString bytesLabel(qint64 bytes);

// A fixed local volume.
struct TechnicianVolume {
    QString driveLetter; // "C:" form; empty when the answer named none
    QString label;       // "Volume local" when blank
    QString fileSystem;  // "não informado" when blank
    qint64 sizeBytes = 0;
    qint64 freeBytes = 0;
    bool isSystem = false;

    // freeBytes / sizeBytes × 100; none when the size is unknown.
    std::optional<double> freePercent() const;
};

// The installed memory and the last result of the Windows Memory Diagnostic.
struct TechnicianMemorySnapshot {
    int moduleCount = 0;
    qint64 totalBytes = 0;
    bool lastTestFound = false;
    int lastTestEventId = 0; // 0 without event
    std::optional<TechnicalInstant> lastTestAt;
    std::optional<qint64> badPages; // the largest bad-page count the event published
    QString lastTestSummary;        // the event's message; empty without event
};

// Microsoft Defender and the antivirus products registered in Windows Security Center.
struct TechnicianSecuritySnapshot {
    // Defender is the active antivirus: its status was read, and it does not stand in passive mode (or
    // switched off) beside another antivirus.
    bool defenderAvailable = false;
    // Defender's own flags as its status gives them, false without status.
    bool antivirusEnabled = false;
    bool realTimeProtectionEnabled = false;
    bool behaviorMonitorEnabled = false;
    std::optional<qint64> signatureAgeDays; // readers treat none as 999
    QString puaProtection;                  // in words ("ativada"...); "não informado" when blank
    qint64 activeThreats = 0;
    qint64 recentDetections = 0; // at most 50 counted
    QStringList providers;
};

// A connected physical network adapter.
struct TechnicianNetworkAdapter {
    QString name; // "Adaptador de rede" when blank
    std::optional<double> speedMbps;
    QStringList addresses;
    QStringList gateway;
    QStringList dnsServers;
};

// The machine's maker and the maker's diagnostic application found in the Start menu.
struct TechnicianManufacturerSnapshot {
    QString manufacturer; // "Fabricante não identificado" when blank
    QString model;        // "Modelo não informado" when blank
    QString installedUtility;
    QString installedAppId;

    // The maker told by `manufacturer` alone (the model is not looked at): Dell or Alienware, ASUS, Lenovo,
    // Hewlett(-Packard) or HP as a word of its own; none for any other.
    std::optional<OfficialDiagnosticVendor> recognizedVendor() const;
    // The option of the recognized maker; none without one.
    std::optional<OfficialDiagnosticOption> recommendedOption() const;
};

// The workbench triage as its script reported it.
struct TechnicianToolkitReport {
    bool isAdministrator = false;
    QList<TechnicianVolume> volumes; // in the order Windows lists them
    TechnicianMemorySnapshot memory;
    TechnicianSecuritySnapshot security;
    QList<TechnicianNetworkAdapter> networkAdapters;
    TechnicianManufacturerSnapshot manufacturer;
    TechnicalInstant collectedAt; // when the answer was read

    // Reads the triage's answer key by key, tolerantly: a missing or malformed value gives its fallback.
    static TechnicianToolkitReport fromJson(const QJsonObject &answer, TechnicalInstant collectedAt);
};

// Label and value pairs of a result, in the order they were added.
using TechnicianMetrics = QList<std::pair<QString, QString>>;

// The outcome of one workbench test.
struct TechnicianOperationResult {
    TechnicianDiagnosticStatus status = TechnicianDiagnosticStatus::unavailable;
    QString title;   // the test's name, with the drive for the volume tests
    QString summary; // one sentence
    QString details; // explanation or the tool's raw output; may be empty
    std::chrono::milliseconds duration{0};
    TechnicianMetrics metrics; // may be empty
};

} // namespace vyn
