#pragma once

// The driver inventory of the PC as the driver script reported it, and the rules that judge it: devices
// without a driver or with an error, unsigned, generic, incompletely registered and old critical drivers, the
// Windows Update packages really offered, the driver health score and the makers' official support pages.
// Every list and figure is computed anew on each call, from the record alone.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vyn {

// An official page where drivers can be found. Every address is https.
struct DriverSupportLink {
    QString title; // upper-case caption
    QString url;
    QString hint; // one line of advice

    bool operator==(const DriverSupportLink &) const = default;
};

// An https address on the host of one of the makers' support pages above (ASRock's board pages included):
// the only outside pages the driver screens open.
bool isDriverSupportAddress(const QString &address);

// The Portuguese name of a Windows device setup class ("DISPLAY" "Vídeo", "NET" "Rede", "DISKDRIVE" "Disco",
// ...), in any letter case; a class without one is given back as Windows wrote it.
QString deviceClassText(const QString &deviceClass);

// One device with its driver, or a device that Windows reports with a problem and no driver at all.
struct InstalledDriverInfo {
    QString deviceName;  // never empty
    QString deviceClass; // device setup class (DISPLAY, NET, MEDIA, ...); may be empty
    QString provider;    // driver provider
    QString manufacturer; // device maker
    QString version;
    std::optional<QDateTime> date; // driver date, in UTC as the script gives it
    QString infName;
    bool isSigned = false;
    int problemCode = 0; // Configuration Manager problem code, 0 for none
    bool hasInstalledDriver = true;

    // Reads one driver entry of the script's answer: texts trimmed ("" when missing), `date` from an ISO 8601
    // text, `isSigned` only for true, `problemCode` 0 unless a whole number, `hasInstalledDriver` false only
    // for false. The caller drops an entry without device name.
    static InstalledDriverInfo fromJson(const QJsonObject &entry);

    // DISPLAY, NET, MEDIA, HDC, SCSIADAPTER, BLUETOOTH or USB, in any case.
    bool isCriticalClass() const;
    // A generic device name (Microsoft Basic Display, "Controlador de rede", "Unknown device", ...) on a
    // device with a problem, without driver, or of class DISPLAY, NET or MEDIA.
    bool usesGenericFallback() const;
    // An installed, dated driver of a critical class from a provider other than Microsoft, dated strictly
    // more than 157,766,400 s (1,826 days) before `reference`.
    bool isOldCriticalVendorDriver(const QDateTime &reference) const;
    // A problem code, or an installed driver without signature.
    bool needsAttention() const;
    // `needsAttention`, no driver, an empty version, provider or INF name, a generic fallback or an old
    // critical driver.
    bool needsGeneralReview(const QDateTime &reference) const;
    // The Portuguese text of the problem code ("Funcionando normalmente" for 0).
    QString problemDescription() const;
    // The first reason for a review that applies, "Revisão recomendada" when none does.
    QString reviewDescription(const QDateTime &reference) const;

    bool operator==(const InstalledDriverInfo &) const = default;
};

// One driver package found by the Windows Update search.
struct AvailableDriverUpdate {
    QString title; // never empty
    bool isAssigned = true;
    bool autoSelectOnWebSites = true;
    bool isMandatory = false;
    int deploymentAction = 1; // 1 installation, 2 uninstallation, 3 detection only, 4 optional installation
    QString driverManufacturer;
    QString driverModel;
    std::optional<QDateTime> driverVersionDate; // in UTC as the script gives it

    // Reads one update entry: `isAssigned` and `autoSelectOnWebSites` true when missing, else only for true;
    // `isMandatory` only for true; `deploymentAction` 1 unless a whole number. The caller drops an entry
    // without title.
    static AvailableDriverUpdate fromJson(const QJsonObject &entry);

    // Every update that Windows does not offer, whatever its flags; it offers an update of action 1
    // (installation) that is assigned, selected on the web sites or mandatory.
    bool isOptionalCatalogCandidate() const;

    bool operator==(const AvailableDriverUpdate &) const = default;
};

// A query of the driver scan that Windows did not answer: the class asked for and Windows' message.
struct DriverQueryFailure {
    QString query;   // "Win32_PnPSignedDriver"
    QString message; // "Falha genérica"

    // "O Windows não respondeu à consulta dos drivers instalados (<query>): <message>."
    QString text() const;

    bool operator==(const DriverQueryFailure &) const = default;
};

// What one driver scan found. `scannedAt` is the reference time of every age rule.
struct DriverDiagnosticReport {
    QList<InstalledDriverInfo> drivers; // those that need a review first, then by name
    QList<AvailableDriverUpdate> availableUpdates; // in the order of the Windows Update search
    std::optional<QString> updateError; // why the Windows Update search failed
    // The signed-driver records could not be read: `drivers` holds the problem devices alone.
    std::optional<DriverQueryFailure> queryFailure;
    bool includeOnlineUpdates = false;  // the Windows Update catalogue was to be searched
    QDateTime scannedAt;                // local time of the scan
    QString motherboardManufacturer;
    QString motherboardProduct;
    QString platformVendor; // the processor's maker

    // Each list keeps the order of `drivers` or `availableUpdates`.
    QList<InstalledDriverInfo> missingDrivers() const; // no driver, or problem code 28
    QList<InstalledDriverInfo> problemDevices() const;
    QList<InstalledDriverInfo> unsignedDrivers() const; // installed and not signed
    QList<InstalledDriverInfo> genericFallbackDrivers() const;
    QList<InstalledDriverInfo> incompleteMetadataDrivers() const;
    QList<InstalledDriverInfo> oldCriticalDrivers() const;
    QList<InstalledDriverInfo> networkDrivers() const; // class NET
    QList<InstalledDriverInfo> networkReviewDrivers() const;
    QList<InstalledDriverInfo> generalReviewDrivers() const;
    QList<AvailableDriverUpdate> offeredUpdates() const;
    QList<AvailableDriverUpdate> optionalCatalogCandidates() const;

    // Some driver needs a review or Windows offers an update.
    bool needsAttention() const;
    // 100 less capped deductions for problems, missing signatures, generic drivers, incomplete records, old
    // critical drivers and offered updates, and 5 for a failed online search; 0 to 100.
    int healthScore() const;

    // The motherboard's support page for the board's own device classes, else the page of the maker named by
    // the driver's provider, maker or name (NVIDIA, AMD, Intel, Realtek); none when no maker is recognised.
    std::optional<DriverSupportLink> supportLinkFor(const InstalledDriverInfo &driver) const;
    // The page of the maker named by the update's manufacturer, model or title.
    std::optional<DriverSupportLink> supportLinkForUpdate(const AvailableDriverUpdate &update) const;
};

} // namespace vyn
