#include "scene/FontAtlasCache.h"

#include <cstdio>

namespace tessera {

void FontAtlasCache::purgeCachedData() {}

std::string FontAtlasCache::getCachedTextureInfo()
{
    const unsigned long fonts = 0;
    const long textures = 0;
    const unsigned letters = 0;
    const unsigned long totalBytes = 0;
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer),
                  "FontAtlasCache dumpDebugInfo: %lu fonts %ld textures %u letters, for %lu KB (%.2f MB)\n", fonts,
                  textures, letters, totalBytes / 1024, totalBytes / (1024.0 * 1024.0));
    return buffer;
}

float FontAtlasCache::getCachedTextureMemSize() { return 0.0f; }

} // namespace tessera
