#!/usr/bin/env bash
# Builds the benchmark programs (the default, optimised build) and runs them; each program prints
# Google Benchmark's table and then every case as a ratio against its baseline, measured in the
# same process with the cases interleaved. Usage: scripts/bench.sh [REPETITIONS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-5}
scripts/bootstrap.sh default >/dev/null
for program in build/default/bench/*_bench; do
    echo "== ${program##*/}"
    "$program" --benchmark_repetitions="$repetitions" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true
done
