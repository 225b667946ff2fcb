#!/usr/bin/env bash
# Tries the Windows installer under Wine as the updater and a user meet it, on a prefix that reports Windows 10,
# with the 32-bit Wine that Setup needs (scripts/wine_setup.sh), on a virtual X screen:
#   0. on every machine, before anything is installed: the next patch release laid out in build/windows-next
#      from the Windows build's next/vyn-core.exe, and what the release script takes from both folders
#      (scripts/windows_release.sh --check); then, where this kernel runs 32-bit programs:
#   1. the installers: this build's (scripts/windows_release.sh), signed with a throwaway self-signed
#      code-signing certificate made here, outside the build folder; and an unsigned one of the next patch
#      version;
#   2. the signature: `osslsigncode verify` accepts the signed installer against that certificate and refuses
#      it without it and a copy with one byte changed; the updater's checksum reader takes the .sha256 file for
#      the installer and refuses it for the changed copy;
#   3. the install with exactly the updater's five arguments, read from the program's own list
#      (vyn-release-check installer-arguments): exit code 0, every file of the installer's folder in
#      "C:\Program Files\VYN Core" byte for byte, the Start-menu shortcut, the uninstall entry with the version,
#      publisher and icon; the installed vyn-core.exe and uninstaller signed; the program not started, as
#      none ran before the install;
#   4. the installed program: its first frame and hardware scan, its version, and its icon, version
#      information and manifest as Windows reads them from the installed file (vyn-release-check program);
#   5. the update over the running program: the newer installer, started with the five arguments while the
#      installed program runs, waits for it; the test closes the program's window 2 s after Setup began to
#      wait: exit code 0, the new version's files, the new DisplayVersion, the new version started again;
#   6. a program that does not end: the older installer started while the program keeps running fails after
#      its wait with its message and a non-zero exit code, the installed version whole;
#   7. the updater's own download (in "%LOCALAPPDATA%\VYN Core\updates\<version>"), started after the
#      program has already ended: the program is started again all the same;
#   8. the silent uninstall: no program file, shortcut or uninstall entry left, the user's reports and the
#      technician's identity file kept.
# Setup's own log (/LOG) is kept for each of its runs, to see its wait. A Windows program that does not
# end is a failure, shown with what it last wrote. Each step's time is printed; what Wine cannot show is
# printed as "NOT SHOWN UNDER WINE: ...". Exits non-zero when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows
next=$root/build/windows-next
for needed in deploy/vyn-core.exe vyn-release-check.exe vyn-close-window.exe vyn-wait-for-program.exe \
    vyn-powershell.exe; do
    if [ ! -f "$build/$needed" ]; then
        echo "windows_release_test.sh: $build/$needed is missing: run scripts/windows_build.sh first" >&2
        exit 1
    fi
done
if [ ! -f "$build/next/vyn-core.exe" ]; then
    echo "windows_release_test.sh: $build/next/vyn-core.exe is missing: run scripts/windows_build.sh first" >&2
    exit 1
fi
work=$build/release-trial
rm -rf "$work"
mkdir -p "$work"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
IFS=. read -r major minor patch <<< "$version"
next_version=$major.$minor.$((patch + 1))

# 0. The newer release: the same folder with the program as the next patch release (the Windows build's
# next/vyn-core.exe, whose main and resources alone are its own); what the release script takes from each.
rm -rf "$next"
mkdir -p "$next"
cp -r "$build/deploy" "$next/deploy"
cp "$build/next/vyn-core.exe" "$next/deploy/vyn-core.exe"
source scripts/windows_kit.sh
windows_kit
"$toolchain/bin/x86_64-w64-mingw32-strip" --strip-unneeded "$next/deploy/vyn-core.exe"
VYN_RELEASE_VERSION=$version bash scripts/windows_release.sh --check || exit 1
VYN_WINDOWS_BUILD=$next VYN_RELEASE_VERSION=$next_version bash scripts/windows_release.sh --check || exit 1

export USER="Usuário VYN"
source scripts/wine_setup.sh
wine32_status=0
use_wine32 "$work/prefix" || wine32_status=$?
[ "$wine32_status" -eq 2 ] && exit 0
[ "$wine32_status" -eq 0 ] || exit 1
bash scripts/deps.sh osslsigncode openssl xvfb
secrets=$(mktemp -d)
cleanup() {
    "$server" -k 2> /dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2> /dev/null || true
    [ -n "${next_pid:-}" ] && kill "$next_pid" 2> /dev/null || true
    rm -rf "$secrets"
}
trap cleanup EXIT
status=0
fail() {
    echo "windows_release_test.sh: $*" >&2
    status=1
}
step_started=$SECONDS
step_done() {
    echo "== $1 in $((SECONDS - step_started)) s"
    step_started=$SECONDS
}

start_virtual_screen "$work"
make_wine_prefix
drive=$WINEPREFIX/drive_c
# What 64-bit programs and 32-bit ones (Setup) read as the system's name; Setup also refuses an older one.
windows_name() {
    "$loader" reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' /v ProductName "$@" 2> /dev/null |
        tr -d '\r' | sed -n 's/^ *ProductName *REG_SZ *//p'
}
reported=$(windows_name)
reported32=$(windows_name /reg:32)
echo "The prefix reports \"$reported\" to 64-bit programs and \"$reported32\" to 32-bit ones"
[ "$reported" = "Microsoft Windows 10" ] && [ "$reported32" = "Microsoft Windows 10" ] ||
    fail "the prefix does not report Windows 10"
prepare_program_prefix "$build"
# The checks run beside a copy of the program's DLLs, outside the installed folder.
checker_folder="$drive/vyn-release-check"
mkdir -p "$checker_folder"
cp -r "$build/deploy/." "$checker_folder/"
cp "$build/vyn-release-check.exe" "$checker_folder/"
checker() { "$loader" "C:\\vyn-release-check\\vyn-release-check.exe" "$@" 2> /dev/null | tr -d '\r'; }
step_done "Prefix (Windows 10, 32-bit Setup)"

# 1. The installers.
password=$(openssl rand -hex 16)
source scripts/windows_signing.sh
make_throwaway_certificate "$secrets" "$password"
export VYN_RELEASE_WINEPREFIX=$WINEPREFIX
VYN_RELEASE_VERSION=$version VYN_SIGN_PFX=$secrets/signing.pfx VYN_SIGN_PASSWORD=$password \
    bash scripts/windows_release.sh ||
    fail "the installer of $version was not built"
installer=$build/release/VYN-Core-Setup.exe
grep -rqF "$password" "$build/release" "$build/CMakeCache.txt" 2> /dev/null && fail "the password landed in the build"
find "$build" -name '*.pfx' | grep -q . && fail "a PFX file landed in the build"
step_done "Installer of $version (signed)"
VYN_WINDOWS_BUILD=$next VYN_RELEASE_VERSION=$next_version bash scripts/windows_release.sh || fail "the installer of $next_version was not built"
next_installer=$next/release/VYN-Core-Setup.exe
step_done "Installer of $next_version (unsigned)"
[ "$status" -eq 0 ] || exit 1

# 2. The signature and the checksum file.
changed=$work/VYN-Core-Setup-changed.exe
cp "$installer" "$changed"
size=$(stat -c %s "$changed")
printf '\x5a' | dd of="$changed" bs=1 seek=$((size / 2)) conv=notrunc 2> /dev/null
cmp -s "$installer" "$changed" && fail "the changed copy is not changed"
verify() { osslsigncode verify "$@" > "$work/verify.log" 2>&1; }
signature_status=$status
verify -CAfile "$secrets/certificate.pem" -in "$installer" || fail "the signed installer does not verify"
verify -CAfile "$secrets/certificate.pem" -in "$build/release/files/vyn-core.exe" || fail "vyn-core.exe does not verify"
verify -CAfile /etc/ssl/certs/ca-certificates.crt -in "$installer" && fail "the installer verifies without its certificate"
verify -CAfile "$secrets/certificate.pem" -in "$changed" && fail "a changed copy of the installer verifies"
[ "$status" = "$signature_status" ] &&
    echo "Signature: osslsigncode verify takes the installer and vyn-core.exe against the certificate, refuses" \
        "the installer without it and a copy with one byte changed"
cp "$build/release/VYN-Core-Setup.exe.sha256" "$work/"
checker digest "$(windows_path "$work/VYN-Core-Setup.exe.sha256")" "$(windows_path "$installer")" ||
    fail "the updater's checksum reader refuses the installer"
checker digest "$(windows_path "$work/VYN-Core-Setup.exe.sha256")" "$(windows_path "$changed")" &&
    fail "the updater's checksum reader takes a changed copy"
echo "NOT SHOWN UNDER WINE: Windows' own Authenticode check (Get-AuthenticodeSignature) against a certificate" \
    "that Windows trusts"
step_done "Signature and checksum"

# 3. The install with the updater's five arguments.
mapfile -t arguments < <(checker installer-arguments)
echo "The updater's installer arguments: ${arguments[*]}"
[ "${#arguments[@]}" -eq 5 ] || fail "the program names ${#arguments[@]} installer arguments, not 5"
export VYN_REPORT_STATE=1 VYN_AUTOMATIC_UPDATE_CHECK=0
export VYN_STANDIN_MACHINE
VYN_STANDIN_MACHINE=$(windows_path "$root/tests/fixtures/machines/default")
program_folder="$drive/Program Files/VYN Core"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\{5E2B8C41-7A9D-4F36-B0E3-2C6A1D9F8E57}_is1'
# run_setup INSTALLER LOG: Setup (a Windows path) with the five arguments and its log in LOG; $setup_status is
# its exit code. A Setup that has not ended after 900 s fails with what it last wrote.
run_setup() {
    local started=$SECONDS
    setup_status=0
    run_windows_program 900 "$work/setup.out" "$2" "$1" "${arguments[@]}" "/LOG=$(windows_path "$2")" ||
        setup_status=$?
    [ "$setup_status" -ne 124 ] || fail "Setup did not end"
    echo "  Setup ran $((SECONDS - started)) s, exit code $setup_status"
}
# same_files FOLDER: the installed folder holds FOLDER's files byte for byte, and besides them only Setup's
# uninstaller.
same_files() {
    local expected=$1 file extra
    while IFS= read -r -d '' file; do
        cmp -s "$expected/$file" "$program_folder/$file" || { echo "  differs: $file" >&2; return 1; }
    done < <(cd "$expected" && find . -type f -print0)
    extra=$(cd "$program_folder" && find . -type f | grep -v '^\./unins000\.\(exe\|dat\|msg\)$' |
        while IFS= read -r file; do [ -f "$expected/$file" ] || echo "$file"; done)
    [ -z "$extra" ] || { echo "  not the installer's: $extra" >&2; return 1; }
}
uninstall_value() {
    "$loader" reg query "$uninstall_key" /v "$1" 2> /dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p"
}
# running_version: the version of the vyn-core.exe running from the installed folder, if one runs.
running_version() {
    checker running | grep -F 'C:\Program Files\VYN Core\vyn-core.exe' | sed 's/.* //' | head -n 1
}
# wait_until_running VERSION SECONDS, wait_until_ended SECONDS: each look takes a while of its own under Wine,
# so the time is the clock's.
wait_until_running() {
    local until=$((SECONDS + $2))
    while :; do
        [ "$(running_version)" = "$1" ] && return 0
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 1
    done
}
wait_until_ended() {
    local until=$((SECONDS + $1))
    while :; do
        [ -z "$(running_version)" ] && return 0
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 1
    done
}
close_program() {
    "$loader" "$(windows_path "$build/vyn-close-window.exe")" "VYN Core" 20 > /dev/null 2>&1 || return 1
    wait_until_ended 60
}

run_setup "$(windows_path "$installer")" "$work/install-setup.log"
[ "$setup_status" -eq 0 ] || fail "the install ended with exit code $setup_status"
same_files "$build/release/files" && echo "Install: exit code $setup_status, every file of the installer in" \
    "C:\\Program Files\\VYN Core byte for byte" || fail "the installed folder is not the installer's"
[ -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/VYN Core.lnk" ] || fail "no Start-menu shortcut"
[ "$(uninstall_value DisplayVersion)" = "$version" ] || fail "the uninstall entry's version is not $version"
[ "$(uninstall_value Publisher)" = "VYN Core" ] || fail "the uninstall entry names no publisher"
[[ "$(uninstall_value DisplayIcon)" == *'\VYN Core\vyn-core.exe' ]] || fail "the uninstall entry has no icon"
echo "Uninstall entry: $(uninstall_value DisplayName), $(uninstall_value DisplayVersion)," \
    "$(uninstall_value Publisher), icon $(uninstall_value DisplayIcon)"
verify -CAfile "$secrets/certificate.pem" -in "$program_folder/vyn-core.exe" &&
    verify -CAfile "$secrets/certificate.pem" -in "$program_folder/unins000.exe" &&
    echo "Install: the installed vyn-core.exe and uninstaller (unins000.exe) verify against the certificate" ||
    fail "the installed vyn-core.exe or uninstaller is not signed: $(tail -n 3 "$work/verify.log" | tr '\n' ' ')"
# VYN Core was not running, so the silent install opens nothing.
if wait_until_running "$version" 15; then
    fail "the silent install started VYN Core, which was not running before"
    close_program || true
else
    echo "Install: VYN Core, not running before the silent install, was not started (looked for 15 s)"
fi
step_done "Install"

# 4. The installed program.
: > "$work/start.out"
"$loader" "$(windows_path "$build/vyn-wait-for-program.exe")" 'C:\Program Files\VYN Core\vyn-core.exe' \
    > "$work/start.out" 2> "$work/start.err" &
program_pid=$!
if wait_for_lines "$work/start.out" 180 "vyn-core: version $version" "vyn-core: first-frame" "vyn-core: scan success"; then
    echo "Installed program: version $version, first frame and hardware scan"
else
    fail "the installed program did not reach its first frame and scan"
fi
checker program 'C:\Program Files\VYN Core\vyn-core.exe' "$version" || fail "the installed file's resources"
step_done "Installed program"

# 5. The update over the running program.
setup_log=$work/update-setup.log
(
    run_setup "$(windows_path "$next_installer")" "$setup_log"
    echo "$setup_status" > "$work/update-status"
) &
setup_pid=$!
if wait_for_text "$setup_log" aguardando 300; then
    echo "Update: Setup waits for the running program after $((SECONDS - step_started)) s; its window closes in 2 s"
    sleep 2
    "$loader" "$(windows_path "$build/vyn-close-window.exe")" "VYN Core" 20 > /dev/null 2>&1 ||
        fail "no window of the program to close"
else
    fail "Setup did not wait for the running program"
fi
wait "$setup_pid" || true
setup_status=$(cat "$work/update-status" 2> /dev/null || echo "?")
wait "$program_pid" 2> /dev/null || true
[ "$setup_status" = 0 ] || fail "the update ended with exit code $setup_status"
same_files "$next/release/files" || fail "the update did not install the new version's files"
[ "$(uninstall_value DisplayVersion)" = "$next_version" ] || fail "the uninstall entry's version is not $next_version"
grep -a 'terminou após' "$setup_log" | sed 's/^.*O VYN Core/Update: O VYN Core/' | tr -d '\r' || true
if wait_until_running "$next_version" 120; then
    echo "Update: exit code 0, the files of $next_version, DisplayVersion $(uninstall_value DisplayVersion)," \
        "VYN Core $next_version running"
else
    fail "the new version is not running after the update"
fi
step_done "Update over the running program"

# 6. A program that does not end: the older installer fails after its wait, the installed version whole.
setup_log=$work/refused-setup.log
run_setup "$(windows_path "$installer")" "$setup_log"
message=$(grep -a 'continua aberto' "$setup_log" | tr -d '\r' | sed 's/^[^O]*O VYN Core/O VYN Core/' | head -n 1)
[ "$setup_status" -ne 0 ] || fail "Setup ended with exit code 0 while the program ran"
[ -n "$message" ] || fail "Setup gave no message"
same_files "$next/release/files" || fail "the installed version was changed"
[ "$(uninstall_value DisplayVersion)" = "$next_version" ] || fail "the uninstall entry was changed"
echo "Program that does not end: exit code $setup_status, \"$message\", $next_version whole"
echo "NOT SHOWN UNDER WINE: Setup's message box (the updater's /SUPPRESSMSGBOXES keeps it in Setup's log)"
close_program || fail "the program did not end when its window closed"
step_done "Program that does not end"

# 7. The updater's own download, started after the program has already ended: the updater starts Setup and the
# program ends at once, so Setup may find no program left to wait for; it was running all the same.
updates="$drive/users/$USER/AppData/Local/VYN Core/updates/$next_version"
mkdir -p "$updates"
cp "$next_installer" "$updates/VYN-Core-Setup.exe"
[ -z "$(running_version)" ] || fail "VYN Core still runs before the updater's download starts"
setup_log=$work/updater-setup.log
run_setup "C:\\users\\$USER\\AppData\\Local\\VYN Core\\updates\\$next_version\\VYN-Core-Setup.exe" \
    "$setup_log"
[ "$setup_status" -eq 0 ] || fail "the updater's download ended with exit code $setup_status"
same_files "$next/release/files" || fail "the updater's download did not install its files"
if wait_until_running "$next_version" 120; then
    echo "Updater's download after the program ended: exit code 0, VYN Core $next_version started again"
    close_program || fail "the program the update started did not end when its window closed"
else
    fail "the updater's download did not start the program again"
fi
step_done "Updater's download after the program ended"

# 8. The silent uninstall.
profile="$drive/users/$USER"
mkdir -p "$profile/Documents/VYN Core" "$profile/AppData/Roaming/VYN Core"
printf '%%PDF-1.4\n' > "$profile/Documents/VYN Core/Relatorio-VYN-Core-teste.pdf"
printf '{"businessName":"Oficina Teste"}' > "$profile/AppData/Roaming/VYN Core/technician_identity.json"
uninstall_status=0
run_windows_program 600 "$work/uninstall.out" "" 'C:\Program Files\VYN Core\unins000.exe' /SILENT \
    /SUPPRESSMSGBOXES /NORESTART || uninstall_status=$?
# The uninstaller runs a copy of itself from the temporary folder, which removes the folder last.
for _ in $(seq 1 180); do
    [ -e "$program_folder" ] || break
    sleep 1
done
[ "$uninstall_status" -eq 0 ] || fail "the uninstaller ended with exit code $uninstall_status"
[ -e "$program_folder" ] && fail "the program's folder is still there: $(cd "$program_folder" && find . | head)"
[ -e "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/VYN Core.lnk" ] && fail "the shortcut is still there"
"$loader" reg query "$uninstall_key" > /dev/null 2>&1 && fail "the uninstall entry is still there"
[ -f "$profile/Documents/VYN Core/Relatorio-VYN-Core-teste.pdf" ] || fail "the uninstall removed the user's report"
[ -f "$profile/AppData/Roaming/VYN Core/technician_identity.json" ] || fail "the uninstall removed the identity file"
echo "Uninstall: exit code $uninstall_status, no program file, shortcut or uninstall entry left; the report and" \
    "the technician's identity file kept"
echo "NOT SHOWN UNDER WINE: Windows' Restart Manager (Setup's /CLOSEAPPLICATIONS finds nothing to close under" \
    "Wine), the UAC prompt, and a Program Files the user cannot write to"
step_done "Uninstall"
exit "$status"
