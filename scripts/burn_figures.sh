#!/usr/bin/env bash
# Measures the burn-in recipes side by side in one run, as the README reports them: marquill-host
# strips with ffmpeg's concat list and overlay (the whole recipe, strips and ffmpeg, timed
# together) against ffmpeg's own subtitles= filter (libass) on the same input and encoder, at
# 1080p and at 4K; the GStreamer element against GStreamer decoding alone; the stream of a
# million one-millisecond cues; the memory of 20,000 overlapping cues. Every case runs RUNS times
# (default 5), the cases interleaved and their order reversed on every other run, so that a load
# that rises or falls during a run weighs on both sides of a comparison alike. For each case it
# keeps the median wall time with the fastest and the slowest run, and the median processor time
# (user and system, of every thread and child): on a shared machine the wall time of one run
# varies by 10 to 20 %, the processor time much less. Each ratio is given twice: of the medians,
# and the median of the runs' own ratios (each run's pair saw the same load) with their spread.
# Usage: scripts/burn_figures.sh [RUNS]   (work files in $MARQUILL_FIGURES_DIR, default
# /tmp/marquill-figures; the inputs are made once and kept)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
work=${MARQUILL_FIGURES_DIR:-/tmp/marquill-figures}
mkdir -p "$work"
for tool in ffmpeg ffprobe gst-launch-1.0 /usr/bin/time bc; do
    command -v "$tool" >/dev/null || { echo "burn_figures: $tool is missing (apt-get install ffmpeg gstreamer1.0-tools time bc)" >&2; exit 1; }
done
scripts/bootstrap.sh default marquill marquill-host gstmarquilltitles >/dev/null
host=$PWD/build/default/bin/marquill-host
export GST_PLUGIN_PATH=$PWD/build/default/bin/gstreamer-1.0
ff="ffmpeg -nostdin -hide_banner -loglevel error -y"

# srt CUES SPACING_S FILE: CUES two-line cues, one every SPACING_S seconds, each shown 3.5 s or
# nine tenths of the spacing, whichever is shorter, so that they do not overlap.
srt() {
    awk -v n="$1" -v every="$2" 'function t(ms) { return sprintf("%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000) }
        BEGIN { shown = every * 900 < 3500 ? int(every * 900) : 3500
                for (i = 1; i <= n; ++i) { s = int((i - 1) * every * 1000 + 500); printf "%d\n%s --> %s\nThis is the subtitle of cue number %d, on two lines\nso that a viewer has time to read it\n\n", i, t(s), t(s + shown), i } }' > "$3"
}
[[ -f $work/in1080.mp4 ]] || $ff -f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i sine=frequency=440 \
    -t 60 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$work/in1080.mp4"
[[ -f $work/in2160.mp4 ]] || $ff -f lavfi -i testsrc2=size=3840x2160:rate=25 -f lavfi -i sine=frequency=440 \
    -t 10 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$work/in2160.mp4"
srt 11 5.3 "$work/c11.srt"
srt 200 0.29 "$work/c200.srt"
srt 2 4 "$work/c2.srt"

# The cases: a name and the shell command it times.
names=() commands=()
add() { names+=("$1"); commands+=("$2"); }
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
gst_in="gst-launch-1.0 -q filesrc location=$work/in1080.mp4 ! qtdemux name=d d.video_0 ! queue ! decodebin ! videoconvert"
add "GStreamer element 1080p 11 cues" "$host strips --srt $work/c11.srt --like $work/in1080.mp4 -o $work/t1080-11 >/dev/null 2>&1 && $gst_in ! marquilltitles location=$work/t1080-11/titles.ffconcat ! fakesink sync=false"
add "GStreamer decoding 1080p alone" "$gst_in ! fakesink sync=false"

declare -A walls cpus
count=${#names[@]}
for ((run = 1; run <= runs; ++run)); do
    for ((k = 0; k < count; ++k)); do
        i=$((run % 2 ? k : count - 1 - k))
        /usr/bin/time -f '%e %U %S' -o "$work/time.txt" bash -o pipefail -c "${commands[$i]}"
        read -r wall user system <"$work/time.txt"
        walls[$i]+="$wall "
        cpus[$i]+="$(echo "$user + $system" | bc) "
    done
    echo "burn_figures: run $run of $runs done" >&2
done
# median, min and max of a list of numbers
stats() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)], a[1], a[NR] }'; }
declare -A index med
echo "| case | median wall (s) of $runs | fastest, slowest | median processor time (s) |"
echo "|---|---|---|---|"
for i in "${!names[@]}"; do
    index[${names[$i]}]=$i
    read -r wall fastest slowest < <(stats "${walls[$i]}")
    read -r cpu _ _ < <(stats "${cpus[$i]}")
    med[${names[$i]}]=$wall
    printf '| %s | %.2f | %.2f, %.2f | %.1f |\n' "${names[$i]}" "$wall" "$fastest" "$slowest" "$cpu"
done
# ratio A B: the ratio of A's and B's median wall times; the median of the runs' own ratios, with
# the lowest and the highest; and the median of the runs' ratios of processor time.
ratio() {
    local a=(${walls[${index[$1]}]}) b=(${walls[${index[$2]}]}) ca=(${cpus[${index[$1]}]}) cb=(${cpus[${index[$2]}]})
    local own="" cpu="" r
    for r in "${!a[@]}"; do
        own+="$(echo "scale=4; ${a[$r]} / ${b[$r]}" | bc) "
        cpu+="$(echo "scale=4; ${ca[$r]} / ${cb[$r]}" | bc) "
    done
    read -r mid low high < <(stats "$own")
    read -r cpumid _ _ < <(stats "$cpu")
    printf '%.2f | %.2f (%.2f to %.2f) | %.2f' "$(echo "scale=4; ${med[$1]} / ${med[$2]}" | bc)" "$mid" "$low" "$high" "$cpumid"
}
echo
echo "| ratio | of the medians | median of the runs' (lowest to highest) | processor time |"
echo "|---|---|---|---|"
echo "| 1080p, 60 s, 11 cues: recipe -f null / subtitles= -f null | $(ratio 'recipe 1080p 11 cues -f null' 'subtitles= 1080p 11 cues -f null') |"
echo "| the same with lossless x264 | $(ratio 'recipe 1080p 11 cues lossless x264' 'subtitles= 1080p 11 cues lossless x264') |"
echo "| 1080p, 60 s, 200 cues: recipe / subtitles= | $(ratio 'recipe 1080p 200 cues -f null' 'subtitles= 1080p 200 cues -f null') |"
echo "| 4K, 10 s: recipe / subtitles= | $(ratio 'recipe 4K 2 cues -f null' 'subtitles= 4K 2 cues -f null') |"
echo "| the same with lossless x264 | $(ratio 'recipe 4K 2 cues lossless x264' 'subtitles= 4K 2 cues lossless x264') |"
echo "| 1080p lossless x264: subtitles= / no titles at all | $(ratio 'subtitles= 1080p 11 cues lossless x264' 'no titles 1080p lossless x264') |"
echo "| 1080p recipe -f null / decoding alone | $(ratio 'recipe 1080p 11 cues -f null' 'decoding 1080p alone -f null') |"
echo "| GStreamer element / GStreamer decoding alone | $(ratio 'GStreamer element 1080p 11 cues' 'GStreamer decoding 1080p alone') |"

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
