#!/usr/bin/env bash
# Compiles the program's sources as Windows sees them: MinGW-w64 in syntax-only mode against Debian's Qt 6
# headers, for Windows 10 with the wide-character API, so that code under Q_OS_WIN/_WIN32 that does not
# compile shows here. Exits non-zero when a file fails and names each failing file.
#
# Arguments: the files to compile (every .cpp under src/ when none is given). VYN_WINDOWS_CHECK_JOBS sets how
# many compile at once (the number of processors by default), VYN_WINDOWS_CHECK_DIR where its files go
# (build/windows-check by default; emptied first).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh g++-mingw-w64-x86-64-posix

compiler=x86_64-w64-mingw32-g++-posix
build=${VYN_WINDOWS_CHECK_DIR:-$PWD/build/windows-check}
rm -rf "$build"
mkdir -p "$build/include" "$build/include-arch" "$build/moc" "$build/logs"

# The libraries' headers are system headers (their warnings are theirs); the program's own code is held to
# -Werror as in every other build. Only the libraries' own folders go on the search path: /usr/include as a whole would hand MinGW the
# Linux C library's headers.
qt=/usr/include/x86_64-linux-gnu/qt6
ln -s /usr/include/qcoro6 "$build/include/qcoro6"
ln -s /usr/include/tao "$build/include/tao"
ln -s /usr/include/openssl "$build/include/openssl"
ln -s /usr/include/x86_64-linux-gnu/openssl "$build/include-arch/openssl"

if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(find src -name '*.cpp' | sort)
fi

# A source that includes its own moc output gets it from Debian's moc.
moc=/usr/lib/qt6/libexec/moc
for file in "${files[@]}"; do
    while read -r generated; do
        "$moc" -o "$build/moc/$generated" "$file"
    done < <(sed -n 's/^#include "\([^"/]*\.moc\)"$/\1/p' "$file")
done

flags=(-fsyntax-only -std=c++20 -fcoroutines -Wall -Wextra -Werror
    -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE
    -DQT_NO_KEYWORDS -DQT_USE_QSTRINGBUILDER '-DVYN_VERSION="0"'
    -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_NETWORK_LIB -DQT_SVG_LIB -DQT_CONCURRENT_LIB
    -Isrc -I"$build/moc" -isystem "$build/include" -isystem "$build/include-arch"
    -isystem "$build/include/qcoro6" -isystem "$build/include/qcoro6/qcoro" -isystem "$qt")
for module in "$qt"/Qt*; do
    flags+=(-isystem "$module")
done

# The Linux headers of Qt tell the platform from the compiler's own macros; a MinGW compile must come out as
# Windows, or every Q_OS_WIN branch would be skipped without a word.
probe=$(printf '#include <QtCore/qsystemdetection.h>\n#if !defined(Q_OS_WIN) || defined(Q_OS_LINUX)\n#error not Windows\n#endif\n' |
    "$compiler" "${flags[@]}" -x c++ - 2>&1) || {
    echo "MinGW-w64 with these Qt headers does not compile as Windows: $probe" >&2
    exit 1
}

export compiler build
printf '%s\n' "${flags[@]}" > "$build/flags"
compile_one() {
    local log
    log="$build/logs/$(echo "$1" | tr '/' '_').log"
    mapfile -t compile_flags < "$build/flags"
    if ! "$compiler" "${compile_flags[@]}" "$1" > "$log" 2>&1; then
        echo "FAILED $1"
        cat "$log"
        return 1
    fi
}
export -f compile_one

jobs=${VYN_WINDOWS_CHECK_JOBS:-$(nproc)}
status=0
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} bash -c 'compile_one "$1"' _ {} || status=$?
if [ "$status" -ne 0 ]; then
    echo "Windows compile check: ${#files[@]} files, failed" >&2
    exit 1
fi
echo "Windows compile check: ${#files[@]} files compile"
