#!/usr/bin/env bash
# Sets everything up, builds, and renders a sample title through the command-line host, which
# loads the plug-in module as a host application does. The picture is written to out/title.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh default

host=build/default/host/marquill-host/marquill-host
plugin=build/default/marquill/marquill.so
mkdir -p out
"$host" info --plugin "$plugin"
"$host" render --plugin "$plugin" -o out/title.png \
    '<font face="DejaVu Sans" size="64" color="#FFD23C" fontstyle="bold">Marquill &#8212; titles, quickly</font>'
echo "wrote out/title.png"
