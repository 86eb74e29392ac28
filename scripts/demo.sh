#!/usr/bin/env bash
# Sets everything up, builds, and renders a sample title through the command-line host, which
# loads the plug-in module as a host application does. The picture is written to out/title.png.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what runs here: the module, the two host libraries and the host program.
scripts/bootstrap.sh default marquill zglobal tavrin marquill-host

# The build puts the module beside the host program, where the host looks for it first.
host=build/default/bin/marquill-host
mkdir -p out
"$host" info
"$host" render -o out/title.png \
    '<font face="DejaVu Sans" size="64" color="#FFD23C" fontstyle="bold">Marquill &#8212; titles, quickly</font>'
echo "wrote out/title.png"
