# Sourced by scripts/windows_release.sh (and its check in scripts/windows_code_test.sh): signs Windows programs
# with osslsigncode, SHA-256, with the code-signing certificate of $VYN_SIGN_PFX and its password
# $VYN_SIGN_PASSWORD, timestamped when $VYN_SIGN_TIMESTAMP_URL names an RFC 3161 timestamp server. The password
# reaches osslsigncode through a pipe, never on a command line or in a file.

# sign FILE: signs FILE in place.
sign() {
    local unsigned=$1.unsigned
    local timestamp=()
    [ -n "${VYN_SIGN_TIMESTAMP_URL:-}" ] && timestamp=(-ts "$VYN_SIGN_TIMESTAMP_URL")
    mv "$1" "$unsigned"
    if ! osslsigncode sign -pkcs12 "$VYN_SIGN_PFX" -readpass <(printf '%s' "$VYN_SIGN_PASSWORD") -h sha256 \
        -n "VYN Core" "${timestamp[@]}" -in "$unsigned" -out "$1" > /dev/null; then
        mv "$unsigned" "$1"
        return 1
    fi
    rm -f "$unsigned"
}

# make_throwaway_certificate FOLDER PASSWORD: for the tests, a self-signed code-signing certificate valid for
# two days: FOLDER/certificate.pem, and with its key FOLDER/signing.pfx under PASSWORD.
make_throwaway_certificate() {
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=VYN Core Teste/O=VYN Core/C=BR" \
        -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
        -keyout "$1/key.pem" -out "$1/certificate.pem" 2> /dev/null
    openssl pkcs12 -export -inkey "$1/key.pem" -in "$1/certificate.pem" -out "$1/signing.pfx" -passout "pass:$2"
}

# serve_sign_requests FOLDER: answers the requests of vyn-sign-request.exe (tools/sign_request), the sign tool
# of Inno Setup's compiler under Wine, in FOLDER until it is ended: each request-N.exe announced by
# request-N.ready is signed into request-N.signed, its name added to FOLDER/signed, or answered with
# request-N.failed, osslsigncode's account of the failure.
serve_sign_requests() {
    local ready request
    while :; do
        for ready in "$1"/request-*.ready; do
            [ -f "$ready" ] || continue
            request=${ready%.ready}
            rm -f "$ready"
            if sign "$request.exe" 2> "$request.log"; then
                mv "$request.exe" "$request.signed"
                basename "$request" >> "$1/signed"
            else
                mv "$request.log" "$request.failed"
            fi
        done
        sleep 0.2
    done
}
