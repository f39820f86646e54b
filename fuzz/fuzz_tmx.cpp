// libFuzzer target: TMX map text, the way both tile maps read it (tilesets,
// layer data in every encoding, objects, properties), then the cell
// functions of every layer with coordinates inside and outside it, a draw,
// and releaseMap, on a headless GL view.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzView.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "effects/FastTMXLayer.h"
#include "effects/FastTMXTiledMap.h"
#include "effects/TMXLayer.h"
#include "effects/TMXTiledMap.h"
#include "effects/TMXXMLParser.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"

using namespace tessera;

namespace {

bool s_haveView = false;
std::string s_folder;

// Nodes are built only for maps whose layers hold few cells: the parser sees every input, the
// nodes the ones a frame could draw (a fast layer keeps a quad per cell).
constexpr double kMaxCellsForNodes = 256.0 * 256.0;

int steer(const uint8_t* data, size_t size, size_t back, int range)
{
    if (size <= back)
        return 0;
    return static_cast<int>(data[size - 1 - back]) % range;
}

// Coordinates around and inside a layer of the given size.
std::vector<Vec2> probes(const Size& size, const uint8_t* data, size_t len)
{
    return {Vec2(0, 0),
            Vec2(size.width - 1, size.height - 1),
            Vec2(size.width, 0),
            Vec2(-1, 2),
            Vec2(static_cast<float>(steer(data, len, 0, 64)), static_cast<float>(steer(data, len, 1, 64))),
            Vec2(1e9f, -1e9f),
            Vec2(0.5f, size.height - 0.5f)};
}

template <typename Layer> void exercise(Layer* layer, const uint8_t* data, size_t size)
{
    const uint32_t gid = static_cast<uint32_t>(steer(data, size, 2, 8)) | (steer(data, size, 3, 2) ? 0x80000000u : 0);
    for (const Vec2& at : probes(layer->getLayerSize(), data, size))
    {
        layer->getTileGIDAt(at);
        layer->getTileAt(at);
        layer->setTileGID(gid, at);
        layer->setTileGID(gid + 1, at, kTMXTileDiagonalFlag);
        layer->getPositionAt(at);
        if (steer(data, size, 4, 3) == 0)
            layer->removeTileAt(at);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_folder = fuzz_support::scratchFolder();
    s_haveView = fuzz_support::openView("fuzz_tmx");
    // The tileset image the seeds name: 16 x 16, four tiles.
    std::vector<unsigned char> pixels(16 * 16 * 4, 255);
    auto* image = new Image();
    if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8))
        image->saveToFile(s_folder + "tiles.png", false);
    image->release();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!s_haveView)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string resources = s_folder;
    resources.pop_back();

    TMXMapInfo* info = TMXMapInfo::createWithXML(text, resources);
    bool small = info != nullptr;
    if (info)
    {
        for (TMXLayerInfo* layer : info->getLayers())
            small =
                small && static_cast<double>(layer->_layerSize.width) * layer->_layerSize.height <= kMaxCellsForNodes;
        for (TMXObjectGroup* group : info->getObjectGroups())
            group->getObject("a");
    }

    Renderer* renderer = Director::getInstance()->getRenderer();
    if (small)
    {
        if (TMXTiledMap* map = TMXTiledMap::createWithXML(text, resources))
        {
            for (Node* child : map->getChildren())
                if (auto* layer = dynamic_cast<TMXLayer*>(child))
                {
                    exercise(layer, data, size);
                    layer->removeAllChildren();
                }
            map->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
            renderer->render();
            for (Node* child : map->getChildren())
                if (auto* layer = dynamic_cast<TMXLayer*>(child))
                {
                    layer->releaseMap();
                    exercise(layer, data, size);
                }
        }
        if (experimental::TMXTiledMap* map = experimental::TMXTiledMap::createWithXML(text, resources))
        {
            map->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
            for (Node* child : map->getChildren())
                if (auto* layer = dynamic_cast<experimental::TMXLayer*>(child))
                {
                    exercise(layer, data, size);
                    layer->setPosition(static_cast<float>(steer(data, size, 5, 200)) - 100.0f, 0.0f);
                }
            map->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
            renderer->render();
        }
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
