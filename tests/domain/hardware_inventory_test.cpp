#include "domain/hardware_inventory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using vyn::GpuDevice;
using vyn::HardwareInventory;
using vyn::StorageDevice;

namespace {

QJsonObject parse(const char *json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

GpuDevice adapter(const char *name, qint64 ram = 0, const char *pnp = "") {
    return GpuDevice{QString::fromUtf8(name), QString(), ram, QString::fromUtf8(pnp)};
}

StorageDevice disk(const char *name, const char *manufacturer, qint64 size = 0, const char *media = "",
                   const char *bus = "") {
    return StorageDevice{QString::fromUtf8(name),  QString::fromUtf8(manufacturer), size,
                         QString::fromUtf8(media), QString::fromUtf8(bus),          false};
}

} // namespace

TEST(HardwareInventoryFromJson, AnEmptyObjectGivesEveryFallback) {
    const HardwareInventory inventory = HardwareInventory::fromJson(QJsonObject());
    EXPECT_EQ(inventory.cpuName, QStringLiteral("Processador não identificado"));
    EXPECT_EQ(inventory.systemDrive, QStringLiteral("C:"));
    EXPECT_EQ(inventory.osCaption, QStringLiteral("Windows"));
    EXPECT_EQ(inventory.cpuCores, 0);
    EXPECT_EQ(inventory.memoryTotalBytes, 0);
    EXPECT_EQ(inventory.diskQueueLength, 0.0);
    EXPECT_TRUE(inventory.gpus.isEmpty());
    EXPECT_TRUE(inventory.gpuNames.isEmpty());
    EXPECT_TRUE(inventory.storageDevices.isEmpty());
    EXPECT_TRUE(inventory.systemSlots.isEmpty());
    EXPECT_TRUE(inventory.motherboard.isEmpty());
    EXPECT_TRUE(inventory.osVersion.isEmpty());
    EXPECT_TRUE(inventory.scannedAt.isValid());
    EXPECT_EQ(inventory.primaryGpu(), QStringLiteral("Não identificada"));
    EXPECT_FALSE(inventory.primaryGpuDevice().has_value());
    EXPECT_FALSE(inventory.hasDedicatedGpu());
    EXPECT_FALSE(inventory.systemStorage().has_value());
}

TEST(HardwareInventoryFromJson, ReadsEveryFieldOfAFullScan) {
    const HardwareInventory inventory = HardwareInventory::fromJson(parse(R"j({
        "cpu":{"name":" AMD Ryzen 5 5600 6-Core Processor ","cores":6,"logicalProcessors":12,"maxClockMhz":3501,
               "socket":"AM4"},
        "gpus":[{"name":"NVIDIA GeForce RTX 3060","driverVersion":"31.0.15.5222","adapterRamBytes":4293918720,
                 "pnpDeviceId":"PCI\\VEN_10DE&DEV_2504","videoProcessor":"NVIDIA GeForce RTX 3060"}],
        "memory":{"totalBytes":17179869184,"modules":2,"slotsTotal":4,"speedMhz":3200,"type":"DDR4",
                  "details":[{"manufacturer":"Kingston","partNumber":"KF432C16BB/8","capacityBytes":8589934592,
                              "speedMhz":3200}]},
        "storage":{"systemDrive":"C:","totalBytes":999662026752,"freeBytes":612345678848,
                   "disks":[{"name":"Samsung SSD 980 1TB","manufacturer":"(Unidades de disco padrão)",
                             "sizeBytes":1000202273280,"mediaType":"SSD","busType":"NVMe","isSystem":true}]},
        "motherboard":{"manufacturer":"ASUSTeK COMPUTER INC.","product":"TUF GAMING B550M-PLUS",
                       "slots":[{"designation":"PCIEX16_1","description":"PCIe x16","currentUsage":"4",
                                 "maxDataWidth":13}]},
        "bios":{"version":"3607","date":"2023-08-11"},
        "thermal":{"zoneC":null},
        "performance":{"cpuLoadPercent":7,"memoryUsedPercent":41,"diskLoadPercent":2,"diskQueueLength":0.25,
                       "gpuLoadPercent":3},
        "os":{"caption":"Microsoft Windows 11 Pro","version":"10.0.22631","buildNumber":"22631"}})j"));

    EXPECT_EQ(inventory.cpuName, QStringLiteral("AMD Ryzen 5 5600 6-Core Processor"));
    EXPECT_EQ(inventory.cpuCores, 6);
    EXPECT_EQ(inventory.cpuThreads, 12);
    EXPECT_EQ(inventory.cpuSocket, QStringLiteral("AM4"));
    EXPECT_EQ(inventory.gpuNames, QStringList{QStringLiteral("NVIDIA GeForce RTX 3060")});
    EXPECT_EQ(inventory.gpuDriverVersions, QStringList{QStringLiteral("31.0.15.5222")});
    ASSERT_EQ(inventory.gpus.size(), 1);
    EXPECT_EQ(inventory.gpus[0].adapterRamBytes, 4293918720LL);
    EXPECT_EQ(inventory.gpus[0].pnpDeviceId, QStringLiteral("PCI\\VEN_10DE&DEV_2504"));
    EXPECT_EQ(inventory.memoryTotalBytes, 17179869184LL);
    EXPECT_EQ(inventory.memoryModules, 2);
    EXPECT_EQ(inventory.memorySlotsTotal, 4);
    EXPECT_EQ(inventory.memorySpeedMhz, 3200);
    EXPECT_EQ(inventory.memoryType, QStringLiteral("DDR4"));
    EXPECT_EQ(inventory.systemDriveTotalBytes, 999662026752LL);
    EXPECT_EQ(inventory.systemDriveFreeBytes, 612345678848LL);
    EXPECT_EQ(inventory.diskNames, QStringList{QStringLiteral("Samsung SSD 980 1TB")});
    ASSERT_EQ(inventory.storageDevices.size(), 1);
    EXPECT_TRUE(inventory.storageDevices[0].isSystem);
    EXPECT_EQ(inventory.motherboard, QStringLiteral("ASUSTeK COMPUTER INC. TUF GAMING B550M-PLUS"));
    ASSERT_EQ(inventory.systemSlots.size(), 1);
    EXPECT_EQ(
        inventory.systemSlots[0],
        (vyn::SystemSlot{QStringLiteral("PCIEX16_1"), QStringLiteral("PCIe x16"), QStringLiteral("4"), 13}));
    EXPECT_EQ(inventory.biosVersion, QStringLiteral("3607"));
    EXPECT_EQ(inventory.biosDate, QStringLiteral("2023-08-11"));
    EXPECT_EQ(inventory.cpuLoadPercent, 7);
    EXPECT_EQ(inventory.memoryUsedPercent, 41);
    EXPECT_EQ(inventory.diskLoadPercent, 2);
    EXPECT_DOUBLE_EQ(inventory.diskQueueLength, 0.25);
    EXPECT_EQ(inventory.gpuLoadPercent, 3);
    EXPECT_EQ(inventory.osCaption, QStringLiteral("Microsoft Windows 11 Pro"));
    EXPECT_EQ(inventory.osVersion, QStringLiteral("10.0.22631"));
    EXPECT_TRUE(inventory.hasDedicatedGpu());
    EXPECT_EQ(inventory.systemStorage()->technologyLabel(), QStringLiteral("SSD NVMe"));
}

TEST(HardwareInventoryFromJson, ToleratesMisshapenAndNullMembers) {
    const HardwareInventory inventory = HardwareInventory::fromJson(parse(R"j({
        "cpu":{"name":null,"cores":"8","logicalProcessors":15.5,"socket":12},
        "gpus":{"name":"AMD Radeon RX 7600","driverVersion":null},
        "memory":"16 GB",
        "storage":{"systemDrive":"  ","totalBytes":"abc","disks":[1,"x",{"name":"  ","isSystem":"true"},
                   {"name":"WDC WD10EZEX","isSystem":1}]},
        "motherboard":{"manufacturer":"  ","product":"B550M DS3H","slots":null},
        "performance":{"diskQueueLength":"1,5","cpuLoadPercent":-2.5},
        "os":{"caption":null,"version":10}})j"));
    EXPECT_EQ(inventory.cpuName, QStringLiteral("Processador não identificado"));
    EXPECT_EQ(inventory.cpuCores, 8);    // a text with a whole number
    EXPECT_EQ(inventory.cpuThreads, 16); // halves away from zero
    EXPECT_EQ(inventory.cpuLoadPercent, -3);
    EXPECT_EQ(inventory.cpuSocket, QStringLiteral("12"));
    ASSERT_EQ(inventory.gpus.size(), 1); // a single object instead of an array
    EXPECT_EQ(inventory.gpus[0].name, QStringLiteral("AMD Radeon RX 7600"));
    EXPECT_TRUE(inventory.gpuDriverVersions.isEmpty());
    EXPECT_EQ(inventory.memoryTotalBytes, 0);
    EXPECT_EQ(inventory.systemDrive, QStringLiteral("C:"));
    EXPECT_EQ(inventory.systemDriveTotalBytes, 0);
    // Non-object entries become empty maps: blank disks that are kept, with their fallback name.
    ASSERT_EQ(inventory.storageDevices.size(), 4);
    EXPECT_EQ(inventory.storageDevices[0].name, QStringLiteral("Unidade não identificada"));
    EXPECT_FALSE(inventory.storageDevices[2].isSystem); // the text "true"
    EXPECT_FALSE(inventory.storageDevices[3].isSystem); // the number 1
    EXPECT_EQ(inventory.diskNames, QStringList{QStringLiteral("WDC WD10EZEX")});
    EXPECT_EQ(inventory.systemStorage()->name, QStringLiteral("Unidade não identificada"));
    EXPECT_EQ(inventory.motherboard, QStringLiteral("B550M DS3H"));
    EXPECT_TRUE(inventory.systemSlots.isEmpty());
    EXPECT_DOUBLE_EQ(inventory.diskQueueLength, 1.5);
    EXPECT_EQ(inventory.osCaption, QStringLiteral("Windows"));
    EXPECT_EQ(inventory.osVersion, QStringLiteral("10"));
}

TEST(HardwareInventoryFromJson, ReadsAWrongDiskQueueTextAsZeroAndSkipsAdaptersWithoutName) {
    const HardwareInventory inventory =
        HardwareInventory::fromJson(parse(R"j({"gpus":[3,"NVIDIA",{"name":" ","driverVersion":"1.0"}],
                  "performance":{"diskQueueLength":"muito"}})j"));
    EXPECT_TRUE(inventory.gpus.isEmpty());
    EXPECT_TRUE(inventory.gpuNames.isEmpty());
    EXPECT_EQ(inventory.gpuDriverVersions, QStringList{QStringLiteral("1.0")});
    EXPECT_EQ(inventory.diskQueueLength, 0.0);
}

// 4294967295, UInt32's largest value, is Windows' "unknown" for a count or a clock: it reads as no value.
TEST(HardwareInventoryFromJson, ReadsWindowsUnknownCountsAsZero) {
    const HardwareInventory inventory = HardwareInventory::fromJson(
        parse(R"j({"cpu":{"cores":4294967295,"logicalProcessors":"4294967295"},
                  "memory":{"totalBytes":17179869184,"speedMhz":4294967295,"slotsTotal":4294967295,"modules":2}})j"));
    EXPECT_EQ(inventory.cpuCores, 0);
    EXPECT_EQ(inventory.cpuThreads, 0);
    EXPECT_EQ(inventory.memorySpeedMhz, 0);
    EXPECT_EQ(inventory.memorySlotsTotal, 0);
    EXPECT_EQ(inventory.memoryModules, 2);
    EXPECT_EQ(vyn::memorySizeText(inventory.memoryTotalBytes), QStringLiteral("16 GB"));
}

TEST(PartRecordsFromJson, ReadModulesAndSlotsWithTheSameReaders) {
    EXPECT_EQ(
        vyn::MemoryModule::fromJson(parse(R"j({"manufacturer":" Corsair ","partNumber":"CMK16GX4M2B3200C16 ",
                                                    "capacityBytes":"8589934592","speedMhz":3200.4})j")),
        (vyn::MemoryModule{QStringLiteral("Corsair"), QStringLiteral("CMK16GX4M2B3200C16"), 8589934592LL,
                           3200}));
    EXPECT_EQ(vyn::SystemSlot::fromJson(parse(R"j({"currentUsage":3,"maxDataWidth":null})j")),
              (vyn::SystemSlot{QString(), QString(), QStringLiteral("3"), 0}));
}

// --- Graphics adapters
// -------------------------------------------------------------------------------------------

TEST(GpuAdapterClasses, FollowTheNameWordsIgnoringTrademarkSigns) {
    const struct {
        const char *name;
        bool software;
        bool dedicated;
        bool integrated;
    } cases[] = {
        {"NVIDIA GeForce RTX 3060", false, true, false},
        {"AMD Radeon RX 7600", false, true, false},
        {"AMD Radeon Pro RX7600", false, true, false},
        {"AMD Radeon PRO W7600", false, false, false},
        {"Intel(R) UHD Graphics 630", false, false, true},
        {"Intel(R) Iris(R) Xe Graphics", false, false, true},
        {"AMD Radeon(TM) Graphics", false, false, true},
        {"AMD Radeon™  Graphics", false, false, true},
        {"AMD Radeon(TM) Vega 8 Graphics", false, false, true},
        {"Intel(R) Arc(TM) A770 Graphics", false, true, false},
        {"Intel® Arc™ A380", false, true, false},
        {"AMD Radeon(TM) RX 6600", false, true, false},
        {"Microsoft Basic Display Adapter", true, false, false},
        {"Microsoft Remote Display Adapter", true, false, false},
        {"Parsec Virtual Display Adapter", true, false, false},
        {"VMware SVGA 3D", true, false, false},
        {"Matrox G200eR2", false, false, false},
    };
    for (const auto &entry : cases) {
        const GpuDevice device = adapter(entry.name);
        EXPECT_EQ(device.isSoftwareAdapter(), entry.software) << entry.name;
        EXPECT_EQ(device.isDedicated(), entry.dedicated) << entry.name;
        EXPECT_EQ(device.isIntegrated(), entry.integrated) << entry.name;
    }
}

TEST(GpuDetectionScore, AddsTheRulesOfTheAdapter) {
    EXPECT_EQ(adapter("Intel(R) UHD Graphics 630", 1073741824, "PCI\\VEN_8086&DEV_3E92").detectionScore(),
              -260);
    EXPECT_EQ(adapter("NVIDIA GeForce RTX 3060", 12884901888LL, "PCI\\VEN_10DE").detectionScore(), 1220);
    EXPECT_EQ(adapter("NVIDIA GeForce GTX 1650", 2147483648LL, "pci\\ven_10de").detectionScore(), 1190);
    EXPECT_EQ(adapter("NVIDIA GeForce GTX 1650", 2147483647LL, "ACPI\\X").detectionScore(), 1070);
    EXPECT_EQ(adapter("AMD Radeon RX 7600").detectionScore(), 1100);
    EXPECT_EQ(adapter("Intel(R) Arc(TM) A770 Graphics").detectionScore(), 1070);
    EXPECT_EQ(adapter("Microsoft Basic Display Adapter", 4294967296LL, "PCI\\X").detectionScore(), -10000);
}

TEST(PrimaryGpu, PrefersTheDedicatedCardInEitherScanOrder) {
    const GpuDevice intel = adapter("Intel(R) UHD Graphics 630", 1073741824, "PCI\\VEN_8086&DEV_3E92");
    const GpuDevice nvidia = adapter("NVIDIA GeForce RTX 3060", 12884901888LL, "PCI\\VEN_10DE&DEV_2504");
    for (const QList<GpuDevice> &order : {QList<GpuDevice>{intel, nvidia}, QList<GpuDevice>{nvidia, intel}}) {
        HardwareInventory inventory;
        inventory.gpus = order;
        EXPECT_EQ(inventory.primaryGpu(), QStringLiteral("NVIDIA GeForce RTX 3060"));
        EXPECT_TRUE(inventory.hasDedicatedGpu());
    }
}

TEST(PrimaryGpu, KeepsScanOrderAmongEqualScoresAndTakesBasicAdapterOnlyWhenAlone) {
    HardwareInventory inventory;
    inventory.gpus = {adapter("Matrox G200eR2"), adapter("ASPEED Graphics Family")};
    EXPECT_EQ(inventory.primaryGpu(), QStringLiteral("Matrox G200eR2"));
    EXPECT_FALSE(inventory.hasDedicatedGpu());

    inventory.gpus = {adapter("Microsoft Basic Display Adapter"), adapter("Intel(R) UHD Graphics 630")};
    EXPECT_EQ(inventory.primaryGpu(), QStringLiteral("Intel(R) UHD Graphics 630"));
    inventory.gpus = {adapter("Microsoft Basic Display Adapter")};
    EXPECT_EQ(inventory.primaryGpu(), QStringLiteral("Microsoft Basic Display Adapter"));
}

TEST(PrimaryGpu, FallsBackToTheNameListsWhenThereAreNoDevices) {
    HardwareInventory inventory;
    inventory.gpuNames = {QStringLiteral("Intel(R) UHD Graphics 630"), QStringLiteral("AMD Radeon RX 6600")};
    inventory.gpuDriverVersions = {QStringLiteral("31.0.101.2111")};
    const std::optional<GpuDevice> primary = inventory.primaryGpuDevice();
    ASSERT_TRUE(primary.has_value());
    EXPECT_EQ(*primary, (GpuDevice{QStringLiteral("AMD Radeon RX 6600"), QString(), 0, QString()}));
    EXPECT_TRUE(inventory.hasDedicatedGpu());
}

// --- Disks
// -----------------------------------------------------------------------------------------------------

TEST(StorageDeviceBrand, FollowsTheKeysThenTheModelThenTheMaker) {
    const struct {
        const char *name;
        const char *manufacturer;
        const char *brand;
    } cases[] = {
        {"KINGSTON SA400S37480G", "(Unidades de disco padrão)", "KINGSTON"},
        {"Samsung SSD 980 1TB", "", "SAMSUNG"},
        {"WDC WD10EZEX-08WN4A0", "(Standard disk drives)", "WESTERN DIGITAL"},
        {"WD Blue SN570", "", "WESTERN DIGITAL"},
        {"WDBLUE", "", "NÃO IDENTIFICADA"},
        {"TEAM T253X2256G", "", "TEAMGROUP"},
        {"XPG GAMMIX S11", "ADATA", "ADATA"}, // the first key in order wins
        {"MCR-512", "", "MANCER"},
        {"ST1000DM010-2EP102", "(Standard disk drives)", "SEAGATE"},
        {"BEST1000", "", "NÃO IDENTIFICADA"},
        {"Generic Flash 32", "(Standard disk drives)", "NÃO IDENTIFICADA"},
        {"Generic Flash 32", "Unidades padrão", "NÃO IDENTIFICADA"},
        {"Disk 1", "Acme Storage", "ACME STORAGE"},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(disk(entry.name, entry.manufacturer).brand(), QString::fromUtf8(entry.brand)) << entry.name;
}

TEST(StorageDeviceLabels, TechnologyFromMediaAndBus) {
    const struct {
        const char *media;
        const char *bus;
        const char *label;
    } cases[] = {
        {"SSD", "NVMe", "SSD NVMe"},
        {"ssd", "SATA", "SSD SATA"},
        {"SSD", "", "SSD"},
        {"HDD", "SATA", "HD SATA"},
        {"HDD", "", "HD"},
        {"Unspecified", "NVMe", "SSD NVMe"},
        {"Unspecified", "usb", "USB"},
        {"Fixed hard disk media", "", "tipo não identificado"},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(disk("x", "", 0, entry.media, entry.bus).technologyLabel(), QString::fromUtf8(entry.label))
            << entry.media << "/" << entry.bus;
}

TEST(StorageDeviceLabels, CapacityInDecimalUnits) {
    EXPECT_EQ(disk("x", "", 0).displayCapacity(), QStringLiteral("capacidade não identificada"));
    EXPECT_EQ(disk("x", "", -5).displayCapacity(), QStringLiteral("capacidade não identificada"));
    EXPECT_EQ(disk("x", "", 480103981056LL).displayCapacity(), QStringLiteral("480 GB"));
    EXPECT_EQ(disk("x", "", 999999999999LL).displayCapacity(), QStringLiteral("1000 GB"));
    EXPECT_EQ(disk("x", "", 1000000000000LL).displayCapacity(), QStringLiteral("1.0 TB"));
    EXPECT_EQ(disk("x", "", 2000398934016LL).displayCapacity(), QStringLiteral("2.0 TB"));
    EXPECT_EQ(disk("x", "", 500000000LL).displayCapacity(), QStringLiteral("1 GB"));
}

TEST(SystemStorage, TakesTheSystemDiskElseTheFirst) {
    HardwareInventory inventory;
    inventory.storageDevices = {disk("A", ""), disk("B", "")};
    EXPECT_EQ(inventory.systemStorage()->name, QStringLiteral("A"));
    inventory.storageDevices[1].isSystem = true;
    EXPECT_EQ(inventory.systemStorage()->name, QStringLiteral("B"));
}
