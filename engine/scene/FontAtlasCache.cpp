#include "scene/FontAtlasCache.h"

#include <cstdint>
#include <cstdio>

#include "renderer/Texture2D.h"
#include "scene/FontAtlas.h"
#include "scene/FontCharMap.h"

namespace tessera {

std::unordered_map<std::string, FontAtlas*> FontAtlasCache::_atlasMap;

FontAtlas* FontAtlasCache::cacheAtlas(const std::string& key, Font* font)
{
    if (!font)
        return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    if (atlas)
        _atlasMap[key] = atlas;
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    if (!texture)
        return nullptr;
    char key[255];
    std::snprintf(key, sizeof(key), "name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    auto it = _atlasMap.find(key);
    if (it != _atlasMap.end())
        return it->second;
    return cacheAtlas(key, FontCharMap::create(texture, itemWidth, itemHeight, startCharMap));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap)
{
    char key[255];
    std::snprintf(key, sizeof(key), "%d %d %d %s", itemWidth, itemHeight, startCharMap, charMapFile.c_str());
    auto it = _atlasMap.find(key);
    if (it != _atlasMap.end())
        return it->second;
    return cacheAtlas(key, FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas)
{
    if (!atlas)
        return false;
    for (auto it = _atlasMap.begin(); it != _atlasMap.end(); ++it)
    {
        if (it->second != atlas)
            continue;
        if (atlas->getReferenceCount() == 1)
            _atlasMap.erase(it);
        atlas->release();
        return true;
    }
    return false;
}

void FontAtlasCache::purgeCachedData()
{
    // Atlases still held by labels keep their pages: only outline-font atlases,
    // which come with FreeType fonts, throw theirs away and have labels rebuild.
    auto atlases = _atlasMap;
    for (auto& entry : atlases)
        entry.second->release();
    _atlasMap.clear();
}

std::string FontAtlasCache::getCachedTextureInfo()
{
    std::string info;
    char line[4096];
    uint32_t totalBytes = 0;
    unsigned long totalTextures = 0;
    unsigned totalLetters = 0;
    for (const auto& entry : _atlasMap)
    {
        const FontAtlas* atlas = entry.second;
        uint32_t atlasBytes = 0;
        for (const auto& page : atlas->_atlasTextures)
        {
            Texture2D* texture = page.second;
            if (!texture)
                continue;
            const uint32_t bpp = texture->getBitsPerPixelForFormat();
            const uint32_t bits =
                bpp * static_cast<uint32_t>(texture->getPixelsWide()) * static_cast<uint32_t>(texture->getPixelsHigh());
            atlasBytes += bits / 8;
            std::snprintf(
                line, sizeof(line), "%s[%ld] rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
                static_cast<long>(page.first), static_cast<unsigned long>(texture->getReferenceCount()),
                static_cast<unsigned long>(texture->getName()), static_cast<unsigned long>(texture->getPixelsWide()),
                static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp),
                static_cast<unsigned long>(bits >> 13));
            info += line;
            ++totalTextures;
        }
        totalBytes += atlasBytes;
        totalLetters += static_cast<unsigned>(atlas->_letterDefinitions.size());
        std::snprintf(line, sizeof(line), "%s textures=%lu letters=%lu => %lu KB\n", entry.first.c_str(),
                      static_cast<unsigned long>(atlas->_atlasTextures.size()),
                      static_cast<unsigned long>(atlas->_letterDefinitions.size()),
                      static_cast<unsigned long>(atlasBytes >> 10));
        info += line;
    }
    std::snprintf(line, sizeof(line),
                  "FontAtlasCache dumpDebugInfo: %lu fonts %ld textures %u letters, for %lu KB (%.2f MB)\n",
                  static_cast<unsigned long>(_atlasMap.size()), static_cast<long>(totalTextures), totalLetters,
                  static_cast<unsigned long>(totalBytes >> 10), totalBytes / 1048576.0);
    info += line;
    return info;
}

float FontAtlasCache::getCachedTextureMemSize()
{
    uint32_t totalBytes = 0;
    for (const auto& entry : _atlasMap)
        for (const auto& page : entry.second->_atlasTextures)
            if (Texture2D* texture = page.second)
                totalBytes += texture->getBitsPerPixelForFormat() * static_cast<uint32_t>(texture->getPixelsWide()) *
                              static_cast<uint32_t>(texture->getPixelsHigh()) / 8;
    return static_cast<float>(totalBytes / 1048576.0);
}

} // namespace tessera
