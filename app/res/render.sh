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
render settings 32 64
render log 32 64
# The Windows program's icons (its resource file takes .ico files).
convert zembra-16.png zembra-32.png zembra-48.png zembra-256.png zembra.ico
convert settings-32.png settings-64.png settings.ico
convert log-32.png log-64.png log.ico
