// Tile maps, two figures with their baselines:
// 1. Parsing a map of one 256 x 256 layer stored as base64 text of a zlib
//    stream (TMXMapInfo::createWithXML), against decoding and inflating the
//    same bytes alone: what the XML walk and the layer records add.
// 2. One frame of the fast tile map (visit with a moved layer, so the
//    visible indices are rebuilt, then render) for a 1024 x 1024 map against
//    a 64 x 64 map, both showing the same 64 x 48 tiles: the frame should
//    cost the same, whatever the map's size. A frame with an unchanged view
//    is measured too.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"

#include <zlib.h>

#include "core/AutoreleasePool.h"
#include "core/Base64.h"
#include "core/Director.h"
#include "core/QWAllocator.h"
#include "core/ZipUtils.h"
#include "core/math/Mat4.h"
#include "effects/FastTMXLayer.h"
#include "effects/FastTMXTiledMap.h"
#include "effects/TMXXMLParser.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"

using namespace tessera;

namespace {

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Base64 text of a zlib stream of `side` x `side` little-endian GIDs (1 to 4).
std::string layerData(int side)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(side) * side * 4);
    unsigned seed = 11;
    for (int i = 0; i < side * side; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        const uint32_t gid = 1 + ((seed >> 16) & 3);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((gid >> shift) & 0xFF));
    }
    uLongf packedLength = compressBound(static_cast<uLong>(bytes.size()));
    std::string packed(packedLength, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), 6);
    packed.resize(packedLength);
    char* text = nullptr;
    const int length = base64Encode(reinterpret_cast<const unsigned char*>(packed.data()),
                                    static_cast<unsigned int>(packed.size()), &text);
    std::string result(text, static_cast<size_t>(length));
    ccFree(text);
    return result;
}

std::string mapText(int side, const std::string& data)
{
    const std::string n = std::to_string(side);
    return "<?xml version=\"1.0\"?>\n<map version=\"1.0\" orientation=\"orthogonal\" width=\"" + n + "\" height=\"" +
           n +
           "\" tilewidth=\"8\" tileheight=\"8\">\n<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" "
           "tileheight=\"8\"><image source=\"tiles.png\" width=\"16\" height=\"16\"/></tileset>\n<layer name=\"l\" "
           "width=\"" +
           n + "\" height=\"" + n + "\"><data encoding=\"base64\" compression=\"zlib\">\n" + data +
           "\n</data></layer>\n</map>\n";
}

struct Figures
{
    double visitMoving; // culling, index upload and commands, layer moved each frame
    double frameMoving; // the same and the render, to the end of the GL work
    double visitStill;  // nothing moved
};

// Frames of the map under the 512 x 384 view (64 x 48 tiles): medians in microseconds.
Figures frameCost(experimental::TMXTiledMap* map, int frames)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    map->retain();
    map->onEnter();
    Node* layer = map->getChildren().at(0);
    const int range = 16 * 8; // the 64 x 64 map is 16 rows taller than the view

    std::vector<double> visits;
    std::vector<double> wholeFrames;
    std::vector<double> stillVisits;
    for (int i = -30; i < frames; ++i)
    {
        layer->setPosition(0.0f, -static_cast<float>((i + 30) % range));
        glClear(GL_COLOR_BUFFER_BIT);
        const auto start = Clock::now();
        map->visit(renderer, Mat4::IDENTITY, 0);
        const double visit = microsecondsSince(start);
        renderer->render();
        glFinish();
        if (i >= 0)
        {
            visits.push_back(visit);
            wholeFrames.push_back(microsecondsSince(start));
        }
    }
    for (int i = 0; i < frames; ++i)
    {
        const auto start = Clock::now();
        map->visit(renderer, Mat4::IDENTITY, 0);
        stillVisits.push_back(microsecondsSince(start));
        renderer->render();
    }
    glFinish();
    map->onExit();
    map->release();
    return Figures{median(visits), median(wholeFrames), median(stillVisits)};
}

} // namespace

int main()
{
    const std::string folder = makeTempFolder("bench_tmx");
    if (folder.empty())
        return 1;
    const std::string resources = folder.substr(0, folder.size() - 1);
    platform::setBundlePath(folder);
    platform::setWritablePath(folder);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench_tmx", Rect(0, 0, 512, 384));
    if (!view)
    {
        std::printf("bench_tmx: no headless GL view\n");
        return 1;
    }
    view->retain();
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    {
        std::vector<unsigned char> pixels(16 * 16 * 4, 200);
        auto* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8);
        image->saveToFile(resources + "/tiles.png", false);
        image->release();
    }

    // 1. Parse against decode + inflate.
    const int side = 256;
    const std::string data = layerData(side);
    const std::string text = mapText(side, data);
    const int parses = 200;
    for (int i = 0; i < 5; ++i)
        TMXMapInfo::createWithXML(text, resources);
    PoolManager::getInstance()->getCurrentPool()->clear();
    size_t checksum = 0;
    std::vector<double> parseTimes;
    std::vector<double> baselineTimes;
    for (int i = 0; i < parses; ++i)
    {
        // Interleaved, so that both see the same machine.
        auto start = Clock::now();
        TMXMapInfo* info = TMXMapInfo::createWithXML(text, resources);
        checksum += info->getLayers().at(0)->_tiles[i];
        PoolManager::getInstance()->getCurrentPool()->clear();
        parseTimes.push_back(microsecondsSince(start));

        start = Clock::now();
        unsigned char* decoded = nullptr;
        const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(data.data()),
                                               static_cast<unsigned int>(data.size()), &decoded);
        unsigned char* inflated = nullptr;
        ZipUtils::inflateMemoryWithHint(decoded, decodedLength, &inflated, side * side * 4);
        checksum += inflated[i];
        ccFree(decoded);
        ccFree(inflated);
        baselineTimes.push_back(microsecondsSince(start));
    }
    const double parse = median(parseTimes);
    const double baseline = median(baselineTimes);
    std::printf("bench_tmx: parse of a %d x %d base64+zlib layer (%zu bytes of map text)\n", side, side, text.size());
    std::printf("  base64 decode + inflate:  %9.1f us per layer (baseline, median)\n", baseline);
    std::printf("  TMXMapInfo::createWithXML:%9.1f us per map    ratio %.2f\n", parse, parse / baseline);

    // 2. Fast-map frames, large map against small map.
    const int frames = 300;
    experimental::TMXTiledMap* small = experimental::TMXTiledMap::createWithXML(mapText(64, layerData(64)), resources);
    experimental::TMXTiledMap* large =
        experimental::TMXTiledMap::createWithXML(mapText(1024, layerData(1024)), resources);
    if (!small || !large)
    {
        std::printf("bench_tmx: the maps could not be made\n");
        return 1;
    }
    const Figures smallFigures = frameCost(small, frames);
    const Figures largeFigures = frameCost(large, frames);
    std::printf("bench_tmx: fast tile map frames, 512 x 384 view = 64 x 48 tiles of 8 points (medians)\n");
    std::printf("  layer visit, view moving:   64 x 64 map %8.1f us (baseline)  1024 x 1024 map %8.1f us  ratio %.2f\n",
                smallFigures.visitMoving, largeFigures.visitMoving,
                largeFigures.visitMoving / smallFigures.visitMoving);
    std::printf("  whole frame, view moving:   64 x 64 map %8.1f us (baseline)  1024 x 1024 map %8.1f us  ratio %.2f\n",
                smallFigures.frameMoving, largeFigures.frameMoving,
                largeFigures.frameMoving / smallFigures.frameMoving);
    std::printf("  layer visit, view still:    64 x 64 map %8.1f us (baseline)  1024 x 1024 map %8.1f us  ratio %.2f\n",
                smallFigures.visitStill, largeFigures.visitStill, largeFigures.visitStill / smallFigures.visitStill);
    std::printf("(checksum %zu)\n", checksum);
    removeTempFolder(folder);
    return 0;
}
