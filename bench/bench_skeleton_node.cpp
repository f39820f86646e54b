// Skeleton animation nodes: 200 nodes of 40 slots in a running scene. The main thread's frame time
// with threaded drawing on (tasks on the worker pool prepare the commands) against off, and the
// cost per vertex of drawInThreadSafe against a bare loop writing the same transformed, coloured
// V3F_C4B_T2F vertices. Prints milliseconds, nanoseconds and ratios. A 1 x 1 target keeps rasterising
// (in software here) out of the figures.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/QWThreadPool.h"
#include "core/VertexTypes.h"
#include "editor-support/skeleton/BatchThreadPool.h"
#include "editor-support/skeleton/SkeletonAnimation.h"
#include "editor-support/skeleton/SkeletonRuntime.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"

using namespace tessera;

namespace {

// 200 nodes × 40 slots × 4 corners give the 32,000 vertices that the per-vertex figures divide by.
constexpr int kNodes = 200;
constexpr int kSlots = 40;
// This is the number of mainLoop calls in one timed batch; each recorded value is that batch's
// average per frame.
constexpr int kFrames = 60;

// 40 bones on the root, a slot with an 8 x 8 box each; "wave" turns every bone.
std::string makeJson()
{
    // Bone bi sits on a 6-unit grid of 8 columns, so i = 13 lands at x 30, y 6. Its rotate
    // timeline goes 0, then 10 + i degrees, then 0 over two seconds. Slot si shows the box
    // attachment on bone bi.
    std::string bones = "{\"name\":\"root\"}", slots, attachments, timelines;
    for (int i = 0; i < kSlots; ++i)
    {
        const std::string n = std::to_string(i);
        bones += ",{\"name\":\"b" + n + "\",\"parent\":\"root\",\"x\":" + std::to_string(i % 8 * 6) +
                 ",\"y\":" + std::to_string(i / 8 * 6) + "}";
        // The separator is left out for i == 0, so each list stays valid JSON.
        slots += std::string(i ? "," : "") + "{\"name\":\"s" + n + "\",\"bone\":\"b" + n + "\",\"attachment\":\"box\"}";
        attachments += std::string(i ? "," : "") + "\"s" + n + "\":{\"box\":{\"width\":8,\"height\":8}}";
        timelines += std::string(i ? "," : "") + "\"b" + n +
                     "\":{\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":1,\"angle\":" + std::to_string(10 + i) +
                     "},{\"time\":2,\"angle\":0}]}";
    }
    return "{\"bones\":[" + bones + "],\"slots\":[" + slots + "],\"skins\":{\"default\":{" + attachments +
           "}},\"animations\":{\"wave\":{\"bones\":{" + timelines + "}}}}";
}

// Returns false only when the file cannot be opened; the write itself is not checked.
bool writeFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return true;
}

// The bare loop's output is read into this volatile sink, so its vertex writes count as used and
// are not discarded.
volatile float g_sink = 0;

} // namespace

int main()
{
    // An overwrite flag of 0 keeps any EGL_PLATFORM value already set in the environment.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench_skeleton_node", Rect(0, 0, 1, 1));
    if (!view)
    {
        std::fprintf(stderr, "bench_skeleton_node: no GL view\n");
        return 1;
    }
    view->retain();
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->setDirtyDrawEnable(false);

    // mkdtemp replaces the XXXXXX in place, so folder then holds the name of the created
    // directory.
    char folder[] = "/tmp/bench-skeleton-node-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    // 16 × 16 RGBA with every byte 255 gives an opaque white image, matching the 16 × 16 region
    // that box.atlas describes.
    std::vector<unsigned char> pixels(16 * 16 * 4, 255);
    auto* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8);
    image->saveToFile(dir + "/box.png", false);
    image->release();
    // The atlas names box.png relative to itself, so the atlas, the image and the JSON all go in
    // the same folder.
    writeFile(dir + "/box.atlas", "\nbox.png\nsize: 16,16\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                                  "box\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n"
                                  "  offset: 0, 0\n  index: -1\n");
    writeFile(dir + "/nodes.json", makeJson());

    Scene* scene = Scene::create();
    std::vector<skel::SkeletonAnimation*> nodes;
    for (int i = 0; i < kNodes; ++i)
    {
        skel::SkeletonAnimation* node =
            skel::SkeletonAnimation::createWithJsonFile(dir + "/nodes.json", dir + "/box.atlas", 1);
        // Any node that fails to load stops the run with exit code 1 before anything is timed.
        if (!node)
        {
            std::fprintf(stderr, "bench_skeleton_node: the skeleton does not load\n");
            return 1;
        }
        node->setAnimation(0, "wave", true);
        // Nodes are placed on a grid 16 wide with 4-unit steps, so node 17 sits at 4, 4.
        node->setPosition(static_cast<float>(i % 16 * 4), static_cast<float>(i / 16 * 4));
        scene->addChild(node);
        nodes.push_back(node);
    }
    // One frame runs before timing starts, so the scene and its looping wave animations are
    // already running.
    director->runWithScene(scene);
    director->mainLoop(1.0f / 60);

    // Main-thread frame time, threaded drawing off and on, interleaved rounds: wall time, and the
    // main thread's own CPU time (the workers compete with it for cores on a busy machine).
    const auto threadCpuNs = [] {
        // This reads CPU time of the calling thread only, so work done on the worker pool is not
        // counted here.
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    };
    std::vector<double> off, on, offCpu, onCpu;
    const auto frames = [&](bool threaded) {
        // Five untimed frames after each switch run before the kFrames timed ones.
        director->setSkeletonThreadDrawEnabled(threaded);
        for (int i = 0; i < 5; ++i)
            director->mainLoop(1.0f / 60);
        const long long start = nowNs(), cpu = threadCpuNs();
        for (int i = 0; i < kFrames; ++i)
            director->mainLoop(1.0f / 60);
        (threaded ? on : off).push_back((nowNs() - start) / 1e6 / kFrames);
        (threaded ? onCpu : offCpu).push_back((threadCpuNs() - cpu) / 1e6 / kFrames);
        // Waiting for the pool after the timed frames keeps worker tasks from one mode from
        // spilling into the next mode's frames.
        QWThreadPool::getInstance()->waitAll();
    };
    // Off and on alternate over five rounds, so slow spells on the machine hit both modes; each
    // median comes from 5 values.
    for (int round = 0; round < 5; ++round)
    {
        frames(false);
        frames(true);
    }
    // Threaded drawing is switched off, and one more frame is drawn, before the direct
    // drawInThreadSafe measurements.
    director->setSkeletonThreadDrawEnabled(false);
    director->mainLoop(1.0f / 60);

    // drawInThreadSafe per vertex against the bare loop, on the main thread.
    Renderer* renderer = director->getRenderer();
    const int vertices = kNodes * kSlots * 4;
    std::vector<V3F_C4B_T2F> flat(static_cast<size_t>(vertices));
    std::vector<double> drawTimes, workerTimes, flatTimes;
    for (int round = 0; round < 15; ++round)
    {
        // On the main thread the renderer copies each queued command's vertices at once.
        skel::BatchThreadPool::resetMainFree();
        // Each node draws with its own node-to-parent transform. The elapsed nanoseconds are
        // divided by the full vertex count, giving nanoseconds per vertex.
        long long start = nowNs();
        for (skel::SkeletonAnimation* node : nodes)
            node->drawInThreadSafe(renderer, node->getNodeToParentTransform(), 0);
        drawTimes.push_back(static_cast<double>(nowNs() - start) / vertices);
        // The commands queued by the main-thread pass are cleared before the worker pass.
        renderer->clean();

        // On a worker the commands are only recorded into the worker's pool.
        std::thread worker([&] {
            // The timing runs inside the worker thread. workerTimes is written only there and read
            // after join, so the two threads never touch it at once.
            const long long begin = nowNs();
            for (skel::SkeletonAnimation* node : nodes)
                node->drawInThreadSafe(renderer, node->getNodeToParentTransform(), 0);
            workerTimes.push_back(static_cast<double>(nowNs() - begin) / vertices);
        });
        worker.join();
        for (skel::SkeletonAnimation* node : nodes)
            node->setVisible(false); // gives the prepared pools back
        for (skel::SkeletonAnimation* node : nodes)
            node->setVisible(true);

        // The bare loop writes the same four corners for every slot in draw order, using only the
        // bone world transforms.
        start = nowNs();
        size_t v = 0;
        for (skel::SkeletonAnimation* node : nodes)
        {
            spSkeleton* skeleton = node->getSkeleton();
            for (int s = 0; s < skeleton->slotsCount; ++s)
            {
                const spBone* bone = skeleton->drawOrder[s]->bone;
                const spColor& c = skeleton->drawOrder[s]->color;
                // Slot colour components are floats from 0 to 1, scaled to bytes with truncation:
                // 1.0 becomes 255 and 0.5 becomes 127.
                const Color4B colour(static_cast<uint8_t>(c.r * 255), static_cast<uint8_t>(c.g * 255),
                                     static_cast<uint8_t>(c.b * 255), static_cast<uint8_t>(c.a * 255));
                // These are the corners of the 8 × 8 box centred on its bone, starting bottom-left
                // and going counter-clockwise. Their uvs give v = 1 to the bottom corners.
                static const float corners[8] = {-4, -4, 4, -4, 4, 4, -4, 4};
                static const float uvs[8] = {0, 1, 1, 1, 1, 0, 0, 0};
                for (int k = 0; k < 4; ++k, ++v)
                {
                    const float x = corners[k * 2], y = corners[k * 2 + 1];
                    // Each corner goes through the bone's 2 × 2 matrix plus its world origin: x' =
                    // a·x + b·y + worldX and y' = c·x + d·y + worldY.
                    flat[v].vertices =
                        Vec3(x * bone->a + y * bone->b + bone->worldX, x * bone->c + y * bone->d + bone->worldY, 0);
                    flat[v].colors = colour;
                    flat[v].texCoords = Tex2F(uvs[k * 2], uvs[k * 2 + 1]);
                }
            }
        }
        flatTimes.push_back(static_cast<double>(nowNs() - start) / vertices);
        // One written vertex is read into the volatile sink, so the whole loop's output counts as
        // used.
        g_sink = g_sink + flat[static_cast<size_t>(vertices / 2)].vertices.x;
    }

    const double offMs = median(off), onMs = median(on);
    const double drawNs = median(drawTimes), workerNs = median(workerTimes), flatNs = median(flatTimes);
    std::printf("bench_skeleton_node: %d animation nodes x %d slots, median of rounds\n", kNodes, kSlots);
    const double offCpuMs = median(offCpu), onCpuMs = median(onCpu);
    std::printf("main-thread frame, threaded off: %8.3f ms wall, %8.3f ms CPU (baseline)\n", offMs, offCpuMs);
    // Each ratio divides an on median by the matching off median, so 0.3 means a threaded frame
    // costs the main thread 30% of an unthreaded one.
    std::printf("main-thread frame, threaded on:  %8.3f ms wall, %8.3f ms CPU  ratio %.2f wall, %.2f CPU "
                "(target <= 0.3)\n",
                onMs, onCpuMs, onMs / offMs, onCpuMs / offCpuMs);
    std::printf("bare loop per vertex:                    %8.2f ns (baseline)\n", flatNs);
    std::printf("drawInThreadSafe per vertex, worker:     %8.2f ns  ratio %.2f (target <= 2)\n", workerNs,
                workerNs / flatNs);
    std::printf("drawInThreadSafe per vertex, main:       %8.2f ns  ratio %.2f (queued and copied at once)\n", drawNs,
                drawNs / flatNs);

    // The nodes are removed and one frame runs before the temporary folder is deleted.
    scene->removeAllChildren();
    director->mainLoop(1.0f / 60);
    // The shell removes the temporary folder together with its png, atlas and json.
    std::system(("rm -rf " + dir).c_str());
    return 0;
}
