#include "scene/FontFNT.h"

namespace tessera {

void FontFNT::purgeCachedData() {}

} // namespace tessera
