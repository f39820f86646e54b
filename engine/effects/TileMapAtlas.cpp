/*
 * Draws a tile map held in a 24-bit TGA image, one pixel per cell. A pixel with a non-zero red
 * byte is a tile, and that byte picks the tile sheet image at column r % _itemsPerRow, row r /
 * _itemsPerRow. initWithTileFile loads the image, counts the non-empty cells to size the atlas,
 * then writes one quad per cell and records in _posToAtlasIndex which quad each cell got. setTile
 * uses that record to rewrite the right quad. The image is kept and released by releaseMap, on
 * re-initialisation or destruction.
 */
#include "effects/TileMapAtlas.h"

#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/VertexTypes.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace tessera {

namespace {

// Cell (3, 7) gets the key "3,7".
std::string cellKey(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

} // namespace

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight)
{
    return createWith(new (std::nothrow) TileMapAtlas(), [&](TileMapAtlas* atlas) {
        return atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight);
    });
}

TileMapAtlas::TileMapAtlas() = default;

TileMapAtlas::~TileMapAtlas() { releaseMap(); }

bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight)
{
    // Re-initialisation drops the previous image and the cell-to-quad record first.
    releaseMap();
    _posToAtlasIndex.clear();
    if (!loadTGAfile(mapFile))
        return false;
    // Must run before AtlasNode's init, which is given the non-empty cell count as the atlas size.
    calculateItemsToRender();
    if (!AtlasNode::initWithTileFile(tile, tileWidth, tileHeight, _itemsToRender))
        return false;
    updateAtlasValues();
    // One image pixel per item: a 20 x 15 image of 32 x 32 items is 640 x 480.
    setContentSize(Size(static_cast<float>(_TGAInfo->width) * static_cast<float>(_itemWidth),
                        static_cast<float>(_TGAInfo->height) * static_cast<float>(_itemHeight)));
    return true;
}

bool TileMapAtlas::loadTGAfile(const std::string& file)
{
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    tImageTGA* info = tgaLoad(path.c_str());
    if (!info || info->status != TGA_OK || !info->imageData)
    {
        tgaDestroy(info);
        log("tessera: TileMapAtlas: could not load the map '%s'", file.c_str());
        return false;
    }
    // Cells are read as 3 bytes each: other depths would be read past their rows or mixed up.
    if (info->pixelDepth != 24)
    {
        log("tessera: TileMapAtlas: the map '%s' has %d bits per pixel, 24 are needed", file.c_str(),
            static_cast<int>(info->pixelDepth));
        tgaDestroy(info);
        return false;
    }
    _TGAInfo = info;
    return true;
}

void TileMapAtlas::releaseMap()
{
    if (_TGAInfo)
        tgaDestroy(_TGAInfo);
    _TGAInfo = nullptr;
}

void TileMapAtlas::calculateItemsToRender()
{
    _itemsToRender = 0;
    // Only the first of each cell's 3 bytes decides whether it is a tile.
    const size_t cells = size_t(_TGAInfo->width) * _TGAInfo->height;
    for (size_t i = 0; i < cells; ++i)
        if (_TGAInfo->imageData[i * 3] != 0)
            ++_itemsToRender;
}

const unsigned char* TileMapAtlas::pixelAt(const Vec2& position, int* x, int* y) const
{
    // The negated comparisons also reject NaN. x and y are written only when a pixel is returned.
    if (!_TGAInfo || !_TGAInfo->imageData || !(position.x >= 0.0f) || !(position.y >= 0.0f) ||
        !(position.x < static_cast<float>(_TGAInfo->width)) || !(position.y < static_cast<float>(_TGAInfo->height)))
        return nullptr;
    *x = static_cast<int>(position.x);
    *y = static_cast<int>(position.y);
    // Offset (y x width + x) x 3: cell (2, 1) of a 10-wide image starts at byte 36.
    return _TGAInfo->imageData + (size_t(*y) * _TGAInfo->width + size_t(*x)) * 3;
}

Color3B TileMapAtlas::getTileAt(const Vec2& position) const
{
    int x = 0;
    int y = 0;
    const unsigned char* pixel = pixelAt(position, &x, &y);
    return pixel ? Color3B(pixel[0], pixel[1], pixel[2]) : Color3B(0, 0, 0);
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position)
{
    int x = 0;
    int y = 0;
    auto* pixel = const_cast<unsigned char*>(pixelAt(position, &x, &y));
    if (!pixel)
        return;
    // Only cells that already hold a tile have a quad, so empty cells cannot be set.
    TS_RETURN_VOID_IF(pixel[0] == 0, "tessera: Value.r must be non 0.");
    pixel[0] = tile.r;
    pixel[1] = tile.g;
    pixel[2] = tile.b;
    // The whole cell names the quad: a fractional coordinate must not miss its key and rewrite quad 0.
    auto it = _posToAtlasIndex.find(cellKey(x, y));
    const int index = it == _posToAtlasIndex.end() ? 0 : it->second.asInt();
    updateAtlasValueAt(Vec2(static_cast<float>(x), static_cast<float>(y)), tile, index);
}

void TileMapAtlas::updateAtlasValueAt(const Vec2& pos, const Color3B& value, int index)
{
    // index must name a quad the atlas holds.
    if (!_textureAtlas || !_textureAtlas->getTexture() || index < 0 || index >= _textureAtlas->getCapacity())
        return;
    const int x = static_cast<int>(pos.x);
    const int y = static_cast<int>(pos.y);
    const int n = _itemsPerRow;
    const int r = value.r;
    // With 8 items per row, r = 19 picks column 3, row 2. With 0 per row, r is used as the column
    // in row 0.
    const int column = n ? r % n : r;
    const int row = n ? r / n : 0;

    Texture2D* texture = _textureAtlas->getTexture();
    const float scale = Director::getInstance()->getContentScaleFactor();
    const auto textureWide = static_cast<float>(texture->getPixelsWide());
    const auto textureHigh = static_cast<float>(texture->getPixelsHigh());
    const auto iw = static_cast<float>(_itemWidth);
    const auto ih = static_cast<float>(_itemHeight);
    // Spans are item pixels times content scale over texture pixels: 32-pixel items at scale 1 on
    // a 256-pixel texture are 0.125 wide, so column 3 spans 0.375 to 0.5.
    const float left = static_cast<float>(column) * iw * scale / textureWide;
    const float right = left + iw * scale / textureWide;
    const float top = static_cast<float>(row) * ih * scale / textureHigh;
    const float bottom = top + ih * scale / textureHigh;

    V3F_C4B_T2F_Quad quad;
    quad.tl.texCoords = Tex2F(left, top);
    quad.tr.texCoords = Tex2F(right, top);
    quad.bl.texCoords = Tex2F(left, bottom);
    quad.br.texCoords = Tex2F(right, bottom);
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // Cell (x, y) covers x to x + 1 items across and y to y + 1 items up. Image row y is placed
    // upward, and the lower vertices take the texture's lower edge.
    quad.bl.vertices = Vec3(fx * iw, fy * ih, 0.0f);
    quad.br.vertices = Vec3((fx + 1) * iw, fy * ih, 0.0f);
    quad.tl.vertices = Vec3(fx * iw, (fy + 1) * ih, 0.0f);
    quad.tr.vertices = Vec3((fx + 1) * iw, (fy + 1) * ih, 0.0f);
    // Quads take the node's displayed colour and opacity at the time they are written.
    const Color3B& colour = getDisplayedColor();
    const Color4B colour4(colour.r, colour.g, colour.b, getDisplayedOpacity());
    quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = colour4;
    _textureAtlas->updateQuad(&quad, index);
}

void TileMapAtlas::updateAtlasValues()
{
    if (!_TGAInfo || !_TGAInfo->imageData)
        return;
    int total = 0;
    // Quad indices are handed out column by column, x outer and y inner. The total check keeps
    // indices below the count the atlas was sized for.
    for (int x = 0; x < _TGAInfo->width; ++x)
    {
        for (int y = 0; y < _TGAInfo->height && total < _itemsToRender; ++y)
        {
            const unsigned char* pixel = _TGAInfo->imageData + (size_t(y) * _TGAInfo->width + size_t(x)) * 3;
            if (pixel[0] == 0)
                continue;
            updateAtlasValueAt(Vec2(static_cast<float>(x), static_cast<float>(y)),
                               Color3B(pixel[0], pixel[1], pixel[2]), total);
            _posToAtlasIndex[cellKey(x, y)] = Value(total);
            ++total;
        }
    }
}

} // namespace tessera
