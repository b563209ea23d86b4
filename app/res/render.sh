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
