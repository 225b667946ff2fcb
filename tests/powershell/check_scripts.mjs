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
//     its hashtable literals (@{...}, [ordered]@{...}, [pscustomobject]@{...}), nested ones included;
//   - every property it reads by a written name (a helper given the name, PSObject.Properties['Name'],
//     Measure-Object -Property...) is one the object has: a property of the CIM class it was traced to (as
//     windows/classes and the sample machines describe it), else a name members_allowed.txt documents; and a
//     CIM instance is read tolerantly (through PSObject.Properties) only where Windows may lack the property.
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

// The entries of one of the lists beside this file: its lines without comments and blank lines.
function listedLines(file) {
    return fs.readFileSync(file, 'utf8').split('\n').map((raw) => raw.replace(/#.*/, '').trim())
        .filter((line) => line !== '');
}

// The allow-list of .NET types and static members (dotnet_allowed.txt; its header says the format).
export function readAllowList(file) {
    const list = { accelerators: new Map(), types: new Map(), members: new Set() };
    for (const line of listedLines(file)) {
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
    for (const line of listedLines(file)) {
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

// Property names read by name. A name written as text (Member $os 'Caption', $key.PSObject.Properties['X'],
// Measure-Object -Property Value) escapes strict mode: a misspelt one reads as a property Windows left empty.
// Each is held to the properties of the CIM class the object comes from, as the stand-ins describe it
// (windows/classes) and the sample machines answer it (fixtures/windows/*/cim), or, for an object the check
// cannot trace to a CIM query, to the documented names of members_allowed.txt. A tolerant read (through
// PSObject.Properties, which answers $null for a name the object lacks) of a CIM instance passes only for a
// property that list says Windows may lack; any other is read directly, where strict mode sees it.

// The described properties of every CIM class: its lower-case name to the lower-case names of its properties.
export function readClasses(classFolder, machinesFolder) {
    const classes = new Map();
    const add = (name, properties) => {
        const known = classes.get(name.toLowerCase()) ?? new Set();
        for (const property of properties)
            known.add(property.toLowerCase());
        classes.set(name.toLowerCase(), known);
    };
    for (const file of fs.readdirSync(classFolder).filter((name) => name.endsWith('.json')))
        add(file.slice(0, -5), Object.keys(JSON.parse(fs.readFileSync(path.join(classFolder, file), 'utf8')).properties));
    for (const machine of fs.readdirSync(machinesFolder)) {
        const cim = path.join(machinesFolder, machine, 'cim');
        if (!fs.existsSync(cim))
            continue;
        for (const file of fs.readdirSync(cim).filter((name) => name.endsWith('.json'))) {
            const answer = JSON.parse(fs.readFileSync(path.join(cim, file), 'utf8'));
            if (Array.isArray(answer))
                add(file.slice(0, -5), answer.flatMap((row) => (row && typeof row === 'object' ? Object.keys(row) : [])));
        }
    }
    return classes;
}

let classList;
const programClasses = () =>
    (classList ??= readClasses(fileURLToPath(new URL('./windows/classes', import.meta.url)),
                               fileURLToPath(new URL('../fixtures/windows', import.meta.url))));

// The documented names (members_allowed.txt; its header says the format): names read from objects that are no
// CIM instance, and the "Class.Property" a CIM class may lack, all lower-case.
export function readMemberList(file) {
    const list = { names: new Set(), mayLack: new Set() };
    for (const line of listedLines(file)) {
        const lacking = /^may-lack\s+(\S+)$/i.exec(line);
        if (lacking)
            list.mayLack.add(lacking[1].toLowerCase());
        else
            list.names.add(line.toLowerCase());
    }
    return list;
}

let memberList;
const programMemberList = () =>
    (memberList ??= readMemberList(new URL('./members_allowed.txt', import.meta.url)));

// The nodes that only pass one value on, from an expression down to what it holds.
const wrappers = new Set([
    'pipeline', 'pipeline_chain', 'logical_expression', 'bitwise_expression', 'comparison_expression',
    'additive_expression', 'multiplicative_expression', 'format_expression', 'range_expression',
    'array_literal_expression', 'unary_expression', 'parenthesized_expression', 'array_expression',
    'sub_expression', 'statement_list', 'left_assignment_expression', 'logical_argument_expression',
    'bitwise_argument_expression', 'comparison_argument_expression', 'additive_argument_expression',
    'multiplicative_argument_expression', 'format_argument_expression', 'range_argument_expression',
    'argument_expression',
]);

function unwrapped(node) {
    for (;;) {
        const named = node.namedChildren.filter((child) => child.type !== 'comment');
        if (wrappers.has(node.type) && named.length === 1) {
            node = named[0];
        } else if (node.type === 'element_access' && /^\d+$/.test(unwrapped(node.namedChildren[1] ?? node).text)) {
            node = node.namedChildren[0]; // $list[0]: an element of what the list holds
        } else {
            return node;
        }
    }
}

// A variable's name as PowerShell compares it: without $, braces and scope, in lower case.
const variableName = (node) => node.text.replace(/^\$\{?|\}$/g, '').replace(/^(?:global|script|local|private):/i, '')
    .toLowerCase();

const cimQueries = new Set(['get-ciminstance', 'gcim', 'get-wmiobject', 'gwmi', 'get-cimassociatedinstance']);
// Commands that hand on the objects they are given (some of them, in another order).
const passingOn = new Set(['where-object', 'where', '?', 'sort-object', 'sort']);
// The switches (parameters without a value) of the commands whose -Property names properties of their input.
const propertyCommands = new Map([
    ['select-object', ['unique', 'wait', 'casesensitive']],
    ['select', ['unique', 'wait', 'casesensitive']],
    ['measure-object', ['sum', 'average', 'maximum', 'minimum', 'line', 'word', 'character', 'ignorewhitespace',
                        'allstats', 'standarddeviation']],
    ['measure', ['sum', 'average', 'maximum', 'minimum', 'line', 'word', 'character', 'ignorewhitespace',
                 'allstats', 'standarddeviation']],
    ['sort-object', ['descending', 'unique', 'casesensitive', 'stable']],
    ['sort', ['descending', 'unique', 'casesensitive', 'stable']],
    ['group-object', ['noelement', 'asstring', 'ashashtable', 'casesensitive']],
]);

// The parameters and the other values given to a command: [{parameter (lower case, no dash) or null, node}].
function commandArguments(command, switches = []) {
    const elements = (command.childForFieldName('command_elements')?.namedChildren ?? [])
        .filter((child) => child.type !== 'command_argument_sep' && child.type !== 'redirection');
    const given = [];
    for (let at = 0; at < elements.length; ++at) {
        const element = elements[at];
        if (element.type === 'command_parameter') {
            const parameter = element.text.replace(/^-/, '').replace(/:$/, '').toLowerCase();
            const takesValue = !switches.some((name) => name.startsWith(parameter) && parameter.length > 1) &&
                !element.text.endsWith(':');
            given.push({ parameter, node: takesValue ? elements[++at] ?? null : null });
        } else {
            given.push({ parameter: null, node: element });
        }
    }
    return given;
}

const commandNameOf = (command) => command.childForFieldName('command_name')?.text.toLowerCase() ?? '';

// A name written as a literal: a bare word or a string without variables; null otherwise.
function literalName(node) {
    if (!node)
        return null;
    const value = unwrapped(node);
    if (value.type === 'generic_token' || value.type === 'command_name_expr')
        return /^[\w.]+$/.test(value.text) ? value.text : null;
    if (value.type === 'string_literal' || value.type === 'verbatim_string_characters' ||
        value.type === 'expandable_string_literal') {
        const quoted = /^(['"])([\w.]+)\1$/.exec(value.text);
        return quoted ? quoted[2] : null;
    }
    return null;
}

// Whether `node` lies inside a script block (below `top`, when given).
function inScriptBlock(node, top) {
    for (let at = node.parent; at && at.id !== top?.id; at = at.parent) {
        if (at.type === 'script_block_expression' || at.type === 'function_statement')
            return true;
    }
    return false;
}

// The CIM classes a script's values come from, traced through its variables, lists and pipelines.
class ClassTracer {
    constructor(root) {
        this.root = root;
        this.assignments = new Map(); // variable name -> the values assigned to it
        for (const assignment of root.descendantsOfType('assignment_expression')) {
            const [target, operator, value] = assignment.children;
            if (operator?.text !== '=' || !value)
                continue;
            const variable = unwrapped(target);
            if (variable.type === 'variable')
                this.sources(variableName(variable)).push(value);
        }
        for (const loop of root.descendantsOfType('foreach_statement')) {
            const variable = loop.namedChildren.find((child) => child.type === 'variable');
            const collection = loop.namedChildren.find((child) => child.type === 'pipeline');
            if (variable && collection)
                this.sources(variableName(variable)).push(collection);
        }
        this.tracing = new Set();
    }

    sources(name) {
        if (!this.assignments.has(name))
            this.assignments.set(name, []);
        return this.assignments.get(name);
    }

    // The classes the value of the variable `name` comes from; null when any value it is given is none of them.
    ofVariable(name) {
        if (name === '_' || name === 'psitem' || this.tracing.has(name))
            return null;
        const values = this.assignments.get(name) ?? [];
        if (values.length === 0)
            return null;
        this.tracing.add(name);
        const classes = new Set();
        let traced = true;
        for (const value of values) {
            const held = unwrapped(value);
            if (held.text === '$null' || /^@\(\s*\)$/.test(held.text))
                continue;
            const found = this.ofValue(value);
            if (!found) {
                traced = false;
                break;
            }
            for (const name of found)
                classes.add(name);
        }
        this.tracing.delete(name);
        return traced && classes.size > 0 ? classes : null;
    }

    // The classes an expression or pipeline gives objects of; null when it gives others.
    ofValue(node) {
        const value = unwrapped(node);
        if (value.type === 'variable')
            return value.text === '$_' || /^\$psitem$/i.test(value.text) ? this.ofPipelineItem(value) :
                this.ofVariable(variableName(value));
        if (value.type === 'command')
            return this.ofCommand(value, null);
        if (value.type === 'pipeline_chain' || value.type === 'pipeline') {
            const chain = value.type === 'pipeline' ? value.namedChildren.find((child) => child.type === 'pipeline_chain') : value;
            return chain ? this.ofElementsBefore(chain, chain.namedChildren.length) : null;
        }
        return null;
    }

    // The classes of the objects a CIM query gives, or those `input` gives on for a command that passes them on.
    ofCommand(command, input) {
        const name = commandNameOf(command);
        if (cimQueries.has(name)) {
            const given = commandArguments(command);
            const named = given.find(({ parameter }) => parameter && (
                (name === 'get-cimassociatedinstance' ? 'resultclassname' : 'classname').startsWith(parameter) ||
                parameter === 'class'));
            // The first value given without a parameter names the class, but for an association's input.
            const positional = name === 'get-cimassociatedinstance' ? null : given.find(({ parameter }) => !parameter);
            const className = literalName(named?.node ?? positional?.node);
            return className ? new Set([className]) : null;
        }
        if (passingOn.has(name))
            return input;
        if (name === 'select-object' || name === 'select') {
            const given = commandArguments(command, propertyCommands.get(name));
            const keeps = given.every(({ parameter }) => parameter && ['first', 'last', 'skip', 'index', 'unique'].some(
                (kept) => kept.startsWith(parameter)));
            return keeps ? input : null;
        }
        return null;
    }

    // The classes of the objects the elements of `chain` before the one at `index` hand on.
    ofElementsBefore(chain, index) {
        const elements = chain.namedChildren.filter((child) => child.type !== 'comment');
        let classes = null;
        for (let at = 0; at < index && at < elements.length; ++at) {
            const element = elements[at];
            classes = element.type === 'command' ? this.ofCommand(element, classes) :
                at === 0 ? this.ofValue(element) : null;
            if (!classes)
                return null;
        }
        return classes;
    }

    // The classes of $_ at `node`: of the objects handed to the command whose script block holds it.
    ofPipelineItem(node) {
        for (let at = node.parent; at; at = at.parent) {
            if (at.type === 'function_statement')
                return null;
            if (at.type !== 'script_block_expression')
                continue;
            let command = at.parent;
            while (command && command.type !== 'command')
                command = wrappers.has(command.type) || command.type === 'command_elements' ? command.parent : null;
            const chain = command?.parent;
            if (!command || chain?.type !== 'pipeline_chain')
                return null;
            const name = commandNameOf(command);
            if (!['foreach-object', '%', 'foreach', 'where-object', 'where', '?'].includes(name))
                return null;
            const elements = chain.namedChildren.filter((child) => child.type !== 'comment');
            return this.ofElementsBefore(chain, elements.findIndex((element) => element.id === command.id));
        }
        return null;
    }
}

// The functions of `root` that read a property by a name they are given: name -> {object, name (the
// positions of those two parameters), parameters (all, in order), tolerant (through PSObject.Properties)}.
function namedReaders(root) {
    const functions = root.descendantsOfType('function_statement').map((statement) => {
        const name = statement.children.find((child) => child.type === 'function_name')?.text.toLowerCase();
        const parameters = statement.descendantsOfType('script_parameter')
            .filter((parameter) => !inScriptBlock(parameter, statement))
            .map((parameter) => parameter.descendantsOfType('variable')[0])
            .filter(Boolean).map(variableName);
        return { name, statement, parameters };
    });
    const readers = new Map();
    const record = (found, object, name, tolerant) => {
        const objectAt = found.parameters.indexOf(object);
        const nameAt = found.parameters.indexOf(name);
        if (objectAt >= 0 && nameAt >= 0 && !readers.has(found.name))
            readers.set(found.name, { object: objectAt, name: nameAt, parameters: found.parameters, tolerant });
    };
    for (const found of functions) {
        for (const access of found.statement.descendantsOfType('element_access')) {
            const target = access.namedChildren[0];
            const index = access.namedChildren[1] && unwrapped(access.namedChildren[1]);
            const owner = target?.type === 'member_access' && /\.PSObject\.Properties$/i.test(target.text) &&
                unwrapped(target.namedChildren[0]?.namedChildren[0] ?? target);
            if (owner?.type === 'variable' && index?.type === 'variable')
                record(found, variableName(owner), variableName(index), true);
        }
        for (const access of found.statement.descendantsOfType('member_access')) {
            const [target, , member] = access.children;
            const memberVariable = member?.namedChildren[0];
            if (target?.type === 'variable' && memberVariable?.type === 'variable')
                record(found, variableName(target), variableName(memberVariable), false);
        }
    }
    // Functions that hand both on to one of those read by name too.
    for (let grown = true; grown;) {
        grown = false;
        for (const found of functions) {
            if (readers.has(found.name))
                continue;
            for (const command of found.statement.descendantsOfType('command')) {
                const reader = readers.get(commandNameOf(command));
                if (!reader)
                    continue;
                const values = commandArguments(command).filter(({ parameter }) => !parameter).map(({ node }) => node);
                const object = values[reader.object] && unwrapped(values[reader.object]);
                const name = values[reader.name] && unwrapped(values[reader.name]);
                if (object?.type === 'variable' && name?.type === 'variable') {
                    record(found, variableName(object), variableName(name), reader.tolerant);
                    grown ||= readers.has(found.name);
                }
            }
        }
    }
    return readers;
}

// Each property the script reads by a written name: {node, object (its text), classes (or null), name,
// tolerant}.
function namedReads(root) {
    const tracer = new ClassTracer(root);
    const readers = namedReaders(root);
    const reads = [];
    const add = (node, object, name, tolerant, classes) => {
        if (name)
            reads.push({ node, object: object?.text ?? '', classes: classes ?? (object ? tracer.ofValue(object) : null), name, tolerant });
    };
    for (const command of root.descendantsOfType('command')) {
        const name = commandNameOf(command);
        const reader = readers.get(name);
        if (reader) {
            const given = commandArguments(command);
            const byName = (at) => given.find(({ parameter }) => parameter && reader.parameters[at].startsWith(parameter))?.node;
            const positional = given.filter(({ parameter }) => !parameter).map(({ node }) => node);
            const positionOf = (at) => reader.parameters.slice(0, at).filter((_, other) => !byName(other)).length;
            const object = byName(reader.object) ?? positional[positionOf(reader.object)];
            const nameNode = byName(reader.name) ?? positional[positionOf(reader.name)];
            add(command, object, literalName(nameNode), reader.tolerant);
        }
        if (propertyCommands.has(name)) {
            const given = commandArguments(command, propertyCommands.get(name));
            const property = given.find(({ parameter }) => parameter && (
                'property'.startsWith(parameter) || 'expandproperty'.startsWith(parameter)) && parameter.length > 1) ??
                given.find(({ parameter }) => !parameter);
            const chain = command.parent;
            if (!property?.node || chain?.type !== 'pipeline_chain')
                continue;
            const elements = chain.namedChildren.filter((child) => child.type !== 'comment');
            const classes = tracer.ofElementsBefore(chain, elements.findIndex((element) => element.id === command.id));
            // The input of these is often the script's own objects: held only when it is traced to a class.
            if (classes) {
                const listed = unwrapped(property.node);
                const names = listed.type === 'array_literal_expression' ? listed.namedChildren : [listed];
                for (const each of names)
                    add(command, null, literalName(each), false, classes);
            }
        }
    }
    for (const access of root.descendantsOfType('element_access')) {
        const target = access.namedChildren[0];
        if (target?.type !== 'member_access' || !/\.PSObject\.Properties$/i.test(target.text))
            continue;
        const owner = target.namedChildren[0]?.namedChildren[0] ?? null;
        add(access, owner, literalName(access.namedChildren[1]), true);
    }
    return reads;
}

// What the script reads by name that is no property of its object, or that it reads tolerantly where the
// property is always there; one sentence each with its line.
export function namedReadFailures(parser, text, classes = programClasses(), documented = programMemberList()) {
    const tree = parse(parser, text);
    const failures = [];
    for (const { node, object, classes: from, name, tolerant } of namedReads(tree.rootNode)) {
        const lower = name.toLowerCase();
        const line = `line ${node.startPosition.row + 1}`;
        const what = `the property '${name}' read by name${object ? ` from ${object}` : ''}`;
        if (!from) {
            if (!documented.names.has(lower))
                failures.push(`${line}: ${what}, an object the check cannot trace to a CIM class, and a name ` +
                              'members_allowed.txt does not list');
            continue;
        }
        const owners = [...from].filter((className) => classes.get(className.toLowerCase())?.has(lower));
        if (owners.length === 0) {
            failures.push(`${line}: ${what}, which ${[...from].join(' or ')} has not (as the stand-ins and the ` +
                          'sample machines describe it)');
        } else if (tolerant && !owners.some((className) => documented.mayLack.has(`${className}.${name}`.toLowerCase()))) {
            failures.push(`${line}: ${what}, which ${owners[0]} always has: read it directly, where strict mode ` +
                          'sees a misspelt name');
        }
    }
    tree.delete();
    return failures;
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
    const failures = [...syntaxErrors(parser, text), ...windowsPowerShellFailures(parser, text),
                      ...namedReadFailures(parser, text)].map(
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
