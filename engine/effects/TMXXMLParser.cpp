// The records of a parsed TMX map and the entry points that parse one; the
// element handlers are in TMXXMLParserElements.cpp.
#include "effects/TMXXMLParser.h"

#include <cmath>
#include <new>

#include "core/QWAllocator.h"
#include "platform/FileUtils.h"

namespace tessera {

// --- TMXLayerInfo ---------------------------------------------------------------------------------------------

TMXLayerInfo::TMXLayerInfo() = default;

// Only an array the record owns is freed; after releaseTiles the record holds none.
TMXLayerInfo::~TMXLayerInfo()
{
    if (_ownTiles && _tiles)
        ccFree(_tiles);
}

void TMXLayerInfo::setTiles(uint32_t* tiles, size_t count)
{
    // Passing the array already held frees nothing, so the call just sets the count; either way
    // the record owns the array afterwards.
    if (_ownTiles && _tiles && _tiles != tiles)
        ccFree(_tiles);
    _tiles = tiles;
    // A null array gives a count of 0 whatever count is passed.
    _tilesCount = tiles ? count : 0;
    _ownTiles = true;
}

uint32_t* TMXLayerInfo::releaseTiles(uint32_t* width, uint32_t* height)
{
    *width = 0;
    *height = 0;
    // Sizes below 0 or above MAX_TILES are refused, and so is a size that is not a number, since
    // both comparisons fail for it.
    const float most = static_cast<float>(MAX_TILES);
    if (!_ownTiles || !_tiles || !(_layerSize.width >= 0.0f && _layerSize.width <= most) ||
        !(_layerSize.height >= 0.0f && _layerSize.height <= most))
        return nullptr;
    // Fractional sizes are truncated before they are checked against the count.
    const auto w = static_cast<uint32_t>(_layerSize.width);
    const auto h = static_cast<uint32_t>(_layerSize.height);
    // Multiplied in 64 bits so two sizes of MAX_TILES cannot overflow. A 10x5 layer holding 50
    // GIDs is handed over; once its size is set to 10x6 the call returns null.
    if (static_cast<uint64_t>(w) * h != _tilesCount)
        return nullptr;
    *width = w;
    *height = h;
    uint32_t* tiles = _tiles;
    _tiles = nullptr;
    _tilesCount = 0;
    // Neither held nor owned from here on, so the destructor leaves the array to the caller.
    _ownTiles = false;
    return tiles;
}

// --- TMXTilesetInfo -------------------------------------------------------------------------------------------

TMXTilesetInfo::TMXTilesetInfo() = default;

TMXTilesetInfo::~TMXTilesetInfo() = default;

Rect TMXTilesetInfo::getRectForGID(uint32_t gid)
{
    Rect rect;
    rect.size = _tileSize;
    const uint32_t index = (gid & kTMXFlippedMask) - static_cast<uint32_t>(_firstGid);
    // The margin is counted once, on the left; a stride of zero (or a size
    // that is not a number) leaves no columns rather than dividing by it.
    const float stride = _tileSize.width + static_cast<float>(_spacing);
    // Tile 30 wide, spacing 2, margin 2, image 256 wide: stride 32 and (256 - 2 + 2) / 32 gives 8
    // columns. Index 9 is then column 1, row 1, at (34, 34).
    const float across = (_imageSize.width - static_cast<float>(_margin) + static_cast<float>(_spacing)) / stride;
    uint32_t columns = 0;
    if (stride > 0.0f && across >= 1.0f)
        columns = across < 4294967295.0f ? static_cast<uint32_t>(across) : UINT32_MAX;
    // Without columns every tile lies in row 0 with its index as its column.
    const uint32_t column = columns ? index % columns : index;
    const uint32_t row = columns ? index / columns : 0;
    rect.origin.x =
        static_cast<float>(column) * (_tileSize.width + static_cast<float>(_spacing)) + static_cast<float>(_margin);
    rect.origin.y =
        static_cast<float>(row) * (_tileSize.height + static_cast<float>(_spacing)) + static_cast<float>(_margin);
    return rect;
}

// --- TMXMapInfo -----------------------------------------------------------------------------------------------

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile)
{
    return createWith(new (std::nothrow) TMXMapInfo(),
                      [&](TMXMapInfo* info) { return info->initWithTMXFile(tmxFile); });
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    return createWith(new (std::nothrow) TMXMapInfo(),
                      [&](TMXMapInfo* info) { return info->initWithXML(tmxString, resourcePath); });
}

TMXMapInfo::TMXMapInfo() = default;

TMXMapInfo::~TMXMapInfo() = default;

void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath)
{
    // Empty arguments keep the names set earlier.
    if (!tmxFileName.empty())
        _TMXFileName = tmxFileName;
    if (!resourcePath.empty())
        _resources = resourcePath;
    _objectGroups.reserve(4);
    _currentString.clear();
    _storingCharacters = false;
    _layerAttribs = TMXLayerAttribNone;
    _parentElement = TMXPropertyNone;
    _currentFirstGID = -1;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile)
{
    internalInit(tmxFile, "");
    // The path is resolved here and resolved again inside parseXMLFile.
    return parseXMLFile(FileUtils::getInstance()->fullPathForFilename(tmxFile));
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    internalInit("", resourcePath);
    return parseXMLString(tmxString);
}

bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename)
{
    SAXParser parser;
    // A parser that cannot be set up for UTF-8 makes the parse fail.
    if (!parser.init("UTF-8"))
        return false;
    // This object receives the element and text callbacks for the whole parse.
    parser.setDelegator(this);
    return parser.parse(FileUtils::getInstance()->fullPathForFilename(xmlFilename));
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString)
{
    // Empty text is refused before any parser is made.
    if (xmlString.empty())
        return false;
    SAXParser parser;
    if (!parser.init("UTF-8"))
        return false;
    parser.setDelegator(this);
    return parser.parse(xmlString.c_str(), xmlString.size());
}

std::string TMXMapInfo::pathBesideMap(const std::string& source) const
{
    // The map file's folder wins: "maps/a.tmx" with "t.png" gives "maps/t.png". With no slash in
    // the name, a resource path "res" gives "res/t.png", and with neither the source is returned
    // as written.
    const size_t slash = _TMXFileName.find_last_of('/');
    if (slash != std::string::npos)
        return _TMXFileName.substr(0, slash + 1) + source;
    if (_resources.empty())
        return source;
    return _resources + "/" + source;
}

} // namespace tessera
