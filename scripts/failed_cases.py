#!/usr/bin/env python3
"""Names, one a line, the tests to run once more after a ctest run of the build folder given failed
(scripts/test.sh): each failed test, except that a failed suite ("Suite.*", tests/discover_suites.cmake) stands
for those of its cases that did not pass in it (every case of the suite when each passed and the program
failed after them, in a leak check for instance). Its cases are registered one by one under the label "case".
"""

import json
import re
import subprocess
import sys
from pathlib import Path

build = Path(sys.argv[1])
temporary = build / "Testing" / "Temporary"
failed = [line.split(":", 1)[1].strip() for line in (temporary / "LastTestsFailed.log").read_text().splitlines()
          if ":" in line]

# The output of each test, from ctest's log of the run.
outputs = {}
name = None
lines = []
for line in (temporary / "LastTest.log").read_text(errors="replace").splitlines():
    start = re.match(r"^\d+/\d+ Test: (.*)$", line)
    if start:
        name = start.group(1)
        lines = []
        outputs[name] = lines
    elif name is not None:
        lines.append(line)

listing = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1", "-L", "^case$"],
                         capture_output=True, text=True, check=True)
cases = [test["name"] for test in json.loads(listing.stdout)["tests"]]

rerun = []
for test in failed:
    if not test.endswith(".*"):
        rerun.append(test)
        continue
    suite = test[:-1]
    members = [case for case in cases if case.startswith(suite) and "." not in case[len(suite):]]
    passed = set(re.findall(r"^\[       OK \] (\S+)", "\n".join(outputs.get(test, [])), re.MULTILINE))
    left = [case for case in members if case not in passed]
    rerun += left or members or [test]
print("\n".join(rerun))
