#!/usr/bin/env bash
# Sets everything up, checks that every C and C++ source is as clang-format writes it
# (scripts/check_format.sh), and runs the whole test suite in four builds: the plain build; a
# build with Debian's default build flags, as a package build makes it; AddressSanitizer +
# UndefinedBehaviorSanitizer (leaks fail); ThreadSanitizer. Then every fuzz target runs for
# FUZZ_SECONDS (20) from its seed corpus (scripts/fuzz.sh), and the Debian packages are built
# and checked with lintian (scripts/debian_package.sh).
# It prints one line per step and, when a step fails, the output of what failed; the full logs
# are in build/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${FUZZ_SECONDS:-20}
logs=build/logs
mkdir -p "$logs"

# step NAME COMMAND...: runs COMMAND with its output in build/logs/NAME.log and prints one line;
# on a failure prints the log (without the progress lines of the build and the lines of passing
# tests) and stops.
step() {
    local name=$1 log=$logs/$1.log start=$SECONDS
    shift
    if "$@" >"$log" 2>&1; then
        local summary
        summary=$(grep -E '^[0-9]+% tests passed|^fuzzing: |^formatted: |^packages: ' "$log" |
            tail -1 || true)
        printf '%-14s ok   %4d s  %s\n' "$name" $((SECONDS - start)) "$summary"
        return 0
    fi
    printf '%-14s FAILED after %d s (full log: %s)\n' "$name" $((SECONDS - start)) "$log"
    grep -v -E '^\[[0-9]+/[0-9]+\] |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed|^ +Start +[0-9]+: ' \
        "$log" | tail -n 300
    exit 1
}

# preset_build PRESET: configures and builds a preset.
preset_build() {
    cmake --preset "$1" && cmake --build --preset "$1"
}

# debian_build DIR: configures and builds with Debian's default flags (as dpkg-buildflags gives
# them for this checkout, CPPFLAGS folded into CXXFLAGS as debhelper does) and build type None.
debian_build() {
    local ldflags
    ldflags=$(dpkg-buildflags --get LDFLAGS)
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=None -DMARQUILL_WARNINGS_AS_ERRORS=ON \
        -DMARQUILL_BUILD_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
        -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" &&
        cmake --build "$1"
}

# format_exported: the format check run on the tree as a source tarball holds it (no .git, so
# the check finds the sources without git); skipped outside a git checkout, where the format
# step has just checked the tree that way.
format_exported() {
    if ! command -v git >/dev/null || ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        echo "formatted: not a git checkout, the tree itself was checked"
        return 0
    fi
    local tree status=0
    tree=$(mktemp -d)
    git archive HEAD | tar -x -C "$tree"
    (cd "$tree" && scripts/check_format.sh) || status=$?
    rm -rf "$tree"
    return "$status"
}

start=$SECONDS
# The set-up installs what is missing (or prints what to install) and builds the plain preset.
step build-default scripts/bootstrap.sh --test-tools default
step format scripts/check_format.sh
step format-tarball format_exported
step test-default ctest --preset default
step build-debian debian_build build/debian
step test-debian ctest --test-dir build/debian --output-on-failure -j 8 --timeout 300
step build-asan preset_build asan
step test-asan ctest --preset asan
step build-tsan preset_build tsan
step test-tsan ctest --preset tsan
step fuzz scripts/fuzz.sh "$fuzz_seconds"
step debian-package scripts/debian_package.sh build/debian-package
echo "all passed in $((SECONDS - start)) s"
