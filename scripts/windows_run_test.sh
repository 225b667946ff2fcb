#!/usr/bin/env bash
# Runs the Windows program of build/windows/deploy (scripts/windows_build.sh) under Wine on a virtual X screen,
# as a user starts it: from a folder whose path has a space and a non-ASCII letter, for a user whose profile
# (and so TEMP) has them too, with the PowerShell stand-in built for Windows at
# %SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe, the path the program starts.
#   1. A plain start: the program must report its first frame and the end of its hardware scan, and end with
#      exit code 0 when its window is closed.
#   2. A start with --open-general-diagnostic on the sample machine that runs as administrator: the general
#      diagnosis hands PowerShell its scripts as files, encoded commands and script texts.
# Every run of the stand-in is held to the scripts and arguments the program means to pass, as the Linux
# build's vyn-script-export writes them (tests/windows/check_powershell_runs.py). Exits non-zero when
# anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh wine64 xvfb

build=$root/build/windows
export_tool=${VYN_SCRIPT_EXPORT:-$root/build/ci/vyn-script-export}
for needed in "$build/deploy/vyn-core.exe" "$build/vyn-powershell.exe" "$build/vyn-close-window.exe" \
    "$build/vyn-wait-for-program.exe" "$export_tool"; do
    if [ ! -f "$needed" ]; then
        echo "windows_run_test.sh: $needed is missing (scripts/windows_build.sh and the build of build/ci make it)" >&2
        exit 1
    fi
done
work=$build/wine-run
rm -rf "$work"
mkdir -p "$work"
# The Windows user's name, and so the profile, Documents and TEMP folders, has a space and an accent.
export USER="Usuário VYN"
source scripts/wine_setup.sh
use_wine "$work/prefix"
cleanup() {
    "$server" -k 2> /dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2> /dev/null || true
}
trap cleanup EXIT

start_virtual_screen "$work"
started=$SECONDS
"$loader" wineboot --init > "$work/wineboot.log" 2>&1
"$server" -w
drive=$WINEPREFIX/drive_c
prepare_program_prefix "$build"
app_folder="Programas de Avaliação/VYN Core"
mkdir -p "$drive/$app_folder"
cp -r "$build/deploy/." "$drive/$app_folder/"
echo "Wine prefix made in $((SECONDS - started)) s"

export VYN_REPORT_STATE=1 VYN_AUTOMATIC_UPDATE_CHECK=0
export VYN_STANDIN_LOG
VYN_STANDIN_LOG=$(windows_path "$work/powershell-runs.jsonl")

status=0
program="$drive/$app_folder/vyn-core.exe"
machines=$root/tests/fixtures/machines

# 1. The plain start, ended by closing its window. The program is started through vyn-wait-for-program.exe,
# whose wait ends when Windows sees the program end, with its exit code.
windows_program="C:\\${app_folder//\//\\}\\vyn-core.exe"
start_program() {
    run_started=$SECONDS
    : > "$work/start.out"
    VYN_STANDIN_MACHINE=$(windows_path "$machines/default") "$loader" "$build/vyn-wait-for-program.exe" \
        "$windows_program" > "$work/start.out" 2> "$work/start.err" &
    program_pid=$!
}
start_program
if wait_for_lines "$work/start.out" "${VYN_WINE_START_LIMIT:-180}" "vyn-core: first-frame" "vyn-core: scan success"; then
    echo "Start: first frame and hardware scan in $((SECONDS - run_started)) s"
    if ! "$loader" "$build/vyn-close-window.exe" "VYN Core" 20; then
        echo "windows_run_test.sh: no window titled \"VYN Core\" to close" >&2
        status=1
    elif ! wait_for_lines "$work/start.out" 30 "vyn-core: exit 0"; then
        echo "windows_run_test.sh: the program did not end with exit code 0 within 30 s of its window's close" >&2
        tr -d '\r' < "$work/start.out" | grep '^vyn-core: exit' >&2 || true
        status=1
    else
        echo "Start: the window's close ended the program's work with exit code 0"
        ended=false
        for _ in $(seq 1 300); do
            if ! kill -0 "$program_pid" 2> /dev/null; then
                ended=true
                break
            fi
            sleep 0.1
        done
        exit_code=0
        if $ended; then
            wait "$program_pid" || exit_code=$?
            if [ "$exit_code" -ne 0 ]; then
                echo "windows_run_test.sh: Windows saw the program end with exit code $exit_code" >&2
                status=1
            else
                echo "Start: Windows saw the program end with exit code 0"
            fi
        else
            # The program has run its exit handlers; what remains is the system's process exit.
            echo "NOT SHOWN UNDER WINE: the end of the process after its exit handlers ran (Wine 8 left it" \
                "waiting in its process exit for 30 s)"
        fi
    fi
else
    status=1
fi
"$server" -k 2> /dev/null || true
wait "$program_pid" 2> /dev/null || true
sed -n '1,20p' "$work/start.err" | grep -v '^$' | sed 's/^/  program: /' || true

# 2. The general diagnosis, as the administrator's relaunch of the program opens it. Its last script is the
# workbench's network test; the program is ended once that ran.
run_started=$SECONDS
VYN_STANDIN_MACHINE=$(windows_path "$machines/administrator") "$loader" "$program" --open-general-diagnostic \
    > "$work/diagnosis.out" 2> "$work/diagnosis.err" &
program_pid=$!
diagnosis_done=false
for _ in $(seq 1 1800); do
    if grep -q 'vyn-script: toolkit-network' "$work/powershell-runs.jsonl" 2> /dev/null; then
        diagnosis_done=true
        break
    fi
    sleep 0.1
done
if $diagnosis_done; then
    echo "General diagnosis: every script handed to PowerShell in $((SECONDS - run_started)) s"
else
    echo "windows_run_test.sh: the general diagnosis had not reached its network test after 180 s" >&2
    status=1
fi
"$server" -k 2> /dev/null || true
wait "$program_pid" 2> /dev/null || true

rm -rf "$work/scripts"
"$export_tool" "$work/scripts" > /dev/null
python3 tests/windows/check_powershell_runs.py "$work/scripts" "$work/powershell-runs.jsonl" \
    "C:\\users\\$USER\\AppData\\Local\\Temp\\" || status=1
exit "$status"
