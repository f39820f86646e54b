// Frame cost of a long list: a vertical ui::ListView of N items (each an
// image and a character-map label) with render hint 1 (culling and the
// hierarchy draw), moved every frame, drawn by the Director on a headless
// 480 x 640 view; against, in the same run, a plain node holding only the
// subtrees of the items the list shows, moved the same way. Prints ms per
// frame (visit, culling and render) at 500 and 5,000 items, the ratio to the
// plain node (target at 500: <= 2x) and the draw batches of one frame with
// and without the hint; exits 1 when a frame draws nothing or the hint does
// not reduce the batches.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Label.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "ui/ListView.h"

using namespace tessera;
using namespace tessera::ui;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 480;
constexpr int kHeight = 640;
constexpr float kListWidth = 400;
constexpr float kListHeight = 600;
constexpr float kItemHeight = 40;
constexpr int kWarmup = 10;
constexpr int kFrames = 120;

bool s_failed = false;

Texture2D* makeTexture(const char* key, int w, int h, bool glyphs)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            unsigned char* p = &rgba[static_cast<size_t>((y * w + x) * 4)];
            const bool ink = !glyphs || (x % 8 < 6 && y % 8 < 7);
            p[0] = glyphs ? 255 : 64;
            p[1] = glyphs ? 255 : 160;
            p[2] = glyphs ? 255 : 255;
            p[3] = ink ? 255 : 0;
        }
    }
    auto* image = new Image();
    image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), w, h, 8);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, key);
    image->release();
    return texture;
}

struct Textures
{
    Texture2D* image = nullptr;
    Texture2D* glyphs = nullptr;
};

// One row: an image at the left and a numbered label beside it.
Widget* makeItem(const Textures& textures, int index)
{
    Widget* item = Widget::create();
    item->ignoreContentAdaptWithSize(false);
    item->setContentSize(Size(kListWidth, kItemHeight));
    Sprite* image = Sprite::createWithTexture(textures.image);
    image->setPosition(Vec2(24, kItemHeight / 2));
    item->addChild(image);
    Label* label = Label::createWithCharMap(textures.glyphs, 8, 8, '0');
    label->setString(std::to_string(index));
    label->setPosition(Vec2(120, kItemHeight / 2));
    item->addChild(label);
    return item;
}

// The offset of frame f: the content glides up and down by one item.
float offsetOf(int frame) { return static_cast<float>(frame % 40); }

struct Figures
{
    double msPerFrame = 0;
    size_t batches = 0;
};

template <typename Move> Figures runFrames(Scene* scene, Move&& move)
{
    Director* director = Director::getInstance();
    director->replaceScene(scene);
    std::vector<double> times;
    Figures figures;
    for (int frame = 0; frame < kWarmup + kFrames; ++frame)
    {
        const auto start = Clock::now();
        move(frame);
        director->mainLoop(1.0f / 60);
        glFinish();
        const auto end = Clock::now();
        if (frame >= kWarmup)
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        figures.batches = director->getRenderer()->getDrawnBatches();
        if (frame > 1 && figures.batches == 0)
        {
            std::printf("bench_ui_list: ERROR: frame %d drew nothing\n", frame);
            s_failed = true;
            break;
        }
    }
    figures.msPerFrame = times.empty() ? 0 : median(times);
    return figures;
}

// The list of `count` items, its top part shown, moved by offsetOf each frame.
Figures runList(const Textures& textures, int count, int hint)
{
    Scene* scene = Scene::create();
    ListView* list = ListView::create();
    list->setContentSize(Size(kListWidth, kListHeight));
    list->setPosition(Vec2(40, 20));
    list->setScrollBarEnabled(false);
    list->setRenderHint(hint);
    for (int i = 0; i < count; ++i)
        list->pushBackCustomItem(makeItem(textures, i));
    scene->addChild(list);
    list->doLayout();
    const float top = list->getInnerContainerPosition().y;
    return runFrames(scene, [&](int frame) { list->setInnerContainerPosition(Vec2(0, top + offsetOf(frame))); });
}

// The plain node: only the rows the list shows (its view and one row more), at the same places.
Figures runPlain(const Textures& textures)
{
    Scene* scene = Scene::create();
    Node* content = Node::create();
    const int rows = static_cast<int>(kListHeight / kItemHeight) + 2;
    for (int i = 0; i < rows; ++i)
    {
        Widget* item = makeItem(textures, i);
        item->setAnchorPoint(Vec2::ZERO);
        item->setPosition(Vec2(0, kListHeight - kItemHeight * static_cast<float>(i + 1)));
        content->addChild(item);
    }
    scene->addChild(content);
    return runFrames(scene, [&](int frame) { content->setPosition(Vec2(40, 20 + offsetOf(frame))); });
}

} // namespace

int main()
{
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench_ui_list", Rect(0, 0, kWidth, kHeight));
    if (!view)
    {
        std::printf("bench_ui_list: no headless GL view\n");
        return 1;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->setDirtyDrawEnable(false);
    director->runWithScene(Scene::create());
    director->mainLoop(1.0f / 60);

    Textures textures;
    textures.image = makeTexture("/bench_ui_list_image", 32, 32, false);
    textures.glyphs = makeTexture("/bench_ui_list_glyphs", 80, 8, true);

    const Figures plain = runPlain(textures);
    std::printf("plain node, visible rows only: %8.3f ms/frame, %zu batches\n", plain.msPerFrame, plain.batches);
    double ratioAt500 = 0;
    for (int count : {500, 5000})
    {
        const Figures hinted = runList(textures, count, 1);
        const Figures unhinted = runList(textures, count, 0);
        const double ratio = plain.msPerFrame > 0 ? hinted.msPerFrame / plain.msPerFrame : 0;
        if (count == 500)
            ratioAt500 = ratio;
        std::printf("list of %5d, hint 1:           %8.3f ms/frame, %zu batches, %.2fx the plain node\n", count,
                    hinted.msPerFrame, hinted.batches, ratio);
        std::printf("list of %5d, hint 0:           %8.3f ms/frame, %zu batches\n", count, unhinted.msPerFrame,
                    unhinted.batches);
        if (hinted.batches >= unhinted.batches)
        {
            std::printf("bench_ui_list: ERROR: the hint does not reduce the batches (%zu against %zu)\n",
                        hinted.batches, unhinted.batches);
            s_failed = true;
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    std::printf("target at 500 items: <= 2.00x, measured %.2fx\n", ratioAt500);
    return s_failed ? 1 : 0;
}
