#!/usr/bin/env bash
# Runs the Windows program of build/windows/deploy (scripts/windows_build.sh) under Wine on a virtual X screen,
# as a user starts it: from a folder whose path has a space and a non-ASCII letter, for a user whose profile
# (and so TEMP) has them too, with the PowerShell stand-in built for Windows at
# %SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe, the path the program starts.
#   1. Five plain starts: the program must report its first frame, the end of its hardware scan and of a
#      store search, and its process must end with exit code 0 soon after its window is closed.
#   2. A start with --open-general-diagnostic on the sample machine that runs as administrator: the general
#      diagnosis hands PowerShell its scripts as files, encoded commands and script texts.
# Every run of the stand-in is held to the scripts and arguments the program means to pass, as the Linux
# build's vyn-script-export writes them (tests/windows/check_powershell_runs.py). Exits non-zero when
# anything fails.
# With --runs-only it runs the program and keeps the stand-in's runs, which --check-only then holds to the
# exporter's scripts: the runs need only the Windows build, the check the Linux build too.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=${1:-all}
build=$root/build/windows
work=$build/wine-run
export_tool=${VYN_SCRIPT_EXPORT:-$root/build/ci/vyn-script-export}
# The Windows user's name, and so the profile, Documents and TEMP folders, has a space and an accent.
export USER="Usuário VYN"
check_runs() {
    if [ ! -f "$export_tool" ] || [ ! -f "$work/powershell-runs.jsonl" ]; then
        echo "windows_run_test.sh: $export_tool or the runs of $work are missing" >&2
        return 1
    fi
    rm -rf "$work/scripts"
    "$export_tool" "$work/scripts" > /dev/null
    python3 tests/windows/check_powershell_runs.py "$work/scripts" "$work/powershell-runs.jsonl" \
        "C:\\users\\$USER\\AppData\\Local\\Temp\\"
}
if [ "$mode" = --check-only ]; then
    check_runs
    exit
fi
bash scripts/deps.sh wine64 xvfb

needed_tools=("$build/deploy/vyn-core.exe" "$build/vyn-powershell.exe" "$build/vyn-close-window.exe"
    "$build/vyn-wait-for-program.exe")
[ "$mode" = --runs-only ] || needed_tools+=("$export_tool")
for needed in "${needed_tools[@]}"; do
    if [ ! -f "$needed" ]; then
        echo "windows_run_test.sh: $needed is missing (scripts/windows_build.sh and the build of build/ci make it)" >&2
        exit 1
    fi
done
rm -rf "$work"
mkdir -p "$work"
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

# 1. Plain starts (VYN_WINE_STARTS, at least five), each ended by closing its window once the program has
# scanned and searched the stores: by then the script engine's thread (the scan's analysis) and the store
# search's threads (fetches, page readers, the product rules) have run, and their thread-local state ends with
# them. The program is started through vyn-wait-for-program.exe, whose wait ends when Windows sees the process
# end, with its exit code. A start that lingers after "vyn-core: exit 0", or never shows its first frame, fails.
# curl.exe is the argument recorder answering every store with KaBuM's search page.
cp "$build/vyn-argument-recorder.exe" "$drive/windows/system32/curl.exe"
export VYN_RECORDER_OUTPUT VYN_REPORT_STORE_SEARCH="Ryzen 5 5600"
VYN_RECORDER_OUTPUT=$(windows_path "$root/tests/fixtures/store/kabum_search.html")
windows_program="C:\\${app_folder//\//\\}\\vyn-core.exe"
# Prints what a start printed, when it failed.
show_start() {
    tr -d '\r' < "$work/start.out" | sed 's/^/  output: /' >&2 || true
    sed -n '1,20p' "$work/start.err" | grep -v '^$' | sed 's/^/  program: /' >&2 || true
}
# One start; returns non-zero when it fails.
run_start() {
    local number=$1 started=$SECONDS pid ended=false exit_code=0 end_limit=${VYN_WINE_END_LIMIT:-20}
    : > "$work/start.out"
    VYN_STANDIN_MACHINE=$(windows_path "$machines/default") "$loader" "$build/vyn-wait-for-program.exe" \
        "$windows_program" > "$work/start.out" 2> "$work/start.err" &
    pid=$!
    if ! wait_for_lines "$work/start.out" "${VYN_WINE_START_LIMIT:-180}" "vyn-core: first-frame" \
        "vyn-core: scan success"; then
        show_start
        kill "$pid" 2> /dev/null || true
        return 1
    fi
    local scanned=$((SECONDS - started))
    if ! wait_for_lines "$work/start.out" 60 "vyn-core: store-search 6 stores, 5 offers"; then
        show_start
        return 1
    fi
    local searched=$((SECONDS - started))
    if ! "$loader" "$build/vyn-close-window.exe" "VYN Core" 20; then
        echo "windows_run_test.sh: start $number: no window titled \"VYN Core\" to close" >&2
        return 1
    fi
    local closed=$SECONDS
    if ! wait_for_lines "$work/start.out" 30 "vyn-core: exit 0"; then
        echo "windows_run_test.sh: start $number: the program did not end with exit code 0 within 30 s of its" \
            "window's close" >&2
        show_start
        return 1
    fi
    for _ in $(seq 1 $((end_limit * 10))); do
        if ! kill -0 "$pid" 2> /dev/null; then
            ended=true
            break
        fi
        sleep 0.1
    done
    if ! $ended; then
        echo "windows_run_test.sh: start $number: the process lingered more than $end_limit s after" \
            "\"vyn-core: exit 0\"" >&2
        show_start
        kill "$pid" 2> /dev/null || true
        return 1
    fi
    wait "$pid" || exit_code=$?
    if [ "$exit_code" -ne 0 ]; then
        echo "windows_run_test.sh: start $number: Windows saw the program end with exit code $exit_code" >&2
        show_start
        return 1
    fi
    echo "Start $number: first frame and scan in $scanned s, store search in $searched s; the process ended" \
        "with exit code 0 $((SECONDS - closed)) s after its window's close"
}
starts=${VYN_WINE_STARTS:-5}
ended_starts=0
for number in $(seq 1 "$starts"); do
    if run_start "$number"; then
        ended_starts=$((ended_starts + 1))
    else
        status=1
    fi
    # Nothing of a start may be left for the next one.
    "$server" -k 2> /dev/null || true
    "$server" -w 2> /dev/null || true
done
echo "Starts: $ended_starts of $starts ended when their window closed"
unset VYN_REPORT_STORE_SEARCH VYN_RECORDER_OUTPUT

# 2. The general diagnosis, as the administrator's relaunch of the program opens it. Its last script is the
# workbench's network test; the program is ended once that ran.
run_started=$SECONDS
VYN_STANDIN_MACHINE=$(windows_path "$machines/administrator") "$loader" "$program" --open-general-diagnostic \
    > "$work/diagnosis.out" 2> "$work/diagnosis.err" &
program_pid=$!
if wait_for_text "$work/powershell-runs.jsonl" 'vyn-script: toolkit-network' 180; then
    echo "General diagnosis: every script handed to PowerShell in $((SECONDS - run_started)) s"
else
    echo "windows_run_test.sh: the general diagnosis had not reached its network test after 180 s" >&2
    status=1
fi
"$server" -k 2> /dev/null || true
wait "$program_pid" 2> /dev/null || true

if [ "$mode" != --runs-only ]; then
    check_runs || status=1
fi
exit "$status"
