/*
 * Builds the PowerShell source of the workbench toolkit's scripts. Five bodies are raw UTF-8
 * literals sharing one preamble macro, which sets the error preference, UTF-8 console output, the
 * ASCII JSON filter and the Progress, Test-Administrator and Elapsed helpers. The triage, network
 * and Defender literals hold their own marker line and are returned as-is. The two disk bodies
 * have no marker: diskScript adds the marker and a `$drive` line on each call, because both bodies
 * read `$drive` before anything else. The relaunch script is built on each call around the
 * executable's path, and every other script ends by piping one JSON object through
 * ConvertTo-VynAsciiJson.
 */
#include "services/technician/technician_toolkit_service.h"

#include "services/scan/ascii_json_script.h"
#include "services/technician/member_script.h"

namespace vyn {

namespace {

// The opening every workbench script shares after its marker line (and, for the disk scripts, the drive).
#define VYN_TOOLKIT_PREAMBLE(errorAction)                                                                    \
    "$ErrorActionPreference = '" errorAction "'\n"                                                           \
    "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8\n"                                             \
    VYN_ASCII_JSON_FILTER                                                                                    \
    "\n"                                                                                                     \
    "function Progress([int]$percent, [string]$stage) {\n"                                                   \
    "    [Console]::Error.WriteLine(\"VYN_PROGRESS:${percent}:${stage}\")\n"                                 \
    "}\n"                                                                                                    \
    "\n"                                                                                                     \
    "function Test-Administrator {\n"                                                                        \
    "    try {\n"                                                                                            \
    "        $principal = [Security.Principal.WindowsPrincipal][Security.Principal.WindowsIdentity]::GetCurrent()\n" \
    "        return [bool]$principal.IsInRole([Security.Principal.WindowsBuiltInRole]::Administrator)\n"     \
    "    } catch { return $false }\n"                                                                        \
    "}\n"                                                                                                    \
    "\n"                                                                                                     \
    "function Elapsed($started) { return [int64]((Get-Date) - $started).TotalMilliseconds }\n"

// The triage: volumes, memory and the last Windows Memory Diagnostic, Defender and Security Center,
// connected physical adapters, the maker and its diagnostic application in the Start menu. Changes nothing;
// every query stands on its own, so a machine without one of them still gets a complete object.
constexpr const char triageText[] = "# vyn-script: toolkit-triage\n" VYN_TOOLKIT_PREAMBLE("SilentlyContinue") R"ps1(
function Texts($values) {
    return @(@($values) | Where-Object { $null -ne $_ -and ([string]$_).Trim() -ne '' } |
        ForEach-Object { ([string]$_).Trim() })
}

)ps1" VYN_MEMBER_FUNCTION VYN_PROPERTY_FUNCTION R"ps1(
# A size in bytes (Windows gives UInt64) as Int64, or $null when it does not fit.
function Bytes($value) {
    $number = [uint64]0
    if ([uint64]::TryParse([string]$value, [ref]$number) -and $number -le [uint64][int64]::MaxValue) { return [int64]$number }
    return $null
}

Progress 8 'Lendo volumes e memória'
$isAdministrator = Test-Administrator
$computer = Get-CimInstance -ClassName Win32_ComputerSystem | Select-Object -First 1
$systemDrive = $env:SystemDrive

$volumes = New-Object System.Collections.Generic.List[object]
foreach ($disk in @(Get-CimInstance -ClassName Win32_LogicalDisk -Filter 'DriveType=3')) {
    $label = [string]$disk.VolumeName
    if ([string]::IsNullOrWhiteSpace($label)) { $label = 'Volume local' }
    $volumes.Add([ordered]@{
        driveLetter = [string]$disk.DeviceID
        label = $label
        fileSystem = [string]$disk.FileSystem
        sizeBytes = (Bytes $disk.Size)
        freeBytes = (Bytes $disk.FreeSpace)
        isSystem = ([string]$disk.DeviceID -eq $systemDrive)
    })
}

$modules = @(Get-CimInstance -ClassName Win32_PhysicalMemory)
$totalBytes = [int64]0
foreach ($module in $modules) {
    $capacity = Bytes $module.Capacity
    if ($null -ne $capacity) { $totalBytes += $capacity }
}

$memoryEvent = $null
try {
    $memoryEvent = Get-WinEvent -FilterHashtable @{ LogName = 'System'; ProviderName = 'Microsoft-Windows-MemoryDiagnostics-Results' } -MaxEvents 1 -ErrorAction Stop |
        Select-Object -First 1
} catch { $memoryEvent = $null }
if ($null -eq $memoryEvent) {
    try {
        $memoryEvent = Get-WinEvent -LogName 'Microsoft-Windows-MemoryDiagnostics-Results/Debug' -MaxEvents 1 -ErrorAction Stop |
            Select-Object -First 1
    } catch { $memoryEvent = $null }
}
$lastTestEventId = 0
$lastTestAt = ''
$badPages = $null
$lastTestSummary = ''
if ($null -ne $memoryEvent) {
    $lastTestEventId = [int]$memoryEvent.Id
    if ($null -ne $memoryEvent.TimeCreated) {
        $lastTestAt = ([datetimeoffset]$memoryEvent.TimeCreated).ToString('o', [Globalization.CultureInfo]::InvariantCulture)
    }
    try {
        $eventXml = [xml]$memoryEvent.ToXml()
        foreach ($node in @($eventXml.SelectNodes('//*[@Name]'))) {
            if ($node.GetAttribute('Name') -match '^(NumBadPages|T1NumBadPages)$') {
                $count = 0
                if ([int]::TryParse([string]$node.InnerText, [ref]$count)) {
                    if ($null -eq $badPages -or $count -gt $badPages) { $badPages = $count }
                }
            }
        }
    } catch { $badPages = $null }
    $lastTestSummary = (([string]$memoryEvent.Message) -replace '\s+', ' ').Trim()
    if ($lastTestSummary.Length -gt 600) { $lastTestSummary = $lastTestSummary.Substring(0, 600) + '…' }
}

Progress 42 'Verificando proteção contra ameaças'
$status = $null
try { $status = Get-MpComputerStatus -ErrorAction Stop } catch { $status = $null }
$preference = $null
try { $preference = Get-MpPreference -ErrorAction Stop } catch { $preference = $null }
$activeThreats = 0
try { $activeThreats = @(Get-MpThreat -ErrorAction Stop | Where-Object { $_.IsActive }).Count } catch { $activeThreats = 0 }
$recentDetections = 0
try {
    $recentDetections = @(Get-MpThreatDetection -ErrorAction Stop | Sort-Object InitialDetectionTime -Descending |
        Select-Object -First 50).Count
} catch { $recentDetections = 0 }
$providers = @()
try {
    $providers = @(Texts (Get-CimInstance -Namespace 'root/SecurityCenter2' -ClassName AntivirusProduct -ErrorAction Stop |
        ForEach-Object { $_.displayName }))
} catch { $providers = @() }

# A day count of the Defender status; none without the status, and none for 4294967295, Windows' "never".
function Age([string]$name) {
    $value = Member $status $name
    if ($null -eq $value -or [int64]$value -gt [int]::MaxValue) { return $null }
    return [int]$value
}

# Defender protects the PC only as its active antivirus. Beside another one it still answers its status, in
# passive mode ("Passive Mode", "SxS Passive Mode", "EDR Block Mode") or switched off ("Not running"), its
# real-time protection off. A Windows that gives no running mode has Defender active whenever it answers.
$runningMode = ([string](Member $status 'AMRunningMode')).Trim()
$defenderActive = ($null -ne $status -and ($runningMode -eq '' -or $runningMode -eq 'Normal'))

$security = [ordered]@{
    defenderAvailable = $defenderActive
    antivirusEnabled = ($null -ne $status -and [bool]$status.AntivirusEnabled)
    realTimeProtectionEnabled = ($null -ne $status -and [bool]$status.RealTimeProtectionEnabled)
    behaviorMonitorEnabled = ($null -ne $status -and [bool]$status.BehaviorMonitorEnabled)
    signatureAgeDays = (Age 'AntivirusSignatureAge')
    quickScanAgeDays = (Age 'QuickScanAge')
    fullScanAgeDays = (Age 'FullScanAge')
    puaProtection = $(if ($null -ne $preference) { [string]$preference.PUAProtection } else { '' })
    activeThreats = [int]$activeThreats
    recentDetections = [int]$recentDetections
    providers = @($providers)
}

Progress 66 'Mapeando rede e diagnóstico do fabricante'
$configurations = @{}
foreach ($configuration in @(Get-CimInstance -ClassName Win32_NetworkAdapterConfiguration -Filter 'IPEnabled=True')) {
    $configurations[[int]$configuration.Index] = $configuration
}
$adapters = New-Object System.Collections.Generic.List[object]
foreach ($adapter in @(Get-CimInstance -ClassName Win32_NetworkAdapter | Where-Object { $_.PhysicalAdapter -and $_.NetConnectionStatus -eq 2 })) {
    $configuration = $configurations[[int]$adapter.Index]
    $speed = $null
    if ([double]$adapter.Speed -gt 0) { $speed = [math]::Round([double]$adapter.Speed / 1000000, 1) }
    $adapters.Add([ordered]@{
        name = [string]$adapter.Name
        speedMbps = $speed
        addresses = @(Texts (Property $configuration 'IPAddress'))
        gateway = @(Texts (Property $configuration 'DefaultIPGateway'))
        dnsServers = @(Texts (Property $configuration 'DNSServerSearchOrder'))
    })
}

$makerText = ([string]$computer.Manufacturer) + ' ' + ([string]$computer.Model)
$namePattern = 'VYN_MATCH_NOT_FOUND'
if ($makerText -match 'Dell|Alienware') { $namePattern = 'SupportAssist|Dell'
} elseif ($makerText -match 'ASUS') { $namePattern = 'MyASUS|ASUS'
} elseif ($makerText -match 'Lenovo') { $namePattern = 'Lenovo Vantage|Lenovo'
} elseif ($makerText -match 'Hewlett|\bHP\b') { $namePattern = 'HP PC Hardware|HP Support' }
$installedUtility = ''
$installedAppId = ''
try {
    $application = Get-StartApps -ErrorAction Stop | Where-Object { $_.Name -match $namePattern } | Select-Object -First 1
    if ($null -ne $application) {
        $installedUtility = [string]$application.Name
        $installedAppId = [string]$application.AppID
    }
} catch {
    $installedUtility = ''
    $installedAppId = ''
}

Progress 92 'Montando bancada técnica'
$result = [ordered]@{
    isAdministrator = [bool]$isAdministrator
    volumes = @($volumes.ToArray())
    memory = [ordered]@{
        moduleCount = $modules.Count
        totalBytes = $totalBytes
        lastTestFound = ($null -ne $memoryEvent)
        lastTestEventId = $lastTestEventId
        lastTestAt = $lastTestAt
        badPages = $badPages
        lastTestSummary = $lastTestSummary
    }
    security = $security
    networkAdapters = @($adapters.ToArray())
    manufacturer = [ordered]@{
        manufacturer = ([string]$computer.Manufacturer).Trim()
        model = ([string]$computer.Model).Trim()
        installedUtility = $installedUtility
        installedAppId = $installedAppId
    }
}
$result | ConvertTo-Json -Depth 7 -Compress | ConvertTo-VynAsciiJson
)ps1";

// Gateway echo, DNS lookup and an HTTPS connection on port 443 to one fixed public host.
constexpr const char networkText[] = "# vyn-script: toolkit-network\n" VYN_TOOLKIT_PREAMBLE("SilentlyContinue") R"ps1(
$started = Get-Date
$probeHost = 'www.microsoft.com'
$gateway = ''
foreach ($configuration in @(Get-CimInstance -ClassName Win32_NetworkAdapterConfiguration -Filter 'IPEnabled=True')) {
    foreach ($candidate in @($configuration.DefaultIPGateway)) {
        if ($gateway -eq '' -and -not [string]::IsNullOrWhiteSpace([string]$candidate)) { $gateway = ([string]$candidate).Trim() }
    }
}

Progress 15 'Testando gateway local'
$gatewayReachable = $false
if ($gateway -ne '') {
    try { $gatewayReachable = [bool](Test-Connection -ComputerName $gateway -Count 1 -Quiet -ErrorAction Stop) } catch { $gatewayReachable = $false }
}

Progress 48 'Testando resolução DNS'
$dnsResolved = $false
try {
    $dnsResolved = @(Resolve-DnsName -Name $probeHost -Type A -ErrorAction Stop | Where-Object { $_.Type -eq 'A' }).Count -gt 0
} catch { $dnsResolved = $false }

Progress 72 'Testando saída HTTPS'
$httpsReachable = $false
try {
    $httpsReachable = [bool](Test-NetConnection -ComputerName $probeHost -Port 443 -InformationLevel Quiet -WarningAction SilentlyContinue -ErrorAction Stop)
} catch { $httpsReachable = $false }

Progress 96 'Consolidando conectividade'
$result = [ordered]@{
    gatewayReachable = [bool]$gatewayReachable
    dnsResolved = [bool]$dnsResolved
    httpsReachable = [bool]$httpsReachable
    durationMs = (Elapsed $started)
    details = 'Gateway: ' + $gateway + ' · destino externo: ' + $probeHost + ':443'
}
$result | ConvertTo-Json -Depth 3 -Compress | ConvertTo-VynAsciiJson
)ps1";

// A Microsoft Defender quick scan, with the detections the history gained during it.
constexpr const char defenderText[] = "# vyn-script: toolkit-defender-quick-scan\n" VYN_TOOLKIT_PREAMBLE("Stop") R"ps1(
function DetectionCount {
    try { return @(Get-MpThreatDetection).Count } catch { return 0 }
}

$started = Get-Date
$before = DetectionCount
Progress 5 'Iniciando verificação rápida do Microsoft Defender'
$completed = $false
$errorText = ''
try {
    Start-MpScan -ScanType QuickScan
    $completed = $true
    Progress 94 'Lendo ameaças e histórico'
} catch {
    $errorText = [string]$_.Exception.Message
}
$after = DetectionCount
$activeThreats = 0
try { $activeThreats = @(Get-MpThreat | Where-Object { $_.IsActive }).Count } catch { $activeThreats = 0 }
$newDetections = [math]::Max(0, [int]$after - [int]$before)

$result = [ordered]@{
    completed = [bool]$completed
    newDetections = [int]$newDetections
    activeThreats = [int]$activeThreats
    durationMs = (Elapsed $started)
    error = $errorText
    details = $(if ($completed) { 'A verificação foi executada pelo mecanismo de segurança integrado ao Windows.' } else { $errorText })
}
$result | ConvertTo-Json -Depth 3 -Compress | ConvertTo-VynAsciiJson
)ps1";

// WinSAT's sequential and random read speed of one volume; reads only.
constexpr const char diskReadText[] = VYN_TOOLKIT_PREAMBLE("SilentlyContinue") R"ps1(
$letter = $drive.Substring(0, 1)
$isAdministrator = Test-Administrator
$invariant = [Globalization.CultureInfo]::InvariantCulture

function Speed($lines) {
    $last = $null
    foreach ($line in @($lines)) {
        foreach ($match in [regex]::Matches([string]$line, '([0-9]+(?:[\.,][0-9]+)?)\s*MB/s', 'IgnoreCase')) {
            $last = [double]::Parse($match.Groups[1].Value.Replace(',', '.'), $invariant)
        }
    }
    return $last
}

$winsat = Join-Path $env:SystemRoot 'System32\winsat.exe'
# Windows PowerShell 5.1 drops a program's merged error lines under 'SilentlyContinue' and throws on the
# first under 'Stop': the programs run where the preference is 'Continue'.
$started = Get-Date
Progress 8 "Medindo leitura sequencial em $drive"
$sequential = @(& { $ErrorActionPreference = 'Continue'; & $winsat disk -seq -read -drive $letter 2>&1 } | ForEach-Object { [string]$_ })
$sequentialExitCode = $LASTEXITCODE
Progress 55 "Medindo leitura aleatória em $drive"
$random = @(& { $ErrorActionPreference = 'Continue'; & $winsat disk -ran -read -drive $letter 2>&1 } | ForEach-Object { [string]$_ })
$sequentialSpeed = Speed $sequential
$randomSpeed = Speed $random
Progress 98 'Consolidando desempenho de leitura'

$result = [ordered]@{
    isAdministrator = [bool]$isAdministrator
    completed = ($sequentialExitCode -eq 0 -and $null -ne $sequentialSpeed)
    sequentialReadMbps = $sequentialSpeed
    randomReadMbps = $randomSpeed
    durationMs = (Elapsed $started)
    output = ((@($sequential) + @($random) | Select-Object -Last 24) -join "`n").Trim()
}
$result | ConvertTo-Json -Depth 3 -Compress | ConvertTo-VynAsciiJson
)ps1";

// CHKDSK /scan of one volume: the online check that repairs nothing and takes no volume offline.
constexpr const char volumeScanText[] = VYN_TOOLKIT_PREAMBLE("SilentlyContinue") R"ps1(
$started = Get-Date
$isAdministrator = Test-Administrator
Progress 5 "Iniciando CHKDSK online em $drive"
$chkdsk = Join-Path $env:SystemRoot 'System32\chkdsk.exe'
$lines = New-Object System.Collections.Generic.List[string]
& { $ErrorActionPreference = 'Continue'; & $chkdsk $drive /scan 2>&1 } | ForEach-Object {
    $line = [string]$_
    $lines.Add($line)
    $match = [regex]::Match($line, '(?<!\d)(\d{1,3})(?:[\.,]\d+)?\s*%')
    if ($match.Success) {
        $percent = [math]::Min(96, [math]::Max(6, [int]$match.Groups[1].Value))
        Progress $percent 'Verificando estrutura e setores alocados'
    }
}
$exitCode = $LASTEXITCODE
Progress 99 'Consolidando resultado do volume'

$result = [ordered]@{
    isAdministrator = [bool]$isAdministrator
    exitCode = $exitCode
    durationMs = (Elapsed $started)
    output = ($lines.ToArray() -join "`n").Trim()
}
$result | ConvertTo-Json -Depth 3 -Compress | ConvertTo-VynAsciiJson
)ps1";

#undef VYN_TOOLKIT_PREAMBLE

// A disk script: its marker line, then the drive as one literal, then the script itself.
QString diskScript(const char *id, const QString &drive, const char *text) {
    // The drive is placed between single quotes exactly as the caller passed it, e.g. "C:" gives
    // the lines "# vyn-script: toolkit-disk-read", "$drive = 'C:'" and then the body. The body
    // starts with the preamble's `$ErrorActionPreference` line, so the drive assignment comes
    // before it.
    return technicianScriptMarker(QString::fromLatin1(id)) + QStringLiteral("\n$drive = '") + drive +
           QStringLiteral("'\n") + QString::fromUtf8(text);
}

} // namespace

// Triage runs under 'SilentlyContinue' with each query in its own try, so a missing source leaves
// that field at its default (0, '', $null or an empty list) rather than failing the run. Defender
// day counts above the int range (4294967295) become null. Bad pages is the highest NumBadPages or
// T1NumBadPages value in the newest memory diagnostic event. The summary is whitespace-collapsed
// and cut at 600 characters plus an ellipsis. The maker pattern picks the Start menu app for Dell,
// ASUS, Lenovo or HP; any other maker keeps 'VYN_MATCH_NOT_FOUND', which matches no real app name.
const QString &TechnicianToolkitService::triageScript() {
    // A function-local static is built once, on the first call, and C++ makes that first
    // construction thread-safe. Later calls return the same object, so the reference stays valid
    // for the rest of the program.
    static const QString script = QString::fromUtf8(triageText);
    return script;
}

// Network test: the gateway is the first non-blank DefaultIPGateway among the IP-enabled adapter
// configurations. With none found, the ping is skipped and gatewayReachable stays false. DNS
// counts as resolved only when at least one A record comes back. Each probe that throws reports
// false instead of ending the script, and durationMs covers all three probes.
const QString &TechnicianToolkitService::networkTestScript() {
    // Same one-time static construction as the triage script; the text already starts with its
    // marker line "# vyn-script: toolkit-network".
    static const QString script = QString::fromUtf8(networkText);
    return script;
}

// The Defender script alone runs under 'Stop', so a failing Start-MpScan lands in the catch. There
// completed stays false, Progress 94 is never sent, and both error and details carry the exception
// message. New detections are the history count after the scan minus before, floored at zero. For
// example, 12 before and 14 after gives 2, while a history that shrank from 14 to 12 gives 0.
const QString &TechnicianToolkitService::defenderQuickScanScript() {
    // Built once on first use like the other fixed scripts; the same reference is returned each
    // time.
    static const QString script = QString::fromUtf8(defenderText);
    return script;
}

// Disk read: winsat runs twice on the drive's first character ("C:" gives "C"), sequential then
// random. Speed keeps the last "<number> MB/s" in each output, reading a comma as the decimal
// point, so "1234,5 MB/s" gives 1234.5. completed needs a sequential exit code of 0 and a parsed
// sequential speed; the random run's exit code is not kept. The output field holds the last 24
// lines of both runs together.
QString TechnicianToolkitService::diskReadScript(const QString &drive) {
    // A new QString is built on every call because the drive is part of the text; the marker id is
    // plain ASCII, which diskScript reads with fromLatin1.
    return diskScript("toolkit-disk-read", drive, diskReadText);
}

// Volume scan: chkdsk runs as `chkdsk <drive> /scan` with its error lines merged into the output.
// Each line holding a percentage becomes a progress report clamped to 6..96, so "42%" reports 42,
// "100%" reports 96 and "2%" reports 6. The lookbehind stops the match from starting in the middle
// of a longer number. chkdsk's exit code is passed on unchanged, and every line is kept in output.
QString TechnicianToolkitService::volumeScanScript(const QString &drive) {
    // As with the read test, the marker and drive line are added here, so the body always sees
    // `$drive` set.
    return diskScript("toolkit-volume-scan", drive, volumeScanText);
}

// Relaunch: the script decodes the path from Base64 of its UTF-8 bytes, so quotes or other
// characters in it cannot end the single-quoted literal. The working folder is the path's parent
// with wildcard characters such as [ and ] escaped. Start-Process with -Verb RunAs asks Windows to
// start the program elevated.
QString TechnicianToolkitService::relaunchScript(const QString &executablePath) {
    // Base64 output is ASCII only, so reading it with fromLatin1 loses nothing.
    const QString encodedPath = QString::fromLatin1(executablePath.toUtf8().toBase64());
    // A refused prompt stops the script, so that its exit code says so.
    return technicianScriptMarker(QStringLiteral("toolkit-relaunch")) + QLatin1Char('\n') +
           QStringLiteral("$ErrorActionPreference = 'Stop'\n") + QStringLiteral("$path = [Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('") +
           encodedPath + QStringLiteral("'))\n") +
           QStringLiteral("$folder = [System.Management.Automation.WildcardPattern]::Escape((Split-Path -Parent "
                          "$path))\n") +
           QStringLiteral("Start-Process -FilePath $path -WorkingDirectory $folder -Verb RunAs\n");
}

// This host is also written out separately as `$probeHost` inside networkText, so the two literals
// must be changed together to stay in agreement.
QString TechnicianToolkitService::networkProbeHost() { return QStringLiteral("www.microsoft.com"); }

} // namespace vyn
