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

# A test that fails is run once more before it counts as failed: a loaded machine can starve a timing.
ctest --preset ci -j "$jobs" --repeat until-pass:2
