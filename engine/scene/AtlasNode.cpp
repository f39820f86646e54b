/*
 * Builds a node that draws a grid of equal tiles from one texture as the first N quads of a
 * texture atlas, queued as one quad command. initWithTileFile loads the texture through the
 * director's texture cache and hands it to initWithTexture, which creates and owns the atlas,
 * takes the blend function and the opacity-modifies-RGB flag from the texture's premultiplied
 * alpha, and counts whole tiles per row and column. The texture, atlas, blend and quad-count
 * setters mark the director's drawing dirty. The colour and opacity setters keep the colour as set
 * in _colorUnmodified and give Node a copy premultiplied by the displayed opacity while the flag
 * is on.
 */
#include "scene/AtlasNode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace tessera {

namespace {

// Whole tiles along one side; a content size made odd by the scale factor
// (infinite, not a number) gives none rather than an undefined conversion.
int tilesAlong(float extent, int tile)
{
    // The division is done in double, so a huge float extent cannot overflow before the checks
    // below; extent 100 with tile 32 gives trunc(3.125) = 3.
    const double tiles = std::trunc(static_cast<double>(extent) / tile);
    // A NaN quotient fails this comparison and yields 0 tiles.
    if (!(tiles >= 0.0))
        return 0;
    // Infinite or oversized counts are capped at INT_MAX, so the cast stays in range.
    return tiles > INT_MAX ? INT_MAX : static_cast<int>(tiles);
}

} // namespace

AtlasNode* AtlasNode::create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender)
{
    return createWith(new (std::nothrow) AtlasNode(), [&](AtlasNode* node) {
        return node->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender);
    });
}

AtlasNode::AtlasNode() = default;

AtlasNode::~AtlasNode()
{
    // The node holds one reference to its atlas, either from the new in initWithTexture or from
    // the retain in setTextureAtlas.
    if (_textureAtlas)
        _textureAtlas->release();
}

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // A missing texture cache is handled like an image that fails to load.
    Texture2D* texture = cache ? cache->addImage(tile) : nullptr;
    TS_RETURN_IF(!texture, false, "tessera: AtlasNode::initWithTileFile: cannot load the tile file %s", tile.c_str());
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender)
{
    TS_RETURN_IF(!texture, false, "tessera: AtlasNode::initWithTexture: no texture");
    TS_RETURN_IF(tileWidth <= 0 || tileHeight <= 0, false,
                 "tessera: AtlasNode::initWithTexture: tile size %d x %d is not positive", tileWidth, tileHeight);

    // The tile size must be stored before calculateMaxItems reads it below.
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _colorUnmodified = Color3B(255, 255, 255);
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    // The atlas is sized for itemsToRender quads; if its init fails, it is deleted directly and
    // the node keeps any atlas it already had.
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !atlas->initWithTexture(texture, itemsToRender))
    {
        delete atlas;
        log("%s", "tessera: Could not initialize AtlasNode. Invalid Texture.");
        return false;
    }
    // Calling init again drops the earlier atlas, so only one reference is ever held.
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = atlas;

    // Both blend updates need the new atlas in place, because getTexture reads the texture through
    // it. updateBlendFunc also re-applies the colour through setOpacityModifyRGB.
    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();
    // The count is stored directly, without setQuadsToDraw's clamp; draw still limits it to the
    // atlas capacity.
    _quadsToDraw = itemsToRender;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::calculateMaxItems()
{
    Texture2D* texture = getTexture();
    if (!texture || _itemWidth <= 0 || _itemHeight <= 0)
    {
        _itemsPerRow = _itemsPerColumn = 0;
        return;
    }
    // For a 256x128-point texture with 32x32 tiles this gives 8 per row and 4 per column. At
    // content scale 2 with the factor ignored, the 512x256 pixel size gives 16 and 8.
    const Size size = _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    _itemsPerRow = tilesAlong(size.width, _itemWidth);
    _itemsPerColumn = tilesAlong(size.height, _itemHeight);
}

// The base node fills no quads; subclasses write the atlas quads here.
void AtlasNode::updateAtlasValues() {}

void AtlasNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    // A missing texture is treated like one without premultiplied alpha.
    if (texture && texture->hasPremultipliedAlpha())
    {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    }
    else
    {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

void AtlasNode::updateOpacityModifyRGB()
{
    Texture2D* texture = getTexture();
    _isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

Texture2D* AtlasNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void AtlasNode::setTexture(Texture2D* texture)
{
    TS_RETURN_VOID_IF(!texture, "AtlasNode::setTexture : %s", "texture must not be null");
    TS_RETURN_VOID_IF(!_textureAtlas, "AtlasNode::setTexture : %s", "the node has no texture atlas yet");
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
    _director->setDirtyDraw();
}

void AtlasNode::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    _director->setDirtyDraw();
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    TS_RETURN_VOID_IF(!textureAtlas, "AtlasNode::setTextureAtlas : %s", "texture atlas must not be null");
    // Setting the atlas already held changes nothing.
    if (textureAtlas == _textureAtlas)
        return;
    textureAtlas->retain();
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = textureAtlas;
    _director->setDirtyDraw();
}

void AtlasNode::setQuadsToDraw(ssize_t quadsToDraw)
{
    // Without an atlas the capacity is 0, so any request becomes 0. With capacity 10, a request of
    // 15 gives 10 and -3 gives 0.
    const ssize_t capacity = _textureAtlas ? _textureAtlas->getCapacity() : 0;
    _quadsToDraw = std::clamp<ssize_t>(quadsToDraw, 0, capacity);
    _director->setDirtyDraw();
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Texture2D* texture = getTexture();
    // A texture implies an atlas, so the atlas reads below have one to read.
    if (!renderer || !texture || !_glProgramState)
        return;
    // The atlas may have been shrunk since the count was set.
    const ssize_t quads = std::min(_quadsToDraw, _textureAtlas->getCapacity());
    _quadCommand.init(_globalZOrder, texture, _glProgramState, _blendFunc, _textureAtlas->getQuads(), quads, transform,
                      flags);
    renderer->addCommand(&_quadCommand);
}

void AtlasNode::setColor(const Color3B& color)
{
    // With opacity 128, (200, 100, 50) is stored in Node as (100, 50, 25), because each channel
    // times 128 over 255 is truncated.
    _colorUnmodified = color;
    Color3B premultiplied = color;
    if (_isOpacityModifyRGB)
    {
        premultiplied.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255);
        premultiplied.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255);
        premultiplied.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255);
    }
    Node::setColor(premultiplied);
}

// While the flag is on, Node holds the premultiplied copy, so the colour as set is answered
// instead.
const Color3B& AtlasNode::getColor() const { return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor(); }

void AtlasNode::setOpacity(uint8_t opacity)
{
    Node::setOpacity(opacity);
    // The node colour carries the old opacity: premultiply again.
    if (_isOpacityModifyRGB)
        setColor(_colorUnmodified);
}

void AtlasNode::setOpacityModifyRGB(bool value)
{
    // The colour is read before the flag changes, since getColor answers from a different source
    // under each flag. Setting it again makes Node's colour match the new mode.
    const Color3B kept = getColor();
    _isOpacityModifyRGB = value;
    setColor(kept);
}

} // namespace tessera
