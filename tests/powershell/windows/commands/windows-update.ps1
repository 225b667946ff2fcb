# New-Object -ComObject Microsoft.Update.Session: the Windows Update Agent's session of the sample machine, whose
# searcher answers from commands/WindowsUpdateSearch.json. Every other New-Object goes to the real cmdlet.
#
#   {"updates": [{"Title": ..., "Identity": {"UpdateID": ..., "RevisionNumber": N}, "Categories": [{"Name": ...}],
#                 "LastDeploymentChangeTime": "2024-11-05 18:00:00", "DriverVerDate": "2024-10-24", ...}]}
#   {"error": {"message": ..., "hresult": "0x8024402C"}}  the search fails as the agent does (a COMException)
#
# An update has every property of the agent's driver update (IUpdate and IWindowsDriverUpdate); one the file
# leaves out is $null. Dates are COM dates: DateTime values of unspecified kind, holding the agent's UTC clock.

$script:VynUpdateProperties = @(
    'AutoDownload', 'AutoSelection', 'AutoSelectOnWebSites', 'BrowseOnly', 'BundledUpdates', 'CanRequireSource',
    'Categories', 'CveIDs', 'Deadline', 'DeltaCompressedContentAvailable', 'DeltaCompressedContentPreferred',
    'DeploymentAction', 'Description', 'DeviceProblemNumber', 'DeviceStatus', 'DownloadContents',
    'DownloadPriority', 'DriverClass', 'DriverHardwareID', 'DriverManufacturer', 'DriverModel', 'DriverProvider',
    'DriverVerDate', 'EulaAccepted', 'EulaText', 'HandlerID', 'Identity', 'Image', 'InstallationBehavior',
    'IsBeta', 'IsDownloaded', 'IsHidden', 'IsInstalled', 'IsMandatory', 'IsPresent', 'IsUninstallable',
    'KBArticleIDs', 'Languages', 'LastDeploymentChangeTime', 'MaxDownloadSize', 'MinDownloadSize', 'MoreInfoUrls',
    'MsrcSeverity', 'PerUser', 'RebootRequired', 'RecommendedCpuSpeed', 'RecommendedHardDiskSpace',
    'RecommendedMemory', 'ReleaseNotes', 'SecurityBulletinIDs', 'SupersededUpdateIDs', 'SupportUrl', 'Title',
    'Type', 'UninstallationBehavior', 'UninstallationNotes', 'UninstallationSteps', 'IsAssigned')

function ConvertTo-VynComDate($Text) {
    if ($null -eq $Text) { return $null }
    $moment = [datetime]::ParseExact([string]$Text, [string[]]@('yyyy-MM-dd HH:mm:ss', 'yyyy-MM-dd'),
        [System.Globalization.CultureInfo]::InvariantCulture, [System.Globalization.DateTimeStyles]::None)
    return [datetime]::SpecifyKind($moment, [System.DateTimeKind]::Unspecified)
}

# A list of the agent's (UpdateCollection, CategoryCollection...): Count, Item(i), and enumerable.
function New-VynComCollection([object[]]$Items) {
    $list = [System.Collections.Generic.List[object]]::new()
    foreach ($item in $Items) { $list.Add($item) }
    return , $list
}

function New-VynUpdate($Given) {
    $update = [ordered]@{}
    foreach ($name in $script:VynUpdateProperties) { $update[$name] = $null }
    foreach ($property in $Given.PSObject.Properties) {
        if (-not $update.Contains($property.Name)) { throw "a Windows update has no property '$($property.Name)'" }
        $update[$property.Name] = $property.Value
    }
    foreach ($name in @('LastDeploymentChangeTime', 'DriverVerDate', 'Deadline')) {
        $update[$name] = ConvertTo-VynComDate $update[$name]
    }
    $categories = @(foreach ($category in @($update['Categories'])) {
            if ($null -ne $category) { [pscustomobject]@{ Name = [string]$category.Name; CategoryID = $null; Type = 'Product' } }
        })
    $update['Categories'] = New-VynComCollection $categories
    if ($null -ne $update['Identity']) {
        $update['Identity'] = [pscustomobject]@{ UpdateID = [string]$update['Identity'].UpdateID
            RevisionNumber = [int]$update['Identity'].RevisionNumber }
    }
    return [pscustomobject]$update
}

function New-VynUpdateSession {
    $session = [pscustomobject]@{ ClientApplicationID = ''; ReadOnly = $false; UserLocale = 1046; WebProxy = $null }
    $session | Add-Member -MemberType ScriptMethod -Name CreateUpdateSearcher -Value {
        $searcher = [pscustomobject]@{ Online = $true; ServerSelection = 0; ServiceID = ''; ClientApplicationID = ''
            IncludePotentiallySupersededUpdates = $false; CanAutomaticallyUpgradeService = $false; IgnoreDownloadPriority = $false }
        $searcher | Add-Member -MemberType ScriptMethod -Name Search -Value {
            param([string]$Criteria)
            Add-VynCall 'IUpdateSearcher.Search' ([ordered]@{ criteria = $Criteria; online = [bool]$this.Online })
            $answer = Read-VynFixture 'commands/WindowsUpdateSearch.json'
            if ($null -eq $answer) { $answer = [pscustomobject]@{ updates = @() } }
            if ($answer.PSObject.Properties['error']) {
                $exception = [System.Runtime.InteropServices.COMException]::new([string]$answer.error.message,
                    [Convert]::ToInt32([string]$answer.error.hresult, 16))
                throw $exception
            }
            $updates = @(foreach ($given in @($answer.updates)) { if ($null -ne $given) { New-VynUpdate $given } })
            return [pscustomobject]@{ ResultCode = 2; RootCategories = $null; Updates = (New-VynComCollection $updates)
                Warnings = (New-VynComCollection @()) }
        }
        return $searcher
    }
    return $session
}

function New-Object {
    [CmdletBinding(DefaultParameterSetName = 'Net')]
    param(
        [Parameter(ParameterSetName = 'Net', Mandatory, Position = 0)][string]$TypeName,
        [Parameter(ParameterSetName = 'Net', Position = 1)][Alias('Args')][object[]]$ArgumentList,
        [Parameter(ParameterSetName = 'Com', Mandatory, Position = 0)][string]$ComObject,
        [Parameter(ParameterSetName = 'Com')][switch]$Strict,
        [System.Collections.IDictionary]$Property
    )
    if ($PSCmdlet.ParameterSetName -eq 'Net') {
        # The object itself, not wrapped in a PSObject: pwsh 7.6 cannot take a wrapped List[object] apart in
        # @($list) ("Argument types do not match"), where Windows PowerShell 5.1 can.
        $made = Microsoft.PowerShell.Utility\New-Object @PSBoundParameters
        if ($null -ne $made -and -not $PSBoundParameters.ContainsKey('Property') -and
            $made.PSObject.BaseObject -isnot [System.Management.Automation.PSCustomObject]) {
            return , $made.PSObject.BaseObject
        }
        return , $made
    }
    Add-VynCall 'New-Object' ([ordered]@{ comObject = $ComObject })
    if ($ComObject -eq 'Microsoft.Update.Session') { return New-VynUpdateSession }
    $PSCmdlet.ThrowTerminatingError([System.Management.Automation.ErrorRecord]::new(
            [System.Runtime.InteropServices.COMException]::new(
                "Retrieving the COM class factory for component with CLSID {00000000-0000-0000-0000-000000000000} failed due to the following error: 80040154 Class not registered (0x80040154 (REGDB_E_CLASSNOTREG)).",
                -2147221164), 'NoCOMClassIdentified,Microsoft.PowerShell.Commands.NewObjectCommand',
            [System.Management.Automation.ErrorCategory]::ResourceUnavailable, $ComObject))
}
