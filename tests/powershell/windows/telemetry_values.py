"""What a sample machine's Windows answers imply the two telemetry scripts report, and where an answer strays
from it.

The stand-in of the telemetry answers from the sensors of a Linux fixture tree, which describes another PC
than the Windows sample machines: its reader's comparison holds only the JSON type of each key. Here each
value of a real PowerShell run is held to what the machine's own rows give, worked out from them afresh:

    memoryLoadPercent  the share of Win32_OperatingSystem's TotalVisibleMemorySize not free
                       (FreePhysicalMemory), in percent;
    cpuLoadPercent     PercentProcessorUtility of the '_Total' row of the processor counters, within 0 to
                       100, else the average LoadPercentage of the Win32_Processor rows;
    cpuClockMhz        ProcessorFrequency of that row scaled by its PercentProcessorPerformance; in the full
                       script, else the average CurrentClockSpeed of the Win32_Processor rows;
    gpuLoadPercent     the GPU engine rows summed over the processes for each engine of each adapter, the
                       busiest engine of the busiest adapter, at most 100;
    diskLoadPercent    the busiest physical disk's PercentDiskTime (the '_Total' row left out), at most 100;
    cpuTemperatureC,   (full script) the hottest reading of the hardware monitor's Sensor rows of that part,
    gpuTemperatureC    and the monitor's name as their source;
    onBatteryPower     (full script) whether the first Win32_Battery discharges (BatteryStatus 1).

A number must lie within half a unit of its last digit (one decimal for percentages and degrees, whole MHz)
of the value implied; a value implied as missing must be null, and one implied must be there.
"""

import json
import math
import os
import re

SCRIPTS = ('telemetry-light', 'telemetry-full')

# How near a reported number must lie to the value implied: half of the last digit the script keeps.
ONE_DECIMAL = 0.05
WHOLE = 0.5
# Room for the binary fractions of the values on both sides.
SLACK = 1e-9

# The hardware monitors' temperature names of each part, as the script searches them (-match, ignoring case).
CPU_TEMPERATURES = 'CPU Package|CPU Core|Tctl|Tdie|CCD'
GPU_TEMPERATURES = 'GPU Core|GPU Hot Spot|GPU Temperature'
MONITOR_LABELS = {'root/librehardwaremonitor': 'Libre Hardware Monitor',
                  'root/openhardwaremonitor': 'Open Hardware Monitor'}

here = os.path.dirname(os.path.realpath(__file__))


def machine_folders(machine):
    """The folders that answer for `machine`: its own, then those of the machines it is based on."""
    folders = []
    folder = machine
    while folder and len(folders) < 8:
        folders.append(folder)
        settings_path = os.path.join(folder, 'environment.json')
        folder = None
        if os.path.isfile(settings_path):
            with open(settings_path, encoding='utf-8') as settings_file:
                based_on = json.load(settings_file).get('basedOn')
            if based_on:
                folder = os.path.join(os.path.dirname(folders[-1]), based_on)
    return folders


def rows(machine, class_name):
    """The machine's instances of `class_name`: none when it leaves the class out or its query fails."""
    for folder in machine_folders(machine):
        path = os.path.join(folder, 'cim', class_name + '.json')
        if os.path.isfile(path):
            with open(path, encoding='utf-8') as answer_file:
                answer = json.load(answer_file)
            if isinstance(answer, dict):
                return []  # {"error": ...}: the query fails
            return answer
    return []


def number(value):
    """A row's value as a number (counters are written as decimal text), None when it is empty."""
    if value is None or value == '':
        return None
    return float(value)


def first(machine, class_name, name=None):
    for row in rows(machine, class_name):
        if name is None or row.get('Name') == name:
            return row
    return None


def average(values):
    return sum(values) / len(values) if values else None


def memory_load(machine):
    system = first(machine, 'Win32_OperatingSystem')
    total = number(system.get('TotalVisibleMemorySize')) if system else None
    if not total or total <= 0:
        return None
    return (1 - (number(system.get('FreePhysicalMemory')) or 0) / total) * 100


def processor_total(machine):
    return first(machine, 'Win32_PerfFormattedData_Counters_ProcessorInformation', '_Total')


def cpu_load(machine):
    total = processor_total(machine)
    utility = number(total.get('PercentProcessorUtility')) if total else None
    if utility is not None:
        return min(100.0, max(0.0, utility))
    return average([number(row['LoadPercentage']) for row in rows(machine, 'Win32_Processor')
                    if number(row.get('LoadPercentage')) is not None])


def cpu_clock(machine, full):
    total = processor_total(machine)
    if total:
        clock = number(total.get('ProcessorFrequency')) or 0
        performance = number(total.get('PercentProcessorPerformance'))
        if performance is not None:
            clock = clock * performance / 100
        if clock > 0:
            return clock
    if not full:
        return None
    return average([number(row['CurrentClockSpeed']) for row in rows(machine, 'Win32_Processor')
                    if (number(row.get('CurrentClockSpeed')) or 0) > 0])


def gpu_load(machine):
    engines = {}
    for row in rows(machine, 'Win32_PerfFormattedData_GPUPerformanceCounters_GPUEngine'):
        # pid_<process>_luid_<adapter>_phys_<n>_eng_<engine>_engtype_<kind>
        named = re.search(r'luid_(0x[0-9A-Fa-f]+_0x[0-9A-Fa-f]+)_phys_(\d+)_eng_(\d+)_engtype_', row.get('Name') or '')
        if named:
            engine = named.groups()
            engines[engine] = engines.get(engine, 0.0) + (number(row.get('UtilizationPercentage')) or 0)
    if not engines:
        return None
    return min(100.0, max(engines.values()))


def disk_load(machine):
    times = [number(row.get('PercentDiskTime')) for row in
             rows(machine, 'Win32_PerfFormattedData_PerfDisk_PhysicalDisk') if row.get('Name') != '_Total']
    times = [time for time in times if time is not None]
    if not times:
        return None
    return min(100.0, max(times))


def temperature(machine, names):
    """The hottest plausible reading of the monitor's Sensor rows named after `names`, and the monitor."""
    with open(os.path.join(here, 'classes', 'Sensor.json'), encoding='utf-8') as class_file:
        namespace = json.load(class_file)['namespace'].lower()
    readings = [number(row.get('Value')) for row in rows(machine, 'Sensor')
                if row.get('SensorType') == 'Temperature' and re.search(names, row.get('Name') or '', re.I)]
    readings = [value for value in readings if value is not None and 0 <= value < 1e30]
    if not readings:
        return None, None
    return max(readings), MONITOR_LABELS[namespace]


def on_battery(machine):
    battery = first(machine, 'Win32_Battery')
    if battery is None:
        return None
    return number(battery.get('BatteryStatus')) == 1


def implied(script, machine):
    """{key: (value implied, tolerance, where it comes from)} for the answer of `script` on `machine`; a
    tolerance of None for a value that is not a number."""
    full = script == 'telemetry-full'
    values = {
        'memoryLoadPercent': (memory_load(machine), ONE_DECIMAL, 'Win32_OperatingSystem'),
        'cpuLoadPercent': (cpu_load(machine), ONE_DECIMAL, 'the processor rows'),
        'cpuClockMhz': (cpu_clock(machine, full), WHOLE, 'the processor rows'),
        'gpuLoadPercent': (gpu_load(machine), ONE_DECIMAL, 'the GPU engine rows'),
        'diskLoadPercent': (disk_load(machine), ONE_DECIMAL, 'the physical disk rows'),
    }
    cpu_temperature, cpu_source = temperature(machine, CPU_TEMPERATURES) if full else (None, None)
    gpu_temperature, gpu_source = temperature(machine, GPU_TEMPERATURES) if full else (None, None)
    values.update({
        'cpuTemperatureC': (cpu_temperature, ONE_DECIMAL, 'the Sensor rows'),
        'cpuTemperatureSource': (cpu_source, None, 'the Sensor rows'),
        'gpuTemperatureC': (gpu_temperature, ONE_DECIMAL, 'the Sensor rows'),
        'gpuTemperatureSource': (gpu_source, None, 'the Sensor rows'),
        'onBatteryPower': (on_battery(machine) if full else None, None, 'Win32_Battery'),
    })
    return values


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def faults(script, machine, answer):
    """Where `answer` (the script's JSON answer, decoded) strays from what `machine` implies."""
    if script not in SCRIPTS:
        return []
    if not isinstance(answer, dict):
        return ['telemetry: the answer is no JSON object']
    found = []
    for key, (expected, tolerance, source) in implied(script, machine).items():
        if key not in answer:
            found.append('telemetry: no %s in the answer' % key)
            continue
        value = answer[key]
        if expected is None:
            if value is not None:
                found.append('telemetry: %s is %s; from %s it is null' % (key, json.dumps(value), source))
        elif tolerance is None:
            if value != expected:
                found.append('telemetry: %s is %s; from %s it is %s' % (key, json.dumps(value), source,
                                                                        json.dumps(expected)))
        elif not is_number(value) or not math.isfinite(value) or abs(value - expected) > tolerance + SLACK:
            found.append('telemetry: %s is %s; from %s it is %s (within %s)' % (
                key, json.dumps(value), source, '%.6g' % expected, tolerance))
    return found
