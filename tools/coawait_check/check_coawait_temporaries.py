#!/usr/bin/env python3
"""Fails when a temporary with a destructor stands inside a co_await operand, a braced aggregate or a
capturing lambda with a destructor anywhere in a full-expression that awaits or yields, or a co_await in the
condition of an if, while, for or switch.

GCC 12 runs the destructor of such a value twice (or never): a text, a list or a callback passed that way is
freed under the code that still holds it. A co_await in a condition it miscompiles outright: the coroutine
crashes once the awaited task really suspends, unless other locals happen to hide it. The check reads clang's syntax tree of every translation unit of
src/ and tests/ (and of bench/ and fuzz/ where the build has them) that holds a co_await or a co_yield,
itself or through a project header it includes, with the build's own compile commands, and reports each
temporary that clang binds for destruction inside a co_await operand, other than the awaited object itself,
each braced aggregate or capturing lambda with a destructor in the full-expression of a co_await or a
co_yield, the awaited object included, and each co_await in a condition (temporaries.query beside this script
says exactly what counts).

It first runs over planted_temporaries.cpp, whose lines marked "// flagged" must each be reported and whose
other lines must not be: a check that stops seeing the fault fails there.

Usage: check_coawait_temporaries.py --build-dir build/ci [--source-dir .] [--jobs N]
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import sys
import subprocess
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
QUERY = HERE / "temporaries.query"
PLANTED = HERE / "planted_temporaries.cpp"
# What the query reports, and where each kind stands.
KINDS = {
    "temporary": "inside a co_await operand",
    "default-argument": "inside a co_await operand",
    "aggregate": "in a full-expression that awaits or yields",
    "lambda": "in a full-expression that awaits or yields",
    "condition": "in the condition of an if, while, for or switch",
}
SUSPENDS = re.compile(r"\bco_(?:await|yield)\b")
FINDING = re.compile(r'^(?P<file>/[^:]+):(?P<line>\d+):(?P<column>\d+): note: "(?P<kind>[a-z-]+)" binds here$')
ERROR = re.compile(r"^(?P<where>[^ ]+): (?:fatal )?error: (?P<text>.*)$")
# Flags of GCC that clang does not take; coroutines are on by default in clang's C++20.
GCC_ONLY = {"-fcoroutines"}


def clang_query():
    for name in ("clang-query-14", "clang-query"):
        found = shutil.which(name)
        if found:
            return found
    sys.exit("check_coawait_temporaries: clang-query is missing (scripts/deps.sh installs clang-tools)")


def arguments_of(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def for_clang(arguments):
    """The flags of a compile command for clang-query: no compiler path, no GCC-only flag, no output and no
    input file (clang-query is handed the file itself), no warnings."""
    kept = []
    skip = False
    for argument in arguments[1:]:
        if skip:
            skip = False
        elif argument in ("-o", "-c"):
            skip = True
        elif argument not in GCC_ONLY:
            kept.append(argument)
    return kept + ["-w"]


def selected_units(database, source_dir):
    """The translation units of src/, tests/, bench/ and fuzz/ in the build that hold a co_await or a co_yield,
    or include a project header that does."""
    roots = [source_dir / folder for folder in ("src", "tests", "bench", "fuzz")]
    headers = set()
    for root in roots:
        for header in root.rglob("*.h"):
            if SUSPENDS.search(header.read_text(encoding="utf-8", errors="replace")):
                headers.add(header.name)
    units = []
    for entry in database:
        path = Path(entry["directory"], entry["file"]).resolve()
        if not any(root in path.parents for root in roots) or not path.exists():
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        included = set(re.findall(r'#include\s+"(?:[^"]*/)?([^"/]+\.h)"', text))
        if SUSPENDS.search(text) or included & headers:
            units.append((path, entry))
    return units


def run_query(tool, directory, arguments, source):
    """The findings and the errors of clang-query over one translation unit."""
    command = [tool, "-f", str(QUERY), str(source), "--"] + arguments
    done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    findings = set()
    errors = []
    lines = (done.stdout + done.stderr).splitlines()
    for index, line in enumerate(lines):
        match = FINDING.match(line)
        if match and match["kind"] in KINDS:
            text = lines[index + 1].strip() if index + 1 < len(lines) else ""
            findings.add((match["file"], int(match["line"]), int(match["column"]), match["kind"], text))
            continue
        error = ERROR.match(line)
        if error:
            errors.append(line)
    if done.returncode != 0 and not errors:
        errors.append(f"clang-query exited with {done.returncode} on {source}")
    return findings, errors


def describe(finding, source_dir):
    file, line, column, kind, text = finding
    try:
        shown = Path(file).resolve().relative_to(source_dir)
    except ValueError:
        shown = file
    return f"{shown}:{line}:{column}: {kind} {KINDS[kind]}: {text}"


def check_planted(tool, template):
    """Every marked line of the planted case is reported, and nothing else in it."""
    arguments = for_clang(arguments_of(template))
    findings, errors = run_query(tool, template["directory"], arguments, PLANTED)
    if errors:
        return ["the planted case did not parse:"] + errors
    lines = PLANTED.read_text(encoding="utf-8").splitlines()
    expected = {number for number, line in enumerate(lines, 1) if line.rstrip().endswith("// flagged")}
    reported = {line for file, line, *_ in findings if Path(file).resolve() == PLANTED}
    problems = []
    for number in sorted(expected - reported):
        problems.append(f"planted case line {number} was not reported: {lines[number - 1].strip()}")
    for number in sorted(reported - expected):
        problems.append(f"planted case line {number} was reported but names its values: {lines[number - 1].strip()}")
    if not expected:
        problems.append("the planted case has no line marked // flagged")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", required=True, type=Path)
    parser.add_argument("--source-dir", type=Path, default=HERE.parent.parent)
    # The processors this process may run on (a CPU set may leave fewer than the machine has).
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)) or 2)
    options = parser.parse_args()
    source_dir = options.source_dir.resolve()
    database_file = options.build_dir.resolve() / "compile_commands.json"
    if not database_file.exists():
        sys.exit(f"check_coawait_temporaries: {database_file} is missing (configure with CMAKE_EXPORT_COMPILE_COMMANDS)")
    database = json.loads(database_file.read_text(encoding="utf-8"))
    tool = clang_query()
    started = time.monotonic()

    units = selected_units(database, source_dir)
    templates = [entry for path, entry in units if (source_dir / "src") in path.parents]
    if not templates:
        sys.exit("check_coawait_temporaries: no translation unit of src/ holds a co_await or a co_yield")
    problems = check_planted(tool, templates[0])
    if problems:
        print("check_coawait_temporaries: the check no longer sees the planted temporaries:", file=sys.stderr)
        for problem in problems:
            print("  " + problem, file=sys.stderr)
        return 1

    findings = set()
    errors = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        runs = [pool.submit(run_query, tool, entry["directory"], for_clang(arguments_of(entry)), path)
                for path, entry in units]
        for run in concurrent.futures.as_completed(runs):
            found, failed = run.result()
            findings |= found
            errors += failed
    elapsed = time.monotonic() - started
    if errors:
        print("check_coawait_temporaries: clang could not read every translation unit:", file=sys.stderr)
        for error in sorted(set(errors)):
            print("  " + error, file=sys.stderr)
        return 1
    # A header's finding is seen once per translation unit that includes it; the text is one line's.
    shown = sorted({(f[0], f[1], f[2], f[3], f[4]) for f in findings})
    for finding in shown:
        print(describe(finding, source_dir))
    print(f"check_coawait_temporaries: {len(units)} translation units, planted case seen, "
          f"{len(shown)} values to name before they are awaited, {elapsed:.0f} s")
    if shown:
        print("Name each such value in a local before the co_await or co_yield (GCC 12 destroys a temporary of a "
              "co_await operand, and a braced aggregate or capturing lambda of a full-expression that awaits or "
              "yields, twice), and await outside a condition, testing the named result (GCC 12 miscompiles a "
              "co_await in a condition).")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
