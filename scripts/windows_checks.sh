#!/usr/bin/env bash
# What only Windows runs, checked here, on the sanitizer build of build/ci (scripts/test.sh builds it first):
#   - every PowerShell script the program hands to powershell.exe, in each variant, parsed with the
#     PowerShell grammar and held to what Windows PowerShell 5.1 runs (no PowerShell 7 operator or block, no
#     .NET type or static member outside tests/powershell/dotnet_allowed.txt, no command or parameter outside
#     tests/powershell/commands_allowed.txt, no automatic variable or .NET overload 5.1 lacks, no program's
#     error stream merged outside 'Continue'), every key its reader reads found among the keys it writes,
#     and every property it reads by a written name held to the CIM class it reads (or to
#     tests/powershell/members_allowed.txt).
# The checker is also shown to fail on planted faults. Exits non-zero when anything fails. (The Windows code
# itself is compiled by the Windows build, scripts/windows_build.sh, and run under Wine.)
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

