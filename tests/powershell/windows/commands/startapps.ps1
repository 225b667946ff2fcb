# Get-StartApps (StartLayout module): the applications of the Start menu, {Name, AppID}.
#   commands/Get-StartApps.json  a list of {"Name", "AppID"}, or {"error": {...}} (written as the command's error)

function Get-StartApps {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string]$Name)
    Add-VynCall 'Get-StartApps' ([ordered]@{ name = $Name })
    $answer = Read-VynCommandAnswer 'Get-StartApps'
    if (Write-VynCommandFailure $PSCmdlet $answer 'Get-StartApps') { return }
    foreach ($application in @($answer)) {
        if ($null -eq $application) { continue }
        $entry = [pscustomobject][ordered]@{ Name = [string]$application.Name; AppID = [string]$application.AppID }
        if ([string]::IsNullOrEmpty($Name) -or $entry.Name -like "*$Name*") { $entry }
    }
}
