#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Map.h"
#include "core/Value.h"
#include "core/VertexTypes.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "effects/TMXXMLParser.h"
#include "renderer/Primitive.h"
#include "renderer/PrimitiveCommand.h"
#include "scene/Node.h"

namespace tessera {

class IndexBuffer;
class Sprite;
class Texture2D;
class VertexBuffer;
class VertexData;

namespace experimental {

// The fast tile layer: one quad per non-empty cell in a GL vertex buffer, and
// an index buffer rebuilt whenever the view may have changed that references
// only the cells inside the visiting camera's visible rectangle, grouped by
// vertex z; each vertex-z group is one primitive command. A cell becomes a
// Sprite child only when asked for (getTileAt).
//
// Indices are 16-bit while the layer's quads fit them (16,384 tiles) and
// 32-bit beyond when the GL offers them; without them a larger layer is
// refused. The cell functions check the coordinate against the cell array
// the layer holds (its size when it was made, not a layer size set later).
class TMXLayer : public Node
{
public:
    // Tiles 16-bit indices address (4 vertices each).
    static constexpr int MAX_SHORT_INDEXED_TILES = 16384;

    // Null when initWithTilesetInfo fails.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    // The texture filter and the vertex-z properties; called once after creation.
    void setupTiles();

    // The cell's tile id (that of its sprite while one stands for it); `flags` receives its flip bits.
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr);
    // Whether the coordinate names a cell the layer holds.
    bool hasCellAt(const Vec2& tileCoordinate) const
    {
        uint32_t x = 0;
        uint32_t y = 0;
        return cellAt(tileCoordinate, &x, &y);
    }
    Sprite* getTileAt(const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    // Refused (logged) without a tileset, and when filling the cell would
    // need wider indices than the GL offers.
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags);
    void removeTileAt(const Vec2& tileCoordinate);
    Vec2 getPositionAt(const Vec2& tileCoordinate);
    Value getProperty(const std::string& propertyName) const;
    void setupTileSprite(Sprite* sprite, const Vec2& tileCoordinate, uint32_t gid);

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& layerName) { _layerName = layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    const uint32_t* getTiles() const { return _tiles; }
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    // What the last draw built: quads of non-empty cells, whether the
    // indices are 32-bit, and per vertex z the number of visible tiles.
    int getQuadCount() const { return static_cast<int>(_totalQuads.size()); }
    bool usesWideIndices() const { return _wideIndices; }
    const std::unordered_map<int, int>& getVisibleTilesPerVertexZ() const { return _indicesVertexZNumber; }
    const std::vector<V3F_C4B_T2F_Quad>& getQuads() const { return _totalQuads; }

    std::string getDescription() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    // Whether 32-bit indices may be used (the GL's element-index extension).
    virtual bool canUseWideIndices() const;

    bool cellAt(const Vec2& tileCoordinate, uint32_t* x, uint32_t* y) const;
    // Writes a cell, keeping the count of non-empty cells and marking the quads.
    void setCell(size_t index, uint32_t gid);
    int getVertexZForPos(const Vec2& tileCoordinate) const;
    Vec2 calculateLayerOffset(const Vec2& offset) const;
    void parseInternalProperties();
    void updateTotalQuads();
    void updateVertexBuffer();
    void updateTiles(const Rect& culledRect);
    void updateIndexBuffer();
    void updatePrimitives();
    void markFrameChanged();

    std::string _layerName;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    // The grid the cell array covers and its non-empty cells.
    uint32_t _tilesWidth = 0;
    uint32_t _tilesHeight = 0;
    size_t _nonEmptyCells = 0;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = TMXOrientationOrtho;
    ValueMap _properties;
    Texture2D* _texture = nullptr;
    // Cell index -> the sprite standing for it and the cell's GID with flags.
    std::map<int, std::pair<Sprite*, uint32_t>> _spriteContainer;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Mat4 _tileToNodeTransform;
    bool _quadsDirty = true;
    std::vector<int> _tileToQuadIndex;
    std::vector<V3F_C4B_T2F_Quad> _totalQuads;
    // Vertex z of each quad, fixed when the quads are built.
    std::vector<int> _quadVertexZ;
    bool _wideIndices = false;
    std::vector<uint16_t> _indices16;
    std::vector<uint32_t> _indices32;
    std::map<int, int> _indicesVertexZOffsets;
    std::unordered_map<int, int> _indicesVertexZNumber;
    // A deque: commands queued earlier in the frame keep their addresses when it grows.
    std::deque<PrimitiveCommand> _renderCommands;
    bool _dirty = true;
    VertexBuffer* _vertexBuffer = nullptr;
    VertexData* _vData = nullptr;
    IndexBuffer* _indexBuffer = nullptr;
    Map<int, Primitive*> _primitives;
};

} // namespace experimental
} // namespace tessera
