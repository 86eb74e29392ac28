#!/usr/bin/env bash
# Measures the burn-in recipes side by side in one run, as the README reports them: marquill-host
# burn (strips in bands laid by ffmpeg's concat lists and overlays, the whole command timed: its
# ffprobe, its strips and ffmpeg) against ffmpeg's own subtitles= filter (libass) on the same input and output: a film's
# dialogue of 11 cues with one caption at the top (real.srt), the same all at the bottom, 11 and
# 200 uniform two-line cues, at 1080p and at 4K, with no encoder (-f null) and into x264 as it is
# mostly used (-preset veryfast -crf 20); the stream of a million one-millisecond cues; the memory
# of 20,000 overlapping cues (scripts/gst_figures.sh measures the GStreamer recipes,
# scripts/burn_breakdown.sh where the recipe's time goes). Every case runs RUNS times (default 5,
# 3 with --quick), timed as scripts/figures_inputs.sh says (the cases interleaved, their order
# reversed on every other run); each ratio is given twice: of the medians, and the median of the
# runs' own ratios with their spread.
# Usage: scripts/burn_figures.sh [--quick] [RUNS]   (--quick: 14 s videos instead of 60 s and
# 20 s, a few minutes in all; work files in $MARQUILL_FIGURES_DIR, default /tmp/marquill-figures;
# the inputs are made once and kept)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == --quick ]]; then
    export MARQUILL_FIGURES_QUICK=1
    shift
fi
runs=${1:-$([[ ${MARQUILL_FIGURES_QUICK:-0} == 1 ]] && echo 3 || echo 5)}
work=${MARQUILL_FIGURES_DIR:-/tmp/marquill-figures}
mkdir -p "$work"
for tool in ffmpeg ffprobe /usr/bin/time bc; do
    command -v "$tool" >/dev/null || { echo "burn_figures: $tool is missing (apt-get install ffmpeg time bc)" >&2; exit 1; }
done
scripts/bootstrap.sh default marquill marquill-host >/dev/null
host=$PWD/build/default/bin/marquill-host
source scripts/figures_inputs.sh

declare -A outputs=([-f null]="-f null -" [x264]="-c:v libx264 -preset veryfast -crf 20 -f matroska /dev/null")
# The same outputs as burn takes them: OUTPUT, then ffmpeg's options for it.
declare -A burnt=([-f null]="/dev/null -f null" [x264]="/dev/null -c:v libx264 -preset veryfast -crf 20 -f matroska")
# pair LABEL VIDEO CUES OUTPUT: the recipe and subtitles= on VIDEO ($in1080 or $in2160) with the
# cues of $work/CUES.srt into OUTPUT (a key of outputs), named "recipe LABEL" and "subtitles= LABEL".
pair() {
    add "recipe $1" "$host burn -y --quiet $2 $work/$3.srt ${burnt[$4]}"
    add "subtitles= $1" "$ff -i $2 -vf subtitles=$work/$3.srt -c:a copy ${outputs[$4]}"
}
pair "1080p real -f null" "$in1080" real "-f null"
pair "1080p bottom -f null" "$in1080" real-bottom "-f null"
pair "1080p 11 -f null" "$in1080" c11 "-f null"
pair "1080p 200 -f null" "$in1080" c200 "-f null"
add "decoding 1080p alone -f null" "$ff -i $in1080 -c:a copy -f null -"
pair "4K real -f null" "$in2160" real "-f null"
pair "4K bottom -f null" "$in2160" real-bottom "-f null"
add "decoding 4K alone -f null" "$ff -i $in2160 -c:a copy -f null -"
pair "1080p real x264" "$in1080" real x264
pair "1080p 200 x264" "$in1080" c200 x264
add "no titles 1080p x264" "$ff -i $in1080 -c:a copy ${outputs[x264]}"
pair "4K real x264" "$in2160" real x264
pair "4K bottom x264" "$in2160" real-bottom x264

time_cases "$runs"
echo
echo "Videos of $seconds1080 s (1080p25) and $seconds2160 s (4K25); load average before and after: $load_before; $(uptime | sed 's/.*load average: //')"
echo
echo "| ratio | of the medians | median of the runs' (lowest to highest) | processor time |"
echo "|---|---|---|---|"
for row in "1080p real -f null" "1080p bottom -f null" "1080p 11 -f null" "1080p 200 -f null" "4K real -f null" \
    "4K bottom -f null" "1080p real x264" "1080p 200 x264" "4K real x264" "4K bottom x264"; do
    echo "| $row: recipe / subtitles= | $(ratios "recipe $row" "subtitles= $row") |"
done
echo "| 1080p x264: subtitles= (real) / no titles at all | $(ratios 'subtitles= 1080p real x264' 'no titles 1080p x264') |"
echo "| 1080p -f null: recipe (bottom) / decoding alone | $(ratios 'recipe 1080p bottom -f null' 'decoding 1080p alone -f null') |"
echo "| 4K -f null: recipe (bottom) / decoding alone | $(ratios 'recipe 4K bottom -f null' 'decoding 4K alone -f null') |"

# A million cues of one millisecond each at 64 x 64, and 20,000 cues that overlap.
if [[ ! -f $work/million.srt ]]; then
    awk 'function t(ms) { return sprintf("%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000) }
        BEGIN { for (i = 0; i < 1000000; ++i) printf "%d\n%s --> %s\nCue %d\n\n", i + 1, t(i), t(i + 1), i }' > "$work/million.srt"
fi
awk 'function t(ms) { return sprintf("%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000) }
    BEGIN { for (i = 0; i < 20000; ++i) printf "%d\n%s --> %s\nOverlap %d\n\n", i + 1, t(i * 10), t(400000), i }' > "$work/overlap.srt"
echo
echo "| case | wall (s) | peak resident (MB) |"
echo "|---|---|---|"
measure() {
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt"
    read -r wall kilobytes <"$work/time.txt"
    echo "$wall $((kilobytes / 1024))"
}
read -r wall mb < <(measure "$host" stream --srt "$work/million.srt" --fps 25 --size 64x64 --quiet)
echo "| 10^6 one-millisecond cues at 64 x 64, 25 fps (1000 s of stream) | $wall | $mb |"
read -r wall mb < <(measure "$host" stream --srt "$work/overlap.srt" --fps 25 --size 1920x1080 --duration 60 --quiet)
echo "| 20,000 overlapping cues, 1080p, 60 s of stream | $wall | $mb |"
