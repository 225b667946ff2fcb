// Checks the PowerShell scripts the program hands to powershell.exe, as vyn-script-export wrote them:
//   - each script parses with the PowerShell grammar (tree-sitter-powershell) without an ERROR or MISSING
//     node;
//   - each script keeps to Windows PowerShell 5.1, which runs them on Windows: none of the operators and
//     blocks PowerShell 7 added (??, ??=, ?., ?[], the ? : ternary, && and || between pipelines, clean
//     blocks), no .NET type or static member outside the short list of .NET Framework 4.x ones in
//     dotnet_allowed.txt, no command or parameter outside those of 5.1 in commands_allowed.txt, none of the
//     automatic variables 5.1 lacks ($IsWindows, $PSStyle...), no instance-method overload .NET Framework
//     lacks or binds otherwise (Contains(string, StringComparison), Split('ab')), and no program's error
//     stream redirected (2>&1, 2>) where $ErrorActionPreference is other than 'Continue' (5.1 drops those
//     lines under 'SilentlyContinue' and throws at the first under 'Stop');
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

// `text` as the grammar can read it: the grammar knows no number suffixes (1GB, 10L, 2.5d), which PowerShell
// reads as numbers; each suffix turns into as many zeros (the number stays a number, lines and columns stay
// where they were). Strings and comments are left as they are.
export function parsable(text) {
    const code = codeOnly(text);
    const out = text.split('');
    for (const match of code.matchAll(/(?<![\p{L}\p{N}_$.])(?:0x[0-9a-f]+|\d+(?:\.\d+)?(?:e[+-]?\d+)?)((?:[ld])?(?:kb|mb|gb|tb|pb)|[ld])(?![\p{L}\p{N}_])/giu)) {
        const suffix = match[1];
        const at = match.index + match[0].length - suffix.length;
        if (/^0x/i.test(match[0]) && /^d$/i.test(suffix))
            continue; // a hexadecimal digit
        for (let i = at; i < at + suffix.length; ++i)
            out[i] = '0';
    }
    return out.join('');
}

const parse = (parser, text) => parser.parse(parsable(text));

function place(node) {
    return `line ${node.startPosition.row + 1}, column ${node.startPosition.column + 1}`;
}

// The grammar's complaints about `text`, one sentence each.
export function syntaxErrors(parser, text) {
    const tree = parse(parser, text);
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

// What Windows PowerShell 5.1 lacks. The grammar knows the pipeline chains (&&, ||) and gives them nodes; the
// other PowerShell 7 forms it does not know, and where it meets one it makes an ERROR node whose tokens no
// longer show what they were (a string in it falls apart into quotes and words). Those forms are therefore
// found in the script's text with its strings and comments blanked out (codeOnly below), and the syntax tree
// then only tells a bare word of a command (Get-ChildItem -Filter ?.txt, the ? alias of Where-Object) from
// an operator.

const singleQuotes = "'\u2018\u2019\u201A\u201B";
const doubleQuotes = '"\u201C\u201D\u201E';
// The characters after which a # starts a comment rather than being part of a bare word.
const beforeComment = /[\s;(){}[\]|&,='"\u2018-\u201E]/;
const variableNameCharacter = /[\p{L}\p{N}_?]/u;

// `text` with the text of its strings and comments turned into spaces (line ends kept, so lines and columns
// stay where they were) and each variable's name into "v", while the code inside $(...) of an expandable
// string stays. What is left is what PowerShell reads as operators, words and brackets.
export function codeOnly(text) {
    const out = text.split('');
    const blank = (from, to) => {
        for (let at = from; at < Math.min(to, text.length); ++at) {
            if (out[at] !== '\n' && out[at] !== '\r')
                out[at] = ' ';
        }
    };
    let i = 0;

    // A $ and what follows it: a variable (its name turned into "v"), or a $ of $(...) left as it is.
    const variable = () => {
        const start = i;
        ++i;
        if (text[i] === '{') {
            while (i < text.length && text[i] !== '}')
                i += text[i] === '`' ? 2 : 1;
            ++i;
        } else if ('$?^'.includes(text[i])) {
            ++i;
        } else {
            while (i < text.length && (variableNameCharacter.test(text[i]) ||
                   (text[i] === ':' && text[i + 1] !== ':' && variableNameCharacter.test(text[i + 1] ?? ''))))
                ++i;
        }
        for (let at = start + 1; at < Math.min(i, text.length); ++at)
            out[at] = 'v';
    };
    // The body of an expandable string or here-string up to `ends` (which is true at its closing quote):
    // its text blanked, its $(...) scanned as code.
    const expandable = (ends) => {
        while (i < text.length && !ends()) {
            if (text[i] === '`') {
                blank(i, i + 2);
                i += 2;
            } else if (text[i] === '$' && text[i + 1] === '(') {
                i += 2;
                code(true);
            } else if (text[i] === '$' && text[i + 1] === '{') {
                variable();
            } else {
                blank(i, i + 1);
                ++i;
            }
        }
    };
    // Code up to the end, or (in a subexpression) up to the ) that closes it.
    const code = (inSubexpression) => {
        let depth = 0;
        while (i < text.length) {
            const c = text[i];
            if (c === '`') {
                blank(i + 1, i + 2);
                i += 2;
            } else if (c === '<' && text[i + 1] === '#') {
                const end = text.indexOf('#>', i + 2);
                const stop = end < 0 ? text.length : end + 2;
                blank(i, stop);
                i = stop;
            } else if (c === '#' && (i === 0 || beforeComment.test(text[i - 1]))) {
                const end = text.indexOf('\n', i);
                const stop = end < 0 ? text.length : end;
                blank(i, stop);
                i = stop;
            } else if (c === '@' && (singleQuotes + doubleQuotes).includes(text[i + 1] ?? '') &&
                       /^[ \t]*\r?\n/.test(text.slice(i + 2, i + 200))) {
                // A here-string: it ends at a line that starts with its quote and @.
                const quote = text[i + 1];
                const set = singleQuotes.includes(quote) ? singleQuotes : doubleQuotes;
                i = text.indexOf('\n', i) + 1;
                const ends = () => (text[i - 1] === '\n') && set.includes(text[i]) && text[i + 1] === '@';
                if (set === singleQuotes) {
                    while (i < text.length && !ends()) {
                        blank(i, i + 1);
                        ++i;
                    }
                } else {
                    expandable(ends);
                }
                i += 2;
            } else if (singleQuotes.includes(c)) {
                // A doubled quote inside ('it''s') reads here as two strings, blanked all the same.
                ++i;
                while (i < text.length && !singleQuotes.includes(text[i])) {
                    blank(i, i + 1);
                    ++i;
                }
                ++i;
            } else if (doubleQuotes.includes(c)) {
                ++i;
                expandable(() => doubleQuotes.includes(text[i]));
                ++i;
            } else if (c === '$' && text[i + 1] !== '(') {
                variable();
            } else {
                if (c === '(') {
                    ++depth;
                } else if (c === ')') {
                    if (inSubexpression && depth === 0) {
                        ++i;
                        return;
                    }
                    --depth;
                }
                ++i;
            }
        }
    };
    code(false);
    return out.join('');
}

// The PowerShell 7 forms found in the code's text: a pattern on codeOnly(text), matching where the form
// starts, and the syntax nodes in which the same characters are plain text rather than the form.
const bareWords = ['generic_token', 'command_name', 'path_command_name'];
const laterForms = [
    { form: '"??=" (null-coalescing assignment)', pattern: /\?\?=/g },
    { form: '"??" (null-coalescing operator)', pattern: /\?\?(?!=)/g },
    // After a value: a name, a closing bracket or quote, a variable.
    { form: '"?." (null-conditional member access)', pattern: /(?<=[\p{L}\p{N}_)\]}'"])\?\./gu,
      text: bareWords },
    { form: '"?[]" (null-conditional element access)', pattern: /(?<=[\p{L}\p{N}_)\]}'"])\?\[/gu,
      text: bareWords },
    { form: '"? :" (ternary operator)', pattern: /(?<=[\p{L}\p{N}_)\]}'"][ \t]+)\?(?![?.[=])/gu,
      text: bareWords },
    { form: '"&&" (pipeline chain operator)', pattern: /&&/g },
    { form: '"||" (pipeline chain operator)', pattern: /\|\|/g },
    // A command named clean given a script block reads as a clean block to PowerShell 7; a switch clause for
    // the text "clean" does not.
    { form: '"clean" block', pattern: /(?<=(?:^|[;{}\n])[ \t\r\n]*)clean(?=[ \t\r\n]*\{)/gi,
      text: ['switch_clause_condition', 'generic_token'] },
];

function lineAt(text, index) {
    let line = 1;
    for (let at = text.indexOf('\n'); at >= 0 && at < index; at = text.indexOf('\n', at + 1))
        ++line;
    return line;
}

// Whether the character at `index` lies in a node of one of the `types` (and in no ERROR node below it).
function inNodeOf(root, index, types) {
    for (let node = root.descendantForIndex(index, index + 1); node; node = node.parent) {
        if (node.type === 'ERROR')
            return false;
        if (types.includes(node.type))
            return true;
    }
    return false;
}

// The .NET names of a type as a script writes it ("System.Collections.Generic.List[string]", "byte[]",
// "[Dictionary[string,int]]"): the type and each type argument, without array ranks or `N arities.
export function typeNames(written) {
    const text = written.replace(/\s+/g, '');
    const names = [];
    let i = 0;
    const one = () => {
        const bracketed = text[i] === '[';
        if (bracketed)
            ++i;
        const start = i;
        while (i < text.length && !'[],'.includes(text[i]))
            ++i;
        names.push(text.slice(start, i).replace(/`\d+$/, ''));
        while (text[i] === '[') {
            ++i;
            if (text[i] === ']' || text[i] === ',') {
                while (text[i] === ',')
                    ++i;
            } else {
                one();
                while (text[i] === ',') {
                    ++i;
                    one();
                }
            }
            ++i;
        }
        if (bracketed) {
            // An assembly-qualified argument: [Name, Assembly].
            while (i < text.length && text[i] !== ']')
                ++i;
            ++i;
        }
    };
    one();
    return names.filter((name) => name.length > 0);
}

// The allow-list of .NET types and static members (dotnet_allowed.txt; its header says the format).
export function readAllowList(file) {
    const list = { accelerators: new Map(), types: new Map(), members: new Set() };
    for (const raw of fs.readFileSync(file, 'utf8').split('\n')) {
        const line = raw.replace(/#.*/, '').trim();
        if (line === '')
            continue;
        const accelerator = /^(\S+)\s*=\s*(\S+)$/.exec(line);
        if (accelerator)
            list.accelerators.set(accelerator[1].toLowerCase(), accelerator[2]);
        else if (line.includes('::'))
            list.members.add(line.toLowerCase());
        else
            list.types.set(line.toLowerCase(), line);
    }
    return list;
}

let allowList;
const programAllowList = () =>
    (allowList ??= readAllowList(new URL('./dotnet_allowed.txt', import.meta.url)));

// The allowed type a written name stands for (as PowerShell resolves it: an accelerator, the name, or the
// name under System.), or undefined.
function allowedType(list, name) {
    const lower = name.toLowerCase();
    if (list.accelerators.has(lower))
        return list.accelerators.get(lower);
    return list.types.get(lower) ?? list.types.get(`system.${lower}`);
}

// The allow-list of commands and their parameters (commands_allowed.txt; its header says the format): each
// command's lower-case name to its parameters (lower-case name to the name, aliases included).
export function readCommandList(file) {
    const list = { aliases: new Map(), commands: new Map() };
    for (const raw of fs.readFileSync(file, 'utf8').split('\n')) {
        const line = raw.replace(/#.*/, '').trim();
        if (line === '')
            continue;
        const alias = /^(\S+)\s*=\s*(\S+)$/.exec(line);
        if (alias) {
            list.aliases.set(alias[1].toLowerCase(), alias[2].toLowerCase());
            continue;
        }
        const [name, ...parameters] = line.split(/\s+/);
        const known = new Map();
        for (const parameter of parameters) {
            const [full, ...aliases] = parameter.replace(/^-/, '').split('|');
            for (const written of [full, ...aliases])
                known.set(written.toLowerCase(), full);
        }
        list.commands.set(name.toLowerCase(), known);
    }
    return list;
}

let commandList;
const programCommandList = () =>
    (commandList ??= readCommandList(new URL('./commands_allowed.txt', import.meta.url)));

// The parameters every cmdlet and advanced function takes, with their aliases.
const commonParameters = new Set([
    'verbose', 'vb', 'debug', 'db', 'erroraction', 'ea', 'warningaction', 'wa', 'informationaction', 'infa',
    'errorvariable', 'ev', 'warningvariable', 'wv', 'informationvariable', 'iv', 'outvariable', 'ov', 'outbuffer',
    'ob', 'pipelinevariable', 'pv', 'whatif', 'wi', 'confirm', 'cf',
]);

// Whether `written` (without its dash) names one parameter of `known` as PowerShell binds it: the whole name
// or alias, or the start of exactly one name.
function bindsParameter(known, written) {
    const lower = written.toLowerCase();
    if (known.has(lower) || commonParameters.has(lower))
        return true;
    const names = new Set([...known].filter(([name]) => name.startsWith(lower)).map(([, full]) => full));
    return names.size === 1;
}

// The automatic variables PowerShell 7 added; under strict mode 5.1 stops at each as undefined.
const laterVariables = ['iswindows', 'islinux', 'ismacos', 'iscoreclr', 'psstyle'];

// Whether the command `node` starts a program rather than a command: & or . with anything but a script block,
// or a name that is a path or ends in .exe.
function startsProgram(node) {
    const name = node.childForFieldName('command_name');
    if (node.children.some((child) => child.type === 'command_invokation_operator'))
        return !(name?.type === 'command_name_expr' && name.namedChildren[0]?.type === 'script_block_expression') &&
               name?.namedChildren[0]?.type !== 'script_block_expression';
    const text = name?.text ?? '';
    return /\.exe$/i.test(text) || /[\\/]/.test(text);
}

// The $ErrorActionPreference in force at `node`: the value of the last assignment to it before `node` in the
// innermost scope (script block) around `node` that has one; 'Continue' when none does. Undefined for a value
// that is not a literal.
function errorPreferenceAt(root, node) {
    const scopeOf = (inner) => {
        for (let at = inner.parent; at; at = at.parent) {
            if (at.type === 'script_block' || at.type === 'program')
                return at;
        }
        return root;
    };
    const assignments = root.descendantsOfType('assignment_expression').filter((assignment) => {
        const target = assignment.children[0];
        return target && /^\$(?:script:|global:|local:)?ErrorActionPreference$/i.test(target.text.trim()) &&
               assignment.endIndex <= node.startIndex;
    });
    for (let scope = scopeOf(node); scope; scope = scope.type === 'program' ? null : scopeOf(scope)) {
        const own = assignments.filter((assignment) => scopeOf(assignment).id === scope.id);
        if (own.length > 0) {
            const value = own[own.length - 1].children[2]?.text.trim() ?? '';
            const literal = /^(['"])(\w+)\1$/.exec(value);
            return literal ? literal[2] : undefined;
        }
    }
    return 'Continue';
}

// The value New-Object is given as -TypeName, or as its first positional argument; none for -ComObject.
function newObjectType(command) {
    const elements = command.childForFieldName('command_elements');
    if (!elements)
        return null;
    const values = elements.namedChildren.filter((child) => child.type !== 'command_argument_sep');
    let positional = null;
    for (let at = 0; at < values.length; ++at) {
        const element = values[at];
        if (element.type === 'command_parameter') {
            const parameter = element.text.toLowerCase();
            if ('-comobject'.startsWith(parameter) && parameter.length > 2)
                return null;
            if ('-typename'.startsWith(parameter) && parameter.length > 1)
                return values[at + 1] ?? null;
            if (parameter !== '-strict')
                ++at;
        } else if (!positional) {
            positional = element;
        }
    }
    return positional;
}

// What of `text` Windows PowerShell 5.1 does not run, one sentence each with its line, in line order.
export function windowsPowerShellFailures(parser, text, allowList = programAllowList(),
                                          commands = programCommandList()) {
    const tree = parse(parser, text);
    const root = tree.rootNode;
    const found = [];
    const seen = new Set();
    const report = (line, what) => {
        if (!seen.has(`${line}\n${what}`)) {
            seen.add(`${line}\n${what}`);
            found.push({ line, what });
        }
    };
    const lacks = (form) => `${form}, which Windows PowerShell 5.1 lacks`;

    for (const node of root.descendantsOfType('pipeline_chain_tail'))
        report(node.startPosition.row + 1, lacks(`"${node.text}" (pipeline chain operator)`));
    const code = codeOnly(text);
    for (const { form, pattern, text: plain = [] } of laterForms) {
        for (const match of code.matchAll(pattern)) {
            if (!inNodeOf(root, match.index, plain))
                report(lineAt(text, match.index), lacks(form));
        }
    }

    const type = (node, written) => {
        for (const name of typeNames(written)) {
            if (!allowedType(allowList, name))
                report(node.startPosition.row + 1,
                       `.NET type [${name}], which is not among the allowed .NET Framework 4.x types`);
        }
    };
    for (const node of root.descendantsOfType(['type_literal', 'attribute_name']))
        type(node, node.text);
    for (const node of root.descendantsOfType(['member_access', 'invokation_expression'])) {
        const [target, operator, member] = node.children;
        if (target?.type !== 'type_literal' || operator?.type !== '::' || !member)
            continue;
        const names = typeNames(target.text);
        const resolved = names.length === 1 ? allowedType(allowList, names[0]) : undefined;
        if (resolved && !allowList.members.has(`${resolved}::${member.text}`.toLowerCase()))
            report(node.startPosition.row + 1, `static member ${target.text}::${member.text}, which is not ` +
                   'among the allowed .NET Framework 4.x members');
    }
    // Commands and their parameters; a program's merged error stream where 5.1 drops or throws it.
    const ownFunctions = new Set(root.descendantsOfType('function_statement').map(
        (statement) => statement.childForFieldName('function_name')?.text.toLowerCase() ??
            statement.children.find((child) => child.type === 'function_name')?.text.toLowerCase()));
    for (const node of root.descendantsOfType('command')) {
        const elements = node.childForFieldName('command_elements')?.namedChildren ?? [];
        if (startsProgram(node)) {
            for (const redirection of elements.filter((element) => element.type === 'redirection')) {
                if (!/^2>/.test(redirection.text))
                    continue;
                const preference = errorPreferenceAt(root, node);
                if (preference?.toLowerCase() !== 'continue')
                    report(node.startPosition.row + 1, `a program's error stream redirected (${redirection.children[0].text}) ` +
                           `where $ErrorActionPreference is ${preference === undefined ? 'not a literal' :
                               `'${preference}'`}: Windows PowerShell 5.1 drops its lines under ` +
                           "'SilentlyContinue' and throws at the first under 'Stop'");
            }
            continue;
        }
        const commandName = node.childForFieldName('command_name');
        // A value at the head of a pipeline (1..3 | ...) reads as a command name to the grammar.
        if (!commandName || commandName.type === 'command_name_expr' || !/^[\p{L}_%?]/u.test(commandName.text))
            continue;
        const written = commandName.text.toLowerCase();
        if (ownFunctions.has(written))
            continue;
        const resolved = commands.aliases.get(written) ?? written;
        const known = commands.commands.get(resolved);
        if (!known) {
            report(node.startPosition.row + 1, `command ${commandName.text}, which is not among the allowed ` +
                   'Windows PowerShell 5.1 commands');
            continue;
        }
        for (const element of elements.filter((child) => child.type === 'command_parameter')) {
            const parameter = element.text.replace(/^-/, '').replace(/:$/, '');
            if (/^\d/.test(parameter) || parameter === '')
                continue;
            if (!bindsParameter(known, parameter))
                report(element.startPosition.row + 1, `${commandName.text} -${parameter}, which is not among ` +
                       'the allowed Windows PowerShell 5.1 parameters of that command');
        }
    }
    for (const node of root.descendantsOfType('variable')) {
        const name = node.text.replace(/^\$\{?|\}$/g, '').replace(/^(?:global|script|local):/i, '').toLowerCase();
        if (laterVariables.includes(name))
            report(node.startPosition.row + 1, lacks(`the automatic variable $${node.text.replace(/^\$\{?|\}$/g, '')}`));
    }
    // Instance methods of .NET (Core) that .NET Framework 4.x lacks, or binds otherwise.
    for (const node of root.descendantsOfType('invokation_expression')) {
        const [, operator, member, argumentList] = node.children;
        if (operator?.type !== '.' || member?.type !== 'member_name' || argumentList?.type !== 'argument_list')
            continue;
        const method = member.text.toLowerCase();
        const values = argumentList.namedChildren[0]?.namedChildren.filter((child) => child.type === 'argument_expression') ?? [];
        const castToChar = (value) => /^\[char\]/i.test(value.text.trim());
        const overload = (what) => report(node.startPosition.row + 1, lacks(`${member.text}(${what}) on .NET Framework`));
        if (method === 'contains' && values.length === 2)
            overload('string, StringComparison');
        else if (method === 'replace' && values.length === 3)
            overload('string, string, StringComparison');
        else if (['contains', 'startswith', 'endswith'].includes(method) && values.length === 1 && castToChar(values[0]))
            overload('char');
        else if (method === 'split' && values.length === 1 && /^(['"]).{2,}\1$/s.test(values[0].text.trim()))
            report(node.startPosition.row + 1, `Split(${values[0].text.trim()}), which Windows PowerShell 5.1 ` +
                   'splits at each of its characters (.NET Framework has no Split(string))');
    }
    for (const node of root.descendantsOfType('command')) {
        const name = node.childForFieldName('command_name');
        if (name?.text.toLowerCase() !== 'new-object')
            continue;
        const made = newObjectType(node);
        if (made)
            type(made, made.text.replace(/^(['"])(.*)\1$/s, '$2'));
    }
    tree.delete();
    return found.sort((a, b) => a.line - b.line).map(({ line, what }) => `line ${line}: ${what}`);
}

// A hashtable key as PowerShell names it: a bare word or a quoted string.
function keyName(keyNode) {
    const text = keyNode.text.trim();
    const quoted = /^(['"])(.*)\1$/s.exec(text);
    return quoted ? quoted[2] : text;
}

// Every key the script writes into a hashtable literal.
export function writtenKeys(parser, text) {
    const tree = parse(parser, text);
    const keys = new Set();
    for (const node of tree.rootNode.descendantsOfType('hash_entry')) {
        const key = node.children.find((child) => child.type === 'key_expression');
        if (key)
            keys.add(keyName(key));
    }
    tree.delete();
    return keys;
}

// The failures of one exported script: its syntax errors, then what Windows PowerShell 5.1 would not run,
// then each key its reader reads that it never writes. `entry` is one element of scripts.json.
export function scriptFailures(parser, entry, text) {
    const failures = [...syntaxErrors(parser, text), ...windowsPowerShellFailures(parser, text)].map(
        (failure) => `${entry.file}: ${failure}`);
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
