#include "services/scan/hardware_scanner_service.h"

#include "domain/errors.h"
#include "services/scan/adapter_memory_script.h"
#include "services/scan/ascii_json_script.h"
#include "services/scan/gpu_load_script.h"
#include "services/scan/script_error_text.h"
#include "services/scan/technical_process_runner.h"
#include "services/technician/technician_script_protocol.h"

#include <QJsonArray>
#include <QPointer>
#include <QJsonDocument>
#include <QJsonParseError>

namespace vyn {

namespace {

// Queries Windows' management classes and prints the inventory in the order the record reads it. Any query
// outside a guarded block that fails ends the script with a non-zero exit code and the error on standard
// error.
constexpr const char scanScriptText[] = R"ps1($ErrorActionPreference = 'Stop'
[Console]::OutputEncoding = [System.Text.Encoding]::UTF8)ps1" VYN_ASCII_JSON_FILTER R"ps1(

# The property `$Name` of `$Object`, or $null when a query answered no object. The property is read
# directly: a name the object lacks is an error under strict mode, not an empty value.
function Get-VynMember($Object, [string]$Name) {
    if ($null -eq $Object) { return $null }
    return $Object.$Name
}

# A text as Windows gives it, without the blanks the firmware pads its strings with ('M425R1GB4BB0-CQKOD   ');
# with a property name, the text of that property of the object `$Value`.
function Get-VynText($Value, [string]$Name) {
    if ($Name -ne '') { $Value = Get-VynMember $Value $Name }
    if ($null -eq $Value) { return '' }
    return ([string]$Value).Trim()
}

# A count or size as a whole number; 0 when Windows leaves it empty or gives a UInt64 beyond Int64, which
# drivers write for a size they do not know (18446744073709551615).
function Get-VynInt($Value, [string]$Name) {
    if ($Name -ne '') { $Value = Get-VynMember $Value $Name }
    if ($null -eq $Value -or [string]$Value -eq '') { return [int64]0 }
    if ($Value -is [uint64] -and $Value -gt [uint64][int64]::MaxValue) { return [int64]0 }
    return [int64]$Value
}

)ps1";

// The script goes on after the adapter memory and graphics load functions.
constexpr const char scanScriptTextTail[] = R"ps1(function Get-VynCode($Table, $Code, $Fallback) {
    if ($null -ne $Code -and $Table.ContainsKey([int]$Code)) { return $Table[[int]$Code] }
    return $Fallback
}

$memoryTypes = @{ 20 = 'DDR'; 21 = 'DDR2'; 24 = 'DDR3'; 26 = 'DDR4'; 34 = 'DDR5' }
$mediaTypes = @{ 3 = 'HDD'; 4 = 'SSD'; 5 = 'SCM' }
$busTypes = @{
    1 = 'SCSI'; 2 = 'ATAPI'; 3 = 'ATA'; 4 = 'IEEE 1394'; 7 = 'USB'; 8 = 'RAID'; 9 = 'iSCSI'; 10 = 'SAS'
    11 = 'SATA'; 12 = 'SD'; 13 = 'MMC'; 15 = 'Virtual'; 16 = 'Storage Spaces'; 17 = 'NVMe'; 18 = 'SCM'; 19 = 'UFS'
}

$processor = Get-CimInstance -ClassName Win32_Processor | Select-Object -First 1
# Microsoft's basic and remote display adapters, named in English or in Portuguese.
$adapters = @(Get-CimInstance -ClassName Win32_VideoController |
    Where-Object { (Get-VynText $_.Name) -notmatch '(Remote|Basic) Display|V.deo (B.sico|Remoto)' })
$modules = @(Get-CimInstance -ClassName Win32_PhysicalMemory)
$memoryArrays = @(Get-CimInstance -ClassName Win32_PhysicalMemoryArray)
$slots = @()
try { $slots = @(Get-CimInstance -ClassName Win32_SystemSlot) } catch { $slots = @() }
$systemVolume = Get-CimInstance -ClassName Win32_LogicalDisk |
    Where-Object { $_.DeviceID -eq $env:SystemDrive } | Select-Object -First 1
$diskDrives = @(Get-CimInstance -ClassName Win32_DiskDrive)
$physicalDisks = @()
try {
    $physicalDisks = @(Get-CimInstance -Namespace 'root/Microsoft/Windows/Storage' -ClassName MSFT_PhysicalDisk)
} catch { $physicalDisks = @() }
$systemDiskNumber = -1
try {
    # A machine without the system volume (or its partition) has nothing to follow: -InputObject takes no $null.
    $partition = $null; $systemDisk = $null
    if ($null -ne $systemVolume) {
        $partition = Get-CimAssociatedInstance -InputObject $systemVolume -Association Win32_LogicalDiskToPartition |
            Select-Object -First 1
    }
    if ($null -ne $partition) {
        $systemDisk = Get-CimAssociatedInstance -InputObject $partition -Association Win32_DiskDriveToDiskPartition |
            Select-Object -First 1
    }
    if ($null -ne $systemDisk) { $systemDiskNumber = [int]$systemDisk.Index }
} catch { $systemDiskNumber = -1 }
$board = Get-CimInstance -ClassName Win32_BaseBoard | Select-Object -First 1
$bios = Get-CimInstance -ClassName Win32_BIOS | Select-Object -First 1
$system = Get-CimInstance -ClassName Win32_OperatingSystem | Select-Object -First 1
$diskCounters = $null
try {
    $diskCounters = Get-CimInstance -ClassName Win32_PerfFormattedData_PerfDisk_LogicalDisk |
        Where-Object { $_.Name -eq $env:SystemDrive } | Select-Object -First 1
} catch { $diskCounters = $null }
$gpuLoad = 0
try {
    $busiestEngine = Get-VynGpuLoad
    if ($null -ne $busiestEngine) { $gpuLoad = [int][math]::Round($busiestEngine, [MidpointRounding]::AwayFromZero) }
} catch { $gpuLoad = 0 }
$memoryUsed = 0
if ((Get-VynInt $system TotalVisibleMemorySize) -gt 0) {
    $memoryUsed = [int][math]::Round((1 - $system.FreePhysicalMemory / $system.TotalVisibleMemorySize) * 100)
}
$zoneC = $null
try {
    $zone = Get-CimInstance -Namespace 'root/wmi' -ClassName MSAcpi_ThermalZoneTemperature | Select-Object -First 1
    if ($null -ne $zone -and $zone.CurrentTemperature -gt 0) {
        $zoneC = [math]::Round($zone.CurrentTemperature / 10 - 273.15, 1)
    }
} catch { $zoneC = $null }

$displayKeys = @()
if (@($adapters | Where-Object { (Get-VynInt $_.AdapterRAM) -ge 4293918720 }).Count -gt 0) {
    try {
        $displayKeys = @(Get-ItemProperty -Path 'HKLM:\SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318}\0*' -ErrorAction SilentlyContinue)
    } catch { $displayKeys = @() }
}
$gpuList = @(foreach ($adapter in $adapters) {
    [ordered]@{
        name = Get-VynText $adapter.Name
        driverVersion = Get-VynText $adapter.DriverVersion
        adapterRamBytes = Get-VynAdapterMemory $adapter $displayKeys
        pnpDeviceId = Get-VynText $adapter.PNPDeviceID
        videoProcessor = Get-VynText $adapter.VideoProcessor
    }
})
$moduleList = @(foreach ($module in $modules) {
    [ordered]@{
        manufacturer = Get-VynText $module.Manufacturer
        partNumber = Get-VynText $module.PartNumber
        capacityBytes = Get-VynInt $module.Capacity
        speedMhz = Get-VynInt $module.ConfiguredClockSpeed
    }
})
$memoryTotal = [int64]0
$memorySpeed = [int64]0
foreach ($module in $modules) {
    $memoryTotal += Get-VynInt $module.Capacity
    $memorySpeed = [math]::Max($memorySpeed, (Get-VynInt $module.ConfiguredClockSpeed))
}
$slotsTotal = [int64]0
# Only arrays of system memory (Use 3) hold the RAM slots; flash, cache or video memory arrays do not.
foreach ($memoryArray in $memoryArrays) { if ((Get-VynInt $memoryArray.Use) -eq 3) { $slotsTotal += Get-VynInt $memoryArray.MemoryDevices } }
$memoryType = ''
if ($modules.Count -gt 0) { $memoryType = Get-VynCode $memoryTypes $modules[0].SMBIOSMemoryType '' }
$diskList = @(foreach ($drive in $diskDrives) {
    $match = $null
    # The physical disk's DeviceId (a text) is the drive's disk number. Without one, the friendly name or the
    # size: a USB disk has neither in common with its drive ("WD Elements 25A3 USB Device" against "WD
    # Elements 25A3", and a size that the drive works out from its geometry).
    $diskNumber = Get-VynMember $drive 'Index'
    if ($null -ne $diskNumber -and [string]$diskNumber -ne '') {
        $match = $physicalDisks | Where-Object { (Get-VynText $_ DeviceId) -eq [string]$diskNumber } |
            Select-Object -First 1
    }
    if ($null -eq $match) {
        $match = $physicalDisks | Where-Object {
            $_.FriendlyName -eq $drive.Model -or (Get-VynInt $_.Size) -eq (Get-VynInt $drive.Size)
        } | Select-Object -First 1
    }
    if ($null -ne $match) {
        $mediaType = Get-VynCode $mediaTypes $match.MediaType 'Unspecified'
        $busType = Get-VynCode $busTypes $match.BusType 'Unknown'
    } else {
        $mediaType = Get-VynText $drive.MediaType
        $busType = Get-VynText $drive.InterfaceType
    }
    [ordered]@{
        name = Get-VynText $drive.Model
        manufacturer = Get-VynText $drive.Manufacturer
        sizeBytes = Get-VynInt $drive.Size
        mediaType = $mediaType
        busType = $busType
        isSystem = ((Get-VynInt $drive.Index) -eq $systemDiskNumber)
    }
})
$slotList = @(foreach ($slot in $slots) {
    [ordered]@{
        designation = Get-VynText $slot.SlotDesignation
        description = Get-VynText $slot.Description
        currentUsage = Get-VynText $slot.CurrentUsage
        maxDataWidth = Get-VynInt $slot.MaxDataWidth
    }
})
$biosDate = ''
# The firmware's date reaches PowerShell as midnight UTC turned into local time: its UTC date is the one the
# firmware wrote.
$releaseDate = Get-VynMember $bios 'ReleaseDate'
if ($null -ne $releaseDate) {
    $biosDate = ([datetime]$releaseDate).ToUniversalTime().ToString('yyyy-MM-dd', [System.Globalization.CultureInfo]::InvariantCulture)
}
$diskLoad = 0
$diskQueue = 0.0
if ($null -ne $diskCounters) {
    $diskLoad = Get-VynInt $diskCounters PercentDiskTime
    $diskQueue = [double]$diskCounters.CurrentDiskQueueLength
}

$result = [ordered]@{
    cpu = [ordered]@{
        name = Get-VynText $processor Name
        cores = Get-VynInt $processor NumberOfCores
        logicalProcessors = Get-VynInt $processor NumberOfLogicalProcessors
        maxClockMhz = Get-VynInt $processor MaxClockSpeed
        socket = Get-VynText $processor SocketDesignation
    }
    gpus = $gpuList
    memory = [ordered]@{
        totalBytes = $memoryTotal
        modules = $modules.Count
        slotsTotal = $slotsTotal
        speedMhz = $memorySpeed
        type = $memoryType
        details = $moduleList
    }
    storage = [ordered]@{
        systemDrive = Get-VynText $systemVolume DeviceID
        totalBytes = Get-VynInt $systemVolume Size
        freeBytes = Get-VynInt $systemVolume FreeSpace
        disks = $diskList
    }
    motherboard = [ordered]@{
        manufacturer = Get-VynText $board Manufacturer
        product = Get-VynText $board Product
        slots = $slotList
    }
    bios = [ordered]@{
        version = Get-VynText $bios SMBIOSBIOSVersion
        date = $biosDate
    }
    thermal = [ordered]@{ zoneC = $zoneC }
    performance = [ordered]@{
        cpuLoadPercent = Get-VynInt $processor LoadPercentage
        memoryUsedPercent = $memoryUsed
        diskLoadPercent = $diskLoad
        diskQueueLength = $diskQueue
        gpuLoadPercent = [math]::Min(100, $gpuLoad)
    }
    os = [ordered]@{
        caption = Get-VynText $system Caption
        version = Get-VynText $system Version
        buildNumber = Get-VynText $system BuildNumber
    }
}
$result | ConvertTo-Json -Depth 6 -Compress | ConvertTo-VynAsciiJson
)ps1";

// QJsonDocument reads only an object or an array at the top: a lone number, text, truth value or null is
// well-formed JSON all the same. It is one when the answer reads as the single element of an array.
bool isLoneJsonValue(const QByteArray &answer) {
    QJsonParseError error;
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + answer + ']', &error);
    return error.error == QJsonParseError::NoError && wrapped.array().size() == 1;
}

} // namespace

const QString &HardwareScannerService::scanScript() {
    static const QString script = QString::fromLatin1(scanScriptText) +
                                  QString::fromLatin1(adapterMemoryFunction) +
                                  QString::fromLatin1(gpuLoadFunction) +
                                  QString::fromLatin1(scanScriptTextTail);
    return script;
}

QByteArray HardwareScannerService::utf16LittleEndian() {
    return vyn::utf16LittleEndian(scanScript());
}

QStringList HardwareScannerService::arguments() {
    return encodedCommandArguments(scanScript());
}

ScriptFileLocation HardwareScannerService::scriptLocation() {
    return {QStringLiteral("vyn-core-scan-"), QStringLiteral("hardware-scan.ps1")};
}

QCoro::Task<HardwareInventory> HardwareScannerService::scan() const {
    const std::chrono::milliseconds timeout = timeout_;
    TechnicalProcessResult result;
    try {
        // From a file: as an encoded command the script would take most of the 32,767 characters Windows
        // allows a command line.
        const QString script = scanScript();
        const ScriptFileLocation location = scriptLocation();
        const TechnicalProgressCallback noProgress;
        const QPointer<const QObject> noAsker;
        result = co_await runScriptFromFile(script, location, timeout, noProgress, noAsker);
    } catch (const TimeoutException &) {
        throw HardwareScanException(QStringLiteral("A análise demorou mais de 25 segundos e foi cancelada."));
    }

    if (result.exitCode != 0 || result.standardOutput.trimmed().isEmpty()) {
        const QString error = scriptErrorText(result.standardError);
        throw HardwareScanException(error.isEmpty()
                                        ? QStringLiteral("O Windows não retornou informações do hardware.")
                                        : QStringLiteral("Falha ao consultar o Windows: ") + error);
    }

    QJsonParseError parseError;
    const QByteArray answer = result.standardOutput.toUtf8();
    const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (isLoneJsonValue(answer))
            throw FormatError(QStringLiteral("A resposta do Windows não é um objeto JSON."));
        throw HardwareScanException(QStringLiteral("Resposta inválida do Windows: ") +
                                    parseError.errorString());
    }
    if (!document.isObject())
        throw FormatError(QStringLiteral("A resposta do Windows não é um objeto JSON."));
    co_return HardwareInventory::fromJson(document.object());
}

} // namespace vyn
