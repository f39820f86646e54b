#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tessera {

class Font;
class FontAtlas;
class Texture2D;
class Vec2;
typedef struct _ttfConfig TTFConfig;

// Font atlases shared by labels, keyed by font kind, size, style and file. The
// cache keeps the reference each atlas was created with; every label holding
// an atlas has retained it once more. Main thread only.
class FontAtlasCache
{
public:
    // Each returns the cached atlas (not retained again) or a new one, null
    // when the font cannot be made.
    static FontAtlas* getFontAtlasTTF(const TTFConfig* config);
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset);
    // From a ".plist" description, keyed by the name as given.
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);
    // Gives a reference back; the entry goes when only the cache held it.
    // False for null or an atlas the cache does not hold.
    static bool releaseFontAtlas(FontAtlas* atlas);

    // Releases the cache's reference to every atlas. Outline-font atlases
    // still held by labels drop their pages and the labels rebuild; the atlases
    // labels create while doing so stay cached.
    static void purgeCachedData();
    // Per texture, per atlas and a closing summary line.
    static std::string getCachedTextureInfo();
    // Megabytes of all atlas textures.
    static float getCachedTextureMemSize();

private:
    static FontAtlas* lookup(const std::string& key);
    static FontAtlas* cacheAtlas(const std::string& key, Font* font);

    static std::unordered_map<std::string, FontAtlas*> _atlasMap;
    // Keys of atlases made while a purge runs.
    static std::unordered_set<std::string> _madeDuringPurge;
    static bool _purging;
};

} // namespace tessera
