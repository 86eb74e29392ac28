# Sourced by scripts/burn_figures.sh and scripts/gst_figures.sh: the inputs both measure, made in
# $work once and kept, and the timing of interleaved cases. Needs ffmpeg and bc.

# srt CUES SPACING_S FILE: CUES two-line cues, one every SPACING_S seconds, each shown 3.5 s or
# nine tenths of the spacing, whichever is shorter, so that they do not overlap.
srt() {
    awk -v n="$1" -v every="$2" 'function t(ms) { return sprintf("%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000) }
        BEGIN { shown = every * 900 < 3500 ? int(every * 900) : 3500
                for (i = 1; i <= n; ++i) { s = int((i - 1) * every * 1000 + 500); printf "%d\n%s --> %s\nThis is the subtitle of cue number %d, on two lines\nso that a viewer has time to read it\n\n", i, t(s), t(s + shown), i } }' > "$3"
}
ff="ffmpeg -nostdin -hide_banner -loglevel error -y"
# A 60 s 1080p25 test video and a 10 s 4K one, H.264 and AAC in MP4.
[[ -f $work/in1080.mp4 ]] || $ff -f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i sine=frequency=440 \
    -t 60 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$work/in1080.mp4"
[[ -f $work/in2160.mp4 ]] || $ff -f lavfi -i testsrc2=size=3840x2160:rate=25 -f lavfi -i sine=frequency=440 \
    -t 10 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$work/in2160.mp4"
srt 11 5.3 "$work/c11.srt"
srt 200 0.29 "$work/c200.srt"
srt 2 4 "$work/c2.srt"

# The cases: add NAME COMMAND, then time_cases RUNS runs every command RUNS times, the cases
# interleaved, and keeps each case's median wall time in med[NAME]; ratio A B prints
# med[A] / med[B].
names=() commands=()
add() { names+=("$1"); commands+=("$2"); }
declare -A med
time_cases() {
    local -A times
    local run i start end
    for ((run = 1; run <= $1; ++run)); do
        for i in "${!names[@]}"; do
            start=$(date +%s.%N)
            bash -o pipefail -c "${commands[$i]}"
            end=$(date +%s.%N)
            times[$i]+="$(echo "$end - $start" | bc) "
        done
        echo "$(basename "$0"): run $run of $1 done" >&2
    done
    echo "| case | median wall (s) of $1 |"
    echo "|---|---|"
    for i in "${!names[@]}"; do
        med[${names[$i]}]=$(tr ' ' '\n' <<<"${times[$i]}" | grep . | sort -g |
            awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
        printf '| %s | %.2f |\n' "${names[$i]}" "${med[${names[$i]}]}"
    done
}
ratio() { printf "%.2f" "$(echo "scale=4; ${med[$1]} / ${med[$2]}" | bc)"; }
