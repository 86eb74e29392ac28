#!/usr/bin/env bash
# Splits the time of ffmpeg's burn-in recipe (marquill-host strips, the concat list, overlay) into
# its parts, against subtitles= (libass), all with no encoder (-f null) unless a case says x264,
# on the inputs of scripts/burn_figures.sh: the strips command alone and the processes' start;
# decoding alone; the concat list's pictures decoded alone (as written, stored without
# compression, as QOI) and laid on a generated video that costs nothing to decode; the overlay's
# cost by the strip's area (one picture, decoded once, laid on every frame); the strip's pixel
# format and premultiplied alpha; the overlay's threads; one strip of two lines against a tight
# strip for each line; eof_action, repeatlast and shortest; the overlay turned on only while a
# title is shown (enable=); a strip cut into a band for each place titles are shown (the top
# caption and the bottom), each a list of its own with repeated pictures merged. The cases are
# timed as scripts/figures_inputs.sh says (interleaved, the order reversed every other run) and
# printed with the ratios that answer where the time goes.
# With --one-thread every input is decoded on one thread and the x264 cases are left out: each
# part then costs its processor time on the thread that waits for it, so the parts add up and
# stand out of the noise of a machine that other work shares.
# Usage: scripts/burn_breakdown.sh [--quick] [--one-thread] [RUNS]   (default 5 runs, 3 with
# --quick; the work files in $MARQUILL_FIGURES_DIR, default /tmp/marquill-figures, made once and
# kept)
set -euo pipefail
cd "$(dirname "$0")/.."
threads=""
while [[ ${1:-} == --* ]]; do
    case $1 in
        --quick) export MARQUILL_FIGURES_QUICK=1 ;;
        --one-thread) threads="-threads 1" ;;
        *) echo "burn_breakdown: unknown option $1" >&2; exit 1 ;;
    esac
    shift
done
runs=${1:-$([[ ${MARQUILL_FIGURES_QUICK:-0} == 1 ]] && echo 3 || echo 5)}
work=${MARQUILL_FIGURES_DIR:-/tmp/marquill-figures}
mkdir -p "$work"
for tool in ffmpeg ffprobe od /usr/bin/time bc; do
    command -v "$tool" >/dev/null || { echo "burn_breakdown: $tool is missing (apt-get install ffmpeg time bc)" >&2; exit 1; }
done
scripts/bootstrap.sh default marquill marquill-host >/dev/null
host=$PWD/build/default/bin/marquill-host
source scripts/figures_inputs.sh
# Every input decoded as --one-thread says.
ff+=${threads:+" $threads"}
parallel=${MARQUILL_FIGURES_JOBS:-6}

# size PICTURE: its width and height.
size() { ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$1" | tr , ' '; }
# lines PICTURE: for each run of rows with any pixel not transparent, its first and last row and
# its leftmost and rightmost column ("y0 y1 x0 x1"), from the top.
lines() {
    local width
    read -r width _ < <(size "$1")
    $ff -i "$1" -vf alphaextract -f rawvideo -pix_fmt gray - | od -An -v -tu1 -w"$width" |
        awk '{ lo = -1; for (i = 1; i <= NF; ++i) if ($i > 0) { if (lo < 0) lo = i - 1; hi = i - 1 }
               if (lo >= 0) { if (!on) { y0 = NR - 1; x0 = lo; x1 = hi; on = 1 } else { if (lo < x0) x0 = lo; if (hi > x1) x1 = hi }; y1 = NR - 1 }
               else if (on) { print y0, y1, x0, x1; on = 0 } }
             END { if (on) print y0, y1, x0, x1 }'
}
# pictures LIST: the distinct pictures a concat list names.
pictures() { sed -n "s/^file '\(.*\)'$/\1/p" "$1" | sort -u; }
# convert LIST FOLDER EXTENSION FFMPEG-OPTIONS...: FOLDER/titles.ffconcat, LIST with each of its
# pictures converted by ffmpeg with the options into FOLDER/NAME.EXTENSION.
convert() {
    local list=$1 folder=$2 extension=$3
    shift 3
    [[ -f $folder/titles.ffconcat ]] && return
    mkdir -p "$folder"
    pictures "$list" | sed 's/\.png$//' | xargs -P "$parallel" -I{} $ff -i "$(dirname "$list")/{}.png" "$@" "$folder/{}.$extension"
    sed "s/\.png'$/.$extension'/" "$list" >"$folder/titles.ffconcat.partial"
    mv "$folder/titles.ffconcat.partial" "$folder/titles.ffconcat"
}
# shown LIST: ffmpeg's expression that is 1 while LIST shows a picture other than blank.png, its
# commas escaped for a filter graph. Pictures less than a tenth of a second apart are taken as
# one span: ffmpeg's expressions stop at 100 terms of a sum, and 200 cues 0.29 s apart leave
# less than a frame between them.
shown() {
    awk 'function span() { if (end > 0) terms = terms (terms == "" ? "" : "+") sprintf("between(t\\,%.3f\\,%.3f)", start, end - 0.0005) }
         /^file/ { name = $2 }
         /^duration/ { if (name != "'\''blank.png'\''") { if (end == 0 || at - end >= 0.1) { span(); start = at } end = at + $2 } at += $2 }
         END { span(); print terms == "" ? "0" : terms }' "$1"
}
# band LIST FOLDER TOP ROWS: FOLDER/titles.ffconcat, LIST with each picture cut to ROWS rows from
# row TOP, the pictures that come out the same as the one before merged into one entry.
band() {
    local list=$1 folder=$2 top=$3 rows=$4 name sum blank
    [[ -f $folder/titles.ffconcat ]] && return
    mkdir -p "$folder"
    pictures "$list" | xargs -P "$parallel" -I{} $ff -i "$(dirname "$list")/{}" -vf "crop=iw:$rows:0:$top" "$folder/{}"
    blank=$(md5sum <"$folder/blank.png")
    for name in $(pictures "$list"); do
        sum=$(md5sum <"$folder/$name")
        [[ $name == blank.png || $sum != "$blank" ]] || rm "$folder/$name"
    done
    awk -v folder="$folder" 'function flush() { if (last != "") printf "file %s\noption framerate 1000\nduration %.3f\n", last, total }
        BEGIN { print "ffconcat version 1.0" }
        /^file/ { name = $2; if (system("test -f " folder "/" substr(name, 2, length(name) - 2)) != 0) name = "'\''blank.png'\''" }
        /^duration/ { if (name == last) total += $2; else { flush(); last = name; total = $2 } }
        END { flush() }' "$list" >"$folder/titles.ffconcat.partial"
    mv "$folder/titles.ffconcat.partial" "$folder/titles.ffconcat"
}

# One cue of one dot for one frame: what libass costs with (almost) nothing to draw.
printf '1\n00:00:00,000 --> 00:00:00,040\n.\n\n' >"$work/blank.srt"
# The strips of the cases, drawn once before the timing (the strips cases draw them again).
strips() { [[ -f $work/$2/titles.ffconcat ]] || "$host" strips --srt "$work/$1.srt" --like "$3" -o "$work/$2" >/dev/null; }
strips c200 b1080-c200 "$in1080"
strips c11 b1080-c11 "$in1080"
strips real b1080-real "$in1080"
strips real-bottom b1080-bottom "$in1080"
strips real b2160-real "$in2160"
strips real-bottom b2160-bottom "$in2160"
strips c11 b2160-c11 "$in2160"
convert "$work/b1080-c200/titles.ffconcat" "$work/b1080-c200-stored" png -compression_level 0
convert "$work/b1080-c200/titles.ffconcat" "$work/b1080-c200-qoi" qoi
convert "$work/b1080-real/titles.ffconcat" "$work/b1080-real-qoi" qoi
convert "$work/b2160-bottom/titles.ffconcat" "$work/b2160-bottom-premultiplied" png -vf premultiply=inplace=1
# One picture of each size, white at half opacity (the overlay's cost does not hang on what the
# pixels hold), laid on every frame.
areas1080=(1320x100 1320x194 1320x388 1320x776 1920x1080)
areas2160=(2640x200 2640x372 2640x744 3840x2160)
for area in "${areas1080[@]}" "${areas2160[@]}"; do
    [[ -f $work/area-$area.png ]] || $ff -f lavfi -i "color=c=white@0.5:s=$area,format=rgba" -frames:v 1 "$work/area-$area.png"
done
# The first two-line title of c11.srt at 1080p and at 4K, whole and as a tight picture of each
# line.
for height in 1080 2160; do
    whole=$work/b$height-c11/000001.png
    read -r width rows < <(size "$whole")
    i=0
    while read -r y0 y1 x0 x1; do
        ((i += 1))
        # Even edges, so that the line lies on the same 4:2:0 samples as in the whole strip.
        y0=$((y0 / 2 * 2)) x0=$((x0 / 2 * 2)) y1=$(((y1 + 2) / 2 * 2)) x1=$(((x1 + 2) / 2 * 2))
        [[ -f $work/line$height-$i.png ]] || $ff -i "$whole" -vf "crop=$((x1 - x0)):$((y1 - y0)):$x0:$y0" "$work/line$height-$i.png"
        declare "line${height}_$i=$((x0 - width / 2)) $((y0 - rows))"
    done < <(lines "$whole")
    ((i == 2)) || { echo "burn_breakdown: $whole has $i lines, not 2" >&2; exit 1; }
done
# The bands of real.srt: the top caption's rows (from the strip's top edge to the caption's last
# row, even) and the bottom titles' rows (as high as the strip of real-bottom.srt).
for height in 1080 2160; do
    list=$work/b$height-real/titles.ffconcat
    read -r _ rows < <(size "$work/b$height-real/blank.png")
    read -r _ bottom < <(size "$work/b$height-bottom/blank.png")
    top=0
    for name in $(pictures "$list"); do
        while read -r y0 y1 _ _; do
            ((y0 >= rows - bottom || y1 + 1 <= top)) || top=$(((y1 + 2) / 2 * 2))
        done < <(lines "$(dirname "$list")/$name")
    done
    band "$list" "$work/b$height-real-top" 0 "$top"
    band "$list" "$work/b$height-real-low" "$((rows - bottom))" "$bottom"
    declare "strip$height=$rows"
done

null="-f null -"
x264="-c:v libx264 -preset veryfast -crf 20 -f matroska /dev/null"
one="-filter_complex_threads 1"
# recipe VIDEO LIST [OVERLAY-OPTIONS [OUTPUT]]: ffmpeg's recipe on a list already drawn.
recipe() { echo "$ff -i $1 -safe 0 -f concat -i $2 $one -filter_complex '[0:v][1:v]overlay=(W-w)/2:H-h${3:-:eof_action=pass}' ${4:-$null}"; }
# picture VIDEO PICTURE: the picture, decoded once, laid on every frame of VIDEO.
picture() { echo "$ff -i $1 -i $2 $one -filter_complex '[0:v][1:v]overlay=(W-w)/2:H-h:eof_action=repeat' $null"; }
nullsrc() { echo "-f lavfi -i nullsrc=s=$1:r=25:d=$2,format=yuv420p"; }

# The strips command and the processes' start.
add "strips 1080p 200 --like" "$host strips --srt $work/c200.srt --like $in1080 -o $work/s1080-c200 >/dev/null"
add "strips 1080p 200 --size" "$host strips --srt $work/c200.srt --size 1920x1080 --duration $seconds1080 -o $work/s1080-c200 >/dev/null"
add "strips 1080p real --like" "$host strips --srt $work/real.srt --like $in1080 -o $work/s1080-real >/dev/null"
add "strips 4K real --like" "$host strips --srt $work/real.srt --like $in2160 -o $work/s2160-real >/dev/null"
add "strips 4K bottom --like" "$host strips --srt $work/real-bottom.srt --like $in2160 -o $work/s2160-bottom >/dev/null"
add "strips 4K bottom --size" "$host strips --srt $work/real-bottom.srt --size 3840x2160 --duration $seconds2160 -o $work/s2160-bottom >/dev/null"
add "ffprobe of the video" "ffprobe -v error -show_streams $in2160 >/dev/null"
add "ffmpeg start, one tiny frame" "$ff $(nullsrc 16x16 0.04) $null"
# Decoding, libass and the whole recipe.
add "decoding 1080p" "$ff -i $in1080 $null"
add "decoding 4K" "$ff -i $in2160 $null"
add "subtitles= 1080p one blank cue" "$ff -i $in1080 -vf subtitles=$work/blank.srt $null"
add "subtitles= 4K one blank cue" "$ff -i $in2160 -vf subtitles=$work/blank.srt $null"
for case in 1080p:1080:c200 1080p:1080:c11 1080p:1080:real 1080p:1080:bottom 4K:2160:real 4K:2160:bottom 4K:2160:c11; do
    IFS=: read -r label height cues <<<"$case"
    video=in$height
    srt=$cues
    [[ $cues == bottom ]] && srt=real-bottom
    add "subtitles= $label $cues" "$ff -i ${!video} -vf subtitles=$work/$srt.srt $null"
    add "overlay $label $cues" "$(recipe "${!video}" "$work/b$height-$cues/titles.ffconcat")"
done
# The concat list's pictures alone, and laid on a video that is not decoded.
for list in b1080-c200 b1080-c200-stored b1080-c200-qoi b1080-real b1080-real-qoi b2160-real b2160-bottom; do
    add "list alone $list" "$ff -safe 0 -f concat -i $work/$list/titles.ffconcat $null"
done
add "list on nullsrc 1080p c200" "$ff $(nullsrc 1920x1080 "$seconds1080") -safe 0 -f concat -i $work/b1080-c200/titles.ffconcat $one -filter_complex '[0:v][1:v]overlay=(W-w)/2:H-h:eof_action=pass' $null"
add "list on nullsrc 1080p c200-qoi" "$ff $(nullsrc 1920x1080 "$seconds1080") -safe 0 -f concat -i $work/b1080-c200-qoi/titles.ffconcat $one -filter_complex '[0:v][1:v]overlay=(W-w)/2:H-h:eof_action=pass' $null"
add "nullsrc 1080p alone" "$ff $(nullsrc 1920x1080 "$seconds1080") $null"
add "overlay 1080p c200-stored" "$(recipe "$in1080" "$work/b1080-c200-stored/titles.ffconcat")"
add "overlay 1080p c200-qoi" "$(recipe "$in1080" "$work/b1080-c200-qoi/titles.ffconcat")"
add "overlay 1080p real-qoi" "$(recipe "$in1080" "$work/b1080-real-qoi/titles.ffconcat")"
# The overlay's cost by area.
for area in "${areas1080[@]}"; do add "picture 1080p $area" "$(picture "$in1080" "$work/area-$area.png")"; done
for area in "${areas2160[@]}"; do add "picture 4K $area" "$(picture "$in2160" "$work/area-$area.png")"; done
# The strip's pixel format, premultiplied alpha, the overlay's threads.
bottom4k=$work/b2160-bottom/titles.ffconcat
add "overlay 4K bottom format=yuva420p first" "$ff -i $in2160 -safe 0 -f concat -i $bottom4k $one -filter_complex '[1:v]format=yuva420p[s];[0:v][s]overlay=(W-w)/2:H-h:eof_action=pass' $null"
add "overlay 4K bottom premultiplied" "$(recipe "$in2160" "$work/b2160-bottom-premultiplied/titles.ffconcat" ":eof_action=pass:alpha=premultiplied")"
add "overlay 4K bottom threads" "$ff -i $in2160 -safe 0 -f concat -i $bottom4k -filter_complex '[0:v][1:v]overlay=(W-w)/2:H-h:eof_action=pass' $null"
[[ -n $threads ]] || add "overlay 4K bottom x264" "$(recipe "$in2160" "$bottom4k" ":eof_action=pass" "$x264")"
[[ -n $threads ]] || add "overlay 4K bottom x264 threads" "$ff -i $in2160 -safe 0 -f concat -i $bottom4k -filter_complex '[0:v][1:v]overlay=(W-w)/2:H-h:eof_action=pass' $x264"
add "overlay 1080p real threads" "$ff -i $in1080 -safe 0 -f concat -i $work/b1080-real/titles.ffconcat -filter_complex '[0:v][1:v]overlay=(W-w)/2:H-h:eof_action=pass' $null"
# One strip of two lines against a tight strip for each.
for height in 1080 2160; do
    video=in$height first=line${height}_1 second=line${height}_2
    read -r x1 y1 <<<"${!first}"
    read -r x2 y2 <<<"${!second}"
    label=$([[ $height == 1080 ]] && echo 1080p || echo 4K)
    add "picture $label two lines" "$(picture "${!video}" "$work/b$height-c11/000001.png")"
    add "picture $label line by line" "$ff -i ${!video} -i $work/line$height-1.png -i $work/line$height-2.png $one -filter_complex '[0:v][1:v]overlay=W/2$x1:H$y1:eof_action=repeat[a];[a][2:v]overlay=W/2$x2:H$y2:eof_action=repeat' $null"
done
# How the overlay ends, and the overlay only while a title is shown.
real1080=$work/b1080-real/titles.ffconcat
add "overlay 1080p real eof_action=repeat" "$(recipe "$in1080" "$real1080" ":eof_action=repeat")"
add "overlay 1080p real repeatlast=0" "$(recipe "$in1080" "$real1080" ":eof_action=pass:repeatlast=0")"
add "overlay 1080p real shortest=1" "$(recipe "$in1080" "$real1080" ":shortest=1")"
for case in 1080p:1080:c200 1080p:1080:real 1080p:1080:bottom 4K:2160:real 4K:2160:bottom; do
    IFS=: read -r label height cues <<<"$case"
    video=in$height
    add "enable= $label $cues" "$(recipe "${!video}" "$work/b$height-$cues/titles.ffconcat" ":eof_action=pass:enable=$(shown "$work/b$height-$cues/titles.ffconcat")")"
done
# The strip of real.srt cut into its two bands.
for height in 1080 2160; do
    video=in$height strip=strip$height
    label=$([[ $height == 1080 ]] && echo 1080p || echo 4K)
    high=$work/b$height-real-top/titles.ffconcat low=$work/b$height-real-low/titles.ffconcat
    graph="[0:v][1:v]overlay=(W-w)/2:H-${!strip}:eof_action=pass[a];[a][2:v]overlay=(W-w)/2:H-h:eof_action=pass"
    add "bands $label real" "$ff -i ${!video} -safe 0 -f concat -i $high -safe 0 -f concat -i $low $one -filter_complex '$graph' $null"
    graph="[0:v][1:v]overlay=(W-w)/2:H-${!strip}:eof_action=pass:enable=$(shown "$high")[a];[a][2:v]overlay=(W-w)/2:H-h:eof_action=pass:enable=$(shown "$low")"
    add "bands enable= $label real" "$ff -i ${!video} -safe 0 -f concat -i $high -safe 0 -f concat -i $low $one -filter_complex '$graph' $null"
    [[ -n $threads ]] && continue
    add "bands enable= $label real x264" "$ff -i ${!video} -safe 0 -f concat -i $high -safe 0 -f concat -i $low $one -filter_complex '$graph' $x264"
    add "subtitles= $label real x264" "$ff -i ${!video} -vf subtitles=$work/real.srt $x264"
    add "overlay $label real x264" "$(recipe "${!video}" "$work/b$height-real/titles.ffconcat" ":eof_action=pass" "$x264")"
done

time_cases "$runs"
echo
echo "Videos of $seconds1080 s (1080p25) and $seconds2160 s (4K25); load average before and after: $load_before; $(uptime | sed 's/.*load average: //')"
# row TEXT A B: a row of the table, A against B (none when a case was left out).
row() { [[ -z ${index[$2]:-} || -z ${index[$3]:-} ]] || echo "| $1 | $(ratios "$2" "$3") |"; }
# with TEXT A B C: a row of (A + C) / B of the medians, A and C run one after the other against B.
with() {
    [[ -z ${med[$2]:-} || -z ${med[$3]:-} || -z ${med[$4]:-} ]] ||
        echo "| $1 | $(printf "%.2f" "$(divided "$(echo "${med[$2]} + ${med[$4]}" | bc)" "${med[$3]}")") |"
}
echo
echo "| ratio | of the medians | median of the runs' (lowest to highest) | processor time |"
echo "|---|---|---|---|"
row "strips 1080p 200 --like / subtitles= 1080p 200" "strips 1080p 200 --like" "subtitles= 1080p c200"
row "strips 4K bottom --like / subtitles= 4K bottom" "strips 4K bottom --like" "subtitles= 4K bottom"
row "strips 4K real --like / subtitles= 4K real" "strips 4K real --like" "subtitles= 4K real"
row "strips 1080p 200: --size / --like (ffprobe's share)" "strips 1080p 200 --size" "strips 1080p 200 --like"
row "strips 4K bottom: --size / --like" "strips 4K bottom --size" "strips 4K bottom --like"
row "ffprobe / subtitles= 4K bottom" "ffprobe of the video" "subtitles= 4K bottom"
row "ffmpeg's start (one tiny frame) / decoding 1080p" "ffmpeg start, one tiny frame" "decoding 1080p"
row "subtitles= one blank cue / decoding, 1080p" "subtitles= 1080p one blank cue" "decoding 1080p"
row "subtitles= one blank cue / decoding, 4K" "subtitles= 4K one blank cue" "decoding 4K"
for case in "1080p c200" "1080p c11" "1080p real" "1080p bottom" "4K real" "4K bottom" "4K c11"; do
    row "$case: overlay alone / subtitles=" "overlay $case" "subtitles= $case"
done
for case in "1080p c200" "1080p c11" "1080p real" "1080p bottom"; do
    row "$case: subtitles= / decoding" "subtitles= $case" "decoding 1080p"
    row "$case: overlay alone / decoding" "overlay $case" "decoding 1080p"
done
for case in "4K real" "4K bottom" "4K c11"; do
    row "$case: subtitles= / decoding" "subtitles= $case" "decoding 4K"
    row "$case: overlay alone / decoding" "overlay $case" "decoding 4K"
done
row "1080p 200 list alone / overlay 1080p 200" "list alone b1080-c200" "overlay 1080p c200"
row "1080p real list alone / overlay 1080p real" "list alone b1080-real" "overlay 1080p real"
row "4K real list alone / overlay 4K real" "list alone b2160-real" "overlay 4K real"
row "4K bottom list alone / overlay 4K bottom" "list alone b2160-bottom" "overlay 4K bottom"
row "1080p 200 list alone: stored PNG / as written" "list alone b1080-c200-stored" "list alone b1080-c200"
row "1080p 200 list alone: QOI / as written" "list alone b1080-c200-qoi" "list alone b1080-c200"
row "1080p real list alone: QOI / as written" "list alone b1080-real-qoi" "list alone b1080-real"
row "overlay 1080p 200: stored PNG / as written" "overlay 1080p c200-stored" "overlay 1080p c200"
row "overlay 1080p 200: QOI / as written" "overlay 1080p c200-qoi" "overlay 1080p c200"
row "overlay 1080p 200 QOI / subtitles= 1080p 200" "overlay 1080p c200-qoi" "subtitles= 1080p c200"
row "overlay 1080p real: QOI / as written" "overlay 1080p real-qoi" "overlay 1080p real"
row "overlay 1080p 200 / overlay 1080p 11 (the same strip size)" "overlay 1080p c200" "overlay 1080p c11"
row "overlay 1080p 200 QOI / overlay 1080p 11" "overlay 1080p c200-qoi" "overlay 1080p c11"
row "1080p 200 list on nullsrc / nullsrc alone" "list on nullsrc 1080p c200" "nullsrc 1080p alone"
row "1080p 200 QOI list on nullsrc / nullsrc alone" "list on nullsrc 1080p c200-qoi" "nullsrc 1080p alone"
for area in "${areas1080[@]}"; do row "one picture $area on 1080p / decoding" "picture 1080p $area" "decoding 1080p"; done
for area in "${areas2160[@]}"; do row "one picture $area on 4K / decoding" "picture 4K $area" "decoding 4K"; done
row "4K bottom: format=yuva420p first / the recipe's" "overlay 4K bottom format=yuva420p first" "overlay 4K bottom"
row "4K bottom: premultiplied pictures, alpha=premultiplied / the recipe's" "overlay 4K bottom premultiplied" "overlay 4K bottom"
row "4K bottom -f null: the overlay's own threads / -filter_complex_threads 1" "overlay 4K bottom threads" "overlay 4K bottom"
row "4K bottom x264: the overlay's own threads / -filter_complex_threads 1" "overlay 4K bottom x264 threads" "overlay 4K bottom x264"
row "1080p real -f null: the overlay's own threads / -filter_complex_threads 1" "overlay 1080p real threads" "overlay 1080p real"
row "1080p: a tight picture for each line / one of both lines" "picture 1080p line by line" "picture 1080p two lines"
row "4K: a tight picture for each line / one of both lines" "picture 4K line by line" "picture 4K two lines"
row "1080p real: eof_action=repeat / pass" "overlay 1080p real eof_action=repeat" "overlay 1080p real"
row "1080p real: repeatlast=0 / the recipe's" "overlay 1080p real repeatlast=0" "overlay 1080p real"
row "1080p real: shortest=1 / the recipe's" "overlay 1080p real shortest=1" "overlay 1080p real"
for case in "1080p c200" "1080p real" "1080p bottom" "4K real" "4K bottom"; do
    row "$case: enable= while shown / the recipe's" "enable= $case" "overlay $case"
    row "$case: enable= while shown / subtitles=" "enable= $case" "subtitles= $case"
done
for label in 1080p 4K; do
    row "$label real: two bands / one strip" "bands $label real" "overlay $label real"
    row "$label real: two bands with enable= / one strip" "bands enable= $label real" "overlay $label real"
    row "$label real: two bands with enable= / subtitles=" "bands enable= $label real" "subtitles= $label real"
    row "$label real x264: one strip / subtitles=" "overlay $label real x264" "subtitles= $label real x264"
    row "$label real x264: two bands with enable= / subtitles=" "bands enable= $label real x264" "subtitles= $label real x264"
done
echo
echo "The strips command and ffmpeg one after the other, of the medians:"
echo
echo "| ratio | of the medians |"
echo "|---|---|"
with "1080p real: (strips + one strip) / subtitles=" "strips 1080p real --like" "subtitles= 1080p real" "overlay 1080p real"
with "1080p real: (strips + two bands with enable=) / subtitles=" "strips 1080p real --like" "subtitles= 1080p real" "bands enable= 1080p real"
with "4K real: (strips + two bands with enable=) / subtitles=" "strips 4K real --like" "subtitles= 4K real" "bands enable= 4K real"
with "4K bottom: (strips + enable=) / subtitles=" "strips 4K bottom --like" "subtitles= 4K bottom" "enable= 4K bottom"
with "1080p 200: (strips + QOI) / subtitles=" "strips 1080p 200 --like" "subtitles= 1080p c200" "overlay 1080p c200-qoi"
with "4K real x264: (strips + two bands with enable=) / subtitles=" "strips 4K real --like" "subtitles= 4K real x264" "bands enable= 4K real x264"
with "1080p real x264: (strips + two bands with enable=) / subtitles=" "strips 1080p real --like" "subtitles= 1080p real x264" "bands enable= 1080p real x264"
# The overlay's cost against the strip's area: the least squares line through the extra time of
# one picture laid on every frame over decoding alone, and the area at which it costs what libass
# costs over decoding for c11.srt.
for label in 1080p 4K; do
    [[ $label == 1080p ]] && areas=("${areas1080[@]}") frames=$((seconds1080 * 25)) decoding="decoding 1080p" ||
        areas=("${areas2160[@]}") frames=$((seconds2160 * 25)) decoding="decoding 4K"
    points=""
    for area in "${areas[@]}"; do points+="$((${area%x*} * ${area#*x})) ${med[picture $label $area]} "; done
    awk -v points="$points" -v base="${med[$decoding]}" -v libass="${med[subtitles= $label c11]}" -v frames="$frames" -v label="$label" 'BEGIN {
        n = split(points, p, " ") / 2
        for (i = 1; i <= n; ++i) { x = p[2 * i - 1] / 1e6; y = (p[2 * i] - base) / frames * 1000; sx += x; sy += y; sxx += x * x; sxy += x * y
            printf "%s, %.2f Mpx: %.3f ms a frame over decoding\n", label, x, y }
        slope = (n * sxy - sx * sy) / (n * sxx - sx * sx); at = (sy - slope * sx) / n
        extra = (libass - base) / frames * 1000
        printf "%s: %.3f ms a frame for each Mpx of strip, %.3f ms at no area; libass (c11) %.3f ms a frame over decoding, the cost of a strip of %.2f Mpx\n\n", label, slope, at, extra, (slope > 0 ? (extra - at) / slope : 0) }'
done
