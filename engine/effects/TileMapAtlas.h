#pragma once

#include <string>

#include "core/Color.h"
#include "core/Value.h"
#include "core/math/Vec2.h"
#include "platform/TGALoader.h"
#include "scene/AtlasNode.h"

namespace tessera {

// A tile map read from a 24-bit TGA image: every pixel is a cell and its red
// value the number of the tile drawn there (0: none). Tiles are cells of one
// tile image numbered row by row. Row 0 of the image data is the bottom row
// of the map. Cells outside the image (or any after releaseMap) read as
// black and cannot be set.
class TileMapAtlas : public AtlasNode
{
public:
    // Null when initWithTileFile fails.
    static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    TileMapAtlas();
    ~TileMapAtlas() override;

    // False when the map is not a readable 24-bit TGA or the tile image cannot be loaded.
    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    // The cell's red, green and blue.
    Color3B getTileAt(const Vec2& position) const;
    // Rewrites a non-empty cell and its quad; an empty cell cannot be filled.
    void setTile(const Color3B& tile, const Vec2& position);
    // Frees the map image.
    void releaseMap();

    void updateAtlasValues() override;

    tImageTGA* getTGAInfo() const { return _TGAInfo; }
    int getItemsToRender() const { return _itemsToRender; }
    const ValueMap& getPositionToAtlasIndex() const { return _posToAtlasIndex; }

protected:
    bool loadTGAfile(const std::string& file);
    void calculateItemsToRender();
    void updateAtlasValueAt(const Vec2& pos, const Color3B& value, int index);
    // The pixel of a cell, or null outside the image.
    const unsigned char* pixelAt(const Vec2& position, int* x, int* y) const;

    ValueMap _posToAtlasIndex;
    int _itemsToRender = 0;
    tImageTGA* _TGAInfo = nullptr;
};

} // namespace tessera
