#pragma once

// The PowerShell function the hardware scan and the machine inventory both read a display adapter's memory
// with, placed in each script's text.
//
// AdapterRAM is a UInt32 and stops just under 4 GiB, so for an adapter at that ceiling the size its driver
// writes as HardwareInformation.qwMemorySize (a QWORD) in the adapter's key of the display class is read
// instead: the key whose MatchingDeviceId begins the adapter's PNP device id (up to a '&' or '\'), else whose
// DriverDesc is the adapter's name. The ceiling value stays when no key gives more. A size beyond Int64 reads
// as unknown.
namespace vyn {

inline constexpr char adapterMemoryFunction[] = R"ps1(function Get-VynAdapterMemory($Adapter, $DisplayKeys) {
    $ram = [int64]0
    if ($null -ne $Adapter.AdapterRAM) { $ram = [int64]$Adapter.AdapterRAM }
    if ($ram -lt 4293918720) { return $ram }
    $deviceId = ([string]$Adapter.PNPDeviceID).Trim()
    $name = ([string]$Adapter.Name).Trim()
    $best = [int64]0
    $bestScore = 0
    foreach ($key in @($DisplayKeys)) {
        if ($null -eq $key) { continue }
        $size = $key.PSObject.Properties['HardwareInformation.qwMemorySize']
        if ($null -eq $size -or $null -eq $size.Value) { continue }
        $score = 0
        $matching = $key.PSObject.Properties['MatchingDeviceId']
        if ($null -ne $matching) {
            $hardwareId = ([string]$matching.Value).Trim()
            if ($hardwareId -ne '' -and $deviceId.StartsWith($hardwareId, [System.StringComparison]::OrdinalIgnoreCase) -and
                ($deviceId.Length -eq $hardwareId.Length -or '&\'.Contains([string]$deviceId[$hardwareId.Length]))) {
                $score += 2
            }
        }
        $description = $key.PSObject.Properties['DriverDesc']
        if ($null -ne $description -and $name -ne '' -and ([string]$description.Value).Trim() -eq $name) { $score += 1 }
        if ($score -le $bestScore) { continue }
        $value = $size.Value
        if ($value -is [byte[]]) {
            if ($value.Length -ge 8) { $value = [BitConverter]::ToUInt64($value, 0) }
            elseif ($value.Length -ge 4) { $value = [BitConverter]::ToUInt32($value, 0) }
            else { continue }
        }
        if ($value -is [uint64] -and $value -gt [uint64][int64]::MaxValue) { continue }
        try { $best = [int64]$value } catch { continue }
        $bestScore = $score
    }
    if ($best -gt $ram) { return $best }
    return $ram
}
)ps1";

} // namespace vyn
