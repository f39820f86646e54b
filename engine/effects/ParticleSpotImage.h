#pragma once

namespace tessera {

// The particle presets' texture, a complete PNG file: 32 x 32 RGBA, white with
// an alpha that falls from about 239 at the centre to 0 at the border.
extern const unsigned char cc_particle_spot_png[];
// Its length in bytes.
unsigned int cc_particle_spot_len();

} // namespace tessera
