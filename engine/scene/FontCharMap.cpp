/*
 * Builds character-map fonts, whose glyphs are equal cells of one image, and turns them into a
 * fixed atlas. The description-file and image-file overloads both end in the texture overload,
 * which checks the texture and cell size before constructing. createFontAtlas then defines one
 * letter for each whole cell.
 */
#include "scene/FontCharMap.h"

#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Value.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/FontAtlas.h"

namespace tessera {

FontCharMap* FontCharMap::create(const std::string& plistFile)
{
    // The image name is taken relative to the folder of the resolved description path.
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plistFile);
    const size_t slash = fullPath.find_last_of('/');
    const std::string folder = (slash == std::string::npos ? fullPath : fullPath.substr(0, slash)) + "/";
    const ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    // A missing key reads as 0. The texture overload then refuses a zero width or height, so the
    // result is null.
    auto number = [&dict](const char* key) {
        auto it = dict.find(key);
        return it == dict.end() ? 0 : it->second.asInt();
    };
    auto textureName = dict.find("textureFilename");
    const std::string image = folder + (textureName == dict.end() ? std::string() : textureName->second.asString());
    return create(image, number("itemWidth"), number("itemHeight"), number("firstChar"));
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(charMapFile) : nullptr;
    if (!texture)
        return nullptr;
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    TS_RETURN_IF(!texture, nullptr, "tessera: FontCharMap::create: no texture");
    TS_RETURN_IF(itemWidth <= 0 || itemHeight <= 0, nullptr,
                 "tessera: FontCharMap::create: cell size %d x %d is not positive", itemWidth, itemHeight);
    return createWith(new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap),
                      [](FontCharMap*) { return true; });
}

int* FontCharMap::getHorizontalKerningForTextUTF32(const std::u32string& /*text*/, int& /*outNumLetters*/) const
{
    return nullptr;
}

FontAtlas* FontCharMap::createFontAtlas()
{
    if (!_texture)
        return nullptr;
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas)
        return nullptr;

    const Size& size = _texture->getContentSizeInPixels();
    // The line height stays in cell pixels, while the letter rectangles below are divided into
    // points.
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    const float factor = Director::getInstance()->getContentScaleFactor();
    FontLetterDefinition letter;
    letter.textureID = 0;
    letter.offsetX = 0.0f;
    letter.offsetY = 0.0f;
    letter.validDefinition = true;
    letter.width = _itemWidth / factor;
    letter.height = _itemHeight / factor;
    // Every letter advances by the whole cell width in pixels, with no offset and no kerning.
    letter.xAdvance = _itemWidth;

    // A cell size of zero or less defines nothing.
    const int rows = _itemHeight > 0 ? static_cast<int>(size.height / _itemHeight) : 0;
    const int columns = _itemWidth > 0 ? static_cast<int>(size.width / _itemWidth) : 0;
    char32_t code = static_cast<char32_t>(_mapStartChar);
    for (int row = 0; row < rows; ++row)
    {
        for (int col = 0; col < columns; ++col)
        {
            // With a content scale factor of 2 and 32-pixel cells, column 3 starts at U = 48
            // points.
            letter.U = _itemWidth * col / factor;
            letter.V = _itemHeight * row / factor;
            atlas->addLetterDefinition(code, letter);
            // Codes run left to right, then top to bottom, so with a first code of 48 and 8
            // columns the second row starts at 56.
            ++code;
        }
    }
    // Page 0 is the page that every letter's textureID of 0 refers to.
    atlas->addTexture(_texture, 0);
    return atlas;
}

} // namespace tessera
