/*
 * Draws a text from a character-map image with one textured quad per byte of the text. The
 * creation functions resolve a texture, from the texture cache or from a ".plist" description, and
 * the texture overload of initWithString sets up the atlas node and writes the text. setString
 * grows the atlas when needed, has updateAtlasValues rebuild the quads, then sizes the node and
 * sets how many quads to draw. updateColor later rewrites only the colours of those quads. Both
 * loops go through quadsOfString, so they never index past the atlas capacity.
 */
#include "scene/LabelAtlas.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "core/Director.h"
#include "core/StringUtils.h"
#include "core/Value.h"
#include "core/VertexTypes.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace tessera {

LabelAtlas* LabelAtlas::create() { return createWith(new (std::nothrow) LabelAtlas()); }

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startCharMap)
{
    return createWith(new (std::nothrow) LabelAtlas(), [&](LabelAtlas* label) {
        return label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& plistFile)
{
    return createWith(new (std::nothrow) LabelAtlas(),
                      [&](LabelAtlas* label) { return label->initWithString(string, plistFile); });
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // Without a texture cache the texture overload receives null.
    Texture2D* texture = cache ? cache->addImage(charMapFile) : nullptr;
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& plistFile)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plistFile);
    const size_t slash = fullPath.find_last_of('/');
    // The image name in the description is read relative to the folder part of the resolved path,
    // up to its last slash.
    const std::string folder = (slash == std::string::npos ? fullPath : fullPath.substr(0, slash)) + "/";
    const ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    // Keys that are missing read as 0.
    auto number = [&dict](const char* key) {
        auto it = dict.find(key);
        return it == dict.end() ? 0 : it->second.asInt();
    };
    auto textureName = dict.find("textureFilename");
    const std::string image = folder + (textureName == dict.end() ? std::string() : textureName->second.asString());
    // Cells in points, truncated; out-of-range sizes become 0 and fail below.
    const float scale = Director::getInstance()->getContentScaleFactor();
    auto cell = [&](const char* key) {
        // The description gives pixels, so each size is divided by the content scale factor: an
        // "itemWidth" of 64 at scale 2 gives 32-point cells, and 33 at scale 2 truncates to 16.
        const float points = number(key) / scale;
        return points > 0.0f && points < 2147483648.0f ? static_cast<int>(points) : 0;
    };
    return initWithString(string, image, cell("itemWidth"), cell("itemHeight"), number("firstChar"));
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap)
{
    // The atlas starts with room for one quad per byte of the text, clamped to the int range.
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight,
                                    static_cast<int>(std::min<size_t>(string.size(), INT32_MAX))))
        return false;
    _mapStartChar = startCharMap;
    // A fresh atlas: the text is written whatever the last one was.
    _string.clear();
    setString(string);
    return true;
}

ssize_t LabelAtlas::quadsOfString() const
{
    // With no atlas the capacity counts as 0, so the loops do nothing.
    const ssize_t capacity = _textureAtlas ? _textureAtlas->getCapacity() : 0;
    return std::min(static_cast<ssize_t>(_string.size()), capacity);
}

void LabelAtlas::setString(const std::string& label)
{
    // With no atlas yet, only the text is kept; no quads or size are written.
    if (!_textureAtlas)
    {
        _string = label;
        return;
    }
    const auto length = static_cast<ssize_t>(label.size());
    // Capacity only grows: a shorter text keeps the larger atlas and draws fewer quads.
    if (length > _textureAtlas->getTotalQuads())
        _textureAtlas->resizeCapacity(length);
    _string = label;
    updateAtlasValues();
    // One cell width per byte: "123" with 16 x 24 cells gives a node of 48 x 24.
    setContentSize(Size(static_cast<float>(_string.size()) * _itemWidth, static_cast<float>(_itemHeight)));
    // Beyond a capacity the atlas could not grow to nothing is drawn.
    setQuadsToDraw(length);
}

void LabelAtlas::updateAtlasValues()
{
    // An _itemsPerRow of 0 would divide by zero in the cell lookup below.
    if (_itemsPerRow == 0 || !_textureAtlas || !getTexture())
        return;

    Texture2D* texture = getTexture();
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    // Texture coordinates are taken in pixels, so the cell size in points is scaled unless the
    // node ignores the content scale factor.
    const float scale = _ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
    const float itemWidthInPixels = _itemWidth * scale;
    const float itemHeightInPixels = _itemHeight * scale;
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);

    const ssize_t count = quadsOfString();
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < count; ++i)
    {
        // Bytes below the first character wrap around to the high cells.
        const auto cell =
            static_cast<unsigned char>(static_cast<unsigned char>(_string[static_cast<size_t>(i)]) - _mapStartChar);
        // With first character '0' (48), the byte '5' (53) is cell 5; with 4 cells per row that is
        // column 1, row 1. The byte '/' (47) wraps to cell 255.
        const int column = cell % _itemsPerRow;
        const int row = cell / _itemsPerRow;

        // Normalised coordinates: column 1 of 32-pixel cells in a 128-pixel-wide texture spans
        // 0.25 to 0.5.
        const float left = column * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = row * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        // Vertex positions are in points, from the node's bottom-left corner; letter i covers x
        // from i to i+1 cell widths.
        const float x0 = static_cast<float>(i * _itemWidth);
        const float x1 = static_cast<float>((i + 1) * _itemWidth);
        const float y1 = static_cast<float>(_itemHeight);
        V3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl = {Vec3(x0, y1, 0), color, Tex2F(left, top)};
        quad.bl = {Vec3(x0, 0, 0), color, Tex2F(left, bottom)};
        quad.tr = {Vec3(x1, y1, 0), color, Tex2F(right, top)};
        quad.br = {Vec3(x1, 0, 0), color, Tex2F(right, bottom)};
    }
    if (count > 0)
    {
        // The atlas is marked dirty so that its buffers are refreshed from the changed quads.
        _textureAtlas->setDirty(true);
        const ssize_t total = _textureAtlas->getTotalQuads();
        // The quad total is raised to cover every written quad, and it is never lowered here.
        if (count > total)
            _textureAtlas->increaseTotalQuadsWith(count - total);
    }
}

void LabelAtlas::updateColor()
{
    if (!_textureAtlas)
        return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Premultiplied colour: red 200 at opacity 128 becomes 200 * 128 / 255 = 100.
    if (_isOpacityModifyRGB)
    {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255);
    }
    const ssize_t count = quadsOfString();
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < count; ++i)
    {
        // Each quad is copied, recoloured and written back at its own index through the atlas.
        V3F_C4B_T2F_Quad quad = quads[i];
        quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
        _textureAtlas->updateQuad(&quad, i);
    }
    // The Director is told that the frame must be drawn again.
    _director->setDirtyDraw();
}

std::string LabelAtlas::getDescription() const
{
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", _tag, _string.c_str());
}

} // namespace tessera
