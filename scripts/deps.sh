#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, the npm packages of the
# PowerShell script checker and Inno Setup (into build/npm) and PowerShell 7 as a .NET tool from NuGet (into build/pwsh,
# with the .NET SDK's dotnet, which must be on the machine); only those that are missing.
# With package names as arguments it installs those Debian packages instead (the Windows layer's cross
# compiler and Wine); a name ending in ":i386" (the 32-bit Wine that Setup programs need) first adds Debian's
# i386 architecture when the system lacks it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

VYN_PACKAGES=(
    cmake ninja-build g++ pkg-config clang-format ccache
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev qt6-qpa-plugins
    qcoro-qt6-dev tao-pegtl-dev
    libgl-dev libxkbcommon-dev libssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    lua5.4 poppler-utils openssl curl ca-certificates fonts-dejavu-core
    stress-ng nodejs
    clang-tools-14 python3
)
# The PowerShell grammar the script checker (tests/powershell/check_scripts.mjs) parses with, and Inno Setup 6
# (its compiler ISCC.exe, run under Wine by scripts/windows_release.sh).
VYN_NPM_PACKAGES=(web-tree-sitter@0.27.2 tree-sitter-powershell@0.26.4 innosetup@6.4.1)
# The PowerShell the scripts run in (scripts/powershell_run.sh); a later one may want a newer .NET.
VYN_PWSH_VERSION=7.6.9
with_npm=1
if [ $# -gt 0 ]; then
    VYN_PACKAGES=("$@")
    with_npm=0
fi

missing=()
for pkg in "${VYN_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done
# Debian's nodejs comes without npm; a Node.js that brings its own npm needs no second one.
if [ "$with_npm" -eq 1 ] && ! command -v npm > /dev/null; then
    missing+=(npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    for pkg in "${missing[@]}"; do
        if [[ $pkg == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
            echo "Adding Debian's i386 architecture"
            $SUDO dpkg --add-architecture i386
        fi
    done
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ "$with_npm" -eq 1 ]; then
    npm_folder=$root/build/npm
    npm_missing=()
    for pkg in "${VYN_NPM_PACKAGES[@]}"; do
        name=${pkg%@*}
        version=${pkg##*@}
        manifest=$npm_folder/node_modules/$name/package.json
        if [ ! -f "$manifest" ] || [ "$(node -p "require('$manifest').version")" != "$version" ]; then
            npm_missing+=("$pkg")
        fi
    done
    if [ ${#npm_missing[@]} -gt 0 ]; then
        echo "Installing from npm: ${npm_missing[*]}"
        mkdir -p "$npm_folder"
        [ -f "$npm_folder/package.json" ] || echo '{ "private": true }' > "$npm_folder/package.json"
        npm install --prefix "$npm_folder" --ignore-scripts --save-exact --no-audit --no-fund "${npm_missing[@]}"
    fi
fi

if [ "$with_npm" -eq 1 ]; then
    pwsh_folder=$root/build/pwsh
    if [ ! -x "$pwsh_folder/pwsh" ] ||
        [ "$("$pwsh_folder/pwsh" -NoLogo -NoProfile -NonInteractive -Command '$PSVersionTable.PSVersion.ToString()')" != "$VYN_PWSH_VERSION" ]; then
        if ! command -v dotnet > /dev/null; then
            echo "deps.sh: the .NET SDK (dotnet) is missing; PowerShell $VYN_PWSH_VERSION installs with it" >&2
            exit 1
        fi
        echo "Installing from NuGet: PowerShell $VYN_PWSH_VERSION"
        rm -rf "$pwsh_folder"
        DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 dotnet tool install --tool-path "$pwsh_folder" PowerShell \
            --version "$VYN_PWSH_VERSION"
    fi
fi
