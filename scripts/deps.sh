#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need; only those that are missing.
# With package names as arguments it installs those instead (the Windows layer's cross compiler and Wine).
set -euo pipefail

VYN_PACKAGES=(
    cmake ninja-build g++ pkg-config clang-format ccache
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev qt6-qpa-plugins
    qcoro-qt6-dev tao-pegtl-dev
    libgl-dev libxkbcommon-dev libssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    lua5.4 poppler-utils openssl curl ca-certificates fonts-dejavu-core
    stress-ng
    clang-tools-14 python3
)
if [ $# -gt 0 ]; then
    VYN_PACKAGES=("$@")
fi

missing=()
for pkg in "${VYN_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
