#!/usr/bin/env bash
# Sets up the least the demo needs, builds the module, the two host libraries, the host program
# and the GStreamer element (the "demo" preset, in build/default like the plain build), and
# renders a sample title through the command-line host, which loads the plug-in module as a
# host application does. The picture is written to out/title.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh --demo demo

# The build puts the module beside the host program, where the host looks for it first.
host=build/default/bin/marquill-host
mkdir -p out
"$host" info
"$host" render -o out/title.png \
    '<font face="DejaVu Sans" size="64" color="#FFD23C" fontstyle="bold">Marquill &#8212; titles, quickly</font>'
echo "wrote out/title.png"
echo "the GStreamer element: build/default/bin/gstreamer-1.0/libgstmarquilltitles.so (GST_PLUGIN_PATH)"
