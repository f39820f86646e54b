#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "effects/TMXObjectGroup.h"
#include "platform/SAXParser.h"

namespace tessera {

// Flags in the top three bits of a GID; the rest is the tile id.
enum TMXTileFlags_ : uint32_t
{
    kTMXTileHorizontalFlag = 0x80000000u,
    kTMXTileVerticalFlag = 0x40000000u,
    kTMXTileDiagonalFlag = 0x20000000u,
    kTMXFlipedAll = kTMXTileHorizontalFlag | kTMXTileVerticalFlag | kTMXTileDiagonalFlag,
    kTMXFlippedMask = ~kTMXFlipedAll,
};
using TMXTileFlags = TMXTileFlags_;

enum
{
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
    TMXLayerAttribCSV = 1 << 4,
};

enum
{
    TMXPropertyNone,
    TMXPropertyMap,
    TMXPropertyLayer,
    TMXPropertyObjectGroup,
    TMXPropertyObject,
    TMXPropertyTile,
};

enum
{
    TMXOrientationOrtho = 0,
    TMXOrientationHex = 1,
    TMXOrientationIso = 2,
    TMXOrientationStaggered = 3,
};

enum
{
    TMXStaggerAxis_X = 0,
    TMXStaggerAxis_Y = 1,
};

enum
{
    TMXStaggerIndex_Odd = 0,
    TMXStaggerIndex_Even = 1,
};

// One tile layer as read from the file. The GID array holds exactly
// `_tilesCount` entries (the layer's width x height when it was read), row by
// row from the top; a layer node takes it over.
class TMXLayerInfo : public Ref
{
public:
    // Cells a layer may have: 4096 x 4096. Larger layers are refused when read.
    static constexpr uint32_t MAX_TILES = 1u << 24;

    TMXLayerInfo();
    ~TMXLayerInfo() override;

    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueMap& getProperties() { return _properties; }

    // Frees the array held (when owned) and holds `tiles` of `count` GIDs instead.
    void setTiles(uint32_t* tiles, size_t count);
    // Hands the array over with the grid it covers (the layer size when it was
    // read): the caller frees it with ccFree and the record keeps none. Null,
    // with both sizes 0, when the record holds no array of its own or its
    // layer size no longer matches the array.
    uint32_t* releaseTiles(uint32_t* width, uint32_t* height);

    ValueMap _properties;
    std::string _name;
    Size _layerSize;
    uint32_t* _tiles = nullptr;
    size_t _tilesCount = 0;
    bool _visible = true;
    unsigned char _opacity = 255;
    bool _ownTiles = true;
    Vec2 _offset;
};

// One tileset: which GIDs it serves and where their tiles lie in its image.
class TMXTilesetInfo : public Ref
{
public:
    TMXTilesetInfo();
    ~TMXTilesetInfo() override;

    // The tile's rectangle in image pixels (flags ignored).
    Rect getRectForGID(uint32_t gid);

    std::string _name;
    int _firstGid = 0;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    Vec2 _tileOffset;
    std::string _sourceImage;
    Size _imageSize;
    std::string _originSourceImage;
};

// The description of a whole map, built by parsing a TMX document with the
// SAX parser (this object is the parser's delegate).
class TMXMapInfo : public Ref, public SAXDelegator
{
public:
    static TMXMapInfo* create(const std::string& tmxFile);
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXMapInfo();
    ~TMXMapInfo() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    ValueMapIntKey& getTileProperties() { return _tileProperties; }
    void setTileProperties(const ValueMapIntKey& tileProperties) { _tileProperties = tileProperties; }

    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    int getStaggerAxis() const { return _staggerAxis; }
    void setStaggerAxis(int staggerAxis) { _staggerAxis = staggerAxis; }
    int getStaggerIndex() const { return _staggerIndex; }
    void setStaggerIndex(int staggerIndex) { _staggerIndex = staggerIndex; }
    int getHexSideLength() const { return _hexSideLength; }
    void setHexSideLength(int hexSideLength) { _hexSideLength = hexSideLength; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }

    const Vector<TMXLayerInfo*>& getLayers() const { return _layers; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    const Vector<TMXTilesetInfo*>& getTilesets() const { return _tilesets; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }

    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    int getParentGID() const { return _parentGID; }
    void setParentGID(int gid) { _parentGID = gid; }
    int getLayerAttribs() const { return _layerAttribs; }
    void setLayerAttribs(int attribs) { _layerAttribs = attribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    void setStoringCharacters(bool storingCharacters) { _storingCharacters = storingCharacters; }

    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& currentString) { _currentString = currentString; }
    const std::string& getTMXFileName() const { return _TMXFileName; }
    void setTMXFileName(const std::string& fileName) { _TMXFileName = fileName; }
    const std::string& getExternalTilesetFileName() const { return _externalTilesetFilename; }

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* ch, size_t len) override;

protected:
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);
    // Resolves a path written in the map against the map file's folder (or the resource folder).
    std::string pathBesideMap(const std::string& source) const;

    void startMap(const ValueMap& attributes);
    void startTileset(const ValueMap& attributes);
    void startTile(const ValueMap& attributes);
    void startLayer(const ValueMap& attributes);
    void startData(const ValueMap& attributes);
    void startObject(const ValueMap& attributes);
    void startProperty(const ValueMap& attributes);
    void startPoints(const ValueMap& attributes, const char* key);
    void endData();
    // Stores decoded GIDs as the last layer's array of exactly width x height cells.
    void storeLayerData(uint32_t* gids, size_t count, bool adopt);
    // Infinite maps: each chunk of a layer's data is decoded on its own, and the
    // layer becomes the rectangle that spans them (endData).
    void startChunk(const ValueMap& attributes);
    void endChunk();
    void storeChunks();
    // The map file's name for log lines, or "map text".
    const char* sourceName() const;

    // One `chunk` of a layer's data: its place and size in cells, and its GIDs.
    struct Chunk
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        std::vector<uint32_t> gids;
    };

    int _orientation = TMXOrientationOrtho;
    int _staggerAxis = TMXStaggerAxis_Y;
    int _staggerIndex = TMXStaggerIndex_Even;
    int _hexSideLength = 0;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement = TMXPropertyNone;
    int _parentGID = 0;
    int _layerAttribs = TMXLayerAttribNone;
    bool _storingCharacters = false;
    ValueMap _properties;
    int _xmlTileIndex = 0;
    std::vector<Chunk> _chunks;
    bool _inChunk = false;
    std::string _TMXFileName;
    std::string _resources;
    std::string _currentString;
    ValueMapIntKey _tileProperties;
    int _currentFirstGID = -1;
    bool _recordFirstGID = true;
    std::string _externalTilesetFilename;
    std::string _externalTilesetFullPath;
    // Set while an external tileset file is read: a tileset it names in turn is not followed.
    bool _inExternalTileset = false;
};

} // namespace tessera
