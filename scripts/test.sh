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
bash scripts/deps.sh
jobs=$(nproc)
cmake --preset ci
cmake --build --preset ci -j "$jobs"

# The Windows cleanup file-system layer: cross-built with MinGW-w64, its test program run under Wine.
bash scripts/windows_layer_test.sh

# What only Windows runs: the PowerShell scripts parsed and held against their readers' keys, and the Windows
# code compiled with MinGW-w64.
bash scripts/windows_checks.sh

# Every PowerShell script run in real PowerShell against Windows' answers stubbed, and read by its reader.
bash scripts/powershell_run.sh

ctest_order=()
if $loaded; then
    limit=${VYN_LOAD_SECONDS:-2400}
    stress-ng --cpu "$jobs" --timeout "${limit}s" --quiet &
    stress_pid=$!
    trap 'kill "$stress_pid" 2>/dev/null || true; wait "$stress_pid" 2>/dev/null || true' EXIT
    ctest_order=(--schedule-random --stop-time "$(date -R -d "+${limit} seconds")")
fi

# A test that fails is run once more before it counts as failed, and every test that needed the second run is
# named at the end, so a rerun never hides a race silently.
if ctest --preset ci -j "$jobs" "${ctest_order[@]}"; then
    exit 0
fi
failed_log=build/ci/Testing/Temporary/LastTestsFailed.log
if [ ! -s "$failed_log" ]; then
    echo "ctest failed before any test result was recorded" >&2
    exit 1
fi
first_failures=$(cut -d: -f2- "$failed_log")
echo "Running the failed tests once more:"
echo "$first_failures"
ctest --preset ci --rerun-failed -j "$jobs" "${ctest_order[@]}"
echo "passed on rerun: $(echo "$first_failures" | paste -sd ',' - | sed 's/,/, /g')"
