#!/bin/sh
# Fails unless the fonts that fontconfig shows under the tests' configuration are exactly the
# font files of the named packages: a font of another package (a desktop's fonts-noto-core puts
# over 250 beside the colour emoji) takes characters from the test fonts and changes what the
# tests draw, and a named file left out is a font the tests lack. It also checks what the tests'
# drawing relies on besides the files: the configuration reads without a warning, an unknown
# family is drawn in DejaVu Sans, and the fonts' own hinting rules hold.
# Exits with 77 (the test is skipped) where fc-list, fc-match or dpkg-query is missing.
# Usage: check_test_fonts.sh FONTS_CONF PACKAGE...
set -eu
conf=${1:?usage: check_test_fonts.sh FONTS_CONF PACKAGE...}
shift
# Fontconfig looks a relative FONTCONFIG_FILE up in its own configuration folder.
case $conf in
/*) ;;
*) conf=$PWD/$conf ;;
esac
for tool in fc-list fc-match dpkg-query; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed" >&2
        exit 77
    fi
done
export FONTCONFIG_FILE="$conf"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The font files the packages installed.
for package in "$@"; do
    dpkg-query -L "$package" >"$scratch/files" || {
        echo "$package is not installed" >&2
        exit 1
    }
    grep -E '\.(ttf|ttc|otf|pfb|pcf|pcf\.gz)$' "$scratch/files" >>"$scratch/named" || true
done
sort -u -o "$scratch/named" "$scratch/named"
fc-list -f '%{file}\n' 2>"$scratch/warnings" | sort -u >"$scratch/seen"

failed=0
if [ -s "$scratch/warnings" ]; then
    echo "fontconfig warns about the configuration:" >&2
    cat "$scratch/warnings" >&2
    failed=1
fi
if ! cmp -s "$scratch/named" "$scratch/seen"; then
    echo "seen by the tests but not named:" >&2
    comm -13 "$scratch/named" "$scratch/seen" >&2
    echo "named but not seen by the tests:" >&2
    comm -23 "$scratch/named" "$scratch/seen" >&2
    failed=1
fi

# expect PATTERN FORMAT WANTED: what fontconfig's best match for PATTERN shows in FORMAT.
expect() {
    got=$(fc-match -f "$2" "$1")
    if [ "$got" != "$3" ]; then
        echo "fc-match '$1' gives '$got' for $2, not '$3'" >&2
        failed=1
    fi
}
expect 'No Such Family' '%{family[0]}' 'DejaVu Sans'
expect 'WenQuanYi Micro Hei' '%{hinting}' 'False'
expect 'DejaVu Sans:pixelsize=7' '%{hinting}' 'False'
expect 'DejaVu Sans:pixelsize=8' '%{hinting}' 'True'
expect 'DejaVu Serif:pixelsize=7' '%{hinting}' 'False'
expect 'DejaVu Sans Mono:pixelsize=7' '%{hinting}' 'False'
expect 'Liberation Sans:pixelsize=7' '%{hinting}' 'True'

[ "$failed" -eq 0 ] || exit 1
echo "the tests see the $(wc -l <"$scratch/seen") font files of: $*"
