#!/usr/bin/env bash
# Draws the glyph sheet of the director's statistics display from DejaVu Sans Mono:
# 999 x 54 RGBA, white glyphs on a transparent ground for the characters '.' (46)
# to '~' (126), one 12-pixel cell each from the left edge, all within the top 32
# rows. The build embeds the PNG as cc_fps_images_png (cmake/EmbedResource.cmake).
# Needs ImageMagick 6 and fonts-dejavu-core (scripts/install-deps.sh).
#
#   tools/make_fps_images.sh [output.png]     default: engine/resources/fps_images.png
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/engine/resources/fps_images.png}"
font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf
convert_bin=/usr/bin/convert-im6.q16
[ -x "$convert_bin" ] || convert_bin=/usr/bin/convert

cell=12
baseline=22   # glyph tops near row 6, descenders end above row 32
args=(-size 999x54 xc:none -font "$font" -pointsize 18 -fill white -stroke none)
for code in $(seq 46 126); do
    ch="$(printf "\\$(printf '%03o' "$code")")"
    # -annotate reads % and \ as escapes, and a leading @ as a file name.
    case "$ch" in
        '%') ch='%%' ;;
        '\') ch='\\' ;;
        '@') ch='\@' ;;
    esac
    x=$(( (code - 46) * cell + 1 ))
    args+=(-annotate "+${x}+${baseline}" "$ch")
done

"$convert_bin" "${args[@]}" -strip -define png:color-type=6 -define png:bit-depth=8 \
    -define png:exclude-chunks=date,time "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
