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
# A 1080p25 test video and a 4K one, H.264 and AAC in MP4: 60 s and 20 s, or with
# MARQUILL_FIGURES_QUICK=1 14 s each (the top caption of real.srt still in them), so that a run
# takes minutes, not a quarter of an hour.
# The same bytes on every machine with the same ffmpeg: the pictures and the tone are generated,
# x264 and the AAC encoder are deterministic at any thread count, and bitexact leaves out the
# version strings and the time of writing.
if [[ ${MARQUILL_FIGURES_QUICK:-0} == 1 ]]; then seconds1080=14 seconds2160=14; else seconds1080=60 seconds2160=20; fi
in1080=$work/in1080-$seconds1080.mp4 in2160=$work/in2160-$seconds2160.mp4
# video SIZE SECONDS FILE
video() {
    [[ -f $3 ]] && return
    $ff -f lavfi -i "testsrc2=size=$1:rate=25" -f lavfi -i sine=frequency=440 -t "$2" -c:v libx264 \
        -preset veryfast -pix_fmt yuv420p -c:a aac -map_metadata -1 -fflags +bitexact -flags:v +bitexact \
        -flags:a +bitexact "$3.partial.mp4"
    mv "$3.partial.mp4" "$3"
}
video 1920x1080 "$seconds1080" "$in1080"
video 3840x2160 "$seconds2160" "$in2160"
srt 11 5.3 "$work/c11.srt"
srt 200 0.29 "$work/c200.srt"
srt 2 4 "$work/c2.srt"
# A film's dialogue as a subtitler writes it: eleven cues over 48 s, sentences of every day's
# length on one line or two, and a caption ({\an8}) at the top of the frame for 3.5 s. The same
# file without the tag (every title at the bottom) is real-bottom.srt.
cat >"$work/real.srt" <<'CUES'
1
00:00:01,200 --> 00:00:03,900
Where were you last night?

2
00:00:04,600 --> 00:00:08,100
I waited at the station until the last train,
and then I walked home in the rain.

3
00:00:08,900 --> 00:00:11,000
I'm sorry. Something came up.

4
00:00:12,300 --> 00:00:15,800
{\an8}LONDON, THREE YEARS EARLIER

5
00:00:17,000 --> 00:00:20,400
You always say that, and you never tell me what.

6
00:00:21,100 --> 00:00:24,700
It's not something I can explain
over the phone, not like this.

7
00:00:25,500 --> 00:00:28,000
Then come over. I'll make tea.

8
00:00:29,400 --> 00:00:33,300
Do you still have the key I gave you,
or did you throw that away as well?

9
00:00:34,800 --> 00:00:37,200
I kept it. Of course I kept it.

10
00:00:38,600 --> 00:00:42,500
Good. The door sticks a little,
you have to lift it as you turn.

11
00:00:44,000 --> 00:00:47,600
I remember.
CUES
sed 's/{\\an8}//' "$work/real.srt" >"$work/real-bottom.srt"

# The cases: add NAME COMMAND, then time_cases RUNS runs every command RUNS times, the cases
# interleaved and their order reversed on every other run, so that a load that rises or falls
# during a run weighs on both sides of a comparison alike. It prints each case's median wall time
# with the fastest and the slowest run, and the median processor time (user and system, of every
# thread and child): on a shared machine the wall time of one run varies by 10 to 20 %, the
# processor time much less. ratio A B prints the ratio of A's and B's median wall times; ratios A
# B prints that, the median of the runs' own ratios (each run's pair saw the same load) with the
# lowest and the highest, and the median of the runs' ratios of processor time. time_cases keeps
# the load average (of 1, 5 and 15 minutes) it started with in load_before.
names=() commands=()
add() { names+=("$1"); commands+=("$2"); }
declare -A med index walls cpus
# stats NUMBERS: their median, lowest and highest.
stats() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)], a[1], a[NR] }'; }
# On a virtual machine the first process after one that freed much memory (a 4K decode) pays up
# to half a second of system time to fault in fresh pages; compacting the free memory first (as
# root) takes that cost out of the case timed next, whichever it is.
settle_memory() {
    if [[ -w /proc/sys/vm/compact_memory ]]; then
        sync
        echo 1 >/proc/sys/vm/compact_memory
    fi
}
time_cases() {
    local run k i wall user system fastest slowest cpu count=${#names[@]}
    load_before=$(uptime | sed 's/.*load average: //')
    for ((run = 1; run <= $1; ++run)); do
        for ((k = 0; k < count; ++k)); do
            i=$((run % 2 ? k : count - 1 - k))
            settle_memory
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
