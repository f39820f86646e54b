#pragma once

#include <string>

namespace tessera {

// Font atlases shared by labels. So far: the purge and the memory reports the
// Director and the texture cache use; atlases come with the label subsystem,
// so the cache is empty and the reports say so.
class FontAtlasCache
{
public:
    static void purgeCachedData();
    // Per texture, per atlas and a closing summary line.
    static std::string getCachedTextureInfo();
    // Megabytes of all atlas textures.
    static float getCachedTextureMemSize();
};

} // namespace tessera
