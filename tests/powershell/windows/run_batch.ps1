# Runs several of the program's scripts one after another in this one PowerShell process, each as a script
# file of its own in a scope of its own, and keeps for each what a process of its own would have shown:
# standard output (the success output and warnings as pwsh writes them), standard error (the script's own
# writes there, and each error record as a line "ERROR RECORD: <text>") and the exit code (the script's
# `exit`, 1 when it ended in a terminating error). Started by run_scripts.py through vyn-windows-powershell,
# so the stand-ins are loaded and strict mode is on.
#
#   run_batch.ps1 JOBS    JOBS: a JSON list of {"script": path of the script file, "output": path prefix}
param([Parameter(Mandatory)][string]$Jobs)

$ErrorActionPreference = 'Continue'
foreach ($job in @(Get-Content -LiteralPath $Jobs -Raw | ConvertFrom-Json)) {
    Reset-VynClock
    $env:VYN_WINDOWS_CALLS = $job.output + '.calls'
    $out = [System.IO.StringWriter]::new()
    $err = [System.IO.StringWriter]::new()
    $consoleOut = [Console]::Out
    $consoleError = [Console]::Error
    [Console]::SetOut($out)
    [Console]::SetError($err)
    $code = 0
    try {
        $global:LASTEXITCODE = 0
        & $job.script *>&1 | ForEach-Object {
            if ($_ -is [System.Management.Automation.ErrorRecord]) {
                $err.WriteLine('ERROR RECORD: ' + (($_ | Out-String) -replace '\s+', ' ').Trim())
            } elseif ($_ -is [System.Management.Automation.WarningRecord]) {
                $out.WriteLine('WARNING: ' + $_.Message)
            } elseif ($_ -is [System.Management.Automation.InformationRecord]) {
                $out.WriteLine([string]$_.MessageData)
            } elseif ($_ -is [string]) {
                $out.WriteLine($_)
            } else {
                $out.Write(($_ | Out-String))
            }
        }
        $code = [int]$global:LASTEXITCODE
    } catch {
        $err.WriteLine('ERROR RECORD: ' + (($_ | Out-String) -replace '\s+', ' ').Trim())
        $code = 1
    } finally {
        [Console]::SetOut($consoleOut)
        [Console]::SetError($consoleError)
    }
    $utf8 = [System.Text.UTF8Encoding]::new($false)
    [System.IO.File]::WriteAllText($job.output + '.stdout', $out.ToString(), $utf8)
    [System.IO.File]::WriteAllText($job.output + '.stderr', $err.ToString(), $utf8)
    [System.IO.File]::WriteAllText($job.output + '.exit', [string]$code, $utf8)
}
