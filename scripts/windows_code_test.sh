#!/usr/bin/env bash
# Runs the test program of the Windows-only code (tests/windows/windows_program_test.cpp) under Wine, from the
# build of scripts/windows_build.sh (build/windows), in a private Wine prefix inside that build folder. The
# program runs from "C:\Programas [teste]\Ação VYN\" beside a copy of the deployed DLLs; the PowerShell
# stand-in built for Windows stands at the prefix's %SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe
# and copies of the argument recorder stand for rundll32.exe, curl.exe and explorer.exe under a %SystemRoot% of
# the program's own. Beside it, tests/windows/https_release_server.py serves the updater's and the picture
# cache's HTTPS on 127.0.0.1 from the folder "servidor https" with certificates of throw-away authorities, and
# screens are built on Qt's minimal platform. After it, the installer build's own tooling: a Windows program
# that does not end is ended and reported by run_windows_program (scripts/wine_setup.sh), and the compiler's
# sign tool (vyn-sign-request.exe) gets a program signed by osslsigncode here, or the signer's failure. Exits
# non-zero when a check fails; what Wine cannot do is printed as "WINE CANNOT: ...".
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows
deploy=$build/deploy
for file in "$build/windows_program_test.exe" "$build/vyn-powershell.exe" "$build/vyn-argument-recorder.exe" \
    "$build/vyn-close-window.exe" "$build/vyn-sign-request.exe" "$deploy/Qt6Core.dll"; do
    if [ ! -f "$file" ]; then
        echo "windows_code_test.sh: $file is missing: run scripts/windows_build.sh first" >&2
        exit 1
    fi
done

bash scripts/deps.sh osslsigncode openssl
source scripts/wine_setup.sh
use_wine "$build/wine-code-prefix"
unset DISPLAY WAYLAND_DISPLAY
https_server=
tools_work=$(mktemp -d)
cleanup() {
    rm -rf "$tools_work"
    if [ -n "$https_server" ]; then
        kill "$https_server" 2> /dev/null || true
        wait "$https_server" 2> /dev/null || true
    fi
    "$server" -k 2> /dev/null || true
}
trap cleanup EXIT

if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
    mkdir -p "$WINEPREFIX"
    "$loader" wineboot --init > /dev/null 2>&1 || true
    "$server" -w
fi
system32=$WINEPREFIX/drive_c/windows/system32
if [ ! -d "$system32" ]; then
    echo "windows_code_test.sh: the Wine prefix at $WINEPREFIX was not made" >&2
    exit 1
fi

# The DLLs a program imports, found in the deploy folder, Qt's, the toolchain's and mingw-w64's.
source scripts/windows_kit.sh
windows_kit
qt=$(sed -n 's/^VYN_WINDOWS_QT:[A-Z]*=//p' "$build/CMakeCache.txt")
windows_dll_folders() { printf '%s\n' "$deploy" "$qt/bin" "$toolchain/x86_64-w64-mingw32/bin" /usr/x86_64-w64-mingw32/lib; }

# PowerShell: the stand-in with the DLLs it loads.
powershell=$system32/WindowsPowerShell/v1.0
mkdir -p "$powershell"
cp "$build/vyn-powershell.exe" "$powershell/powershell.exe"
copy_imports "$powershell/powershell.exe" "$powershell"

# The program's folder: the deployed DLLs, the test program and a %SystemRoot% of recorders.
folder_name='Programas [teste]/Ação VYN'
folder=$WINEPREFIX/drive_c/$folder_name
rm -rf "$WINEPREFIX/drive_c/Programas [teste]"
mkdir -p "$folder"
cp -r "$deploy"/. "$folder/"
rm -f "$folder/vyn-core.exe"
cp "$build/windows_program_test.exe" "$folder/"
copy_imports "$folder/windows_program_test.exe" "$folder"
mkdir -p "$folder/platforms"
cp "$qt/plugins/platforms/qminimal.dll" "$folder/platforms/"
copy_imports "$folder/platforms/qminimal.dll" "$folder"
# The installer the HTTPS server hands out: it records the arguments it is started with.
cp "$build/vyn-argument-recorder.exe" "$folder/"
tools="$folder/raiz das ferramentas"
mkdir -p "$tools/System32"
for tool in System32/rundll32.exe System32/curl.exe explorer.exe; do
    cp "$build/vyn-argument-recorder.exe" "$tools/$tool"
done

# The store pages the readers read and the pictures the program decodes, where the checks find them.
VYN_STORE_PAGES=$(windows_path "$root/tests/fixtures/store")
VYN_PICTURE_SAMPLES=$(windows_path "$root/tests/fixtures/pictures")
export VYN_STORE_PAGES VYN_PICTURE_SAMPLES

# The loopback HTTPS servers: the program finds their ports and the test authority's certificate in their
# folder.
https="$folder/servidor https"
mkdir -p "$https/site"
python3 tests/windows/https_release_server.py --site "$https/site" --authority "$https/authority.crt" \
    --ports "$https/ports.json" --log "$https/requests.jsonl" &
https_server=$!
for _ in $(seq 300); do
    [ -f "$https/ports.json" ] && break
    if ! kill -0 "$https_server" 2> /dev/null; then
        echo "windows_code_test.sh: the HTTPS server did not start" >&2
        exit 1
    fi
    sleep 0.1
done
if [ ! -f "$https/ports.json" ]; then
    echo "windows_code_test.sh: the HTTPS server gave no ports within 30 s" >&2
    exit 1
fi

status=0
timeout 110 "$loader" "C:\\${folder_name//\//\\}\\windows_program_test.exe" || status=$?
if [ "$status" -eq 124 ]; then
    echo "windows_code_test.sh: the test program did not end within 110 s" >&2
fi

# The installer build's tooling.
tools_failed() {
    echo "windows_code_test.sh: $*" >&2
    status=1
}
# A program that does not end: ended after its limit, with what it wrote, and 124.
hung_status=0
run_windows_program 3 "$tools_work/hung.out" "" "$(windows_path "$build/vyn-close-window.exe")" \
    "Janela que nunca abre" 600 2> "$tools_work/hung.err" || hung_status=$?
if [ "$hung_status" -eq 124 ] && grep -q '^vyn-close-window.exe had not ended after 3 s' "$tools_work/hung.err"; then
    echo "run_windows_program: a program that does not end is ended after its limit and reported"
else
    tools_failed "run_windows_program gave $hung_status for a program that does not end: $(cat "$tools_work/hung.err")"
fi
# The compiler's sign tool: a program handed over and back signed; the signer's failure, and no signer at all,
# leave it as it was.
source scripts/windows_signing.sh
VYN_SIGN_PASSWORD=$(openssl rand -hex 16)
VYN_SIGN_PFX=$tools_work/signing.pfx
make_throwaway_certificate "$tools_work" "$VYN_SIGN_PASSWORD"
requests=$tools_work/requests
mkdir -p "$requests"
signed_file=$WINEPREFIX/drive_c/assinar.exe
sign_request() {
    cp "$build/vyn-close-window.exe" "$signed_file"
    "$loader" "$(windows_path "$build/vyn-sign-request.exe")" "$(windows_path "$requests")" 'C:\assinar.exe' "$1" \
        > /dev/null 2> "$tools_work/request.err"
}
# refused LIMIT TEXT: the request fails within LIMIT s, saying TEXT, and leaves the program as it was.
refused() {
    ! sign_request "$1" && grep -q "$2" "$tools_work/request.err" && cmp -s "$build/vyn-close-window.exe" "$signed_file"
}
stop_signer() {
    kill "$signer"
    wait "$signer" 2> /dev/null || true
}
serve_sign_requests "$requests" &
signer=$!
if sign_request 120 && osslsigncode verify -CAfile "$tools_work/certificate.pem" -in "$signed_file" > /dev/null 2>&1
then
    echo "vyn-sign-request: the program came back signed, and verifies against the certificate"
else
    tools_failed "vyn-sign-request did not bring the program back signed: $(cat "$tools_work/request.err")"
fi
stop_signer
VYN_SIGN_PASSWORD=wrong
serve_sign_requests "$requests" &
signer=$!
if refused 120 'the signer failed'; then
    echo "vyn-sign-request: a signer that fails is reported, the program left as it was"
else
    tools_failed "vyn-sign-request did not report the signer's failure: $(cat "$tools_work/request.err")"
fi
stop_signer
if refused 2 'no answer'; then
    echo "vyn-sign-request: no signer, no answer within its limit, the program left as it was"
else
    tools_failed "vyn-sign-request without a signer: $(cat "$tools_work/request.err")"
fi
exit "$status"
