#!/usr/bin/env bash
# Builds the sanitizer preset and runs every test; exits non-zero when anything fails.
# With --loaded (scripts/test_loaded.sh) the tests run in random order beside stress-ng keeping every core
# busy, for at most VYN_LOAD_SECONDS (2400 by default): no test may depend on how fast the machine is.
set -euo pipefail
cd "$(dirname "$0")/.."
loaded=false
if [ "${1:-}" = "--loaded" ]; then
    loaded=true
fi
# PowerShell 7 comes from NuGet through the .NET SDK, which no Debian package brings: without it nothing runs.
if ! command -v dotnet > /dev/null; then
    echo "scripts/test.sh: the .NET SDK (dotnet) is missing; install it first (PowerShell 7 installs with it)" >&2
    exit 1
fi
# Each phase's time, so that a slow one shows; the phases that run beside others time themselves.
phase_started=$SECONDS
phase_done() {
    echo "== $1: $((SECONDS - phase_started)) s (at $SECONDS s)"
    phase_started=$SECONDS
}
# Runs a script in the background, its output kept in build/<name>.log with the time it took at the end;
# finish_beside shows that output and fails with the script.
beside() {
    local name=$1
    shift
    mkdir -p build
    (
        started=$SECONDS
        status=0
        bash "$@" || status=$?
        echo "== $name: $((SECONDS - started)) s"
        exit "$status"
    ) > "build/$name.log" 2>&1 &
    beside_pid=$!
}
finish_beside() {
    local name=$1 pid=$2 status=0
    wait "$pid" || status=$?
    cat "build/$name.log"
    if [ "$status" -ne 0 ]; then
        echo "scripts/test.sh: $name failed" >&2
    fi
    return "$status"
}

bash scripts/deps.sh
phase_done "packages"
jobs=$(nproc)

# The Windows program, cross-built with the LLVM MinGW-w64 toolchain against the Qt for Windows
# (scripts/windows_build.sh), then its runs under Wine, none of which needs anything of the sanitizer build: the
# Windows-only code in its test program, the program itself (its starts, its scans, its ends, the PowerShell
# runs it hands over) and its installer (built, signed, installed, updated over the running program, refused an
# update while the program keeps running, uninstalled); beside them the Windows cleanup file-system layer with its test program. All of it runs
# beside the Linux build (installing clang, mingw-w64's headers and Wine first where they are missing): the runs
# under Wine wait on the program much of the time, which the build fills.
bash scripts/deps.sh clang-22 lld-22 llvm-22 mingw-w64-x86-64-dev wine64 xvfb
windows_runs=(windows-code-test windows-run-test windows-release-test)
windows_chain() {
    local status=0 name pids=()
    rm -f build/windows-build.log build/windows-code-test.log build/windows-run-test.log \
        build/windows-release-test.log
    beside windows-build scripts/windows_build.sh
    wait "$beside_pid" || return 1
    beside windows-code-test scripts/windows_code_test.sh
    pids+=("$beside_pid")
    beside windows-run-test scripts/windows_run_test.sh --runs-only
    pids+=("$beside_pid")
    beside windows-release-test scripts/windows_release_test.sh
    pids+=("$beside_pid")
    for name in "${pids[@]}"; do
        wait "$name" || status=1
    done
    return "$status"
}
windows_chain &
windows_chain_pid=$!
beside windows-layer-test scripts/windows_layer_test.sh
layer_pid=$beside_pid
build_status=0
cmake --preset ci && cmake --build --preset ci -j "$jobs" || build_status=$?
phase_done "build"
layer_status=0
finish_beside windows-layer-test "$layer_pid" || layer_status=$?
windows_status=0
wait "$windows_chain_pid" || windows_status=1
for name in windows-build "${windows_runs[@]}"; do
    [ -f "build/$name.log" ] && cat "build/$name.log"
done
[ "$windows_status" -eq 0 ] || echo "scripts/test.sh: the Windows build or one of its runs under Wine failed" >&2
phase_done "the rest of the Windows build and its runs under Wine"
[ "$build_status" -eq 0 ] && [ "$layer_status" -eq 0 ] && [ "$windows_status" -eq 0 ] || exit 1

# What only Windows runs, held to the Linux build's tools: the PowerShell scripts parsed and held against their
# readers' keys; beside it, every PowerShell script run in real PowerShell against Windows' answers stubbed,
# and read by its reader; and the PowerShell runs of the Windows program under Wine held to the scripts of the
# Linux build's exporter.
beside windows-checks scripts/windows_checks.sh
checks_pid=$beside_pid
beside powershell-run scripts/powershell_run.sh
run_pid=$beside_pid
beside windows-run-check scripts/windows_run_test.sh --check-only
run_check_pid=$beside_pid
checks_status=0
finish_beside windows-checks "$checks_pid" || checks_status=$?
run_status=0
finish_beside powershell-run "$run_pid" || run_status=$?
run_check_status=0
finish_beside windows-run-check "$run_check_pid" || run_check_status=$?
phase_done "Windows checks, PowerShell run and the Windows program's PowerShell runs"
[ "$checks_status" -eq 0 ] && [ "$run_status" -eq 0 ] && [ "$run_check_status" -eq 0 ] || exit 1

ctest_order=()
if $loaded; then
    limit=${VYN_LOAD_SECONDS:-2400}
    stress-ng --cpu "$jobs" --timeout "${limit}s" --quiet &
    stress_pid=$!
    trap 'kill "$stress_pid" 2>/dev/null || true; wait "$stress_pid" 2>/dev/null || true' EXIT
    ctest_order=(--schedule-random --stop-time "$(date -R -d "+${limit} seconds")")
fi

# The cases of a suite run in one process ("Suite.*", tests/discover_suites.cmake). A test that fails is run
# once more before it counts as failed: a failed suite's cases that did not pass are run again one by one, each
# in a process of its own, and every test that needed the second run is named at the end, so a rerun never
# hides a race silently.
if ctest --preset ci -j "$jobs" "${ctest_order[@]}"; then
    phase_done "tests"
    exit 0
fi
phase_done "tests"
failed_log=build/ci/Testing/Temporary/LastTestsFailed.log
if [ ! -s "$failed_log" ]; then
    echo "ctest failed before any test result was recorded" >&2
    exit 1
fi
rerun=$(python3 scripts/failed_cases.py build/ci)
echo "Running the failed tests once more:"
echo "$rerun"
regex="^($(echo "$rerun" | sed 's/[][\\.*^$+?(){}|]/\\&/g' | paste -sd '|' -))\$"
ctest --test-dir build/ci --output-on-failure --timeout 300 -j "$jobs" -R "$regex" "${ctest_order[@]}"
phase_done "rerun"
echo "passed on rerun: $(echo "$rerun" | paste -sd ',' - | sed 's/,/, /g')"
