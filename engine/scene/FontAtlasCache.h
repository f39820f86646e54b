#pragma once

#include <string>
#include <unordered_map>

namespace tessera {

class Font;
class FontAtlas;
class Texture2D;

// Font atlases shared by labels, keyed by font kind, size and file. The cache
// keeps the reference each atlas was created with; every label holding an
// atlas has retained it once more. So far: character-map atlases; outline and
// bitmap fonts come with the label subsystem.
class FontAtlasCache
{
public:
    // The cached atlas (not retained again) or a new one; null when the font
    // cannot be made.
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);
    // Gives a reference back; the entry goes when only the cache held it.
    // False for null or an atlas the cache does not hold.
    static bool releaseFontAtlas(FontAtlas* atlas);

    // Releases the cache's reference to every atlas and empties it.
    static void purgeCachedData();
    // Per texture, per atlas and a closing summary line.
    static std::string getCachedTextureInfo();
    // Megabytes of all atlas textures.
    static float getCachedTextureMemSize();

private:
    static FontAtlas* cacheAtlas(const std::string& key, Font* font);

    static std::unordered_map<std::string, FontAtlas*> _atlasMap;
};

} // namespace tessera
