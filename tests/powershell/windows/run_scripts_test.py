#!/usr/bin/env python3
"""The runner of the scripts in real PowerShell fails each planted fault and passes a sound script.

Each planted script runs through run_scripts.py on a sample machine of its own (planted/machine) in the way
the program hands scripts over (-EncodedCommand, -File, -Command); the runner must report every fault with
what it was, and the stand-ins must record the calls a script made to Windows. A telemetry answer with a unit
slip (memory in use as a fraction, the clock in GHz, a load beyond 100) must fail against the machine's rows.

    run_scripts_test.py   (VYN_PWSH names pwsh; build/pwsh/pwsh of the tree otherwise)
"""

import base64
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

here = os.path.dirname(os.path.realpath(__file__))
root = os.path.realpath(os.path.join(here, '..', '..', '..'))
machine = os.path.join(here, 'planted', 'machine')

SOUND = """$ErrorActionPreference = 'Stop'
[Console]::Error.WriteLine('VYN_PROGRESS:10:Lendo o firmware')
$bios = Get-CimInstance -ClassName Win32_BIOS -Filter 'PrimaryBIOS=True' | Select-Object -First 1
$date = ''
if ($null -ne $bios.ReleaseDate) { $date = $bios.ReleaseDate.ToUniversalTime().ToString('yyyy-MM-dd', [Globalization.CultureInfo]::InvariantCulture) }
[ordered]@{ version = [string]$bios.SMBIOSBIOSVersion; date = $date; serial = [string]$bios.SerialNumber } | ConvertTo-Json -Compress
"""

# (name, how it is handed over, script, what the runner must say)
PLANTED = [
    ('misspelt-variable', 'encoded',
     "$bios = Get-CimInstance -ClassName Win32_BIOS\n@{ version = [string]$bois.SMBIOSBIOSVersion } | ConvertTo-Json",
     r'(error record|standard error): .*bois'),
    ('misspelt-property', 'file',
     "$bios = Get-CimInstance -ClassName Win32_BIOS\n@{ version = [string]$bios.SMBIOSBIOSVersoin } | ConvertTo-Json",
     r'(error record|standard error): .*SMBIOSBIOSVersoin'),
    ('method-on-null', 'encoded',
     "$bios = Get-CimInstance -ClassName Win32_BIOS\n@{ serial = $bios.SerialNumber.Trim() } | ConvertTo-Json",
     r'(error record|standard error): .*null'),
    ('datetime-in-answer', 'command',
     "$bios = Get-CimInstance -ClassName Win32_BIOS; @{ date = $bios.ReleaseDate } | ConvertTo-Json -Compress",
     r'(error record|standard error): .*\$\.date is a DateTime'),
    ('depth-too-low', 'encoded',
     "@{ disks = @(@{ name = 'a'; partitions = @(@{ letter = 'C:' }) }) } | ConvertTo-Json -Depth 2 -Compress",
     r'(error record|standard error): .*below -Depth 2'),
    ('enum-in-answer', 'encoded',
     "@{ day = [DayOfWeek]::Monday } | ConvertTo-Json -Compress",
     r'(error record|standard error): .*\$\.day is an enum value'),
    ('cim-instance-in-answer', 'encoded',
     "@{ bios = (Get-CimInstance -ClassName Win32_BIOS) } | ConvertTo-Json -Compress -Depth 3",
     r'(error record|standard error): .*\$\.bios is a CIM instance'),
    ('ignored-failing-command', 'encoded',
     "$slots = Get-CimInstance -ClassName Win32_NoSuchClass\n@{ slots = @($slots).Count } | ConvertTo-Json -Compress",
     r'(error record|standard error): .*Invalid class'),
    ('warning', 'file',
     "Write-Warning 'cuidado'\n@{ a = 1 } | ConvertTo-Json -Compress",
     r'warning: WARNING: cuidado'),
    ('two-answers', 'encoded',
     "@{ a = 1 } | ConvertTo-Json -Compress\n@{ b = 2 } | ConvertTo-Json -Compress",
     r'not one JSON text'),
    ('unexpected-exit-code', 'encoded',
     "@{ a = 1 } | ConvertTo-Json -Compress\nexit 3",
     r'exit code 3, the reader expects 0'),
    ('stray-standard-error', 'file',
     "[Console]::Error.WriteLine('algo deu errado')\n@{ a = 1 } | ConvertTo-Json -Compress",
     r'standard error: algo deu errado'),
    # Errors a script swallows: caught, or under 'SilentlyContinue'; and a stand-in that cannot answer.
    ('caught-misspelt-property', 'encoded',
     "$bios = Get-CimInstance -ClassName Win32_BIOS\n$version = ''\n"
     "try { $version = [string]$bios.SMBIOSBIOSVersoin } catch { $version = '' }\n"
     "@{ version = $version } | ConvertTo-Json -Compress",
     r'script fault: PropertyNotFoundStrict: .*SMBIOSBIOSVersoin'),
    ('silenced-missing-command', 'file',
     "$ErrorActionPreference = 'SilentlyContinue'\n$status = Get-VynNoSuchStatus\n@{ a = [string]$status } | ConvertTo-Json -Compress",
     r'script fault: CommandNotFoundException: .*Get-VynNoSuchStatus'),
    ('silenced-unknown-parameter', 'encoded',
     "$ErrorActionPreference = 'SilentlyContinue'\n$bios = Get-CimInstance -ClassName Win32_BIOS -NoSuchOption 1\n"
     "@{ a = [string]$bios.SerialNumber } | ConvertTo-Json -Compress",
     r'script fault: NamedParameterNotFound: .*NoSuchOption'),
    ('stand-in-without-answer', 'encoded',
     "$count = 0\ntry { $count = @(Get-CimInstance -ClassName Win32_BIOS -Filter 'NoSuchProperty=1').Count } catch { $count = 0 }\n"
     "@{ a = $count } | ConvertTo-Json -Compress",
     r'script fault: .*invalid WQL property .NoSuchProperty'),
    # What Windows PowerShell 5.1 writes otherwise, or not at all.
    ('parameter-of-powershell-7', 'encoded',
     "@(1, 2) | ConvertTo-Json -Compress -AsArray",
     r'(error record|standard error): .*AsArray'),
    ('wrapped-array-in-answer', 'encoded',
     "$list = Write-Output -NoEnumerate @(1, 2)\nConvertTo-Json -InputObject @{ a = $list } -Compress",
     r'(error record|standard error): .*\$\.a is a wrapped Object\[\].*"value"'),
    # Code pages and size.
    ('answer-beyond-ascii', 'file',
     "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8\n@{ a = 'Placa de v\u00eddeo' } | ConvertTo-Json -Compress",
     r'standard output holds a byte beyond ASCII'),
    ('progress-in-the-console-code-page', 'file',
     "[Console]::Error.WriteLine('VYN_PROGRESS:10:Lendo a mem\u00f3ria')\n@{ a = 1 } | ConvertTo-Json -Compress",
     r'standard error is not UTF-8'),
    ('answer-beyond-the-limit', 'encoded',
     "@{ a = ('x' * 9MB) } | ConvertTo-Json -Compress",
     r'an answer of \d+ bytes, beyond the 8388608 the program keeps'),
    # A script that hangs, ended with its whole process tree (it names its process in a file first).
    ('hangs', 'file',
     "[System.IO.File]::WriteAllText($env:VYN_PLANTED_PID_FOLDER + '/' + $env:VYN_PLANTED_MODE + '.pid', [string]$PID)\n"
     "Start-Sleep -Seconds 900\n@{ a = 1 } | ConvertTo-Json -Compress",
     r'no end within \d+ s'),
]

# Scripts that run clean as they would in a process of their own, in both modes: a statement-terminating
# error under 'SilentlyContinue' does not end the script; a documented failure the machine's expected.json
# names (with its exit code and no answer); accented progress once the script set the console's encoding; a
# command whose last statement fails, which ends its process with 1 (expected.json says so).
CLEAN = [
    ('last-statement-fails', 'encoded',
     "@{ a = 1 } | ConvertTo-Json -Compress\nGet-Item -LiteralPath 'C:\\nowhere' -ErrorAction SilentlyContinue"),
    ('silenced-statement-error', 'file',
     "$ErrorActionPreference = 'SilentlyContinue'\n$number = [int]::Parse('x')\n@{ a = 1 } | ConvertTo-Json -Compress"),
    ('documented-failure', 'encoded',
     "$ErrorActionPreference = 'Stop'\nWrite-Error 'This command cannot be run due to the error: The operation was canceled by the user.'"),
    ('accented-progress', 'file',
     "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8\n[Console]::Error.WriteLine('VYN_PROGRESS:10:Lendo a mem\u00f3ria')\n"
     "@{ a = 1 } | ConvertTo-Json -Compress"),
]

# Telemetry answers on the planted machine, handed over as the telemetry's script is (-Command): what its rows
# imply, and that answer with one unit slip each.
TELEMETRY_SOUND = {
    'cpuLoadPercent': 12.0, 'cpuClockMhz': 3640, 'cpuTemperatureC': None, 'cpuTemperatureSource': None,
    'gpuLoadPercent': 100.0, 'gpuTemperatureC': None, 'gpuTemperatureSource': None, 'memoryLoadPercent': 69.0,
    'diskLoadPercent': 35.0, 'hardwareSensors': [], 'onBatteryPower': None,
}
# A key the slipped answer leaves out.
LEFT_OUT = object()
# (variant, the slipped values, what the runner must say)
TELEMETRY_SLIPS = [
    ('memory-as-a-fraction', {'memoryLoadPercent': 0.69},
     r'telemetry: memoryLoadPercent is 0\.69; from Win32_OperatingSystem it is 69 '),
    ('clock-in-gigahertz', {'cpuClockMhz': 3.64}, r'telemetry: cpuClockMhz is 3\.64; from the processor rows it is 3640 '),
    ('gpu-load-beyond-100', {'gpuLoadPercent': 130.0},
     r'telemetry: gpuLoadPercent is 130\.0; from the GPU engine rows it is 100 '),
    ('load-as-text', {'diskLoadPercent': '35'}, r'telemetry: diskLoadPercent is "35"'),
    ('battery-where-none', {'onBatteryPower': False}, r'telemetry: onBatteryPower is false; from Win32_Battery it is null'),
    ('key-left-out', {'cpuLoadPercent': LEFT_OUT}, r'telemetry: no cpuLoadPercent in the answer'),
]


def telemetry_script(slip):
    answer = {key: value for key, value in dict(TELEMETRY_SOUND, **slip).items() if value is not LEFT_OUT}
    return "Write-Output '%s'" % json.dumps(answer, separators=(',', ':'))


def arguments_for(how, text):
    if how == 'encoded':
        return ['-NoLogo', '-NoProfile', '-NonInteractive', '-EncodedCommand',
                base64.b64encode(text.encode('utf-16-le')).decode('ascii')]
    if how == 'file':
        return ['-NoLogo', '-NoProfile', '-NonInteractive', '-ExecutionPolicy', 'Bypass', '-File', '{script-file}']
    return ['-NoProfile', '-NonInteractive', '-ExecutionPolicy', 'Bypass', '-Command', text]


class PlantedFaults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix='vyn-planted-')
        export = os.path.join(cls.folder.name, 'export')
        os.makedirs(export)
        entries = []
        for name, how, text in [('sound', 'encoded', SOUND), ('sound', 'file', SOUND)] + CLEAN + [
                (name, how, text) for name, how, text, _ in PLANTED]:
            file = '%s.%s.ps1' % (name, how)
            with open(os.path.join(export, file), 'w', encoding='utf-8') as script:
                script.write(text)
            entries.append({'script': name, 'variant': how, 'file': file, 'arguments': arguments_for(how, text),
                            'readKeys': ['a']})
        for variant, slip in [('sound', {})] + [(variant, slip) for variant, slip, _ in TELEMETRY_SLIPS]:
            file = 'telemetry-full.%s.ps1' % variant
            text = telemetry_script(slip)
            with open(os.path.join(export, file), 'w', encoding='utf-8') as script:
                script.write(text)
            entries.append({'script': 'telemetry-full', 'variant': variant, 'file': file,
                            'arguments': arguments_for('command', text), 'readKeys': list(TELEMETRY_SOUND)})
        with open(os.path.join(export, 'scripts.json'), 'w', encoding='utf-8') as manifest:
            json.dump({'scripts': entries}, manifest)
        # Each script in a process of its own, and all of them in one process (as on most machines), both at
        # once; the hung script holds each for its time limit.
        cls.outcomes = {}
        cls.pid_folder = os.path.join(cls.folder.name, 'pids')
        os.makedirs(cls.pid_folder)

        def run(mode, extra):
            runs = os.path.join(cls.folder.name, 'runs-' + mode)
            arguments = [export, runs] + ([] if mode == 'process' else [machine])
            environment = dict(os.environ, VYN_POWERSHELL_TIMEOUT='60', VYN_PLANTED_PID_FOLDER=cls.pid_folder,
                               VYN_PLANTED_MODE=mode, **extra)
            return mode, runs, subprocess.run([sys.executable, os.path.join(here, 'run_scripts.py')] + arguments,
                                              env=environment, capture_output=True, text=True, check=False)
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            finished = list(pool.map(lambda arguments: run(*arguments), (
                ('process', {'VYN_WINDOWS_MACHINE': machine}), ('batch', {'VYN_POWERSHELL_PROCESS_MACHINES': 'none'}))))
        for mode, runs, done in finished:
            # Each run's report: its first line and the indented fault lines below it.
            reports = {}
            current = None
            for line in done.stdout.splitlines():
                match = re.match(r'^(clean|FAIL) +(\S+) on ', line)
                if match:
                    current = match.group(2)
                    reports[current] = [line]
                elif current and line.startswith('         '):
                    reports[current].append(line.strip())
            cls.outcomes[mode] = (done.returncode, done.stdout + done.stderr, reports, runs)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_every_planted_fault_fails_the_run_with_what_it_was(self):
        for mode, (_, output, reports, _) in self.outcomes.items():
            for name, how, _, reason in PLANTED:
                with self.subTest(mode=mode, planted=name):
                    report = reports.get('%s.%s' % (name, how))
                    self.assertIsNotNone(report, output)
                    self.assertTrue(report[0].startswith('FAIL'), report)
                    self.assertTrue(any(re.search(reason, line) for line in report[1:]), report)

    def test_a_telemetry_answer_is_held_to_what_the_machine_implies(self):
        for mode, (_, output, reports, _) in self.outcomes.items():
            with self.subTest(mode=mode, telemetry='sound'):
                report = reports.get('telemetry-full.sound')
                self.assertIsNotNone(report, output)
                self.assertTrue(report[0].startswith('clean'), report)
            for variant, _, reason in TELEMETRY_SLIPS:
                with self.subTest(mode=mode, telemetry=variant):
                    report = reports.get('telemetry-full.' + variant)
                    self.assertIsNotNone(report, output)
                    self.assertTrue(report[0].startswith('FAIL'), report)
                    self.assertTrue(any(re.search(reason, line) for line in report[1:]), report)
                    # The slipped value alone.
                    self.assertEqual(len(report), 2, report)

    def test_what_a_process_of_its_own_runs_clean_runs_clean_in_both_modes(self):
        for mode, (_, output, reports, _) in self.outcomes.items():
            for name, how, _ in CLEAN:
                with self.subTest(mode=mode, script=name):
                    report = reports.get('%s.%s' % (name, how))
                    self.assertIsNotNone(report, output)
                    self.assertTrue(report[0].startswith('clean'), report)

    def test_a_hung_script_is_ended_with_its_whole_process_tree(self):
        for mode in self.outcomes:
            with self.subTest(mode=mode):
                with open(os.path.join(self.pid_folder, mode + '.pid'), encoding='utf-8') as named:
                    pid = int(named.read())
                state = ''
                if os.path.exists('/proc/%d/status' % pid):
                    with open('/proc/%d/status' % pid, encoding='utf-8') as status:
                        state = next((line for line in status if line.startswith('State:')), '')
                # Gone, or a zombie no one has reaped yet: either way it runs no more.
                self.assertTrue(state == '' or 'Z' in state.split()[1], state)

    def test_a_sound_script_runs_clean_in_each_way_it_is_handed_over(self):
        for mode, (_, output, reports, runs) in self.outcomes.items():
            for how in ('encoded', 'file'):
                with self.subTest(mode=mode, how=how):
                    report = reports.get('sound.' + how)
                    self.assertIsNotNone(report, output)
                    self.assertTrue(report[0].startswith('clean'), report)
                    with open(os.path.join(runs, 'machine', 'sound.%s.stdout' % how), encoding='utf-8') as answer:
                        # The firmware's date as it wrote it (UTC), not a day early in Brazil's local time.
                        self.assertEqual(json.loads(answer.read()),
                                         {'version': 'F.21', 'date': '2023-04-15', 'serial': ''})

    def test_the_runner_counts_the_clean_runs_and_fails_the_whole(self):
        for mode, (exit_code, output, _, _) in self.outcomes.items():
            with self.subTest(mode=mode):
                clean = len(CLEAN) + 3
                self.assertIn('PowerShell runs: %d of %d clean' % (clean, clean + len(PLANTED) + len(TELEMETRY_SLIPS)),
                              output)
                self.assertEqual(exit_code, 1)

    def test_the_stand_ins_record_what_the_script_asked_windows(self):
        for mode, (_, _, _, runs) in self.outcomes.items():
            with self.subTest(mode=mode):
                with open(os.path.join(runs, 'machine', 'sound.file.calls'), encoding='utf-8') as calls:
                    recorded = [json.loads(line) for line in calls]
                self.assertEqual(recorded, [{'command': 'Get-CimInstance', 'class': 'Win32_BIOS', 'namespace': '',
                                             'filter': 'PrimaryBIOS=True'}])


if __name__ == '__main__':
    unittest.main()
