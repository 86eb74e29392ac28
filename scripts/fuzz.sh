#!/usr/bin/env bash
# Builds the `fuzz` preset (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer),
# checks that its marquill-host draws with its module, and runs each fuzz target for SECONDS from
# its seed corpus. Every target that
# fuzz/CMakeLists.txt defines is run, or only the TARGETs named. A crash, a sanitizer report, a
# timeout (one input running longer than 10 s), running out of memory (2 GiB) and a leak all
# count as failures; the script prints one line per target and, for a failure, the end of its log.
# New inputs, logs and the inputs that failed go to a scratch folder outside the checkout
# (MARQUILL_FUZZ_DIR, default /tmp/marquill-fuzz): <target>/corpus, <target>/log,
# <target>/crash-… (or timeout-…, oom-…). A leak is found when the target ends, so no one input
# is named: the log's allocation stacks name the code, and the inputs run are in
# <target>/corpus (a target whose stacks are unwound fast has its inputs run again with full
# stacks, into <target>/leak-log). MARQUILL_FUZZ_JOBS targets run at once (2).
# Usage: scripts/fuzz.sh [SECONDS [TARGET...]]   (default: 20 seconds each)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

seconds=${1:-20}
shift || true
work=${MARQUILL_FUZZ_DIR:-/tmp/marquill-fuzz}
jobs=${MARQUILL_FUZZ_JOBS:-2}

# quietly COMMAND...: runs COMMAND, printing its output (without a build's progress lines) only
# when it fails.
quietly() {
    local output
    if ! output=$("$@" 2>&1); then
        grep -v -E '^\[[0-9]+/[0-9]+\] ' <<<"$output" | tail -n 200 >&2
        echo "fuzz.sh: failed: $*" >&2
        exit 1
    fi
}

quietly cmake --preset fuzz
list=build/fuzz/fuzz/fuzz_targets.txt
declare -A paths=() unwinds=() flags=()
while read -r name path unwind options; do
    paths[$name]=$path
    unwinds[$name]=$unwind
    flags[$name]=$options
done <"$list"
if (($# > 0)); then
    targets=("$@")
else
    mapfile -t targets < <(cut -d' ' -f1 "$list")
fi
for target in "${targets[@]}"; do
    [[ -n ${paths[$target]:-} ]] || { echo "fuzz.sh: no fuzz target $target" >&2; exit 2; }
done
# The whole preset, as the README builds it: the targets, and the module and host too.
quietly cmake --build --preset fuzz

# Leaks are checked once, when the target ends (a leak fails it with LeakSanitizer's report),
# not after each input (-detect_leaks=0 below): by then the thread's text engine has let go of
# everything it keeps. While an engine lives, a check calls the element arrays of the fontconfig
# patterns it keeps leaked, since fontconfig refers to them by offsets, which the checker does
# not follow. The allocation stacks are unwound fully: fontconfig, FreeType and glibc are built
# without frame pointers, and the one suppression that can apply here (the sanitizer runtime's
# own blocks of a thread being started, tests/lsan.supp) matches a frame that the fast
# unwinder would miss. A target that fuzz/CMakeLists.txt declares FAST_UNWIND, whose cost is
# mostly unwinding, is fuzzed with the fast unwinder, and when it reports a leak the inputs it
# ran (its new inputs and its seeds) are run once more with full stacks, into leak-log.
full_unwind=detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0
export ASAN_OPTIONS=$full_unwind
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$source/tests/lsan.supp
export FONTCONFIG_FILE=$source/tests/fonts/fonts.conf

# The module of this build leaves its sanitizer hooks to the program that loads it: this build's
# marquill-host loads it and draws a title, with no sanitizer report.
mkdir -p "$work"
if ! build/fuzz/bin/marquill-host render '<font face="DejaVu Sans" size="24">fuzz build</font>' \
    -o "$work/module.png" >"$work/module.log" 2>&1; then
    echo "fuzz.sh: the fuzz build's marquill-host cannot draw with its module:" >&2
    tail -n 40 "$work/module.log" >&2
    exit 1
fi

# run_target NAME: fuzzes NAME for $seconds in $work/NAME; its status is libFuzzer's.
run_target() {
    local name=$1 dir=$work/$1 seeds=$source/fuzz/corpus/${1%_fuzzer} status=0
    rm -rf "$dir"
    mkdir -p "$dir/corpus"
    local corpora=("$dir/corpus") options
    [[ -d $seeds ]] && corpora+=("$seeds")
    read -r -a options <<<"${flags[$name]}"
    local unwind=$full_unwind
    [[ ${unwinds[$name]} == fast ]] && unwind=${full_unwind/fast_unwind_on_malloc=0/fast_unwind_on_malloc=1}
    ASAN_OPTIONS=$unwind "${paths[$name]}" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -detect_leaks=0 "${options[@]}" -print_final_stats=1 \
        -artifact_prefix="$dir/" "${corpora[@]}" >"$dir/log" 2>&1 || status=$?
    if ((status != 0)) && [[ $unwind != "$full_unwind" ]] && grep -q 'LeakSanitizer' "$dir/log"; then
        "${paths[$name]}" -runs=0 -detect_leaks=0 "${options[@]}" "${corpora[@]}" \
            >"$dir/leak-log" 2>&1 || true
    fi
    return "$status"
}

# report NAME STATUS: one line, and the end of the log for a failure.
report() {
    local name=$1 status=$2 log=$work/$1/log runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    if ((status == 0)); then
        printf '  %-28s passed  %s runs in %s s\n' "$name" "${runs:-?}" "$seconds"
        return 0
    fi
    printf '  %-28s FAILED  (status %d; log %s)\n' "$name" "$status" "$log"
    tail -n 40 "$log" | sed 's/^/    /'
    if [[ -f $work/$name/leak-log ]]; then
        echo "    the inputs run again with full stacks ($work/$name/leak-log):"
        grep -A 30 -m 3 'leak of' "$work/$name/leak-log" | sed 's/^/    /'
    fi
    return 1
}

echo "fuzzing ${#targets[@]} targets for $seconds s each ($work)"
failed=0
declare -A running=()
for target in "${targets[@]}"; do
    while ((${#running[@]} >= jobs)); do
        finished_pid=
        status=0
        wait -n -p finished_pid "${!running[@]}" || status=$?
        report "${running[$finished_pid]}" "$status" || failed=$((failed + 1))
        unset "running[$finished_pid]"
    done
    run_target "$target" &
    running[$!]=$target
done
for pid in "${!running[@]}"; do
    status=0
    wait "$pid" || status=$?
    report "${running[$pid]}" "$status" || failed=$((failed + 1))
done

if ((failed > 0)); then
    echo "fuzzing: $failed of ${#targets[@]} targets failed"
    exit 1
fi
echo "fuzzing: all ${#targets[@]} targets passed"
