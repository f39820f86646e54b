/*
 * Implements a textured node that draws in one of four modes: a single quad, a nine-slice of nine
 * quads sharing 16 vertices, a polygon from PolygonInfo, or a quad kept in a SpriteBatchNode's
 * texture atlas. Texture, rectangle, content size, stretch and flip changes all pass through
 * updateStretchFactor and updatePoly, which rebuild _quad or the slice arrays and hand them to
 * _polyInfo; quadChanged keeps a compact RectQuad copy in step with _quad. In batch mode the
 * vertices are instead written in updateTransform, in batch space, into the atlas slot. draw culls
 * against the visiting camera and then either appends the quad to the renderer's open run or
 * queues a triangles command.
 */
#include "scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Animation.h"
#include "scene/AnimationCache.h"
#include "scene/Camera.h"
#include "scene/DrawNode.h"
#include "scene/QWHierarchyDraw.h"
#include "scene/Scene.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace tessera {

const char* const Sprite::CC_2x2_WHITE_IMAGE_KEY = "/cc_2x2_white_image";

namespace {

// Scales origin and size alike, turning points into pixels: (1, 2, 3, 4) by 2 gives (2, 4, 6, 8).
Rect scaled(const Rect& r, float f)
{
    return Rect(r.origin.x * f, r.origin.y * f, r.size.width * f, r.size.height * f);
}

// NaN and negative factors count as no stretch at all.
float nonNegative(float value) { return std::isnan(value) ? 0.0f : std::max(0.0f, value); }

} // namespace

// --- creation ----------------------------------------------------------------------------------

Sprite* Sprite::create() { return createWith(new (std::nothrow) Sprite()); }

Sprite* Sprite::create(const std::string& filename)
{
    return createWith(new (std::nothrow) Sprite(), [&](Sprite* sprite) { return sprite->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect)
{
    return createWith(new (std::nothrow) Sprite(),
                      [&](Sprite* sprite) { return sprite->initWithFile(filename, rect); });
}

Sprite* Sprite::create(const PolygonInfo& info)
{
    return createWith(new (std::nothrow) Sprite(), [&](Sprite* sprite) { return sprite->initWithPolygon(info); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    return createWith(new (std::nothrow) Sprite(), [&](Sprite* sprite) { return sprite->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    return createWith(new (std::nothrow) Sprite(),
                      [&](Sprite* sprite) { return sprite->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    // A null frame is refused before allocating, so no sprite is built just to fail.
    if (!spriteFrame)
        return nullptr;
    return createWith(new (std::nothrow) Sprite(),
                      [&](Sprite* sprite) { return sprite->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    // A name the cache does not know gives null, which createWithSpriteFrame turns into a null
    // sprite.
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    return createWithSpriteFrame(frame);
}

// Zeroing the quad gives defined vertices, colours and coordinates before any init call.
Sprite::Sprite() { std::memset(static_cast<void*>(&_quad), 0, sizeof(_quad)); }

Sprite::~Sprite()
{
    // Drops the references taken by updateDebugOutline, setSpriteFrame and setTexture;
    // freeSlice9Arrays frees the nine-slice buffers and points _polyInfo back at _quad.
    if (_debugDrawNode)
        _debugDrawNode->release();
    freeSlice9Arrays();
    if (_spriteFrame)
        _spriteFrame->release();
    if (_texture)
        _texture->release();
}

// Leads to the shared white texture, through setTexture, with an empty rectangle.
bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO); }

bool Sprite::initWithTexture(Texture2D* texture)
{
    Rect rect;
    // The default rect is zero; with a texture it spans the whole texture from the origin.
    if (texture)
        rect.size = texture->getContentSize();
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    const bool result = Node::init();
    // State is reset only when Node::init succeeds; the dirty flags below are set either way.
    if (result)
    {
        _batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2::ZERO;
        std::memset(static_cast<void*>(&_quad), 0, sizeof(_quad));
        // Colours start white so the texture shows unchanged until updateColor runs; quadChanged
        // refreshes the compact copy.
        _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = Color4B::WHITE;
        quadChanged();
        // setTexture must run before setTextureRect: setTextureCoords reads _texture to normalise
        // coordinates and leaves them untouched when it is null.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        // With no batch this sets QUAD mode unless sliced, clears the atlas slot and writes the
        // quad vertices from the offset.
        setBatchNode(nullptr);
    }
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithFile(const std::string& filename)
{
    // Unlike the overload taking a rect, this one logs an empty name before refusing it.
    TS_RETURN_IF(filename.empty(), false, "Call Sprite::initWithFile with blank resource filename.");
    _fileName = filename;
    // 0 here and 1 in initWithSpriteFrameName mark which kind of name _fileName holds.
    _fileType = 0;
    TextureCache* cache = _director->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    // A failed load falls back to the cache's 404 texture, so the sprite still initialises; it
    // fails only when there is no cache or no texture at all.
    if (!texture && cache)
        texture = cache->get404Texture();
    if (!texture)
        return false;
    Rect rect;
    rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect)
{
    if (filename.empty())
        return false;
    _fileName = filename;
    _fileType = 0;
    TextureCache* cache = _director->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture && cache)
        texture = cache->get404Texture();
    if (!texture)
        return false;
    return initWithTexture(texture, rect);
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    if (spriteFrameName.empty())
        return false;
    _fileName = spriteFrameName;
    _fileType = 1;
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return false;
    // setSpriteFrame runs even if init failed, and lays the frame's offset, original size,
    // polygon, anchor and centre rect over the plain texture init.
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect(), spriteFrame->isRotated());
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithPolygon(const PolygonInfo& info)
{
    TextureCache* cache = _director->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(info.getFilename()) : nullptr;
    // initWithTexture resets the mode through setBatchNode, so POLYGON and the polygon data are
    // set only after it.
    if (!texture || !initWithTexture(texture))
        return false;
    _polyInfo = info;
    _renderMode = RenderMode::POLYGON;
    const float factor = _director->getContentScaleFactor();
    // The polygon rect is divided by the content scale factor: 200x100 at factor 2 gives a content
    // size of 100x50.
    Node::setContentSize(Size(info.getRect().size.width / factor, info.getRect().size.height / factor));
    return true;
}

// --- texture and rectangle ------------------------------------------------------------------------

void Sprite::setTexture(const std::string& filename)
{
    TextureCache* cache = _director->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    setTexture(texture);
    // The frame offset is cleared and the whole texture shown; a failed load gives the white
    // texture with a zero rect.
    _unflippedOffsetPositionFromCenter = Vec2::ZERO;
    Rect rect;
    if (texture)
        rect.size = texture->getContentSize();
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture)
{
    // A program state is created only once, with whichever texture comes first, and kept for later
    // textures.
    if (!_glProgramState)
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, texture));

    if (!texture)
    {
        // One shared white texture for every sprite without one.
        TextureCache* cache = _director->getTextureCache();
        texture = cache ? cache->getTextureForKey(CC_2x2_WHITE_IMAGE_KEY) : nullptr;
        if (!texture && cache)
        {
            // Sixteen bytes of 0xFF give the 2x2 image four full-valued bytes per pixel.
            unsigned char white[16];
            std::memset(white, 0xFF, sizeof(white));
            auto* image = new (std::nothrow) Image();
            if (image && image->initWithRawData(white, sizeof(white), 2, 2, 8))
                texture = cache->addImage(image, CC_2x2_WHITE_IMAGE_KEY);
            // The local Image reference is released whether or not it was added to the cache.
            if (image)
                image->release();
        }
    }

    // In batch mode the atlas supplies the texture, so _texture is left alone. updateBlendFunc
    // then picks blend and opacity handling from the new texture.
    if (_renderMode != RenderMode::QUAD_BATCHNODE && texture != _texture)
    {
        if (texture)
            texture->retain();
        if (_texture)
            _texture->release();
        _texture = texture;
        updateBlendFunc();
    }
    _director->setDirtyDraw();
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    // The untrimmed size becomes both content size and _originalContentSize, so a QUAD stretch
    // factor resets to 1 before updatePoly rebuilds the geometry.
    _rectRotated = rotated;
    Node::setContentSize(untrimmedSize);
    _originalContentSize = untrimmedSize;
    setVertexRect(rect);
    updateStretchFactor();
    updatePoly();
}

void Sprite::setContentSize(const Size& size)
{
    // In these modes only the node size changes; updateStretchFactor leaves the factor as it was.
    if (_renderMode == RenderMode::QUAD_BATCHNODE || _renderMode == RenderMode::POLYGON)
        log("%s : %s", "setContentSize",
            "Sprite::setContentSize() doesn't stretch the sprite when using QUAD_BATCHNODE or POLYGON render modes");
    Node::setContentSize(size);
    updateStretchFactor();
    updatePoly();
}

void Sprite::setStretchEnabled(bool enabled)
{
    if (_stretchEnabled == enabled)
        return;
    // Turning stretch off also drops any nine-slice, back to one quad, when the mode is QUAD or
    // SLICE9.
    if (!enabled)
        setCenterRectNormalized(Rect(0, 0, 1, 1));
    _stretchEnabled = enabled;
    updateStretchFactor();
    updatePoly();
}

void Sprite::setPolygonInfo(const PolygonInfo& info)
{
    // Only the data and mode are stored; content size and geometry are left as they were.
    _polyInfo = info;
    _renderMode = RenderMode::POLYGON;
}

// --- stretch and geometry -------------------------------------------------------------------------

void Sprite::updateStretchFactor()
{
    const Size& size = getContentSize();
    if (_renderMode == RenderMode::QUAD)
    {
        // Content 200x50 on an original 100x50 gives (2, 1); a 0/0 width gives NaN, which becomes
        // 0.
        _stretchFactor = Vec2(nonNegative(size.width / _originalContentSize.width),
                              nonNegative(size.height / _originalContentSize.height));
    }
    else if (_renderMode == RenderMode::SLICE9)
    {
        const float w = _rect.size.width;
        const float h = _rect.size.height;
        const Rect& c = _centerRectNormalized;
        // Only the centre column stretches: the trimmed margin and both borders come off first.
        // Example: w 90, original 90, centre at 1/3 and 1/3 wide, content 150 gives (150 − 0 − 30
        // − 30) / 30 = 3.
        const float x =
            (size.width - (_originalContentSize.width - w) - w * c.origin.x - w * (1 - c.origin.x - c.size.width)) /
            (w * c.size.width);
        const float y =
            (size.height - (_originalContentSize.height - h) - h * c.origin.y - h * (1 - c.origin.y - c.size.height)) /
            (h * c.size.height);
        _stretchFactor = Vec2(nonNegative(x), nonNegative(y));
    }
    _director->setDirtyDraw();
}

void Sprite::updatePoly()
{
    // Both quad modes rebuild _quad here; in batch mode setVertexCoords only marks the sprite
    // dirty and updateTransform writes the vertices.
    if (_renderMode == RenderMode::QUAD || _renderMode == RenderMode::QUAD_BATCHNODE)
    {
        Rect placement;
        if (_stretchEnabled)
        {
            // Stretched, the quad spans the rect scaled by the factor and setVertexCoords adds the
            // offset. Unstretched, it keeps its size and is centred: content 200 wide on an
            // original 100 gives x = 50.
            placement = Rect(0, 0, _rect.size.width * _stretchFactor.x, _rect.size.height * _stretchFactor.y);
        }
        else
        {
            const Size& size = getContentSize();
            placement = Rect((size.width - _originalContentSize.width) / 2,
                             (size.height - _originalContentSize.height) / 2, _rect.size.width, _rect.size.height);
        }
        setTextureCoords(_rect, &_quad);
        setVertexCoords(placement, &_quad);
        // _polyInfo is given _quad so the outline and colour code see the quad just built.
        _polyInfo.setQuad(&_quad);
        quadChanged();
    }
    else if (_renderMode == RenderMode::SLICE9 && _trianglesVertex && _trianglesIndex)
    {
        const float w = _rect.size.width;
        const float h = _rect.size.height;
        const Rect& c = _centerRectNormalized;
        // Columns left to right, rows bottom to top, in texture points.
        const float cols[3] = {w * c.origin.x, w * c.size.width, w * (1 - c.origin.x - c.size.width)};
        const float rows[3] = {h * c.origin.y, h * c.size.height, h * (1 - c.origin.y - c.size.height)};

        // Texture rectangle of slice (column i, row j).
        Rect textureRects[9];
        for (int j = 0; j < 3; ++j)
        {
            for (int i = 0; i < 3; ++i)
            {
                Rect& r = textureRects[j * 3 + i];
                r.size = Size(cols[i], rows[j]);
                if (!_rectRotated)
                {
                    // x adds the widths of the columns to the left. For y, rows 10, 20, 30 from
                    // bottom to top put the top row at +0, the middle at +30 and the bottom at
                    // +50.
                    r.origin.x = _rect.origin.x + (i > 0 ? cols[0] : 0) + (i > 1 ? cols[1] : 0);
                    // Texture y grows downwards: the top row starts at the rect's y.
                    r.origin.y = _rect.origin.y + (j < 2 ? rows[2] : 0) + (j < 1 ? rows[1] : 0);
                }
                else
                {
                    // In a rotated rect the atlas x runs along the sprite's rows and y along its
                    // columns, so rows and columns swap roles.
                    r.origin.x = _rect.origin.x + (j > 0 ? rows[0] : 0) + (j > 1 ? rows[1] : 0);
                    r.origin.y = _rect.origin.y + (i > 0 ? cols[0] : 0) + (i > 1 ? cols[1] : 0);
                }
            }
        }

        // Placement in the content: borders keep their size unless the
        // content is narrower than both together, then each takes half.
        const Size& size = getContentSize();
        // Only the centre is scaled: a 30-point centre at factor 3 is placed 90 wide.
        const float middleW = cols[1] * _stretchFactor.x;
        const float middleH = rows[1] * _stretchFactor.y;
        float leftW = cols[0], rightW = cols[2], bottomH = rows[0], topH = rows[2];
        // Borders of 30 and 30 in content 40 wide become 20 each; the stretch factor is then
        // clamped to 0, so the centre takes no width.
        if (size.width < cols[0] + cols[2])
            leftW = rightW = size.width / 2;
        if (size.height < rows[0] + rows[2])
            bottomH = topH = size.height / 2;
        const float placedW[3] = {leftW, middleW, rightW};
        const float placedH[3] = {bottomH, middleH, topH};
        float colX[3], rowY[3];
        // A flip mirrors the order of the columns: the right border goes at 0 and the left one
        // last, so the picture reverses while each slice keeps its own width.
        if (!_flippedX)
        {
            colX[0] = 0;
            colX[1] = leftW;
            colX[2] = leftW + middleW;
        }
        else
        {
            colX[2] = 0;
            colX[1] = rightW;
            colX[0] = rightW + middleW;
        }
        if (!_flippedY)
        {
            rowY[0] = 0;
            rowY[1] = bottomH;
            rowY[2] = bottomH + middleH;
        }
        else
        {
            rowY[2] = 0;
            rowY[1] = topH;
            rowY[0] = topH + middleH;
        }

        // A working copy carries _quad's colours onto the slice vertices; only coordinates are
        // overwritten per slice.
        V3F_C4B_T2F_Quad quad = _quad;
        for (int slice = 0; slice < 9; ++slice)
        {
            const int i = slice % 3;
            const int j = slice / 3;
            setTextureCoords(textureRects[slice], &quad);
            setVertexCoords(Rect(colX[i], rowY[j], placedW[i], placedH[j]), &quad);
            populateTriangle(slice, quad);
        }
        TrianglesCommand::Triangles triangles;
        triangles.verts = _trianglesVertex;
        // Sixteen vertices form a 4x4 grid shared by neighbouring slices; 54 indices are nine
        // slices of two triangles each.
        triangles.vertCount = 16;
        triangles.indices = _trianglesIndex;
        triangles.indexCount = 54;
        _polyInfo.setTriangles(triangles);
    }
    _director->setDirtyDraw();
}

void Sprite::populateTriangle(int quadIndex, const V3F_C4B_T2F_Quad& quad)
{
    // Only the four corner slices write, because their corners together cover all 16 grid
    // vertices: slot 0 fills 0, 1, 4, 5; slot 2 fills 2, 3, 6, 7; slot 6 fills 8, 9, 12, 13; slot
    // 8 fills 10, 11, 14, 15.
    if (quadIndex != 0 && quadIndex != 2 && quadIndex != 6 && quadIndex != 8)
        return;
    int slot = quadIndex;
    // Under a flip a slice writes the mirrored slot: with X flipped slice 0 goes to slot 2. The
    // grid then stays ordered by position, left to right and bottom to top.
    if (_flippedX)
        slot = (slot % 3 == 0) ? slot + 2 : slot - 2;
    if (_flippedY)
        slot = (slot < 3) ? slot + 6 : slot - 6;
    const int k = slot * 4 / 3;
    _trianglesVertex[k] = quad.bl;
    _trianglesVertex[k + 1] = quad.br;
    _trianglesVertex[k + 4] = quad.tl;
    _trianglesVertex[k + 5] = quad.tr;
}

void Sprite::setTextureCoords(const Rect& rect)
{
    setTextureCoords(rect, &_quad);
    quadChanged();
}

void Sprite::setTextureCoords(const Rect& rectInPoints, V3F_C4B_T2F_Quad* outQuad)
{
    // In batch mode the atlas texture is used, since setTexture leaves _texture unchanged there.
    Texture2D* texture =
        (_renderMode == RenderMode::QUAD_BATCHNODE && _textureAtlas) ? _textureAtlas->getTexture() : _texture;
    if (!texture)
        return;
    // Points become pixels, then atlas fractions: rect (32, 0, 64, 64) at factor 1 in a 256x128
    // texture gives left 0.125, right 0.375, top 0, bottom 0.5.
    const Rect rect = scaled(rectInPoints, _director->getContentScaleFactor());
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());

    // A rotated rect lies turned in the atlas, so its sides swap: a 64x32 rect covers 32 pixels
    // across and 64 down.
    const float rw = _rectRotated ? rect.size.height : rect.size.width;
    const float rh = _rectRotated ? rect.size.width : rect.size.height;
    float left = rect.origin.x / atlasWidth;
    float right = (rect.origin.x + rw) / atlasWidth;
    float top = rect.origin.y / atlasHeight;
    float bottom = (rect.origin.y + rh) / atlasHeight;

    // The corners turn with the rect, so flipping Y swaps left and right and flipping X swaps top
    // and bottom.
    if (_rectRotated)
    {
        if (_flippedY)
            std::swap(left, right);
        if (_flippedX)
            std::swap(top, bottom);
        outQuad->bl.texCoords = Tex2F(left, top);
        outQuad->br.texCoords = Tex2F(left, bottom);
        outQuad->tl.texCoords = Tex2F(right, top);
        outQuad->tr.texCoords = Tex2F(right, bottom);
    }
    else
    {
        if (_flippedX)
            std::swap(left, right);
        if (_flippedY)
            std::swap(top, bottom);
        // Texture y grows downwards, so the bottom vertices take the bottom coordinate.
        outQuad->bl.texCoords = Tex2F(left, bottom);
        outQuad->br.texCoords = Tex2F(right, bottom);
        outQuad->tl.texCoords = Tex2F(left, top);
        outQuad->tr.texCoords = Tex2F(right, top);
    }
}

void Sprite::setVertexCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad)
{
    // The offset is the frame offset, mirrored under flips, plus half the trimmed margin: original
    // 100x100, rect 80x60, offset (5, 0) gives (15, 20).
    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX)
        relativeOffset.x = -relativeOffset.x;
    if (_flippedY)
        relativeOffset.y = -relativeOffset.y;
    _offsetPosition.x = relativeOffset.x + (_originalContentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_originalContentSize.height - _rect.size.height) / 2;

    if (_renderMode == RenderMode::QUAD_BATCHNODE)
    {
        // The batch path computes the vertices.
        setDirty(true);
        return;
    }
    // Only QUAD scales the offset with the stretch; SLICE9 adds it unscaled to each slice's
    // placement.
    if (_renderMode == RenderMode::QUAD)
    {
        _offsetPosition.x *= _stretchFactor.x;
        _offsetPosition.y *= _stretchFactor.y;
    }

    const float x1 = _offsetPosition.x + rect.origin.x;
    const float y1 = _offsetPosition.y + rect.origin.y;
    const float x2 = x1 + rect.size.width;
    const float y2 = y1 + rect.size.height;
    outQuad->bl.vertices = Vec3(x1, y1, 0);
    outQuad->br.vertices = Vec3(x2, y1, 0);
    outQuad->tl.vertices = Vec3(x1, y2, 0);
    outQuad->tr.vertices = Vec3(x2, y2, 0);
}

// --- nine-slice ---------------------------------------------------------------------------------------

void Sprite::setCenterRectNormalized(const Rect& rectTopLeft)
{
    // Polygon and batched sprites cannot be sliced, so the call is logged and ignored.
    if (_renderMode != RenderMode::QUAD && _renderMode != RenderMode::SLICE9)
    {
        log("%s : %s", "setCenterRectNormalized",
            "Warning: Sprite::setCenterRectNormalized() only works with QUAD and SLICE9 render modes");
        return;
    }
    // Stored with y measured from the bottom.
    const Rect rect(rectTopLeft.origin.x, 1 - rectTopLeft.origin.y - rectTopLeft.size.height, rectTopLeft.size.width,
                    rectTopLeft.size.height);
    // A top-left rect at y 0.1 and 0.3 high is stored at y 0.6; an unchanged rect returns before
    // any rebuild.
    if (_centerRectNormalized.equals(rect))
        return;
    _centerRectNormalized = rect;

    // The full unit rect means no slicing: the sprite goes back to one quad and the arrays are
    // freed.
    if (rect.equals(Rect(0, 0, 1, 1)))
    {
        _renderMode = RenderMode::QUAD;
        freeSlice9Arrays();
    }
    else if (_renderMode != RenderMode::SLICE9)
    {
        auto* vertices = static_cast<V3F_C4B_T2F*>(ccMallocNoChunk(sizeof(V3F_C4B_T2F) * 16));
        auto* indices = static_cast<unsigned short*>(ccMallocNoChunk(sizeof(unsigned short) * 54));
        // On failure neither buffer is kept and the stored rect goes back to full, so the sprite
        // stays a single quad.
        if (!vertices || !indices)
        {
            ccFree(vertices);
            ccFree(indices);
            log("tessera: Sprite: not enough memory for a nine-slice");
            _centerRectNormalized = Rect(0, 0, 1, 1);
            return;
        }
        // The vertices start zeroed; updatePoly below fills them through populateTriangle.
        std::memset(static_cast<void*>(vertices), 0, sizeof(V3F_C4B_T2F) * 16);
        _trianglesVertex = vertices;
        _trianglesIndex = indices;
        _renderMode = RenderMode::SLICE9;
        // Slice i's bottom-left grid vertex is b = i*4/3, giving 0, 1, 2, 4, 5, 6, 8, 9, 10; its
        // triangles are (b+4, b, b+5) and (b+1, b+5, b).
        for (int i = 0; i < 9; ++i)
        {
            const auto b = static_cast<unsigned short>(i * 4 / 3);
            unsigned short* out = _trianglesIndex + i * 6;
            out[0] = static_cast<unsigned short>(b + 4);
            out[1] = b;
            out[2] = static_cast<unsigned short>(b + 5);
            out[3] = static_cast<unsigned short>(b + 1);
            out[4] = static_cast<unsigned short>(b + 5);
            out[5] = b;
        }
    }
    updateStretchFactor();
    updatePoly();
    // updateColor runs last so the fresh vertices, zeroed at allocation, get the current colour.
    updateColor();
}

Rect Sprite::getCenterRectNormalized() const
{
    const Rect& r = _centerRectNormalized;
    // Converts back to y measured from the top, the inverse of the conversion in the setter.
    return Rect(r.origin.x, 1 - r.origin.y - r.size.height, r.size.width, r.size.height);
}

void Sprite::setCenterRect(const Rect& rectInPoints)
{
    if (_renderMode != RenderMode::QUAD && _renderMode != RenderMode::SLICE9)
    {
        log("%s : %s", "setCenterRect",
            "Warning: Sprite::setCenterRect() only works with QUAD and SLICE9 render modes");
        return;
    }
    // A sprite with no original size is left unsliced, as is one with an empty rect.
    if (_originalContentSize.width == 0 && _originalContentSize.height == 0)
        return;
    const Size& size = _rect.size;
    if (size.width <= 0 || size.height <= 0)
        return;
    // Points are normalised against the rect: centre (30, 30, 30, 30) on 90x90 gives a third for
    // each value.
    setCenterRectNormalized(Rect(rectInPoints.origin.x / size.width, rectInPoints.origin.y / size.height,
                                 rectInPoints.size.width / size.width, rectInPoints.size.height / size.height));
}

Rect Sprite::getCenterRect() const
{
    Rect r = getCenterRectNormalized();
    r.origin.x *= _rect.size.width;
    r.size.width *= _rect.size.width;
    r.origin.y *= _rect.size.height;
    r.size.height *= _rect.size.height;
    return r;
}

void Sprite::freeSlice9Arrays()
{
    // _polyInfo is moved to _quad before the buffers go, so it never keeps pointing at freed slice
    // vertices.
    if (_polyInfo.triangles.verts == _trianglesVertex && _trianglesVertex)
        _polyInfo.setQuad(&_quad);
    ccFree(_trianglesVertex);
    ccFree(_trianglesIndex);
    _trianglesVertex = nullptr;
    _trianglesIndex = nullptr;
}

// --- sprite frames -------------------------------------------------------------------------------------

void Sprite::setSpriteFrame(const std::string& spriteFrameName)
{
    if (spriteFrameName.empty())
        return;
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame)
{
    // A missing frame (the cache has logged it) keeps what is shown.
    if (!newFrame)
        return;
    // The new frame is retained before the old one is released; setting the same frame again keeps
    // a single reference.
    if (_spriteFrame != newFrame)
    {
        newFrame->retain();
        if (_spriteFrame)
            _spriteFrame->release();
        _spriteFrame = newFrame;
    }
    // The offset is set before setTextureRect so setVertexCoords places the quad with it.
    _unflippedOffsetPositionFromCenter = newFrame->getOffset();

    Texture2D* texture = newFrame->getTexture();
    // Only a different texture triggers setTexture and its blend update.
    if (texture != _texture)
        setTexture(texture);
    _rectRotated = newFrame->isRotated();
    setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());

    // A polygon frame switches mode after setTextureRect. Flips already set are applied to its
    // vertices by mirroring them, and updateColor paints them.
    if (newFrame->hasPolygonInfo())
    {
        _polyInfo = newFrame->getPolygonInfo();
        _renderMode = RenderMode::POLYGON;
        if (_flippedX)
            flipX();
        if (_flippedY)
            flipY();
        updateColor();
    }
    if (newFrame->hasAnchorPoint())
        setAnchorPoint(newFrame->getAnchorPoint());
    // setCenterRect acts only in QUAD or SLICE9, so a polygon frame's centre rect is logged and
    // ignored.
    if (newFrame->hasCenterRect())
        setCenterRect(newFrame->getCenterRect());
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex)
{
    if (animationName.empty())
        return;
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    TS_RETURN_VOID_IF(!animation, "tessera: Sprite: animation '%s' not found", animationName.c_str());
    const auto& frames = animation->getFrames();
    // Negative and past-the-end indices log and return; a null entry in the frame list is skipped.
    TS_RETURN_VOID_IF(frameIndex < 0 || frameIndex >= frames.size(), "tessera: Sprite: animation '%s' has no frame %zd",
                      animationName.c_str(), frameIndex);
    AnimationFrame* frame = frames.at(frameIndex);
    if (frame)
        setSpriteFrame(frame->getSpriteFrame());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    if (!frame)
        return false;
    const Texture2D* texture = frame->getTexture();
    // Textures compare by GL name rather than pointer, and the offset must match as well; rotation
    // and original size are not compared.
    return frame->getRect().equals(_rect) && texture && _texture && texture->getName() == _texture->getName() &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

SpriteFrame* Sprite::getSpriteFrame() const
{
    // Without a stored frame, one is made on each call from the current state, scaled to pixels: a
    // 50x50 rect at factor 2 gives 100x100.
    if (_spriteFrame)
        return _spriteFrame;
    const float factor = _director->getContentScaleFactor();
    return SpriteFrame::createWithTexture(
        _texture, scaled(_rect, factor), _rectRotated,
        Vec2(_unflippedOffsetPositionFromCenter.x * factor, _unflippedOffsetPositionFromCenter.y * factor),
        Size(_originalContentSize.width * factor, _originalContentSize.height * factor));
}

// --- flips, colour, blending ---------------------------------------------------------------------------

void Sprite::setFlippedX(bool flippedX)
{
    // Setting the current value does nothing; otherwise the mode's flip handling runs once.
    if (_flippedX == flippedX)
        return;
    _flippedX = flippedX;
    flipX();
}

void Sprite::setFlippedY(bool flippedY)
{
    if (_flippedY == flippedY)
        return;
    _flippedY = flippedY;
    flipY();
}

void Sprite::flipX()
{
    // A batched sprite gets new texture coordinates in the next updateTransform. A polygon mirrors
    // each vertex across the width, so x 10 in 100 becomes 90 and a second call undoes it. Quad
    // and slice modes rebuild through updatePoly, which reads the flag.
    if (_renderMode == RenderMode::QUAD_BATCHNODE)
    {
        _texCoordsDirty = true;
        setDirty(true);
    }
    else if (_renderMode == RenderMode::POLYGON)
    {
        const float width = getContentSize().width;
        for (int i = 0; i < _polyInfo.triangles.vertCount; ++i)
            _polyInfo.triangles.verts[i].vertices.x = width - _polyInfo.triangles.verts[i].vertices.x;
        _director->setDirtyDraw();
    }
    else
    {
        updatePoly();
    }
}

void Sprite::flipY()
{
    // Same three paths as flipX, mirroring across the content height.
    if (_renderMode == RenderMode::QUAD_BATCHNODE)
    {
        _texCoordsDirty = true;
        setDirty(true);
    }
    else if (_renderMode == RenderMode::POLYGON)
    {
        const float height = getContentSize().height;
        for (int i = 0; i < _polyInfo.triangles.vertCount; ++i)
            _polyInfo.triangles.verts[i].vertices.y = height - _polyInfo.triangles.verts[i].vertices.y;
        _director->setDirtyDraw();
    }
    else
    {
        updatePoly();
    }
}

void Sprite::updateColor()
{
    Color4B color4(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // With opacity modifying RGB, colours are premultiplied and truncated: red 200 at opacity 128
    // gives 25600 / 255 ≈ 100.
    if (_opacityModifyRGB)
    {
        color4.r = static_cast<uint8_t>(color4.r * _displayedOpacity / 255.0f);
        color4.g = static_cast<uint8_t>(color4.g * _displayedOpacity / 255.0f);
        color4.b = static_cast<uint8_t>(color4.b * _displayedOpacity / 255.0f);
    }
    // Both the polygon vertices and _quad take the colour, so every mode draws with it.
    for (int i = 0; i < _polyInfo.triangles.vertCount; ++i)
        _polyInfo.triangles.verts[i].colors = color4;
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = color4;
    quadChanged();

    if (_renderMode == RenderMode::QUAD_BATCHNODE)
    {
        // A batched sprite with an atlas slot writes it at once; without one it is marked dirty
        // for updateTransform.
        if (_atlasIndex != INDEX_NOT_INITIALIZED && _textureAtlas)
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        else
            setDirty(true);
    }
    _director->setDirtyDraw();
}

void Sprite::setGLProgramState(GLProgramState* glProgramState)
{
    Node::setGLProgramState(glProgramState);
    // draw reads _drawProgramState, so it follows every program change.
    _drawProgramState = _glProgramState;
}

void Sprite::setOpacityModifyRGB(bool modify)
{
    if (_opacityModifyRGB == modify)
        return;
    _opacityModifyRGB = modify;
    updateColor();
}

void Sprite::updateBlendFunc()
{
    // Premultiplied textures get the premultiplied blend and colours scaled by opacity; other
    // textures get neither.
    if (_texture && _texture->hasPremultipliedAlpha())
    {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    }
    else
    {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
    _director->setDirtyDraw();
}

// --- transform setters: batched quads follow ---------------------------------------------------------

void Sprite::markBatchDirty()
{
    // A sprite already recursively dirty returns at once, so repeated calls do not walk the
    // children again.
    if (_recursiveDirty)
        return;
    _recursiveDirty = true;
    setDirty(true);
    if (!_children.empty())
        setDirtyRecursively(true);
}

void Sprite::setVisible(bool visible)
{
    Node::setVisible(visible);
    markBatchDirty();
}

void Sprite::setIgnoreAnchorPointForPosition(bool value) { Node::setIgnoreAnchorPointForPosition(value); }

void Sprite::setDirtyRecursively(bool value)
{
    _recursiveDirty = value;
    setDirty(value);
    // Children that are not sprites are not descended into.
    for (Node* child : _children)
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            sprite->setDirtyRecursively(true);
}

// --- children and batching ----------------------------------------------------------------------------

void Sprite::addChild(Node* child, int zOrder, int tag)
{
    if (!child)
        return;
    // In batch mode a child must be a sprite using the atlas texture (one without a texture
    // passes). It is added as a node, then appended to the batch, and removed again if appending
    // fails.
    if (_renderMode == RenderMode::QUAD_BATCHNODE && _batchNode)
    {
        auto* sprite = dynamic_cast<Sprite*>(child);
        TS_RETURN_VOID_IF(!sprite, "tessera: Sprite: a batched sprite only takes sprites as children");
        TS_RETURN_VOID_IF(sprite->getTexture() && _textureAtlas && sprite->getTexture() != _textureAtlas->getTexture(),
                          "tessera: Sprite: a batched child must use the batch's texture");
        if (!canAdopt(child, "tessera: Sprite: addChild"))
            return;
        Node::addChild(child, zOrder, tag);
        // If Node::addChild did not make this sprite the parent, there is nothing to append.
        if (child->getParent() != this)
            return;
        if (!_batchNode->appendChild(sprite))
        {
            Node::removeChild(child, true);
            return;
        }
        // Flagging the reorder walks up the sprite ancestors so sorting reaches the new child.
        if (!_reorderChildDirty)
            setReorderChildDirtyRecursively();
        // A childless sprite kept no matrix for children: compute it again.
        setDirty(true);
        return;
    }
    Node::addChild(child, zOrder, tag);
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name)
{
    if (!child)
        return;
    // Same batch rules and order of steps as the overload taking a tag.
    if (_renderMode == RenderMode::QUAD_BATCHNODE && _batchNode)
    {
        auto* sprite = dynamic_cast<Sprite*>(child);
        TS_RETURN_VOID_IF(!sprite, "tessera: Sprite: a batched sprite only takes sprites as children");
        TS_RETURN_VOID_IF(sprite->getTexture() && _textureAtlas && sprite->getTexture() != _textureAtlas->getTexture(),
                          "tessera: Sprite: a batched child must use the batch's texture");
        if (!canAdopt(child, "tessera: Sprite: addChild"))
            return;
        Node::addChild(child, zOrder, name);
        if (child->getParent() != this)
            return;
        if (!_batchNode->appendChild(sprite))
        {
            Node::removeChild(child, true);
            return;
        }
        if (!_reorderChildDirty)
            setReorderChildDirtyRecursively();
        setDirty(true);
        return;
    }
    Node::addChild(child, zOrder, name);
}

void Sprite::reorderChild(Node* child, int zOrder)
{
    if (!child)
        return;
    // The batch is told to reorder only on the first call; later calls find the flag already set.
    if (_renderMode == RenderMode::QUAD_BATCHNODE && _batchNode && !_reorderChildDirty)
    {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, zOrder);
}

void Sprite::removeChild(Node* child, bool cleanup)
{
    if (!child)
        return;
    // Only a child actually under this sprite is taken out of the atlas.
    if (_renderMode == RenderMode::QUAD_BATCHNODE && _batchNode && child->getParent() == this)
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            _batchNode->removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_renderMode == RenderMode::QUAD_BATCHNODE && _batchNode)
    {
        for (Node* child : _children)
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                _batchNode->removeSpriteFromAtlas(sprite);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren()
{
    // Nothing is sorted unless a reorder was flagged.
    if (!_reorderChildDirty)
        return;
    Node::sortAllChildren();
    // In batch mode sorting goes one level further, into each child.
    if (_renderMode == RenderMode::QUAD_BATCHNODE)
    {
        for (Node* child : _children)
            child->sortAllChildren();
    }
    _director->setDirtyDraw();
}

void Sprite::setReorderChildDirtyRecursively()
{
    // Each sprite ancestor up to the batch node is flagged; the walk stops at the first non-sprite
    // ancestor.
    if (_reorderChildDirty)
        return;
    _reorderChildDirty = true;
    Node* node = _parent;
    while (node && node != _batchNode)
    {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite)
            break;
        sprite->setReorderChildDirtyRecursively();
        node = node->getParent();
    }
}

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode)
{
    _batchNode = spriteBatchNode;
    // Leaving a batch: QUAD mode unless sliced, and no atlas slot. The vertices are rewritten in
    // local space from the offset, because updateTransform wrote them in batch space.
    if (!_batchNode)
    {
        if (_renderMode != RenderMode::SLICE9)
            _renderMode = RenderMode::QUAD;
        _atlasIndex = INDEX_NOT_INITIALIZED;
        setTextureAtlas(nullptr);
        _recursiveDirty = false;
        setDirty(false);
        // Its model-view matrix was not kept up to date while batched.
        markTransformDirty();

        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        _quad.bl.vertices = Vec3(x1, y1, 0);
        _quad.br.vertices = Vec3(x2, y1, 0);
        _quad.tl.vertices = Vec3(x1, y2, 0);
        _quad.tr.vertices = Vec3(x2, y2, 0);
        quadChanged();
        if (_renderMode == RenderMode::QUAD)
            _polyInfo.setQuad(&_quad);
    }
    else
    {
        // Joining a batch: texture coordinates are marked for recomputation against the atlas, and
        // the batch matrix starts at identity.
        _renderMode = RenderMode::QUAD_BATCHNODE;
        _texCoordsDirty = true;
        _transformToBatch = Mat4::IDENTITY;
        setTextureAtlas(_batchNode->getTextureAtlas());
        _polyInfo.setQuad(&_quad);
    }
    _director->setDirtyDraw();
}

void Sprite::updateTransform()
{
    if (_renderMode != RenderMode::QUAD_BATCHNODE)
    {
        Node::updateTransform();
        return;
    }
    // Below a batched sprite only sprites are taken (addChild refuses others).
    auto* parentSprite =
        (_parent && _parent != static_cast<Node*>(_batchNode)) ? static_cast<Sprite*>(_parent) : nullptr;
    // A parent whose quad moved in this pass moves its children's too.
    const bool parentMoved = parentSprite && parentSprite->_batchQuadMoved;
    _batchQuadMoved = false;
    // A quad is rewritten when the sprite is dirty, when its transform changed, or when its
    // parent's quad moved in this pass, so a move cascades down.
    if (_dirty || _transformUpdated || parentMoved)
    {
        _batchQuadMoved = true;
        _transformUpdated = false;
        // Hidden sprites, and children of hidden ones, get a zero-area quad so their atlas slot
        // draws nothing.
        if (!_visible || (parentSprite && parentSprite->_shouldBeHidden))
        {
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        }
        else
        {
            _shouldBeHidden = false;
            // _transformToBatch is kept for children only. A moved childless
            // sprite with a flat matrix reads its terms from the lines the move
            // wrote, as the visit of a plain sprite does (its matrix's
            // translation is placed when someone asks for it); other childless
            // ones read their own matrix.
            PlanarTerms t;
            if (parentSprite)
            {
                // A child composes with its parent's batch-space matrix: a parent moved by (10, 0)
                // and a child by (5, 0) give 15.
                _transformToBatch = parentSprite->_transformToBatch * getNodeToParentTransform();
                t = PlanarTerms::of(_transformToBatch);
            }
            else if (!_children.empty())
            {
                _transformToBatch = getNodeToParentTransform();
                t = PlanarTerms::of(_transformToBatch);
            }
            else if (!flatNodeToParent(t))
            {
                t = PlanarTerms::of(getNodeToParentTransform());
            }
            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            const float z = _positionZ;
            // Each corner is the 2D affine map of its local point, with z taken from the node.
            _quad.bl.vertices = Vec3(x1 * t.m0 + y1 * t.m4 + t.m12, x1 * t.m1 + y1 * t.m5 + t.m13, z);
            _quad.br.vertices = Vec3(x2 * t.m0 + y1 * t.m4 + t.m12, x2 * t.m1 + y1 * t.m5 + t.m13, z);
            _quad.tl.vertices = Vec3(x1 * t.m0 + y2 * t.m4 + t.m12, x1 * t.m1 + y2 * t.m5 + t.m13, z);
            _quad.tr.vertices = Vec3(x2 * t.m0 + y2 * t.m4 + t.m12, x2 * t.m1 + y2 * t.m5 + t.m13, z);
            // Texture coordinates change only with the rectangle, the flips or
            // the atlas, not with every move.
            if (_texCoordsDirty)
            {
                setTextureCoords(_rect);
                _texCoordsDirty = false;
            }
        }
        // The slot is written only when it lies within the atlas capacity.
        if (_textureAtlas && _atlasIndex >= 0 && _atlasIndex < _textureAtlas->getCapacity())
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        _recursiveDirty = false;
        setDirty(false);
        _director->setDirtyDraw();
    }
    Node::updateTransform();
}

// --- drawing -----------------------------------------------------------------------------------------------

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Batched sprites are drawn by their batch node; without a texture or program there is nothing
    // to draw.
    if (!_texture || !renderer || !_drawProgramState || _renderMode == RenderMode::QUAD_BATCHNODE)
        return;

    const Camera* camera = Camera::getVisitingCamera();
    if (!camera)
    {
        _insideBounds = true;
    }
    else if ((flags & VISIT_TRANSFORM_DIRTY) || camera->isViewProjectionUpdated() ||
             !renderer->isDefaultCullCamera(camera))
    {
        // Under the default camera an unchanged sprite keeps its last result.
        // Written only when it changes: the line stays clean.
        const Size& size = getContentSize();
        const bool inside = renderer->checkVisibility(camera, transform.m, size.width, size.height);
        if (inside != _insideBounds)
            _insideBounds = inside;
    }
    if (!_insideBounds)
        return;

    if (_renderMode == RenderMode::QUAD)
    {
        // The common sprite: its command would only join the run of the same
        // material that the renderer has open, so the quad goes there directly.
        if (!(flags & RenderCommand::FLAGS_RENDER_AS_3D) && _globalZOrder == 0.0f)
        {
            const Texture2D* alpha = _texture->getAlphaTexture();
            const GLuint alphaName = alpha ? alpha->getName() : 0;
            // The compact quad is passed only when quadChanged found it to be exact.
            if (_rectQuadValid ? renderer->appendQuadToRun(_rectQuad, transform, _texture->getName(), alphaName,
                                                           _drawProgramState, _blendFunc)
                               : renderer->appendQuadToRun(_quad, transform, _texture->getName(), alphaName,
                                                           _drawProgramState, _blendFunc))
            {
                if (_hasDebugOutline || _director->isHierarchyDebugDraw())
                    updateDebugOutline();
                return;
            }
        }
        // The quad itself: the polygon data would be one more cache line.
        static unsigned short quadIndices[6] = {0, 1, 2, 3, 2, 1};
        TrianglesCommand::Triangles triangles;
        triangles.verts = &_quad.tl;
        triangles.indices = quadIndices;
        triangles.vertCount = 4;
        triangles.indexCount = 6;
        // The node's own matrix outlives the frame's render: no copy needed.
        if (&transform == &_modelViewTransform)
            _trianglesCommand.initReferencing(_globalZOrder, _texture, _drawProgramState, _blendFunc, triangles,
                                              &_modelViewTransform, flags);
        else
            _trianglesCommand.init(_globalZOrder, _texture, _drawProgramState, _blendFunc, triangles, transform, flags);
    }
    else
    {
        _trianglesCommand.init(_globalZOrder, _texture, _drawProgramState, _blendFunc, _polyInfo.triangles, transform,
                               flags);
    }
    renderer->addCommand(&_trianglesCommand);

    if (_hasDebugOutline || _director->isHierarchyDebugDraw())
        updateDebugOutline();
}

void Sprite::quadChanged()
{
    // The compact form takes the left x, bottom y, right x and top y, two texture corners and the
    // top-left colour; expand rebuilds a full quad from them.
    const RectQuad rect{_quad.tl.vertices.x, _quad.bl.vertices.y, _quad.br.vertices.x, _quad.tr.vertices.y,
                        _quad.tl.texCoords,  _quad.br.texCoords,  _quad.tl.colors,     _rectRotated};
    // Taken only when it gives this very quad back, bit for bit: corners off
    // the pattern, two colours or a z other than +0 keep the full quad.
    V3F_C4B_T2F_Quad expanded;
    rect.expand(&expanded);
    _rectQuadValid = std::memcmp(&expanded, &_quad, sizeof(_quad)) == 0;
    if (!_rectQuadValid)
    {
        // A rotated rect's corners may match only with the turned flag reversed, so that is tried
        // before giving up.
        RectQuad turned = rect;
        turned.turned = !rect.turned;
        turned.expand(&expanded);
        _rectQuadValid = std::memcmp(&expanded, &_quad, sizeof(_quad)) == 0;
        if (_rectQuadValid)
        {
            _rectQuad = turned;
            return;
        }
    }
    // When neither form matches, the plain one is stored but marked invalid, and draw uses the
    // full quad.
    _rectQuad = rect;
}

void Sprite::updateDebugOutline()
{
    // The draws of a pass are recorded during the root's visit and issued
    // when it ends: either moment counts as inside the pass.
    const bool outline =
        _director->isHierarchyDebugDraw() && HierarchyDrawManager::isActive() &&
        (HierarchyDrawItem::isIssuingNodeDraw() || HierarchyDrawManager::getInstance()->isInHierarchyMode());
    // Outside a debug pass the outline node is detached and released.
    if (!outline)
    {
        if (_debugDrawNode)
        {
            _debugDrawNode->removeFromParent();
            _debugDrawNode->release();
            _debugDrawNode = nullptr;
            _hasDebugOutline = false;
        }
        return;
    }
    if (!_debugDrawNode)
    {
        _debugDrawNode = DrawNode::create(2);
        if (!_debugDrawNode)
            return;
        // Held by the sprite too: a script removing the child must not leave it dangling.
        _debugDrawNode->retain();
        _hasDebugOutline = true;
        addChild(_debugDrawNode);
    }
    _debugDrawNode->clear();
    const TrianglesCommand::Triangles& triangles = _polyInfo.triangles;
    // Nothing is drawn for an empty or incomplete triangle list.
    if (triangles.indexCount < 3 || !triangles.verts || !triangles.indices)
        return;
    // Each triangle's three edges are drawn, so an edge shared by two triangles is drawn twice.
    for (int i = 0; i + 2 < triangles.indexCount; i += 3)
    {
        const unsigned short a = triangles.indices[i], b = triangles.indices[i + 1], c = triangles.indices[i + 2];
        // A triangle with an index past the vertex count is skipped.
        if (a >= triangles.vertCount || b >= triangles.vertCount || c >= triangles.vertCount)
            continue;
        const Vec2 p(triangles.verts[a].vertices.x, triangles.verts[a].vertices.y);
        const Vec2 q(triangles.verts[b].vertices.x, triangles.verts[b].vertices.y);
        const Vec2 r(triangles.verts[c].vertices.x, triangles.verts[c].vertices.y);
        _debugDrawNode->drawLine(p, q, Color4F::WHITE);
        _debugDrawNode->drawLine(q, r, Color4F::WHITE);
        _debugDrawNode->drawLine(r, p, Color4F::WHITE);
    }
}

std::string Sprite::getDescription() const
{
    // In batch mode the atlas texture's name is shown; without any texture the ID is 0.
    const Texture2D* texture =
        (_renderMode == RenderMode::QUAD_BATCHNODE && _textureAtlas) ? _textureAtlas->getTexture() : _texture;
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "<Sprite | Tag = %d, TextureID = %d>", _tag,
                  texture ? static_cast<int>(texture->getName()) : 0);
    return buffer;
}

} // namespace tessera
