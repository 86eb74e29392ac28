# Sourced by scripts/burn_figures.sh and scripts/gst_figures.sh: the inputs both measure, made in
# $work once and kept, and the timing of interleaved cases. Needs ffmpeg, /usr/bin/time and bc.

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
# interleaved and their order reversed on every other run, so that a load that rises or falls
# during a run weighs on both sides of a comparison alike. It prints each case's median wall time
# with the fastest and the slowest run, and the median processor time (user and system, of every
# thread and child): on a shared machine the wall time of one run varies by 10 to 20 %, the
# processor time much less. ratio A B prints the ratio of A's and B's median wall times; ratios A
# B prints that, the median of the runs' own ratios (each run's pair saw the same load) with the
# lowest and the highest, and the median of the runs' ratios of processor time.
names=() commands=()
add() { names+=("$1"); commands+=("$2"); }
declare -A med index walls cpus
# stats NUMBERS: their median, lowest and highest.
stats() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)], a[1], a[NR] }'; }
time_cases() {
    local run k i wall user system fastest slowest cpu count=${#names[@]}
    for ((run = 1; run <= $1; ++run)); do
        for ((k = 0; k < count; ++k)); do
            i=$((run % 2 ? k : count - 1 - k))
            /usr/bin/time -f '%e %U %S' -o "$work/time.txt" bash -o pipefail -c "${commands[$i]}"
            read -r wall user system <"$work/time.txt"
            walls[$i]+="$wall "
            cpus[$i]+="$(echo "$user + $system" | bc) "
        done
        echo "$(basename "$0"): run $run of $1 done" >&2
    done
    echo "| case | median wall (s) of $1 | fastest, slowest | median processor time (s) |"
    echo "|---|---|---|---|"
    for i in "${!names[@]}"; do
        index[${names[$i]}]=$i
        read -r wall fastest slowest < <(stats "${walls[$i]}")
        read -r cpu _ _ < <(stats "${cpus[$i]}")
        med[${names[$i]}]=$wall
        printf '| %s | %.2f | %.2f, %.2f | %.1f |\n' "${names[$i]}" "$wall" "$fastest" "$slowest" "$cpu"
    done
}
# divided A B: A / B, or nan when B is 0.
divided() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.4f", a / b; else print "nan" }'; }
ratio() { printf "%.2f" "$(divided "${med[$1]}" "${med[$2]}")"; }
ratios() {
    local a=(${walls[${index[$1]}]}) b=(${walls[${index[$2]}]}) ca=(${cpus[${index[$1]}]}) cb=(${cpus[${index[$2]}]})
    local own="" cpu="" r mid low high cpumid
    for r in "${!a[@]}"; do
        own+="$(divided "${a[$r]}" "${b[$r]}") "
        cpu+="$(divided "${ca[$r]}" "${cb[$r]}") "
    done
    read -r mid low high < <(stats "$own")
    read -r cpumid _ _ < <(stats "$cpu")
    printf '%s | %.2f (%.2f to %.2f) | %.2f' "$(ratio "$1" "$2")" "$mid" "$low" "$high" "$cpumid"
}
