# Microsoft Defender's commands (the Defender module): CIM instances of the MSFT_Mp* classes of
# root/Microsoft/Windows/Defender, as the module's cmdlets hand them over.
#
#   commands/Get-MpComputerStatus.json   one MSFT_MpComputerStatus object
#   commands/Get-MpPreference.json       one MSFT_MpPreference object
#   commands/Get-MpThreat.json           a list of MSFT_MpThreat objects
#   commands/Get-MpThreatDetection.json  a list of MSFT_MpThreatDetection objects
#   commands/Start-MpScan.json           {"detections": [MSFT_MpThreatDetection objects the scan adds to the
#                                        history]}
# Each may instead be {"error": {"message", "category", "id"}}: the command's error record (a Defender that is
# off answers "HRESULT 0x800106ba"), written as the non-terminating error the cmdlets write; -ErrorAction Stop
# makes it terminating. A machine without the file (nor a machine it is based on with it) has no answer: the
# stand-in stops the script, as the fixture is missing.

# Detections that a Start-MpScan of this run added to the history.
$script:VynScanDetections = [System.Collections.Generic.List[object]]::new()

function Read-VynCommandAnswer([string]$Command) {
    $answer = Read-VynFixture "commands/$Command.json"
    if ($null -eq $answer) { throw "the sample machine has no answer for $Command (commands/$Command.json)" }
    return , $answer
}

# The fixture's failure for `$Command` written as its error; $true when there was one.
function Write-VynCommandFailure($Cmdlet, $Answer, [string]$Command) {
    $failure = Get-VynFailure $Answer $Command
    if ($null -eq $failure) { return $false }
    $Cmdlet.WriteError($failure)
    return $true
}

function Get-MpComputerStatus {
    [CmdletBinding()]
    param([int]$ThrottleLimit, [switch]$AsJob)
    Add-VynCall 'Get-MpComputerStatus' ([ordered]@{})
    $answer = Read-VynCommandAnswer 'Get-MpComputerStatus'
    if (Write-VynCommandFailure $PSCmdlet $answer 'Get-MpComputerStatus') { return }
    New-VynCimInstances 'MSFT_MpComputerStatus' $answer
}

function Get-MpPreference {
    [CmdletBinding()]
    param([int]$ThrottleLimit, [switch]$AsJob)
    Add-VynCall 'Get-MpPreference' ([ordered]@{})
    $answer = Read-VynCommandAnswer 'Get-MpPreference'
    if (Write-VynCommandFailure $PSCmdlet $answer 'Get-MpPreference') { return }
    New-VynCimInstances 'MSFT_MpPreference' $answer
}

function Get-MpThreat {
    [CmdletBinding()]
    param([Parameter(Position = 0)][int64[]]$ThreatID, [int]$ThrottleLimit, [switch]$AsJob)
    Add-VynCall 'Get-MpThreat' ([ordered]@{ threatId = $ThreatID })
    $answer = Read-VynCommandAnswer 'Get-MpThreat'
    if (Write-VynCommandFailure $PSCmdlet $answer 'Get-MpThreat') { return }
    foreach ($threat in @(New-VynCimInstances 'MSFT_MpThreat' @($answer | Where-Object { $null -ne $_ }))) {
        if ($null -eq $ThreatID -or $ThreatID -contains $threat.ThreatID) { $threat }
    }
}

function Get-MpThreatDetection {
    [CmdletBinding()]
    param([Parameter(Position = 0)][int64[]]$ThreatID, [int]$ThrottleLimit, [switch]$AsJob)
    Add-VynCall 'Get-MpThreatDetection' ([ordered]@{ threatId = $ThreatID })
    $answer = Read-VynCommandAnswer 'Get-MpThreatDetection'
    if (Write-VynCommandFailure $PSCmdlet $answer 'Get-MpThreatDetection') { return }
    $all = @(@($answer | Where-Object { $null -ne $_ }) + @($script:VynScanDetections))
    foreach ($detection in @(New-VynCimInstances 'MSFT_MpThreatDetection' $all)) {
        if ($null -eq $ThreatID -or $ThreatID -contains $detection.ThreatID) { $detection }
    }
}

function Start-MpScan {
    [CmdletBinding()]
    param(
        [ValidateSet('FullScan', 'QuickScan', 'CustomScan', 'OfflineScan')][string]$ScanType = 'QuickScan',
        [string]$ScanPath,
        [int]$ThrottleLimit,
        [switch]$AsJob
    )
    Add-VynCall 'Start-MpScan' ([ordered]@{ scanType = $ScanType; scanPath = $ScanPath })
    $answer = Read-VynCommandAnswer 'Start-MpScan'
    if (Write-VynCommandFailure $PSCmdlet $answer 'Start-MpScan') { return }
    if ($answer.PSObject.Properties['detections']) {
        foreach ($detection in @($answer.detections)) { $script:VynScanDetections.Add($detection) }
    }
}
