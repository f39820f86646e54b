#include "effects/TMXMapLayers.h"

#include "core/Log.h"

namespace tessera {
namespace tmx {

TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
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

TMXObjectGroup* findObjectGroup(const Vector<TMXObjectGroup*>& groups, const std::string& groupName)
{
    for (TMXObjectGroup* group : groups)
        if (group && group->getGroupName() == groupName)
            return group;
    return nullptr;
}

} // namespace tmx
} // namespace tessera
