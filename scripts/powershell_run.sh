#!/usr/bin/env bash
# Runs every PowerShell script the program hands to powershell.exe, in each variant, in real PowerShell 7
# (build/pwsh, installed by scripts/deps.sh) with Windows' answers stubbed from the sample machines of
# tests/fixtures/windows (or the MACHINEs named, or VYN_WINDOWS_MACHINE=<folder>), under Set-StrictMode
# -Version Latest, and checks each run (tests/powershell/windows/run_scripts.py); then runs each script's C++
# reader on those real answers and on the stand-in's, and fails where they read otherwise
# (vyn-script-export --compare). Needs the build of build/ci (scripts/test.sh builds it first).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build/ci
work=$build/powershell-run
export VYN_PWSH=${VYN_PWSH:-$PWD/build/pwsh/pwsh}
if [ ! -x "$VYN_PWSH" ]; then
    echo "powershell_run.sh: PowerShell 7 is missing at $VYN_PWSH (scripts/deps.sh installs it)" >&2
    exit 1
fi

started=$SECONDS
rm -rf "$work"
"$build/vyn-script-export" "$work/scripts" > /dev/null
status=0
python3 tests/powershell/windows/run_scripts.py "$work/scripts" "$work/runs" "$@" || status=1
machines=$PWD/tests/fixtures/windows
if [ -n "${VYN_WINDOWS_MACHINE:-}" ]; then
    machines=$(cd "$(dirname "$VYN_WINDOWS_MACHINE")" && pwd)
fi
# The readers compare on the sample machines their services are tried on; with machines named, those runs
# alone exist, and the comparison is left out.
if [ $# -eq 0 ] && [ -z "${VYN_WINDOWS_MACHINE:-}" ]; then
    "$build/vyn-script-export" --compare "$PWD/tests/powershell/windows/vyn-windows-powershell" "$work/runs" \
        "$machines" || status=1
fi
echo "PowerShell run took $((SECONDS - started)) s"
exit "$status"
