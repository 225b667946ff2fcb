#include "domain/hardware_inventory.h"

#include "domain/json_reading.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vyn {

namespace {

// The scan JSON is read with the tolerant readers; a whole number beyond qint64 gives the nearest one, and a
// decimal text that spells an infinity or "nan" is kept.

using json::list;
using json::map;
using json::member;
using json::text;

qint64 integer(const QJsonValue &value) {
    return json::integer(value, 0, json::OutOfRange::nearest);
}

int smallInteger(const QJsonValue &value) {
    return static_cast<int>(
        std::clamp<qint64>(integer(value), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A UInt32 count or clock of Win32_Processor or Win32_PhysicalMemory: 4294967295 is Windows' "unknown" and
// reads as 0, the value of a count Windows did not give.
int counted(const QJsonValue &value) {
    const qint64 number = integer(value);
    return number == std::numeric_limits<quint32>::max() ? 0 : smallInteger(value);
}

std::optional<double> decimalOrNull(const QJsonValue &value) {
    return json::decimal(value, json::NonFinite::kept);
}

bool containsAny(const QString &haystack, std::initializer_list<const char *> needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [&](const char *needle) { return haystack.contains(QLatin1String(needle)); });
}

} // namespace

// --- GpuDevice
// -------------------------------------------------------------------------------------------------

GpuDevice GpuDevice::fromJson(const QJsonObject &object) {
    return GpuDevice{text(member(object, "name")), text(member(object, "driverVersion")),
                     integer(member(object, "adapterRamBytes")), text(member(object, "pnpDeviceId"))};
}

QString GpuDevice::normalized() const {
    QString lower = name.toLower();
    for (const QString &mark :
         {QStringLiteral("(r)"), QStringLiteral("(tm)"), QStringLiteral("®"), QStringLiteral("™")})
        lower.replace(mark, QStringLiteral(" "));
    return lower.simplified();
}

bool GpuDevice::isSoftwareAdapter() const {
    return containsAny(normalized(), {"microsoft basic", "remote display", "virtual display", "parsec",
                                      "spacedesk", "citrix", "vmware"});
}

bool GpuDevice::isDedicated() const {
    if (isSoftwareAdapter())
        return false;
    const QString lower = normalized();
    if (containsAny(lower, {"nvidia", "geforce", "quadro", "intel arc"}))
        return true;
    static const QRegularExpression radeonRx(QStringLiteral(R"(\bradeon\s+(?:pro\s+)?rx\s*\d)"),
                                             QRegularExpression::CaseInsensitiveOption);
    return radeonRx.match(lower).hasMatch();
}

bool GpuDevice::isIntegrated() const {
    if (isDedicated())
        return false;
    return containsAny(normalized(), {"uhd graphics", "iris xe", "vega", "radeon graphics", "integrated"});
}

int GpuDevice::detectionScore() const {
    if (isSoftwareAdapter())
        return -10000;
    int score = 0;
    if (isDedicated())
        score += 1000;
    if (isIntegrated())
        score -= 300;
    if (pnpDeviceId.toUpper().startsWith(QLatin1String("PCI\\")))
        score += 40;
    if (adapterRamBytes >= 2147483648LL)
        score += 80;
    const QString lower = normalized();
    if (containsAny(lower, {"rtx", "rx "}))
        score += 100;
    else if (containsAny(lower, {"gtx", "intel arc"}))
        score += 70;
    return score;
}

// --- StorageDevice
// ---------------------------------------------------------------------------------------------

StorageDevice StorageDevice::fromJson(const QJsonObject &object) {
    return StorageDevice{text(member(object, "name"), QStringLiteral("Unidade não identificada")),
                         text(member(object, "manufacturer")),
                         integer(member(object, "sizeBytes")),
                         text(member(object, "mediaType")),
                         text(member(object, "busType")),
                         member(object, "isSystem") == QJsonValue(true)};
}

QString StorageDevice::brand() const {
    struct BrandKey {
        const char *key;
        const char *brand;
    };
    static constexpr BrandKey keys[] = {
        {"kingston", "KINGSTON"},
        {"samsung", "SAMSUNG"},
        {"crucial", "CRUCIAL"},
        {"micron", "MICRON"},
        {"western digital", "WESTERN DIGITAL"},
        {"wdc", "WESTERN DIGITAL"},
        {"wd ", "WESTERN DIGITAL"},
        {"seagate", "SEAGATE"},
        {"sandisk", "SANDISK"},
        {"adata", "ADATA"},
        {"xpg", "XPG"},
        {"corsair", "CORSAIR"},
        {"lexar", "LEXAR"},
        {"toshiba", "TOSHIBA"},
        {"kioxia", "KIOXIA"},
        {"teamgroup", "TEAMGROUP"},
        {"team ", "TEAMGROUP"},
        {"hikvision", "HIKVISION"},
        {"netac", "NETAC"},
        {"patriot", "PATRIOT"},
        {"sk hynix", "SK HYNIX"},
        {"intel", "INTEL"},
        {"pny", "PNY"},
        {"gigabyte", "GIGABYTE"},
        {"mcr-", "MANCER"},
    };
    const QString haystack = (manufacturer + QLatin1Char(' ') + name).toLower();
    for (const BrandKey &entry : keys) {
        if (haystack.contains(QLatin1String(entry.key)))
            return QString::fromLatin1(entry.brand);
    }
    static const QRegularExpression seagateModel(QStringLiteral(R"(\bst\d{3,})"));
    if (seagateModel.match(name.toLower()).hasMatch())
        return QStringLiteral("SEAGATE");
    const QString maker = manufacturer.trimmed();
    const QString lowerMaker = maker.toLower();
    if (maker.isEmpty() || lowerMaker.contains(QLatin1String("standard")) ||
        lowerMaker.contains(QStringLiteral("padrão")))
        return QStringLiteral("NÃO IDENTIFICADA");
    return maker.toUpper();
}

QString StorageDevice::technologyLabel() const {
    const QString media = mediaType.toUpper();
    const QString bus = busType.toUpper();
    if (media.contains(QLatin1String("SSD")) && bus.contains(QLatin1String("NVME")))
        return QStringLiteral("SSD NVMe");
    if (media.contains(QLatin1String("SSD")))
        return QString(QStringLiteral("SSD ") + bus).trimmed();
    if (media.contains(QLatin1String("HDD")))
        return QString(QStringLiteral("HD ") + bus).trimmed();
    if (bus.contains(QLatin1String("NVME")))
        return QStringLiteral("SSD NVMe");
    if (!bus.isEmpty())
        return bus;
    return QStringLiteral("tipo não identificado");
}

QString StorageDevice::displayCapacity() const {
    if (sizeBytes < 1)
        return QStringLiteral("capacidade não identificada");
    const double gigabytes = static_cast<double>(sizeBytes) / 1e9;
    if (gigabytes >= 1000)
        return QString::number(gigabytes / 1000, 'f', 1) + QStringLiteral(" TB");
    return QString::number(std::llround(gigabytes)) + QStringLiteral(" GB");
}

// --- MemoryModule and SystemSlot
// -------------------------------------------------------------------------------

MemoryModule MemoryModule::fromJson(const QJsonObject &object) {
    return MemoryModule{text(member(object, "manufacturer")), text(member(object, "partNumber")),
                        integer(member(object, "capacityBytes")), smallInteger(member(object, "speedMhz"))};
}

SystemSlot SystemSlot::fromJson(const QJsonObject &object) {
    return SystemSlot{text(member(object, "designation")), text(member(object, "description")),
                      text(member(object, "currentUsage")), smallInteger(member(object, "maxDataWidth"))};
}

// --- HardwareInventory
// -----------------------------------------------------------------------------------------

HardwareInventory HardwareInventory::fromJson(const QJsonObject &object) {
    const QJsonObject cpu = map(member(object, "cpu"));
    const QJsonObject memory = map(member(object, "memory"));
    const QJsonObject storage = map(member(object, "storage"));
    const QJsonObject board = map(member(object, "motherboard"));
    const QJsonObject os = map(member(object, "os"));
    const QJsonObject bios = map(member(object, "bios"));
    const QJsonObject performance = map(member(object, "performance"));

    HardwareInventory inventory;
    inventory.cpuName = text(member(cpu, "name"), QStringLiteral("Processador não identificado"));
    inventory.cpuCores = counted(member(cpu, "cores"));
    inventory.cpuThreads = counted(member(cpu, "logicalProcessors"));

    for (const QJsonValue &entry : list(member(object, "gpus"))) {
        const QJsonObject adapter = map(entry);
        const QString name = text(member(adapter, "name"));
        const QString driver = text(member(adapter, "driverVersion"));
        if (!name.isEmpty())
            inventory.gpuNames.append(name);
        if (!driver.isEmpty())
            inventory.gpuDriverVersions.append(driver);
        if (!name.isEmpty())
            inventory.gpus.append(GpuDevice::fromJson(adapter));
    }

    inventory.memoryTotalBytes = integer(member(memory, "totalBytes"));
    inventory.memoryModules = smallInteger(member(memory, "modules"));
    inventory.memorySpeedMhz = counted(member(memory, "speedMhz"));
    inventory.memoryType = text(member(memory, "type"));
    inventory.memorySlotsTotal = counted(member(memory, "slotsTotal"));

    inventory.systemDrive = text(member(storage, "systemDrive"), QStringLiteral("C:"));
    inventory.systemDriveTotalBytes = integer(member(storage, "totalBytes"));
    inventory.systemDriveFreeBytes = integer(member(storage, "freeBytes"));
    for (const QJsonValue &entry : list(member(storage, "disks"))) {
        const QJsonObject disk = map(entry);
        const QString name = text(member(disk, "name"));
        if (!name.isEmpty())
            inventory.diskNames.append(name);
        inventory.storageDevices.append(StorageDevice::fromJson(disk));
    }

    QStringList boardParts = {text(member(board, "manufacturer")), text(member(board, "product"))};
    boardParts.removeAll(QString());
    inventory.motherboard = boardParts.join(QLatin1Char(' '));
    for (const QJsonValue &entry : list(member(board, "slots")))
        inventory.systemSlots.append(SystemSlot::fromJson(map(entry)));

    inventory.osCaption = text(member(os, "caption"), QStringLiteral("Windows"));
    inventory.osVersion = text(member(os, "version"));
    inventory.cpuSocket = text(member(cpu, "socket"));
    inventory.biosVersion = text(member(bios, "version"));
    inventory.biosDate = text(member(bios, "date"));
    inventory.cpuLoadPercent = smallInteger(member(performance, "cpuLoadPercent"));
    inventory.memoryUsedPercent = smallInteger(member(performance, "memoryUsedPercent"));
    inventory.diskLoadPercent = smallInteger(member(performance, "diskLoadPercent"));
    inventory.diskQueueLength = decimalOrNull(member(performance, "diskQueueLength")).value_or(0.0);
    inventory.gpuLoadPercent = smallInteger(member(performance, "gpuLoadPercent"));
    inventory.scannedAt = QDateTime::currentDateTime();
    return inventory;
}

std::optional<GpuDevice> HardwareInventory::primaryGpuDevice() const {
    QList<GpuDevice> candidates = gpus;
    if (candidates.isEmpty()) {
        for (qsizetype i = 0; i < gpuNames.size(); ++i)
            candidates.append(GpuDevice{gpuNames.at(i), gpuDriverVersions.value(i), 0, QString()});
    }
    if (candidates.isEmpty())
        return std::nullopt;
    std::stable_sort(candidates.begin(), candidates.end(), [](const GpuDevice &a, const GpuDevice &b) {
        return a.detectionScore() > b.detectionScore();
    });
    return candidates.first();
}

QString HardwareInventory::primaryGpu() const {
    const std::optional<GpuDevice> primary = primaryGpuDevice();
    return primary ? primary->name : QStringLiteral("Não identificada");
}

bool HardwareInventory::hasDedicatedGpu() const {
    const std::optional<GpuDevice> primary = primaryGpuDevice();
    return primary && primary->isDedicated();
}

std::optional<StorageDevice> HardwareInventory::systemStorage() const {
    if (storageDevices.isEmpty())
        return std::nullopt;
    for (const StorageDevice &device : storageDevices) {
        if (device.isSystem)
            return device;
    }
    return storageDevices.first();
}

QString wholeGigabytes(qint64 bytes) {
    return QString::number(std::llround(static_cast<double>(bytes) / 1073741824.0));
}

QString memorySizeText(qint64 bytes) {
    if (bytes < 1)
        return QStringLiteral("não informado");
    const qint64 megabytes = std::llround(static_cast<double>(bytes) / 1048576.0);
    if (megabytes < 1024)
        return QString::number(megabytes) + QStringLiteral(" MB");
    return wholeGigabytes(bytes) + QStringLiteral(" GB");
}

} // namespace vyn
