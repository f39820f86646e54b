#pragma once

namespace tessera {

// Bitmap fonts. So far: the purge of the parsed-configuration cache that the
// Director runs on memory warnings and resets; parsing comes with the label
// subsystem, and until then nothing is cached.
class FontFNT
{
public:
    static void purgeCachedData();
};

} // namespace tessera
