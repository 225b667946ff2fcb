#!/usr/bin/env bash
# Cross-builds the Windows program with the LLVM MinGW-w64 toolchain (the CMake preset "windows") and lays out
# build/windows/deploy/: vyn-core.exe with every DLL and plugin it loads, a folder that runs on Windows as it
# is. Beside it, in build/windows/, what the program's run under Wine needs: the PowerShell stand-in built for
# Windows (vyn-powershell.exe) and the test program of the Windows-only code.
#
# The toolchain and Qt come from the Windows kit (scripts/windows_kit.sh): VYN_WINDOWS_SDK, else
# ../shared/windows-sdk-llvm beside the project. The program's icon is written by vyn-icon-writer
# (tools/icon_writer), built first for this machine with its Qt.
#
# VYN_WINDOWS_BUILD names another build folder (build/windows by default) and VYN_VERSION_OVERRIDE another
# version: the installer's update trial builds a newer release that way.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh clang-22 lld-22 llvm-22 mingw-w64-x86-64-dev cmake ninja-build qt6-base-dev
source scripts/windows_kit.sh
windows_kit qt
if ! "$host/libexec/rcc" --version > /dev/null; then
    echo "windows_build.sh: Qt's host tools at $host do not run" >&2
    exit 1
fi
build=${VYN_WINDOWS_BUILD:-$root/build/windows}
mkdir -p "$build"

started=$SECONDS
icon_writer_build=$build/host/icon-writer
cmake -S tools/icon_writer -B "$icon_writer_build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$icon_writer_build" > /dev/null
cmake --preset windows -B "$build" -DVYN_WINDOWS_TOOLCHAIN="$toolchain" -DVYN_WINDOWS_QT="$qt" \
    -DQT_HOST_PATH="$host" -DVYN_WINDOWS_WINE_TESTS=ON -DVYN_ICON_WRITER="$icon_writer_build/vyn-icon-writer" \
    -DVYN_VERSION_OVERRIDE="${VYN_VERSION_OVERRIDE:-}" > /dev/null
cmake --build "$build" -j "${VYN_WINDOWS_JOBS:-$(nproc)}"
echo "Windows build took $((SECONDS - started)) s"

# The deploy folder: the program, the DLLs it and its plugins import, and the plugins.
deploy=$build/deploy
rm -rf "$deploy"
mkdir -p "$deploy"
cp "$build/vyn-core.exe" "$deploy/"
plugins=(platforms/qwindows.dll imageformats/qjpeg.dll tls/qschannelbackend.dll)
for optional in styles imageformats iconengines tls networkinformation; do
    for plugin in "$qt/plugins/$optional"/*.dll; do
        [ -f "$plugin" ] || continue
        # The plugins the folder cannot do without are listed already.
        [[ " ${plugins[*]} " == *" $optional/$(basename "$plugin") "* ]] || plugins+=("$optional/$(basename "$plugin")")
    done
done
for plugin in "${plugins[@]}"; do
    if [ ! -f "$qt/plugins/$plugin" ]; then
        echo "windows_build.sh: the Qt plugin $plugin is missing from $qt/plugins" >&2
        exit 1
    fi
    mkdir -p "$deploy/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$deploy/$plugin"
done
copy_imports "$deploy/vyn-core.exe" "$deploy"
for plugin in "${plugins[@]}"; do
    copy_imports "$deploy/$plugin" "$deploy"
done
# The kit's files are read-only; the folder's copies are the build's own.
chmod -R u+w "$deploy"
# Debug information stays in the build: the program keeps its symbols there.
"$toolchain/bin/x86_64-w64-mingw32-strip" --strip-unneeded "$deploy/vyn-core.exe"
[ -f "$deploy/libwinpthread-1.dll" ] &&
    "$toolchain/bin/x86_64-w64-mingw32-strip" --strip-unneeded "$deploy/libwinpthread-1.dll"
echo "Deployed to $deploy: $(find "$deploy" -type f | wc -l) files, $(du -sh "$deploy" | cut -f1)" \
    "($(du -sb "$deploy" | cut -f1) bytes)"
bash scripts/windows_deploy_check.sh "$deploy"
