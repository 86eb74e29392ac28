#!/usr/bin/env bash
# Installs what a build needs (Debian packages) and builds one CMake preset: all of it, or only
# the targets named. The set-up comes in three sizes:
#   --demo        the build of the module, the host libraries, the host program and the GStreamer
#                 element (the "demo" preset), and DejaVu, the one font the demo draws with;
#   (no option)   that, and what the tests and benchmarks build and run with: the reference
#                 render (Pango), googletest, Google Benchmark, ffmpeg and GStreamer's tools and
#                 plug-ins for the burn-in recipes' tests, and the test fonts;
#   --test-tools  that, and what the whole test run needs beyond the build: clang with libFuzzer
#                 for the fuzz targets, dpkg-dev for Debian's default build flags,
#                 build-essential, debhelper and lintian for the Debian packages, git for the
#                 source-tarball check, and fonts-noto-core, which a desktop install brings: the
#                 suite then runs beside fonts that the tests must not see.
# Usage: scripts/bootstrap.sh [--demo | --test-tools] [PRESET [TARGET...]]   (default preset:
# "default")
set -euo pipefail
cd "$(dirname "$0")/.."

size=build
case ${1:-} in
--demo) size=demo && shift ;;
--test-tools) size=test-tools && shift ;;
esac

# The demo's set: the compiler and build tools, the libraries the module, the host program and
# the GStreamer element link, and the demo's font.
packages=(
    g++ cmake ninja-build pkg-config binutils
    libcairo2-dev libpng-dev libfontconfig-dev libfreetype-dev libharfbuzz-dev libfribidi-dev
    libicu-dev libtinyxml-dev uuid-dev
    libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev  # the GStreamer titles element
    fonts-dejavu-core
)
if [[ $size != demo ]]; then
    packages+=(
        libpango1.0-dev  # the reference render of the tests and benchmarks
        googletest libgtest-dev libbenchmark-dev
        # The tests of the README's burn-in recipes run ffmpeg and GStreamer: gst-launch-1.0,
        # and the plug-ins that read and write MP4 and Matroska and encode H.264 and FFV1.
        ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
        gstreamer1.0-plugins-ugly gstreamer1.0-libav
        gstreamer1.0-x  # textoverlay, GStreamer's own subtitle overlay that scripts/gst_figures.sh measures
        fonts-dejavu-extra fonts-liberation2
        fonts-noto-color-emoji fonts-lohit-deva fonts-wqy-microhei
        fontconfig  # fc-list and fc-match: the test of the fonts the tests see runs them
    )
fi
if [[ $size == test-tools ]]; then
    packages+=(clang libclang-rt-14-dev clang-format dpkg-dev build-essential debhelper lintian
        git fonts-noto-core)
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
