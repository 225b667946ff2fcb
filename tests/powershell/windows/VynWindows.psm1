# Stand-ins for the Windows-only commands, classes and programs the program's PowerShell scripts use, answering
# from the folder of one sample machine ($env:VYN_WINDOWS_MACHINE): Windows' own objects, with the properties
# and types Windows documents for them.
#
#   <machine>/cim/<Class>.json        the instances of a CIM class: a list of objects, or an object
#                                      {"error": {...}} for a query that fails (see New-VynFailure)
#   <machine>/commands/<Command>.json  the answer of a command that is not a CIM query (its stand-in in
#                                      commands/*.ps1 says what it holds)
#   <machine>/programs/<name>.json     the answers of a Windows program (program_stub.py)
#   <machine>/environment.json         environment variables the script finds set, "administrator" (true when
#                                      the script runs elevated), "now" (the moment the clock starts at, see
#                                      Get-Date) and "basedOn": the name of another machine (a folder beside
#                                      this one) whose files answer what this one leaves out
#
# Every property a class documents (classes/<Class>.json: its namespace and each property's CIM type) is on
# every instance; one the fixture leaves out is $null, as Windows leaves an empty property. Values are cast to
# the documented type: counts and sizes as UInt32/UInt64, dates (written as CIM datetimes,
# "20230415000000.000000+000") as DateTime in local time, as Windows PowerShell hands them over.
#
# Every call is appended to $env:VYN_WINDOWS_CALLS, when set, as one JSON line: command, class, namespace,
# filter and the other parameters that choose what Windows answers.
#
# ConvertTo-Json is wrapped, with the parameters of Windows PowerShell 5.1 alone (no -EnumsAsStrings, -AsArray,
# -EscapeHandling): before the real one writes anything, its input is walked, and a leaf that is not a string,
# number, truth value or null (a DateTime, an enum, a CIM instance, any other object), a list or text that 5.1
# would write wrapped as {"value": ..., "Count": ...}, or a nested object below -Depth stops the script with the
# path of the value in the answer.

Set-StrictMode -Version Latest

$script:ClassFolder = Join-Path $PSScriptRoot 'classes'
$script:ClassCache = @{}

function Get-VynMachineFolder {
    $folder = $env:VYN_WINDOWS_MACHINE
    if ([string]::IsNullOrEmpty($folder)) { throw 'VYN_WINDOWS_MACHINE names no sample machine' }
    return $folder
}

# The folders that answer for the sample machine: its own, then those of the machines it is based on.
function Get-VynMachineFolders {
    $folders = [System.Collections.Generic.List[string]]::new()
    $folder = Get-VynMachineFolder
    while ($folder -and $folders.Count -lt 8) {
        $folders.Add($folder)
        $environment = Join-Path $folder 'environment.json'
        $folder = $null
        if (Microsoft.PowerShell.Management\Test-Path -LiteralPath $environment -PathType Leaf) {
            $settings = ConvertFrom-Json -InputObject ([System.IO.File]::ReadAllText($environment))
            if ($settings.PSObject.Properties['basedOn']) {
                $folder = Join-Path (Split-Path -Parent $folders[$folders.Count - 1]) ([string]$settings.basedOn)
            }
        }
    }
    return $folders
}

# The fixture file `$Relative` of the sample machine read as JSON (from the first of its folders that has it),
# or $null when none has it.
function Read-VynFixture([string]$Relative) {
    foreach ($folder in Get-VynMachineFolders) {
        $path = Join-Path $folder $Relative
        if (Microsoft.PowerShell.Management\Test-Path -LiteralPath $path -PathType Leaf) {
            return ConvertFrom-Json -InputObject ([System.IO.File]::ReadAllText($path)) -NoEnumerate
        }
    }
    return $null
}

# The error action the caller of a stand-in asked for: its -ErrorAction, else the $ErrorActionPreference of
# the scope that called it. A function of a module sees the preferences of the global scope only, where a
# compiled cmdlet follows its caller's: a stand-in sets this as its own before it writes an error.
function Get-VynCallerPreference([System.Management.Automation.PSCmdlet]$Cmdlet) {
    if ($Cmdlet.MyInvocation.BoundParameters.ContainsKey('ErrorAction')) {
        return $Cmdlet.MyInvocation.BoundParameters['ErrorAction']
    }
    return $Cmdlet.SessionState.PSVariable.GetValue('ErrorActionPreference')
}

function Add-VynCall([string]$Command, [System.Collections.IDictionary]$Details) {
    $log = $env:VYN_WINDOWS_CALLS
    if ([string]::IsNullOrEmpty($log)) { return }
    $entry = [ordered]@{ command = $Command }
    foreach ($key in $Details.Keys) { $entry[$key] = $Details[$key] }
    $line = Microsoft.PowerShell.Utility\ConvertTo-Json -InputObject $entry -Compress -Depth 5
    [System.IO.File]::AppendAllText($log, $line + "`n")
}

# A failure as Windows reports it: {"message", "category" (an ErrorCategory name), "id" (the
# FullyQualifiedErrorId), "exception" (a .NET exception type name, default
# Microsoft.Management.Infrastructure.CimException as a plain exception)}.
function New-VynFailure($Failure, [string]$Target) {
    $message = [string]$Failure.message
    $category = 'NotSpecified'
    if ($Failure.PSObject.Properties['category']) { $category = [string]$Failure.category }
    $id = 'HRESULT 0x80041003'
    if ($Failure.PSObject.Properties['id']) { $id = [string]$Failure.id }
    $exceptionType = 'System.Exception'
    if ($Failure.PSObject.Properties['exception']) { $exceptionType = [string]$Failure.exception }
    $exception = New-Object -TypeName $exceptionType -ArgumentList $message
    # What Windows answers, told from a fault of the script by Get-VynScriptFaults.
    $exception | Add-Member -NotePropertyName VynWindowsAnswer -NotePropertyValue $true
    return [System.Management.Automation.ErrorRecord]::new($exception, $id,
        [System.Management.Automation.ErrorCategory]$category, $Target)
}

# The fixture answer of `$Relative` when it is a failure ({"error": ...}), else $null.
function Get-VynFailure($Answer, [string]$Target) {
    if ($null -ne $Answer -and $Answer -isnot [array] -and $Answer.PSObject.Properties['error']) {
        return New-VynFailure $Answer.error $Target
    }
    return $null
}

function Get-VynClass([string]$ClassName) {
    if ($script:ClassCache.ContainsKey($ClassName)) { return $script:ClassCache[$ClassName] }
    $path = Join-Path $script:ClassFolder ($ClassName + '.json')
    if (-not (Microsoft.PowerShell.Management\Test-Path -LiteralPath $path -PathType Leaf)) {
        $script:ClassCache[$ClassName] = $null
        return $null
    }
    $class = ConvertFrom-Json -InputObject ([System.IO.File]::ReadAllText($path))
    $script:ClassCache[$ClassName] = $class
    return $class
}

# A CIM datetime ("yyyyMMddHHmmss.ffffff+UUU", UUU the offset from UTC in minutes) as the local DateTime
# Windows PowerShell makes of it; an interval ("ddddddddHHmmss.mmmmmm:000") as a TimeSpan.
function ConvertFrom-VynCimDateTime([string]$Text) {
    if ($Text -match '^(\d{8})(\d{2})(\d{2})(\d{2})\.(\d{6}):000$') {
        return [TimeSpan]::new([int]$Matches[1], [int]$Matches[2], [int]$Matches[3], [int]$Matches[4],
            [int]($Matches[5].Substring(0, 3)))
    }
    if ($Text -notmatch '^(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})\.(\d{6})([+-])(\d{3})$') {
        throw "not a CIM datetime: '$Text'"
    }
    $offset = [TimeSpan]::FromMinutes([int]$Matches[9])
    if ($Matches[8] -eq '-') { $offset = $offset.Negate() }
    $moment = [DateTimeOffset]::new([int]$Matches[1], [int]$Matches[2], [int]$Matches[3], [int]$Matches[4],
        [int]$Matches[5], [int]$Matches[6], $offset).AddTicks([int64]$Matches[7] * 10)
    return $moment.LocalDateTime
}

$script:CimTypes = @{
    'boolean' = [bool]; 'string' = [string]; 'char16' = [char]
    'uint8' = [byte]; 'sint8' = [sbyte]; 'uint16' = [uint16]; 'sint16' = [int16]
    'uint32' = [uint32]; 'sint32' = [int32]; 'uint64' = [uint64]; 'sint64' = [int64]
    'real32' = [single]; 'real64' = [double]
}

# `$Value` (from JSON) as the CIM type `$Type` ("uint32", "string[]", "datetime", "object"...).
function ConvertTo-VynCimValue($Value, [string]$Type, [string]$Where) {
    if ($null -eq $Value) { return $null }
    if ($Type.EndsWith('[]')) {
        $elementType = $Type.Substring(0, $Type.Length - 2)
        $elements = @(foreach ($element in @($Value)) { ConvertTo-VynCimValue $element $elementType $Where })
        $clr = $script:CimTypes[$elementType]
        if ($elementType -eq 'datetime') { $clr = [datetime] }
        if ($null -eq $clr) { return , [object[]]$elements }
        $typed = [Array]::CreateInstance($clr, $elements.Count)
        for ($i = 0; $i -lt $elements.Count; $i++) { $typed[$i] = $elements[$i] }
        return , $typed
    }
    if ($Type -eq 'datetime') { return ConvertFrom-VynCimDateTime ([string]$Value) }
    if ($Type -eq 'object') { return $Value }
    $clr = $script:CimTypes[$Type]
    if ($null -eq $clr) { throw "${Where}: unknown CIM type '$Type'" }
    if ($clr -eq [bool] -and $Value -isnot [bool]) { throw "${Where}: '$Value' is no boolean" }
    # Large counts are written as decimal text in the fixtures, JSON numbers losing digits beyond 2^53.
    $typed = $Value -as $clr
    if ($null -eq $typed) { throw "${Where}: '$Value' does not fit $Type" }
    return $typed
}

# The instances of `$ClassName` made from the fixture objects `$Objects`: every documented property, in the
# class's order, typed; a property the class does not document stops the test (a fixture fault).
function New-VynCimInstances([string]$ClassName, $Objects) {
    $class = Get-VynClass $ClassName
    if ($null -eq $class) { throw "no description of the class $ClassName in $script:ClassFolder" }
    $namespace = [string]$class.namespace
    $names = @($class.properties.PSObject.Properties | ForEach-Object { $_.Name })
    foreach ($object in @($Objects)) {
        foreach ($given in $object.PSObject.Properties) {
            if ($names -notcontains $given.Name) { throw "$ClassName documents no property '$($given.Name)'" }
        }
        $instance = [ordered]@{}
        foreach ($property in $class.properties.PSObject.Properties) {
            $value = $null
            $given = $object.PSObject.Properties[$property.Name]
            if ($null -ne $given) {
                $value = ConvertTo-VynCimValue $given.Value ([string]$property.Value) "$ClassName.$($property.Name)"
            }
            $instance[$property.Name] = $value
        }
        $instance['PSComputerName'] = $null
        $result = [pscustomobject]$instance
        $result.PSObject.TypeNames.Insert(0, 'Microsoft.Management.Infrastructure.CimInstance')
        $result.PSObject.TypeNames.Insert(0, "Microsoft.Management.Infrastructure.CimInstance#$namespace/$ClassName")
        $result | Add-Member -NotePropertyName 'VynCimClassName' -NotePropertyValue $ClassName
        $result
    }
}

# A WQL condition as the scripts write them: comparisons of a property with a number, a quoted text or
# True/False, joined by AND / OR (AND first).
function Test-VynWqlFilter($Instance, [string]$Filter) {
    foreach ($alternative in ($Filter -split '\s+OR\s+')) {
        $all = $true
        foreach ($condition in ($alternative -split '\s+AND\s+')) {
            if ($condition.Trim() -notmatch "^\s*(\w+)\s*(<>|!=|<=|>=|=|<|>)\s*(.+?)\s*$") {
                throw "unreadable WQL condition '$condition'"
            }
            $name = $Matches[1]; $operator = $Matches[2]; $literal = $Matches[3]
            if ($null -eq $Instance.PSObject.Properties[$name]) { throw "invalid WQL property '$name'" }
            $actual = $Instance.$name
            if ($literal -match "^'(.*)'$") { $expected = $Matches[1] -replace "''", "'" }
            elseif ($literal -eq 'True' -or $literal -eq 'False') { $expected = $literal -eq 'True' }
            elseif ($literal -eq 'NULL') { $expected = $null }
            else { $expected = [double]$literal }
            # WQL holds an empty property against a value as unknown: the instance is left out.
            if ($null -eq $actual -and $null -ne $expected) { $all = $false; break }
            $holds = switch ($operator) {
                '=' { $actual -eq $expected }
                '<>' { $actual -ne $expected }
                '!=' { $actual -ne $expected }
                '<' { $actual -lt $expected }
                '>' { $actual -gt $expected }
                '<=' { $actual -le $expected }
                '>=' { $actual -ge $expected }
            }
            if (-not $holds) { $all = $false; break }
        }
        if ($all) { return $true }
    }
    return $false
}

# The instances of a class as the sample machine answers: the fixture's objects, or its failure thrown as
# the error record a CIM query gives. A class that the machine's fixture leaves out answers nothing; a class
# not described at all is an invalid class, as Windows reports one it does not know.
function Get-VynClassInstances([string]$ClassName, [string]$Namespace) {
    $class = Get-VynClass $ClassName
    if ($null -eq $class) {
        throw (New-VynFailure ([pscustomobject]@{
                    message = 'Invalid class '; category = 'MetadataError'; id = 'HRESULT 0x80041010' }) $ClassName)
    }
    if (-not [string]::IsNullOrEmpty($Namespace)) {
        $asked = $Namespace.Replace('\', '/').ToLowerInvariant()
        if ($asked -ne ([string]$class.namespace).ToLowerInvariant()) {
            throw (New-VynFailure ([pscustomobject]@{
                        message = 'Invalid namespace '; category = 'MetadataError'; id = 'HRESULT 0x8004100e' }) $Namespace)
        }
    }
    $answer = Read-VynFixture "cim/$ClassName.json"
    $failure = Get-VynFailure $answer $ClassName
    if ($null -ne $failure) { throw $failure }
    if ($null -eq $answer) { return }
    New-VynCimInstances $ClassName $answer
}

function Get-CimInstance {
    [CmdletBinding(DefaultParameterSetName = 'ClassNameComputerSet')]
    param(
        [Parameter(Position = 0, ParameterSetName = 'ClassNameComputerSet')][string]$ClassName,
        [string]$Namespace,
        [string]$Filter,
        [Parameter(ParameterSetName = 'QuerySessionSet')][string]$Query,
        [string[]]$Property,
        [uint32]$OperationTimeoutSec
    )
    Add-VynCall 'Get-CimInstance' ([ordered]@{ class = $ClassName; namespace = $Namespace; filter = $Filter })
    if ($PSCmdlet.ParameterSetName -eq 'QuerySessionSet') { throw 'the stand-in answers no -Query' }
    try {
        $instances = @(Get-VynClassInstances $ClassName $Namespace)
    } catch {
        # What Windows answers as a failed query is written as the command's own error; a fault of the
        # stand-ins or of their fixtures stops the script.
        if ($_.FullyQualifiedErrorId -notlike 'HRESULT*') { throw }
        $ErrorActionPreference = Get-VynCallerPreference $PSCmdlet; $PSCmdlet.WriteError($_)
        return
    }
    foreach ($instance in $instances) {
        if ([string]::IsNullOrEmpty($Filter) -or (Test-VynWqlFilter $instance $Filter)) { $instance }
    }
}

# Associations are described by <machine>/cim/<Association>.json: a list of links
# {"Antecedent": {"class": C, <key property>: value...}, "Dependent": {...}}; the instances on the other side
# of the input object's links are read from their own class's fixture, matched on the key properties given.
function Get-CimAssociatedInstance {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory, Position = 1, ValueFromPipeline)][AllowNull()]$InputObject,
        [string]$Association,
        [string]$ResultClassName,
        [string]$Namespace
    )
    process {
        if ($null -eq $InputObject) {
            $PSCmdlet.ThrowTerminatingError([System.Management.Automation.ErrorRecord]::new(
                    [System.Management.Automation.ParameterBindingException]::new(
                        "Cannot bind argument to parameter 'InputObject' because it is null."),
                    'ParameterArgumentValidationErrorNullNotAllowed,Microsoft.Management.Infrastructure.CimCmdlets.GetCimAssociatedInstanceCommand',
                    [System.Management.Automation.ErrorCategory]::InvalidData, $null))
        }
        $inputClass = [string]$InputObject.VynCimClassName
        Add-VynCall 'Get-CimAssociatedInstance' ([ordered]@{
                class = $inputClass; association = $Association; resultClass = $ResultClassName })
        $links = Read-VynFixture "cim/$Association.json"
        $failure = Get-VynFailure $links $Association
        if ($null -ne $failure) { $ErrorActionPreference = Get-VynCallerPreference $PSCmdlet; $PSCmdlet.WriteError($failure); return }
        foreach ($link in @($links)) {
            if ($null -eq $link) { continue }
            foreach ($pair in @(@('Antecedent', 'Dependent'), @('Dependent', 'Antecedent'))) {
                $near = $link.($pair[0]); $far = $link.($pair[1])
                if ([string]$near.class -ne $inputClass) { continue }
                $matches = $true
                foreach ($key in $near.PSObject.Properties) {
                    if ($key.Name -ne 'class' -and [string]$InputObject.($key.Name) -ne [string]$key.Value) {
                        $matches = $false
                    }
                }
                if (-not $matches) { continue }
                if ($ResultClassName -and [string]$far.class -ne $ResultClassName) { continue }
                foreach ($candidate in @(Get-VynClassInstances ([string]$far.class) '')) {
                    $same = $true
                    foreach ($key in $far.PSObject.Properties) {
                        if ($key.Name -ne 'class' -and [string]$candidate.($key.Name) -ne [string]$key.Value) {
                            $same = $false
                        }
                    }
                    if ($same) { $candidate }
                }
            }
        }
    }
}

# Why `$Value` at `$Path` would not reach the answer as Windows PowerShell 5.1 writes it, or $null when it
# would: leaves must be texts, numbers, truth values or null, and no list or object may lie below -Depth.
function Get-VynJsonFault($Value, [string]$Path, [int]$Level, [int]$Depth) {
    if ($null -eq $Value) { return $null }
    if ($Value -is [System.Management.Automation.PSObject] -and $Value.psobject.BaseObject -isnot [System.Management.Automation.PSCustomObject]) {
        # A list or text wrapped with properties of PowerShell's own (an array's Count, which 5.1's type data
        # adds to every array, or notes such as Get-Content's PSPath): 5.1 writes {"value": ..., "Count": ...}.
        $base = $Value.psobject.BaseObject
        $extra = @($Value.psobject.Properties.Match('*', 'NoteProperty') | ForEach-Object { $_.Name })
        if ($base -is [array]) { $extra = @('Count') + $extra }
        if (($base -is [string] -or $base -is [System.Collections.IList]) -and $extra.Count -gt 0) {
            return "$Path is a wrapped $($base.GetType().Name) with PowerShell's properties ($($extra -join ', ')), which Windows PowerShell 5.1 writes as {`"value`": ..., `"$($extra[0])`": ...}"
        }
        $Value = $base
    }
    if ($Value -is [string] -or $Value -is [bool] -or $Value -is [char]) { return $null }
    if ($Value -is [enum]) { return "$Path is an enum value ($($Value.GetType().FullName) $Value)" }
    if ($Value -is [byte] -or $Value -is [sbyte] -or $Value -is [int16] -or $Value -is [uint16] -or
        $Value -is [int] -or $Value -is [uint32] -or $Value -is [int64] -or $Value -is [uint64] -or
        $Value -is [single] -or $Value -is [double] -or $Value -is [decimal]) {
        if (($Value -is [double] -or $Value -is [single]) -and ([double]::IsNaN($Value) -or [double]::IsInfinity($Value))) {
            return "$Path is $Value, which JSON cannot hold"
        }
        return $null
    }
    if ($Value -is [datetime] -or $Value -is [datetimeoffset]) { return "$Path is a DateTime ($Value)" }
    if ($Value -is [timespan]) { return "$Path is a TimeSpan ($Value)" }
    $isCim = $false
    if ($Value -is [System.Management.Automation.PSCustomObject] -or $Value -is [System.Management.Automation.PSObject]) {
        $isCim = @($Value.PSObject.TypeNames) -contains 'Microsoft.Management.Infrastructure.CimInstance'
    }
    if ($isCim) { return "$Path is a CIM instance ($($Value.PSObject.TypeNames[0]))" }
    $isList = $Value -is [System.Collections.IList]
    $isMap = $Value -is [System.Collections.IDictionary] -or $Value -is [System.Management.Automation.PSCustomObject] -or
        ($Value -is [System.Management.Automation.PSObject] -and $Value.psobject.BaseObject -is [System.Management.Automation.PSCustomObject])
    if (-not $isList -and -not $isMap) { return "$Path is an object of type $($Value.GetType().FullName)" }
    if ($Level -gt $Depth) { return "$Path lies below -Depth $Depth and would be cut" }
    if ($isList) {
        $index = 0
        foreach ($element in $Value) {
            $fault = Get-VynJsonFault $element "$Path[$index]" ($Level + 1) $Depth
            if ($null -ne $fault) { return $fault }
            $index++
        }
        return $null
    }
    if ($Value -is [System.Collections.IDictionary]) {
        foreach ($key in $Value.Keys) {
            $fault = Get-VynJsonFault $Value[$key] "$Path.$key" ($Level + 1) $Depth
            if ($null -ne $fault) { return $fault }
        }
        return $null
    }
    foreach ($property in $Value.PSObject.Properties) {
        $fault = Get-VynJsonFault $property.Value "$Path.$($property.Name)" ($Level + 1) $Depth
        if ($null -ne $fault) { return $fault }
    }
    return $null
}

function ConvertTo-Json {
    [CmdletBinding()]
    param(
        [Parameter(Position = 0, ValueFromPipeline)][AllowNull()]$InputObject,
        [int]$Depth = 2,
        [switch]$Compress
    )
    begin { $items = [System.Collections.Generic.List[object]]::new() }
    process { $items.Add($InputObject) }
    end {
        $value = $items
        if ($items.Count -eq 1) { $value = $items[0] }
        $fault = Get-VynJsonFault $value '$' 0 $Depth
        if ($null -ne $fault) {
            $PSCmdlet.ThrowTerminatingError([System.Management.Automation.ErrorRecord]::new(
                    [System.InvalidOperationException]::new("ConvertTo-Json: $fault"), 'VynJsonAnswer',
                    [System.Management.Automation.ErrorCategory]::InvalidData, $null))
        }
        $forward = @{ Depth = $Depth; Compress = $Compress }
        if ($items.Count -eq 1) {
            Microsoft.PowerShell.Utility\ConvertTo-Json -InputObject $items[0] @forward
        } else {
            $items | Microsoft.PowerShell.Utility\ConvertTo-Json @forward
        }
    }
}

# The error records of `$Records` (a run's $Error) that show a fault of the script, whether the script caught
# them, swallowed them under 'SilentlyContinue' or not: an undefined variable or property under strict mode, a
# method called on $null or missing, a command or parameter not found, a parameter that cannot bind; and a
# stand-in that could not answer (a plain throw of these files: the sample machine lacks what was asked) or
# refused the answer (VynJsonAnswer). One line each: its id, then its text. What Windows itself answers as a
# failure is none of these.
function Get-VynScriptFaults($Records) {
    $kinds = @('VariableIsUndefined', 'PropertyNotFoundStrict', 'InvokeMethodOnNull', 'MethodNotFound',
        'MethodCountCouldNotFindBest', 'VynJsonAnswer')
    foreach ($record in @($Records)) {
        if ($record -isnot [System.Management.Automation.ErrorRecord]) { continue }
        $id = ([string]$record.FullyQualifiedErrorId).Split(',')[0]
        $exception = $record.Exception
        if ($exception.PSObject.Properties['VynWindowsAnswer']) { continue }
        $fault = $kinds -contains $id -or $exception -is [System.Management.Automation.ParameterBindingException] -or
            $exception -is [System.Management.Automation.CommandNotFoundException]
        if (-not $fault -and $exception.GetType() -eq [System.Management.Automation.RuntimeException] -and
            $exception.WasThrownFromThrowStatement) {
            $frame = ([string]$record.ScriptStackTrace).Split("`n")[0]
            $fault = $frame.Contains($PSScriptRoot)
        }
        if ($fault) { '{0}: {1}' -f $id, (($exception.Message -replace '\s+', ' ').Trim()) }
    }
}

# Appends the faults of this run's $Error to the file $env:VYN_WINDOWS_FAULTS names (as the process ends).
function Write-VynScriptFaults {
    if ([string]::IsNullOrEmpty($env:VYN_WINDOWS_FAULTS)) { return }
    $faults = @(Get-VynScriptFaults $global:Error)
    [System.IO.File]::AppendAllText($env:VYN_WINDOWS_FAULTS, (($faults | ForEach-Object { $_ + "`n" }) -join ''))
}

# The clock: "now" of the machine's environment.json (an ISO 8601 moment) is the time at which the script
# started, and the clock runs on from there, so that what the script reckons from the present (uptime, the
# age of events) reads the same at every run. Without "now" the clock is the computer's own.
function Get-Date {
    [CmdletBinding(DefaultParameterSetName = 'net')]
    param(
        [Parameter(Position = 0, ValueFromPipeline, ValueFromPipelineByPropertyName)][Alias('LastWriteTime')][datetime]$Date,
        [int]$Year, [int]$Month, [int]$Day, [int]$Hour, [int]$Minute, [int]$Second, [int]$Millisecond,
        [System.DateTimeKind]$AsUTC,
        [Microsoft.PowerShell.Commands.DisplayHintType]$DisplayHint,
        [Parameter(ParameterSetName = 'net')][string]$Format,
        [Parameter(ParameterSetName = 'UFormat')][string]$UFormat
    )
    process {
        $forward = @{} + $PSBoundParameters
        if (-not $forward.ContainsKey('Date') -and $null -ne $script:ClockStart) {
            $forward['Date'] = $script:ClockStart.AddTicks($script:ClockRunning.Elapsed.Ticks)
        }
        Microsoft.PowerShell.Utility\Get-Date @forward
    }
}

# The clock starts again at "now" (for each script run in one process).
function Reset-VynClock { $script:ClockRunning.Restart() }

# Who runs the script: the administrator check of the scripts asks .NET's Windows identity, which these
# stand-ins answer from the machine's environment.json ("administrator": true|false).
class VynWindowsIdentity {
    [string]$Name = 'VYN-PC\tecnico'
    static [VynWindowsIdentity] GetCurrent() { return [VynWindowsIdentity]::new() }
}
enum VynWindowsBuiltInRole {
    Administrator = 544; User = 545; Guest = 546; PowerUser = 547; AccountOperator = 548; SystemOperator = 549
    PrintOperator = 550; BackupOperator = 551; Replicator = 552
}
class VynWindowsPrincipal {
    [VynWindowsIdentity]$Identity
    VynWindowsPrincipal([VynWindowsIdentity]$identity) { $this.Identity = $identity }
    [bool] IsInRole([VynWindowsBuiltInRole]$role) {
        if ($role -eq [VynWindowsBuiltInRole]::Administrator) { return [bool]$script:Environment.administrator }
        return $role -eq [VynWindowsBuiltInRole]::User
    }
}

# The environment of the machine and of those it is based on, its own settings first.
$script:Environment = [ordered]@{ administrator = $false }
$folders = @(Get-VynMachineFolders)
[array]::Reverse($folders)
foreach ($folder in $folders) {
    $path = Join-Path $folder 'environment.json'
    if (-not (Microsoft.PowerShell.Management\Test-Path -LiteralPath $path -PathType Leaf)) { continue }
    foreach ($setting in (ConvertFrom-Json -InputObject ([System.IO.File]::ReadAllText($path))).PSObject.Properties) {
        $script:Environment[$setting.Name] = $setting.Value
    }
}
$script:Environment = [pscustomobject]$script:Environment
$script:ClockStart = $null
$script:ClockRunning = [System.Diagnostics.Stopwatch]::StartNew()
if ($script:Environment.PSObject.Properties['now']) {
    $script:ClockStart = [DateTimeOffset]::Parse([string]$script:Environment.now,
        [System.Globalization.CultureInfo]::InvariantCulture).LocalDateTime
}
foreach ($variable in @($script:Environment.PSObject.Properties | Where-Object { $_.Name -notin @('administrator', 'basedOn', 'now') })) {
    [Environment]::SetEnvironmentVariable($variable.Name, [string]$variable.Value)
}
# Windows' programs (program_stub.py under their own names) in System32 of a stand-in system folder.
if (-not [string]::IsNullOrEmpty($env:VYN_WINDOWS_SYSTEM_ROOT)) {
    $env:SystemRoot = $env:VYN_WINDOWS_SYSTEM_ROOT
    $env:windir = $env:VYN_WINDOWS_SYSTEM_ROOT
    $env:PATH = (Join-Path $env:VYN_WINDOWS_SYSTEM_ROOT 'System32') + [IO.Path]::PathSeparator + $env:PATH
}
$accelerators = [psobject].Assembly.GetType('System.Management.Automation.TypeAccelerators')
foreach ($name in @('Security.Principal.WindowsIdentity', 'System.Security.Principal.WindowsIdentity')) {
    $accelerators::Add($name, [VynWindowsIdentity])
}
foreach ($name in @('Security.Principal.WindowsPrincipal', 'System.Security.Principal.WindowsPrincipal')) {
    $accelerators::Add($name, [VynWindowsPrincipal])
}
foreach ($name in @('Security.Principal.WindowsBuiltInRole', 'System.Security.Principal.WindowsBuiltInRole')) {
    $accelerators::Add($name, [VynWindowsBuiltInRole])
}

# The stand-ins of the other Windows commands, one file per family.
foreach ($file in @(Get-ChildItem -LiteralPath (Join-Path $PSScriptRoot 'commands') -Filter '*.ps1' -ErrorAction SilentlyContinue | Sort-Object Name)) {
    . $file.FullName
}

Export-ModuleMember -Function *
