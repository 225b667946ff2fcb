// Checks the PowerShell scripts the program hands to powershell.exe, as vyn-script-export wrote them:
//   - each script parses with the PowerShell grammar (tree-sitter-powershell) without an ERROR or MISSING node;
//   - every key its C++ reader reads (readKeys of scripts.json) is a key the script writes: a key of one of
//     its hashtable literals (@{...}, [ordered]@{...}, [pscustomobject]@{...}), nested ones included.
//
//   node check_scripts.mjs MODULES FOLDER
//
// MODULES is the node_modules folder that holds web-tree-sitter and tree-sitter-powershell; FOLDER the
// exporter's folder. Prints each failure with the script's file and exits 1 when there is one.

import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import v8 from 'node:v8';

// The PowerShell parser on the grammar in `modules`.
export async function powerShellParser(modules) {
    // The grammar's WebAssembly stays on V8's baseline compiler: its optimising tier, which a parse starts in
    // the background, holds the process several seconds at its exit for no gain on a few dozen scripts.
    v8.setFlagsFromString('--liftoff-only');
    const require = createRequire(path.join(path.resolve(modules), 'package.json'));
    const { Parser, Language } = require('web-tree-sitter');
    await Parser.init();
    const grammar = await Language.load(path.join(path.resolve(modules), 'tree-sitter-powershell',
        'tree-sitter-powershell.wasm'));
    const parser = new Parser();
    parser.setLanguage(grammar);
    return parser;
}

// The nodes under `root` that the grammar could not read or had to supply, in document order. Walked with a
// cursor that makes a node object only for those: far quicker than the nodes' own children.
function* faultyNodes(root) {
    const cursor = root.walk();
    let descending = true;
    for (;;) {
        if (descending) {
            if (cursor.nodeType === 'ERROR' || cursor.nodeIsMissing)
                yield cursor.currentNode;
            if (cursor.gotoFirstChild())
                continue;
        }
        if (cursor.gotoNextSibling()) {
            descending = true;
        } else if (cursor.gotoParent()) {
            descending = false;
        } else {
            break;
        }
    }
    cursor.delete();
}

function place(node) {
    return `line ${node.startPosition.row + 1}, column ${node.startPosition.column + 1}`;
}

// The grammar's complaints about `text`, one sentence each.
export function syntaxErrors(parser, text) {
    const tree = parser.parse(text);
    const errors = [];
    for (const node of tree.rootNode.hasError ? faultyNodes(tree.rootNode) : []) {
        if (node.type === 'ERROR')
            errors.push(`syntax error at ${place(node)}: ${JSON.stringify(node.text.slice(0, 60))}`);
        else if (node.isMissing)
            errors.push(`missing ${JSON.stringify(node.type)} at ${place(node)}`);
    }
    tree.delete();
    return errors;
}

// A hashtable key as PowerShell names it: a bare word or a quoted string.
function keyName(keyNode) {
    const text = keyNode.text.trim();
    const quoted = /^(['"])(.*)\1$/s.exec(text);
    return quoted ? quoted[2] : text;
}

// Every key the script writes into a hashtable literal.
export function writtenKeys(parser, text) {
    const tree = parser.parse(text);
    const keys = new Set();
    for (const node of tree.rootNode.descendantsOfType('hash_entry')) {
        const key = node.children.find((child) => child.type === 'key_expression');
        if (key)
            keys.add(keyName(key));
    }
    tree.delete();
    return keys;
}

// The failures of one exported script: its syntax errors, then each key its reader reads that it never
// writes. `entry` is one element of scripts.json.
export function scriptFailures(parser, entry, text) {
    const failures = syntaxErrors(parser, text).map((error) => `${entry.file}: ${error}`);
    if (entry.readKeys) {
        const written = writtenKeys(parser, text);
        for (const key of entry.readKeys) {
            if (!written.has(key))
                failures.push(`${entry.file}: the reader of ${entry.script} reads the key "${key}", which the ` +
                    'script never writes');
        }
    }
    return failures;
}

// The failures of every script of the exporter's folder.
export function folderFailures(parser, folder) {
    const manifest = JSON.parse(fs.readFileSync(path.join(folder, 'scripts.json'), 'utf8'));
    if (!manifest.scripts || manifest.scripts.length === 0)
        return ['scripts.json lists no script'];
    return manifest.scripts.flatMap((entry) =>
        scriptFailures(parser, entry, fs.readFileSync(path.join(folder, entry.file), 'utf8')));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    if (process.argv.length !== 4) {
        console.error('usage: node check_scripts.mjs MODULES FOLDER');
        process.exit(2);
    }
    const [modules, folder] = process.argv.slice(2);
    const parser = await powerShellParser(modules);
    const failures = folderFailures(parser, folder);
    const count = JSON.parse(fs.readFileSync(path.join(folder, 'scripts.json'), 'utf8')).scripts.length;
    for (const failure of failures)
        console.error(failure);
    console.log(`PowerShell scripts: ${count} checked, ${failures.length} failure(s)`);
    process.exit(failures.length === 0 ? 0 : 1);
}
