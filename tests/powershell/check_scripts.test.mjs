// The script checker fails where it must: on a program script with one brace taken out, on each form and
// .NET name Windows PowerShell 5.1 would not run, on a key the reader reads that no script writes, and on a
// property read by a misspelt name or tolerantly where Windows always has it. Runs
// on the exporter's folder:
//   VYN_NODE_MODULES=build/npm/node_modules VYN_SCRIPT_EXPORT=FOLDER node --test check_scripts.test.mjs

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, test } from 'node:test';

import {
    folderFailures,
    namedReadFailures,
    powerShellParser,
    scriptFailures,
    syntaxErrors,
    windowsPowerShellFailures,
} from './check_scripts.mjs';

const folder = process.env.VYN_SCRIPT_EXPORT;
const scripts = () => JSON.parse(fs.readFileSync(path.join(folder, 'scripts.json'), 'utf8')).scripts;
const textOf = (entry) => fs.readFileSync(path.join(folder, entry.file), 'utf8');
let parser;

before(async () => {
    parser = await powerShellParser(process.env.VYN_NODE_MODULES);
});

test('every exported script passes as it stands', () => {
    assert.deepEqual(folderFailures(parser, folder), []);
});

// The last closing brace of each script, or its first opening one, taken out.
for (const [name, cut] of [
    ['last closing brace', (text) => text.slice(0, text.lastIndexOf('}')) + text.slice(text.lastIndexOf('}') + 1)],
    ['first opening brace', (text) => text.slice(0, text.indexOf('{')) + text.slice(text.indexOf('{') + 1)],
]) {
    test(`a script without its ${name} fails the grammar check`, () => {
        const braced = scripts().filter((entry) => textOf(entry).includes('}'));
        assert.ok(braced.length > 0);
        for (const entry of braced) {
            const broken = cut(textOf(entry));
            assert.notDeepEqual(syntaxErrors(parser, broken), [], entry.file);
            assert.match(scriptFailures(parser, entry, broken)[0], new RegExp(`^${entry.file}: `));
        }
    });
}

test('a key the reader reads and no script writes fails with the script and the key', () => {
    const entry = scripts().find((candidate) => candidate.readKeys && candidate.readKeys.length > 0);
    assert.ok(entry, 'no script has a reader');
    const planted = { ...entry, readKeys: [...entry.readKeys, 'vynKeyNoScriptWrites'] };
    assert.deepEqual(scriptFailures(parser, planted, textOf(entry)), [
        `${entry.file}: the reader of ${entry.script} reads the key "vynKeyNoScriptWrites", which the script ` +
            'never writes',
    ]);
});

test('a nested key written by the script counts as written', () => {
    const entry = { script: 'nested', file: 'nested.ps1', readKeys: ['outer', 'inner', 'quoted'] };
    const text = "[ordered]@{ outer = @(@{ inner = 1; 'quoted' = 2 }) } | ConvertTo-Json -Compress\n";
    assert.deepEqual(scriptFailures(parser, entry, text), []);
});

// A script of the program's kind with `planted` in its second line.
const plantedScript = (planted) =>
    `$ErrorActionPreference = 'Stop'\n${planted}\n[Console]::OutputEncoding = [System.Text.Encoding]::UTF8\n`;
const lacks = (form) => `${form}, which Windows PowerShell 5.1 lacks`;

for (const [planted, form] of [
    ["$name = $value ?? 'nenhum'", '"??" (null-coalescing operator)'],
    ['$value ??= 0', '"??=" (null-coalescing assignment)'],
    ['$length = ${value}?.Length', '"?." (null-conditional member access)'],
    ['$name = (Get-Item C:\\)?.Name', '"?." (null-conditional member access)'],
    ['$first = ${items}?[0]', '"?[]" (null-conditional element access)'],
    ["$state = $ok ? 'sim' : 'nao'", '"? :" (ternary operator)'],
    ["$state = ($count -gt 0) ? 1 : 0", '"? :" (ternary operator)'],
    ['Get-Item C:\\ && Write-Output ok', '"&&" (pipeline chain operator)'],
    ['Get-Item C:\\ || exit 1', '"||" (pipeline chain operator)'],
    ['Write-Output "$(Get-Item C:\\ && 1)"', '"&&" (pipeline chain operator)'],
    ['Write-Output "total: $($count ?? 0)"', '"??" (null-coalescing operator)'],
    ['function Test-Vyn { process { $_ } clean { Remove-Item $temp } }', '"clean" block'],
    ['function Test-Vyn { clean { Remove-Item $temp } }', '"clean" block'],
]) {
    test(`${planted} fails with its line and ${form}`, () => {
        const entry = { script: 'planted', file: 'planted.ps1' };
        const failures = scriptFailures(parser, entry, plantedScript(planted));
        assert.ok(failures.includes(`planted.ps1: line 2: ${lacks(form)}`), failures.join('\n'));
        assert.deepEqual(failures.filter((failure) => !failure.startsWith('planted.ps1: line 2: ') &&
                                                      !failure.includes('syntax error')), []);
    });
}

test('what 5.1 runs passes, and the later forms count nowhere in strings, comments and bare words', () => {
    const text = [
        "# A ?? b, $a?.b, c && d, clean { }, [System.Web.HttpUtility]::UrlEncode('x')",
        '<# $x ? 1 : 2 || [Math]::Clamp(1, 0, 2) #>',
        "$text = 'a ?? b && c || d ? e : f [System.Net.Http.HttpClient]'",
        "$text += \"it''s $($list.Count) ?. x ?? y\"",
        "$quoted = 'don''t ?? stop'; $escaped = \"a `\" ?? b\"; ${last ?? one} = ${it's}; $here = @'",
        'clean { $a ?? $b }',
        "'@",
        'Get-ChildItem -Filter ?.txt | ? { $_.Length -gt 0 } | Where-Object { $? }',
        'Get-ChildItem C:\\Windows\\win?.ini; Test-Path C:\\Windows\\a?[bc].log',
        '$list = New-Object System.Collections.Generic.List[string]',
        '$identity = [Security.Principal.WindowsIdentity]::GetCurrent()',
        '$principal = New-Object Security.Principal.WindowsPrincipal($identity)',
        'switch ($mode) {',
        "    clean { 'limpo' }",
        "    default { 'outro' }",
        '}',
        '$shell = New-Object -ComObject Shell.Application',
        '$lines = New-Object -ArgumentList 4 System.Collections.ArrayList',
        '$rounded = [math]::Round([double]$value, 2, [MidpointRounding]::AwayFromZero) -as [int64]',
        '[void]$list.Add([string]::IsNullOrWhiteSpace([string]$name))',
        '[string[]]$names = @(); $data = [ordered]@{}',
        '',
    ].join('\n');
    assert.deepEqual(syntaxErrors(parser, text), []);
    assert.deepEqual(windowsPowerShellFailures(parser, text), []);
});

for (const [planted, failure] of [
    ["[System.Web.HttpUtility]::UrlEncode('a b')", '.NET type [System.Web.HttpUtility]'],
    ['$bounded = [Math]::Clamp($value, 0, 100)', 'static member [Math]::Clamp'],
    ['$client = New-Object System.Net.Http.HttpClient', '.NET type [System.Net.Http.HttpClient]'],
    ["$client = New-Object -TypeName 'System.Net.WebClient'", '.NET type [System.Net.WebClient]'],
    ['$spans = New-Object System.Collections.Generic.List[System.Range]', '.NET type [System.Range]'],
    ['$span = [System.Range]$value', '.NET type [System.Range]'],
    ['[uint16]$port = 0', '.NET type [uint16]'],
    ['$text = "$([System.Web.HttpUtility]::UrlEncode($name))"', '.NET type [System.Web.HttpUtility]'],
]) {
    test(`${planted} fails as outside the allowed .NET Framework 4.x names`, () => {
        const failures = windowsPowerShellFailures(parser, plantedScript(planted));
        assert.equal(failures.length, 1, failures.join('\n'));
        const escaped = failure.replace(/[[\]().$]/g, '\\$&');
        assert.match(failures[0], new RegExp(`^line 2: ${escaped}, which is not among`));
    });
}

// What 5.1 lacks beyond the language: commands and parameters, automatic variables, instance-method overloads
// of .NET (Core), and a program's error stream merged where 5.1 drops or throws it.
for (const [planted, failure] of [
    ['$top = Get-CimInstance -ClassName Win32_Process | Sort-Object -Top 3 -Property WorkingSetSize',
        'Sort-Object -Top, which is not among the allowed Windows PowerShell 5.1 parameters'],
    ["$joined = @('a', 'b') | Join-String -Separator ','", 'command Join-String, which is not among the allowed'],
    ['1..3 | ForEach-Object -Parallel { $_ }', 'ForEach-Object -Parallel, which is not among the allowed'],
    ['@{ a = 1 } | ConvertTo-Json -EnumsAsStrings', 'ConvertTo-Json -EnumsAsStrings, which is not among'],
    ['@(1) | ConvertTo-Json -AsArray', 'ConvertTo-Json -AsArray, which is not among'],
    ['$now = Get-Date -AsUTC', 'Get-Date -AsUTC, which is not among'],
    ["if ($IsWindows) { 'sim' }", lacks('the automatic variable $IsWindows')],
    ["Write-Output \"${IsLinux}\"", lacks('the automatic variable $IsLinux')],
    ['$style = $PSStyle.OutputRendering', lacks('the automatic variable $PSStyle')],
    ["$found = $text.Contains('x', [StringComparison]::OrdinalIgnoreCase)",
        lacks('Contains(string, StringComparison) on .NET Framework')],
    ["$dot = $text.StartsWith([char]'.')", lacks('StartsWith(char) on .NET Framework')],
    ["$parts = $text.Split('::')", "Split('::'), which Windows PowerShell 5.1 splits at each of its characters"],
    ['$output = & $winsat disk -seq 2>&1', "a program's error stream redirected (2>&1) where $ErrorActionPreference is 'Stop'"],
    ['function Scan { & chkdsk.exe C: /scan 2> $null }', "a program's error stream redirected (2>) where $ErrorActionPreference is 'Stop'"],
]) {
    test(`${planted} fails as what Windows PowerShell 5.1 lacks`, () => {
        const failures = windowsPowerShellFailures(parser, plantedScript(planted));
        assert.equal(failures.length, 1, failures.join('\n'));
        assert.ok(failures[0].startsWith(`line 2: ${failure}`), failures[0]);
    });
}

test('what 5.1 runs of those passes: its own commands, number suffixes, merged streams under Continue', () => {
    const text = [
        "$ErrorActionPreference = 'SilentlyContinue'",
        '$limit = 2 * 1GB + 512MB + 10L; $half = 0x1FL',
        "function Read-Vyn([string]$Name) { Get-CimInstance -ClassName $Name -Fi 'x=1' -EA Stop | Select-Object -First 1 }",
        'Read-Vyn -Name Win32_BIOS | Where-Object { $_ } | % { $_ } | Sort-Object -Property Name -Descending',
        "$lines = @(& { $ErrorActionPreference = 'Continue'; & $winsat disk -seq 2>&1 } | ForEach-Object { [string]$_ })",
        "function Run-Tool { $ErrorActionPreference = 'Continue'; & 'C:\\Windows\\System32\\sfc.exe' /scannow 2>&1 }",
        "Get-ChildItem -Path C:\\ 2> $null; $text.Split(','); $text.Contains('x'); $text.StartsWith('.', [StringComparison]::OrdinalIgnoreCase)",
        "$isWindowsText = 'IsWindows'; $psStyleName = '$PSStyle'",
        '',
    ].join('\n');
    assert.deepEqual(syntaxErrors(parser, text), []);
    assert.deepEqual(windowsPowerShellFailures(parser, text), []);
});

// Property names read by name. A misspelt name planted in the program's own scripts, where each reads a
// property by a written name: the line's failure names the property and what it was held to.
for (const [script, written, misspelt, failure] of [
    ['machine-inventory', "(Property $bios 'SMBIOSBIOSVersion')", "(Property $bios 'SMBIOSBIOSVersio')",
        "the property 'SMBIOSBIOSVersio' read by name from $bios, which Win32_BIOS has not"],
    ['hardware-scan', 'name = Get-VynText $processor Name', 'name = Get-VynText $processor Nam',
        "the property 'Nam' read by name from $processor, which Win32_Processor has not"],
    ['hardware-scan', "$key.PSObject.Properties['MatchingDeviceId']", "$key.PSObject.Properties['MatchingDeviceI']",
        "the property 'MatchingDeviceI' read by name from $key, an object the check cannot trace to a CIM class"],
    ['telemetry-full', 'Measure-Object -Property PercentDiskTime', 'Measure-Object -Property PercentDiskTim',
        "the property 'PercentDiskTim' read by name, which Win32_PerfFormattedData_PerfDisk_PhysicalDisk has not"],
]) {
    test(`${misspelt} planted in ${script} fails the check`, () => {
        const entry = scripts().find((candidate) => candidate.script === script);
        assert.ok(entry, `no script ${script}`);
        const text = textOf(entry);
        assert.ok(text.includes(written), `${entry.file} no longer holds ${written}`);
        const planted = text.replace(written, misspelt);
        const line = text.slice(0, text.indexOf(written)).split('\n').length;
        assert.deepEqual(scriptFailures(parser, { ...entry, readKeys: [] }, planted).filter(
            (found) => found.includes('read by name')), [`${entry.file}: line ${line}: ${failure}` +
            (failure.includes('cannot trace') ? ', and a name members_allowed.txt does not list' :
                ' (as the stand-ins and the sample machines describe it)')]);
    });
}

// What a read by name is held to, on scripts of the program's kind; each case's line 2 holds the read.
const named = (read) => [
    "$ErrorActionPreference = 'SilentlyContinue'",
    read,
    'function Member($object, [string]$name) { if ($null -eq $object) { return $null }; $property = $object.PSObject.Properties[$name]; if ($null -eq $property) { return $null }; return $property.Value }',
    'function Get-Strict($Object, [string]$Name) { if ($null -eq $Object) { return $null }; return $Object.$Name }',
    'function Get-Text($Value, [string]$Name) { if ($Name -ne \'\') { $Value = Get-Strict $Value $Name }; return [string]$Value }',
    '',
].join('\n');
const documented = { names: new Set(['driverdesc']), mayLack: new Set(['win32_processor.numberofenabledcore']) };
const misspelt = (name, object, className) =>
    `line 2: the property '${name}' read by name from ${object}, which ${className} has not (as the stand-ins ` +
    'and the sample machines describe it)';
const tolerant = (name, object, className) =>
    `line 2: the property '${name}' read by name from ${object}, which ${className} always has: read it ` +
    'directly, where strict mode sees a misspelt name';

for (const [read, failure] of [
    // Through a tolerant helper, a strict one and one that hands the name on; the name quoted or bare.
    ["$battery = Get-CimInstance -ClassName Win32_Battery | Select-Object -First 1; $m = Member $battery 'EstimatedRunTim'",
        misspelt('EstimatedRunTim', '$battery', 'Win32_Battery')],
    ["$battery = Get-CimInstance Win32_Battery | Select-Object -First 1; $m = Get-Strict $battery 'EstimatedRunTim'",
        misspelt('EstimatedRunTim', '$battery', 'Win32_Battery')],
    ['$cpu = @(Get-CimInstance -ClassName Win32_Processor)[0]; $n = Get-Text $cpu Nam',
        misspelt('Nam', '$cpu', 'Win32_Processor')],
    ["$cpu = $null; try { $cpu = Get-CimInstance -ClassName Win32_Processor -ErrorAction Stop } catch {}; $n = Get-Text -Name 'Nam' -Value $cpu",
        misspelt('Nam', '$cpu', 'Win32_Processor')],
    // Traced through a loop, a list, a filter and the object a script block is given.
    ["$all = @(Get-CimInstance -ClassName Win32_VideoController | Where-Object { $_.Name }); foreach ($video in $all) { $w = Member $video 'CurrentHorizontalResolutio' }",
        misspelt('CurrentHorizontalResolutio', '$video', 'Win32_VideoController')],
    ["Get-CimInstance -ClassName Win32_PnPEntity | Where-Object { (Get-Strict $_ 'ConfigManagerErrorCod') -ne 0 }",
        misspelt('ConfigManagerErrorCod', '$_', 'Win32_PnPEntity')],
    ['$disks = @(Get-CimInstance -ClassName Win32_PerfFormattedData_PerfDisk_PhysicalDisk); $top = ($disks | Sort-Object -Property PercentDiskTim -Descending)',
        'line 2: the property \'PercentDiskTim\' read by name, which Win32_PerfFormattedData_PerfDisk_PhysicalDisk has not (as the stand-ins and the sample machines describe it)'],
    // Tolerantly, of a property every Windows has.
    ["$os = Get-CimInstance -ClassName Win32_OperatingSystem | Select-Object -First 1; $c = Member $os 'Caption'",
        tolerant('Caption', '$os', 'Win32_OperatingSystem')],
    ["$bios = Get-CimInstance -ClassName Win32_BIOS | Select-Object -First 1; $p = $bios.PSObject.Properties['ReleaseDate']",
        tolerant('ReleaseDate', '$bios', 'Win32_BIOS')],
    // From what no CIM query gave, a name the list does not document.
    ["$tpm = Get-Tpm; $ready = Member $tpm 'TpmRedy'",
        "line 2: the property 'TpmRedy' read by name from $tpm, an object the check cannot trace to a CIM class, and a name members_allowed.txt does not list"],
]) {
    test(`${read} fails as a read by name`, () => {
        assert.deepEqual(syntaxErrors(parser, named(read)), []);
        assert.deepEqual(namedReadFailures(parser, named(read), undefined, documented), [failure]);
    });
}

test('reads by name of what the object has pass: its class, the documented names, a property Windows may lack', () => {
    const text = named([
        "$cpu = Get-CimInstance -ClassName Win32_Processor | Select-Object -First 1; $n = Get-Strict $cpu 'Name'; $c = Get-Text $cpu numberofcores",
        "$enabled = Member $cpu 'NumberOfEnabledCore'; $key = Get-ItemProperty -Path 'HKLM:\\x'; $d = Member $key 'DriverDesc'",
        "$modules = @(Get-CimInstance -ClassName Win32_PhysicalMemory); $first = $modules | Sort-Object -Property Capacity | Select-Object -First 1",
        "$mine = [pscustomobject]@{ Size = 1 }; $sorted = @($mine) | Sort-Object -Property Size; $text = Get-Text $mine.Size",
        "$value = Get-Strict $cpu $propertyName; $size = $cpu.$propertyName",
    ].join('\n'));
    assert.deepEqual(syntaxErrors(parser, text), []);
    assert.deepEqual(namedReadFailures(parser, text, undefined, documented), []);
});
