# Runs several of the program's scripts one after another in this one PowerShell process, each as a script
# file of its own in a pipeline of its own (no try or trap of ours around it: an error ends the script only
# where it would end a process of its own), and keeps for each what a process of its own would have shown:
# standard output (the success output and warnings as pwsh writes them), standard error (the script's own
# writes there, and each error record as a line "ERROR RECORD: <text>"), the exit code (the script's `exit`, 0
# when it has none, 1 when it ended in a terminating error, "timeout" when it ran past -Seconds and was
# stopped) and the script faults of its $Error (Get-VynScriptFaults). Standard output is written in the code
# page the console starts in (850, as on a Brazilian Windows), standard error in the console's encoding as
# the script left it. Started by run_scripts.py through vyn-windows-powershell, so the stand-ins are loaded.
#
#   run_batch.ps1 JOBS SECONDS    JOBS: a JSON list of {"script": path of the script file, "output": path prefix}
param([Parameter(Mandatory)][string]$Jobs, [int]$Seconds = 180)

$ErrorActionPreference = 'Continue'
$consoleCodePage = [System.Text.Encoding]::GetEncoding(850)
$utf8 = [System.Text.UTF8Encoding]::new($false)
$consoleOut = [Console]::Out
$consoleError = [Console]::Error
$module = (Get-Module -Name VynWindows).Path

# A runspace of its own for the scripts, with the stand-ins loaded: a script that runs past its time is
# stopped there, and this one goes on with the next.
function New-VynRunspace {
    $state = [System.Management.Automation.Runspaces.InitialSessionState]::CreateDefault2()
    $state.ImportPSModule([string[]]@($module))
    $runspace = [System.Management.Automation.Runspaces.RunspaceFactory]::CreateRunspace($state)
    $runspace.Open()
    return $runspace
}

# `$Script` run on the runspace to its end, its output returned.
function Invoke-VynOn($Runspace, [string]$Script) {
    $shell = [PowerShell]::Create()
    $shell.Runspace = $Runspace
    try { return $shell.AddScript($Script).Invoke() } finally { $shell.Dispose() }
}

$runspace = New-VynRunspace
foreach ($job in @(Get-Content -LiteralPath $Jobs -Raw | ConvertFrom-Json)) {
    $env:VYN_WINDOWS_CALLS = $job.output + '.calls'
    $out = [System.IO.StringWriter]::new()
    $err = [System.IO.StringWriter]::new()
    [Console]::OutputEncoding = $consoleCodePage
    [Console]::SetOut($out)
    [Console]::SetError($err)
    [void](Invoke-VynOn $runspace '$global:Error.Clear(); $global:LASTEXITCODE = 0; Reset-VynClock; Set-StrictMode -Version Latest')
    $shell = [PowerShell]::Create()
    $shell.Runspace = $runspace
    # A command's process ends with 1 when its last statement failed: its file ends by keeping that statement's $?.
    [void](Invoke-VynOn $runspace '$global:VynCommandSucceeded = $true')
    [void]$shell.AddScript('param($Path) & $Path').AddArgument($job.script)
    $output = [System.Management.Automation.PSDataCollection[psobject]]::new()
    $handle = $shell.BeginInvoke([System.Management.Automation.PSDataCollection[psobject]]::new(), $output)
    $code = '0'
    if (-not $handle.AsyncWaitHandle.WaitOne([TimeSpan]::FromSeconds($Seconds))) {
        $code = 'timeout'
        $stopping = $shell.BeginStop($null, $null)
        [void]$stopping.AsyncWaitHandle.WaitOne([TimeSpan]::FromSeconds(10))
    } else {
        try { [void]$shell.EndInvoke($handle) } catch { $code = '1' }
        if ($shell.InvocationStateInfo.State -eq 'Failed') { $code = '1' }
    }
    if ($code -eq '1' -and $null -ne $shell.InvocationStateInfo.Reason) {
        $reason = $shell.InvocationStateInfo.Reason
        $record = $reason.PSObject.Properties['ErrorRecord']
        $text = if ($null -ne $record -and $null -ne $record.Value) { ($record.Value | Out-String) } else { $reason.Message }
        $err.WriteLine('ERROR RECORD: ' + ($text -replace '\s+', ' ').Trim())
    }
    foreach ($item in $output) {
        if ($item -is [string]) { $out.WriteLine($item) } else { $out.Write(($item | Out-String)) }
    }
    foreach ($warning in $shell.Streams.Warning) { $out.WriteLine('WARNING: ' + $warning.Message) }
    foreach ($information in $shell.Streams.Information) { $out.WriteLine([string]$information.MessageData) }
    foreach ($record in $shell.Streams.Error) {
        $err.WriteLine('ERROR RECORD: ' + (($record | Out-String) -replace '\s+', ' ').Trim())
    }
    $faults = @()
    if ($code -eq 'timeout') {
        $shell.Dispose()
        $runspace.Dispose()
        $runspace = New-VynRunspace
    } else {
        $shell.Dispose()
        # A script that ends without `exit` ends its process with 0, whatever its last program returned.
        $ast = [System.Management.Automation.Language.Parser]::ParseFile($job.script, [ref]$null, [ref]$null)
        if ($code -eq '0' -and
            $null -ne $ast.Find({ param($node) $node -is [System.Management.Automation.Language.ExitStatementAst] }, $true)) {
            $code = [string][int]$runspace.SessionStateProxy.GetVariable('LASTEXITCODE')
        } elseif ($code -eq '0' -and $job.command -and -not $runspace.SessionStateProxy.GetVariable('VynCommandSucceeded')) {
            $code = '1'
        }
        $faults = @(Invoke-VynOn $runspace 'Get-VynScriptFaults $global:Error')
    }
    $errorEncoding = [Console]::OutputEncoding
    [Console]::SetOut($consoleOut)
    [Console]::SetError($consoleError)
    [System.IO.File]::WriteAllBytes($job.output + '.stdout', $consoleCodePage.GetBytes($out.ToString()))
    [System.IO.File]::WriteAllBytes($job.output + '.stderr', $errorEncoding.GetBytes($err.ToString()))
    [System.IO.File]::WriteAllText($job.output + '.faults', (($faults | ForEach-Object { [string]$_ + "`n" }) -join ''), $utf8)
    [System.IO.File]::WriteAllText($job.output + '.exit', $code, $utf8)
}
