#!/usr/bin/env bash
# Builds the release preset and starts VYN Core.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release
cmake --build --preset release
exec ./build/release/vyn-core "$@"
