#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "core/Value.h"
#include "core/math/Geometry.h"
#include "effects/TMXXMLParser.h"
#include "scene/SpriteBatchNode.h"

namespace tessera {

class Sprite;

// One tile layer of a TMX map drawn as a sprite batch: every non-empty cell
// is one quad of the batch atlas, written by a single reused sprite, so a
// layer costs one draw and no node per tile. A tile becomes a Sprite child
// only when asked for (getTileAt). Tile coordinates are (column, row) with
// (0, 0) the top-left cell.
//
// The cell functions check the coordinate against the cell array the layer
// holds (its size when it was made, not the layer size a caller may set
// later); outside it, or after releaseMap, they answer 0 or null and change
// nothing.
class TMXLayer : public SpriteBatchNode
{
public:
    // Null when initWithTilesetInfo fails.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    // Takes the cell array over from the layer record. False without a
    // tileset or when its image cannot be loaded.
    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    // Writes the quads of all cells; called once after creation.
    void setupTiles();
    // Frees the cell array and the atlas index array.
    void releaseMap();

    // The cell's tile id; `flags` receives its flip bits.
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr);
    // The cell as a Sprite child that stands for its quad; null for an empty cell.
    Sprite* getTileAt(const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    // Refused (logged) when the layer has no tileset.
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags);
    void removeTileAt(const Vec2& tileCoordinate);
    // Bottom-left corner of the cell in points.
    Vec2 getPositionAt(const Vec2& tileCoordinate);
    // A copy of the layer property, or a null Value.
    Value getProperty(const std::string& propertyName) const;

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& layerName) { _layerName = layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    uint32_t* getTiles() const { return _tiles; }
    // The number of cells of the grid the layer was made with: the length of
    // the array setTiles takes (0 for a layer made without a grid).
    size_t getTileCount() const { return size_t(_tilesWidth) * _tilesHeight; }
    // Takes over an array with as many cells as the one the layer was made with.
    void setTiles(uint32_t* tiles);
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    std::string getDescription() const override;
    using SpriteBatchNode::addChild;
    // Tiles are added through setTileGID and getTileAt only.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    // Removing a tile sprite empties its cell.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Tile sprites keep the atlas places of their cells whatever their order.
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;

protected:
    // Cell of a coordinate; false outside the cell array (or with none).
    bool cellAt(const Vec2& tileCoordinate, uint32_t* x, uint32_t* y) const;
    // Place of a cell in atlas order (the cell index, except on hexagonal maps
    // staggered along x, where the atlas follows the drawing order) and back.
    ssize_t tileKey(uint32_t x, uint32_t y) const;
    bool cellForKey(ssize_t key, uint32_t* x, uint32_t* y) const;
    // Entry of the key in the atlas index array, -1 when it has no quad.
    ssize_t atlasIndexForExistantZ(ssize_t key) const;
    ssize_t atlasIndexForNewZ(ssize_t key) const;

    Vec2 calculateLayerOffset(const Vec2& offset) const;
    int getVertexZForPos(const Vec2& tileCoordinate) const;
    void parseInternalProperties();
    Rect tileRect(uint32_t gid, float scale) const;
    Sprite* reusedTileWithRect(const Rect& rect);
    void setupTileSprite(Sprite* sprite, const Vec2& tileCoordinate, uint32_t gid);
    Sprite* appendTileForGID(uint32_t gid, const Vec2& tileCoordinate);
    Sprite* insertTileForGID(uint32_t gid, const Vec2& tileCoordinate);
    Sprite* updateTileForGID(uint32_t gid, const Vec2& tileCoordinate);
    // Drops the quad at atlas entry `index` and moves the later tile sprites down.
    void removeQuadEntry(ssize_t index);
    void shiftChildAtlasIndices(ssize_t from, ssize_t delta);

    std::string _layerName;
    uint8_t _opacity = 0;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Sprite* _reusedTile = nullptr;
    std::vector<ssize_t> _atlasIndexArray;
    float _contentScaleFactor = 1.0f;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    // The grid the cell array covers.
    uint32_t _tilesWidth = 0;
    uint32_t _tilesHeight = 0;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = TMXOrientationOrtho;
    int _staggerAxis = TMXStaggerAxis_Y;
    int _staggerIndex = TMXStaggerIndex_Even;
    int _hexSideLength = 0;
    ValueMap _properties;
    bool _atlasFull = false;
};

} // namespace tessera
