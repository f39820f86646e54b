/*
 * Keeps one FontAtlas per key built from the font kind and its parameters, so labels asking for
 * the same font, size and style share pages. Each getter formats a key and returns the atlas
 * lookup finds; otherwise cacheAtlas asks a newly made Font for its atlas and stores it.
 * releaseFontAtlas and purgeCachedData give references back. While a purge runs, the _purging flag
 * makes cacheAtlas record new keys in _madeDuringPurge, so the purge's closing erase spares them.
 * Both report functions read each atlas's pages and letter table directly.
 */
#include "scene/FontAtlasCache.h"

#include <cstdint>
#include <cstdio>

#include "core/StringUtils.h"
#include "core/math/Vec2.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "scene/FontAtlas.h"
#include "scene/FontCharMap.h"
#include "scene/FontFNT.h"
#include "scene/FontFreeType.h"
#include "scene/TTFConfig.h"

namespace tessera {

std::unordered_map<std::string, FontAtlas*> FontAtlasCache::_atlasMap;
std::unordered_set<std::string> FontAtlasCache::_madeDuringPurge;
bool FontAtlasCache::_purging = false;

FontAtlas* FontAtlasCache::lookup(const std::string& key)
{
    auto it = _atlasMap.find(key);
    return it == _atlasMap.end() ? nullptr : it->second;
}

// A null font, or a font that yields no atlas, stores nothing, so a failed build leaves the key
// free for a later try.
FontAtlas* FontAtlasCache::cacheAtlas(const std::string& key, Font* font)
{
    if (!font)
        return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    if (!atlas)
        return nullptr;
    // The reference the new atlas starts with becomes the cache's; a key already present is
    // overwritten.
    _atlasMap[key] = atlas;
    // Recording the key lets purgeCachedData tell this new atlas apart from the old entry under
    // the same key that it is about to erase.
    if (_purging)
        _madeDuringPurge.insert(key);
    return atlas;
}

// Keys are not cut short: two long paths sharing a prefix stay two fonts.
FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig* config)
{
    if (!config)
        return nullptr;
    const std::string path = FileUtils::getInstance()->getNewFilename(config->fontFilePath);
    // An outline of 1 or more turns the distance field off. The "df " prefix keeps distance-field
    // and plain atlases of one font apart: size 24, outline 0 and "fonts/a.ttf" give "24.00 0
    // fonts/a.ttf", or "df 24.00 0 fonts/a.ttf" with the field on.
    const bool useDistanceField = config->distanceFieldEnabled && config->outlineSize < 1;
    const std::string key =
        StringUtils::format(useDistanceField ? "df %.2f %d %s" : "%.2f %d %s", static_cast<double>(config->fontSize),
                            config->outlineSize, path.c_str());
    if (FontAtlas* atlas = lookup(key))
        return atlas;
    return cacheAtlas(key, FontFreeType::create(path, config->fontSize, config->glyphs, config->customGlyphs,
                                                useDistanceField, config->outlineSize));
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset)
{
    const std::string path = FileUtils::getInstance()->getNewFilename(fontFileName);
    // The image offset is part of the key, so one file drawn from two offsets gets two atlases;
    // offsets print with two decimals, so offsets equal to two decimals share one.
    const std::string key = StringUtils::format("%.2f %.2f %s", static_cast<double>(imageOffset.x),
                                                static_cast<double>(imageOffset.y), path.c_str());
    if (FontAtlas* atlas = lookup(key))
        return atlas;
    return cacheAtlas(key, FontFNT::create(path, imageOffset));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile)
{
    if (FontAtlas* atlas = lookup(plistFile))
        return atlas;
    return cacheAtlas(plistFile, FontCharMap::create(plistFile));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    if (!texture)
        return nullptr;
    // Two textures with different getName values get separate atlases even when their cell layouts
    // match.
    const std::string key =
        StringUtils::format("name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    if (FontAtlas* atlas = lookup(key))
        return atlas;
    return cacheAtlas(key, FontCharMap::create(texture, itemWidth, itemHeight, startCharMap));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap)
{
    const std::string key =
        StringUtils::format("%d %d %d %s", itemWidth, itemHeight, startCharMap, charMapFile.c_str());
    if (FontAtlas* atlas = lookup(key))
        return atlas;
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
        // A count of 1 means the cache's reference is the last one, so the entry must go before
        // release drops it; otherwise only the caller's reference is given back and the entry
        // stays.
        if (atlas->getReferenceCount() == 1)
            _atlasMap.erase(it);
        atlas->release();
        // The walk stops at the first match, so the erased iterator is never advanced.
        return true;
    }
    return false;
}

void FontAtlasCache::purgeCachedData()
{
    // The walk goes over a copy: the labels answering the purge events give
    // their atlases back and ask for new ones meanwhile.
    if (_purging)
        return; // asked again from a purge event: the running purge covers it
    const auto atlases = _atlasMap;
    _purging = true;
    for (const auto& entry : atlases)
    {
        FontAtlas* atlas = entry.second;
        // The count is read before release because the atlas must not be touched after its last
        // reference goes. A count above 1 means labels still hold it, and only then are they told
        // to rebuild.
        const unsigned count = atlas->getReferenceCount();
        atlas->release();
        if (count != 1)
            atlas->purgeTexturesAtlas();
    }
    _purging = false;
    // The entries walked go; the atlases labels made during the walk stay.
    for (const auto& entry : atlases)
    {
        // A key remade during the walk now maps to the new atlas, and erasing it would drop the
        // atlas a label just got.
        if (_madeDuringPurge.count(entry.first))
            continue;
        // Keys given back through releaseFontAtlas during the walk are already gone, hence the
        // find.
        auto it = _atlasMap.find(entry.first);
        if (it != _atlasMap.end())
            _atlasMap.erase(it);
    }
    // Cleared so the next purge starts with no spared keys.
    _madeDuringPurge.clear();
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
            // A page's bytes are bits per pixel times width times height over 8. A 512 x 512 page
            // at 8 bpp is 2097152 bits, or 262144 bytes, and bits >> 13 prints it as 256 KB.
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
    // The totals divide by 1024 for KB and by 1048576 for MB, so 262144 bytes shows as 256 KB
    // (0.25 MB).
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
    // Sums the same per-page bytes as getCachedTextureInfo without the report lines; one 512 x 512
    // page at 8 bpp gives 0.25.
    return static_cast<float>(totalBytes / 1048576.0);
}

} // namespace tessera
