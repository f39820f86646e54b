#pragma once

#include <string>

#include "scene/Font.h"

namespace tessera {

class Texture2D;

// A font of equal cells of an image, one per character, in consecutive codes
// row by row from a first character.
class FontCharMap : public Font
{
public:
    // From a ".plist" description ("textureFilename" relative to the
    // description's folder, "itemWidth", "itemHeight", "firstChar"); null when
    // the image does not load.
    static FontCharMap* create(const std::string& plistFile);
    // The image through the texture cache; null when it does not load.
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    // Every cell of the image defined once, on page 0.
    FontAtlas* createFontAtlas() override;
    // Character maps have no kerning.
    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;

protected:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
        : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight)
    {}

    // Not retained: the texture cache keeps it.
    Texture2D* _texture;
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

} // namespace tessera
