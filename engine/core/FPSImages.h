#pragma once

namespace tessera {

// The statistics display's glyph sheet, a complete PNG file: 999 x 54 RGBA,
// white glyphs for '.' (46) to '~' (126) in 12 x 32 cells from the top left.
extern const unsigned char cc_fps_images_png[];
// Its length in bytes.
unsigned int cc_fps_images_len();

} // namespace tessera
