# Sourced by the scripts that build or run the Windows program. windows_kit finds the Windows toolchain and Qt:
#   $toolchain  the LLVM MinGW-w64 toolchain (bin/x86_64-w64-mingw32-clang++, and x86_64-w64-mingw32/bin with
#               libc++.dll and libunwind.dll): VYN_WINDOWS_TOOLCHAIN, else the kit's toolchain/;
#   $qt, $host  with its argument "qt": the Qt 6 for Windows (lib/cmake/Qt6) and Qt's tools for this machine
#               (QT_HOST_PATH, else the kit's host/).
# The kit is VYN_WINDOWS_SDK, else ../shared/windows-sdk-llvm beside the project: a folder holding qt/, host/ and
# toolchain/, or Qt's own prefix (the llvm-mingw kit of Qt's installer) with VYN_WINDOWS_TOOLCHAIN and
# QT_HOST_PATH naming the rest.
# windows_imports FILE prints the DLLs a Windows program or DLL imports; windows_dll_folders the folders its
# DLLs come from (Qt's, the toolchain's runtime, mingw-w64's).
windows_kit_fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}
windows_kit() {
    local root sdk
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    sdk=${VYN_WINDOWS_SDK:-$root/../shared/windows-sdk-llvm}
    [ -d "$sdk" ] || windows_kit_fail "no Windows kit at $sdk (set VYN_WINDOWS_SDK)"
    sdk=$(cd "$sdk" && pwd)
    toolchain=${VYN_WINDOWS_TOOLCHAIN:-$sdk/toolchain}
    [ -x "$toolchain/bin/x86_64-w64-mingw32-clang++" ] ||
        windows_kit_fail "no LLVM MinGW-w64 toolchain at $toolchain (set VYN_WINDOWS_TOOLCHAIN)"
    toolchain=$(cd "$toolchain" && pwd)
    [ "${1:-}" = qt ] || return 0
    if [ -d "$sdk/qt/lib/cmake/Qt6" ]; then
        qt=$sdk/qt
    elif [ -d "$sdk/lib/cmake/Qt6" ]; then
        qt=$sdk
    else
        windows_kit_fail "$sdk holds no Qt 6 for Windows (lib/cmake/Qt6)"
    fi
    host=${QT_HOST_PATH:-$sdk/host}
    [ -d "$host" ] || windows_kit_fail "Qt's host tools are missing at $host (set QT_HOST_PATH)"
    host=$(cd "$host" && pwd)
}
windows_imports() {
    "$toolchain/bin/x86_64-w64-mingw32-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr -d '\r'
}
windows_dll_folders() {
    printf '%s\n' "$qt/bin" "$toolchain/x86_64-w64-mingw32/bin" "${VYN_MINGW_SYSROOT:-/usr/x86_64-w64-mingw32}/lib"
}
# copy_imports FILE FOLDER: copies into FOLDER every DLL that FILE imports, and theirs, found in the folders of
# windows_dll_folders; Windows' own DLLs are found in none of them and stay out.
copy_imports() {
    local file=$1 folder=$2 name source found
    while IFS= read -r name; do
        [ -e "$folder/$name" ] && continue
        while IFS= read -r source; do
            found=$(find "$source" -maxdepth 1 -iname "$name" -print -quit 2> /dev/null || true)
            if [ -n "$found" ]; then
                cp "$found" "$folder/$name"
                copy_imports "$folder/$name" "$folder"
                break
            fi
        done < <(windows_dll_folders)
    done < <(windows_imports "$file")
}
