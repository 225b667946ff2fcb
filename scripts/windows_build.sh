#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64 (the CMake preset "windows") and lays out
# build/windows/deploy/: vyn-core.exe with every DLL and plugin it loads, a folder that runs on Windows as it
# is. Beside it, in build/windows/, what the program's run under Wine needs: the PowerShell stand-in built for
# Windows (vyn-powershell.exe) and the test program of the Windows-only code.
#
# It needs a Qt 6 for MinGW-w64: VYN_WINDOWS_SDK names its folder (holding qt/, the Windows prefix, and
# host/, Qt's tools for this machine; or the Windows prefix itself, with QT_HOST_PATH naming the host tools),
# else ../shared/windows-sdk beside the project.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh g++-mingw-w64-x86-64-posix cmake ninja-build

sdk=${VYN_WINDOWS_SDK:-$root/../shared/windows-sdk}
if [ ! -d "$sdk" ]; then
    echo "windows_build.sh: no Qt for Windows at $sdk (set VYN_WINDOWS_SDK)" >&2
    exit 1
fi
sdk=$(cd "$sdk" && pwd)
if [ -d "$sdk/qt/lib/cmake/Qt6" ]; then
    qt=$sdk/qt
elif [ -d "$sdk/lib/cmake/Qt6" ]; then
    qt=$sdk
else
    echo "windows_build.sh: $sdk holds no Qt 6 for Windows (lib/cmake/Qt6)" >&2
    exit 1
fi
host=${QT_HOST_PATH:-$sdk/host}
if [ ! -d "$host" ]; then
    echo "windows_build.sh: Qt's host tools are missing at $host (set QT_HOST_PATH)" >&2
    exit 1
fi
host=$(cd "$host" && pwd)
build=$root/build/windows
mkdir -p "$build"

# A kit copied without its symbolic links holds, in their place, small files naming their targets, and its
# tools then fail to load their Qt library (moc does not load it; rcc does). Such a kit's tools are used from a copy with the links made again.
if ! "$host/libexec/rcc" --version > /dev/null 2>&1; then
    copy=$build/qt-host
    rm -rf "$copy"
    cp -r "$host" "$copy"
    chmod -R u+w "$copy"
    while IFS= read -r -d '' file; do
        target=$(head -c 256 "$file")
        case $target in
        */* | '' | *[[:space:]]*) continue ;;
        esac
        if [ -f "$(dirname "$file")/$target" ]; then
            ln -sfn "$target" "$file"
        fi
    done < <(find "$copy/lib" "$copy/bin" -type f -size -256c -print0)
    host=$copy
    if ! "$host/libexec/rcc" --version > /dev/null; then
        echo "windows_build.sh: Qt's host tools at $host do not run" >&2
        exit 1
    fi
fi

started=$SECONDS
cmake --preset windows -DVYN_WINDOWS_QT="$qt" -DQT_HOST_PATH="$host" -DVYN_WINDOWS_WINE_TESTS=ON > /dev/null
cmake --build --preset windows -j "${VYN_WINDOWS_JOBS:-$(nproc)}"
echo "Windows build took $((SECONDS - started)) s"

# The deploy folder: the program, the DLLs it and its plugins import (found in Qt's folder, the compiler's
# and MinGW-w64's; Windows' own DLLs are found in none of them and stay out), and the plugins.
deploy=$build/deploy
rm -rf "$deploy"
mkdir -p "$deploy"
cp "$build/vyn-core.exe" "$deploy/"
compiler_libs=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
dll_folders=("$qt/bin" "$compiler_libs" /usr/x86_64-w64-mingw32/lib)
plugins=(platforms/qwindows.dll)
for optional in styles imageformats iconengines tls networkinformation; do
    for plugin in "$qt/plugins/$optional"/*.dll; do
        [ -f "$plugin" ] && plugins+=("$optional/$(basename "$plugin")")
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
pending=("$deploy/vyn-core.exe")
for plugin in "${plugins[@]}"; do
    pending+=("$deploy/$plugin")
done
while [ ${#pending[@]} -gt 0 ]; do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    while IFS= read -r name; do
        [ -e "$deploy/$name" ] && continue
        for folder in "${dll_folders[@]}"; do
            found=$(find "$folder" -maxdepth 1 -iname "$name" -print -quit 2> /dev/null || true)
            if [ -n "$found" ]; then
                cp "$found" "$deploy/$name"
                pending+=("$deploy/$name")
                break
            fi
        done
    done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
# Debug information stays in the build: the compiler's DLLs come with theirs, the program keeps its symbols.
for file in "$deploy/vyn-core.exe" "$deploy"/libstdc++-6.dll "$deploy"/libgcc_s_seh-1.dll "$deploy"/libwinpthread-1.dll; do
    [ -f "$file" ] && x86_64-w64-mingw32-strip --strip-unneeded "$file"
done
echo "Deployed to $deploy: $(find "$deploy" -type f | wc -l) files, $(du -sh "$deploy" | cut -f1)"
