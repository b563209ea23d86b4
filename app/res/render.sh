#!/usr/bin/env bash
# Renders the PNG icons from their SVG sources (ImageMagick). Run after editing an SVG;
# the PNGs are committed so that the build needs no SVG support.
set -euo pipefail
cd "$(dirname "$0")"
render() {  # source, sizes...
    local src=$1
    shift
    for size in "$@"; do
        convert -background none -density 384 "$src.svg" -resize "${size}x${size}" \
            "PNG32:$src-$size.png"
    done
}
render zembra 16 32 48 64 128 256
# Icon 133, the program while its last check has failed: the program icon in grey with a
# red mark at its top right, drawn on each size (ImageMagick's own drawing, no SVG).
failed() {  # size
    local s=$1
    f() { awk -v v="$1" -v s="$s" 'BEGIN { printf "%.2f", v * s / 256 }'; }
    convert "zembra-$s.png" -modulate 100,0 \
        -fill '#d32f2f' -stroke white -strokewidth "$(f 8)" \
        -draw "circle $(f 188),$(f 68) $(f 248),$(f 68)" -stroke none -fill white \
        -draw "roundrectangle $(f 178),$(f 28) $(f 198),$(f 82) $(f 6),$(f 6)" \
        -draw "circle $(f 188),$(f 102) $(f 199),$(f 102)" "PNG32:zembra-failed-$s.png"
}
for size in 16 32 48 64 128 256; do
    failed "$size"
done
render zembra-failed 16 32 48 64 128 256
render settings 32 64
render log 32 64
# The Windows program's icons (its resource file takes .ico files).
convert zembra-16.png zembra-32.png zembra-48.png zembra-256.png zembra.ico
convert zembra-failed-16.png zembra-failed-32.png zembra-failed-48.png zembra-failed-256.png \
    zembra-failed.ico
convert zembra-failed-16.png zembra-failed-32.png zembra-failed-48.png zembra-failed-256.png \
    zembra-failed.ico
convert settings-32.png settings-64.png settings.ico
convert log-32.png log-64.png log.ico
