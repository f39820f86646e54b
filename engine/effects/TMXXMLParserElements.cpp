// The SAX handlers of TMXMapInfo: what each element of a TMX document adds
// to the description, and the decoding of layer data (XML cells, CSV, base64
// with optional gzip or zlib).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Base64.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/ZipUtils.h"
#include "core/math/MathBase.h"
#include "effects/TMXXMLParser.h"
#include "platform/FileUtils.h"

namespace tessera {

namespace {

const Value& attribute(const ValueMap& attributes, const char* name)
{
    auto it = attributes.find(name);
    return it == attributes.end() ? Value::Null : it->second;
}

bool hasAttribute(const ValueMap& attributes, const char* name) { return attributes.count(name) != 0; }

// Decimal integer prefix of the text (atoi without overflow).
int parseInt(const std::string& text)
{
    // strtoll reads only the leading decimal digits and gives 0 when there are none, so "12,5"
    // yields 12. Results beyond the int range are clamped: "9999999999" becomes INT_MAX.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// An empty range counts as blank, so two separators in a row or a trailing newline produce no GID.
bool isBlank(const char* begin, const char* end)
{
    for (const char* p = begin; p < end; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return false;
    return true;
}

// The cell count of a layer, 0 when its size is not a usable number of cells.
size_t cellCount(const TMXLayerInfo* layer)
{
    // The float-to-size_t conversions depend on startLayer, which stores a size only when it is
    // whole, non-negative and within MAX_TILES.
    return static_cast<size_t>(layer->_layerSize.width) * static_cast<size_t>(layer->_layerSize.height);
}

// Decoded layer bytes are taken as little-endian 32-bit values. Each one is swapped only when the
// compiler's predefined macros report a big-endian target; elsewhere this does nothing.
void toHostOrder(uint32_t* gids, size_t count)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (size_t i = 0; i < count; ++i)
        gids[i] = __builtin_bswap32(gids[i]);
#else
    (void)gids;
    (void)count;
#endif
}

// The GIDs of one chunk's text in the data element's encoding; false (logged) when it does not decode.
bool decodeChunkText(const std::string& text, int attribs, size_t expected, std::vector<uint32_t>& out)
{
    // Cleared first, so on a failed decode the caller gets an empty vector, which endChunk then
    // pads with zeros.
    out.clear();
    if (attribs & TMXLayerAttribCSV)
    {
        const char* begin = text.c_str();
        const char* end = begin + text.size();
        const char* token = begin;
        // The loop runs to end inclusive so the last token is flushed even without a trailing
        // separator: "1,2\n3" gives 1, 2, 3. Only ',' and '\n' separate tokens; strtoul skips
        // leading spaces, and whitespace-only tokens are dropped.
        for (const char* p = begin; p <= end; ++p)
        {
            if (p != end && *p != ',' && *p != '\n')
                continue;
            // One past the chunk's cells is enough to tell that it holds too many.
            if (!isBlank(token, p) && out.size() <= expected)
                out.push_back(static_cast<uint32_t>(std::strtoul(token, nullptr, 10)));
            // At p == end this points one past the text, but the loop stops before it is read.
            token = p + 1;
        }
        return true;
    }
    // Any other encoding yields no GIDs and still counts as decoded.
    if (!(attribs & TMXLayerAttribBase64))
        return true;
    unsigned char* decoded = nullptr;
    // base64Decode allocates the output buffer. Every path below releases it with ccFree.
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<unsigned int>(text.size()), &decoded);
    if (!decoded || decodedLength <= 0)
    {
        ccFree(decoded);
        log("tessera: TiledMap: decode data error");
        return false;
    }
    unsigned char* bytes = decoded;
    ssize_t length = decodedLength;
    if (attribs & (TMXLayerAttribGzip | TMXLayerAttribZlib))
    {
        unsigned char* inflated = nullptr;
        // The hint is the size a full chunk should inflate to, 4 bytes per cell: a 16 x 16 chunk
        // gives 1024. The max keeps the hint at least 4.
        const ssize_t hint = static_cast<ssize_t>(std::max<size_t>(expected, 1) * sizeof(uint32_t));
        length = ZipUtils::inflateMemoryWithHint(decoded, decodedLength, &inflated, hint);
        // The base64 buffer is no longer needed once inflation has run, whether or not it
        // succeeded.
        ccFree(decoded);
        if (!inflated || length <= 0)
        {
            ccFree(inflated);
            log("tessera: TiledMap: inflate data error");
            return false;
        }
        bytes = inflated;
    }
    // Trailing bytes that make no whole GID are dropped: 10 bytes give 2 GIDs. endChunk's size
    // check then catches any shortfall.
    out.resize(static_cast<size_t>(length) / sizeof(uint32_t));
    if (!out.empty())
        std::memcpy(out.data(), bytes, out.size() * sizeof(uint32_t));
    toHostOrder(out.data(), out.size());
    // bytes is whichever buffer is still owned: the base64 output or the inflated copy.
    ccFree(bytes);
    return true;
}

} // namespace

// Every element of a TMX document passes through here, including those of an external tileset file
// read from startTileset. The element's name picks a handler, and the handlers leave state in
// members for later elements.
void TMXMapInfo::startElement(void* /*ctx*/, const char* name, const char** atts)
{
    ValueMap attributes;
    // atts alternates names and values and ends with a null. A name without a value ends the scan.
    // emplace keeps the first of two attributes with the same name.
    if (atts)
        for (int i = 0; atts[i] && atts[i + 1]; i += 2)
            attributes.emplace(atts[i], Value(atts[i + 1]));

    // A null name becomes empty and matches no branch.
    const std::string element = name ? name : "";
    if (element == "map")
    {
        startMap(attributes);
    }
    else if (element == "tileset")
    {
        startTileset(attributes);
    }
    else if (element == "tileoffset")
    {
        // Applies to the most recently opened tileset. Before any tileset the element is ignored.
        if (!_tilesets.empty())
            _tilesets.back()->_tileOffset = Vec2(static_cast<float>(attribute(attributes, "x").asDouble()),
                                                 static_cast<float>(attribute(attributes, "y").asDouble()));
    }
    else if (element == "image")
    {
        if (!_tilesets.empty())
        {
            TMXTilesetInfo* tileset = _tilesets.back();
            const std::string source = attribute(attributes, "source").asString();
            tileset->_originSourceImage = source;
            // _originSourceImage keeps the attribute as written; _sourceImage holds the path built
            // by pathBesideMap.
            tileset->_sourceImage = pathBesideMap(source);
        }
    }
    else if (element == "tile")
    {
        startTile(attributes);
    }
    else if (element == "layer")
    {
        startLayer(attributes);
    }
    else if (element == "data")
    {
        startData(attributes);
    }
    else if (element == "chunk")
    {
        startChunk(attributes);
    }
    else if (element == "objectgroup")
    {
        auto* group = new (std::nothrow) TMXObjectGroup();
        if (!group)
            return;
        group->setGroupName(attribute(attributes, "name").asString());
        // The group's x and y are multiplied by the map's tile size from the map element: x = 2
        // with 32-pixel tiles gives 64.
        group->setPositionOffset(Vec2(attribute(attributes, "x").asFloat() * _tileSize.width,
                                      attribute(attributes, "y").asFloat() * _tileSize.height));
        _objectGroups.pushBack(group);
        group->release();
        // Properties that follow go to this group until the matching end element.
        _parentElement = TMXPropertyObjectGroup;
    }
    else if (element == "object")
    {
        startObject(attributes);
    }
    else if (element == "property")
    {
        startProperty(attributes);
    }
    else if (element == "polygon")
    {
        startPoints(attributes, "points");
    }
    else if (element == "polyline")
    {
        startPoints(attributes, "polylinePoints");
    }
}

void TMXMapInfo::startMap(const ValueMap& attributes)
{
    const std::string version = attribute(attributes, "version").asString();
    // A version other than "1.0" is only logged; parsing goes on.
    if (version != "1.0")
        log("tessera: TMXFormat: Unsupported TMX version: %s", version.c_str());

    const std::string orientation = attribute(attributes, "orientation").asString();
    // An unrecognised orientation leaves _orientation as it was.
    if (orientation == "orthogonal")
        _orientation = TMXOrientationOrtho;
    else if (orientation == "hexagonal")
        _orientation = TMXOrientationHex;
    else if (orientation == "isometric")
        _orientation = TMXOrientationIso;
    else if (orientation == "staggered")
        _orientation = TMXOrientationStaggered;
    else
        log("tessera: TMXFomat: Unsupported orientation: %d", _orientation);

    // Stagger axis and index change only for the listed values; anything else keeps the earlier
    // setting.
    const std::string axis = attribute(attributes, "staggeraxis").asString();
    if (axis == "x")
        _staggerAxis = TMXStaggerAxis_X;
    else if (axis == "y")
        _staggerAxis = TMXStaggerAxis_Y;

    const std::string index = attribute(attributes, "staggerindex").asString();
    if (index == "odd")
        _staggerIndex = TMXStaggerIndex_Odd;
    else if (index == "even")
        _staggerIndex = TMXStaggerIndex_Even;

    _hexSideLength = truncToInt(attribute(attributes, "hexsidelength").asFloat());
    // _mapSize.height times _tileSize.height is the map's pixel height. startObject and
    // storeChunks use it to flip rows.
    _mapSize = Size(attribute(attributes, "width").asFloat(), attribute(attributes, "height").asFloat());
    _tileSize = Size(attribute(attributes, "tilewidth").asFloat(), attribute(attributes, "tileheight").asFloat());
    // Properties that follow belong to the map until the map element ends.
    _parentElement = TMXPropertyMap;
}

void TMXMapInfo::startTileset(const ValueMap& attributes)
{
    const std::string source = attribute(attributes, "source").asString();
    if (!source.empty())
    {
        // One level only: a tileset file that names another file would let
        // files name each other without end.
        TS_RETURN_VOID_IF(_inExternalTileset,
                          "tessera: TMXFormat: external tileset '%s' names another one ('%s'), not followed",
                          _externalTilesetFilename.c_str(), source.c_str());
        // Kept so that a nested reference can be named in the refusal log above.
        _externalTilesetFilename = source;
        const std::string path = FileUtils::getInstance()->fullPathForFilename(pathBesideMap(source));
        // A negative firstgid is clamped to 0. The map's firstgid is remembered because the
        // external file's own tileset element is read with _recordFirstGID false, and takes this
        // value instead of reading its own.
        _currentFirstGID = std::max(0, attribute(attributes, "firstgid").asInt());
        _recordFirstGID = false;
        _externalTilesetFullPath = path;
        _inExternalTileset = true;
        // parseXMLFile feeds the external file back through startElement. Its own tileset element
        // has no source, so it takes the creation path below. The flag is cleared afterwards
        // whatever the parse did.
        parseXMLFile(path);
        _inExternalTileset = false;
        return;
    }

    auto* tileset = new (std::nothrow) TMXTilesetInfo();
    if (!tileset)
        return;
    tileset->_name = attribute(attributes, "name").asString();
    // Normally the tileset carries its own firstgid. Inside an external file the remembered one is
    // used and then zeroed, so it is not reused.
    if (_recordFirstGID)
    {
        tileset->_firstGid = std::max(0, attribute(attributes, "firstgid").asInt());
    }
    else
    {
        tileset->_firstGid = _currentFirstGID;
        _currentFirstGID = 0;
    }
    tileset->_spacing = attribute(attributes, "spacing").asInt();
    tileset->_margin = attribute(attributes, "margin").asInt();
    tileset->_tileSize =
        Size(attribute(attributes, "tilewidth").asFloat(), attribute(attributes, "tileheight").asFloat());
    // The newest tileset is _tilesets.back(), which tileoffset, image and tile elements modify.
    _tilesets.pushBack(tileset);
    tileset->release();
}

void TMXMapInfo::startTile(const ValueMap& attributes)
{
    // A tile element means two things. Inside a layer it is one cell, in document order. Anywhere
    // else it defines a tile of the newest tileset.
    if (_parentElement == TMXPropertyLayer)
    {
        // A cell of a plain XML layer; a layer without a cell array (no plain
        // `data` element before it) has nowhere to put it.
        if (_layers.empty())
            return;
        // A chunk's cells fill chunk.gids, which startChunk sizes only for XML-encoded chunks. For
        // other encodings the vector is empty, so every cell is ignored. Cells past width x height
        // are dropped.
        if (_inChunk)
        {
            Chunk& chunk = _chunks.back();
            if (_xmlTileIndex >= 0 && static_cast<size_t>(_xmlTileIndex) < chunk.gids.size())
                chunk.gids[static_cast<size_t>(_xmlTileIndex++)] = attribute(attributes, "gid").asUnsignedInt();
            return;
        }
        TMXLayerInfo* layer = _layers.back();
        // The buffer comes from startData. Extra cells are ignored, and missing ones stay at the 0
        // that startData wrote.
        if (!layer->_tiles || _xmlTileIndex < 0 || static_cast<size_t>(_xmlTileIndex) >= layer->_tilesCount)
            return;
        layer->_tiles[_xmlTileIndex] = attribute(attributes, "gid").asUnsignedInt();
        ++_xmlTileIndex;
        return;
    }
    if (_tilesets.empty())
        return;
    // The key is firstgid plus the local id: firstgid 1 and id 5 give 6. The entry is reset to an
    // empty map, so a repeated tile starts over.
    const uint32_t gid =
        static_cast<uint32_t>(_tilesets.back()->_firstGid) + static_cast<uint32_t>(attribute(attributes, "id").asInt());
    _parentGID = static_cast<int>(gid);
    _tileProperties[_parentGID] = Value(ValueMap());
    // Properties that follow are added to this tile's map.
    _parentElement = TMXPropertyTile;
}

void TMXMapInfo::startLayer(const ValueMap& attributes)
{
    auto* layer = new (std::nothrow) TMXLayerInfo();
    if (!layer)
        return;
    layer->_name = attribute(attributes, "name").asString();

    // Whole cells only; a size whose cell count is not a number we can hold is refused.
    const double width = std::floor(static_cast<double>(attribute(attributes, "width").asFloat()));
    const double height = std::floor(static_cast<double>(attribute(attributes, "height").asFloat()));
    const double most = static_cast<double>(TMXLayerInfo::MAX_TILES);
    // width and height are each bounded first, so their product in double is exact enough to
    // compare. A refused layer is still added, keeping its unset size.
    if (width >= 0.0 && height >= 0.0 && width <= most && height <= most && width * height <= most)
    {
        layer->_layerSize = Size(static_cast<float>(width), static_cast<float>(height));
    }
    else
    {
        log("tessera: TiledMap: layer '%s' of %g x %g tiles refused (at most %u tiles)", layer->_name.c_str(), width,
            height, TMXLayerInfo::MAX_TILES);
    }

    layer->_visible = hasAttribute(attributes, "visible") ? attribute(attributes, "visible").asBool() : true;
    // opacity becomes 0 to 255 by scaling and truncating: 0.5 gives 127. The mask wraps larger
    // values, so 2.0 gives 510 & 255 = 254.
    if (hasAttribute(attributes, "opacity"))
        layer->_opacity = static_cast<unsigned char>(
            static_cast<unsigned int>(truncToInt(255.0 * attribute(attributes, "opacity").asFloat())) & 0xFFu);
    else
        layer->_opacity = 255;
    // storeChunks later adds the chunks' placement to this offset.
    layer->_offset = Vec2(attribute(attributes, "x").asFloat(), attribute(attributes, "y").asFloat());
    _layers.pushBack(layer);
    layer->release();
    // Properties that follow go to this layer, and tile elements become its cells.
    _parentElement = TMXPropertyLayer;
}

void TMXMapInfo::startData(const ValueMap& attributes)
{
    // Each data element is decoded by its own encoding; without a layer it has nowhere to go.
    _layerAttribs = 0;
    // Chunk state from an earlier layer is dropped, so chunks never mix across data elements.
    _chunks.clear();
    _inChunk = false;
    // Without a layer, _layerAttribs stays 0. startChunk then refuses chunks, and endData throws
    // the text away.
    if (_layers.empty())
        return;
    const std::string encoding = attribute(attributes, "encoding").asString();
    const std::string compression = attribute(attributes, "compression").asString();
    TMXLayerInfo* layer = _layers.back();

    // No encoding means one tile element per cell. The layer gets a zeroed buffer of its cell
    // count, or none when that count is 0. Text is not collected in this mode.
    if (encoding.empty())
    {
        _layerAttribs = TMXLayerAttribNone;
        const size_t count = cellCount(layer);
        uint32_t* tiles = count ? static_cast<uint32_t*>(ccMalloc(count * sizeof(uint32_t))) : nullptr;
        if (tiles)
            std::memset(tiles, 0, count * sizeof(uint32_t));
        layer->setTiles(tiles, count);
        _xmlTileIndex = 0;
    }
    else if (encoding == "base64")
    {
        _layerAttribs = TMXLayerAttribBase64;
        _storingCharacters = true;
        // An unknown compression leaves plain base64. An unknown encoding leaves _layerAttribs at
        // 0, so no text is stored.
        if (compression == "gzip")
            _layerAttribs |= TMXLayerAttribGzip;
        else if (compression == "zlib")
            _layerAttribs |= TMXLayerAttribZlib;
    }
    else if (encoding == "csv")
    {
        _layerAttribs = TMXLayerAttribCSV;
        _storingCharacters = true;
    }
}

void TMXMapInfo::startObject(const ValueMap& attributes)
{
    if (_objectGroups.empty())
        return;
    TMXObjectGroup* group = _objectGroups.back();
    ValueMap object;
    // Copied as raw attribute values. width and height are overwritten below with scaled numbers.
    for (const char* key : {"name", "type", "width", "height", "gid", "id"})
        object[key] = attribute(attributes, key);

    const float scale = Director::getInstance()->getContentScaleFactor();
    const Vec2& offset = group->getPositionOffset();
    const int x = attribute(attributes, "x").asInt();
    const int y = attribute(attributes, "y").asInt();
    const int h = attribute(attributes, "height").asInt();
    // Positions become points by dividing by the content scale, and y is flipped. On a 10-row map
    // of 32-pixel tiles at scale 1, y = 64 and height 32 give 320 - 64 - 0 - 32 = 224.
    object["x"] = Value((offset.x + static_cast<float>(x)) / scale);
    // The bottom edge, with y running upward.
    object["y"] =
        Value((_mapSize.height * _tileSize.height - static_cast<float>(y) - offset.y - static_cast<float>(h)) / scale);
    object["width"] = Value(static_cast<float>(attribute(attributes, "width").asInt()) / scale);
    object["height"] = Value(static_cast<float>(h) / scale);
    object["rotation"] = Value(attribute(attributes, "rotation").asDouble());
    group->getObjects().push_back(Value(std::move(object)));
    // Properties and polygon or polyline points that follow attach to this object.
    _parentElement = TMXPropertyObject;
}

void TMXMapInfo::startProperty(const ValueMap& attributes)
{
    const std::string name = attribute(attributes, "name").asString();
    // The value is always stored as a string, whatever the property's declared type.
    const Value value(attribute(attributes, "value").asString());
    switch (_parentElement)
    {
    case TMXPropertyNone:
        log("TMX tile map: Parent element is unsupported. Cannot add property named '%s' with value '%s'", name.c_str(),
            value.asString().c_str());
        break;
    case TMXPropertyMap:
        // For the map, layers and groups emplace keeps the first value of a repeated name. Objects
        // and tiles below use [], so the last value wins.
        _properties.emplace(name, value);
        break;
    case TMXPropertyLayer:
        if (!_layers.empty())
            _layers.back()->getProperties().emplace(name, value);
        break;
    case TMXPropertyObjectGroup:
        if (!_objectGroups.empty())
            _objectGroups.back()->getProperties().emplace(name, value);
        break;
    case TMXPropertyObject:
    {
        if (_objectGroups.empty() || _objectGroups.back()->getObjects().empty())
            break;
        Value& object = _objectGroups.back()->getObjects().back();
        if (object.getType() == Value::Type::MAP)
            object.asValueMap()[name] = value;
        break;
    }
    case TMXPropertyTile:
    {
        // [] creates the entry if this gid has none. A non-map entry is replaced by an empty map.
        Value& tile = _tileProperties[_parentGID];
        if (tile.getType() != Value::Type::MAP)
            tile = Value(ValueMap());
        tile.asValueMap()[name] = value;
        break;
    }
    default:
        break;
    }
}

void TMXMapInfo::startPoints(const ValueMap& attributes, const char* key)
{
    if (_objectGroups.empty() || _objectGroups.back()->getObjects().empty())
        return;
    TMXObjectGroup* group = _objectGroups.back();
    Value& object = group->getObjects().back();
    // The coordinates always come from the "points" attribute; key only names where the list is
    // stored.
    const std::string points = attribute(attributes, "points").asString();
    if (points.empty() || object.getType() != Value::Type::MAP)
        return;

    // The group offset is truncated to int and added to every point: with an offset of 64, "0,0
    // 32,16" gives (64, oy) and (96, 16 + oy).
    const int offsetX = truncToInt(group->getPositionOffset().x);
    const int offsetY = truncToInt(group->getPositionOffset().y);
    ValueVector list;
    size_t start = 0;
    // Pieces are split on single spaces; empty pieces from doubled spaces are skipped. When the
    // last piece ends at the text's end, start becomes size + 1 and the loop stops.
    while (start <= points.size())
    {
        size_t end = points.find(' ', start);
        if (end == std::string::npos)
            end = points.size();
        if (end > start)
        {
            const std::string pair = points.substr(start, end - start);
            const size_t comma = pair.find(',');
            ValueMap point;
            // The sum is taken in long long and clamped, so adding the offset cannot overflow int.
            // A piece without a comma gets an "x" and no "y".
            point["x"] = Value(static_cast<int>(std::clamp<long long>(
                static_cast<long long>(parseInt(pair.substr(0, comma))) + offsetX, INT_MIN, INT_MAX)));
            if (comma != std::string::npos)
            {
                // Any third comma-separated value is ignored. When there is none, next is npos and
                // substr runs to the piece's end.
                const size_t next = pair.find(',', comma + 1);
                point["y"] = Value(static_cast<int>(std::clamp<long long>(
                    static_cast<long long>(parseInt(pair.substr(comma + 1, next - comma - 1))) + offsetY, INT_MIN,
                    INT_MAX)));
            }
            list.push_back(Value(std::move(point)));
        }
        start = end + 1;
    }
    object.asValueMap()[key] = Value(std::move(list));
}

void TMXMapInfo::endElement(void* /*ctx*/, const char* name)
{
    const std::string element = name ? name : "";
    if (element == "data")
    {
        endData();
    }
    else if (element == "chunk")
    {
        endChunk();
    }
    else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object")
    {
        // After these, properties have no owner, and startProperty logs and drops them until
        // another owning element opens.
        _parentElement = TMXPropertyNone;
    }
    else if (element == "tileset")
    {
        // Runs for every closing tileset, including the one inside an external file, so the map's
        // next tileset reads its own firstgid again.
        _recordFirstGID = true;
    }
}

void TMXMapInfo::textHandler(void* /*ctx*/, const char* ch, size_t len)
{
    // Only base64 and CSV data elements turn this on. The parser may deliver text in several
    // pieces, hence append.
    if (_storingCharacters && ch)
        _currentString.append(ch, len);
}

void TMXMapInfo::storeLayerData(uint32_t* gids, size_t count, bool adopt)
{
    // With adopt set, the layer takes gids when its count is exactly right. Otherwise a fresh
    // buffer is filled, and gids is freed here if it was adopted. With adopt false the caller
    // keeps and frees gids.
    TMXLayerInfo* layer = _layers.back();
    const size_t expected = cellCount(layer);
    if (adopt && count == expected && gids)
    {
        layer->setTiles(gids, count);
        return;
    }
    // The layer nodes read exactly width x height cells: a short block leaves
    // the rest empty, a long one is cut.
    log("tessera: TiledMap: layer '%s' data holds %zu GIDs, %zu expected", layer->_name.c_str(), count, expected);
    // With 100 cells expected, 90 GIDs give 90 copied and 10 zeros, and 120 GIDs give the first
    // 100. Zero cells expected leaves the layer with no buffer.
    uint32_t* tiles = expected ? static_cast<uint32_t*>(ccMalloc(expected * sizeof(uint32_t))) : nullptr;
    if (tiles)
    {
        const size_t copied = gids ? std::min(count, expected) : 0;
        if (copied)
            std::memcpy(tiles, gids, copied * sizeof(uint32_t));
        std::memset(tiles + copied, 0, (expected - copied) * sizeof(uint32_t));
    }
    layer->setTiles(tiles, tiles ? expected : 0);
    if (adopt && gids)
        ccFree(gids);
}

void TMXMapInfo::endData()
{
    // Copied before the flags are touched, because the branches below depend on the encoding seen
    // at startData.
    const int attribs = _layerAttribs;
    _storingCharacters = false;
    if (_layers.empty())
    {
        _currentString.clear();
        return;
    }
    TMXLayerInfo* layer = _layers.back();
    // Chunked data was already decoded chunk by chunk in endChunk. Text left between chunks is
    // only layout.
    if (!_chunks.empty())
    {
        _currentString.clear();
        storeChunks();
        return;
    }

    if (attribs & TMXLayerAttribBase64)
    {
        unsigned char* decoded = nullptr;
        const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(_currentString.data()),
                                               static_cast<unsigned int>(_currentString.size()), &decoded);
        _currentString.clear();
        if (!decoded || decodedLength <= 0)
        {
            ccFree(decoded);
            log("tessera: TiledMap: decode data error");
            layer->setTiles(nullptr, 0);
            return;
        }
        unsigned char* bytes = decoded;
        ssize_t length = decodedLength;
        if (attribs & (TMXLayerAttribGzip | TMXLayerAttribZlib))
        {
            unsigned char* inflated = nullptr;
            // The inflation hint is the layer's full size, as in decodeChunkText.
            const ssize_t hint = static_cast<ssize_t>(std::max<size_t>(cellCount(layer), 1) * sizeof(uint32_t));
            length = ZipUtils::inflateMemoryWithHint(decoded, decodedLength, &inflated, hint);
            ccFree(decoded);
            if (!inflated || length <= 0)
            {
                ccFree(inflated);
                log("tessera: TiledMap: inflate data error");
                layer->setTiles(nullptr, 0);
                return;
            }
            bytes = inflated;
        }
        // Only whole 4-byte GIDs are counted and put in host order.
        const size_t count = static_cast<size_t>(length) / sizeof(uint32_t);
        toHostOrder(reinterpret_cast<uint32_t*>(bytes), count);
        // 402 bytes give 100 GIDs plus 2 bytes. That buffer is copied, not adopted, and freed
        // right after.
        if (static_cast<size_t>(length) % sizeof(uint32_t) != 0)
        {
            // Trailing bytes that make no whole GID: the block is not what the layer says.
            storeLayerData(reinterpret_cast<uint32_t*>(bytes), count, false);
            ccFree(bytes);
        }
        else
        {
            // An exact multiple is handed over for adoption. storeLayerData still copies and frees
            // it if the count is not the layer's.
            storeLayerData(reinterpret_cast<uint32_t*>(bytes), count, true);
        }
    }
    else if (attribs & TMXLayerAttribCSV)
    {
        // Parsed straight into a zeroed buffer of the layer's size. With 4 cells expected, "1,2,3"
        // stores 1, 2, 3, 0 and logs 3 against 4; values past the end are counted but not stored.
        const size_t expected = cellCount(layer);
        uint32_t* tiles = nullptr;
        if (expected)
        {
            // With no cells expected, tiles stays null and count < expected is never true, so
            // nothing is written through it.
            tiles = static_cast<uint32_t*>(ccMallocNoChunk(expected * sizeof(uint32_t)));
            if (!tiles)
            {
                log("tessera: TiledMap: CSV buffer not allocated.");
                _currentString.clear();
                layer->setTiles(nullptr, 0);
                return;
            }
            std::memset(tiles, 0, expected * sizeof(uint32_t));
        }
        size_t count = 0;
        const char* text = _currentString.c_str();
        const char* end = text + _currentString.size();
        const char* token = text;
        for (const char* p = text; p <= end; ++p)
        {
            if (p != end && *p != ',' && *p != '\n')
                continue;
            if (!isBlank(token, p))
            {
                // The token ends at a separator or the text's end, where strtoul stops.
                if (count < expected)
                    tiles[count] = static_cast<uint32_t>(std::strtoul(token, nullptr, 10));
                ++count;
            }
            token = p + 1;
        }
        _currentString.clear();
        if (count != expected)
            log("tessera: TiledMap: layer '%s' data holds %zu GIDs, %zu expected", layer->_name.c_str(), count,
                expected);
        layer->setTiles(tiles, expected);
    }
    else
    {
        // XML cells were already stored by startTile; only the cell index is reset.
        _currentString.clear();
        if (attribs & TMXLayerAttribNone)
            _xmlTileIndex = 0;
    }
}

// Names the map in log messages, or says it came from text when no file name is set.
const char* TMXMapInfo::sourceName() const { return _TMXFileName.empty() ? "map text" : _TMXFileName.c_str(); }

void TMXMapInfo::startChunk(const ValueMap& attributes)
{
    // A chunk needs a layer and a recognised encoding. _layerAttribs is 0 otherwise, and the chunk
    // is ignored with no log.
    if (_layers.empty() || _layerAttribs == 0)
        return;
    const char* name = _layers.back()->_name.c_str();
    Chunk chunk;
    // parseInt keeps only leading digits, so "16.5" gives 16. Non-numeric text gives 0, which
    // fails the width and height test below.
    chunk.x = parseInt(attribute(attributes, "x").asString());
    chunk.y = parseInt(attribute(attributes, "y").asString());
    chunk.width = parseInt(attribute(attributes, "width").asString());
    chunk.height = parseInt(attribute(attributes, "height").asString());
    // Places within the cell limit either way, so that spans and offsets stay small numbers.
    const long long most = TMXLayerInfo::MAX_TILES;
    // 16 x 16 at (-32, 0) passes. Keeping every size and position within MAX_TILES lets
    // storeChunks compute spans in long long without overflow.
    const bool placed = chunk.width > 0 && chunk.height > 0 &&
                        static_cast<long long>(chunk.width) * chunk.height <= most && std::llabs(chunk.x) <= most &&
                        std::llabs(chunk.y) <= most;
    TS_RETURN_VOID_IF(!placed, "tessera: TiledMap: %s: layer '%s': chunk of %d x %d cells at (%d, %d) refused",
                      sourceName(), name, chunk.width, chunk.height, chunk.x, chunk.y);
    // An XML chunk gets a zeroed buffer that startTile fills. Encoded chunks get their GIDs in
    // endChunk.
    if (_layerAttribs & TMXLayerAttribNone)
        chunk.gids.assign(static_cast<size_t>(chunk.width) * static_cast<size_t>(chunk.height), 0);
    _chunks.push_back(std::move(chunk));
    // _inChunk sends startTile's cells here and lets endChunk act. A refused chunk never sets it.
    _inChunk = true;
    _xmlTileIndex = 0;
    // Only the chunk's own text: what stood between chunks is layout.
    _currentString.clear();
}

void TMXMapInfo::endChunk()
{
    // The end of a refused chunk does nothing. Its text stays until the next startChunk or endData
    // clears it.
    if (!_inChunk)
        return;
    _inChunk = false;
    Chunk& chunk = _chunks.back();
    const size_t expected = static_cast<size_t>(chunk.width) * static_cast<size_t>(chunk.height);
    if (!(_layerAttribs & TMXLayerAttribNone))
    {
        std::vector<uint32_t> gids;
        // A failed decode leaves gids empty, and the resize below fills the chunk with zeros.
        decodeChunkText(_currentString, _layerAttribs, expected, gids);
        _currentString.clear();
        chunk.gids = std::move(gids);
    }
    if (chunk.gids.size() != expected)
    {
        // Like a layer's block: a short chunk leaves the rest empty, a long one is cut.
        log("tessera: TiledMap: %s: layer '%s': chunk at (%d, %d) does not hold %zu GIDs", sourceName(),
            _layers.back()->_name.c_str(), chunk.x, chunk.y, expected);
        // Pads with zeros or cuts: 250 values in a 16 x 16 chunk get 6 zeros.
        chunk.gids.resize(expected, 0);
    }
}

void TMXMapInfo::storeChunks()
{
    TMXLayerInfo* layer = _layers.back();
    // The layer becomes the bounding rectangle of all chunks. Chunks 16 x 16 at (-16, 0) and (0,
    // 0) give minX -16, maxX 16, width 32 and height 16.
    long long minX = LLONG_MAX, minY = LLONG_MAX, maxX = LLONG_MIN, maxY = LLONG_MIN;
    for (const Chunk& chunk : _chunks)
    {
        minX = std::min<long long>(minX, chunk.x);
        minY = std::min<long long>(minY, chunk.y);
        maxX = std::max<long long>(maxX, static_cast<long long>(chunk.x) + chunk.width);
        maxY = std::max<long long>(maxY, static_cast<long long>(chunk.y) + chunk.height);
    }
    const long long width = maxX - minX, height = maxY - minY;
    const long long most = TMXLayerInfo::MAX_TILES;
    // Each chunk passed startChunk's limits, but chunks far apart can still span too much.
    if (width > most || height > most || width * height > most)
    {
        log("tessera: TiledMap: %s: layer '%s': chunks span %lld x %lld tiles, refused (at most %u tiles)",
            sourceName(), layer->_name.c_str(), width, height, TMXLayerInfo::MAX_TILES);
        _chunks.clear();
        // A refused layer ends with zero size and no cells.
        layer->_layerSize = Size::ZERO;
        layer->setTiles(nullptr, 0);
        return;
    }
    const size_t count = static_cast<size_t>(width * height);
    auto* tiles = static_cast<uint32_t*>(ccMallocNoChunk(count * sizeof(uint32_t)));
    if (!tiles)
    {
        log("tessera: TiledMap: %s: layer '%s': no room for %zu cells", sourceName(), layer->_name.c_str(), count);
        _chunks.clear();
        layer->setTiles(nullptr, 0);
        return;
    }
    // Cells that no chunk covers stay 0. Where chunks overlap, the later one wins.
    std::memset(tiles, 0, count * sizeof(uint32_t));
    for (const Chunk& chunk : _chunks)
        for (int row = 0; row < chunk.height; ++row)
            std::memcpy(tiles + static_cast<size_t>((chunk.y - minY + row) * width + (chunk.x - minX)),
                        chunk.gids.data() + static_cast<size_t>(row) * static_cast<size_t>(chunk.width),
                        static_cast<size_t>(chunk.width) * sizeof(uint32_t));
    // Cleared so the next data element starts with no chunks.
    _chunks.clear();

    // The layer is the chunks' rectangle; its offset puts that rectangle's first
    // cell where the file places it. An orthogonal layer counts its rows from its
    // own top, so its rows line up with the map's (and its objects') too.
    const float mapHeight = _mapSize.height;
    layer->_layerSize = Size(static_cast<float>(width), static_cast<float>(height));
    layer->setTiles(tiles, count);
    // Orthogonal layers move by the rectangle's bottom minus the map height: minY -4, height 16
    // and a 20-row map add -8 to y. Other orientations add minY directly.
    if (_orientation == TMXOrientationOrtho)
        layer->_offset += Vec2(static_cast<float>(minX), static_cast<float>(minY + height) - mapHeight);
    else
        layer->_offset += Vec2(static_cast<float>(minX), static_cast<float>(minY));
}

} // namespace tessera
