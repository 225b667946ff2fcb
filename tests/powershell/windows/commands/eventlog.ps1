# Get-WinEvent: the event logs of the sample machine, as records with the properties of .NET's
# System.Diagnostics.Eventing.Reader.EventLogRecord (and the Message Get-WinEvent adds), newest first.
#
#   commands/Get-WinEvent.json = {"capturedAt": ISO 8601 instant, "logs": {"<log name>": [event...] | {"error": ...}}}
#
# An event: {"Id", "ProviderName", "TimeCreated" (ISO 8601 with its offset, read as the local DateTime),
# "Level" (1 critical ... 4 information), "LevelDisplayName" (in the machine's language), "Message",
# "RecordId", "MachineName", "EventData": {name: value, ...} (the <EventData> of ToXml(), in order), and
# "Properties": [values] (the EventData values when left out)}. A log not listed does not exist.
#
# The logs are what the machine held at "capturedAt": a StartTime or EndTime of a query, which the scripts
# write relative to now (Get-Date, the machine's clock), is moved by (capturedAt - now), so "the last 7 days"
# are the 7 days before the capture. As Windows does, a query that finds nothing writes the error
# NoMatchingEventsFound, and one that names a log the machine does not have NoMatchingLogsFound (both
# non-terminating). Without "capturedAt" the queries take the times as they are.

class VynEventProperty {
    [object]$Value
    VynEventProperty([object]$value) { $this.Value = $value }
}

class VynEventLogRecord {
    [int]$Id
    [Nullable[byte]]$Version
    [Nullable[int]]$Qualifiers
    [Nullable[byte]]$Level
    [Nullable[int]]$Task
    [Nullable[int16]]$Opcode
    [Nullable[int64]]$Keywords
    [Nullable[int64]]$RecordId
    [string]$ProviderName
    [Nullable[guid]]$ProviderId
    [string]$LogName
    [Nullable[int]]$ProcessId
    [Nullable[int]]$ThreadId
    [string]$MachineName
    [object]$UserId
    [Nullable[datetime]]$TimeCreated
    [Nullable[guid]]$ActivityId
    [Nullable[guid]]$RelatedActivityId
    [string]$ContainerLog
    [int[]]$MatchedQueryIds = @()
    [object]$Bookmark
    [string]$LevelDisplayName
    [string]$OpcodeDisplayName
    [string]$TaskDisplayName
    [string[]]$KeywordsDisplayNames = @()
    [System.Collections.Generic.List[VynEventProperty]]$Properties = [System.Collections.Generic.List[VynEventProperty]]::new()
    [string]$Message
    hidden [System.Collections.Specialized.OrderedDictionary]$EventData = [ordered]@{}

    [string] FormatDescription() { return $this.Message }

    [string] ToXml() {
        $escape = { param($text) [System.Security.SecurityElement]::Escape([string]$text) }
        $xml = [System.Text.StringBuilder]::new()
        [void]$xml.Append("<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System>")
        [void]$xml.Append("<Provider Name='" + (& $escape $this.ProviderName) + "'/>")
        [void]$xml.Append('<EventID>' + $this.Id + '</EventID>')
        if ($null -ne $this.Level) { [void]$xml.Append('<Level>' + $this.Level + '</Level>') }
        if ($null -ne $this.TimeCreated) {
            $utc = $this.TimeCreated.ToUniversalTime().ToString('yyyy-MM-ddTHH:mm:ss.fffffff', [Globalization.CultureInfo]::InvariantCulture)
            [void]$xml.Append("<TimeCreated SystemTime='" + $utc + "Z'/>")
        }
        if ($null -ne $this.RecordId) { [void]$xml.Append('<EventRecordID>' + $this.RecordId + '</EventRecordID>') }
        [void]$xml.Append('<Channel>' + (& $escape $this.LogName) + '</Channel>')
        [void]$xml.Append('<Computer>' + (& $escape $this.MachineName) + '</Computer>')
        [void]$xml.Append('</System><EventData>')
        foreach ($name in $this.EventData.Keys) {
            [void]$xml.Append("<Data Name='" + (& $escape $name) + "'>" + (& $escape $this.EventData[$name]) + '</Data>')
        }
        [void]$xml.Append('</EventData></Event>')
        return $xml.ToString()
    }
}

# An instant of a fixture (ISO 8601 text with its offset) as the local DateTime Windows hands over. PowerShell 7's
# ConvertFrom-Json may have read the text as a DateTime already, keeping the instant.
function ConvertTo-VynLocalTime($Value) {
    if ($Value -is [datetime]) {
        if ($Value.Kind -eq [DateTimeKind]::Unspecified) { throw "an instant without its offset: $Value" }
        return $Value.ToLocalTime()
    }
    if ($Value -is [DateTimeOffset]) { return $Value.LocalDateTime }
    $moment = [DateTimeOffset]::Parse([string]$Value, [Globalization.CultureInfo]::InvariantCulture,
        [Globalization.DateTimeStyles]::None)
    return $moment.LocalDateTime
}

function New-VynEventLogRecord($Entry, [string]$Log) {
    $known = @('Id', 'ProviderName', 'TimeCreated', 'Level', 'LevelDisplayName', 'Message', 'RecordId',
        'MachineName', 'EventData', 'Properties', 'Task', 'TaskDisplayName', 'Keywords', 'ProcessId', 'ThreadId')
    foreach ($given in $Entry.PSObject.Properties) {
        if ($known -notcontains $given.Name) { throw "Get-WinEvent fixture: an event has no property '$($given.Name)'" }
    }
    $record = [VynEventLogRecord]::new()
    $record.Id = [int]$Entry.Id
    $record.LogName = $Log
    $record.ContainerLog = $Log
    $record.ProviderName = [string]$Entry.ProviderName
    foreach ($name in @('Level', 'RecordId', 'Task', 'Keywords', 'ProcessId', 'ThreadId')) {
        if ($Entry.PSObject.Properties[$name] -and $null -ne $Entry.$name) { $record.$name = $Entry.$name }
    }
    foreach ($name in @('LevelDisplayName', 'Message', 'MachineName', 'TaskDisplayName')) {
        if ($Entry.PSObject.Properties[$name]) { $record.$name = $Entry.$name }
    }
    if ($Entry.PSObject.Properties['TimeCreated'] -and $null -ne $Entry.TimeCreated) {
        $record.TimeCreated = ConvertTo-VynLocalTime $Entry.TimeCreated
    }
    if ($Entry.PSObject.Properties['EventData'] -and $null -ne $Entry.EventData) {
        foreach ($data in $Entry.EventData.PSObject.Properties) { $record.EventData[$data.Name] = $data.Value }
    }
    $values = @($record.EventData.Values)
    if ($Entry.PSObject.Properties['Properties']) { $values = @($Entry.Properties) }
    foreach ($value in $values) { $record.Properties.Add([VynEventProperty]::new($value)) }
    return $record
}

function Test-VynEventFilter($Record, [hashtable]$Filter, [timespan]$Shift) {
    foreach ($key in $Filter.Keys) {
        $wanted = $Filter[$key]
        switch ($key) {
            'LogName' { }
            'ProviderName' {
                if (@(@($wanted) | Where-Object { [string]$_ -eq $Record.ProviderName }).Count -eq 0) { return $false }
            }
            'Id' { if (@(@($wanted) | ForEach-Object { [int]$_ }) -notcontains $Record.Id) { return $false } }
            'Level' { if (@(@($wanted) | ForEach-Object { [int]$_ }) -notcontains [int]$Record.Level) { return $false } }
            'StartTime' {
                if ($null -eq $Record.TimeCreated) { return $false }
                if ($Record.TimeCreated.ToUniversalTime() -lt ([datetime]$wanted).Add($Shift).ToUniversalTime()) { return $false }
            }
            'EndTime' {
                if ($null -eq $Record.TimeCreated) { return $false }
                if ($Record.TimeCreated.ToUniversalTime() -gt ([datetime]$wanted).Add($Shift).ToUniversalTime()) { return $false }
            }
            default { throw "the Get-WinEvent stand-in answers no filter key '$key'" }
        }
    }
    return $true
}

function Get-WinEvent {
    [CmdletBinding(DefaultParameterSetName = 'GetLogSet')]
    param(
        [Parameter(Position = 0, ParameterSetName = 'GetLogSet')][string[]]$LogName,
        [Parameter(Mandatory, ParameterSetName = 'HashQuerySet')][hashtable[]]$FilterHashtable,
        [Parameter(ParameterSetName = 'GetProviderSet')][string[]]$ProviderName,
        [int64]$MaxEvents = -1,
        [switch]$Oldest
    )
    $filters = @()
    if ($PSCmdlet.ParameterSetName -eq 'HashQuerySet') {
        $filters = @($FilterHashtable)
    } elseif ($PSCmdlet.ParameterSetName -eq 'GetProviderSet') {
        $filters = @(@{ ProviderName = $ProviderName })
    } else {
        $filters = @(@{ LogName = $LogName })
    }
    $described = @(foreach ($filter in $filters) {
            $entry = [ordered]@{}
            foreach ($key in @($filter.Keys | Sort-Object)) {
                $value = $filter[$key]
                if ($value -is [datetime]) { $value = $value.ToString('o', [Globalization.CultureInfo]::InvariantCulture) }
                $entry[$key] = $value
            }
            $entry
        })
    Add-VynCall 'Get-WinEvent' ([ordered]@{ filter = $described; maxEvents = $MaxEvents })

    $answer = Read-VynFixture 'commands/Get-WinEvent.json'
    if ($null -eq $answer) { throw 'the sample machine has no answer for Get-WinEvent (commands/Get-WinEvent.json)' }
    $failure = Get-VynFailure $answer 'Get-WinEvent'
    if ($null -ne $failure) { $PSCmdlet.WriteError($failure); return }
    $shift = [timespan]::Zero
    if ($answer.PSObject.Properties['capturedAt']) {
        $shift = (ConvertTo-VynLocalTime $answer.capturedAt).ToUniversalTime() - (Get-Date).ToUniversalTime()
    }
    $logs = $answer.logs
    $records = [System.Collections.Generic.List[object]]::new()
    foreach ($filter in $filters) {
        $names = @()
        if ($filter.ContainsKey('LogName')) { $names = @($filter['LogName'] | ForEach-Object { [string]$_ }) }
        else { $names = @($logs.PSObject.Properties | ForEach-Object { $_.Name }) }
        foreach ($name in $names) {
            $log = $logs.PSObject.Properties[$name]
            if ($null -eq $log) {
                $PSCmdlet.WriteError((New-VynFailure ([pscustomobject]@{
                                message = "There is not an event log on the localhost computer that matches `"$name`"."
                                category = 'ObjectNotFound'
                                id = 'NoMatchingLogsFound,Microsoft.PowerShell.Commands.GetWinEventCommand' }) $name))
                continue
            }
            $logFailure = Get-VynFailure $log.Value $name
            if ($null -ne $logFailure) { $PSCmdlet.WriteError($logFailure); continue }
            foreach ($entry in @($log.Value)) {
                if ($null -eq $entry) { continue }
                $record = New-VynEventLogRecord $entry $log.Name
                if (Test-VynEventFilter $record $filter $shift) { $records.Add($record) }
            }
        }
    }
    $ordered = @($records | Sort-Object -Property @{ Expression = { if ($null -eq $_.TimeCreated) { [datetime]::MinValue } else { $_.TimeCreated.ToUniversalTime() } }; Descending = (-not $Oldest) })
    if ($MaxEvents -ge 0) { $ordered = @($ordered | Select-Object -First $MaxEvents) }
    if ($ordered.Count -eq 0) {
        $PSCmdlet.WriteError((New-VynFailure ([pscustomobject]@{
                        message = 'No events were found that match the specified selection criteria.'
                        category = 'ObjectNotFound'
                        id = 'NoMatchingEventsFound,Microsoft.PowerShell.Commands.GetWinEventCommand' }) 'Get-WinEvent'))
        return
    }
    $ordered
}
