#!/usr/bin/env python3
"""Holds the runs of the PowerShell stand-in that the Windows program started to what the program means to pass.

Usage: check_powershell_runs.py SCRIPTS RUNS TEMP

SCRIPTS is the folder vyn-script-export wrote (scripts.json and one file per variant of every script), RUNS the
stand-in's log (VYN_STANDIN_LOG: one JSON object a run with "arguments", "scriptFile" and "scriptFileBytes"),
TEMP the Windows temporary folder the program was given, ending in a backslash.

Each run must be one variant of one script, whole: its argument list the variant's, word for word, with the
script as one argument (an encoded command or a script text) or as the path of a file in TEMP that holds the
UTF-8 byte-order mark and the variant's script. Exits 1 and names each run that is none.
"""

import base64
import json
import sys
from pathlib import Path

SCRIPT_FILE = "{script-file}"
BOM = b"\xef\xbb\xbf"


def variants(scripts_folder):
    listing = json.loads((scripts_folder / "scripts.json").read_text(encoding="utf-8"))
    for entry in listing["scripts"]:
        entry["bytes"] = (scripts_folder / entry["file"]).read_bytes()
        yield entry


def matches(variant, run, temp):
    """None when the run is this variant, else why it is not."""
    expected = variant["arguments"]
    arguments = run["arguments"]
    if len(arguments) != len(expected):
        return f"{len(arguments)} arguments, not {len(expected)}"
    for index, (want, got) in enumerate(zip(expected, arguments)):
        if want == SCRIPT_FILE:
            if not got.startswith(temp):
                return f"the script file {got!r} is not in {temp!r}"
            if run.get("scriptFile") != got:
                return f"the stand-in read {run.get('scriptFile')!r}, not {got!r}"
            if base64.b64decode(run.get("scriptFileBytes", "")) != BOM + variant["bytes"]:
                return "the script file does not hold the byte-order mark and the script"
        elif want != got:
            return f"argument {index} differs"
    return None


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    scripts_folder, runs_file, temp = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    known = list(variants(scripts_folder))
    runs = [json.loads(line) for line in runs_file.read_text(encoding="utf-8").splitlines() if line.strip()]
    if not runs:
        print("check_powershell_runs: the stand-in recorded no run", file=sys.stderr)
        return 1
    failures = 0
    seen = []
    for number, run in enumerate(runs, 1):
        found = next((variant for variant in known if matches(variant, run, temp) is None), None)
        if found:
            seen.append(f"{found['script']}.{found['variant']}")
            continue
        failures += 1
        head = run.get("script", "")[:80].replace("\n", " ")
        same_shape = [variant for variant in known if len(variant["arguments"]) == len(run["arguments"])]
        reasons = sorted({matches(variant, run, temp) for variant in same_shape}) or ["no variant has as many arguments"]
        print(f"run {number} is no script the program means to pass: {run['arguments'][:6]} ({head!r})")
        for reason in reasons[:5]:
            print(f"  {reason}")
    print(f"{len(runs) - failures} of {len(runs)} PowerShell runs as the program means them: {', '.join(seen)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
