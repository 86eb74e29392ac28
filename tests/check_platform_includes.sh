#!/bin/sh
# Fails when a source of the plug-in outside marquill/raster/, of the frame library or of the
# utility library includes a header of Pango, Cairo, fontconfig, GLib (GObject, GIO), HarfBuzz,
# FreeType, fribidi or ICU, or one of the rasterisers' private headers that include them. Only the
# rasterisers may see the platform text libraries; everything else sees plain types.
# Usage: check_platform_includes.sh SOURCE_ROOT
set -eu
root=${1:?usage: check_platform_includes.sh SOURCE_ROOT}

# The header names, as they stand between the quotes or angle brackets of an #include.
platform='(pango|cairo|fontconfig|glib|gobject|gio|harfbuzz|freetype2?|fribidi|unicode)/|cairo[-a-z]*\.h|glib[-a-z]*\.h|gio[-a-z]*\.h|hb[-a-z]*\.h|ft2build\.h|fribidi[-a-z]*\.h'
private='text_handles\.h|font_choice\.h|font_face\.h|text_runs\.h|line_shaping\.h|line_placing\.h|shaped_words\.h|line_drawing\.h|text_engine\.h|rasterisation\.h'
pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]([^>\"]*/)?($platform|$private)"

found=0
for folder in marquill tavrin dependency; do
    [ -d "$root/$folder" ] || continue
    hits=$(find "$root/$folder" -path "$root/marquill/raster" -prune -o \
               -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print |
           sort | xargs -r grep -HnE "$pattern" || true)
    if [ -n "$hits" ]; then
        echo "$hits"
        found=1
    fi
done
if [ "$found" -ne 0 ]; then
    echo "only the sources in marquill/raster/ may include the platform text headers" >&2
    exit 1
fi
echo "no platform text header outside marquill/raster/"
