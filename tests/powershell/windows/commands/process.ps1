# Start-Process -Verb RunAs: the administrator prompt of Windows. Nothing is started: the user accepts the
# prompt (no output) or refuses it, and Start-Process then fails with the error Windows PowerShell gives
# ("This command cannot be run due to the error: The operation was canceled by the user."), as the
# powershell.exe stand-in plays it. The choice: $env:VYN_STANDIN_ELEVATION (accept | refuse), else
#   commands/Start-Process.json  {"elevation": "accept" | "refuse"}
# else accept. A start without -Verb RunAs is not answered (no script of the program makes one).
#
# As the real cmdlet does, it reads -WorkingDirectory as a wildcard pattern and fails, before any prompt, when
# the pattern matches no folder of the sample machine or more than one. The machine's folders: the folder of
# the program being started (-FilePath, which Windows found there) and those environment.json lists under
# "folders".

function Start-Process {
    [CmdletBinding(DefaultParameterSetName = 'Default')]
    param(
        [Parameter(Mandatory, Position = 0)][Alias('PSPath', 'Path')][string]$FilePath,
        [Parameter(Position = 1)][Alias('Args')][string[]]$ArgumentList,
        [string]$WorkingDirectory,
        [switch]$PassThru,
        [switch]$Wait,
        [System.Diagnostics.ProcessWindowStyle]$WindowStyle,
        [Parameter(ParameterSetName = 'UseShellExecute')][string]$Verb,
        [Parameter(ParameterSetName = 'Default')][switch]$NoNewWindow
    )
    $choice = [string]$env:VYN_STANDIN_ELEVATION
    if ([string]::IsNullOrWhiteSpace($choice)) {
        $answer = Read-VynFixture 'commands/Start-Process.json'
        $choice = 'accept'
        if ($null -ne $answer -and $answer.PSObject.Properties['elevation']) { $choice = [string]$answer.elevation }
    }
    $accepted = $choice.Trim().ToLowerInvariant() -ne 'refuse'
    Add-VynCall 'Start-Process' ([ordered]@{
            filePath = $FilePath; argumentList = $ArgumentList; workingDirectory = $WorkingDirectory; verb = $Verb
            accepted = $accepted })
    if ($PSBoundParameters.ContainsKey('WorkingDirectory')) {
        $folders = [System.Collections.Generic.List[string]]::new()
        $folders.Add((($FilePath -replace '/', '\') -replace '\\[^\\]*$', ''))
        if ($script:Environment.PSObject.Properties['folders']) {
            foreach ($folder in @($script:Environment.folders)) { $folders.Add([string]$folder) }
        }
        $pattern = [System.Management.Automation.WildcardPattern]::new(($WorkingDirectory -replace '/', '\'),
            [System.Management.Automation.WildcardOptions]::IgnoreCase)
        $matched = @($folders | Where-Object { $pattern.IsMatch($_) } | Sort-Object -Unique)
        if ($matched.Count -ne 1) {
            $message = "Cannot perform operation because the wildcard path $WorkingDirectory did not resolve to a file."
            if ($matched.Count -gt 1) {
                $message = 'Cannot perform operation because the path resolved to more than one file. This command cannot operate on multiple files.'
            }
            $PSCmdlet.ThrowTerminatingError((New-VynFailure ([pscustomobject]@{
                            message = $message; category = 'InvalidOperation'
                            id = 'InvalidOperationException,Microsoft.PowerShell.Commands.StartProcessCommand'
                            exception = 'System.InvalidOperationException' }) $WorkingDirectory))
        }
    }
    if ($Verb -ne 'RunAs') { throw "the Start-Process stand-in answers -Verb RunAs only (got '$Verb')" }
    if ($PassThru -or $Wait) { throw 'the Start-Process stand-in answers no -PassThru nor -Wait' }
    if (-not $accepted) {
        $PSCmdlet.ThrowTerminatingError((New-VynFailure ([pscustomobject]@{
                        message = 'This command cannot be run due to the error: The operation was canceled by the user.'
                        category = 'InvalidOperation'; id = 'InvalidOperationException,Microsoft.PowerShell.Commands.StartProcessCommand'
                        exception = 'System.InvalidOperationException' }) ''))
    }
}
