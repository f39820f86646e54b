// Frame cost of buttons: 1,000 nine-slice buttons (80 x 30 from a 30 x 30
// image) with a title, visited and drawn by the Director every frame on a
// headless 960 x 640 view, first unchanged, then resized every frame. The
// baseline, in the same run, is what a button draws built by hand: 1,000
// nodes each holding a nine-slice Sprite (setCenterRect) and a Label of the
// same font and text, unchanged and resized the same way. Each case is timed
// with a 1 x 1 scissor (the CPU side) and without (the full frame). Prints ms
// per frame, the ratio to the baseline and the renderer refits counted in the
// timed frames; exits 1 when an unchanged frame refits a button.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "fontwriter/FontWriter.h"
#include "platform/FileUtils.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "scene/Label.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "ui/Button.h"

using namespace tessera;

namespace {

using Clock = std::chrono::steady_clock;

// The view size also bounds where placeOf spreads the items.
constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kCount = 1000;
// Warm-up frames run but are left out of the medians; kRounds repeats every case and keeps its
// best.
constexpr int kWarmup = 10;
constexpr int kFrames = 60;
constexpr int kRounds = 3;
constexpr float kTitleSize = 16;
// Resized cases switch each item between kSize and kResized every frame, so every frame has a size
// change.
const Size kSize(80, 30);
const Size kResized(84, 32);

// A button that counts the visits in which it refits a renderer.
class CountingButton : public ui::Button
{
public:
    // Allocates the subclass so that the adaptRenderers override below runs whenever the button
    // refits.
    static CountingButton* create() { return createWith(new (std::nothrow) CountingButton()); }
    // Shared by every CountingButton in the scene: runFrames zeroes it when the timed frames start
    // and reads it at the end.
    static long refits;

protected:
    void adaptRenderers() override
    {
        // Read before Button::adaptRenderers runs, so it sees the flags as the visit found them;
        // one call counts once however many flags are set.
        if (_normalTextureAdaptDirty || _pressedTextureAdaptDirty || _disabledTextureAdaptDirty)
            ++refits;
        Button::adaptRenderers();
    }
};

long CountingButton::refits = 0;

// The title font: boxes for "O" and "K".
fontwriter::FontSpec titleFont()
{
    // Glyph 0 has only an advance and no contours; "O" and "K" follow it.
    fontwriter::FontSpec spec;
    fontwriter::Glyph notdef;
    notdef.advance = 512;
    spec.glyphs.push_back(notdef);
    for (char32_t code : {U'O', U'K'})
    {
        fontwriter::Glyph glyph;
        glyph.contours.push_back(fontwriter::rectangle(40, 0, 560, 700));
        glyph.advance = 640;
        // The index is taken before push_back, so "O" maps to glyph 1 and "K" to glyph 2.
        spec.codes.push_back({code, static_cast<uint16_t>(spec.glyphs.size())});
        spec.glyphs.push_back(glyph);
    }
    return spec;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // The file is always closed once opened; a short write or a failed close both give false.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// 30 x 30: a frame of 10 around a lighter centre.
bool writeImage(const std::string& path)
{
    std::vector<unsigned char> rgba(30 * 30 * 4);
    for (int y = 0; y < 30; ++y)
    {
        for (int x = 0; x < 30; ++x)
        {
            // The centre spans 10 to 19 on each axis, which is where the cap insets Rect(10, 10,
            // 10, 10) put the stretched part.
            const bool centre = x >= 10 && x < 20 && y >= 10 && y < 20;
            unsigned char* p = &rgba[static_cast<size_t>((y * 30 + x) * 4)];
            p[0] = centre ? 200 : 60;
            p[1] = centre ? 200 : 90;
            p[2] = centre ? 255 : 160;
            p[3] = 255;
        }
    }
    auto* image = new Image();
    // The image is saved only if it could be built from the raw pixels.
    const bool ok = image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 30, 30, 8) &&
                    image->saveToFile(path, false);
    image->release();
    return ok;
}

Vec2 placeOf(int i)
{
    // x stays in 50 to 909 and y in 20 to 619; for i = 10, x = 50 + 890 % 860 = 80 and y = 20 +
    // 230 % 600 = 250.
    return Vec2(static_cast<float>(50 + (i * 89) % (kWidth - 100)), static_cast<float>(20 + (i * 23) % (kHeight - 40)));
}

// What one case resizes each frame (nothing for the unchanged cases).
struct Items
{
    std::vector<Node*> resizable;
    // Stays empty for buttons; only the baseline's labels are re-centred by hand after a resize.
    std::vector<Label*> titles;
};

Items buildButtons(Scene* scene, const std::string& image, const std::string& font)
{
    Items items;
    for (int i = 0; i < kCount; ++i)
    {
        CountingButton* button = CountingButton::create();
        button->loadTextureNormal(image);
        button->setScale9Enabled(true);
        button->setCapInsets(Rect(10, 10, 10, 10));
        button->setContentSize(kSize);
        button->setTitleFontNameAndSize(font, kTitleSize);
        button->setTitleText("OK");
        button->setPosition(placeOf(i));
        scene->addChild(button);
        items.resizable.push_back(button);
    }
    return items;
}

Items buildBaseline(Scene* scene, const std::string& image, const std::string& font)
{
    Items items;
    for (int i = 0; i < kCount; ++i)
    {
        Node* holder = Node::create();
        holder->setContentSize(kSize);
        // The centred anchor puts the holder's centre at placeOf(i).
        holder->setAnchorPoint(Vec2(0.5f, 0.5f));
        holder->setPosition(placeOf(i));
        Sprite* sprite = Sprite::create(image);
        sprite->setCenterRect(Rect(10, 10, 10, 10));
        sprite->setContentSize(kSize);
        sprite->setPosition(kSize.width / 2, kSize.height / 2);
        // z-orders -2 and -1 draw the sprite before the label.
        holder->addChild(sprite, -2);
        Label* label = Label::createWithTTF("OK", font, kTitleSize);
        label->setPosition(kSize.width / 2, kSize.height / 2);
        holder->addChild(label, -1);
        scene->addChild(holder);
        // The sprite, not its holder, is resized, because the holder's size does not change what
        // is drawn.
        items.resizable.push_back(sprite);
        items.titles.push_back(label);
    }
    return items;
}

struct Figures
{
    double msPerFrame = 0;
    long refits = 0;
    size_t drawCalls = 0;
};

// Frames of one scene; `resize` switches every item between two sizes each frame.
Figures runFrames(Scene* scene, Items& items, bool resize, bool tinyScissor)
{
    Director* director = Director::getInstance();
    director->replaceScene(scene);
    // One untimed loop lets the new scene take over before any frame is timed.
    director->mainLoop(1.0f / 60);
    if (tinyScissor)
    {
        // With a 1 x 1 scissor almost no pixels are filled, so the time is mostly the CPU side of
        // the frame.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
    }
    std::vector<double> times;
    Figures figures;
    for (int frame = 0; frame < kWarmup + kFrames; ++frame)
    {
        // Refits from the warm-up frames, including the first layout, are not counted.
        if (frame == kWarmup)
            CountingButton::refits = 0;
        const auto start = Clock::now();
        if (resize)
        {
            // Odd frames use kResized and even frames kSize, so each frame changes the size.
            const Size& size = frame & 1 ? kResized : kSize;
            for (Node* node : items.resizable)
                node->setContentSize(size);
            for (Label* title : items.titles)
                title->setPosition(size.width / 2, size.height / 2);
        }
        director->mainLoop(1.0f / 60);
        // Waits for the GL work, so a frame's time includes the drawing.
        glFinish();
        if (frame >= kWarmup)
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Ends up holding the batches of the last frame.
        figures.drawCalls = director->getRenderer()->getDrawnBatches();
    }
    // Turned off unconditionally, so the next case starts without a scissor either way.
    glDisable(GL_SCISSOR_TEST);
    figures.msPerFrame = median(times);
    figures.refits = CountingButton::refits;
    return figures;
}

} // namespace

int main()
{
    // The last argument 0 keeps any EGL_PLATFORM already set in the environment.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench_ui_widgets", Rect(0, 0, kWidth, kHeight));
    if (!view)
    {
        std::printf("bench_ui_widgets: no headless GL view\n");
        return 1;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    // The initial empty scene and one loop set up the Director before the cases replace that
    // scene.
    director->setDirtyDrawEnable(false);
    director->runWithScene(Scene::create());
    director->mainLoop(1.0f / 60);

    // mkdtemp fills in the X's; the folder holds the image and the font and is removed at the end.
    char folder[] = "/tmp/bench_ui_widgets_XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string image = std::string(folder) + "/button.png";
    const std::string font = std::string(folder) + "/title.ttf";
    if (!writeImage(image) || !writeFile(font, fontwriter::writeFont(titleFont())))
    {
        std::printf("bench_ui_widgets: cannot write the image or the font\n");
        return 1;
    }

    struct Case
    {
        const char* name;
        bool buttons;
        bool resize;
        bool tinyScissor;
    };
    // Each pair is the button case and then its baseline under the same name; the report loop
    // steps by two and relies on this order.
    const Case cases[] = {
        {"unchanged, CPU side", true, false, true},    {"unchanged, CPU side", false, false, true},
        {"unchanged, full frame", true, false, false}, {"unchanged, full frame", false, false, false},
        {"resized, CPU side", true, true, true},       {"resized, CPU side", false, true, true},
        {"resized, full frame", true, true, false},    {"resized, full frame", false, true, false},
    };
    constexpr int kCases = sizeof(cases) / sizeof(cases[0]);
    Figures best[kCases];
    // The machine is shared: each case keeps its best median over interleaved rounds.
    for (int round = 0; round < kRounds; ++round)
    {
        for (int i = 0; i < kCases; ++i)
        {
            Scene* scene = Scene::create();
            Items items = cases[i].buttons ? buildButtons(scene, image, font) : buildBaseline(scene, image, font);
            const Figures figures = runFrames(scene, items, cases[i].resize, cases[i].tinyScissor);
            // Keeps the figures of the round with the lowest median.
            if (round == 0 || figures.msPerFrame < best[i].msPerFrame)
                best[i] = figures;
            // Refits keep the highest count of any round, so a refit in an unchanged frame fails
            // the run even if that round was not the fastest.
            best[i].refits = std::max(best[i].refits, figures.refits);
            // Swapping in an empty scene and running one loop takes the case's scene off screen
            // before the pool is drained.
            director->replaceScene(Scene::create());
            director->mainLoop(1.0f / 60);
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }

    std::printf("bench_ui_widgets: %d nine-slice buttons with titles against %d nine-slice sprites and labels, "
                "%d x %d headless, best of %d medians of %d frames\n",
                kCount, kCount, kWidth, kHeight, kRounds, kFrames);
    bool failed = false;
    for (int i = 0; i < kCases; i += 2)
    {
        const Figures& buttons = best[i];
        const Figures& baseline = best[i + 1];
        std::printf("  %-22s baseline %7.3f ms %4zu draws   buttons %7.3f ms %4zu draws %6ld refits   ratio %.2f\n",
                    cases[i].name, baseline.msPerFrame, baseline.drawCalls, buttons.msPerFrame, buttons.drawCalls,
                    buttons.refits, buttons.msPerFrame / baseline.msPerFrame);
        // Only unchanged cases must not refit; resized cases are expected to.
        if (!cases[i].resize && buttons.refits != 0)
        {
            std::printf("bench_ui_widgets: ERROR: unchanged frames refitted buttons %ld times\n", buttons.refits);
            failed = true;
        }
    }
    // The files are removed first, because rmdir only removes an empty folder.
    unlink(image.c_str());
    unlink(font.c_str());
    rmdir(folder);
    return failed ? 1 : 0;
}
