#include "services/stress/telemetry_scripts.h"

#include "services/scan/ascii_json_script.h"
#include "services/scan/gpu_load_script.h"

namespace vyn::telemetry {

namespace {

// Both scripts avoid double quotes, which Windows' command-line quoting would mangle on the way to -Command.

// The graphics load, which both scripts read after the disks (Get-VynGpuLoad comes just before).
const char graphicsLoadText[] = R"PS(try {
  $busiestEngine = Get-VynGpuLoad
  if ($null -ne $busiestEngine) { $gpuLoad = Round-Vyn $busiestEngine }
} catch {}
)PS";

const char lightScriptHead[] = R"PS($ErrorActionPreference = 'SilentlyContinue')PS" VYN_ASCII_JSON_FILTER R"PS(
function Round-Vyn([double]$value, [int]$digits = 1) { [Math]::Round($value, $digits, [MidpointRounding]::AwayFromZero) }
function Clamp-Vyn([double]$value) { [Math]::Min(100.0, [Math]::Max(0.0, $value)) }
$cpuLoad = $null; $cpuClock = $null; $memoryLoad = $null; $diskLoad = $null; $gpuLoad = $null
try {
  $processor = Get-CimInstance -ClassName Win32_PerfFormattedData_Counters_ProcessorInformation -Filter 'Name=''_Total''' | Select-Object -First 1
  if ($processor) {
    if ($null -ne $processor.PercentProcessorUtility) { $cpuLoad = Clamp-Vyn (Round-Vyn $processor.PercentProcessorUtility) }
    $clock = [double]$processor.ProcessorFrequency
    if ($null -ne $processor.PercentProcessorPerformance) { $clock = $clock * [double]$processor.PercentProcessorPerformance / 100 }
    if ($clock -gt 0) { $cpuClock = Round-Vyn $clock 0 }
  }
} catch {}
if ($null -eq $cpuLoad) {
  try {
    $loads = @(Get-CimInstance -ClassName Win32_Processor | ForEach-Object { $_.LoadPercentage } | Where-Object { $null -ne $_ })
    if ($loads.Count -gt 0) { $cpuLoad = Round-Vyn (($loads | Measure-Object -Average).Average) }
  } catch {}
}
try {
  $system = Get-CimInstance -ClassName Win32_OperatingSystem | Select-Object -First 1
  if ($system -and [double]$system.TotalVisibleMemorySize -gt 0) {
    $memoryLoad = Round-Vyn ((1 - [double]$system.FreePhysicalMemory / [double]$system.TotalVisibleMemorySize) * 100)
  }
} catch {}
try {
  $disks = @(Get-CimInstance -ClassName Win32_PerfFormattedData_PerfDisk_PhysicalDisk | Where-Object { $_.Name -ne '_Total' })
  if ($disks.Count -gt 0) { $diskLoad = [Math]::Min(100.0, (Round-Vyn (($disks | Measure-Object -Property PercentDiskTime -Maximum).Maximum))) }
} catch {}
)PS";

const char lightScriptTail[] = R"PS([ordered]@{
  cpuLoadPercent = $cpuLoad; cpuClockMhz = $cpuClock; cpuTemperatureC = $null; cpuTemperatureSource = $null
  gpuLoadPercent = $gpuLoad; gpuTemperatureC = $null; gpuTemperatureSource = $null
  memoryLoadPercent = $memoryLoad; diskLoadPercent = $diskLoad; hardwareSensors = @(); onBatteryPower = $null
} | ConvertTo-Json -Compress -Depth 4 | ConvertTo-VynAsciiJson
)PS";

const char fullScriptHead[] = R"PS($ErrorActionPreference = 'SilentlyContinue')PS" VYN_ASCII_JSON_FILTER R"PS(
function Round-Vyn([double]$value, [int]$digits = 1) { [Math]::Round($value, $digits, [MidpointRounding]::AwayFromZero) }
function Clamp-Vyn([double]$value) { [Math]::Min(100.0, [Math]::Max(0.0, $value)) }
function Optional-Vyn($value) { if ($null -ne $value) { [double]$value } else { $null } }
$sensorTypes = @('Temperature', 'Load', 'Clock', 'Fan', 'Power', 'Voltage', 'Data', 'SmallData', 'Throughput')
$monitorNamespaces = @(
  @{ Name = 'root/LibreHardwareMonitor'; Label = 'Libre Hardware Monitor' },
  @{ Name = 'root/OpenHardwareMonitor'; Label = 'Open Hardware Monitor' })
$cpuLoad = $null; $cpuClock = $null; $memoryLoad = $null; $diskLoad = $null; $gpuLoad = $null
$cpuTemperature = $null; $cpuTemperatureSource = $null; $gpuTemperature = $null; $gpuTemperatureSource = $null
$onBattery = $null
$sensors = New-Object System.Collections.ArrayList
try {
  $processor = Get-CimInstance -ClassName Win32_PerfFormattedData_Counters_ProcessorInformation -Filter 'Name=''_Total''' | Select-Object -First 1
  if ($processor) {
    if ($null -ne $processor.PercentProcessorUtility) { $cpuLoad = Clamp-Vyn (Round-Vyn $processor.PercentProcessorUtility) }
    $clock = [double]$processor.ProcessorFrequency
    if ($null -ne $processor.PercentProcessorPerformance) { $clock = $clock * [double]$processor.PercentProcessorPerformance / 100 }
    if ($clock -gt 0) { $cpuClock = Round-Vyn $clock 0 }
  }
} catch {}
if ($null -eq $cpuLoad -or $null -eq $cpuClock) {
  try {
    $processors = @(Get-CimInstance -ClassName Win32_Processor)
    $loads = @($processors | ForEach-Object { $_.LoadPercentage } | Where-Object { $null -ne $_ })
    $clocks = @($processors | ForEach-Object { $_.CurrentClockSpeed } | Where-Object { [double]$_ -gt 0 })
    if ($null -eq $cpuLoad -and $loads.Count -gt 0) { $cpuLoad = Round-Vyn (($loads | Measure-Object -Average).Average) }
    if ($null -eq $cpuClock -and $clocks.Count -gt 0) { $cpuClock = Round-Vyn (($clocks | Measure-Object -Average).Average) 0 }
  } catch {}
}
try {
  $system = Get-CimInstance -ClassName Win32_OperatingSystem | Select-Object -First 1
  if ($system -and [double]$system.TotalVisibleMemorySize -gt 0) {
    $memoryLoad = Round-Vyn ((1 - [double]$system.FreePhysicalMemory / [double]$system.TotalVisibleMemorySize) * 100)
  }
} catch {}
try {
  $disks = @(Get-CimInstance -ClassName Win32_PerfFormattedData_PerfDisk_PhysicalDisk | Where-Object { $_.Name -ne '_Total' })
  if ($disks.Count -gt 0) { $diskLoad = [Math]::Min(100.0, (Round-Vyn (($disks | Measure-Object -Property PercentDiskTime -Maximum).Maximum))) }
} catch {}
function Find-VynTemperature([string]$pattern) {
  foreach ($namespace in $monitorNamespaces) {
    try {
      $found = @(Get-CimInstance -Namespace $namespace.Name -ClassName Sensor | Where-Object { $_.SensorType -eq 'Temperature' -and $_.Name -match $pattern -and $null -ne $_.Value -and [double]$_.Value -ge 0 -and [double]$_.Value -lt 1e30 })
      if ($found.Count -gt 0) { return @{ Value = Round-Vyn (($found | Measure-Object -Property Value -Maximum).Maximum); Source = $namespace.Label } }
    } catch {}
  }
  return $null
}
if ($includeHardwareSensors) {
  $found = Find-VynTemperature 'CPU Package|CPU Core|Tctl|Tdie|CCD'
  if ($found) { $cpuTemperature = $found.Value; $cpuTemperatureSource = $found.Source }
}
)PS";

const char fullScriptTail[] = R"PS(if ($includeHardwareSensors) {
  $found = Find-VynTemperature 'GPU Core|GPU Hot Spot|GPU Temperature'
  if ($found) { $gpuTemperature = $found.Value; $gpuTemperatureSource = $found.Source }
}
if ($includeHardwareSensors) {
  foreach ($namespace in $monitorNamespaces) {
    try {
      $hardwareNames = @{}
      foreach ($hardware in @(Get-CimInstance -Namespace $namespace.Name -ClassName Hardware)) { $hardwareNames[[string]$hardware.Identifier] = [string]$hardware.Name }
      $published = @(Get-CimInstance -Namespace $namespace.Name -ClassName Sensor | Where-Object { $sensorTypes -contains [string]$_.SensorType -and $null -ne $_.Value } | Select-Object -First 160)
      foreach ($sensor in $published) {
        [void]$sensors.Add([ordered]@{
          hardware = $hardwareNames[[string]$sensor.Parent]; name = [string]$sensor.Name; type = [string]$sensor.SensorType
          value = [double]$sensor.Value; minimum = Optional-Vyn $sensor.Min; maximum = Optional-Vyn $sensor.Max; source = $namespace.Label })
      }
    } catch {}
    if ($sensors.Count -gt 0) { break }
  }
}
if ($includeHardwareSensors -and $sensors.Count -eq 0 -and -not [string]::IsNullOrWhiteSpace($vynSensorLibrary) -and (Test-Path -LiteralPath $vynSensorLibrary)) {
  $vynComputer = $null
  try {
    Add-Type -Path $vynSensorLibrary
    $vynComputer = New-Object LibreHardwareMonitor.Hardware.Computer
    $vynComputer.IsCpuEnabled = $true; $vynComputer.IsGpuEnabled = $true; $vynComputer.IsMemoryEnabled = $true
    $vynComputer.IsMotherboardEnabled = $true; $vynComputer.IsStorageEnabled = $true; $vynComputer.IsControllerEnabled = $true
    $vynComputer.IsBatteryEnabled = $true; $vynComputer.IsPsuEnabled = $true
    $vynComputer.Open()
    function Read-VynHardware($hardware) {
      try { $hardware.Update() } catch {}
      foreach ($sensor in $hardware.Sensors) {
        if ($sensors.Count -ge 160 -or $null -eq $sensor.Value) { continue }
        $type = [string]$sensor.SensorType
        if ($sensorTypes -notcontains $type) { continue }
        if (@('Temperature', 'Clock', 'Power', 'Voltage') -contains $type -and [double]$sensor.Value -le 0) { continue }
        [void]$sensors.Add([ordered]@{
          hardware = [string]$hardware.Name; hardwareType = [string]$hardware.HardwareType; name = [string]$sensor.Name; type = $type
          value = [double]$sensor.Value; minimum = Optional-Vyn $sensor.Min; maximum = Optional-Vyn $sensor.Max; source = 'VYN Sensor Engine' })
      }
      foreach ($child in $hardware.SubHardware) { Read-VynHardware $child }
    }
    foreach ($hardware in $vynComputer.Hardware) { Read-VynHardware $hardware }
    if ($null -eq $cpuTemperature) {
      $values = @($sensors | Where-Object { $_.hardwareType -eq 'Cpu' -and $_.type -eq 'Temperature' -and $_.value -gt 0 } | ForEach-Object { $_.value })
      if ($values.Count -gt 0) { $cpuTemperature = Round-Vyn (($values | Measure-Object -Maximum).Maximum); $cpuTemperatureSource = 'VYN Sensor Engine' }
    }
    if ($null -eq $gpuTemperature) {
      $values = @($sensors | Where-Object { ([string]$_.hardwareType).StartsWith('Gpu') -and $_.type -eq 'Temperature' -and $_.value -gt 0 } | ForEach-Object { $_.value })
      if ($values.Count -gt 0) { $gpuTemperature = Round-Vyn (($values | Measure-Object -Maximum).Maximum); $gpuTemperatureSource = 'VYN Sensor Engine' }
    }
  } catch {
    $sensors.Clear()
  } finally {
    if ($null -ne $vynComputer) { try { $vynComputer.Close() } catch {} }
  }
}
try {
  $battery = Get-CimInstance -ClassName Win32_Battery | Select-Object -First 1
  if ($battery) { $onBattery = ([int]$battery.BatteryStatus -eq 1) }
} catch {}
[ordered]@{
  cpuLoadPercent = $cpuLoad; cpuClockMhz = $cpuClock; cpuTemperatureC = $cpuTemperature; cpuTemperatureSource = $cpuTemperatureSource
  gpuLoadPercent = $gpuLoad; gpuTemperatureC = $gpuTemperature; gpuTemperatureSource = $gpuTemperatureSource
  memoryLoadPercent = $memoryLoad; diskLoadPercent = $diskLoad; hardwareSensors = @($sensors); onBatteryPower = $onBattery
} | ConvertTo-Json -Compress -Depth 4 | ConvertTo-VynAsciiJson
)PS";

} // namespace

const QString &lightScript() {
    static const QString script = QString::fromLatin1(lightScriptHead) + QLatin1String(gpuLoadFunction) +
                                  QLatin1String(graphicsLoadText) +
                                  QLatin1String(lightScriptTail);
    return script;
}

const QString &fullScript() {
    static const QString script = QString::fromLatin1(fullScriptHead) + QLatin1String(gpuLoadFunction) +
                                  QLatin1String(graphicsLoadText) +
                                  QLatin1String(fullScriptTail);
    return script;
}

} // namespace vyn::telemetry
