#include "scene/LabelAtlas.h"

#include <new>

#include "core/BlendFunc.h"
#include "core/Director.h"
#include "core/Value.h"
#include "platform/FileUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace tessera {

LabelAtlas* LabelAtlas::create()
{
    auto* ret = new (std::nothrow) LabelAtlas();
    if (ret)
        ret->autorelease();
    return ret;
}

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
    Texture2D* texture = cache ? cache->addImage(charMapFile) : nullptr;
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& plistFile)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plistFile);
    const size_t slash = fullPath.find_last_of('/');
    const std::string folder = (slash == std::string::npos ? fullPath : fullPath.substr(0, slash)) + "/";
    const ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    auto number = [&dict](const char* key) {
        auto it = dict.find(key);
        return it == dict.end() ? 0 : it->second.asInt();
    };
    auto textureName = dict.find("textureFilename");
    const std::string image = folder + (textureName == dict.end() ? std::string() : textureName->second.asString());
    // Cells in points, truncated; out-of-range sizes become 0 and fail below.
    const float scale = Director::getInstance()->getContentScaleFactor();
    auto cell = [&](const char* key) {
        const float points = number(key) / scale;
        return points > 0.0f && points < 2147483648.0f ? static_cast<int>(points) : 0;
    };
    return initWithString(string, image, cell("itemWidth"), cell("itemHeight"), number("firstChar"));
}

LabelAtlas::~LabelAtlas()
{
    if (_texture)
        _texture->release();
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap)
{
    if (!texture || itemWidth <= 0 || itemHeight <= 0)
        return false;
    texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;

    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    const float scale = _ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
    _itemsPerRow = static_cast<int>(texture->getPixelsWide() / (itemWidth * scale));
    _itemsPerColumn = static_cast<int>(texture->getPixelsHigh() / (itemHeight * scale));
    _quads.reserve(string.size());
    _mapStartChar = startCharMap;
    setString(string);
    return true;
}

void LabelAtlas::setString(const std::string& label)
{
    if (label == _string && !_quads.empty())
        return;
    _string = label;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(_string.size() * _itemWidth), static_cast<float>(_itemHeight)));
    _director->setDirtyDraw();
}

void LabelAtlas::updateAtlasValues()
{
    _quads.clear();
    if (!_texture || _itemsPerRow <= 0 || _itemsPerColumn <= 0)
        return;

    const float scale = _ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
    const float textureWide = static_cast<float>(_texture->getPixelsWide());
    const float textureHigh = static_cast<float>(_texture->getPixelsHigh());
    const float itemWidthInPixels = _itemWidth * scale;
    const float itemHeightInPixels = _itemHeight * scale;
    const Color4B white(255, 255, 255, 255);

    for (size_t i = 0; i < _string.size(); ++i)
    {
        const int index = static_cast<unsigned char>(_string[i]) - _mapStartChar;
        // A character outside the sheet gets an empty cell.
        const bool inSheet = index >= 0 && index < _itemsPerRow * _itemsPerColumn;
        const int row = inSheet ? index / _itemsPerRow : 0;
        const int col = inSheet ? index % _itemsPerRow : 0;

        const float left = col * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = row * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        V3F_C4B_T2F_Quad quad;
        const float x0 = static_cast<float>(i * _itemWidth);
        const float x1 = x0 + _itemWidth;
        const float y1 = static_cast<float>(_itemHeight);
        quad.tl = {Vec3(x0, y1, 0), white, Tex2F(left, top)};
        quad.bl = {Vec3(x0, 0, 0), white, Tex2F(left, bottom)};
        quad.tr = {Vec3(x1, y1, 0), white, Tex2F(right, top)};
        quad.br = {Vec3(x1, 0, 0), white, Tex2F(right, bottom)};
        if (!inSheet)
            quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = Color4B(0, 0, 0, 0);
        _quads.push_back(quad);
    }
}

void LabelAtlas::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer || !_texture || _quads.empty())
        return;
    if (!_glProgramState)
    {
        // Quads are moved to world space by the renderer; only the projection remains.
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        if (!_glProgramState)
            return;
    }
    const BlendFunc blend =
        _texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    _quadCommand.init(_globalZOrder, _texture, _glProgramState, blend, _quads.data(),
                      static_cast<ssize_t>(_quads.size()), transform, flags);
    renderer->addCommand(&_quadCommand);
}

} // namespace tessera
