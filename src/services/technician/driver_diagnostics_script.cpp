#include "services/technician/driver_diagnostics_service.h"

#include "services/scan/ascii_json_script.h"

namespace vyn {

namespace {

// Reads every signed-driver record, the devices with a problem code (also those without any driver), the
// board's maker and model and the processor's maker, and, while $includeOnlineUpdates is true, the driver
// packages the Windows Update Agent offers for this PC. Changes nothing. Prints one compact JSON object and
// ends with progress 100. Only the signed-driver query is fatal; every other failure leaves its values empty
// (the Windows Update search reports its message in updateError).
constexpr const char driverScriptText[] = R"ps1(# vyn-script: driver-diagnostics
$ErrorActionPreference = 'Stop'
[Console]::OutputEncoding = [System.Text.Encoding]::UTF8)ps1" VYN_ASCII_JSON_FILTER R"ps1($includeOnlineUpdates = $true

function Write-VynProgress([int]$percent, [string]$stage) {
    [Console]::Error.WriteLine("VYN_PROGRESS:${percent}:${stage}")
}

# A CIM date reaches PowerShell in local time; the Windows Update Agent's dates are COM dates of no kind that
# hold its UTC clock (LastDeploymentChangeTime is documented in UTC), which ToUniversalTime would shift again.
function ConvertTo-VynUtcText($value) {
    if ($null -eq $value) { return '' }
    try {
        $moment = [datetime]$value
        if ($moment.Kind -eq [System.DateTimeKind]::Unspecified) {
            $moment = [datetime]::SpecifyKind($moment, [System.DateTimeKind]::Utc)
        }
        return $moment.ToUniversalTime().ToString('o', [System.Globalization.CultureInfo]::InvariantCulture)
    } catch {
        return ''
    }
}

Write-VynProgress 3 'Preparando inventário de dispositivos'

$motherboardManufacturer = ''
$motherboardProduct = ''
try {
    $board = Get-CimInstance -ClassName Win32_BaseBoard -ErrorAction Stop | Select-Object -First 1
    if ($null -ne $board) {
        $motherboardManufacturer = [string]$board.Manufacturer
        $motherboardProduct = [string]$board.Product
    }
} catch {
    $motherboardManufacturer = ''
    $motherboardProduct = ''
}

$platformVendor = ''
try {
    $processor = Get-CimInstance -ClassName Win32_Processor -ErrorAction Stop | Select-Object -First 1
    if ($null -ne $processor) { $platformVendor = [string]$processor.Manufacturer }
} catch {
    $platformVendor = ''
}

$problemDevices = @()
$problemCodes = @{}
try {
    $problemDevices = @(Get-CimInstance -ClassName Win32_PnPEntity -Filter 'ConfigManagerErrorCode <> 0' -ErrorAction Stop)
    foreach ($device in $problemDevices) {
        # A device without an id names no driver record.
        if ([string]::IsNullOrEmpty([string]$device.PNPDeviceID)) { continue }
        $problemCodes[[string]$device.PNPDeviceID] = [int]$device.ConfigManagerErrorCode
    }
} catch {
    $problemDevices = @()
    $problemCodes = @{}
}

Write-VynProgress 14 'Lendo todos os drivers locais'
$drivers = New-Object System.Collections.Generic.List[object]
$driverDeviceIds = @{}
$signedDrivers = @()
$queryError = $null
try {
    $signedDrivers = @(Get-CimInstance -ClassName Win32_PnPSignedDriver -ErrorAction Stop |
        Where-Object { -not [string]::IsNullOrWhiteSpace([string]$_.DeviceName) })
} catch {
    # A damaged WMI repository answers "Falha genérica" (WBEM_E_FAILED): the scan answers with the problem
    # devices it has and names the query it could not read.
    $queryError = [ordered]@{ query = 'Win32_PnPSignedDriver'; message = $_.Exception.Message.Trim() }
}
foreach ($driver in $signedDrivers) {
    $deviceId = [string]$driver.DeviceID
    $problemCode = 0
    if ($problemCodes.ContainsKey($deviceId)) { $problemCode = $problemCodes[$deviceId] }
    $driverDeviceIds[$deviceId] = $true
    $drivers.Add([ordered]@{
        deviceName = [string]$driver.DeviceName
        deviceClass = [string]$driver.DeviceClass
        provider = [string]$driver.DriverProviderName
        manufacturer = [string]$driver.Manufacturer
        version = [string]$driver.DriverVersion
        date = ConvertTo-VynUtcText $driver.DriverDate
        infName = [string]$driver.InfName
        isSigned = [bool]$driver.IsSigned
        problemCode = $problemCode
        deviceId = $deviceId
        hasInstalledDriver = $true
    })
}

foreach ($device in $problemDevices) {
    $deviceId = [string]$device.PNPDeviceID
    if ($driverDeviceIds.ContainsKey($deviceId)) { continue }
    $deviceName = [string]$device.Name
    if ([string]::IsNullOrWhiteSpace($deviceName)) { $deviceName = 'Dispositivo sem driver' }
    $drivers.Add([ordered]@{
        deviceName = $deviceName
        deviceClass = [string]$device.PNPClass
        provider = ''
        manufacturer = [string]$device.Manufacturer
        version = ''
        date = ''
        infName = ''
        isSigned = $false
        problemCode = [int]$device.ConfigManagerErrorCode
        deviceId = $deviceId
        hasInstalledDriver = $false
    })
}

$availableUpdates = New-Object System.Collections.Generic.List[object]
$updateError = $null
if ($includeOnlineUpdates) {
    Write-VynProgress 48 'Consultando catálogo do Windows Update'
    try {
        $session = New-Object -ComObject Microsoft.Update.Session
        $searcher = $session.CreateUpdateSearcher()
        $searcher.Online = $true
        $searchResult = $searcher.Search("IsInstalled=0 and Type='Driver' and IsHidden=0")
        for ($index = 0; $index -lt $searchResult.Updates.Count; $index++) {
            $update = $searchResult.Updates.Item($index)
            $categories = New-Object System.Collections.Generic.List[string]
            foreach ($category in $update.Categories) { $categories.Add([string]$category.Name) }
            $availableUpdates.Add([ordered]@{
                title = [string]$update.Title
                updateId = [string]$update.Identity.UpdateID
                categories = @($categories.ToArray())
                lastChangedAt = ConvertTo-VynUtcText $update.LastDeploymentChangeTime
                isDownloaded = [bool]$update.IsDownloaded
                isAssigned = [bool]$update.IsAssigned
                browseOnly = [bool]$update.BrowseOnly
                autoSelectOnWebSites = [bool]$update.AutoSelectOnWebSites
                isMandatory = [bool]$update.IsMandatory
                deploymentAction = [int]$update.DeploymentAction
                driverClass = [string]$update.DriverClass
                driverManufacturer = [string]$update.DriverManufacturer
                driverModel = [string]$update.DriverModel
                driverVersionDate = ConvertTo-VynUtcText $update.DriverVerDate
            })
        }
    } catch {
        $updateError = $_.Exception.Message
    }
} else {
    Write-VynProgress 92 'Consulta online reservada para a tela de drivers'
}

Write-VynProgress 96 'Cruzando inventário, erros e versões'
$answer = [ordered]@{
    drivers = @($drivers.ToArray())
    availableUpdates = @($availableUpdates.ToArray())
    updateError = $updateError
    queryError = $queryError
    motherboardManufacturer = $motherboardManufacturer
    motherboardProduct = $motherboardProduct
    platformVendor = $platformVendor
}
ConvertTo-Json -InputObject $answer -Depth 6 -Compress | ConvertTo-VynAsciiJson
Write-VynProgress 100 'Análise de drivers concluída'
)ps1";

} // namespace

const QString &DriverDiagnosticsService::driverScript() {
    static const QString script = QString::fromUtf8(driverScriptText);
    return script;
}

} // namespace vyn
