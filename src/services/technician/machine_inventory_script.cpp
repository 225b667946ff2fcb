#include "services/scan/adapter_memory_script.h"
#include "services/scan/ascii_json_script.h"
#include "services/technician/member_script.h"
#include "services/technician/technical_machine_service.h"

namespace vyn {

namespace {

// Reads the technician's inventory of the PC through CIM/WMI and a few cmdlets, changes nothing, and prints
// one compact JSON object: nine groups of label/value lines, the health of every physical disk and the
// stability events of the last 7 days. A failing query leaves its values null (empty lines, which the reader
// drops; zero counters). It never reports 100: the service does once it has read the answer.
constexpr const char inventoryScriptText[] = R"ps1(# vyn-script: machine-inventory
$ErrorActionPreference = 'SilentlyContinue'
[Console]::OutputEncoding = [System.Text.Encoding]::UTF8)ps1" VYN_ASCII_JSON_FILTER R"ps1(

function Progress([int]$percent, [string]$stage) {
    [Console]::Error.WriteLine("VYN_PROGRESS:${percent}:${stage}")
}

$invariant = [System.Globalization.CultureInfo]::InvariantCulture
)ps1" VYN_PROPERTY_FUNCTION R"ps1(
function Item($label, $value) {
    $text = ''
    if ($null -ne $value) { $text = ([string]$value).Trim() }
    return [ordered]@{ label = $label; value = $text }
}

function New-Group($id, $title, $lines) {
    return [ordered]@{ id = $id; title = $title; items = @($lines) }
}

# The parts that hold text, trimmed, joined by the separator.
function Join-Text($separator, [object[]]$parts) {
    $kept = @($parts | Where-Object { $null -ne $_ -and ([string]$_).Trim() -ne '' } |
        ForEach-Object { ([string]$_).Trim() })
    return ($kept -join $separator)
}

function DateText($date, $format) {
    if ($null -eq $date) { return '' }
    try { return ([datetime]$date).ToString($format, $invariant) } catch { return '' }
}

# A date Windows keeps as midnight UTC (the firmware's release date), which reaches PowerShell turned into
# local time: its UTC date is the one written.
function UtcDateText($date, $format) {
    if ($null -eq $date) { return '' }
    try { return ([datetime]$date).ToUniversalTime().ToString($format, $invariant) } catch { return '' }
}

# A count or size as Int64: 0 when Windows leaves it empty or gives a UInt64 beyond Int64, which drivers write
# for a size they do not know (18446744073709551615).
function Int64Value($value) {
    if ($null -eq $value -or [string]$value -eq '') { return [int64]0 }
    if ($value -is [uint64] -and $value -gt [uint64][int64]::MaxValue) { return [int64]0 }
    try { return [int64]$value } catch { return [int64]0 }
}

)ps1";

// The script goes on after the adapter memory function.
constexpr const char inventoryScriptTextTail[] = R"ps1(function CodeText($table, $code, $fallback) {
    if ($null -ne $code -and $table.ContainsKey([int]$code)) { return $table[[int]$code] }
    return $fallback
}

function MemoryType($code) {
    return CodeText @{ 20 = 'DDR'; 21 = 'DDR2'; 24 = 'DDR3'; 26 = 'DDR4'; 34 = 'DDR5' } $code ''
}

function BytesLabel($bytes) {
    if ($null -eq $bytes) { return '' }
    $value = [double](Int64Value $bytes)
    if ($value -le 0) { return '' }
    if ($value -ge 1000000000000) { return ('{0:N2} TB' -f ($value / 1000000000000)) }
    return ('{0:N1} GB' -f ($value / 1000000000))
}

# RAM and graphics memory in the binary units they are sold in, as the program's screens give them: whole GB
# of 2^30 bytes, whole MB of 2^20 bytes below 1 GB; empty when 0 or unknown.
function MemoryLabel($bytes) {
    $value = [double](Int64Value $bytes)
    if ($value -le 0) { return '' }
    $megabytes = [math]::Round($value / 1048576, [System.MidpointRounding]::AwayFromZero)
    if ($megabytes -lt 1024) { return ('{0} MB' -f $megabytes) }
    return ('{0} GB' -f [math]::Round($value / 1073741824, [System.MidpointRounding]::AwayFromZero))
}

# A UInt32 count, size or clock, or $null when Windows gave none: empty, 0 or 4294967295, its "unknown".
function KnownCount($value) {
    $number = Int64Value $value
    if ($number -le 0 -or $number -eq 4294967295) { return $null }
    return $number
}

# "first / second" with the unit after each known reading and "não informado" for an unknown one;
# "não informado" alone when neither is known.
function PairText($first, $second, $unit) {
    if ($null -eq $first -and $null -eq $second) { return 'não informado' }
    if ($null -ne $first -and $null -ne $second) { return ('{0} / {1}{2}' -f $first, $second, $unit) }
    $texts = foreach ($reading in @($first, $second)) {
        if ($null -eq $reading) { 'não informado' } else { '{0}{1}' -f $reading, $unit }
    }
    return ($texts -join ' / ')
}

function YesNo($flag) {
    if ($flag -eq $true) { return 'sim' }
    return 'não'
}

# The Portuguese words for the states Windows reports for disks, in the lines the user reads.
function StateText($text) {
    $words = @{
        'Healthy' = 'saudável'; 'Warning' = 'alerta'; 'Unhealthy' = 'com defeito'; 'Unknown' = 'desconhecido'
        'Degraded' = 'degradado'; 'Predictive Failure' = 'falha prevista'; 'Pred Fail' = 'falha prevista'
        'Error' = 'erro'; 'Unspecified' = 'não especificado'; 'Lost Comm' = 'sem comunicação'
        'No Contact' = 'sem contato'; 'Nonrecover' = 'irrecuperável'; 'Starting' = 'iniciando'
        'Stopping' = 'parando'; 'Stressed' = 'sobrecarregado'; 'Service' = 'em manutenção'
    }
    $key = ([string]$text).Trim()
    if ($words.ContainsKey($key)) { return $words[$key] }
    return $key
}

function BatteryStatusText($code) {
    $table = @{
        1 = 'descarregando'; 2 = 'na tomada'; 3 = 'carregada'; 4 = 'baixa'; 5 = 'crítica'; 6 = 'carregando'
        7 = 'carregando, alta'; 8 = 'carregando, baixa'; 9 = 'carregando, crítica'; 10 = 'indefinido'
        11 = 'parcialmente carregada'
    }
    return CodeText $table $code 'não informado'
}

function EdidText($bytes) {
    if ($null -eq $bytes) { return '' }
    $text = [System.Text.Encoding]::ASCII.GetString([byte[]]@($bytes | ForEach-Object { [byte]$_ }))
    return $text.Trim([char]0, ' ')
}

function StorageMediaType($code) { return CodeText @{ 3 = 'HDD'; 4 = 'SSD'; 5 = 'SCM' } $code 'Unspecified' }

function StorageBusType($code) {
    $table = @{
        1 = 'SCSI'; 2 = 'ATAPI'; 3 = 'ATA'; 4 = 'IEEE 1394'; 7 = 'USB'; 8 = 'RAID'; 9 = 'iSCSI'; 10 = 'SAS'
        11 = 'SATA'; 12 = 'SD'; 13 = 'MMC'; 15 = 'Virtual'; 16 = 'Storage Spaces'; 17 = 'NVMe'; 18 = 'SCM'
        19 = 'UFS'
    }
    return CodeText $table $code 'Unknown'
}

function StorageHealth($code) { return CodeText @{ 0 = 'Healthy'; 1 = 'Warning'; 2 = 'Unhealthy' } $code 'Unknown' }

function StorageOperational($codes) {
    $table = @{ 2 = 'OK'; 3 = 'Degraded'; 5 = 'Predictive Failure'; 6 = 'Error' }
    $names = @(@($codes) | Where-Object { $null -ne $_ } | ForEach-Object { CodeText $table $_ 'Unknown' })
    return ($names -join ', ')
}

function Read-Events($filter, $most) {
    try { return @(Get-WinEvent -FilterHashtable $filter -MaxEvents $most -ErrorAction Stop) } catch { return @() }
}

Progress 8 'Identificando sistema, CPU e placa-mãe'
$computer = Get-CimInstance -ClassName Win32_ComputerSystem | Select-Object -First 1
$product = Get-CimInstance -ClassName Win32_ComputerSystemProduct | Select-Object -First 1
$os = Get-CimInstance -ClassName Win32_OperatingSystem | Select-Object -First 1
$cpu = Get-CimInstance -ClassName Win32_Processor | Select-Object -First 1
$board = Get-CimInstance -ClassName Win32_BaseBoard | Select-Object -First 1
$bios = Get-CimInstance -ClassName Win32_BIOS | Select-Object -First 1
$uptimeText = ''
if ($null -ne $os -and $null -ne $os.LastBootUpTime) {
    $uptime = (Get-Date) - $os.LastBootUpTime
    $uptimeText = '{0}d {1}h {2}min' -f $uptime.Days, $uptime.Hours, $uptime.Minutes
}
$timeZone = ''
try { $timeZone = [System.TimeZoneInfo]::Local.DisplayName } catch { $timeZone = '' }

$systemLines = New-Object System.Collections.ArrayList
[void]$systemLines.Add((Item 'Nome do computador' $env:COMPUTERNAME))
[void]$systemLines.Add((Item 'Fabricante e modelo' (Join-Text ' ' @((Property $computer 'Manufacturer'), (Property $computer 'Model')))))
[void]$systemLines.Add((Item 'Tipo do sistema' (Property $computer 'SystemType')))
[void]$systemLines.Add((Item 'Windows' (Property $os 'Caption')))
[void]$systemLines.Add((Item 'Versão / build' (Join-Text ' · build ' @((Property $os 'Version'), (Property $os 'BuildNumber')))))
[void]$systemLines.Add((Item 'Instalado em' (DateText (Property $os 'InstallDate') 'yyyy-MM-dd HH:mm')))
[void]$systemLines.Add((Item 'Última inicialização' (DateText (Property $os 'LastBootUpTime') 'yyyy-MM-dd HH:mm')))
[void]$systemLines.Add((Item 'Tempo ligado' $uptimeText))
[void]$systemLines.Add((Item 'Fuso horário' $timeZone))
[void]$systemLines.Add((Item 'Domínio / grupo' (Property $computer 'Domain')))
[void]$systemLines.Add((Item 'UUID' (Property $product 'UUID')))

$cpuLines = New-Object System.Collections.ArrayList
$virtualization = 'Inativa ou não informada'
if ((Property $cpu 'VirtualizationFirmwareEnabled') -eq $true) { $virtualization = 'Ativa' }
$threads = ''
$clocks = ''
$caches = ''
if ($null -ne $cpu) {
    $threads = PairText (KnownCount $cpu.NumberOfCores) (KnownCount $cpu.NumberOfLogicalProcessors) ''
    $clocks = PairText (KnownCount $cpu.CurrentClockSpeed) (KnownCount $cpu.MaxClockSpeed) ' MHz'
    $caches = PairText (KnownCount $cpu.L2CacheSize) (KnownCount $cpu.L3CacheSize) ' KB'
}
[void]$cpuLines.Add((Item 'Processador' (Property $cpu 'Name')))
[void]$cpuLines.Add((Item 'Socket' (Property $cpu 'SocketDesignation')))
[void]$cpuLines.Add((Item 'Núcleos / threads' $threads))
[void]$cpuLines.Add((Item 'Clock atual / máximo' $clocks))
[void]$cpuLines.Add((Item 'Cache L2 / L3' $caches))
[void]$cpuLines.Add((Item 'Virtualização no firmware' $virtualization))
[void]$cpuLines.Add((Item 'Identificador' (Property $cpu 'ProcessorId')))

$firmware = [string]$env:firmware_type
if ($firmware.Trim() -eq '') { $firmware = 'não informado' }
$boardLines = New-Object System.Collections.ArrayList
[void]$boardLines.Add((Item 'Placa-mãe' (Join-Text ' ' @((Property $board 'Manufacturer'), (Property $board 'Product')))))
[void]$boardLines.Add((Item 'Versão da placa' (Property $board 'Version')))
[void]$boardLines.Add((Item 'Serial da placa' (Property $board 'SerialNumber')))
[void]$boardLines.Add((Item 'Fabricante da BIOS' (Property $bios 'Manufacturer')))
[void]$boardLines.Add((Item 'Versão da BIOS' (Property $bios 'SMBIOSBIOSVersion')))
[void]$boardLines.Add((Item 'Data da BIOS' (UtcDateText (Property $bios 'ReleaseDate') 'yyyy-MM-dd')))
[void]$boardLines.Add((Item 'Modo do firmware' $firmware))

Progress 24 'Lendo memória e vídeo'
$modules = @(Get-CimInstance -ClassName Win32_PhysicalMemory)
$memoryArrays = @(Get-CimInstance -ClassName Win32_PhysicalMemoryArray)
$memoryLines = New-Object System.Collections.ArrayList
$installed = [int64]0
foreach ($module in $modules) { $installed += Int64Value $module.Capacity }
$slotCount = [int64]0
# Only arrays of system memory (Use 3) hold the RAM slots; flash, cache or video memory arrays do not.
foreach ($memoryArray in $memoryArrays) { if ((Int64Value $memoryArray.Use) -eq 3) { $slotCount += Int64Value $memoryArray.MemoryDevices } }
[void]$memoryLines.Add((Item 'Total instalado' (MemoryLabel $installed)))
[void]$memoryLines.Add((Item 'Módulos / slots' ('{0} / {1}' -f $modules.Count, $slotCount)))
# AMD boards repeat the slot names in each channel ("DIMM 0" in P0 CHANNEL A and in P0 CHANNEL B): a device
# locator that two modules share is followed by each one's bank label.
$locatorCounts = @{}
foreach ($module in $modules) {
    $locator = ([string]$module.DeviceLocator).Trim()
    $locatorCounts[$locator] = 1 + [int]$locatorCounts[$locator]
}
foreach ($module in $modules) {
    $locator = ([string]$module.DeviceLocator).Trim()
    $bank = ([string]$module.BankLabel).Trim()
    if ($locator -eq '') { $locator = $bank }
    elseif ($locatorCounts[$locator] -gt 1 -and $bank -ne '') { $locator = $locator + ' · ' + $bank }
    $speed = ''
    $clock = KnownCount $module.ConfiguredClockSpeed
    if ($null -ne $clock) { $speed = '{0} MHz' -f $clock }
    $maker = Join-Text ' ' @($module.Manufacturer, $module.PartNumber)
    $value = Join-Text ' · ' @((MemoryLabel $module.Capacity), (MemoryType $module.SMBIOSMemoryType), $speed, $maker)
    [void]$memoryLines.Add((Item ('Módulo ' + $locator) $value))
}

$graphicsLines = New-Object System.Collections.ArrayList
# Microsoft's basic and remote display adapters, named in English or in Portuguese.
$videoControllers = @(Get-CimInstance -ClassName Win32_VideoController |
    Where-Object { ([string]$_.Name) -notmatch '(Remote|Basic) Display|V.deo (B.sico|Remoto)' })
$displayKeys = @()
if (@($videoControllers | Where-Object { (Int64Value $_.AdapterRAM) -ge 4293918720 }).Count -gt 0) {
    try {
        $displayKeys = @(Get-ItemProperty -Path 'HKLM:\SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318}\0*' -ErrorAction SilentlyContinue)
    } catch { $displayKeys = @() }
}
foreach ($video in $videoControllers) {
    $videoMemory = 'não informada pelo Windows'
    $videoBytes = Get-VynAdapterMemory $video $displayKeys
    if ($videoBytes -gt 0) { $videoMemory = MemoryLabel $videoBytes }
    # An adapter that drives no display (the discrete GPU of a hybrid laptop) has no current mode.
    $width = KnownCount $video.CurrentHorizontalResolution
    $height = KnownCount $video.CurrentVerticalResolution
    $refresh = KnownCount $video.CurrentRefreshRate
    $mode = 'sem monitor ativo'
    if ($null -ne $width -and $null -ne $height) {
        $mode = '{0}x{1}' -f $width, $height
        if ($null -ne $refresh) { $mode = '{0} · {1} Hz' -f $mode, $refresh }
    }
    $mode = '{0} · VRAM {1}' -f $mode, $videoMemory
    [void]$graphicsLines.Add((Item 'Adaptador gráfico' $video.Name))
    [void]$graphicsLines.Add((Item 'Driver' $video.DriverVersion))
    [void]$graphicsLines.Add((Item 'Vídeo atual' $mode))
    [void]$graphicsLines.Add((Item 'Status / PNP' (Join-Text ' · ' @($video.Status, $video.PNPDeviceID))))
}
foreach ($monitor in @(Get-CimInstance -Namespace 'root/wmi' -ClassName WmiMonitorID)) {
    # A built-in panel often has no name in its EDID, and a serial of 0 is none.
    $monitorText = EdidText $monitor.UserFriendlyName
    if ($monitorText -eq '') { $monitorText = 'nome não informado' }
    $serial = EdidText $monitor.SerialNumberID
    if ($serial -ne '' -and $serial -ne '0') { $monitorText = $monitorText + ' · serial ' + $serial }
    [void]$graphicsLines.Add((Item 'Monitor' $monitorText))
}

)ps1"
                                                 // One literal stays within what every compiler takes.
                                                 R"ps1(Progress 42 'Consultando armazenamento e volumes'
$physicalDisks = @()
try {
    $physicalDisks = @(Get-CimInstance -Namespace 'root/Microsoft/Windows/Storage' -ClassName MSFT_PhysicalDisk -ErrorAction Stop)
} catch { $physicalDisks = @() }
$reliability = @{}
try {
    foreach ($counter in @(Get-CimInstance -Namespace 'root/Microsoft/Windows/Storage' -ClassName MSFT_StorageReliabilityCounter -ErrorAction Stop)) {
        $reliability[[string]$counter.DeviceId] = $counter
    }
} catch { $reliability = @{} }
$diskList = New-Object System.Collections.ArrayList
$storageLines = New-Object System.Collections.ArrayList
if ($physicalDisks.Count -gt 0) {
    foreach ($disk in $physicalDisks) {
        $counter = $reliability[[string]$disk.DeviceId]
        $temperature = $null; $wear = $null; $hours = $null; $readErrors = $null; $writeErrors = $null
        if ($null -ne $counter) {
            if ([double]$counter.Temperature -gt 0) { $temperature = $counter.Temperature }
            if ($null -ne $counter.Wear) { $wear = $counter.Wear }
            $hours = $counter.PowerOnHours
            $readErrors = $counter.ReadErrorsTotal
            $writeErrors = $counter.WriteErrorsTotal
        }
        $mediaType = StorageMediaType $disk.MediaType
        $busType = StorageBusType $disk.BusType
        $health = StorageHealth $disk.HealthStatus
        [void]$diskList.Add([ordered]@{
            name = ([string]$disk.FriendlyName).Trim()
            serial = ([string]$disk.SerialNumber).Trim()
            mediaType = $mediaType
            busType = $busType
            sizeBytes = Int64Value $disk.Size
            health = $health
            operationalStatus = StorageOperational $disk.OperationalStatus
            temperatureC = $temperature
            wearPercent = $wear
            powerOnHours = $hours
            readErrors = $readErrors
            writeErrors = $writeErrors
            predictFailure = $false
        })
        $diskLine = Join-Text ' · ' @($disk.FriendlyName, (BytesLabel $disk.Size), (Join-Text ' ' @((StateText $mediaType), $busType)), (StateText $health))
        [void]$storageLines.Add((Item 'Disco físico' $diskLine))
    }
} else {
    $predictions = @()
    try {
        $predictions = @(Get-CimInstance -Namespace 'root/wmi' -ClassName MSStorageDriver_FailurePredictStatus -ErrorAction Stop)
    } catch { $predictions = @() }
    foreach ($drive in @(Get-CimInstance -ClassName Win32_DiskDrive)) {
        # Windows names the prediction of a drive by its device id with an instance suffix
        # ("SCSI\Disk&Ven_...\4&2b4d6e1&0&000000_0"), in its own letter case; some drivers write the id with
        # underscores for the backslashes.
        $deviceKey = ([string]$drive.PNPDeviceID).Trim()
        $instanceKey = $deviceKey.Replace('\', '_')
        $predicted = $false
        if ($deviceKey -ne '') {
            $prediction = $predictions | Where-Object {
                $instance = [string]$_.InstanceName
                $instance.Equals($deviceKey, [System.StringComparison]::OrdinalIgnoreCase) -or
                    $instance.StartsWith($deviceKey + '_', [System.StringComparison]::OrdinalIgnoreCase) -or
                    $instance.IndexOf($instanceKey, [System.StringComparison]::OrdinalIgnoreCase) -ge 0
            } | Select-Object -First 1
            if ($null -ne $prediction -and $prediction.PredictFailure -eq $true) { $predicted = $true }
        }
        [void]$diskList.Add([ordered]@{
            name = ([string]$drive.Model).Trim()
            serial = ([string]$drive.SerialNumber).Trim()
            mediaType = ([string]$drive.MediaType).Trim()
            busType = ([string]$drive.InterfaceType).Trim()
            sizeBytes = Int64Value $drive.Size
            health = ([string]$drive.Status).Trim()
            operationalStatus = ([string]$drive.Status).Trim()
            temperatureC = $null
            wearPercent = $null
            powerOnHours = $null
            readErrors = $null
            writeErrors = $null
            predictFailure = $predicted
        })
        $diskLine = Join-Text ' · ' @($drive.Model, (BytesLabel $drive.Size), $drive.InterfaceType, (StateText $drive.Status))
        [void]$storageLines.Add((Item 'Disco físico' $diskLine))
    }
}
foreach ($volume in @(Get-CimInstance -ClassName Win32_LogicalDisk -Filter 'DriveType=3')) {
    # A size Windows does not know comes empty or as UInt64's largest value.
    $volumeSize = [double](Int64Value $volume.Size)
    $sizeText = 'tamanho não informado'
    if ($volumeSize -gt 0) {
        $freeShare = [math]::Round([double](Int64Value $volume.FreeSpace) / $volumeSize * 100)
        $sizeText = Join-Text ' · ' @((BytesLabel $volumeSize), ('{0}% livre' -f $freeShare))
    }
    $volumeText = Join-Text ' · ' @($volume.VolumeName, $volume.FileSystem, $sizeText)
    [void]$storageLines.Add((Item ('Volume ' + $volume.DeviceID) $volumeText))
}

Progress 58 'Lendo rede, áudio e dispositivos'
$networkLines = New-Object System.Collections.ArrayList
$configurations = @(Get-CimInstance -ClassName Win32_NetworkAdapterConfiguration -Filter 'IPEnabled=True')
$networkAdapters = @(Get-CimInstance -ClassName Win32_NetworkAdapter |
    Where-Object { $_.PhysicalAdapter -eq $true -and ($_.NetConnectionStatus -eq 2 -or $_.NetEnabled -eq $true) })
foreach ($adapter in $networkAdapters) {
    # A disconnected adapter reports Int64's largest speed, a bad driver UInt64's: Windows' "unknown".
    $speed = 'velocidade não informada'
    $bits = [double]$adapter.Speed
    if ($bits -gt 0 -and $bits -lt [double][int64]::MaxValue) { $speed = '{0:N0} Mbps' -f ($bits / 1000000) }
    $mac = ''
    if (([string]$adapter.MACAddress).Trim() -ne '') { $mac = 'MAC ' + $adapter.MACAddress }
    [void]$networkLines.Add((Item 'Adaptador ativo' (Join-Text ' · ' @($adapter.Name, $speed, $mac))))
    $configuration = $configurations | Where-Object { $_.Index -eq $adapter.Index } | Select-Object -First 1
    if ($null -ne $configuration) {
        [void]$networkLines.Add((Item 'Endereços IP' (@($configuration.IPAddress) -join ', ')))
        $routes = Join-Text ' · ' @((@($configuration.DefaultIPGateway) -join ', '), (@($configuration.DNSServerSearchOrder) -join ', '))
        [void]$networkLines.Add((Item 'Gateway / DNS' $routes))
    }
}
$deviceLines = New-Object System.Collections.ArrayList
foreach ($sound in @(Get-CimInstance -ClassName Win32_SoundDevice)) {
    [void]$deviceLines.Add((Item 'Áudio' (Join-Text ' · ' @($sound.Name, $sound.Status))))
}
$faultyDevices = @(Get-CimInstance -ClassName Win32_PnPEntity |
    Where-Object { $null -ne $_.ConfigManagerErrorCode -and [int]$_.ConfigManagerErrorCode -ne 0 })
[void]$deviceLines.Add((Item 'Dispositivos com erro' $faultyDevices.Count))
foreach ($device in @($faultyDevices | Select-Object -First 12)) {
    [void]$deviceLines.Add((Item ('Erro ' + $device.ConfigManagerErrorCode) $device.Name))
}

Progress 70 'Verificando segurança e energia'
$secureBoot = 'não disponível'
try {
    if (Confirm-SecureBootUEFI -ErrorAction Stop) { $secureBoot = 'Ativo' } else { $secureBoot = 'Inativo' }
} catch { $secureBoot = 'não disponível' }
$tpmText = 'não informado'
try {
    $tpm = Get-Tpm -ErrorAction Stop
    $tpmText = 'Presente {0} · pronto {1} · ativo {2}' -f (YesNo $tpm.TpmPresent), (YesNo $tpm.TpmReady),
        (YesNo $tpm.TpmEnabled)
} catch { $tpmText = 'não informado' }
$securityLines = New-Object System.Collections.ArrayList
[void]$securityLines.Add((Item 'Secure Boot' $secureBoot))
[void]$securityLines.Add((Item 'TPM' $tpmText))
$battery = Get-CimInstance -ClassName Win32_Battery | Select-Object -First 1
if ($null -ne $battery) {
    # 71582788 minutes (0x4444444) is Windows' run time on mains power or before it has an estimate.
    $charge = 'carga não informada'
    if ($null -ne $battery.EstimatedChargeRemaining) { $charge = '{0}%' -f $battery.EstimatedChargeRemaining }
    $runTime = 'em carga ou não estimada'
    $minutes = KnownCount $battery.EstimatedRunTime
    if ($null -ne $minutes -and $minutes -ne 71582788) { $runTime = '{0} min' -f $minutes }
    $batteryText = '{0} · status {1} · autonomia estimada {2}' -f $charge,
        (BatteryStatusText $battery.BatteryStatus), $runTime
    [void]$securityLines.Add((Item 'Bateria' $batteryText))
} else {
    [void]$securityLines.Add((Item 'Alimentação' 'Desktop ou bateria não detectada'))
}

Progress 80 'Analisando estabilidade dos últimos 7 dias'
$since = (Get-Date).AddDays(-7)
$kernelPower = @(Read-Events @{ LogName = 'System'; ProviderName = 'Microsoft-Windows-Kernel-Power'; Id = 41; StartTime = $since } 100)
$shutdowns = @(Read-Events @{ LogName = 'System'; ProviderName = 'EventLog'; Id = 6008; StartTime = $since } 100)
$hardwareErrors = @(Read-Events @{ LogName = 'System'; ProviderName = 'Microsoft-Windows-WHEA-Logger'; StartTime = $since } 100)
$bugChecks = @(Read-Events @{ LogName = 'System'; Id = 1001; StartTime = $since } 100 |
    Where-Object { ([string]$_.ProviderName) -match 'BugCheck|WER-SystemErrorReporting' })
$storageEvents = @(Read-Events @{ LogName = 'System'; Id = 7, 11, 51, 55, 57, 129, 153; StartTime = $since } 200 |
    Where-Object { ([string]$_.ProviderName) -match 'disk|stor|Ntfs|ReFS|nvme' })

# Events are ordered by their instant, latest first, and those without a time come last: the text of their
# time would misplace events written under different UTC offsets.
$candidates = New-Object System.Collections.ArrayList
function Add-Events($kind, $records) {
    foreach ($record in @($records | Select-Object -First 8)) {
        $summary = (([string]$record.Message) -replace '\s+', ' ').Trim()
        if ($summary.Length -gt 240) { $summary = $summary.Substring(0, 240) + '…' }
        $occurred = ''
        $ticks = [int64]0
        if ($null -ne $record.TimeCreated) {
            $occurred = $record.TimeCreated.ToString('o', $invariant)
            $ticks = $record.TimeCreated.ToUniversalTime().Ticks
        }
        $entry = [ordered]@{
            kind = $kind
            eventId = [int]$record.Id
            provider = [string]$record.ProviderName
            occurredAt = $occurred
            summary = $summary
        }
        [void]$candidates.Add([pscustomobject]@{ HasTime = ($occurred -ne ''); Ticks = $ticks; Entry = $entry })
    }
}
Add-Events 'Kernel-Power' $kernelPower
Add-Events 'Desligamento inesperado' $shutdowns
Add-Events 'Erro de hardware WHEA' $hardwareErrors
Add-Events 'Tela azul / BugCheck' $bugChecks
Add-Events 'Armazenamento' $storageEvents
$eventList = @($candidates |
    Sort-Object -Property @{ Expression = 'HasTime'; Descending = $true }, @{ Expression = 'Ticks'; Descending = $true } |
    Select-Object -First 24 | ForEach-Object { $_.Entry })

Progress 94 'Montando relatório técnico'
$groupList = @(
    (New-Group 'system' 'Sistema' $systemLines),
    (New-Group 'cpu' 'Processador' $cpuLines),
    (New-Group 'motherboard' 'Placa-mãe e BIOS' $boardLines),
    (New-Group 'memory' 'Memória' $memoryLines),
    (New-Group 'graphics' 'Vídeo e monitores' $graphicsLines),
    (New-Group 'storage' 'Armazenamento e volumes' $storageLines),
    (New-Group 'network' 'Rede' $networkLines),
    (New-Group 'devices' 'Áudio e dispositivos' $deviceLines),
    (New-Group 'security' 'Segurança e energia' $securityLines)
)
$result = [ordered]@{
    groups = $groupList
    disks = @($diskList)
    stability = [ordered]@{
        periodDays = 7
        kernelPowerCount = $kernelPower.Count
        unexpectedShutdownCount = $shutdowns.Count
        wheaCount = $hardwareErrors.Count
        bugCheckCount = $bugChecks.Count
        storageErrorCount = $storageEvents.Count
        events = $eventList
    }
}
$result | ConvertTo-Json -Depth 7 -Compress | ConvertTo-VynAsciiJson
)ps1";

} // namespace

const QString &TechnicalMachineService::inventoryScript() {
    static const QString script = QString::fromUtf8(inventoryScriptText) +
                                  QString::fromLatin1(adapterMemoryFunction) +
                                  QString::fromUtf8(inventoryScriptTextTail);
    return script;
}

} // namespace vyn
