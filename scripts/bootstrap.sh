#!/usr/bin/env bash
# Installs what the build needs (Debian packages) and builds one CMake preset: all of it, or
# only the targets named. --test-tools also installs what the whole test run needs beyond the
# build: clang with libFuzzer for the fuzz targets, dpkg-dev for Debian's default build flags, and
# fonts-noto-core, which a desktop install brings: the suite then runs beside fonts that the
# tests must not see.
# Usage: scripts/bootstrap.sh [--test-tools] [PRESET [TARGET...]]   (default preset: "default")
set -euo pipefail
cd "$(dirname "$0")/.."

test_tools=false
if [[ ${1:-} == --test-tools ]]; then
    test_tools=true
    shift
fi

packages=(
    g++ cmake ninja-build pkg-config binutils
    libcairo2-dev libpng-dev libfontconfig-dev libfreetype-dev libharfbuzz-dev libfribidi-dev
    libicu-dev libtinyxml-dev uuid-dev
    libpango1.0-dev  # the reference render of the tests and benchmarks
    googletest libgtest-dev libbenchmark-dev
    libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev  # the GStreamer titles element
    # The tests of the README's burn-in recipes run ffmpeg and GStreamer: gst-launch-1.0, and
    # the plug-ins that read and write MP4 and Matroska and encode H.264 and FFV1.
    ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    gstreamer1.0-plugins-ugly gstreamer1.0-libav
    gstreamer1.0-x  # textoverlay, GStreamer's own subtitle overlay that scripts/gst_figures.sh measures
    fonts-dejavu-core fonts-dejavu-extra fonts-liberation2
    fonts-noto-color-emoji fonts-lohit-deva fonts-wqy-microhei
    fontconfig  # fc-list and fc-match: the test of the fonts the tests see runs them
)
if $test_tools; then
    packages+=(clang libclang-rt-14-dev clang-format dpkg-dev fonts-noto-core)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} > 0)); then
    if [[ $(id -u) -ne 0 ]]; then
        echo "These packages are missing. Install them as root, then run this again:" >&2
        echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

preset=${1:-default}
cmake --preset "$preset" >/dev/null
if (($# > 1)); then
    cmake --build --preset "$preset" --target "${@:2}"
else
    cmake --build --preset "$preset"
fi
