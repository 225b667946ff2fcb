// The PowerShell scripts of the integrity check, the repair and the elevation work.

#include "services/scan/ascii_json_script.h"
#include "services/technician/system_integrity_service.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vyn {

namespace {

// What the scan and the repair script share: settings, the progress function, the tool runner and the
// pending-reboot test.
//
// The tool runner (Invoke-IntegrityCheck in the scan, Invoke-VynRepair in the repair; __RUN_TOOL__ below)
// runs one tool with its error stream merged into its output, turns each percentage it prints into progress
// within its band (rounded as PowerShell rounds, halves to even) and returns the ordered object {id,
// exitCode, durationMs, output}. SFC writes UTF-16 when its output is redirected, so for a tool marked
// -Unicode the console is read as UTF-16 while it runs; any NUL left between letters is dropped all the
// same, or no phrase would be found in the text. Progress is written through the error writer of the start,
// kept aside: setting the console's encoding gives [Console]::Error a new writer in that encoding, UTF-16 while
// SFC runs.
const char *const sharedFunctions = R"ps(
[Console]::OutputEncoding = [System.Text.Encoding]::UTF8)ps" VYN_ASCII_JSON_FILTER R"ps($progressWriter = [Console]::Error

function Write-VynProgress([int]$percent, [string]$stage) {
    $progressWriter.WriteLine("VYN_PROGRESS:${percent}:${stage}")
}

function Test-VynAdministrator {
    $identity = [Security.Principal.WindowsIdentity]::GetCurrent()
    $principal = New-Object Security.Principal.WindowsPrincipal($identity)
    return [bool]$principal.IsInRole([Security.Principal.WindowsBuiltInRole]::Administrator)
}

function __RUN_TOOL__([string]$id, [string]$executable, [string[]]$arguments, [int]$progressStart, [int]$progressSpan, [switch]$Unicode) {
    $ErrorActionPreference = 'Continue'
    $started = Get-Date
    $lines = New-Object System.Collections.Generic.List[string]
    $exitCode = -1
    $output = ''
    $consoleEncoding = [Console]::OutputEncoding
    try {
        if ($Unicode) { [Console]::OutputEncoding = [System.Text.Encoding]::Unicode }
        & $executable @arguments 2>&1 | ForEach-Object {
            $line = ([string]$_) -replace "`0", ''
            $lines.Add($line)
            if ($line -match '(?<!\d)(\d{1,3})(?:[\.,]\d+)?\s*%') {
                $source = [Math]::Min(100, [Math]::Max(0, [int]$Matches[1]))
                $percent = [int][Math]::Round($progressStart + $source / 100 * $progressSpan)
                Write-VynProgress $percent "Executando $id"
            }
        }
        $exitCode = $LASTEXITCODE
        if ($null -eq $exitCode) { $exitCode = -1 }
        $output = ($lines -join [Environment]::NewLine).Trim()
    } catch {
        $output = $_.Exception.Message
        $exitCode = -1
    } finally {
        [Console]::OutputEncoding = $consoleEncoding
    }
    [ordered]@{
        id = $id
        exitCode = $exitCode
        durationMs = [int64]((Get-Date) - $started).TotalMilliseconds
        output = $output
    }
}

function Test-VynPendingReboot {
    try {
        if (Test-Path 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Component Based Servicing\RebootPending') { return $true }
        if (Test-Path 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\RebootRequired') { return $true }
        $session = Get-ItemProperty -Path 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager' -Name PendingFileRenameOperations -ErrorAction SilentlyContinue
        if ($null -ne $session -and $null -ne $session.PendingFileRenameOperations) { return $true }
    } catch {
        return $false
    }
    return $false
}
)ps";

const char *const scanBody = R"ps(
Write-VynProgress 2 'Preparando diagnóstico'
$isAdministrator = Test-VynAdministrator
$checks = New-Object System.Collections.Generic.List[object]

if ($isAdministrator) {
    Write-VynProgress 8 'Verificando repositório de componentes'
    $checks.Add((Invoke-IntegrityCheck 'componentStore' 'dism.exe' @('/Online', '/Cleanup-Image', '/ScanHealth', '/English') 8 44))
    Write-VynProgress 54 'Verificando arquivos protegidos'
    $checks.Add((Invoke-IntegrityCheck 'protectedFiles' 'sfc.exe' @('/verifyonly') 54 36 -Unicode))
}

Write-VynProgress 92 'Executando análise independente VYN'
$independentStarted = Get-Date

$healthNames = @{ 0 = 'Healthy'; 1 = 'Warning'; 2 = 'Unhealthy' }
$operationalNames = @{ 2 = 'OK'; 3 = 'Degraded'; 5 = 'Predictive Failure'; 6 = 'Error' }
$disks = @()
try {
    $disks = @(Get-CimInstance -Namespace 'root/Microsoft/Windows/Storage' -ClassName MSFT_PhysicalDisk | ForEach-Object {
        $health = $healthNames[[int]$_.HealthStatus]
        if ($null -eq $health) { $health = 'Unknown' }
        $operational = @($_.OperationalStatus | ForEach-Object {
            $name = $operationalNames[[int]$_]
            if ($null -eq $name) { 'Unknown' } else { $name }
        }) -join ', '
        [ordered]@{ name = [string]$_.FriendlyName; health = $health; operational = $operational }
    })
} catch {
    try {
        $disks = @(Get-CimInstance -ClassName Win32_DiskDrive | ForEach-Object {
            [ordered]@{ name = [string]$_.Model; health = [string]$_.Status; operational = [string]$_.Status }
        })
    } catch {
        $disks = @()
    }
}

$windowStart = (Get-Date).AddDays(-7)

$storageEvents = @()
try {
    $storageEvents = @(Get-WinEvent -FilterHashtable @{ LogName = 'System'; Id = 7, 51, 55, 57, 129, 153; StartTime = $windowStart } -MaxEvents 500 | Where-Object {
        (($_.ProviderName -in @('disk', 'Microsoft-Windows-Disk')) -and ($_.Id -in @(7, 51, 153))) -or
        (($_.ProviderName -in @('Ntfs', 'Microsoft-Windows-Ntfs', 'ReFS', 'Microsoft-Windows-ReFS')) -and ($_.Id -in @(55, 57))) -or
        (($_.ProviderName -in @('storahci', 'stornvme', 'iaStorA', 'iaStorAC', 'iaStorAVC', 'LSI_SAS', 'megasas')) -and ($_.Id -eq 129))
    })
} catch {
    $storageEvents = @()
}

$hardwareEvents = @()
try {
    $hardwareEvents = @(Get-WinEvent -FilterHashtable @{ LogName = 'System'; ProviderName = 'Microsoft-Windows-WHEA-Logger'; StartTime = $windowStart } -MaxEvents 200)
} catch {
    $hardwareEvents = @()
}

$smartFailures = @()
try {
    $smartFailures = @(Get-CimInstance -Namespace 'root\wmi' -ClassName MSStorageDriver_FailurePredictStatus | Where-Object { $_.PredictFailure -eq $true } | ForEach-Object { [string]$_.InstanceName })
} catch {
    $smartFailures = @()
}

$independent = [ordered]@{
    disks = @($disks)
    storageEventCount = $storageEvents.Count
    storageEventIds = @($storageEvents | ForEach-Object { $_.Id } | Sort-Object -Unique)
    hardwareEventCount = $hardwareEvents.Count
    hardwareEventIds = @($hardwareEvents | ForEach-Object { $_.Id } | Sort-Object -Unique)
    smartFailureCount = $smartFailures.Count
    smartFailureDevices = @($smartFailures)
    pendingReboot = [bool](Test-VynPendingReboot)
    periodDays = 7
}
$checks.Add([ordered]@{
    id = 'independentSignals'
    exitCode = 0
    durationMs = [int64]((Get-Date) - $independentStarted).TotalMilliseconds
    output = ($independent | ConvertTo-Json -Compress -Depth 5)
})

Write-VynProgress 100 'Diagnóstico concluído'
[ordered]@{ isAdministrator = [bool]$isAdministrator; checks = @($checks) } | ConvertTo-Json -Compress -Depth 4 | ConvertTo-VynAsciiJson
)ps";

const char *const repairBody = R"ps(
Write-VynProgress 2 'Confirmando permissão administrativa'
$isAdministrator = Test-VynAdministrator
$steps = New-Object System.Collections.Generic.List[object]

if ($isAdministrator) {
    Write-VynProgress 6 'Reparando o repositório de componentes'
    $steps.Add((Invoke-VynRepair 'componentStoreRepair' 'dism.exe' @('/Online', '/Cleanup-Image', '/RestoreHealth', '/English', '/NoRestart') 6 50))
    Write-VynProgress 58 'Reparando arquivos protegidos do Windows'
    $steps.Add((Invoke-VynRepair 'protectedFilesRepair' 'sfc.exe' @('/scannow') 58 38 -Unicode))
}

$rebootRecommended = [bool](Test-VynPendingReboot)

Write-VynProgress 100 'Reparo do Windows concluído'
[ordered]@{ isAdministrator = [bool]$isAdministrator; rebootRecommended = $rebootRecommended; steps = @($steps) } | ConvertTo-Json -Compress -Depth 4 | ConvertTo-VynAsciiJson
)ps";

// One script: its marker, its error preference, the shared functions with the tool runner named `runner`,
// and its body.
QString script(const char *id, const char *errorPreference, const char *runner, const char *body) {
    return technicianScriptMarker(QString::fromLatin1(id)) + QStringLiteral("\n$ErrorActionPreference = '") +
           QString::fromLatin1(errorPreference) + QLatin1Char('\'') +
           QString::fromUtf8(sharedFunctions).replace(QStringLiteral("__RUN_TOOL__"), QString::fromLatin1(runner)) +
           QString::fromUtf8(body);
}

} // namespace

const QString &SystemIntegrityService::scanScript() {
    static const QString text = script("system-integrity-scan", "Stop", "Invoke-IntegrityCheck", scanBody);
    return text;
}

const QString &SystemIntegrityService::repairScript() {
    static const QString text = script("system-repair", "Continue", "Invoke-VynRepair", repairBody);
    return text;
}

const QString &SystemIntegrityService::administratorScript() {
    static const QString text =
        technicianScriptMarker(QStringLiteral("is-administrator")) +
        QStringLiteral("\n" VYN_ASCII_JSON_FILTER "$identity = [Security.Principal.WindowsIdentity]::GetCurrent()\n"
                       "$principal = New-Object Security.Principal.WindowsPrincipal($identity)\n"
                       "@{ isAdministrator = [bool]$principal.IsInRole([Security.Principal.WindowsBuiltInRole]"
                       "::Administrator) } | ConvertTo-Json -Compress | "
                       "ConvertTo-VynAsciiJson\n");
    return text;
}

QString SystemIntegrityService::relaunchScript(const QString &executable, const QStringList &arguments) {
    const auto literal = [](const QByteArray &utf8) { return QString::fromLatin1(utf8.toBase64()); };
    const QByteArray argumentsJson =
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    return technicianScriptMarker(QStringLiteral("relaunch-as-administrator")) +
           QStringLiteral(R"ps(
$ErrorActionPreference = 'Stop'
[Console]::OutputEncoding = [System.Text.Encoding]::UTF8
$executable = [System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('%1'))
$argumentsJson = [System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('%2'))
$parsed = ConvertFrom-Json -InputObject $argumentsJson
$startArguments = @($parsed | ForEach-Object { [string]$_ })
# Start-Process reads its working folder as a wildcard pattern: the folder is escaped to be taken as written.
$folder = [System.Management.Automation.WildcardPattern]::Escape((Split-Path -Parent $executable))
if ($startArguments.Count -gt 0) {
    Start-Process -FilePath $executable -WorkingDirectory $folder -Verb RunAs -ArgumentList $startArguments
} else {
    Start-Process -FilePath $executable -WorkingDirectory $folder -Verb RunAs
}
)ps")
               .arg(literal(executable.toUtf8()), literal(argumentsJson));
}

} // namespace vyn
