#!/usr/bin/env bash
# Writes the video files the video tests play, with the ffmpeg program:
#   colours.mkv    FFV1, 64x48, 10 fps, 2 s; frame N is one solid colour:
#                  red 12*N, green 255-12*N, blue (40*N) mod 256 (exact pixels)
#   tone.mp4       H.264, 64x48, 10 fps, 3 s, one key frame; second 0 red,
#                  1 green, 2 blue; a 440 Hz AAC tone
#   yellow.webm    VP8, 64x48, 10 fps, 1 s, solid yellow
#   truncated.mkv  the first 60 % of colours.mkv
# With "bench" it writes only bench.mp4 instead: 300 frames of 640x360 H.264
# at 30 fps of a moving test picture, without sound.
# Usage: make-video-fixtures.sh OUTPUT_FOLDER [bench]
set -euo pipefail

out=${1:?usage: make-video-fixtures.sh OUTPUT_FOLDER [bench]}
mkdir -p "$out"
ff=(ffmpeg -hide_banner -loglevel error -nostdin -y)

if [ "${2:-}" = "bench" ]; then
  "${ff[@]}" -f lavfi -i "testsrc2=size=640x360:rate=30" -frames:v 300 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 60 "$out/bench.mp4"
  exit 0
fi

"${ff[@]}" -f lavfi -i "color=c=black:s=64x48:r=10:d=2" \
  -vf "format=gbrp,geq=r='12*N':g='255-12*N':b='mod(40*N,256)',format=bgr0" \
  -c:v ffv1 "$out/colours.mkv"

"${ff[@]}" -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=3" \
  -filter_complex "color=c=red:s=64x48:r=10:d=1[a];color=c=lime:s=64x48:r=10:d=1[b];color=c=blue:s=64x48:r=10:d=1[c];[a][b][c]concat=n=3:v=1:a=0,format=yuv420p[v]" \
  -map "[v]" -map 0:a -c:v libx264 -preset veryfast -g 1000 -keyint_min 1000 -sc_threshold 0 \
  -c:a aac -b:a 48k -movflags +faststart "$out/tone.mp4"

"${ff[@]}" -f lavfi -i "color=c=yellow:s=64x48:r=10:d=1" -c:v libvpx -b:v 200k "$out/yellow.webm"

size=$(stat -c %s "$out/colours.mkv")
head -c $((size * 6 / 10)) "$out/colours.mkv" >"$out/truncated.mkv"
