/*
 * Builds one tile-map layer as a sprite batch: each cell with a usable GID gets one quad in the
 * texture atlas, and _atlasIndexArray keeps, sorted, the cell key of each quad at that quad's
 * index. initWithTilesetInfo takes the layer's GID grid and geometry, setupTiles appends the quads
 * in ascending key order, and the setters keep grid, key array, quads and any tile sprite children
 * in step. One retained _reusedTile sprite is reshaped to write each quad, while getTileAt makes a
 * real child sprite, tagged with the cell key, that takes over an existing quad. Positions follow
 * the orientation and stagger settings and are divided by the content scale factor.
 */
#include "effects/TMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "effects/TMXCells.h"
#include "effects/TMXMapLayers.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"

namespace tessera {

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    return createWith(new (std::nothrow) TMXLayer(),
                      [&](TMXLayer* layer) { return layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo); });
}

TMXLayer::TMXLayer() = default;

TMXLayer::~TMXLayer()
{
    if (_tileSet)
        _tileSet->release();
    if (_reusedTile)
    {
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->release();
    }
    if (_tiles)
        ccFree(_tiles);
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    // All three descriptions are required; a null one fails init before anything is loaded.
    TS_RETURN_IF(!tilesetInfo || !layerInfo || !mapInfo, false,
                 "tessera: TMXLayer: initWithTilesetInfo: a tileset, a layer and a map description are needed");
    // A texture that cannot be loaded fails init before any layer state changes.
    Texture2D* texture = _director->getTextureCache()->addImage(tilesetInfo->_sourceImage);
    if (!texture)
        return false;

    // Made again: the tile sprites and the reused tile point into the atlas about to be replaced.
    if (_textureAtlas)
    {
        removeAllChildrenWithCleanup(true);
        if (_reusedTile)
        {
            _reusedTile->setBatchNode(nullptr);
            _reusedTile->release();
            _reusedTile = nullptr;
        }
        // Cleared so the new atlas can take tiles again.
        _atlasFull = false;
    }
    // Negative sizes count as zero, and the product is taken in double so a large grid cannot
    // overflow; the atlas starts at 35% of the cells plus one, capped at MAX_CAPACITY, e.g. a 40 x
    // 30 layer gives 1200 * 0.35 + 1 = 421 quads.
    const double cells = static_cast<double>(std::max(0.0f, layerInfo->_layerSize.width)) *
                         static_cast<double>(std::max(0.0f, layerInfo->_layerSize.height));
    const double capacity = std::min(cells * 0.35 + 1.0, static_cast<double>(MAX_CAPACITY));
    if (!SpriteBatchNode::initWithTexture(texture, static_cast<ssize_t>(capacity)))
        return false;

    _layerName = layerInfo->_name;
    _layerSize = layerInfo->_layerSize;
    if (_tiles)
        ccFree(_tiles);
    // The grid returned here is owned by this layer from now on and freed with ccFree; an earlier
    // grid is freed first so a second init does not leak it.
    _tiles = layerInfo->releaseTiles(&_tilesWidth, &_tilesHeight);
    _opacity = layerInfo->_opacity;
    setProperties(layerInfo->getProperties());
    // Kept for the content size and position and for the tile rectangles of updateTileForGID.
    _contentScaleFactor = _director->getContentScaleFactor();

    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();
    _staggerAxis = mapInfo->getStaggerAxis();
    _staggerIndex = mapInfo->getStaggerIndex();
    _hexSideLength = mapInfo->getHexSideLength();

    // The offset is in tiles; it becomes pixels here and points once divided by the scale factor.
    const Vec2 offset = calculateLayerOffset(layerInfo->_offset);
    setPosition(offset.x / _contentScaleFactor, offset.y / _contentScaleFactor);

    _atlasIndexArray.clear();
    _atlasIndexArray.reserve(std::min<size_t>(size_t(_tilesWidth) * _tilesHeight, MAX_CAPACITY));

    const float width = _layerSize.width;
    const float height = _layerSize.height;
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    const float side = static_cast<float>(_hexSideLength);
    Size size(width * tw, height * th);
    // Hexagonal rows staggered on y overlap; with 10 x 5 cells, 64 x 56 tiles and side 28, the
    // size is 10.5 * 64 = 672 by (56 + 28) * 2 + 56 = 224 pixels.
    if (_layerOrientation == TMXOrientationHex && _staggerAxis == TMXStaggerAxis_Y)
    {
        const int rows = tmx::truncToInt(height);
        size = Size((width + 0.5f) * tw, (th + side) * static_cast<float>(tmx::truncToInt(height / 2.0f)) +
                                             th * static_cast<float>(rows % 2));
    }
    else if (_layerOrientation == TMXOrientationHex && _staggerAxis == TMXStaggerAxis_X)
    {
        // The same sum for staggered columns: pairs of columns take tw + side, an odd last column
        // one more tw, and half a tile is added to the height.
        const int columns = tmx::truncToInt(width);
        size =
            Size((tw + side) * static_cast<float>(tmx::truncToInt(width / 2.0f)) + tw * static_cast<float>(columns % 2),
                 (height + 0.5f) * th);
    }
    setContentSize(Size(size.width / _contentScaleFactor, size.height / _contentScaleFactor));

    // Fixed z 0 until parseInternalProperties, run by setupTiles, reads cc_vertexz.
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

// Quads already in the atlas stay; with _tiles null, cellAt rejects every position, so the cell
// getters and setters return early.
void TMXLayer::releaseMap()
{
    if (_tiles)
        ccFree(_tiles);
    _tiles = nullptr;
    _atlasIndexArray.clear();
    _atlasIndexArray.shrink_to_fit();
}

// Takes ownership of tiles; passing the current pointer keeps it instead of freeing it.
// _tilesWidth and _tilesHeight are not changed, so the grid must match them.
void TMXLayer::setTiles(uint32_t* tiles)
{
    if (_tiles && _tiles != tiles)
        ccFree(_tiles);
    _tiles = tiles;
}

// Retains the new tileset before releasing the old one, and returns at once when it is the same.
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
    auto it = _properties.find(propertyName);
    // A missing property gives a default Value.
    return it == _properties.end() ? Value() : it->second;
}

std::string TMXLayer::getDescription() const
{
    // snprintf cuts the text at 99 characters.
    char text[100];
    std::snprintf(text, sizeof(text), "<TMXLayer | tag = %d, size = %d,%d>", _tag, tmx::truncToInt(_mapTileSize.width),
                  tmx::truncToInt(_mapTileSize.height));
    return text;
}

// --- geometry ---------------------------------------------------------------------------------------------------

Vec2 TMXLayer::calculateLayerOffset(const Vec2& offset) const
{
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    const float side = static_cast<float>(_hexSideLength);
    // Turns a layer offset in tiles into pixels; y is negated because rows grow downwards while
    // node y grows upwards. Iso with 64 x 32 tiles and offset (1, 0) gives (32, -16).
    switch (_layerOrientation)
    {
    case TMXOrientationOrtho:
        return Vec2(offset.x * tw, -offset.y * th);
    case TMXOrientationIso:
        return Vec2(tw / 2 * (offset.x - offset.y), th / 2 * (-offset.x - offset.y));
    case TMXOrientationHex:
        if (_staggerAxis == TMXStaggerAxis_Y)
        {
            // With an even stagger index each row starts half a tile width further right,
            // truncated to whole pixels.
            const float shift =
                _staggerIndex == TMXStaggerIndex_Even ? static_cast<float>(tmx::truncToInt(tw / 2)) : 0.0f;
            return Vec2(offset.x * tw + shift, -offset.y * (th - (tw - side) / 2));
        }
        if (_staggerAxis == TMXStaggerAxis_X)
        {
            const float shift =
                _staggerIndex == TMXStaggerIndex_Odd ? static_cast<float>(tmx::truncToInt(th / 2)) : 0.0f;
            return Vec2(offset.x * (tw - (tw - side) / 2), -offset.y * th + shift);
        }
        return Vec2::ZERO;
    case TMXOrientationStaggered:
    {
        // fabs makes negative odd rows shift too: -3 % 2 is -1, but 3 % 2 is 1.
        const float shift = tmx::truncToInt(std::fabs(offset.y)) % 2 == 1 ? tw / 2 : 0.0f;
        return Vec2(offset.x * tw + shift, -offset.y * th / 2);
    }
    default:
        return Vec2::ZERO;
    }
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos)
{
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    const float height = _layerSize.height;
    const float side = static_cast<float>(_hexSideLength);
    Vec2 result;
    // Gives the pixel position of cell pos with rows flipped so that row 0 is at the top, then
    // divides by the scale factor; ortho with 10 rows of 32 x 32 tiles puts cell (2, 0) at (64,
    // 288) before scaling.
    switch (_layerOrientation)
    {
    case TMXOrientationOrtho:
        result = Vec2(pos.x * tw, (height - pos.y - 1) * th);
        break;
    case TMXOrientationIso:
        // Iso cells run diagonally: x moves right and down, y left and down, from the top corner
        // of the diamond.
        result = Vec2(tw / 2 * (_layerSize.width + pos.x - pos.y - 1), th / 2 * (height * 2 - pos.x - pos.y - 2));
        break;
    case TMXOrientationHex:
    {
        // Hexagonal tiles also take the tileset's tile offset; without a tileset none is used.
        const Vec2 offset = _tileSet ? _tileSet->_tileOffset : Vec2::ZERO;
        if (_staggerAxis == TMXStaggerAxis_Y)
        {
            float shift = 0.0f;
            // Odd rows move half a tile right with an odd stagger index and left with an even one.
            if (tmx::truncToInt(pos.y) % 2 == 1)
                shift = tw / 2 * (_staggerIndex == TMXStaggerIndex_Odd ? 1.0f : -1.0f);
            result = Vec2(pos.x * tw + shift + offset.x, (height - pos.y - 1) * (th - (th - side) / 2) - offset.y);
        }
        else if (_staggerAxis == TMXStaggerAxis_X)
        {
            float shift = 0.0f;
            if (tmx::truncToInt(pos.x) % 2 == 1)
                shift = th / 2 * (_staggerIndex == TMXStaggerIndex_Even ? 1.0f : -1.0f);
            result = Vec2(pos.x * (tw - (tw - side) / 2) + offset.x, (height - pos.y - 1) * th + shift - offset.y);
        }
        break;
    }
    case TMXOrientationStaggered:
    {
        // Staggered maps interleave rows at half height, odd rows shifted half a tile right.
        const float shift = tmx::truncToInt(pos.y) % 2 == 1 ? tw / 2 : 0.0f;
        result = Vec2(pos.x * tw + shift, (height - pos.y - 1) * th / 2);
        break;
    }
    default:
        break;
    }
    const float scale = _director->getContentScaleFactor();
    return Vec2(result.x / scale, result.y / scale);
}

// Iso gives farther cells (small x + y) more negative z, e.g. a 10 x 10 layer puts cell (3, 4) at
// -(20 - 7) = -13; the others give -(height - y), so lower rows come nearer.
int TMXLayer::getVertexZForPos(const Vec2& pos) const
{
    if (!_useAutomaticVertexZ)
        return _vertexZvalue;
    switch (_layerOrientation)
    {
    case TMXOrientationIso:
    {
        const double sum = static_cast<double>(tmx::truncToInt(_layerSize.width + _layerSize.height));
        return tmx::truncToInt(-(sum - (static_cast<double>(pos.x) + pos.y)));
    }
    case TMXOrientationOrtho:
    case TMXOrientationHex:
    case TMXOrientationStaggered:
        return tmx::truncToInt(-(static_cast<double>(_layerSize.height) - pos.y));
    default:
        return 0;
    }
}

// --- cells and atlas order ------------------------------------------------------------------------------------

bool TMXLayer::cellAt(const Vec2& pos, uint32_t* x, uint32_t* y) const
{
    // A released grid rejects every position.
    return _tiles && tmx::cellInGrid(pos, _tilesWidth, _tilesHeight, x, y);
}

// The key that orders quads in the atlas: row-major, except for hexagonal columns staggered on x,
// where one stagger half of a row comes first. Even index, width 5: columns 1 and 3 get row + 0
// and row + 1, columns 0, 2 and 4 get row + 2 to row + 4, the order setupTiles visits them in.
ssize_t TMXLayer::tileKey(uint32_t x, uint32_t y) const
{
    const auto w = static_cast<ssize_t>(_tilesWidth);
    const ssize_t row = static_cast<ssize_t>(y) * w;
    if (_layerOrientation != TMXOrientationHex || _staggerAxis != TMXStaggerAxis_X)
        return row + x;
    const ssize_t half = static_cast<ssize_t>(x / 2);
    const bool odd = x % 2 == 1;
    if (_staggerIndex == TMXStaggerIndex_Even)
        return row + half + (odd ? 0 : w / 2);
    return row + half + (odd ? (w + 1) / 2 : 0);
}

// Inverse of tileKey; a negative key, a key past the grid or an empty width gives false and leaves
// x and y untouched.
bool TMXLayer::cellForKey(ssize_t key, uint32_t* x, uint32_t* y) const
{
    const auto w = static_cast<ssize_t>(_tilesWidth);
    if (key < 0 || w == 0 || key >= w * static_cast<ssize_t>(_tilesHeight))
        return false;
    *y = static_cast<uint32_t>(key / w);
    const ssize_t r = key % w;
    if (_layerOrientation != TMXOrientationHex || _staggerAxis != TMXStaggerAxis_X)
        *x = static_cast<uint32_t>(r);
    else if (_staggerIndex == TMXStaggerIndex_Even)
        *x = static_cast<uint32_t>(r < w / 2 ? 2 * r + 1 : 2 * (r - w / 2));
    else
        *x = static_cast<uint32_t>(r < (w + 1) / 2 ? 2 * r : 2 * (r - (w + 1) / 2) + 1);
    return true;
}

ssize_t TMXLayer::atlasIndexForExistantZ(ssize_t key) const
{
    // The binary search needs _atlasIndexArray sorted; -1 means the cell has no quad.
    auto it = std::lower_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), key);
    if (it == _atlasIndexArray.end() || *it != key)
        return -1;
    return it - _atlasIndexArray.begin();
}

ssize_t TMXLayer::atlasIndexForNewZ(ssize_t key) const
{
    // The slot after any equal keys, where a new key keeps the array sorted: keys {2, 5, 9} and
    // key 6 give 2.
    return std::upper_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), key) - _atlasIndexArray.begin();
}

// After a quad is inserted or removed at from, child sprites at or beyond it move by delta so they
// still name their own quads.
void TMXLayer::shiftChildAtlasIndices(ssize_t from, ssize_t delta)
{
    for (Node* child : _children)
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            if (sprite->getAtlasIndex() >= from)
                sprite->setAtlasIndex(sprite->getAtlasIndex() + delta);
}

void TMXLayer::removeQuadEntry(ssize_t index)
{
    // An index of -1 from atlasIndexForExistantZ lands here and does nothing.
    if (index < 0 || index >= static_cast<ssize_t>(_atlasIndexArray.size()))
        return;
    _atlasIndexArray.erase(_atlasIndexArray.begin() + index);
    // The quad goes only if the atlas holds that many; the key entry and the child indices change
    // either way.
    if (index < _textureAtlas->getTotalQuads())
        _textureAtlas->removeQuadAtIndex(index);
    shiftChildAtlasIndices(index, -1);
}

// --- building the quads ---------------------------------------------------------------------------------------

void TMXLayer::parseInternalProperties()
{
    // cc_vertexz "automatic" switches to per-cell z and an alpha-test shader whose threshold is
    // cc_alpha_func, 0 when absent; any other value is one fixed z for every tile.
    auto vertexZ = _properties.find("cc_vertexz");
    if (vertexZ == _properties.end())
        return;
    if (vertexZ->second.asString() == "automatic")
    {
        _useAutomaticVertexZ = true;
        auto alpha = _properties.find("cc_alpha_func");
        const float alphaFuncValue = alpha == _properties.end() ? 0.0f : alpha->second.asFloat();
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, getTexture());
        if (state)
        {
            setGLProgramState(state);
            GLProgram* program = state->getGLProgram();
            // GL sets uniforms on the program in use, so it is bound first.
            program->use();
            program->setUniformLocationWith1f(
                glGetUniformLocation(program->getProgram(), GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), alphaFuncValue);
        }
    }
    else
    {
        _vertexZvalue = vertexZ->second.asInt();
    }
}

void TMXLayer::setupTiles()
{
    // An atlas texture and a tileset are needed; without them no quads are built.
    Texture2D* texture = _textureAtlas ? _textureAtlas->getTexture() : nullptr;
    if (!texture || !_tileSet)
        return;
    _tileSet->_imageSize = texture->getContentSizeInPixels();
    texture->setAliasTexParameters();
    // Read before any quad is made, because each tile's z comes from these properties.
    parseInternalProperties();
    if (!_tiles)
        return;

    const uint32_t width = _tilesWidth;
    const bool staggeredColumns = _layerOrientation == TMXOrientationHex && _staggerAxis == TMXStaggerAxis_X;
    for (uint32_t y = 0; y < _tilesHeight; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            // The column mapping visits cells in ascending tileKey order, so appendTileForGID can
            // push keys at the end and keep the array sorted.
            uint32_t column = x;
            // Hexagonal columns staggered along x are drawn in two passes per row.
            if (staggeredColumns && _staggerIndex == TMXStaggerIndex_Even)
                column = x < width / 2 ? 2 * x + 1 : (x - width / 2) * 2;
            else if (staggeredColumns)
                column = x < (width + 1) / 2 ? 2 * x : (x - (width + 1) / 2) * 2 + 1;
            // GID 0 is an empty cell and gets no quad.
            const uint32_t gid = _tiles[size_t(y) * width + column];
            if (gid != 0)
                appendTileForGID(gid, Vec2(static_cast<float>(column), static_cast<float>(y)));
        }
    }
}

Rect TMXLayer::tileRect(uint32_t gid, float scale) const
{
    // Tileset rectangles are in pixels; dividing by scale gives points.
    Rect rect = _tileSet->getRectForGID(gid);
    return Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale);
}

// The first call makes and retains the sprite; later calls reshape the same one.
Sprite* TMXLayer::reusedTileWithRect(const Rect& rect)
{
    if (!_reusedTile)
    {
        _reusedTile = Sprite::createWithTexture(getTexture(), rect, false);
        if (!_reusedTile)
            return nullptr;
        _reusedTile->setBatchNode(this);
        _reusedTile->retain();
    }
    else
    {
        // Out of batch mode while the rectangle changes, so that its quad is rebuilt whole.
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->setTextureRect(rect, false, rect.size);
        _reusedTile->setBatchNode(this);
    }
    return _reusedTile;
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid)
{
    tmx::placeTileSprite(sprite, getPositionAt(pos), getVertexZForPos(pos), _opacity, gid);
}

Sprite* TMXLayer::appendTileForGID(uint32_t gid, const Vec2& pos)
{
    // Flip bits are masked off first; empty ids, ids below the tileset's first GID, and an atlas
    // already full give no quad.
    if ((gid & kTMXFlippedMask) == 0 || (gid & kTMXFlippedMask) < static_cast<uint32_t>(_tileSet->_firstGid) ||
        _atlasFull)
        return nullptr;
    Sprite* tile = reusedTileWithRect(tileRect(gid, _director->getContentScaleFactor()));
    if (!tile)
        return nullptr;
    uint32_t x = 0;
    uint32_t y = 0;
    // From setupTiles pos is always a grid cell, so the result is not checked.
    tmx::cellInGrid(pos, _tilesWidth, _tilesHeight, &x, &y);
    setupTileSprite(tile, pos, gid);

    // The new quad goes after all others, which suits the ascending order setupTiles visits cells
    // in.
    const auto index = static_cast<ssize_t>(_atlasIndexArray.size());
    const ssize_t before = _textureAtlas->getTotalQuads();
    insertQuadFromSprite(tile, index);
    // A full atlas shows only as an unchanged quad count.
    if (_textureAtlas->getTotalQuads() == before)
    {
        // The atlas is full: this cell and the later ones keep their GIDs but have no quad.
        log("tessera: TMXLayer: layer '%s' has more tiles than one batch draws (%d); the rest are left out",
            _layerName.c_str(), MAX_CAPACITY);
        _atlasFull = true;
        return nullptr;
    }
    _atlasIndexArray.push_back(tileKey(x, y));
    return tile;
}

// Adds a quad for a cell that has none, at its key's sorted slot, then moves later child indices
// up by one and stores the GID with its flags in the grid.
Sprite* TMXLayer::insertTileForGID(uint32_t gid, const Vec2& pos)
{
    uint32_t x = 0;
    uint32_t y = 0;
    if ((gid & kTMXFlippedMask) == 0 || (gid & kTMXFlippedMask) < static_cast<uint32_t>(_tileSet->_firstGid) ||
        !cellAt(pos, &x, &y))
        return nullptr;
    Sprite* tile = reusedTileWithRect(tileRect(gid, _director->getContentScaleFactor()));
    if (!tile)
        return nullptr;
    setupTileSprite(tile, pos, gid);

    const ssize_t key = tileKey(x, y);
    const ssize_t index = atlasIndexForNewZ(key);
    const ssize_t before = _textureAtlas->getTotalQuads();
    insertQuadFromSprite(tile, index);
    // When the atlas is full the grid and key array are left as they were.
    TS_RETURN_IF(_textureAtlas->getTotalQuads() == before, nullptr,
                 "tessera: TMXLayer: layer '%s' is full (%d tiles), tile (%u, %u) not set", _layerName.c_str(),
                 MAX_CAPACITY, x, y);
    _atlasIndexArray.insert(_atlasIndexArray.begin() + index, key);
    for (Node* child : _children)
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            if (sprite->getAtlasIndex() >= index)
                sprite->setAtlasIndex(sprite->getAtlasIndex() + 1);
    _tiles[size_t(y) * _tilesWidth + x] = gid;
    return tile;
}

// Rewrites the quad of a cell that has one in place at its atlas index, or inserts one when it has
// none.
Sprite* TMXLayer::updateTileForGID(uint32_t gid, const Vec2& pos)
{
    uint32_t x = 0;
    uint32_t y = 0;
    if (!cellAt(pos, &x, &y))
        return nullptr;
    const ssize_t index = atlasIndexForExistantZ(tileKey(x, y));
    // The quad goes and the grid keeps the id, so later calls treat the cell as having no quad.
    if ((gid & kTMXFlippedMask) < static_cast<uint32_t>(_tileSet->_firstGid))
    {
        // Ids below the tileset's first GID get no quad, as when the layer was built.
        removeQuadEntry(index);
        _tiles[size_t(y) * _tilesWidth + x] = gid;
        return nullptr;
    }
    if (index < 0)
        return insertTileForGID(gid, pos);

    Sprite* tile = reusedTileWithRect(tileRect(gid, _contentScaleFactor));
    if (!tile)
        return nullptr;
    setupTileSprite(tile, pos, gid);
    tile->setAtlasIndex(index);
    tile->setDirty(true);
    tile->updateTransform();
    _tiles[size_t(y) * _tilesWidth + x] = gid;
    return tile;
}

// --- cell access ----------------------------------------------------------------------------------------------

uint32_t TMXLayer::getTileGIDAt(const Vec2& pos, TMXTileFlags* flags)
{
    uint32_t x = 0;
    uint32_t y = 0;
    // Outside the grid, or with no grid, the result is 0 with no flags.
    if (!cellAt(pos, &x, &y))
    {
        if (flags)
            *flags = static_cast<TMXTileFlags>(0);
        return 0;
    }
    const uint32_t gid = _tiles[size_t(y) * _tilesWidth + x];
    if (flags)
        *flags = static_cast<TMXTileFlags>(gid & kTMXFlipedAll);
    return gid & kTMXFlippedMask;
}

// Gives a child sprite for a cell so it can be moved or changed; it takes over the cell's quad at
// its atlas index and is tagged with the cell key, so later calls find it by tag.
Sprite* TMXLayer::getTileAt(const Vec2& pos)
{
    uint32_t x = 0;
    uint32_t y = 0;
    if (!cellAt(pos, &x, &y) || !_tileSet)
        return nullptr;
    const uint32_t gid = _tiles[size_t(y) * _tilesWidth + x] & kTMXFlippedMask;
    if (gid == 0)
        return nullptr;
    const ssize_t key = tileKey(x, y);
    // Keys stay below width * height, so they fit a tag for grids of that size.
    const int tag = static_cast<int>(key);
    if (auto* existing = dynamic_cast<Sprite*>(getChildByTag(tag)))
        return existing;
    // A cell without a quad (an id below the tileset's first GID, or a full atlas) has nothing to stand for.
    const ssize_t index = atlasIndexForExistantZ(key);
    if (index < 0)
        return nullptr;

    Sprite* tile = Sprite::createWithTexture(getTexture(), tileRect(gid, _director->getContentScaleFactor()), false);
    if (!tile)
        return nullptr;
    tile->setBatchNode(this);
    tile->setPosition(getPositionAt(pos));
    tile->setPositionZ(static_cast<float>(getVertexZForPos(pos)));
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setOpacity(_opacity);
    addSpriteWithoutQuad(tile, static_cast<int>(index), tag);
    return tile;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos) { setTileGID(gid, pos, static_cast<TMXTileFlags>(0)); }

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos, TMXTileFlags flags)
{
    uint32_t x = 0;
    uint32_t y = 0;
    if (!cellAt(pos, &x, &y))
        return;
    TS_RETURN_VOID_IF(!_tileSet, "tessera: TMXLayer: setTileGID: layer '%s' has no tileset", _layerName.c_str());

    TMXTileFlags currentFlags;
    const uint32_t currentGID = getTileGIDAt(pos, &currentFlags);
    // The same id with the same flags changes nothing.
    if (currentGID == gid && currentFlags == flags)
        return;
    const uint32_t gidAndFlags = gid | static_cast<uint32_t>(flags);
    // GID 0 removes the tile, an empty cell gets a new quad, a cell with a child sprite updates
    // that sprite, and any other cell rewrites its quad.
    if (gid == 0)
    {
        removeTileAt(pos);
    }
    else if (currentGID == 0)
    {
        insertTileForGID(gidAndFlags, pos);
    }
    else if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(static_cast<int>(tileKey(x, y)))))
    {
        const Rect rect = tileRect(gid, _director->getContentScaleFactor());
        sprite->setTextureRect(rect, false, rect.size);
        // The sprite is placed again only when flags are given, so that its flip is applied.
        if (static_cast<uint32_t>(flags) != 0)
            setupTileSprite(sprite, Vec2(static_cast<float>(x), static_cast<float>(y)), gidAndFlags);
        _tiles[size_t(y) * _tilesWidth + x] = gidAndFlags;
    }
    else
    {
        updateTileForGID(gidAndFlags, pos);
    }
}

// Clears the cell, then removes either the child sprite standing for it, through the batch node,
// or just its quad and key entry.
void TMXLayer::removeTileAt(const Vec2& pos)
{
    uint32_t x = 0;
    uint32_t y = 0;
    if (!cellAt(pos, &x, &y))
        return;
    uint32_t& cell = _tiles[size_t(y) * _tilesWidth + x];
    if ((cell & kTMXFlippedMask) == 0)
        return;
    const ssize_t key = tileKey(x, y);
    const ssize_t index = atlasIndexForExistantZ(key);
    cell = 0;
    auto* sprite = dynamic_cast<Sprite*>(getChildByTag(static_cast<int>(key)));
    if (sprite && sprite->getParent() == this)
    {
        // The base class's removeChild is called, not this class's, so the key entry is erased
        // here and only once.
        if (index >= 0)
            _atlasIndexArray.erase(_atlasIndexArray.begin() + index);
        SpriteBatchNode::removeChild(sprite, true);
    }
    else
    {
        removeQuadEntry(index);
    }
}

// --- children -------------------------------------------------------------------------------------------------

void TMXLayer::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/)
{
    // Children are refused; the node is not added.
    log("tessera: TMXLayer: addChild: tiles are added with setTileGID or getTileAt");
}

void TMXLayer::addChild(Node* /*child*/, int /*zOrder*/, const std::string& /*name*/)
{
    log("tessera: TMXLayer: addChild: tiles are added with setTileGID or getTileAt");
}

void TMXLayer::removeChild(Node* node, bool cleanup)
{
    // Nodes that are not this layer's children are ignored.
    if (!node || node->getParent() != this)
        return;
    if (auto* sprite = dynamic_cast<Sprite*>(node))
    {
        // A tile sprite's atlas index points into the key array, so removing it also empties the
        // cell it stands for.
        const ssize_t index = sprite->getAtlasIndex();
        if (index >= 0 && index < static_cast<ssize_t>(_atlasIndexArray.size()))
        {
            uint32_t x = 0;
            uint32_t y = 0;
            if (_tiles && cellForKey(_atlasIndexArray[static_cast<size_t>(index)], &x, &y))
                _tiles[size_t(y) * _tilesWidth + x] = 0;
            _atlasIndexArray.erase(_atlasIndexArray.begin() + index);
        }
    }
    SpriteBatchNode::removeChild(node, cleanup);
}

void TMXLayer::removeAllChildrenWithCleanup(bool cleanup)
{
    // One by one, so that each tile sprite takes its own cell and quad along
    // and the quads of plain cells stay.
    while (!_children.empty())
        removeChild(_children.back(), cleanup);
}

void TMXLayer::reorderChild(Node* child, int zOrder)
{
    if (!child || child->getParent() != this)
        return;
    // Node's version is used rather than SpriteBatchNode's; quad order stays set by the cell keys.
    Node::reorderChild(child, zOrder);
}

void TMXLayer::sortAllChildren()
{
    // Only the child list is sorted; the quads keep their key order, and the dirty flag is cleared
    // here.
    Node::sortAllChildren();
    _reorderChildDirty = false;
}

} // namespace tessera
