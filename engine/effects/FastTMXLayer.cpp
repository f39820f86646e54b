// The fast tile layer: quads of all non-empty cells built once per change,
// indices of the visible ones rebuilt when the view changes.
#include "effects/FastTMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/math/AffineTransform.h"
#include "core/math/Vec4.h"
#include "effects/TMXCells.h"
#include "effects/TMXMapLayers.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Primitive.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"
#include "scene/Camera.h"
#include "scene/Sprite.h"

namespace tessera {
namespace experimental {

namespace {

// A cell range bound from a float, clamped into [low, high] (NaN gives low).
int clampToRange(double value, int low, int high)
{
    // The negated comparison also catches NaN, which fails every comparison. So NaN and -3.5 both
    // give low, and 4.7 in [0, 10] truncates to 4.
    if (!(value > low))
        return low;
    // Values at or above high return before the cast, so the int conversion only sees values
    // strictly between the bounds.
    if (value >= high)
        return high;
    return static_cast<int>(value);
}

// The part of the z = 0 plane the camera shows, in world coordinates: each
// corner of the view is unprojected at the near and the far plane and the
// line between them met with z = 0. Null rectangle when that fails.
Rect cameraViewOfPlane(const Camera* camera)
{
    // The inverse view-projection takes normalized device coordinates back to world space.
    const Mat4 inverse = camera->getViewProjectionMatrix().getInversed();
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int corner = 0; corner < 4; ++corner)
    {
        // The two low bits of corner pick the view corner: 0 is (-1,-1), 1 is (1,-1), 2 is (-1,1)
        // and 3 is (1,1).
        const float nx = corner & 1 ? 1.0f : -1.0f;
        const float ny = corner & 2 ? 1.0f : -1.0f;
        // Device z -1 is the near plane and +1 the far plane, both with w 1 before unprojection.
        Vec4 nearPoint(nx, ny, -1.0f, 1.0f);
        Vec4 farPoint(nx, ny, 1.0f, 1.0f);
        inverse.transformVector(&nearPoint);
        inverse.transformVector(&farPoint);
        // A zero w cannot be divided out, so the whole view gives up and the caller falls back to
        // its own rectangle.
        if (nearPoint.w == 0.0f || farPoint.w == 0.0f)
            return Rect::ZERO;
        const Vec3 a(nearPoint.x / nearPoint.w, nearPoint.y / nearPoint.w, nearPoint.z / nearPoint.w);
        const Vec3 b(farPoint.x / farPoint.w, farPoint.y / farPoint.w, farPoint.z / farPoint.w);
        float x = a.x;
        float y = a.y;
        // The line is met with z = 0 only when near and far differ in z. With a.z 10 and b.z -30,
        // t = -10 / -40 = 0.25. Otherwise the near point stands.
        if (std::fabs(b.z - a.z) > 1e-6f)
        {
            const float t = -a.z / (b.z - a.z);
            x = a.x + t * (b.x - a.x);
            y = a.y + t * (b.y - a.y);
        }
        // A non-finite crossing, for example far beyond the plane, gives the null rectangle.
        if (!std::isfinite(x) || !std::isfinite(y))
            return Rect::ZERO;
        // Corner 0 seeds the bounds, and the later corners widen them.
        minX = corner ? std::min(minX, x) : x;
        maxX = corner ? std::max(maxX, x) : x;
        minY = corner ? std::min(minY, y) : y;
        maxY = corner ? std::max(maxY, y) : y;
    }
    // A degenerate view yields zero width or height, which draw treats like failure.
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// Quad q owns vertices 4q..4q+3 in bl, br, tl, tr order. Its two triangles (bl, br, tl) and (tr,
// tl, br) fill six entries starting at 6 * slot. For example, quad 5 in slot 2 writes
// 20,21,22,23,22,21 at positions 12..17.
template <typename Index> void writeTileIndices(std::vector<Index>& indices, size_t slot, uint32_t quad)
{
    const auto k = static_cast<Index>(4 * quad);
    Index* out = indices.data() + 6 * slot;
    out[0] = k;
    out[1] = static_cast<Index>(k + 1);
    out[2] = static_cast<Index>(k + 2);
    out[3] = static_cast<Index>(k + 3);
    out[4] = static_cast<Index>(k + 2);
    out[5] = static_cast<Index>(k + 1);
}

} // namespace

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    return createWith(new (std::nothrow) TMXLayer(),
                      [&](TMXLayer* layer) { return layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo); });
}

TMXLayer::TMXLayer() = default;

// Releases the retained tileset, texture, vertex data and buffers. The tile grid is freed with
// ccFree because it was taken over from the layer description.
TMXLayer::~TMXLayer()
{
    if (_tileSet)
        _tileSet->release();
    if (_texture)
        _texture->release();
    if (_vData)
        _vData->release();
    if (_vertexBuffer)
        _vertexBuffer->release();
    if (_indexBuffer)
        _indexBuffer->release();
    if (_tiles)
        ccFree(_tiles);
}

// 32-bit element indices depend on this GL extension. It is asked of the configuration on every
// call.
bool TMXLayer::canUseWideIndices() const
{
    return Configuration::getInstance()->checkForGLExtension("GL_OES_element_index_uint");
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    TS_RETURN_IF(!layerInfo || !mapInfo, false,
                 "tessera: FastTMX: initWithTilesetInfo: a layer and a map description are needed");
    if (tilesetInfo)
    {
        // The new texture is retained before the old one is released, so re-initialising with the
        // same texture cannot drop it.
        Texture2D* texture = _director->getTextureCache()->addImage(tilesetInfo->_sourceImage);
        TS_RETURN_IF(!texture, false, "tessera: FastTMX: the tileset image '%s' cannot be loaded",
                     tilesetInfo->_sourceImage.c_str());
        texture->retain();
        if (_texture)
            _texture->release();
        _texture = texture;
    }

    _layerName = layerInfo->_name;
    _layerSize = layerInfo->_layerSize;
    if (_tiles)
        ccFree(_tiles);
    // The layer takes the grid out of the description, along with its width and height. Any grid
    // from an earlier init is freed first.
    _tiles = layerInfo->releaseTiles(&_tilesWidth, &_tilesHeight);
    _nonEmptyCells = 0;
    // The non-empty count drives the reservation of quads and the 16-bit index cap checked next.
    if (_tiles)
        for (size_t i = 0, n = size_t(_tilesWidth) * _tilesHeight; i < n; ++i)
            _nonEmptyCells += _tiles[i] != 0;
    // Without the extension, a layer with more non-empty cells than MAX_SHORT_INDEXED_TILES fails
    // to initialise instead of drawing partly.
    TS_RETURN_IF(_nonEmptyCells > static_cast<size_t>(MAX_SHORT_INDEXED_TILES) && !canUseWideIndices(), false,
                 "tessera: FastTMX: layer '%s' has %zu tiles; without 32-bit indices at most %d can be drawn",
                 _layerName.c_str(), _nonEmptyCells, MAX_SHORT_INDEXED_TILES);
    // Both flags are set so the first draw builds the quads and then the indices.
    _quadsDirty = true;
    _dirty = true;
    setOpacity(layerInfo->_opacity);
    _properties = layerInfo->getProperties();

    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    // Map sizes and offsets are divided by the content scale factor before they become node
    // positions and sizes.
    const float scale = _director->getContentScaleFactor();
    const Vec2 offset = calculateLayerOffset(layerInfo->_offset);
    setPosition(offset.x / scale, offset.y / scale);
    setContentSize(
        Size(_layerSize.width * _mapTileSize.width / scale, _layerSize.height * _mapTileSize.height / scale));

    const float w = _mapTileSize.width / scale;
    const float h = _mapTileSize.height / scale;
    // Row 0 sits at the top. In ortho with 10 rows and h 32, offY is 288, tile (2,0) maps to
    // (64,288) and tile (2,9) maps to (64,0).
    const float offY = (_layerSize.height - 1) * h;
    switch (_layerOrientation)
    {
    case TMXOrientationOrtho:
        _tileToNodeTransform = Mat4(w, 0, 0, 0, 0, -h, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
        break;
    // In iso with a 10x10 layer and w 64, h 32, tile (0,0) maps to (288,288) and tile (9,9) maps
    // to (288,0), so the diamond is centred horizontally.
    case TMXOrientationIso:
        _tileToNodeTransform =
            Mat4(w / 2, -w / 2, 0, (_layerSize.width - 1) * w / 2, -h / 2, -h / 2, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
        break;
    case TMXOrientationHex:
        _tileToNodeTransform = Mat4(h * 0.8660254f, 0, 0, 0, -h / 2, -h, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
        break;
    // Other orientations keep tile coordinates as node coordinates.
    default:
        _tileToNodeTransform = Mat4::IDENTITY;
        break;
    }

    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, _texture));
    // Vertex z starts fixed at 0; parseInternalProperties can switch to per-tile values later.
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

// The new tileset is retained before the old one is released. The early return for the same
// pointer keeps a lone reference from being released.
void TMXLayer::setTileSet(TMXTilesetInfo* info)
{
    if (info == _tileSet)
        return;
    if (info)
        info->retain();
    if (_tileSet)
        _tileSet->release();
    _tileSet = info;
}

Value TMXLayer::getProperty(const std::string& propertyName) const
{
    // A missing name gives a default-constructed Value.
    auto it = _properties.find(propertyName);
    return it == _properties.end() ? Value() : it->second;
}

std::string TMXLayer::getDescription() const
{
    // snprintf truncates to the 100-byte buffer, so a long tag cannot overrun it.
    char text[100];
    std::snprintf(text, sizeof(text), "<FastTMXLayer | tag = %d, size = %d,%d>", _tag,
                  tmx::truncToInt(_layerSize.width), tmx::truncToInt(_layerSize.height));
    return text;
}

Vec2 TMXLayer::calculateLayerOffset(const Vec2& offset) const
{
    switch (_layerOrientation)
    {
    case TMXOrientationOrtho:
        // Offsets are counted in tiles. In ortho y is negated, because node y grows upward while
        // rows grow downward.
        return Vec2(offset.x * _mapTileSize.width, -offset.y * _mapTileSize.height);
    case TMXOrientationIso:
        // In iso, an offset of (1,0) with 64x32 tiles moves the layer by (32,-16).
        return Vec2(_mapTileSize.width / 2 * (offset.x - offset.y), _mapTileSize.height / 2 * (-offset.x - offset.y));
    default:
        return Vec2::ZERO;
    }
}

void TMXLayer::setupTiles()
{
    if (_texture && _tileSet)
    {
        // The tileset records the texture's pixel size here; updateTotalQuads divides by it for
        // texture coordinates.
        _tileSet->_imageSize = _texture->getContentSizeInPixels();
        _texture->setAliasTexParameters();
    }
    parseInternalProperties();
    // Unsupported orientations are only logged, and setup goes on.
    if (_layerOrientation != TMXOrientationOrtho && _layerOrientation != TMXOrientationIso)
        log("FastTMX does not support type %d", _layerOrientation);
}

void TMXLayer::parseInternalProperties()
{
    auto vertexZ = _properties.find("cc_vertexz");
    if (vertexZ == _properties.end())
        return;
    // With "automatic", each tile's z comes from its cell, and the alpha-test shader takes over.
    // Its threshold is cc_alpha_func, or 0 when that is absent. Any other value is read as one
    // fixed integer z.
    if (vertexZ->second.asString() == "automatic")
    {
        _useAutomaticVertexZ = true;
        auto alpha = _properties.find("cc_alpha_func");
        const float alphaFuncValue = alpha == _properties.end() ? 0.0f : alpha->second.asFloat();
        GLProgramState* state =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, _texture);
        if (state)
        {
            setGLProgramState(state);
            GLProgram* program = state->getGLProgram();
            // A GL uniform is set on the program in use, so the program is made current first.
            program->use();
            program->setUniformLocationWith1f(
                glGetUniformLocation(program->getProgram(), GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), alphaFuncValue);
        }
    }
    else
    {
        _vertexZvalue = vertexZ->second.asInt();
    }
    // Vertex z is baked into the quads, so they must be rebuilt.
    _quadsDirty = true;
}

int TMXLayer::getVertexZForPos(const Vec2& pos) const
{
    if (!_useAutomaticVertexZ)
        return _vertexZvalue;
    switch (_layerOrientation)
    {
    case TMXOrientationOrtho:
        // In ortho, rows lower on screen get higher z. With 10 rows, row 3 gives -7 and row 9
        // gives -1.
        return tmx::truncToInt(-(static_cast<double>(_layerSize.height) - pos.y));
    case TMXOrientationIso:
    {
        const double sum = static_cast<double>(tmx::truncToInt(_layerSize.width + _layerSize.height));
        // In iso, z follows x + y. On a 10x10 layer, tile (3,4) gives -(20 - 7) = -13.
        return tmx::truncToInt(-(sum - (static_cast<double>(pos.x) + pos.y)));
    }
    default:
        return 0;
    }
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos)
{
    Vec3 point(pos.x, pos.y, 0.0f);
    _tileToNodeTransform.transformPoint(&point);
    return Vec2(point.x, point.y);
}

// --- cells ----------------------------------------------------------------------------------------------------

bool TMXLayer::cellAt(const Vec2& pos, uint32_t* x, uint32_t* y) const
{
    // Without a grid, no position is inside the layer.
    return _tiles && tmx::cellInGrid(pos, _tilesWidth, _tilesHeight, x, y);
}

void TMXLayer::setCell(size_t index, uint32_t gid)
{
    // The index must lie inside the grid; callers obtain it through cellAt.
    uint32_t& cell = _tiles[index];
    // An unchanged value returns early, so neither dirty flag is raised needlessly.
    if (cell == gid)
        return;
    // The counter follows transitions only: empty to filled adds one, filled to empty removes one,
    // and filled to filled leaves it alone.
    if (cell == 0)
        ++_nonEmptyCells;
    else if (gid == 0)
        --_nonEmptyCells;
    cell = gid;
    _quadsDirty = true;
    _dirty = true;
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& pos, TMXTileFlags* flags)
{
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t gid = 0;
    if (cellAt(pos, &x, &y))
    {
        const size_t index = size_t(y) * _tilesWidth + x;
        gid = _tiles[index];
        // An empty cell may still have a tile held by a sprite, because getTileAt clears the cell
        // when it makes one. The sprite entry keeps the gid with its flags.
        if (gid == 0)
        {
            auto it = _spriteContainer.find(static_cast<int>(index));
            if (it != _spriteContainer.end())
                gid = it->second.second;
        }
    }
    // The flip bits are split off into flags, and the returned gid has them masked away. A
    // position outside the grid gives 0 with no flags.
    if (flags)
        *flags = static_cast<TMXTileFlags>(gid & kTMXFlipedAll);
    return gid & kTMXFlippedMask;
}

Sprite* TMXLayer::getTileAt(const Vec2& pos)
{
    uint32_t x = 0;
    uint32_t y = 0;
    if (!cellAt(pos, &x, &y) || !_tileSet || !_texture)
        return nullptr;
    TMXTileFlags flags;
    // The position is inside the grid here, so getTileGIDAt always writes flags.
    const uint32_t gid = getTileGIDAt(pos, &flags);
    if (gid == 0)
        return nullptr;
    const auto index = static_cast<int>(size_t(y) * _tilesWidth + x);
    auto it = _spriteContainer.find(index);
    // An existing sprite is returned, so repeated calls share one child.
    if (it != _spriteContainer.end())
        return it->second.first;

    const float scale = _director->getContentScaleFactor();
    Rect rect = _tileSet->getRectForGID(gid);
    // The tileset rectangle is divided by the content scale factor, as the node positions are.
    rect = Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale);
    Sprite* tile = Sprite::createWithTexture(_texture, rect, false);
    if (!tile)
        return nullptr;
    const Vec2 cell(static_cast<float>(x), static_cast<float>(y));
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setPosition(getPositionAt(cell));
    tile->setPositionZ(static_cast<float>(getVertexZForPos(cell)));
    tile->setOpacity(getOpacity());
    // Both the tag and the local z order are the cell index. removeChild finds the container entry
    // through the tag.
    tile->setTag(index);
    addChild(tile, index, index);
    // The sprite entry keeps the gid together with its flags, so getTileGIDAt can still report
    // them after the cell is cleared.
    _spriteContainer.emplace(index, std::make_pair(tile, gid | static_cast<uint32_t>(flags)));
    // The sprite stands for the cell from now on: its quad goes.
    setCell(static_cast<size_t>(index), 0);
    return tile;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos) { setTileGID(gid, pos, static_cast<TMXTileFlags>(0)); }

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos, TMXTileFlags flags)
{
    uint32_t x = 0;
    uint32_t y = 0;
    if (!cellAt(pos, &x, &y))
        return;
    TS_RETURN_VOID_IF(!_tileSet, "tessera: FastTMX: setTileGID: layer '%s' has no tileset", _layerName.c_str());

    TMXTileFlags currentFlags;
    const uint32_t currentGID = getTileGIDAt(pos, &currentFlags);
    // Setting the same gid and flags changes nothing.
    if (currentGID == gid && currentFlags == flags)
        return;
    if (gid == 0)
    {
        // A gid of 0 means removal, which also removes any sprite standing for the cell.
        removeTileAt(pos);
        return;
    }
    const uint32_t gidAndFlags = gid | static_cast<uint32_t>(flags);
    const size_t index = size_t(y) * _tilesWidth + x;
    auto it = _spriteContainer.find(static_cast<int>(index));
    // For a cell held by a sprite, only the sprite changes: its texture rectangle, its order among
    // children and, for flipped tiles, its placement. The cell stays empty.
    if (currentGID != 0 && it != _spriteContainer.end())
    {
        Sprite* sprite = it->second.first;
        const float scale = _director->getContentScaleFactor();
        Rect rect = _tileSet->getRectForGID(gid);
        rect = Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale);
        sprite->setTextureRect(rect, false, rect.size);
        reorderChild(sprite, static_cast<int>(index));
        // The tile coordinate, not the sprite's position in points.
        if (static_cast<uint32_t>(flags) != 0)
            setupTileSprite(sprite, Vec2(static_cast<float>(x), static_cast<float>(y)), gidAndFlags);
        it->second.second = gidAndFlags;
        return;
    }
    // A quad more must stay addressable by the layer's indices.
    TS_RETURN_VOID_IF(_tiles[index] == 0 && _nonEmptyCells >= static_cast<size_t>(MAX_SHORT_INDEXED_TILES) &&
                          !canUseWideIndices(),
                      "tessera: FastTMX: layer '%s' is full (%d tiles without 32-bit indices), tile (%u, %u) not set",
                      _layerName.c_str(), MAX_SHORT_INDEXED_TILES, x, y);
    setCell(index, gidAndFlags);
}

void TMXLayer::removeTileAt(const Vec2& pos)
{
    uint32_t x = 0;
    uint32_t y = 0;
    // Positions outside the grid and empty cells are left alone.
    if (!cellAt(pos, &x, &y) || getTileGIDAt(pos) == 0)
        return;
    const size_t index = size_t(y) * _tilesWidth + x;
    // The cell is cleared first. The sprite's removal goes through the override below, which
    // erases its container entry.
    setCell(index, 0);
    auto it = _spriteContainer.find(static_cast<int>(index));
    if (it != _spriteContainer.end())
        removeChild(it->second.first, true);
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid)
{
    if (!sprite)
        return;
    // Position and z are derived from the tile coordinate, which is why callers pass cell
    // coordinates.
    tmx::placeTileSprite(sprite, getPositionAt(pos), getVertexZForPos(pos), getOpacity(), gid);
}

void TMXLayer::removeChild(Node* node, bool cleanup)
{
    if (!node)
        return;
    auto it = _spriteContainer.find(node->getTag());
    // An entry is erased only when the node stored under its tag is this node. Another child with
    // the same tag leaves the map intact.
    if (it != _spriteContainer.end() && it->second.first == node)
        _spriteContainer.erase(it);
    Node::removeChild(node, cleanup);
}

// --- quads and indices ----------------------------------------------------------------------------------------

void TMXLayer::markFrameChanged()
{
    // Any change to quads or indices is reported to the director.
    if (_director)
        _director->setDirtyDraw();
}

// Quads are built in row-major order for every non-empty cell up to the cap. Each records its cell
// in _tileToQuadIndex and its z in _quadVertexZ, and quads are counted per z.
void TMXLayer::updateTotalQuads()
{
    if (!_quadsDirty)
        return;
    const float scale = _director->getContentScaleFactor();
    const Size tileSize =
        _tileSet ? Size(_tileSet->_tileSize.width / scale, _tileSet->_tileSize.height / scale) : Size::ZERO;
    const Size texSize = _tileSet ? _tileSet->_imageSize : Size::ZERO;
    const size_t cells = _tiles ? size_t(_tilesWidth) * _tilesHeight : 0;

    // -1 marks cells without a quad, whether they are empty or past the cap.
    _tileToQuadIndex.assign(cells, -1);
    _totalQuads.clear();
    _quadVertexZ.clear();
    _totalQuads.reserve(_nonEmptyCells);
    _quadVertexZ.reserve(_nonEmptyCells);
    _indicesVertexZOffsets.clear();

    // With no grid, the row loop runs zero times and every array stays empty.
    for (uint32_t y = 0; y < (_tiles ? _tilesHeight : 0); ++y)
    {
        for (uint32_t x = 0; x < _tilesWidth; ++x)
        {
            const size_t cell = size_t(y) * _tilesWidth + x;
            const uint32_t gid = _tiles[cell];
            if (gid == 0)
                continue;
            // Past what the indices address (possible only when the GL lacks wide ones) nothing is drawn.
            if (_totalQuads.size() >= static_cast<size_t>(MAX_SHORT_INDEXED_TILES) && !canUseWideIndices())
                continue;
            _tileToQuadIndex[cell] = static_cast<int>(_totalQuads.size());
            const Vec2 tile(static_cast<float>(x), static_cast<float>(y));
            const Vec2 p = getPositionAt(tile);
            const int z = getVertexZForPos(tile);
            ++_indicesVertexZOffsets[z];

            float left = p.x;
            float top = p.y;
            float right = 0;
            float bottom = 0;
            // A diagonally flipped tile is transposed, so its width and height are swapped.
            if (gid & kTMXTileDiagonalFlag)
            {
                right = p.x + tileSize.height;
                bottom = p.y + tileSize.width;
            }
            else
            {
                right = p.x + tileSize.width;
                bottom = p.y + tileSize.height;
            }
            // Vertical and horizontal flips swap opposite edges, so the texture runs the other way
            // across the quad.
            if (gid & kTMXTileVerticalFlag)
                std::swap(top, bottom);
            if (gid & kTMXTileHorizontalFlag)
                std::swap(left, right);

            V3F_C4B_T2F_Quad quad;
            const auto zf = static_cast<float>(z);
            // For a diagonal flip, br and tl exchange positions while texture coordinates stay
            // put. This transposes the image across the quad.
            if (gid & kTMXTileDiagonalFlag)
            {
                quad.bl.vertices = Vec3(left, bottom, zf);
                quad.br.vertices = Vec3(left, top, zf);
                quad.tl.vertices = Vec3(right, bottom, zf);
                quad.tr.vertices = Vec3(right, top, zf);
            }
            else
            {
                quad.bl.vertices = Vec3(left, bottom, zf);
                quad.br.vertices = Vec3(right, bottom, zf);
                quad.tl.vertices = Vec3(left, top, zf);
                quad.tr.vertices = Vec3(right, top, zf);
            }

            // With the texture 128 wide and a rect at x 32 of width 32, uL is 0.25 and uR is 0.5.
            // A zero texture size gives zero coordinates instead of dividing by zero.
            const Rect rect = _tileSet ? _tileSet->getRectForGID(gid) : Rect::ZERO;
            const float uL = texSize.width > 0 ? rect.origin.x / texSize.width : 0.0f;
            const float uR = texSize.width > 0 ? uL + rect.size.width / texSize.width : 0.0f;
            const float vB = texSize.height > 0 ? rect.origin.y / texSize.height : 0.0f;
            const float vT = texSize.height > 0 ? vB + rect.size.height / texSize.height : 0.0f;
            quad.bl.texCoords = Tex2F(uL, vB);
            quad.br.texCoords = Tex2F(uR, vB);
            quad.tl.texCoords = Tex2F(uL, vT);
            quad.tr.texCoords = Tex2F(uR, vT);
            // The vertices are white, so the tile's texture colour is drawn unchanged.
            quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = Color4B::WHITE;
            _totalQuads.push_back(quad);
            _quadVertexZ.push_back(z);
        }
    }

    // Counts become running starts, in ascending z.
    int start = 0;
    // With 3 quads at z -2 and 5 at z 0, the offsets become -2: 0 and 0: 3, so each z owns a
    // contiguous block of index slots.
    for (auto& entry : _indicesVertexZOffsets)
    {
        const int count = entry.second;
        entry.second = start;
        start += count;
    }

    const size_t quads = _totalQuads.size();
    // 16-bit indices are kept while the quad count is at or under the cap.
    const bool wide = quads > static_cast<size_t>(MAX_SHORT_INDEXED_TILES);
    if (wide != _wideIndices)
    {
        // Another index type: the buffer and the primitives over it are made anew.
        _wideIndices = wide;
        if (_indexBuffer)
            _indexBuffer->release();
        _indexBuffer = nullptr;
        _primitives.clear();
    }
    if (_wideIndices)
    {
        // Six zeroed entries per quad are allocated; updateTiles fills only the slots of visible
        // tiles.
        _indices32.assign(6 * quads, 0);
        _indices16.clear();
    }
    else
    {
        _indices16.assign(6 * quads, 0);
        _indices32.clear();
    }

    // The vertices are uploaded before the flag is cleared, so a failed allocation still leaves
    // the flag cleared.
    updateVertexBuffer();
    _quadsDirty = false;
    markFrameChanged();
}

void TMXLayer::updateVertexBuffer()
{
    // Unbinding the vertex array keeps the buffer bindings that follow from changing any bound
    // one.
    GL::bindVAO(0);
    const int quads = static_cast<int>(_totalQuads.size());
    if (!_vData)
    {
        _vData = VertexData::create();
        if (!_vData)
            return;
        _vData->retain();
    }
    // With no quads, the old buffer is kept and nothing is uploaded.
    if (quads == 0)
        return;
    if (!_vertexBuffer || _vertexBuffer->getVertexNumber() < 4 * quads)
    {
        // Room for some more tiles when it grows after an edit.
        const int capacity = _vertexBuffer ? std::max(quads, _vertexBuffer->getVertexNumber() / 4 * 3 / 2) : quads;
        VertexBuffer* buffer = VertexBuffer::create(sizeof(V3F_C4B_T2F), 4 * capacity, GL_STATIC_DRAW);
        if (!buffer)
            return;
        buffer->retain();
        if (_vertexBuffer)
            _vertexBuffer->release();
        _vertexBuffer = buffer;
        // The streams name the buffer object itself, so they are set again whenever it is
        // replaced. Position is three floats at offset 0, colour four normalized bytes, texture
        // coordinates two floats.
        _vData->setStream(_vertexBuffer, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3));
        _vData->setStream(_vertexBuffer,
                          VertexStreamAttribute(offsetof(V3F_C4B_T2F, colors), GLProgram::VERTEX_ATTRIB_COLOR,
                                                GL_UNSIGNED_BYTE, 4, true));
        _vData->setStream(_vertexBuffer, VertexStreamAttribute(offsetof(V3F_C4B_T2F, texCoords),
                                                               GLProgram::VERTEX_ATTRIB_TEX_COORD, GL_FLOAT, 2));
    }
    // Every quad is written from vertex 0, matching the indices 4 * quad.
    _vertexBuffer->updateVertices(_totalQuads.data(), 4 * quads, 0);
}

// The view rectangle is taken into tile space and widened by overhanging tiles. Each visible cell
// with a quad then writes its indices into the next free slot of its z block. Afterwards
// _indicesVertexZNumber holds, per z, the count of visible quads.
void TMXLayer::updateTiles(const Rect& culledRect)
{
    const float scale = _director->getContentScaleFactor();
    Rect visible(culledRect.origin, Size(culledRect.size.width * scale, culledRect.size.height * scale));
    const Size mapTileSize(_mapTileSize.width / scale, _mapTileSize.height / scale);
    const Size tileSize =
        _tileSet ? Size(_tileSet->_tileSize.width / scale, _tileSet->_tileSize.height / scale) : Size::ZERO;
    const Mat4 nodeToTile = _tileToNodeTransform.getInversed();
    // The inverse of the tile-to-node matrix turns node coordinates into fractional tile
    // coordinates.
    visible = RectApplyTransform(visible, nodeToTile);

    visible.origin.y += 1;
    // Floor and ceil keep partly visible tiles. Origin 2.3 with width 4.5 gives origin 2 and width
    // ceil(6.8) - 2 = 5.
    const double originX = std::floor(static_cast<double>(visible.origin.x));
    const double originY = std::floor(static_cast<double>(visible.origin.y));
    const double width = std::ceil(static_cast<double>(visible.origin.x) + visible.size.width) - originX;
    const double height = std::ceil(static_cast<double>(visible.origin.y) + visible.size.height) - originY;

    // Tiles taller or wider than the grid reach into the view from outside it.
    int tilesOverX = 0;
    int tilesOverY = 0;
    const float largest = std::max(tileSize.width, tileSize.height);
    // In ortho, a 64-point tile on a 32-point grid gives ceil(2) - 1 = 1 extra cell on each side.
    // The bound of 1 << 20 keeps the casts small.
    if (_layerOrientation == TMXOrientationOrtho)
    {
        if (mapTileSize.width > 0)
            tilesOverX = std::max(0, clampToRange(std::ceil(largest / mapTileSize.width), 0, 1 << 20) - 1);
        if (mapTileSize.height > 0)
            tilesOverY = std::max(0, clampToRange(std::ceil(largest / mapTileSize.height), 0, 1 << 20) - 1);
    }
    else if (_layerOrientation == TMXOrientationIso)
    {
        // In iso, the overhang in points is taken into tile space, and its extent in whole cells
        // is used.
        Rect over(0, 0, std::max(0.0f, largest - mapTileSize.width), std::max(0.0f, largest - mapTileSize.height));
        over = RectApplyTransform(over, nodeToTile);
        tilesOverX = clampToRange(std::ceil(static_cast<double>(over.origin.x) + over.size.width) -
                                      std::floor(static_cast<double>(over.origin.x)),
                                  0, 1 << 20);
        tilesOverY = clampToRange(std::ceil(static_cast<double>(over.origin.y) + over.size.height) -
                                      std::floor(static_cast<double>(over.origin.y)),
                                  0, 1 << 20);
    }

    // Each z starts at its block offset and serves as the next slot to write.
    std::unordered_map<int, int>& numbers = _indicesVertexZNumber;
    numbers.clear();
    for (const auto& entry : _indicesVertexZOffsets)
        numbers[entry.first] = entry.second;

    const int layerWidth = static_cast<int>(_tilesWidth);
    const int layerHeight = static_cast<int>(_tilesHeight);
    // All ranges are clamped to the grid, so a view entirely off the layer gives empty loops.
    const int yBegin = clampToRange(originY - tilesOverY, 0, layerHeight);
    const int yEnd = clampToRange(originY + height + tilesOverY, 0, layerHeight);
    const int xBegin = clampToRange(originX - tilesOverX, 0, layerWidth);
    const int xEnd = clampToRange(originX + width + tilesOverX, 0, layerWidth);
    const size_t quads = _totalQuads.size();
    // The map matches the grid only after updateTotalQuads has run for it; until then no index is
    // written.
    if (_tileToQuadIndex.size() == size_t(_tilesWidth) * _tilesHeight)
    {
        // Neighbouring tiles mostly share a vertex z: its slot counter is looked up only when z changes.
        int lastZ = 0;
        int* slot = nullptr;
        for (int y = yBegin; y < yEnd; ++y)
        {
            const int* row = _tileToQuadIndex.data() + size_t(y) * _tilesWidth;
            for (int x = xBegin; x < xEnd; ++x)
            {
                const int quad = row[x];
                if (quad < 0)
                    continue;
                const int z = _quadVertexZ[static_cast<size_t>(quad)];
                if (!slot || z != lastZ)
                {
                    slot = &numbers[z];
                    lastZ = z;
                }
                // A slot past the quad count is skipped, so writes stay inside the arrays.
                if (static_cast<size_t>(*slot) >= quads)
                    continue;
                if (_wideIndices)
                    writeTileIndices(_indices32, static_cast<size_t>(*slot), static_cast<uint32_t>(quad));
                else
                    writeTileIndices(_indices16, static_cast<size_t>(*slot), static_cast<uint32_t>(quad));
                ++*slot;
            }
        }
    }

    // Subtracting the block start leaves the visible count: start 3 with the slot ending at 7
    // means 4 tiles. Zero counts are erased, so later steps see only z values with something to
    // draw.
    for (auto it = numbers.begin(); it != numbers.end();)
    {
        it->second -= _indicesVertexZOffsets[it->first];
        if (it->second == 0)
            it = numbers.erase(it);
        else
            ++it;
    }
}

void TMXLayer::updateIndexBuffer()
{
    GL::bindVAO(0);
    const size_t needed = _wideIndices ? _indices32.size() : _indices16.size();
    if (needed == 0)
        return;
    const auto type =
        _wideIndices ? IndexBuffer::IndexType::INDEX_TYPE_UINT_32 : IndexBuffer::IndexType::INDEX_TYPE_SHORT_16;
    // A buffer is made anew when it is missing, has another index type or is too small, and it is
    // sized for the whole array.
    if (!_indexBuffer || _indexBuffer->getType() != type ||
        static_cast<size_t>(_indexBuffer->getIndexNumber()) < needed)
    {
        IndexBuffer* buffer = IndexBuffer::create(type, static_cast<int>(needed), GL_STATIC_DRAW);
        if (!buffer)
            return;
        buffer->retain();
        if (_indexBuffer)
            _indexBuffer->release();
        _indexBuffer = buffer;
        // Primitives keep the buffer they were made with.
        _primitives.clear();
    }
    // Only the ranges the primitives draw are sent: the cost follows the view, not the layer.
    for (const auto& entry : _indicesVertexZNumber)
    {
        // Offsets count quads, so both start and count are multiplied by six entries per quad.
        const int start = 6 * _indicesVertexZOffsets[entry.first];
        const int count = 6 * entry.second;
        if (_wideIndices)
            _indexBuffer->updateIndices(_indices32.data() + start, count, start);
        else
            _indexBuffer->updateIndices(_indices16.data() + start, count, start);
    }
}

// One primitive per z draws that z's visible block of the shared index buffer.
void TMXLayer::updatePrimitives()
{
    if (!_vData || !_indexBuffer)
        return;
    // A vertex z with no visible tile draws nothing: its old range would show tiles out of view, or stale ones.
    for (auto& entry : _primitives)
        entry.second->setCount(0);
    for (const auto& entry : _indicesVertexZNumber)
    {
        const int z = entry.first;
        auto found = _primitives.find(z);
        Primitive* primitive = found == _primitives.end() ? nullptr : found->second;
        if (!primitive)
        {
            primitive = Primitive::create(_vData, _indexBuffer, GL_TRIANGLES);
            if (!primitive)
                continue;
            _primitives.insert(z, primitive);
        }
        primitive->setCount(6 * entry.second);
        // With offset 3 and 4 visible tiles, the primitive starts at index 18 and draws 24
        // indices.
        primitive->setStart(6 * _indicesVertexZOffsets[z]);
    }
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer)
        return;
    updateTotalQuads();

    const Camera* camera = Camera::getVisitingCamera();
    bool viewChanged = true;
    // Only the default camera's update flag is consulted; any other camera recomputes the view
    // every frame.
    if (camera && camera == Camera::getDefaultCamera())
        viewChanged = camera->isViewProjectionUpdated();

    // Culling and index upload run only when the transform flags, the layer or the view changed.
    // Otherwise the last frame's primitives are drawn again.
    if (flags != 0 || _dirty || _quadsDirty || viewChanged)
    {
        // What the camera shows of the map's plane: a rectangle of the visible
        // size around the camera would miss the view of a camera that looks
        // from its corner (the 2D projection's) or is zoomed.
        Rect rect = camera ? cameraViewOfPlane(camera) : Rect::ZERO;
        // A failed or empty view gives a rectangle of the visible size around the camera position,
        // or around the middle of the visible area without a camera.
        if (rect.size.width <= 0.0f || rect.size.height <= 0.0f)
        {
            const Size size = _director->getVisibleSize();
            const Vec2 eye = camera ? camera->getPosition() : Vec2(size.width * 0.5f, size.height * 0.5f);
            rect = Rect(eye.x - size.width * 0.5f, eye.y - size.height * 0.5f, size.width, size.height);
        }
        // The world rectangle is taken into the layer's node space through the inverse of its
        // transform.
        rect = RectApplyTransform(rect, transform.getInversed());
        updateTiles(rect);
        updateIndexBuffer();
        updatePrimitives();
        _dirty = false;
        markFrameChanged();
    }

    if (!_texture || _totalQuads.empty())
        return;
    // Commands only grow, and they grow before any address is taken this frame. So the pointers
    // passed to the renderer stay valid for the frame.
    if (_renderCommands.size() < static_cast<size_t>(_primitives.size()))
        _renderCommands.resize(static_cast<size_t>(_primitives.size()));
    // The blend function follows whether the texture's alpha is premultiplied.
    const BlendFunc blend =
        _texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    size_t next = 0;
    for (const auto& entry : _primitives)
    {
        // Primitives whose z has no visible tile were set to a count of 0 and get no command.
        if (entry.second->getCount() <= 0)
            continue;
        PrimitiveCommand& command = _renderCommands[next++];
        command.init(static_cast<float>(entry.first), _texture->getName(), getGLProgramState(), blend, entry.second,
                     transform, flags);
        renderer->addCommand(&command);
    }
}

} // namespace experimental
} // namespace tessera
