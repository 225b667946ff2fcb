// The script checker fails where it must: on a program script with one brace taken out, and on a key the
// reader reads that no script writes. Runs on the exporter's folder:
//   VYN_NODE_MODULES=build/npm/node_modules VYN_SCRIPT_EXPORT=FOLDER node --test check_scripts.test.mjs

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, test } from 'node:test';

import { folderFailures, powerShellParser, scriptFailures, syntaxErrors } from './check_scripts.mjs';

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
