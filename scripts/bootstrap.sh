#!/usr/bin/env bash
# Installs what the build needs (Debian packages) and builds one CMake preset.
# Usage: scripts/bootstrap.sh [PRESET]   (default: "default")
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    g++ cmake ninja-build pkg-config binutils
    libpango1.0-dev libcairo2-dev libfontconfig-dev libtinyxml-dev uuid-dev
    googletest libgtest-dev libbenchmark-dev
    ffmpeg  # the test of the README's subtitle burn-in recipe runs it
    fonts-dejavu-core fonts-dejavu-extra fonts-liberation2
    fonts-noto-color-emoji fonts-lohit-deva fonts-wqy-microhei
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} > 0)); then
    if [[ $(id -u) -ne 0 ]]; then
        echo "These packages are missing. Install them, then run this again:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

preset=${1:-default}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
