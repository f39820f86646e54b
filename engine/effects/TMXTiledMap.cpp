/*
 * Builds a map node from a TMX file or from XML text. Each init clears the content size, parses a
 * TMXMapInfo, copies its sizes, orientation, object groups and property tables into the node, then
 * builds one TMXLayer child per visible layer through the shared helpers. The lookups below read
 * those copies and the node's children.
 */
#include "effects/TMXTiledMap.h"

#include <cstdio>
#include <new>

#include "core/Log.h"
#include "effects/TMXLayer.h"
#include "effects/TMXMapLayers.h"
#include "effects/TMXXMLParser.h"

namespace tessera {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile)
{
    return createWith(new (std::nothrow) TMXTiledMap(),
                      [&](TMXTiledMap* map) { return map->initWithTMXFile(tmxFile); });
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    return createWith(new (std::nothrow) TMXTiledMap(),
                      [&](TMXTiledMap* map) { return map->initWithXML(tmxString, resourcePath); });
}

TMXTiledMap::TMXTiledMap() = default;

TMXTiledMap::~TMXTiledMap() = default;

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile)
{
    _tmxFile = tmxFile;
    // Cleared before building because buildLayers only grows the content size, taking the larger
    // of the current size and each layer's.
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    // A failed parse returns false before any part of the map is copied into the node.
    if (!mapInfo)
        return false;
    buildWithMapInfo(mapInfo);
    return true;
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    // Here _tmxFile holds the XML text itself rather than a file name.
    _tmxFile = tmxString;
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (!mapInfo)
        return false;
    buildWithMapInfo(mapInfo);
    return true;
}

void TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo)
{
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();

    // The count includes every visible layer, even one whose layer node could not be made, since
    // buildLayers counts each visible layer either way.
    _tmxLayerNum = tmx::buildLayers<TMXLayer>(this, mapInfo);
}

TMXLayer* TMXTiledMap::parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    return tmx::parseLayer<TMXLayer>(layerInfo, mapInfo);
}

TMXTilesetInfo* TMXTiledMap::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    return tmx::tilesetForLayer(layerInfo, mapInfo);
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const
{
    // The first TMXLayer child with that name; other kinds of children are skipped.
    return tmx::findLayer<TMXLayer>(_children, layerName);
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const
{
    return tmx::findObjectGroup(_objectGroups, groupName);
}

Value TMXTiledMap::getProperty(const std::string& propertyName) const
{
    return tmx::valueOrNull(_properties, propertyName);
}

// The GID is used as given, flags included, so a value read from a flipped cell matches only an
// entry stored under that same value.
Value TMXTiledMap::getPropertiesForGID(int GID) const { return tmx::valueOrNull(_tileProperties, GID); }

std::string TMXTiledMap::getDescription() const
{
    char text[100];
    // Longer text is cut to fit the buffer, and the count covers every child, not only the layers.
    std::snprintf(text, sizeof(text), "<TMXTiledMap | Tag = %d, Layers = %d", _tag, static_cast<int>(_children.size()));
    return text;
}

} // namespace tessera
