#!/usr/bin/env bash
# Regenerates tests/fixtures/image/: PNG, JPEG and TGA through ImageMagick and cjpeg, everything else
# through encode.py beside this script. Needs imagemagick, libjpeg-turbo-progs, gzip and python3.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=tests/fixtures/image
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

IM=convert
if command -v convert-im6.q16 >/dev/null; then IM=convert-im6.q16; fi
# No time stamps or colour chunks: the files stay byte-identical from run to run.
png_opts=(-strip -define png:exclude-chunks=date,time,gAMA,cHRM,bKGD)

# 3x2 RGBA source; rows: red, half green, clear blue / (16,32,48), (200,100,50,64), white.
{
  printf 'P7\nWIDTH 3\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n'
  printf '\xff\x00\x00\xff\x00\xff\x00\x80\x00\x00\xff\x00'
  printf '\x10\x20\x30\xff\xc8\x64\x32\x40\xff\xff\xff\xff'
} > "$tmp/rgba.pam"
# 3x2 RGB and grey sources.
{ printf 'P6\n3 2\n255\n'; printf '\xff\x00\x00\x00\xff\x00\x00\x00\xff\x10\x20\x30\xc8\x64\x32\xff\xff\xff'; } > "$tmp/rgb.ppm"
{ printf 'P5\n3 2\n255\n'; printf '\x00\x40\x80\xc0\xff\x11'; } > "$tmp/grey.pgm"
# 2x1 grey+alpha: (100, 200), (50, 0).
{
  printf 'P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n'
  printf '\x64\xc8\x32\x00'
} > "$tmp/grey_alpha.pam"
# 16x16 in four 8x8 quadrants: red, green / blue, grey 128.
python3 - "$tmp/quad.ppm" <<'PY'
import sys
q = {(0, 0): (255, 0, 0), (1, 0): (0, 255, 0), (0, 1): (0, 0, 255), (1, 1): (128, 128, 128)}
rows = bytearray()
for y in range(16):
    for x in range(16):
        rows += bytes(q[(x // 8, y // 8)])
open(sys.argv[1], 'wb').write(b'P6\n16 16\n255\n' + bytes(rows))
PY
{ printf 'P5\n8 8\n255\n'; for i in $(seq 0 63); do printf "\\x$(printf %02x $((i * 4)))"; done; } > "$tmp/ramp.pgm"

"$IM" "$tmp/rgba.pam" "${png_opts[@]}" -define png:color-type=6 "$out/rgba.png"
"$IM" "$tmp/grey.pgm" "${png_opts[@]}" -define png:color-type=0 -define png:bit-depth=8 "$out/grey.png"
"$IM" "$tmp/grey_alpha.pam" "${png_opts[@]}" -define png:color-type=4 "$out/grey_alpha.png"
"$IM" "$tmp/rgb.ppm" "${png_opts[@]}" -depth 16 -define png:color-type=2 -define png:bit-depth=16 "$out/rgb16.png"
# 1-bit grey: black, white, white / white, black, black.
{ printf 'P5\n3 2\n255\n'; printf '\x00\xff\xff\xff\x00\x00'; } > "$tmp/bw.pgm"
"$IM" "$tmp/bw.pgm" "${png_opts[@]}" -define png:color-type=0 -define png:bit-depth=1 "$out/grey1.png"

cjpeg -quality 100 -outfile "$out/quad.jpg" "$tmp/quad.ppm"
cjpeg -quality 100 -progressive -outfile "$out/quad_progressive.jpg" "$tmp/quad.ppm"
cjpeg -quality 100 -grayscale -outfile "$out/ramp_grey.jpg" "$tmp/ramp.pgm"

"$IM" "$tmp/rgb.ppm" "$out/rgb24.tga"
"$IM" "$tmp/rgba.pam" "$out/rgba32.tga"
"$IM" "$tmp/rgba.pam" -compress RLE "$out/rgba32_rle.tga"
"$IM" "$tmp/rgb.ppm" -compress RLE "$out/rgb24_rle.tga"

gzip -9n -c "$out/rgba.png" > "$out/rgba.png.gz"
python3 tools/image-fixtures/encode.py "$out"
ls -l "$out"
