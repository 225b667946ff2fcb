#!/usr/bin/env bash
# Checks a Windows program's folder (build/windows/deploy by default) as Windows loads it: every DLL that one
# of its programs, DLLs or plugins imports is in the folder or is one of Windows' own
# (tests/windows/system_dlls.txt); the runtime is LLVM's (libc++.dll, libunwind.dll), none of GCC's. Names
# what imports libwinpthread-1.dll. Exits non-zero when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
deploy=${1:-build/windows/deploy}
source scripts/windows_kit.sh
windows_kit
system_list=tests/windows/system_dlls.txt
status=0
for needed in libc++.dll libunwind.dll; do
    if [ ! -f "$deploy/$needed" ]; then
        echo "windows_deploy_check.sh: $needed is not in $deploy" >&2
        status=1
    fi
done
for unwanted in libstdc++-6.dll libgcc_s_seh-1.dll; do
    if [ -e "$deploy/$unwanted" ]; then
        echo "windows_deploy_check.sh: $deploy holds GCC's runtime $unwanted" >&2
        status=1
    fi
done
# Windows finds a DLL by its name in any case, in the program's folder (a plugin's too) or its own system folder.
shopt -s nocasematch
declare -A present=() system=()
while IFS= read -r -d '' file; do
    name=$(basename "$file")
    present[${name,,}]=1
done < <(find "$deploy" -maxdepth 1 -type f -iname '*.dll' -print0)
while IFS= read -r name; do
    [ -n "$name" ] && [ "${name:0:1}" != "#" ] && system[${name,,}]=1
done < "$system_list"
pthread_users=()
checked=0
while IFS= read -r -d '' file; do
    checked=$((checked + 1))
    relative=${file#"$deploy"/}
    while IFS= read -r import; do
        lower=${import,,}
        [ "$lower" = libwinpthread-1.dll ] && pthread_users+=("$relative")
        [ -n "${present[$lower]:-}" ] && continue
        [ -n "${system[$lower]:-}" ] && continue
        [[ $lower == api-ms-win-* ]] && continue
        echo "windows_deploy_check.sh: $relative imports $import, neither in the folder nor one of Windows' own" >&2
        status=1
    done < <(windows_imports "$file")
done < <(find "$deploy" -type f \( -iname '*.dll' -o -iname '*.exe' \) -print0)
echo "Deploy check: $checked programs and DLLs, each import in the folder or Windows' own" \
    "$([ "$status" -eq 0 ] && echo "(all found)" || echo "(SOME MISSING)")"
if [ ${#pthread_users[@]} -gt 0 ]; then
    echo "Deploy check: libwinpthread-1.dll is imported by ${pthread_users[*]}"
fi
exit "$status"
