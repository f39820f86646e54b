#include "effects/TMXTiledMap.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/Log.h"
#include "effects/TMXLayer.h"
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
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (!mapInfo)
        return false;
    buildWithMapInfo(mapInfo);
    return true;
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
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

    // Made again: the layers of the earlier description go first.
    const Vector<Node*> children = getChildren();
    for (Node* child : children)
        if (dynamic_cast<TMXLayer*>(child))
            removeChild(child, true);

    int idx = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers())
    {
        if (!layerInfo->_visible)
            continue;
        if (TMXLayer* layer = parseLayer(layerInfo, mapInfo))
        {
            addChild(layer, idx, idx);
            const Size& mine = getContentSize();
            const Size& theirs = layer->getContentSize();
            setContentSize(Size(std::max(mine.width, theirs.width), std::max(mine.height, theirs.height)));
        }
        ++idx;
    }
    _tmxLayerNum = idx;
}

TMXLayer* TMXTiledMap::parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    if (!tileset)
        return nullptr;
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (layer)
        layer->setupTiles();
    return layer;
}

TMXTilesetInfo* TMXTiledMap::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    const auto& tilesets = mapInfo->getTilesets();
    if (layerInfo->_tiles)
    {
        for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it)
        {
            TMXTilesetInfo* tileset = *it;
            if (!tileset)
                continue;
            const auto first = static_cast<uint32_t>(tileset->_firstGid);
            for (size_t i = 0; i < layerInfo->_tilesCount; ++i)
            {
                const uint32_t gid = layerInfo->_tiles[i];
                if (gid != 0 && (gid & kTMXFlippedMask) >= first)
                    return tileset;
            }
        }
    }
    log("tessera: Warning: TMX Layer '%s' has no tiles", layerInfo->_name.c_str());
    return nullptr;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const
{
    for (Node* child : _children)
        if (auto* layer = dynamic_cast<TMXLayer*>(child))
            if (layer->getLayerName() == layerName)
                return layer;
    return nullptr;
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const
{
    for (TMXObjectGroup* group : _objectGroups)
        if (group && group->getGroupName() == groupName)
            return group;
    return nullptr;
}

Value TMXTiledMap::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it == _properties.end() ? Value() : it->second;
}

Value TMXTiledMap::getPropertiesForGID(int GID) const
{
    auto it = _tileProperties.find(GID);
    return it == _tileProperties.end() ? Value() : it->second;
}

std::string TMXTiledMap::getDescription() const
{
    char text[100];
    std::snprintf(text, sizeof(text), "<TMXTiledMap | Tag = %d, Layers = %d", _tag, static_cast<int>(_children.size()));
    return text;
}

} // namespace tessera
