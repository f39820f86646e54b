/*
 * Shared helpers for both TMX map nodes: choosing the tileset a layer is drawn with, placing a
 * single tile's own sprite from the flag bits of its GID, and finding an object group by name.
 * tilesetForLayer runs before a layer node is created, and a null result stops that layer from
 * being built.
 */
#include "effects/TMXMapLayers.h"

#include "core/Log.h"
#include "scene/Sprite.h"

namespace tessera {
namespace tmx {

TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    const auto& tilesets = mapInfo->getTilesets();
    if (layerInfo->_tiles)
    {
        // Walks the tilesets from the last one back and returns the first whose first GID some
        // cell reaches. With first GIDs 1 and 65 and a layer whose GIDs all lie below 65, the
        // second is passed over and the first returned.
        for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it)
        {
            TMXTilesetInfo* tileset = *it;
            if (!tileset)
                continue;
            const auto first = static_cast<uint32_t>(tileset->_firstGid);
            for (size_t i = 0; i < layerInfo->_tilesCount; ++i)
            {
                const uint32_t gid = layerInfo->_tiles[i];
                // A GID of 0 is an empty cell; the flag bits are masked off so a flipped tile
                // compares by its id alone.
                if (gid != 0 && (gid & kTMXFlippedMask) >= first)
                    return tileset;
            }
        }
    }
    // Reached both when the layer has no array and when no cell reaches any tileset, for instance
    // a layer made only of empty cells.
    log("tessera: Warning: TMX Layer '%s' has no tiles", layerInfo->_name.c_str());
    return nullptr;
}

void placeTileSprite(Sprite* sprite, const Vec2& at, int z, uint8_t opacity, uint32_t gid)
{
    sprite->setPosition(at);
    sprite->setPositionZ(static_cast<float>(z));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(opacity);
    // Flips and turn are cleared first, so a sprite placed again keeps nothing from its earlier
    // GID.
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    if (gid & kTMXTileDiagonalFlag)
    {
        // Turned a quarter around its centre, then mirrored as the flags say.
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Size& size = sprite->getContentSize();
        // With the anchor at the centre the corner moves by half the turned size, so width and
        // height swap. A 32x16 tile at (0, 0) is placed at (8, 16).
        sprite->setPosition(at.x + size.height / 2, at.y + size.width / 2);
        const uint32_t flags = gid & (kTMXTileHorizontalFlag | kTMXTileVerticalFlag);
        if (flags == kTMXTileHorizontalFlag)
            sprite->setRotation(90.0f);
        else if (flags == kTMXTileVerticalFlag)
            sprite->setRotation(270.0f);
        else
        {
            // Both flags set gives 90 degrees mirrored; no flag besides the diagonal one gives 270
            // degrees mirrored.
            sprite->setRotation(flags ? 90.0f : 270.0f);
            sprite->setFlippedX(true);
        }
    }
    else
    {
        if (gid & kTMXTileHorizontalFlag)
            sprite->setFlippedX(true);
        if (gid & kTMXTileVerticalFlag)
            sprite->setFlippedY(true);
    }
}

TMXObjectGroup* findObjectGroup(const Vector<TMXObjectGroup*>& groups, const std::string& groupName)
{
    // Null entries are skipped and the first group with the name wins.
    for (TMXObjectGroup* group : groups)
        if (group && group->getGroupName() == groupName)
            return group;
    return nullptr;
}

} // namespace tmx
} // namespace tessera
