#!/usr/bin/env bash
# Regenerates tests/fixtures/controls/: solid sprites for the extension controls and the colour picker's
# sprite sheet "extensions/CCControlColourPickerSpriteSheet.png" with its frame list. Needs imagemagick.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=tests/fixtures/controls
mkdir -p "$out/extensions"

IM=convert
if command -v convert-im6.q16 >/dev/null; then IM=convert-im6.q16; fi
# No time stamps or colour chunks: the files stay byte-identical from run to run.
png_opts=(-strip -define png:exclude-chunks=date,time,gAMA,cHRM,bKGD -define png:color-type=6)

solid() { # name width height colour
  "$IM" -size "$2x$3" "xc:$4" "${png_opts[@]}" "$out/$1"
}

# Slider: a 200 x 20 track, its progress bar and a 20 x 30 thumb.
solid slider-track.png 200 20 '#404040'
solid slider-progress.png 200 20 '#00c000'
solid slider-thumb.png 20 30 '#ffffff'
# Stepper: two 40 x 30 parts.
solid stepper-minus.png 40 30 '#c00000'
solid stepper-plus.png 40 30 '#0000c0'
# Switch: a 60 x 30 mask; the strip is a 45-wide on part, a 45-wide off part and a 30-wide thumb, so that
# the thumb sits at the mask's right edge when on and at its left edge when off.
solid switch-mask.png 60 30 '#ffffff'
solid switch-on.png 45 30 '#00ff00'
solid switch-off.png 45 30 '#ff0000'
solid switch-thumb.png 30 30 '#0000ff'
# Potentiometer: a 100 x 100 track and progress image and a 20 x 20 thumb.
solid knob-track.png 100 100 '#303030'
solid knob-progress.png 100 100 '#ffff00'
solid knob-thumb.png 20 20 '#ffffff'
# Button background.
solid button.png 30 30 '#808080'

# Colour picker sheet (512 x 512). The panel is 176 x 156, so the hue ring (140 x 140 at the panel's
# corner + 8) and the saturation square's panel (100 x 100 at corner + 28) are both centred on
# (-10, 0) of the picker, the point its hue touches are measured from.
python3 - "$out/extensions/CCControlColourPickerSpriteSheet.plist" <<'PY'
import sys
frames = [
    ("menuColourPanelBackground.png", 0, 0, 176, 156),
    ("huePickerBackground.png", 180, 0, 140, 140),
    ("colourPickerBackground.png", 324, 0, 100, 100),
    ("colourPickerOverlay.png", 0, 160, 100, 100),
    ("colourPickerShadow.png", 104, 160, 100, 100),
    ("colourPicker.png", 208, 160, 12, 12),
]
entries = []
for name, x, y, w, h in frames:
    entries.append(
        f"<key>{name}</key><dict>"
        f"<key>frame</key><string>{{{{{x},{y}}},{{{w},{h}}}}}</string>"
        f"<key>offset</key><string>{{0,0}}</string>"
        f"<key>rotated</key><false/>"
        f"<key>sourceSize</key><string>{{{w},{h}}}</string></dict>")
text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
        '<plist version="1.0"><dict><key>frames</key><dict>' + "".join(entries) + '</dict>'
        '<key>metadata</key><dict><key>format</key><integer>2</integer>'
        '<key>textureFileName</key><string>CCControlColourPickerSpriteSheet.png</string>'
        '<key>size</key><string>{512,512}</string></dict></dict></plist>\n')
open(sys.argv[1], "w").write(text)
PY
"$IM" -size 512x512 xc:none \
  -fill '#d0d0d0' -draw 'rectangle 0,0 175,155' \
  -fill '#ff8000' -draw 'rectangle 180,0 319,139' \
  -fill '#ffffff' -draw 'rectangle 324,0 423,99' \
  -fill '#00000080' -draw 'rectangle 0,160 99,259' \
  -fill '#40404080' -draw 'rectangle 104,160 203,259' \
  -fill '#000000' -draw 'rectangle 208,160 219,171' \
  "${png_opts[@]}" "$out/extensions/CCControlColourPickerSpriteSheet.png"
