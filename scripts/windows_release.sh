#!/usr/bin/env bash
# Builds the Windows installer from the folder scripts/windows_build.sh lays out (build/windows/deploy):
# build/windows/release/VYN-Core-Setup.exe and VYN-Core-Setup.exe.sha256 (one line "<sha256>  VYN-Core-Setup.exe",
# as the updater's checksum reader takes it). Inno Setup 6's compiler (npm's innosetup, installed into build/npm
# by scripts/deps.sh) runs under Wine's 32-bit side (scripts/wine_setup.sh) on scripts/windows_installer.iss.
#
# What the installer is made of comes from the program it packs, and is checked before anything runs, each
# missing piece named: deploy/vyn-core.exe, whose version information gives the installer's version and whose
# icon becomes Setup's (scripts/windows_program_resources.py reads both). VYN_RELEASE_VERSION, when set, is
# the version the program must have. With --check the script only checks that and says what it found.
#
# Signing: with VYN_SIGN_PFX naming a code-signing certificate's PFX file and VYN_SIGN_PASSWORD holding its
# password, vyn-core.exe (in the installer's copy of the folder), Setup's uninstaller and the installer are signed
# with osslsigncode, SHA-256, and timestamped when VYN_SIGN_TIMESTAMP_URL names an RFC 3161 timestamp server.
# The compiler signs the uninstaller and Setup through its sign tool, the build's vyn-sign-request.exe
# (tools/sign_request), which hands each file to osslsigncode here. The password reaches osslsigncode through a
# pipe, never on a command line, in a file or in a Windows program's environment; neither the certificate nor
# its password is printed or copied into the build folder. Without a certificate the files stay unsigned and
# the script says so in one line.
#
# VYN_WINDOWS_BUILD names another build folder (as for scripts/windows_build.sh), holding deploy/ (and
# vyn-sign-request.exe to sign); VYN_RELEASE_WINEPREFIX the Wine prefix the compiler runs in (default:
# inno-prefix in the build folder, made once).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
check_only=false
[ "${1:-}" = "--check" ] && check_only=true
build=${VYN_WINDOWS_BUILD:-$root/build/windows}
deploy=$build/deploy
release=$build/release
program=$deploy/vyn-core.exe
missing() {
    echo "windows_release.sh: $*" >&2
    exit 1
}
[ -f "$program" ] || missing "$program is missing: run scripts/windows_build.sh first"
version=$(python3 scripts/windows_program_resources.py version "$program") ||
    missing "the version of $program cannot be read"
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || missing "$program has the version \"$version\", not major.minor.patch"
[ -z "${VYN_RELEASE_VERSION:-}" ] || [ "$VYN_RELEASE_VERSION" = "$version" ] ||
    missing "$program is version $version, not $VYN_RELEASE_VERSION"
signing=false
if [ -n "${VYN_SIGN_PFX:-}" ] || [ -n "${VYN_SIGN_PASSWORD:-}" ]; then
    if [ -z "${VYN_SIGN_PFX:-}" ] || [ -z "${VYN_SIGN_PASSWORD+set}" ] || [ ! -f "${VYN_SIGN_PFX:-}" ]; then
        missing "signing needs VYN_SIGN_PFX naming a PFX file and VYN_SIGN_PASSWORD"
    fi
    [ -f "$build/vyn-sign-request.exe" ] ||
        missing "$build/vyn-sign-request.exe, the compiler's sign tool, is missing: run scripts/windows_build.sh"
    signing=true
fi
# No Windows program sees the password: Wine hands its environment to every program it starts.
export -n VYN_SIGN_PASSWORD 2> /dev/null || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
icon_sizes=$(python3 scripts/windows_program_resources.py icon "$program" "$work/vyn_core.ico") ||
    missing "the icon of $program cannot be read"
if $check_only; then
    echo "Release of VYN Core $version from $deploy: $(find "$deploy" -type f | wc -l) files, vyn-core.exe's" \
        "icon in sizes $icon_sizes$($signing && echo ", signed through $build/vyn-sign-request.exe")"
    exit 0
fi

bash scripts/deps.sh osslsigncode
source scripts/wine_setup.sh
inno=$root/build/npm/node_modules/innosetup/bin
[ -f "$inno/ISCC.exe" ] || bash scripts/deps.sh
use_wine32 "${VYN_RELEASE_WINEPREFIX:-$build/inno-prefix}" || exit 1
make_wine_prefix
signer_pid=
trap '"$server" -k 2> /dev/null || true; [ -z "$signer_pid" ] || kill "$signer_pid" 2> /dev/null; rm -rf "$work"' EXIT

source scripts/windows_signing.sh

started=$SECONDS
rm -rf "$release"
mkdir -p "$release/files"
cp -r "$deploy/." "$release/files/"
signed_options=()
if $signing; then
    sign "$release/files/vyn-core.exe"
    mkdir -p "$work/requests"
    serve_sign_requests "$work/requests" &
    signer_pid=$!
    sign_tool=$(windows_path "$build/vyn-sign-request.exe")
    signed_options=(/DVynSigned "/Svynsign=\$q$sign_tool\$q \$q$(windows_path "$work/requests")\$q \$f")
fi
installer=$release/VYN-Core-Setup.exe
compile_status=0
run_windows_program 1200 "$work/iscc.out" "" "$(windows_path "$inno/ISCC.exe")" /Q "/DVynVersion=$version" \
    "/DVynFiles=$(windows_path "$release/files")" "/DVynIcon=$(windows_path "$work/vyn_core.ico")" \
    "/DVynOutput=$(windows_path "$release")" "${signed_options[@]}" \
    "$(windows_path "$root/scripts/windows_installer.iss")" || compile_status=$?
tr -d '\r' < "$work/iscc.out"
[ "$compile_status" -eq 0 ] || missing "Inno Setup's compiler failed ($compile_status)"
[ -f "$installer" ] || missing "Inno Setup made no $installer"
if $signing; then
    kill "$signer_pid" 2> /dev/null || true
    wait "$signer_pid" 2> /dev/null || true
    signer_pid=
    signed_by_compiler=$(wc -l < "$work/requests/signed" 2> /dev/null || echo 0)
    # The compiler signs its uninstaller and then Setup itself.
    [ "$signed_by_compiler" -ge 2 ] ||
        missing "the compiler had $signed_by_compiler files signed, not Setup and its uninstaller"
    echo "Signed vyn-core.exe, and through the compiler's sign tool Setup's uninstaller and the installer" \
        "($signed_by_compiler files), with SHA-256"
else
    echo "Unsigned: no code-signing certificate given (VYN_SIGN_PFX, VYN_SIGN_PASSWORD)"
fi
(cd "$release" && sha256sum VYN-Core-Setup.exe > VYN-Core-Setup.exe.sha256)
echo "Installer of VYN Core $version in $((SECONDS - started)) s: $installer," \
    "$(du -h "$installer" | cut -f1) ($(stat -c %s "$installer") bytes)"
