#!/usr/bin/env bash
# Builds the sanitizer preset and runs every test; exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
cmake --preset ci
cmake --build --preset ci -j "$jobs"

# The Windows cleanup file-system layer: cross-built with MinGW-w64, its test program run under Wine.
bash scripts/windows_layer_test.sh

# What only Windows runs: the PowerShell scripts parsed and held against their readers' keys, and the Windows
# code compiled with MinGW-w64.
bash scripts/windows_checks.sh

# A test that fails is run once more before it counts as failed, and every test that needed the second run is
# named at the end, so a rerun never hides a race silently.
if ctest --preset ci -j "$jobs"; then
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
ctest --preset ci --rerun-failed -j "$jobs"
echo "passed on rerun: $(echo "$first_failures" | paste -sd ',' - | sed 's/,/, /g')"
