// A draw node of 10,000 thick segments (180,000 triangle vertices): a frame
// where the node is unchanged, which must upload nothing, against a frame
// where it changed (cleared and rebuilt with one segment moved, then
// uploaded whole). Prints microseconds per frame for the submission alone
// (visit and render) and with the GPU finished, and the ratios to the
// unchanged frame.

#include <chrono>
#include <cstdio>
#include <functional>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/math/Mat4.h"
#include "platform/GLView.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "scene/DrawNode.h"

using namespace tessera;

namespace {

using Clock = std::chrono::steady_clock;

// Each segment is drawn as triangles, so the vertex count drawn per frame scales with this; the
// printed per-frame count is checked against it only by eye.
constexpr int kSegments = 10000;
constexpr int kFrames = 200;

// The same segments every time, except segment `moved` shifted by `shift`.
void addSegments(DrawNode* node, int moved, float shift)
{
    for (int i = 0; i < kSegments; ++i)
    {
        // The positions wrap inside a 960 x 640 view: x stays in [10, 949] and y in [10, 629]. For
        // example, i = 1 lands at (47, 63) and ends at (55, 68).
        const float x = static_cast<float>((i * 37) % 940) + 10;
        const float y = static_cast<float>((i * 53) % 620) + 10;
        const float dx = i == moved ? shift : 0.0f;
        node->drawSegment(Vec2(x + dx, y), Vec2(x + dx + 8, y + 5), 1.5f, Color4F(0.2f, 0.6f, 1.0f, 1.0f));
    }
}

struct Timing
{
    // Each field is summed over kFrames and then divided, so it holds a mean in microseconds.
    double submit = 0; // visit + render, microseconds per frame
    // Runs from before the change to after glFinish, so it includes rebuild as well as submission
    // and GPU work.
    double total = 0;  // with glFinish
    // Time spent in the change callback only, before anything is submitted.
    double rebuild = 0;
};

// Three timestamps split each frame. The change is timed first, then the submission, and then
// glFinish waits for the GPU so queued work lands in `total` and not in the next frame.
Timing measure(const std::function<void(int)>& change, const std::function<void()>& submit)
{
    Timing timing;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        const auto start = Clock::now();
        change(frame);
        const auto built = Clock::now();
        submit();
        const auto submitted = Clock::now();
        glFinish();
        const auto finished = Clock::now();
        timing.rebuild += std::chrono::duration<double, std::micro>(built - start).count();
        timing.submit += std::chrono::duration<double, std::micro>(submitted - built).count();
        timing.total += std::chrono::duration<double, std::micro>(finished - start).count();
    }
    timing.rebuild /= kFrames;
    timing.submit /= kFrames;
    timing.total /= kFrames;
    return timing;
}

} // namespace

int main()
{
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench_drawnode", Rect(0, 0, 960, 640));
    if (!view)
    {
        std::printf("bench_drawnode: no headless GL view\n");
        return 1;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->setProjection(Director::Projection::_2D);
    Renderer* renderer = director->getRenderer();

    // The node is retained so that clearing the autorelease pool just below does not free it. The
    // matching release is at the end of main.
    DrawNode* node = DrawNode::create();
    node->retain();
    addSegments(node, -1, 0);
    PoolManager::getInstance()->getCurrentPool()->clear();

    auto submit = [&] {
        node->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    };
    // One frame is submitted and finished before timing starts. This way the first measured
    // unchanged frame already finds the node's data uploaded.
    submit();
    glFinish();

    // _dirtyDraw is zeroed before each measurement and read right after it, so each count covers
    // only that run's 200 frames.
    director->_dirtyDraw = 0;
    renderer->clearDrawStats();
    const Timing unchanged = measure([](int) {}, submit);
    const int unchangedMarks = director->_dirtyDraw;
    // The renderer's drawn-vertex total over the unchanged run is divided by kFrames to give the
    // vertices drawn per frame.
    const size_t vertices = renderer->getDrawnVertices() / kFrames;

    director->_dirtyDraw = 0;
    const Timing changed = measure(
        [&](int frame) {
            node->clear();
            // The moved segment goes 0, 1, 2 and so on, and the shift cycles 0 to 6. Frames 0, 7,
            // 14 and so on rebuild with no shift, so the geometry matches the original, but it is
            // still cleared and rebuilt.
            addSegments(node, frame % kSegments, static_cast<float>(frame % 7));
        },
        submit);
    const int changedMarks = director->_dirtyDraw;

    std::printf("bench_drawnode: %d segments (%zu vertices drawn per frame), %d frames, 960 x 640\n", kSegments,
                vertices, kFrames);
    std::printf("unchanged frame: submit %9.1f us   with GPU %9.1f us   (baseline)\n", unchanged.submit,
                unchanged.total);
    // Subtracting rebuild from total leaves the changed frame's submission plus GPU time, which is
    // comparable to the unchanged total.
    std::printf("changed frame:   submit %9.1f us   with GPU %9.1f us   rebuild of the shapes %9.1f us\n",
                changed.submit, changed.total - changed.rebuild, changed.rebuild);
    std::printf("  ratio changed / unchanged: submit (upload) %.2f, with GPU %.2f, with the rebuild %.2f\n",
                changed.submit / unchanged.submit, (changed.total - changed.rebuild) / unchanged.total,
                changed.total / unchanged.total);
    std::printf("  frame-change marks: unchanged frames %d (must be 0), changed frames %d (one per frame)\n",
                unchangedMarks, changedMarks);

    node->release();
    // The exit status is 0 only if no unchanged frame raised a change mark and the changed run
    // raised at least one per frame.
    return unchangedMarks == 0 && changedMarks >= kFrames ? 0 : 1;
}
