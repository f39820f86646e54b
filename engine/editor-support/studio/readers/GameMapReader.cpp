/*
 * Builds "GameMap" nodes. From XML it writes the common node options, made by NodeReader, plus the
 * TMX file into a GameMapOptions table. From that table it picks one of three results: a plain
 * node when the file is unusable, a node with an error label when a visible layer has no tileset
 * serving it, or the tile map itself. Each result gets the common node options through
 * setPropsWithFlatBuffers.
 */
#include "editor-support/studio/readers/GameMapReader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <new>

#include "core/StringUtils.h"
#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/readers/ContentReaderSupport.h"
#include "editor-support/studio/readers/NodeReader.h"
#include "effects/TMXTiledMap.h"
#include "effects/TMXXMLParser.h"
#include "platform/FileUtils.h"
#include "scene/Label.h"

using namespace tessera;

namespace studio {

// Registers the reader with the object factory under its class name.
tessera::ObjectFactory::TInfo GameMapReader::__Type("GameMapReader", &GameMapReader::createInstance);

namespace {

const flatbuffers::GameMapOptions* asGameMapOptions(const flatbuffers::Table* table)
{
    return reinterpret_cast<const flatbuffers::GameMapOptions*>(table);
}

// Whether the map shows a layer no tileset serves: a map without layers, or a visible layer none of
// whose tiles (flip bits cleared) reaches the smallest first gid. `name` is that layer's name.
bool findBadLayer(TMXMapInfo* mapInfo, std::string* name)
{
    if (mapInfo->getLayers().empty())
    {
        name->clear();
        return true;
    }
    // With tilesets whose first gids are 1 and 65 this is 1. With no tilesets it stays INT64_MAX,
    // so no tile qualifies and the first visible layer is reported.
    int64_t smallestFirstGid = INT64_MAX;
    for (TMXTilesetInfo* tileset : mapInfo->getTilesets())
        smallestFirstGid = std::min<int64_t>(smallestFirstGid, tileset->_firstGid);
    for (TMXLayerInfo* layer : mapInfo->getLayers())
    {
        // Hidden layers are never reported, however bad their tiles.
        if (!layer->_visible)
            continue;
        bool served = false;
        // A layer with no tile array or a zero count is never served. The scan stops at the first
        // tile that qualifies.
        for (size_t i = 0; layer->_tiles && i < layer->_tilesCount && !served; ++i)
        {
            // The mask keeps the low 29 bits and drops the flip flags, so 0x80000005 counts as gid
            // 5; gid 0 is an empty cell and never qualifies.
            const int64_t gid = layer->_tiles[i] & 0x1FFFFFFFu;
            served = gid != 0 && gid >= smallestFirstGid;
        }
        if (!served)
        {
            *name = layer->_name;
            return true;
        }
    }
    return false;
}

} // namespace

flatbuffers::Offset<flatbuffers::Table>
GameMapReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                            flatbuffers::FlatBufferBuilder* builder)
{
    // With no builder there is nothing to write into, so the null offset 0 is returned.
    if (!builder)
        return 0;
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // The file data string and table are made before CreateGameMapOptions opens its table.
    auto fileData = ContentElement(objectData).fileData(*builder);
    auto options =
        flatbuffers::CreateGameMapOptions(*builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o),
                                          flatbuffers::Offset<flatbuffers::ResourceData>(fileData.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void GameMapReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* gameMapOptions)
{
    if (!gameMapOptions)
        return;
    // Only the common node options are applied here; the file is used when the node is created.
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(asGameMapOptions(gameMapOptions)->nodeOptions()));
}

Node* GameMapReader::createNodeWithFlatBuffers(const flatbuffers::Table* gameMapOptions)
{
    auto fileData = gameMapOptions ? asGameMapOptions(gameMapOptions)->fileNameData() : nullptr;
    const std::string path = fileData && fileData->path() ? fileData->path()->str() : std::string();
    // A missing table, missing file data, a resource type other than 0, or a path absent on disk
    // all give an empty Node carrying the common options.
    if (!fileData || fileData->type() != 0 || !FileUtils::getInstance()->isFileExist(path))
    {
        Node* node = Node::create();
        setPropsWithFlatBuffers(node, gameMapOptions);
        return node;
    }

    // A map that cannot be parsed cannot be built either.
    TMXMapInfo* mapInfo = TMXMapInfo::create(path);
    if (!mapInfo)
        return nullptr;
    std::string badLayer;
    if (findBadLayer(mapInfo, &badLayer))
    {
        Node* node = Node::create();
        setPropsWithFlatBuffers(node, gameMapOptions);
        // Any scale set by the common options is reset, so the error label shows at its own size.
        node->setScale(1.0f);
        Label* label = Label::create();
        if (label)
        {
            // The name is empty when the map has no layers at all.
            label->setString(StringUtils::format("Some error of gid are in TMX Layer '%s'", badLayer.c_str()));
            node->addChild(label);
        }
        return node;
    }

    TMXTiledMap* map = TMXTiledMap::create(path);
    if (!map)
        return nullptr;
    // The map's own size is read before the common options are applied, because they may overwrite
    // it, so it can be restored afterwards.
    const Size mapSize = map->getContentSize();
    setPropsWithFlatBuffers(map, gameMapOptions);
    map->setContentSize(mapSize); // the editor's size does not stick
    return map;
}

bool GameMapReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    // A null table counts as valid; otherwise the generated verifier checks the GameMapOptions
    // layout.
    return !options || asGameMapOptions(options)->Verify(verifier);
}

} // namespace studio
