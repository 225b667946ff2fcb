#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vyn {

// One graphics adapter of the scan.
struct GpuDevice {
    QString name;          // trimmed, never empty in a record read from the scan
    QString driverVersion; // trimmed, empty when missing
    qint64 adapterRamBytes = 0;
    QString pnpDeviceId; // "PCI\..." for a card on the bus

    static GpuDevice fromJson(const QJsonObject &object);

    // Remote, virtual and basic display adapters that render nothing of their own.
    bool isSoftwareAdapter() const;
    bool isDedicated() const;
    bool isIntegrated() const;
    // Ranks the adapters of one machine; the highest is the one games run on.
    int detectionScore() const;

    bool operator==(const GpuDevice &) const = default;

private:
    // The name in lower case, with the marks (R), (TM), ® and ™ removed and blanks collapsed, as Windows
    // writes "Intel(R) Arc(TM) A770 Graphics".
    QString normalized() const;
};

// One disk drive of the scan.
struct StorageDevice {
    QString name; // "Unidade não identificada" when the scan has none
    QString manufacturer;
    qint64 sizeBytes = 0;
    QString mediaType; // "HDD", "SSD", "SCM", "Unspecified" or the drive's own text
    QString busType;   // "NVMe", "SATA", "USB", ... or the drive's own interface text
    bool isSystem = false;

    static StorageDevice fromJson(const QJsonObject &object);

    // The maker in capitals ("SAMSUNG"), or "NÃO IDENTIFICADA".
    QString brand() const;
    // "SSD NVMe", "SSD SATA", "HD SATA", ... or "tipo não identificado".
    QString technologyLabel() const;
    // Decimal units: "512 GB", "1.0 TB", or "capacidade não identificada".
    QString displayCapacity() const;

    bool operator==(const StorageDevice &) const = default;
};

// One memory module of the scan.
struct MemoryModule {
    QString manufacturer;
    QString partNumber;
    qint64 capacityBytes = 0;
    int speedMhz = 0;

    static MemoryModule fromJson(const QJsonObject &object);

    bool operator==(const MemoryModule &) const = default;
};

// One system slot of the motherboard.
struct SystemSlot {
    QString designation;
    QString description;
    QString currentUsage; // the firmware's usage code as text
    int maxDataWidth = 0;

    static SystemSlot fromJson(const QJsonObject &object);

    bool operator==(const SystemSlot &) const = default;
};

// The record of one hardware scan, read by every screen and rule. Built once and never changed.
struct HardwareInventory {
    QString cpuName;
    int cpuCores = 0;
    int cpuThreads = 0;
    QStringList gpuNames;
    QStringList gpuDriverVersions; // need not line up with gpuNames by index
    QList<GpuDevice> gpus;
    qint64 memoryTotalBytes = 0;
    int memoryModules = 0;
    int memorySpeedMhz = 0;
    QString systemDrive;
    qint64 systemDriveTotalBytes = 0;
    qint64 systemDriveFreeBytes = 0;
    QStringList diskNames;
    QList<StorageDevice> storageDevices;
    QString motherboard;
    QString osCaption;
    QString osVersion;
    QDateTime scannedAt;
    QString cpuSocket;
    QString biosVersion;
    QString biosDate; // "yyyy-MM-dd" or empty
    QString memoryType;
    int memorySlotsTotal = 0;
    QList<SystemSlot> systemSlots;
    int cpuLoadPercent = 0;
    int memoryUsedPercent = 0;
    int diskLoadPercent = 0;
    double diskQueueLength = 0;
    int gpuLoadPercent = 0;

    // Reads the object the scan script prints. Missing, null or misshapen members become the field's
    // fallback; it never fails.
    static HardwareInventory fromJson(const QJsonObject &object);

    // The adapter with the highest detection score (scan order among equals); none without adapters.
    std::optional<GpuDevice> primaryGpuDevice() const;
    // The primary adapter's name, or "Não identificada".
    QString primaryGpu() const;
    bool hasDedicatedGpu() const;
    // The disk marked as system, else the first disk; none without disks.
    std::optional<StorageDevice> systemStorage() const;

    bool operator==(const HardwareInventory &) const = default;
};

enum class UpgradePriority { high, medium, optional };

// One upgrade suggestion for the scanned machine.
struct UpgradeRecommendation {
    QString category; // "Memória RAM", "Processador", "Placa de vídeo", "Armazenamento" or "Placa-mãe"
    QString title;    // the suggested part
    QString current;  // the detected part
    QString reason;
    QString caution;
    UpgradePriority priority = UpgradePriority::optional;
    QString benefit;
    std::optional<int> gainPercent; // catalog benchmark gain
    int minPrice = 0;               // whole reais
    int maxPrice = 0;

    bool operator==(const UpgradeRecommendation &) const = default;
};

// Memory sizes and free space as the screens and the hardware report show them: GB of 2^30 bytes rounded to a
// whole number, so 17,179,869,184 bytes read "16". Without the unit.
QString wholeGigabytes(qint64 bytes);
// RAM and graphics memory in the binary units the modules are sold and labelled in and Windows shows them:
// whole GB of 2^30 bytes from 1 GB on (17,179,869,184 bytes read "16 GB"), whole MB of 2^20 bytes below
// ("512 MB"); "não informado" below 1 byte. Disk and volume sizes stay decimal.
QString memorySizeText(qint64 bytes);

} // namespace vyn
