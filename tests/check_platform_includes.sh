#!/bin/sh
# Fails when a source of the plug-in outside marquill/raster/, of the frame library or of the
# utility library includes a header of Pango, Cairo, fontconfig, GLib (GObject, GIO), HarfBuzz,
# FreeType, fribidi or ICU, or one of the rasterisers' private headers that include them. Only the
# rasterisers may see the platform text libraries; everything else sees plain types. The one
# exception is text_clusters/, the grapheme-cluster rule that the module and the host share and
# the host's bidi levels, which may include ICU's headers and no other of them.
# Under host/, each library has its one place: the host program takes libpng and zlib in
# output/png_file.cpp and cairo in output/png_writer.cpp for PNG files, and fontconfig in
# titles/installed_faces.cpp to tell whether a face is installed (its grapheme clusters and bidi
# levels come from text_clusters/); the GStreamer element (host/gstreamer/) takes GStreamer and
# cairo. Any other include under host/ of those libraries or of the text libraries above fails.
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
    hits=$(find "$root/$folder" \( -path "$root/marquill/raster" -o \
               -path "$root/text_clusters" \) -prune -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print |
           sort | xargs -r grep -HnE "$pattern" || true)
    if [ -n "$hits" ]; then
        echo "$hits"
        found=1
    fi
done
# The shared cluster rule: ICU's headers only.
clusters="$root/text_clusters"
if [ -d "$clusters" ]; then
    hits=$(find "$clusters" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) \
               -print | sort | xargs -r grep -HnE "$pattern" |
           grep -vE "^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]unicode/" || true)
    if [ -n "$hits" ]; then
        echo "$hits"
        found=1
    fi
fi
if [ "$found" -ne 0 ]; then
    echo "only the sources in marquill/raster/ may include the platform text headers, and" \
        "text_clusters/ ICU's" >&2
    exit 1
fi

# The host side's platform headers: the text libraries', GStreamer's, libpng's and zlib's.
host_platform="$platform|gst/|png\.h|pngconf\.h|zlib\.h|zconf\.h"
include='[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*/)?'

# The headers that the source at `$1` (relative to the root) may include; none where empty.
host_allowed() {
    case "$1" in
        host/marquill-host/output/png_file.cpp) echo 'png\.h|zlib\.h' ;;
        host/marquill-host/output/png_writer.cpp) echo 'cairo\.h' ;;
        host/marquill-host/titles/installed_faces.cpp) echo 'fontconfig/' ;;
        host/gstreamer/*) echo 'gst/|cairo\.h' ;;
        *) echo '' ;;
    esac
}

if [ -d "$root/host" ]; then
    for file in $(cd "$root" && find host -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \
                      -o -name '*.cc' \) | sort); do
        allowed=$(host_allowed "$file")
        hits=$(cd "$root" && grep -HnE "^$include($host_platform)" "$file" || true)
        if [ -n "$allowed" ] && [ -n "$hits" ]; then
            hits=$(printf '%s\n' "$hits" | grep -vE "^[^:]*:[0-9]+:$include($allowed)" || true)
        fi
        if [ -n "$hits" ]; then
            echo "$hits"
            found=1
        fi
    done
fi
if [ "$found" -ne 0 ]; then
    echo "under host/, a library's headers are included only where it is used: libpng and" \
        "zlib in output/png_file.cpp, cairo in" \
        "output/png_writer.cpp, fontconfig in titles/installed_faces.cpp, GStreamer and cairo in" \
        "host/gstreamer/" >&2
    exit 1
fi
echo "no platform text header outside marquill/raster/; each host library included in its one place"
