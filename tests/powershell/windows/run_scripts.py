#!/usr/bin/env python3
"""Runs every PowerShell script the program hands to powershell.exe in real PowerShell, on each sample machine
of Windows answers, the way the program passes it, and checks each run.

    run_scripts.py EXPORT RUNS [MACHINE...]

EXPORT is the folder vyn-script-export wrote (scripts.json and the scripts); RUNS the folder the runs are kept
in, one folder per machine: <file>.stdout, .stderr, .exit and .calls (the calls the script made to Windows)
for each variant, and replay/<sha256 of the script>.json, which vyn-windows-powershell answers from when
VYN_WINDOWS_REPLAY names that folder. The machines are folders under tests/fixtures/windows (all of them
when none is named; a MACHINE with a slash is a folder of its own); VYN_WINDOWS_MACHINE=<folder> runs on that
folder alone.

On the machine default (or those VYN_POWERSHELL_PROCESS_MACHINES names, comma-separated, and on the folder of
VYN_WINDOWS_MACHINE) each script runs in a pwsh process of its own, handed over as the program hands it over;
on the other machines the scripts run one after another in one pwsh process (run_batch.ps1), each as a script
file in a scope of its own, as PowerShell starts up far slower than the scripts run.

A run is clean when it ends within its time (VYN_POWERSHELL_TIMEOUT seconds, 180 unless set; a script past it
is ended with its whole process tree, or stopped within the batch), exits as its reader expects (0, or what
<machine>/expected.json gives for the script), writes exactly one JSON text on standard output in pure ASCII
(every other character as a \\uXXXX escape, so no console code page can change it) and no larger than what
the program's runner keeps (8 MiB), or nothing at all for a script that has no reader; writes nothing on
standard error but progress lines ("VYN_PROGRESS:<percent>:<text>") in UTF-8, and no error record or warning:
pwsh writes error records to standard error (as CLIXML under -EncodedCommand, as text otherwise) and warnings
to standard output, so every one of them shows there; and when its $Error holds no script fault, caught or not
(Get-VynScriptFaults of VynWindows.psm1: an undefined variable or property, a method on $null, a command or
parameter not found, a stand-in that could not answer). The stand-in ConvertTo-Json stops a script whose
answer holds a value Windows PowerShell 5.1 would write otherwise, which shows the same way.

The two telemetry scripts' answers are also held, value by value, to what the machine's rows imply
(telemetry_values.py): their reader's comparison with the stand-in, which describes another PC, holds only
each key's JSON type.

<machine>/expected.json names, per script (its file name without .ps1, or the script), "exitCode", "answer"
(false: the script writes no answer there) and "errorRecords": texts of which each error record the run may
write holds one (what a documented failure writes, such as a refused administrator prompt).

Prints one line per variant and machine, then "PowerShell runs: N of M clean"; exits 1 unless all are clean.
"""

import concurrent.futures
import hashlib
import html
import json
import os
import re
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

import telemetry_values

here = os.path.dirname(os.path.realpath(__file__))
root = os.path.realpath(os.path.join(here, '..', '..', '..'))
wrapper = os.path.join(here, 'vyn-windows-powershell')
timeout_seconds = int(os.environ.get('VYN_POWERSHELL_TIMEOUT') or 180)
# What the program's runner keeps of a script's standard output; it cuts a longer answer.
answer_limit = 8 * 1024 * 1024


def clixml_records(text):
    """The (stream, text) pairs of a CLIXML block that pwsh writes on standard error."""
    records = []
    try:
        document = ElementTree.fromstring(text)
    except ElementTree.ParseError:
        return [('Error', 'unreadable CLIXML: ' + text[:200])]
    for element in document.iter():
        stream = element.get('S')
        if element.tag.endswith('}S') or element.tag == 'S':
            value = re.sub(r'_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), element.text or '')
            records.append((stream or 'Output', html.unescape(value)))
        elif stream and stream.lower() == 'progress':
            records.append(('progress', ''))
    return records


def stderr_faults(text):
    """What standard error holds besides progress lines."""
    faults = []
    lines = text.replace('\r\n', '\n').split('\n')
    index = 0
    while index < len(lines):
        line = lines[index].strip()
        index += 1
        if not line or re.fullmatch(r'VYN_PROGRESS:\d{1,3}:.*', line):
            continue
        if line.startswith('ERROR RECORD: '):  # as run_batch.ps1 writes one
            faults.append('error record: ' + line[len('ERROR RECORD: '):600])
            continue
        if line == '#< CLIXML':
            block = []
            while index < len(lines) and not lines[index].strip().startswith('VYN_PROGRESS:'):
                block.append(lines[index])
                index += 1
                if block[-1].rstrip().endswith('</Objs>'):
                    break
            messages = [text for stream, text in clixml_records('\n'.join(block)) if stream != 'progress']
            errors = ''.join(messages).strip()
            if errors:
                faults.append('error record: ' + ' '.join(errors.split())[:600])
            continue
        # Text that is no progress line: an error record as pwsh writes it outside CLIXML, with the lines
        # that go with it, or anything else the script wrote there; one fault for the lines that run together.
        block = [line]
        while index < len(lines) and lines[index].strip() and not lines[index].strip().startswith(
                ('VYN_PROGRESS:', '#< CLIXML')):
            block.append(lines[index].strip())
            index += 1
        faults.append('standard error: ' + ' '.join(' '.join(block).split())[:600])
    return faults


def decoded(data, stream, faults, ascii_only=False):
    """`data` as text, with a fault for each byte it may not hold: beyond ASCII in an answer, not UTF-8 on
    standard error; the rest decoded all the same."""
    if ascii_only:
        beyond = next((at for at, byte in enumerate(data) if byte > 0x7F), None)
        if beyond is not None:
            faults.append('%s holds a byte beyond ASCII (0x%02X at %d): %s' % (
                stream, data[beyond], beyond, data[max(0, beyond - 60):beyond + 20].decode('utf-8', 'replace')))
    try:
        return data.decode('utf-8')
    except UnicodeDecodeError as error:
        if not ascii_only:
            faults.append('%s is not UTF-8 (0x%02X at %d): %s' % (
                stream, data[error.start], error.start, data[max(0, error.start - 60):error.start + 20]))
        return data.decode('utf-8', errors='replace')


# What stdout_faults gives for standard output that holds no JSON answer.
no_answer = object()


def stdout_faults(text, wants_answer):
    """What is wrong with standard output, and the answer it holds (decoded), or no_answer."""
    faults = []
    kept = []
    for line in text.replace('\r\n', '\n').split('\n'):
        if line.strip().startswith('WARNING:'):
            faults.append('warning: ' + line.strip()[:300])
        else:
            kept.append(line)
    answer = '\n'.join(kept).strip()
    if not wants_answer:
        if answer:
            faults.append('output where none is read: ' + answer[:200])
        return faults, no_answer
    if not answer:
        faults.append('no answer on standard output')
        return faults, no_answer
    try:
        return faults, json.loads(answer)
    except json.JSONDecodeError as error:
        faults.append('the output is not one JSON text (%s): %s' % (error.msg, answer[:200]))
    return faults, no_answer


def script_text(entry, export):
    with open(os.path.join(export, entry['file']), encoding='utf-8') as script:
        return script.read()


def expected_of(entry, machine):
    name = entry['file'][:-len('.ps1')]
    expectations = os.path.join(machine, 'expected.json')
    if not os.path.isfile(expectations):
        return {}
    with open(expectations, encoding='utf-8') as expectation_file:
        every = json.load(expectation_file)
    return every.get(name, every.get(entry['script'], {}))


def judge(entry, machine, folder, text, stdout, stderr, code, script_faults):
    """Keeps the run's output in `folder` (and its replay) and says what is wrong with it."""
    name = entry['file'][:-len('.ps1')]
    for suffix, data in (('.stdout', stdout), ('.stderr', stderr), ('.exit', str(code).encode())):
        with open(os.path.join(folder, name + suffix), 'wb') as kept:
            kept.write(data)
    faults = []
    stdout_text = decoded(stdout, 'standard output', faults, ascii_only=True)
    stderr_text = decoded(stderr, 'standard error', faults)
    if len(stdout) > answer_limit:
        faults.append('an answer of %d bytes, beyond the %d the program keeps' % (len(stdout), answer_limit))
    with open(os.path.join(folder, 'replay', hashlib.sha256(text.encode('utf-8')).hexdigest() + '.json'), 'w',
              encoding='utf-8') as replay:
        json.dump({'stdout': stdout_text, 'stderr': stderr_text, 'exitCode': code if code is not None else 1},
                  replay)
    expected = expected_of(entry, machine)
    if code is None:
        faults.append('no end within %d s' % timeout_seconds)
    elif code != expected.get('exitCode', 0):
        faults.append('exit code %d, the reader expects %d' % (code, expected.get('exitCode', 0)))
    wants_answer = 'readKeys' in entry and expected.get('answer', True)
    output_faults, answer = stdout_faults(stdout_text, wants_answer)
    faults += output_faults
    # The telemetry's values, held to what the machine's rows imply.
    if answer is not no_answer:
        faults += telemetry_values.faults(entry['script'], machine, answer)
    # Compared with the blanks and the bars of pwsh's wrapped error view taken out.
    unwrapped = lambda text: re.sub(r'[\s|]+', ' ', text)
    documented = [unwrapped(text) for text in expected.get('errorRecords', [])]
    faults += [fault for fault in stderr_faults(stderr_text)
               if not (fault.startswith('error record: ') and any(text in unwrapped(fault) for text in documented))]
    faults += ['script fault: ' + line for line in (script_faults or '').splitlines() if line.strip()]
    return faults


def ended_with_its_tree(process):
    """Ends `process`, started in a session of its own, and every process it started."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    return process.communicate()


def read_if_there(path):
    if not os.path.exists(path):
        return None
    with open(path, encoding='utf-8', errors='replace') as kept:
        return kept.read()


def write_script_file(folder, entry, text):
    # As the program writes a script file: the UTF-8 byte-order mark and the script.
    path = os.path.join(folder, 'files', entry['file'])
    with open(path, 'wb') as written:
        written.write(b'\xef\xbb\xbf' + text.encode('utf-8'))
    return path


def run_process(entry, export, machine, runs):
    """One script in a pwsh process of its own, handed over as the program hands it over."""
    folder = os.path.join(runs, os.path.basename(machine))
    name = entry['file'][:-len('.ps1')]
    text = script_text(entry, export)
    arguments = [write_script_file(folder, entry, text) if argument == '{script-file}' else argument
                 for argument in entry['arguments']]
    calls = os.path.join(folder, name + '.calls')
    faults = os.path.join(folder, name + '.faults')
    for kept in (calls, faults):
        if os.path.exists(kept):
            os.remove(kept)
    environment = dict(os.environ, VYN_WINDOWS_MACHINE=machine, VYN_WINDOWS_CALLS=calls,
                       VYN_WINDOWS_FAULTS=faults)
    environment.pop('VYN_WINDOWS_REPLAY', None)
    started = time.monotonic()
    process = subprocess.Popen([wrapper] + arguments, env=environment, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, start_new_session=True)
    try:
        stdout, stderr = process.communicate(timeout=timeout_seconds)
        code = process.returncode
    except subprocess.TimeoutExpired:
        stdout, stderr = ended_with_its_tree(process)
        code = None
    seconds = time.monotonic() - started
    return [(name, os.path.basename(machine), seconds,
             judge(entry, machine, folder, text, stdout, stderr, code, read_if_there(faults)))]


def run_batch(entries, export, machine, runs):
    """The scripts one after another in one pwsh process (run_batch.ps1), each as a script file."""
    folder = os.path.join(runs, os.path.basename(machine))
    jobs = []
    texts = {}
    for entry in entries:
        name = entry['file'][:-len('.ps1')]
        texts[name] = script_text(entry, export)
        output = os.path.join(folder, name)
        for suffix in ('.calls', '.stdout', '.stderr', '.exit', '.faults'):
            if os.path.exists(output + suffix):
                os.remove(output + suffix)
        # Handed over as a command (-Command, -EncodedCommand), a script ends its process with 1 when its last
        # statement failed: the batch's copy keeps that statement's $? in a last line of its own.
        command = any(argument in ('-Command', '-EncodedCommand') for argument in entry['arguments'])
        batch_text = texts[name] + ('\n$global:VynCommandSucceeded = $?\n' if command else '')
        jobs.append({'script': write_script_file(folder, entry, batch_text), 'output': output, 'command': command})
    jobs_file = os.path.join(folder, 'batch.json')
    with open(jobs_file, 'w', encoding='utf-8') as written:
        json.dump(jobs, written)
    environment = dict(os.environ, VYN_WINDOWS_MACHINE=machine)
    environment.pop('VYN_WINDOWS_REPLAY', None)
    started = time.monotonic()
    # Each script has its own time limit within the batch; the batch as a whole, a little more than all of them.
    process = subprocess.Popen([wrapper, '-NoLogo', '-NoProfile', '-NonInteractive', '-File',
                                os.path.join(here, 'run_batch.ps1'), '-Jobs', jobs_file, '-Seconds',
                                str(timeout_seconds)], env=environment, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, start_new_session=True)
    try:
        _, batch_stderr = process.communicate(timeout=(timeout_seconds + 15) * len(entries) + 60)
    except subprocess.TimeoutExpired:
        _, batch_stderr = ended_with_its_tree(process)
    seconds = (time.monotonic() - started) / max(1, len(entries))
    results = []
    for entry in entries:
        name = entry['file'][:-len('.ps1')]
        output = os.path.join(folder, name)
        kept = {}
        for suffix in ('.stdout', '.stderr', '.exit'):
            path = output + suffix
            kept[suffix] = open(path, 'rb').read() if os.path.exists(path) else None
        if kept['.exit'] is None:
            faults = ['the batch ended before this script ran: ' +
                      ' '.join(batch_stderr.decode('utf-8', errors='replace').split())[:400]]
        else:
            code = None if kept['.exit'] == b'timeout' else int(kept['.exit'])
            faults = judge(entry, machine, folder, texts[name], kept['.stdout'], kept['.stderr'], code,
                           read_if_there(output + '.faults'))
        results.append((name, os.path.basename(machine), seconds, faults))
    return results


def machines_to_run(names):
    if os.environ.get('VYN_WINDOWS_MACHINE'):
        return [os.path.realpath(os.environ['VYN_WINDOWS_MACHINE'])]
    base = os.path.join(root, 'tests', 'fixtures', 'windows')
    if not names:
        names = sorted(name for name in os.listdir(base) if os.path.isdir(os.path.join(base, name)))
    # A name with a slash is a machine folder of its own.
    return [os.path.realpath(name) if os.sep in name else os.path.join(base, name) for name in names]


def main(arguments):
    if len(arguments) < 2:
        sys.stderr.write(__doc__)
        return 2
    export, runs = arguments[0], os.path.realpath(arguments[1])
    with open(os.path.join(export, 'scripts.json'), encoding='utf-8') as manifest_file:
        entries = json.load(manifest_file)['scripts']
    machines = machines_to_run(arguments[2:])
    for machine in machines:
        if not os.path.isdir(machine):
            sys.stderr.write('no sample machine at %s\n' % machine)
            return 2
        for sub in ('files', 'replay'):
            os.makedirs(os.path.join(runs, os.path.basename(machine), sub), exist_ok=True)
    # The machines whose scripts each run in a process of their own, handed over as the program hands them over;
    # on the others all scripts run in one process (run_batch.ps1), which is many times quicker.
    own_process = set((os.environ.get('VYN_POWERSHELL_PROCESS_MACHINES') or 'default').split(','))
    if os.environ.get('VYN_WINDOWS_MACHINE'):
        own_process = {os.path.basename(machine) for machine in machines}
    workers = int(os.environ.get('VYN_POWERSHELL_JOBS') or os.cpu_count() or 2)
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        futures = []
        for machine in machines:
            if os.path.basename(machine) in own_process:
                futures += [pool.submit(run_process, entry, export, machine, runs) for entry in entries]
            else:
                futures.append(pool.submit(run_batch, entries, export, machine, runs))
        for future in futures:
            for name, machine, seconds, faults in future.result():
                results.append(not faults)
                if faults:
                    print('FAIL   %s on %s (%.1f s)' % (name, machine, seconds))
                    for fault in faults:
                        print('         ' + fault)
                else:
                    print('clean  %s on %s (%.1f s)' % (name, machine, seconds))
                sys.stdout.flush()
    print('PowerShell runs: %d of %d clean' % (sum(results), len(results)))
    return 0 if all(results) else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
