#pragma once

// What the two TMX map nodes (TMXTiledMap.h and FastTMXTiledMap.h) do alike:
// they build and look up their tile layers the same way, each over its own
// layer class.
#include <algorithm>
#include <string>

#include "core/Value.h"
#include "core/Vector.h"
#include "effects/TMXObjectGroup.h"
#include "effects/TMXXMLParser.h"
#include "scene/Node.h"

namespace tessera {

class Sprite;

namespace tmx {

// The last tileset holding one of the layer's GIDs; null (with a warning) when
// the layer has no tiles.
TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

// Places a tile's own sprite at `at` (its cell's corner) and depth, with the
// layer's opacity, turned and mirrored as the GID's flags say.
void placeTileSprite(Sprite* sprite, const Vec2& at, int z, uint8_t opacity, uint32_t gid);

TMXObjectGroup* findObjectGroup(const Vector<TMXObjectGroup*>& groups, const std::string& groupName);

// A copy of the entry, or a null Value.
template <class Map, class Key> Value valueOrNull(const Map& map, const Key& key)
{
    auto it = map.find(key);
    return it == map.end() ? Value() : it->second;
}

template <class Layer> Layer* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    if (!tileset)
        return nullptr;
    Layer* layer = Layer::create(tileset, layerInfo, mapInfo);
    if (layer)
        layer->setupTiles();
    return layer;
}

// One child per visible layer, z-order and tag its number among the visible
// layers; the map's content size grows to the largest. Returns that count.
template <class Layer> int buildLayers(Node* map, TMXMapInfo* mapInfo)
{
    // Made again: the layers of the earlier description go first.
    const Vector<Node*> children = map->getChildren();
    for (Node* child : children)
        if (dynamic_cast<Layer*>(child))
            map->removeChild(child, true);

    int idx = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers())
    {
        if (!layerInfo->_visible)
            continue;
        if (Layer* layer = parseLayer<Layer>(layerInfo, mapInfo))
        {
            map->addChild(layer, idx, idx);
            const Size& mine = map->getContentSize();
            const Size& theirs = layer->getContentSize();
            map->setContentSize(Size(std::max(mine.width, theirs.width), std::max(mine.height, theirs.height)));
        }
        ++idx;
    }
    return idx;
}

template <class Layer> Layer* findLayer(const Vector<Node*>& children, const std::string& layerName)
{
    for (Node* child : children)
        if (auto* layer = dynamic_cast<Layer*>(child))
            if (layer->getLayerName() == layerName)
                return layer;
    return nullptr;
}

} // namespace tmx
} // namespace tessera
