#!/usr/bin/env bash
# Installs the build into a scratch prefix, runs the installed marquill-host from there, and
# builds and runs a tiny host program against the install twice: through the CMake package
# (find_package(Marquill)) and through pkg-config (marquill.pc).
# Usage: check_install.sh BUILD_DIR SCRATCH_DIR CXX "CXXFLAGS" "LDFLAGS"
set -euo pipefail
build=$1 scratch=$2 cxx=$3 cxxflags=$4 ldflags=$5
consumer=$(cd "$(dirname "$0")/install_consumer" && pwd)

rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

echo "== the installed host program"
# Outside the loader's own folders it finds its libraries and the module from where it stands.
env -u LD_LIBRARY_PATH "$prefix/bin/marquill-host" info >/dev/null

echo "== CMake package"
cmake -S "$consumer" -B "$scratch/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$scratch/cmake" >/dev/null
"$scratch/cmake/consumer"

echo "== pkg-config"
pc=$(find "$prefix" -name marquill.pc)
export PKG_CONFIG_PATH=$(dirname "$pc")
libdir=$(pkg-config --variable=libdir marquill)
# shellcheck disable=SC2046,SC2086 # the flags are lists of words
"$cxx" -std=c++20 $cxxflags $(pkg-config --cflags marquill) "$consumer/consumer.cpp" \
    -o "$scratch/consumer-pc" $ldflags $(pkg-config --libs marquill) -ldl -Wl,-rpath,"$libdir"
"$scratch/consumer-pc" "$(pkg-config --variable=module marquill)"
