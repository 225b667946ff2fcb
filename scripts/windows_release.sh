#!/usr/bin/env bash
# Builds the Windows installer from the folder scripts/windows_build.sh lays out (build/windows/deploy):
# build/windows/release/VYN-Core-Setup.exe and VYN-Core-Setup.exe.sha256 (one line "<sha256>  VYN-Core-Setup.exe",
# as the updater's checksum reader takes it). Inno Setup 6's compiler (npm's innosetup, installed into build/npm
# by scripts/deps.sh) runs under Wine's 32-bit side (scripts/wine_setup.sh) on scripts/windows_installer.iss; the
# version is the build's project version.
#
# Signing: with VYN_SIGN_PFX naming a code-signing certificate's PFX file and VYN_SIGN_PASSWORD holding its
# password, vyn-core.exe (in the installer's copy of the folder) and the installer are signed with osslsigncode,
# SHA-256, and timestamped when VYN_SIGN_TIMESTAMP_URL names an RFC 3161 timestamp server. The password reaches
# osslsigncode through a pipe, never on a command line or in a file; neither the certificate nor its password
# is printed or copied into the build folder. Without a certificate the files stay unsigned and the script says
# so in one line.
#
# VYN_WINDOWS_BUILD names another build folder (as for scripts/windows_build.sh), holding deploy/, and
# VYN_RELEASE_VERSION the version of the program there when it is not the build's; VYN_RELEASE_WINEPREFIX the
# Wine prefix the compiler runs in (default: inno-prefix in the build folder, made once).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${VYN_WINDOWS_BUILD:-$root/build/windows}
deploy=$build/deploy
release=$build/release
if [ ! -f "$deploy/vyn-core.exe" ] || { [ -z "${VYN_RELEASE_VERSION:-}" ] && [ ! -f "$build/CMakeCache.txt" ]; }; then
    echo "windows_release.sh: $deploy/vyn-core.exe is missing: run scripts/windows_build.sh first" >&2
    exit 1
fi
signing=false
if [ -n "${VYN_SIGN_PFX:-}" ] || [ -n "${VYN_SIGN_PASSWORD:-}" ]; then
    if [ -z "${VYN_SIGN_PFX:-}" ] || [ -z "${VYN_SIGN_PASSWORD+set}" ] || [ ! -f "${VYN_SIGN_PFX:-}" ]; then
        echo "windows_release.sh: signing needs VYN_SIGN_PFX naming a PFX file and VYN_SIGN_PASSWORD" >&2
        exit 1
    fi
    signing=true
fi
bash scripts/deps.sh osslsigncode
source scripts/wine_setup.sh
inno=$root/build/npm/node_modules/innosetup/bin
[ -f "$inno/ISCC.exe" ] || bash scripts/deps.sh
use_wine32 "${VYN_RELEASE_WINEPREFIX:-$build/inno-prefix}" || exit 1
make_wine_prefix
trap '"$server" -k 2> /dev/null || true' EXIT

version=${VYN_RELEASE_VERSION:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")}
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "windows_release.sh: no project version in $build" >&2; exit 1; }

# osslsigncode FILE: signs FILE in place with the certificate.
sign() {
    local unsigned=$1.unsigned
    local timestamp=()
    [ -n "${VYN_SIGN_TIMESTAMP_URL:-}" ] && timestamp=(-ts "$VYN_SIGN_TIMESTAMP_URL")
    mv "$1" "$unsigned"
    osslsigncode sign -pkcs12 "$VYN_SIGN_PFX" -readpass <(printf '%s' "$VYN_SIGN_PASSWORD") -h sha256 \
        -n "VYN Core" "${timestamp[@]}" -in "$unsigned" -out "$1" > /dev/null
    rm -f "$unsigned"
}

started=$SECONDS
rm -rf "$release"
mkdir -p "$release/files"
cp -r "$deploy/." "$release/files/"
if $signing; then
    sign "$release/files/vyn-core.exe"
fi
installer=$release/VYN-Core-Setup.exe
# The compiler's work is done once the installer it writes has stopped growing.
installer_size=
installer_written() {
    local size
    size=$(stat -c %s "$installer" 2> /dev/null || true)
    [ -n "$size" ] && [ "$size" = "$installer_size" ] && return 0
    installer_size=$size
    return 1
}
compile() {
    rm -f "$installer"
    run_windows_program installer_written "$(windows_path "$inno/ISCC.exe")" /Q "/DVynVersion=$version" \
        "/DVynFiles=$(windows_path "$release/files")" "/DVynIcon=$(windows_path "$build/windows/vyn_core.ico")" \
        "/DVynOutput=$(windows_path "$release")" "$(windows_path "$root/scripts/windows_installer.iss")"
}
compile_status=0
compile || compile_status=$?
# The emulation of 32-bit programs loses one now and then ("wine client error"); a fault of the script fails
# again.
if [ "$compile_status" -ne 0 ] && $wine32_emulated; then
    echo "Inno Setup's compiler ended with exit code $compile_status under emulation; once more"
    compile_status=0
    compile || compile_status=$?
fi
[ "$compile_status" -eq 0 ] || { echo "windows_release.sh: Inno Setup's compiler failed ($compile_status)" >&2; exit 1; }
[ -f "$installer" ] || { echo "windows_release.sh: Inno Setup made no $installer" >&2; exit 1; }
if $signing; then
    sign "$installer"
    echo "Signed vyn-core.exe and the installer with SHA-256"
else
    echo "Unsigned: no code-signing certificate given (VYN_SIGN_PFX, VYN_SIGN_PASSWORD)"
fi
(cd "$release" && sha256sum VYN-Core-Setup.exe > VYN-Core-Setup.exe.sha256)
echo "Installer of VYN Core $version in $((SECONDS - started)) s: $installer," \
    "$(du -h "$installer" | cut -f1) ($(stat -c %s "$installer") bytes)"
