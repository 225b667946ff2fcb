#pragma once

// The PowerShell function the hardware scan and both telemetry scripts read the graphics load with, placed in
// each script's text before its first use.
//
// As Task Manager counts it: the rows of Win32_PerfFormattedData_GPUPerformanceCounters_GPUEngine are one per
// process and engine ("pid_7312_luid_0x00000000_0x0000E2F1_phys_0_eng_0_engtype_3D"), so each engine of each
// adapter (its luid_..._engtype_... part) is summed over the processes; the busiest engine is the load of its
// adapter, and the busiest adapter the load shown, at most 100. $null when no row names an engine. The query
// fails as the calling script's error action says. No double quotes: the telemetry scripts go to -Command on
// the command line.
namespace vyn {

inline constexpr char gpuLoadFunction[] = R"ps1(function Get-VynGpuLoad {
    $engineLoads = @{}
    foreach ($engine in @(Get-CimInstance -ClassName Win32_PerfFormattedData_GPUPerformanceCounters_GPUEngine)) {
        if ([string]$engine.Name -match 'luid_\w+?_engtype_\w+') {
            $engineLoads[$Matches[0]] = [double]$engineLoads[$Matches[0]] + [double]$engine.UtilizationPercentage
        }
    }
    if ($engineLoads.Count -eq 0) { return $null }
    return [Math]::Min(100.0, [double](($engineLoads.Values | Measure-Object -Maximum).Maximum))
}
)ps1";

} // namespace vyn
