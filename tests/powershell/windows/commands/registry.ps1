# Test-Path and Get-ItemProperty on the registry of the sample machine (HKLM: paths, and
# Registry::HKEY_LOCAL_MACHINE\...); every other path goes to the real cmdlets.
#
#   commands/Registry.json = {"keys": {"HKLM:\\SOFTWARE\\...": {"<value name>": VALUE, ...}, ...}}
#   commands/Registry.<part>.json    more keys of the same form (each file taken from the machine or, when it
#                                    has none of that name, from the machine it is based on)
#
# VALUE is plain JSON (a text: REG_SZ as String; a whole number: REG_DWORD as Int32; a list of texts:
# REG_MULTI_SZ as String[]) or {"type": "REG_SZ" | "REG_EXPAND_SZ" | "REG_MULTI_SZ" | "REG_DWORD" |
# "REG_QWORD" | "REG_BINARY", "value": V} (a QWORD as decimal text, read as Int64; BINARY a list of bytes).
# Every key listed exists, and so does each key above it. -Path takes wildcards (* ?) as PowerShell does.

function Test-VynRegistryPath([string]$Path) {
    return $Path -match '^(HKLM:|(Microsoft\.PowerShell\.Core\\)?Registry::HKEY_LOCAL_MACHINE)'
}

# The path as 'HKLM:\A\B' (no trailing separator), for comparing without regard to case.
function ConvertTo-VynRegistryPath([string]$Path) {
    $path = $Path.Replace('/', '\') -replace '^(Microsoft\.PowerShell\.Core\\)?Registry::HKEY_LOCAL_MACHINE', 'HKLM:'
    $path = $path -replace '^HKLM:(?!\\)', 'HKLM:\'
    return $path.TrimEnd('\')
}

# The machine's keys: path -> values (an ordered map of name -> typed value), parents included.
function Get-VynRegistryKeys {
    $keys = [ordered]@{ 'HKLM:' = [ordered]@{} }
    $files = @(foreach ($folder in Get-VynMachineFolders) {
            $commands = Join-Path $folder 'commands'
            if (Microsoft.PowerShell.Management\Test-Path -LiteralPath $commands -PathType Container) {
                Get-ChildItem -LiteralPath $commands -Filter 'Registry*.json' | ForEach-Object { $_.Name }
            }
        }) | Sort-Object -Unique
    foreach ($file in $files) {
        $answer = Read-VynFixture "commands/$file"
        foreach ($key in $answer.keys.PSObject.Properties) {
            $path = ConvertTo-VynRegistryPath $key.Name
            $parts = $path.Split('\')
            for ($i = 1; $i -lt $parts.Count; $i++) {
                $parent = $parts[0..($i - 1)] -join '\'
                if (-not $keys.Contains($parent)) { $keys[$parent] = [ordered]@{} }
            }
            if (-not $keys.Contains($path)) { $keys[$path] = [ordered]@{} }
            foreach ($value in $key.Value.PSObject.Properties) {
                $keys[$path][$value.Name] = ConvertTo-VynRegistryValue $value.Value "$path\$($value.Name)"
            }
        }
    }
    return $keys
}

function ConvertTo-VynRegistryValue($Value, [string]$Where) {
    $type = $null
    if ($Value -is [System.Management.Automation.PSCustomObject] -and $Value.PSObject.Properties['type']) {
        $type = [string]$Value.type
        $Value = $Value.value
    }
    if ($null -eq $type) {
        if ($Value -is [string]) { $type = 'REG_SZ' }
        elseif ($Value -is [array]) { $type = 'REG_MULTI_SZ' }
        elseif ($Value -is [int] -or $Value -is [long]) { $type = 'REG_DWORD' }
        else { throw "${Where}: a registry value of no type" }
    }
    switch ($type) {
        'REG_SZ' { return [string]$Value }
        'REG_EXPAND_SZ' { return [string]$Value }
        'REG_MULTI_SZ' { return , [string[]]@($Value) }
        'REG_DWORD' {
            $number = [int64]$Value
            if ($number -gt [int32]::MaxValue) { $number -= 4294967296 }
            return [int32]$number
        }
        'REG_QWORD' { return [int64]::Parse([string]$Value, [Globalization.CultureInfo]::InvariantCulture) }
        'REG_BINARY' { return , [byte[]]@($Value) }
        default { throw "${Where}: unknown registry type '$type'" }
    }
}

# The keys matching `$Path` (wildcards taken as such unless `$Literal`).
function Find-VynRegistryKeys($Keys, [string]$Path, [bool]$Literal) {
    $wanted = ConvertTo-VynRegistryPath $Path
    $pattern = $null
    if (-not $Literal -and [System.Management.Automation.WildcardPattern]::ContainsWildcardCharacters($wanted)) {
        $pattern = [System.Management.Automation.WildcardPattern]::new($wanted, [System.Management.Automation.WildcardOptions]::IgnoreCase)
    }
    foreach ($key in $Keys.Keys) {
        if ($null -ne $pattern) {
            if ($pattern.IsMatch($key) -and $key.Split('\').Count -eq $wanted.Split('\').Count) { $key }
        } elseif ($key -eq $wanted) { $key }
    }
}

function Get-VynRegistryNativePath([string]$Key) {
    return 'HKEY_LOCAL_MACHINE' + $Key.Substring(5)
}

# The real command of a path outside the registry, given the stand-in's own parameters for that one path.
function Invoke-VynRealPathCommand([string]$Command, $Bound, [bool]$Literal, [string]$Path) {
    $forward = @{}
    foreach ($parameter in $Bound.Keys) { $forward[$parameter] = $Bound[$parameter] }
    if ($Literal) { $forward['LiteralPath'] = $Path } else { $forward['Path'] = $Path }
    & "Microsoft.PowerShell.Management\$Command" @forward
}

function Test-Path {
    [CmdletBinding(DefaultParameterSetName = 'Path')]
    param(
        [Parameter(Mandatory, Position = 0, ParameterSetName = 'Path', ValueFromPipeline, ValueFromPipelineByPropertyName)][AllowEmptyString()][string[]]$Path,
        [Parameter(Mandatory, ParameterSetName = 'LiteralPath', ValueFromPipelineByPropertyName)][Alias('PSPath', 'LP')][string[]]$LiteralPath,
        [string]$Filter,
        [string[]]$Include,
        [string[]]$Exclude,
        [Alias('Type')][Microsoft.PowerShell.Commands.TestPathType]$PathType = 'Any',
        [switch]$IsValid
    )
    process {
        $ErrorActionPreference = Get-VynCallerPreference $PSCmdlet
        $literal = $PSCmdlet.ParameterSetName -eq 'LiteralPath'
        $paths = if ($literal) { $LiteralPath } else { $Path }
        foreach ($one in $paths) {
            if (-not (Test-VynRegistryPath $one)) {
                Invoke-VynRealPathCommand 'Test-Path' $PSBoundParameters $literal $one
                continue
            }
            $found = @(Find-VynRegistryKeys (Get-VynRegistryKeys) $one $literal).Count -gt 0
            Add-VynCall 'Test-Path' ([ordered]@{ path = $one; pathType = [string]$PathType; found = $found })
            if ($IsValid) { $true; continue }
            if ($PathType -eq 'Leaf') { $false; continue }
            $found
        }
    }
}

function Get-ItemProperty {
    [CmdletBinding(DefaultParameterSetName = 'Path')]
    param(
        [Parameter(Mandatory, Position = 0, ParameterSetName = 'Path', ValueFromPipelineByPropertyName)][string[]]$Path,
        [Parameter(Mandatory, ParameterSetName = 'LiteralPath', ValueFromPipelineByPropertyName)][Alias('PSPath', 'LP')][string[]]$LiteralPath,
        [Parameter(Position = 1)][Alias('PSProperty')][string[]]$Name,
        [string]$Filter,
        [string[]]$Include,
        [string[]]$Exclude
    )
    process {
        $ErrorActionPreference = Get-VynCallerPreference $PSCmdlet
        $literal = $PSCmdlet.ParameterSetName -eq 'LiteralPath'
        $paths = if ($literal) { $LiteralPath } else { $Path }
        foreach ($one in $paths) {
            if (-not (Test-VynRegistryPath $one)) {
                Invoke-VynRealPathCommand 'Get-ItemProperty' $PSBoundParameters $literal $one
                continue
            }
            $keys = Get-VynRegistryKeys
            $matched = @(Find-VynRegistryKeys $keys $one $literal)
            Add-VynCall 'Get-ItemProperty' ([ordered]@{ path = $one; name = $Name; keys = $matched })
            if ($matched.Count -eq 0) {
                if ($literal -or -not [System.Management.Automation.WildcardPattern]::ContainsWildcardCharacters($one)) {
                    $PSCmdlet.WriteError((New-VynFailure ([pscustomobject]@{
                                    message = "Cannot find path '$one' because it does not exist."; category = 'ObjectNotFound'
                                    id = 'PathNotFound,Microsoft.PowerShell.Commands.GetItemPropertyCommand'
                                    exception = 'System.Management.Automation.ItemNotFoundException' }) $one))
                }
                continue
            }
            foreach ($key in $matched) {
                $values = $keys[$key]
                $item = [ordered]@{}
                if ($null -eq $Name) {
                    foreach ($valueName in $values.Keys) { $item[$valueName] = $values[$valueName] }
                } else {
                    foreach ($valueName in $Name) {
                        $present = @($values.Keys | Where-Object { $_ -eq $valueName })
                        if ($present.Count -eq 0) {
                            $PSCmdlet.WriteError((New-VynFailure ([pscustomobject]@{
                                            message = "Property $valueName does not exist at path $(Get-VynRegistryNativePath $key)."
                                            category = 'InvalidArgument'
                                            id = 'System.Management.Automation.PSArgumentException,Microsoft.PowerShell.Commands.GetItemPropertyCommand'
                                            exception = 'System.Management.Automation.PSArgumentException' }) $valueName))
                            continue
                        }
                        $item[$present[0]] = $values[$present[0]]
                    }
                }
                if ($item.Count -eq 0) { continue }
                $native = Get-VynRegistryNativePath $key
                $item['PSPath'] = 'Microsoft.PowerShell.Core\Registry::' + $native
                $item['PSParentPath'] = 'Microsoft.PowerShell.Core\Registry::' + $native.Substring(0, $native.LastIndexOf('\'))
                $item['PSChildName'] = $key.Substring($key.LastIndexOf('\') + 1)
                $item['PSDrive'] = 'HKLM'
                $item['PSProvider'] = 'Microsoft.PowerShell.Core\Registry'
                [pscustomobject]$item
            }
        }
    }
}
