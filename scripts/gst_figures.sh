#!/usr/bin/env bash
# Measures the GStreamer burn-in recipes side by side in one run, as the README reports them, on
# the 1080p25 video and the SubRip files of scripts/burn_figures.sh, every pipeline decoding
# the same way into the same sink or encoder: GStreamer decoding alone; the recipe,
# marquill-host strips and marquilltitles timed together; GStreamer's own subtitle overlay,
# subparse into textoverlay, of the same SubRip file. Every case runs RUNS times (default 3), the
# cases interleaved, and the median wall time is kept; ratios are of medians.
# Usage: scripts/gst_figures.sh [--quick] [RUNS]   (--quick: a 14 s video; work files in
# $MARQUILL_FIGURES_DIR, default /tmp/marquill-figures; the inputs are made once and kept)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == --quick ]]; then
    export MARQUILL_FIGURES_QUICK=1
    shift
fi
runs=${1:-3}
work=${MARQUILL_FIGURES_DIR:-/tmp/marquill-figures}
mkdir -p "$work"
for tool in ffmpeg ffprobe gst-launch-1.0 gst-inspect-1.0 /usr/bin/time bc; do
    command -v "$tool" >/dev/null || { echo "gst_figures: $tool is missing (apt-get install ffmpeg gstreamer1.0-tools time bc)" >&2; exit 1; }
done
scripts/bootstrap.sh default marquill marquill-host gstmarquilltitles >/dev/null
for element in subparse textoverlay x264enc avdec_h264; do
    gst-inspect-1.0 "$element" >/dev/null 2>&1 || { echo "gst_figures: GStreamer has no $element (scripts/bootstrap.sh installs it)" >&2; exit 1; }
done
host=$PWD/build/default/bin/marquill-host
export GST_PLUGIN_PATH=$PWD/build/default/bin/gstreamer-1.0
source scripts/figures_inputs.sh

# Every case decodes the video the same way and ends in one of two outputs: no encoder at all,
# as ffmpeg's -f null; lossless x264, as burn_figures.sh's encoder case.
decode="gst-launch-1.0 -q filesrc location=$in1080 ! qtdemux name=d d.video_0 ! queue ! decodebin ! videoconvert"
declare -A outputs=(
    [fakesink]="fakesink sync=false"
    [lossless x264]="videoconvert ! x264enc speed-preset=veryfast pass=quant quantizer=0 ! matroskamux ! fakesink sync=false"
)
# textoverlay's font is sized as it draws it, to about the height of marquill-host's default.
overlay="textoverlay name=o font-desc=\"DejaVu Sans 13\""
add "decoding alone, fakesink" "$decode ! ${outputs[fakesink]}"
for cues in 11 200; do
    add "recipe $cues cues, fakesink" "$host strips --srt $work/c$cues.srt --like $in1080 -o $work/g1080-$cues >/dev/null 2>&1 && $decode ! marquilltitles location=$work/g1080-$cues/titles.ffconcat ! ${outputs[fakesink]}"
    add "textoverlay $cues cues, fakesink" "$decode ! $overlay ! ${outputs[fakesink]} filesrc location=$work/c$cues.srt ! subparse ! o.text_sink"
done
add "decoding alone, lossless x264" "$decode ! ${outputs[lossless x264]}"
add "recipe 11 cues, lossless x264" "$host strips --srt $work/c11.srt --like $in1080 -o $work/g1080-11 >/dev/null 2>&1 && $decode ! marquilltitles location=$work/g1080-11/titles.ffconcat ! ${outputs[lossless x264]}"
add "textoverlay 11 cues, lossless x264" "$decode ! $overlay ! ${outputs[lossless x264]} filesrc location=$work/c11.srt ! subparse ! o.text_sink"

time_cases "$runs"
echo
echo "| ratio | recipe / textoverlay | recipe / decoding alone | textoverlay / decoding alone |"
echo "|---|---|---|---|"
for row in "11 cues, fakesink" "200 cues, fakesink" "11 cues, lossless x264"; do
    alone="decoding alone, ${row#*, }"
    echo "| $row | $(ratio "recipe $row" "textoverlay $row") | $(ratio "recipe $row" "$alone") | $(ratio "textoverlay $row" "$alone") |"
done
