#!/usr/bin/env bash
# What only Windows runs, checked here, on the sanitizer build of build/ci (scripts/test.sh builds it first):
#   - every PowerShell script the program hands to powershell.exe, in each variant, parsed with the
#     PowerShell grammar and held to what Windows PowerShell 5.1 runs (no PowerShell 7 operator or block, no
#     .NET type or static member outside tests/powershell/dotnet_allowed.txt, no command or parameter outside
#     tests/powershell/commands_allowed.txt, no automatic variable or .NET overload 5.1 lacks, no program's
#     error stream merged outside 'Continue'), every key its reader reads found among the keys it writes,
#     and every property it reads by a written name held to the CIM class it reads (or to
#     tests/powershell/members_allowed.txt);
#   - every source under src/ that reads differently on Windows compiled with MinGW-w64 against the Qt 6
#     headers (scripts/windows_compile_check.sh).
# Each check is also shown to fail on a planted fault. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build/ci
modules=$PWD/build/npm/node_modules

started=$SECONDS
export_folder=$build/powershell-scripts
rm -rf "$export_folder"
"$build/vyn-script-export" "$export_folder"
node tests/powershell/check_scripts.mjs "$modules" "$export_folder"
VYN_NODE_MODULES=$modules VYN_SCRIPT_EXPORT=$export_folder node --test tests/powershell/check_scripts.test.mjs
echo "PowerShell scripts checked in $((SECONDS - started)) s"

started=$SECONDS
bash scripts/windows_compile_check.sh
echo "Windows compile check took $((SECONDS - started)) s"

# Code that breaks only on Windows must fail the compile check, or Q_OS_WIN was never on, or the check passed
# over a source that reads differently on Windows: a Windows-only call that does not exist, in a source and in
# a header of the program a source includes, and, with no Windows mark at all, a POSIX call MinGW lacks and
# two overloads that are one on Windows, where int64_t is long long.
planted=$PWD/build/windows-check-planted
rm -rf "$planted"
mkdir -p "$planted"
printf '#include <QtGlobal>\n#ifdef Q_OS_WIN\n#include <windows.h>\nvoid planted() { NoSuchWindowsCall(GetCurrentThread()); }\n#endif\n' > "$planted/planted.cpp"
printf '#pragma once\n#include <QtGlobal>\n#if defined(Q_OS_WIN)\ninline void plantedInHeader() { NoSuchHeaderCall(); }\n' \
    > "$planted/planted_windows.h"
printf '#endif\n' >> "$planted/planted_windows.h"
printf '#include "planted_windows.h"\nvoid plantedUser() {}\n' > "$planted/planted_header.cpp"
printf '#include <QString>\nvoid plantedPosix() { setenv("VYN", "1", 1); }\n' > "$planted/planted_posix.cpp"
printf '#include <cstdint>\nvoid plantedOverload(std::int64_t) {}\nvoid plantedOverload(long long) {}\n' \
    > "$planted/planted_overload.cpp"
if VYN_WINDOWS_CHECK_DIR=$planted/check bash scripts/windows_compile_check.sh "$planted"/planted*.cpp \
    > "$planted/log" 2>&1; then
    echo "the Windows compile check passed a planted Windows-only error" >&2
    exit 1
fi
# GCC quotes names with typographic quotes.
sed "s/[‘’]/'/g" "$planted/log" > "$planted/log.ascii"
for fault in NoSuchWindowsCall NoSuchHeaderCall "'setenv' was not declared" "redefinition of 'void plantedOverload"; do
    grep -q "$fault" "$planted/log.ascii" || { cat "$planted/log" >&2; echo "no such error: $fault" >&2; exit 1; }
done
echo "Windows compile check fails on each planted Windows-only error, as it must"
