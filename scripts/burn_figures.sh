#!/usr/bin/env bash
# Measures the burn-in recipes side by side in one run, as the README reports them: marquill-host
# strips with ffmpeg's concat list and overlay (the whole recipe, strips and ffmpeg, timed
# together) against ffmpeg's own subtitles= filter (libass) on the same input and encoder, at
# 1080p and at 4K, and into lossless x264 with no titles at all; the stream of a million
# one-millisecond cues; the memory of 20,000 overlapping cues (scripts/gst_figures.sh measures the
# GStreamer recipes). Every case runs RUNS times (default 5), timed as scripts/figures_inputs.sh
# says (the cases interleaved, their order reversed on every other run); each ratio is given
# twice: of the medians, and the median of the runs' own ratios with their spread.
# Usage: scripts/burn_figures.sh [RUNS]   (work files in $MARQUILL_FIGURES_DIR, default
# /tmp/marquill-figures; the inputs are made once and kept)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
work=${MARQUILL_FIGURES_DIR:-/tmp/marquill-figures}
mkdir -p "$work"
for tool in ffmpeg ffprobe /usr/bin/time bc; do
    command -v "$tool" >/dev/null || { echo "burn_figures: $tool is missing (apt-get install ffmpeg time bc)" >&2; exit 1; }
done
scripts/bootstrap.sh default marquill marquill-host >/dev/null
host=$PWD/build/default/bin/marquill-host
source scripts/figures_inputs.sh

overlay="-filter_complex_threads 1 -filter_complex '[0:v][1:v]overlay=(W-w)/2:H-h:eof_action=pass'"
lossless="-c:v libx264 -preset veryfast -qp 0 -pix_fmt yuv420p -f matroska /dev/null"
for cues in 11 200; do
    add "recipe 1080p $cues cues -f null" "$host strips --srt $work/c$cues.srt --like $work/in1080.mp4 -o $work/t1080-$cues >/dev/null 2>&1 && $ff -i $work/in1080.mp4 -safe 0 -f concat -i $work/t1080-$cues/titles.ffconcat $overlay -c:a copy -f null -"
    add "subtitles= 1080p $cues cues -f null" "$ff -i $work/in1080.mp4 -vf subtitles=$work/c$cues.srt -c:a copy -f null -"
done
add "decoding 1080p alone -f null" "$ff -i $work/in1080.mp4 -c:a copy -f null -"
add "recipe 1080p 11 cues lossless x264" "$host strips --srt $work/c11.srt --like $work/in1080.mp4 -o $work/t1080-11 >/dev/null 2>&1 && $ff -i $work/in1080.mp4 -safe 0 -f concat -i $work/t1080-11/titles.ffconcat $overlay -c:a copy $lossless"
add "subtitles= 1080p 11 cues lossless x264" "$ff -i $work/in1080.mp4 -vf subtitles=$work/c11.srt -c:a copy $lossless"
add "no titles 1080p lossless x264" "$ff -i $work/in1080.mp4 -c:a copy $lossless"
add "recipe 4K 2 cues -f null" "$host strips --srt $work/c2.srt --like $work/in2160.mp4 -o $work/t2160 >/dev/null 2>&1 && $ff -i $work/in2160.mp4 -safe 0 -f concat -i $work/t2160/titles.ffconcat $overlay -c:a copy -f null -"
add "subtitles= 4K 2 cues -f null" "$ff -i $work/in2160.mp4 -vf subtitles=$work/c2.srt -c:a copy -f null -"
add "recipe 4K 2 cues lossless x264" "$host strips --srt $work/c2.srt --like $work/in2160.mp4 -o $work/t2160 >/dev/null 2>&1 && $ff -i $work/in2160.mp4 -safe 0 -f concat -i $work/t2160/titles.ffconcat $overlay -c:a copy $lossless"
add "subtitles= 4K 2 cues lossless x264" "$ff -i $work/in2160.mp4 -vf subtitles=$work/c2.srt -c:a copy $lossless"

time_cases "$runs"
echo
echo "| ratio | of the medians | median of the runs' (lowest to highest) | processor time |"
echo "|---|---|---|---|"
echo "| 1080p, 60 s, 11 cues: recipe -f null / subtitles= -f null | $(ratios 'recipe 1080p 11 cues -f null' 'subtitles= 1080p 11 cues -f null') |"
echo "| the same with lossless x264 | $(ratios 'recipe 1080p 11 cues lossless x264' 'subtitles= 1080p 11 cues lossless x264') |"
echo "| 1080p, 60 s, 200 cues: recipe / subtitles= | $(ratios 'recipe 1080p 200 cues -f null' 'subtitles= 1080p 200 cues -f null') |"
echo "| 4K, 10 s: recipe / subtitles= | $(ratios 'recipe 4K 2 cues -f null' 'subtitles= 4K 2 cues -f null') |"
echo "| the same with lossless x264 | $(ratios 'recipe 4K 2 cues lossless x264' 'subtitles= 4K 2 cues lossless x264') |"
echo "| 1080p lossless x264: subtitles= / no titles at all | $(ratios 'subtitles= 1080p 11 cues lossless x264' 'no titles 1080p lossless x264') |"
echo "| 1080p recipe -f null / decoding alone | $(ratios 'recipe 1080p 11 cues -f null' 'decoding 1080p alone -f null') |"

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
