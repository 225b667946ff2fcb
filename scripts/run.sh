#!/usr/bin/env bash
# Builds VYN Core in the release preset, with the stand-ins it starts off Windows and nothing else (no tests,
# no benchmarks), and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release
cmake --build --preset release --target vyn-program
exec ./build/release/vyn-core "$@"
