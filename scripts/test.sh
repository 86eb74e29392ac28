#!/usr/bin/env bash
# Sets everything up and runs the whole test suite twice: in the plain build, and in the
# AddressSanitizer + UndefinedBehaviorSanitizer build (leaks fail).
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in default asan; do
    echo "== $preset"
    scripts/bootstrap.sh "$preset"
    ctest --preset "$preset"
done
