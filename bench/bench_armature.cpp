// bench_armature: 200 armatures of 30 bones playing a looping movement: each frame the armatures'
// update (movement clock, 30 tweens, 30 bone transforms, display placement) and the draw that
// builds one quad command per bone, against a loop doing the same arithmetic on flat arrays
// (key-frame lerp, sin/cos matrix, parent multiply, 4x4 skin concat, quad corners). Prints both,
// the ratio (target <= 3) and the allocations per frame (target: none).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/math/AffineTransform.h"
#include "core/math/Mat4.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

using namespace tessera;
using namespace studio;

namespace {

// A plain counter, raised by every replaced operator new in the program from its start; main reads
// it around the engine frames.
size_t g_allocations = 0;

} // namespace

// These replacements pair malloc with free themselves; GCC sees only the
// new/free pair once they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    // A zero-byte request asks malloc for 1 byte, because malloc(0) may return null, which would
    // be taken as a failure and throw.
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The array forms forward to the single forms, so each allocation is counted exactly once.
void* operator new[](size_t size) { return operator new(size); }
// The nothrow form counts the same way, but hands back null on failure instead of throwing.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Every delete form just calls free, matching the malloc behind each new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// kFrames is the number of key-frame spans and kLength the movement's length in frames: keys fall
// at frames 0, 10, 20, 30 and 40.
constexpr int kArmatures = 200;
constexpr int kBones = 30;
constexpr int kFrames = 4;
constexpr int kLength = 40;

// Bone b's parent is bone (b - 1) / 2, which makes a binary tree: bone 5 hangs under bone 2, and
// bone 0 has no parent. Key x alternates 1 and 3, and both skews grow by 0.1 per key.
std::string makeJson()
{
    std::string s = "{\"armature_data\":[{\"name\":\"bench\",\"version\":1.5,\"bone_data\":[";
    for (int b = 0; b < kBones; ++b)
        s += std::string(b ? "," : "") + "{\"name\":\"b" + std::to_string(b) + "\"" +
             (b ? ",\"parent\":\"b" + std::to_string((b - 1) / 2) + "\"" : std::string()) +
             ",\"z\":" + std::to_string(b) +
             ",\"display_data\":[{\"name\":\"px.png\",\"displayType\":0,\"skin_data\":[{\"kX\":0,\"kY\":0}]}]}";
    // dr is the movement's length, and lp marks it as looping.
    s += "]}],\"animation_data\":[{\"name\":\"bench\",\"mov_data\":[{\"name\":\"loop\",\"dr\":" +
         std::to_string(kLength) + ",\"lp\":true,\"to\":0,\"mov_bone_data\":[";
    for (int b = 0; b < kBones; ++b)
    {
        s += std::string(b ? "," : "") + "{\"name\":\"b" + std::to_string(b) + "\",\"frame_data\":[";
        for (int f = 0; f <= kFrames; ++f)
            s += std::string(f ? "," : "") + "{\"fi\":" + std::to_string(f * kLength / kFrames) +
                 ",\"x\":" + std::to_string(f % 2 ? 3 : 1) + ",\"y\":1,\"kX\":" + std::to_string(f * 0.1) +
                 ",\"kY\":" + std::to_string(f * 0.1) + ",\"cX\":1,\"cY\":1}";
        s += "]}";
    }
    s += "]}]}]}";
    return s;
}

// The same arithmetic on flat arrays.
struct Flat
{
    // Each bone has kFrames + 1 keys, stored at index b * 5 + f.
    std::vector<float> keyX, keyY, keySkew;
    std::vector<int> parent;
    std::vector<Mat4> world;
    std::vector<float> quads;
    float time = 0;

    // Fills the same parents and key values that makeJson writes.
    Flat()
        : keyX(kBones * (kFrames + 1)), keyY(kBones * (kFrames + 1)), keySkew(kBones * (kFrames + 1)), parent(kBones),
          world(kBones), quads(kBones * 12)
    {
        for (int b = 0; b < kBones; ++b)
        {
            parent[b] = b ? (b - 1) / 2 : -1;
            for (int f = 0; f <= kFrames; ++f)
            {
                keyX[b * (kFrames + 1) + f] = f % 2 ? 3.0f : 1.0f;
                keyY[b * (kFrames + 1) + f] = 1.0f;
                keySkew[b * (kFrames + 1) + f] = f * 0.1f;
            }
        }
    }

    // Each call advances one frame, wrapping at 40. Time 23 gives a span of 10, key 2 and t 0.3.
    // Since time stays below 40, key is at most 3, so k + 1 never leaves the bone's keys.
    void frame(const Mat4& skin)
    {
        time = std::fmod(time + 1.0f, static_cast<float>(kLength));
        const float span = static_cast<float>(kLength) / kFrames;
        const int key = static_cast<int>(time / span);
        const float t = (time - key * span) / span;
        for (int b = 0; b < kBones; ++b)
        {
            const int k = b * (kFrames + 1) + key;
            const float x = keyX[k] + t * (keyX[k + 1] - keyX[k]);
            const float y = keyY[k] + t * (keyY[k + 1] - keyY[k]);
            const float skew = keySkew[k] + t * (keySkew[k + 1] - keySkew[k]);
            // The skew goes into the matrix as a rotation (cos and sin in m[0], m[1], m[4], m[5]),
            // and the key position into the translation (m[12], m[13]).
            Mat4 m = Mat4::IDENTITY;
            m.m[0] = std::cos(skew);
            m.m[1] = std::sin(skew);
            m.m[4] = -std::sin(skew);
            m.m[5] = std::cos(skew);
            m.m[12] = x;
            m.m[13] = y;
            // A parent's index is always below its child's, so world[parent[b]] has already been
            // filled this frame.
            world[b] = parent[b] < 0 ? m : TransformConcat(m, world[parent[b]]);
            const Mat4 placed = TransformConcat(world[b], skin);
            float* q = &quads[b * 12];
            // The corners of a unit square, pushed through the placed matrix: four corners of
            // three floats, which is the 12 floats each bone takes in quads.
            const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            for (int c = 0; c < 4; ++c)
            {
                q[c * 3] = placed.m[12] + corners[c][0] * placed.m[0] + corners[c][1] * placed.m[4];
                q[c * 3 + 1] = placed.m[13] + corners[c][0] * placed.m[1] + corners[c][1] * placed.m[5];
                q[c * 3 + 2] = 0;
            }
        }
    }
};

// Writing to a volatile keeps the flat loop's results in use, so the compiler cannot drop the
// loop.
volatile float g_sink = 0;

// Runs 15 interleaved rounds of 20 calls each and keeps, for each function, its best average in
// seconds per call.
std::vector<double> timePerCall(const std::vector<std::function<void()>>& fns)
{
    using clock = std::chrono::steady_clock;
    std::vector<double> best(fns.size(), 1e30);
    for (int round = 0; round < 15; ++round)
        for (size_t f = 0; f < fns.size(); ++f)
        {
            const auto t0 = clock::now();
            for (int i = 0; i < 20; ++i)
                fns[f]();
            best[f] = std::min(best[f], std::chrono::duration<double>(clock::now() - t0).count() / 20);
        }
    return best;
}

} // namespace

int main()
{
    // The last argument 0 keeps any EGL_PLATFORM already set in the environment.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    // With no GL view there is nothing to draw into, so the run stops with status 1.
    GLViewImpl* view = GLViewImpl::createWithRect("bench_armature", Rect(0, 0, 64, 64));
    if (!view)
    {
        std::fprintf(stderr, "bench_armature: no GL view\n");
        return 1;
    }
    view->retain();
    Director::getInstance()->setOpenGLView(view);

    // The one sprite frame every bone shows.
    const unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // 16 bytes make 2 x 2 pixels of 4 bytes each.
    auto* texture = new Texture2D();
    texture->initWithData(pixels, sizeof pixels, Texture2DPixelFormat::RGBA8888, 2, 2, Size(2, 2));
    // Registered under "px.png", the display name that every bone's display_data in makeJson uses.
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 2, 2)),
                                                    "px.png");
    texture->release();

    char folder[] = "/tmp/bench-armature-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string path = std::string(folder) + "/bench.ExportJson";
    FILE* f = std::fopen(path.c_str(), "w");
    const std::string json = makeJson();
    std::fwrite(json.data(), 1, json.size(), f);
    std::fclose(f);
    // The JSON is written to a file in a fresh temp folder and then loaded from that path.
    ArmatureDataManager::getInstance()->addArmatureFileInfo(path);

    std::vector<Armature*> armatures;
    for (int i = 0; i < kArmatures; ++i)
    {
        // "bench" matches the armature_data name in makeJson; a failed create ends the run with
        // status 1.
        Armature* armature = Armature::create("bench");
        if (!armature)
            return 1;
        armature->retain();
        armature->getAnimation()->play("loop");
        armatures.push_back(armature);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();

    Renderer* renderer = Director::getInstance()->getRenderer();
    // Each frame updates and draws all 200 armatures, then calls the renderer's clean once.
    auto engineFrame = [&] {
        for (Armature* armature : armatures)
        {
            armature->update(1.0f / 60);
            armature->draw(renderer, Mat4::IDENTITY, 0);
        }
        renderer->clean();
    };
    std::vector<Flat> flats(kArmatures);
    const Mat4 skin = Mat4::IDENTITY;
    auto flatFrame = [&] {
        for (Flat& flat : flats)
            flat.frame(skin);
        g_sink = g_sink + flats[0].quads[0];
    };

    // A warm-up frame runs first, and its allocations fall outside the count.
    engineFrame();
    const size_t before = g_allocations;
    for (int i = 0; i < 10; ++i)
        engineFrame();
    // Integer average over 10 frames, so 15 allocations in total report as 1.
    const size_t perFrame = (g_allocations - before) / 10;

    // t[0] is the engine's frame and t[1] the flat loop's.
    const std::vector<double> t = timePerCall({engineFrame, flatFrame});
    std::printf("%d armatures x %d bones, looping movement of %d frames\n", kArmatures, kBones, kLength);
    std::printf("%-36s %8.3f ms\n", "armature update + quad commands", t[0] * 1e3);
    std::printf("%-36s %8.3f ms\n", "flat arrays, same arithmetic", t[1] * 1e3);
    std::printf("ratio armature / flat: %.2f (target <= 3)\n", t[0] / t[1]);
    std::printf("allocations per frame: %zu (target 0)\n", perFrame);

    for (Armature* armature : armatures)
        armature->release();
    ArmatureDataManager::destroyInstance();
    // Removes the temp folder along with the JSON file in it.
    std::system((std::string("rm -rf ") + folder).c_str());
    return 0;
}
