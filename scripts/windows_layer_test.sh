#!/usr/bin/env bash
# Cross-builds the Windows cleanup file-system layer and its test program with the LLVM MinGW-w64 toolchain
# (scripts/windows_kit.sh) and runs the
# program under Wine, in a private Wine prefix inside the build folder. Exits non-zero when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh clang-22 lld-22 llvm-22 mingw-w64-x86-64-dev wine64
source scripts/windows_kit.sh
windows_kit

cmake --preset windows-layer -DVYN_WINDOWS_TOOLCHAIN="$toolchain" > /dev/null
cmake --build --preset windows-layer -j "$(nproc)"

build=$PWD/build/windows-layer
source scripts/wine_setup.sh
use_wine "$build/wine-prefix"
mkdir -p "$WINEPREFIX"

# Unix symbolic links inside a category folder, to a folder and a file outside it with old files: Wine lists
# them as reparse points but follows them through a handle. "Cat" holds a link to an old file in "CAT", a
# folder whose name differs only in case, beside old files, two of them with names ending in a dot or a space.
# The program finds them through Wine's Z: drive.
fixture=$build/link-fixture
rm -rf "$fixture"
mkdir -p "$fixture/outside/inner" "$fixture/category" "$fixture/Cat" "$fixture/CAT"
for file in outside/old-outside.tmp outside/inner/old-inner.tmp category/old-inside.tmp CAT/victim.tmp \
    Cat/plain-old.tmp "Cat/outside-dot." "Cat/outside-space "; do
    printf 'old' > "$fixture/$file"
    touch -d '10 days ago' "$fixture/$file"
done
ln -s ../outside "$fixture/category/folder-link"
ln -s ../outside/old-outside.tmp "$fixture/category/file-link"
ln -s ../CAT/victim.tmp "$fixture/Cat/victim.tmp"
export VYN_LINK_FIXTURE="Z:${fixture//\//\\}"

status=0
"$loader" "$build/cleanup_layer_test.exe" || status=$?
"$server" -k 2> /dev/null || true
exit "$status"
