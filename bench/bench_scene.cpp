// The scene graph's frame cost: Scene::render over a tree of 10,000 nodes of
// which 1,000 move each frame, against two bare loops doing the same Mat4
// products (one over flat records in one array, one walking the node objects
// themselves); and a frame where nothing changed, which must do no matrix
// work. Prints microseconds per frame and the ratios.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/math/Mat4.h"
#include "platform/GLView.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "scene/Node.h"
#include "scene/Scene.h"

using namespace tessera;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGroups = 100;
constexpr int kLeavesPerGroup = 99; // 100 groups + 9,900 leaves = 10,000 nodes
constexpr int kLeaves = kGroups * kLeavesPerGroup;
constexpr int kMovedPerFrame = 1000;
constexpr int kFrames = 300;

// The bench's node keeps Node's own transform and visit, as a game's nodes do;
// the matrix work is counted outside the timed frames (see changedMatrices).
struct CountingNode : Node
{
    static CountingNode* create()
    {
        auto* node = new CountingNode();
        node->autorelease();
        return node;
    }
    // For the second bare loop, which walks these very nodes: the node's slot
    // in a side array of matrices, its own matrix and a moved mark.
    size_t index = 0;
    Mat4 local;
    bool moved = true;
};

// The model-view matrices a frame rewrote with new values: with the matrices
// before it in `before`, which are then replaced with the current ones.
long changedMatrices(const std::vector<CountingNode*>& nodes, std::vector<Mat4>& before)
{
    long changed = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const Mat4& now = nodes[i]->getModelViewTransform();
        if (std::memcmp(now.m, before[i].m, sizeof(now.m)) != 0)
            ++changed;
        before[i] = now;
    }
    return changed;
}

// The bare loop over the node objects themselves: the same tree walk and
// products, without the visit's machinery (flags, matrix stack, draw calls).
void walkNodes(Node* node, const Mat4& parent, bool dirty, std::vector<Mat4>& world, long* products)
{
    for (Node* child : node->getChildren())
    {
        auto* counted = static_cast<CountingNode*>(child);
        const bool moved = dirty || counted->moved;
        counted->moved = false;
        Mat4& mine = world[counted->index];
        if (moved)
        {
            Mat4::multiply(parent, counted->local, &mine);
            ++*products;
        }
        walkNodes(child, mine, moved, world, products);
    }
}

// The same tree as flat records in visit order, for the bare loop.
struct BareNode
{
    int parent; // -1 for the root
    bool dirty;
    Mat4 local;
    Mat4 world;
};

// Microseconds per frame: the mean, and the best and median frame, which a
// loaded machine disturbs less.
struct FrameTimes
{
    double mean;
    double best;
    double median;
};

template <typename F> FrameTimes microsecondsPerFrame(F&& frame)
{
    frame(0); // warm up
    std::vector<double> times(kFrames);
    const auto start = Clock::now();
    auto last = start;
    for (int i = 1; i <= kFrames; ++i)
    {
        frame(i);
        const auto now = Clock::now();
        times[static_cast<size_t>(i - 1)] = std::chrono::duration<double, std::micro>(now - last).count();
        last = now;
    }
    const double mean = std::chrono::duration<double, std::micro>(last - start).count() / kFrames;
    std::sort(times.begin(), times.end());
    return {mean, times.front(), times[times.size() / 2]};
}

void printSpread(const FrameTimes& engine, const FrameTimes& bare)
{
    std::printf("  best frame %8.1f us vs %8.1f us   ratio %.2f;  median frame %8.1f us vs %8.1f us   ratio %.2f\n",
                engine.best, bare.best, engine.best / bare.best, engine.median, bare.median,
                engine.median / bare.median);
}

// The leaves moved in frame `frame`: a different block of 1,000 each frame.
int movedLeaf(int frame, int k) { return (frame * kMovedPerFrame + k) % kLeaves; }

} // namespace

int main()
{
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench_scene", Rect(0, 0, 960, 640));
    if (!view)
    {
        std::printf("bench_scene: no headless GL view\n");
        return 1;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->setProjection(Director::Projection::_2D);
    Renderer* renderer = director->getRenderer();

    Scene* scene = Scene::create();
    scene->retain();
    std::vector<CountingNode*> leaves;
    leaves.reserve(kLeaves);
    std::vector<CountingNode*> nodes;
    size_t nextIndex = 1;
    for (int g = 0; g < kGroups; ++g)
    {
        CountingNode* group = CountingNode::create();
        group->setPosition(static_cast<float>(g), 0.0f);
        group->index = nextIndex++;
        Mat4::createTranslation(Vec3(static_cast<float>(g), 0, 0), &group->local);
        scene->addChild(group);
        nodes.push_back(group);
        for (int l = 0; l < kLeavesPerGroup; ++l)
        {
            CountingNode* leaf = CountingNode::create();
            leaf->setPosition(static_cast<float>(l), static_cast<float>(g));
            leaf->index = nextIndex++;
            Mat4::createTranslation(Vec3(static_cast<float>(l), static_cast<float>(g), 0), &leaf->local);
            group->addChild(leaf);
            leaves.push_back(leaf);
            nodes.push_back(leaf);
        }
    }
    scene->onEnter();
    PoolManager::getInstance()->getCurrentPool()->clear();
    scene->render(renderer, Mat4::IDENTITY, nullptr);

    // Flat copy: root, then each group followed by its leaves.
    std::vector<BareNode> bare;
    bare.reserve(1 + kGroups * (1 + kLeavesPerGroup));
    bare.push_back({-1, false, Mat4::IDENTITY, Mat4::IDENTITY});
    std::vector<int> bareLeaf;
    for (int g = 0; g < kGroups; ++g)
    {
        const int groupIndex = static_cast<int>(bare.size());
        Mat4 local;
        Mat4::createTranslation(Vec3(static_cast<float>(g), 0, 0), &local);
        bare.push_back({0, true, local, Mat4::IDENTITY});
        for (int l = 0; l < kLeavesPerGroup; ++l)
        {
            Mat4::createTranslation(Vec3(static_cast<float>(l), static_cast<float>(g), 0), &local);
            bareLeaf.push_back(static_cast<int>(bare.size()));
            bare.push_back({groupIndex, true, local, Mat4::IDENTITY});
        }
    }
    std::vector<uint8_t> flags(bare.size());
    long bareProducts = 0;
    auto bareWalk = [&] {
        for (size_t i = 1; i < bare.size(); ++i)
        {
            BareNode& node = bare[i];
            const uint8_t f = static_cast<uint8_t>(flags[static_cast<size_t>(node.parent)] | (node.dirty ? 1 : 0));
            flags[i] = f;
            if (f)
            {
                Mat4::multiply(bare[static_cast<size_t>(node.parent)].world, node.local, &node.world);
                ++bareProducts;
            }
            node.dirty = false;
        }
    };
    bareWalk();

    // Moved frames.
    const FrameTimes visitMoved = microsecondsPerFrame([&](int frame) {
        for (int k = 0; k < kMovedPerFrame; ++k)
            leaves[static_cast<size_t>(movedLeaf(frame, k))]->setPositionY(static_cast<float>(frame));
        scene->render(renderer, Mat4::IDENTITY, nullptr);
    });
    bareProducts = 0;
    const FrameTimes bareMoved = microsecondsPerFrame([&](int frame) {
        for (int k = 0; k < kMovedPerFrame; ++k)
        {
            BareNode& node = bare[static_cast<size_t>(bareLeaf[static_cast<size_t>(movedLeaf(frame, k))])];
            node.local.m[13] = static_cast<float>(frame);
            node.dirty = true;
        }
        bareWalk();
    });

    std::vector<Mat4> nodeWorld(static_cast<size_t>(1 + kGroups * (1 + kLeavesPerGroup)) + 1);
    long nodeProducts = 0;
    walkNodes(scene, Mat4::IDENTITY, false, nodeWorld, &nodeProducts);
    const FrameTimes nodesMoved = microsecondsPerFrame([&](int frame) {
        for (int k = 0; k < kMovedPerFrame; ++k)
        {
            CountingNode* leaf = leaves[static_cast<size_t>(movedLeaf(frame, k))];
            leaf->local.m[13] = static_cast<float>(frame);
            leaf->moved = true;
        }
        walkNodes(scene, Mat4::IDENTITY, false, nodeWorld, &nodeProducts);
    });

    // The matrix work of one moved frame and one unchanged frame, untimed.
    std::vector<Mat4> matrices(nodes.size());
    changedMatrices(nodes, matrices);
    for (int k = 0; k < kMovedPerFrame; ++k)
        leaves[static_cast<size_t>(movedLeaf(kFrames + 1, k))]->setPositionY(-1.0f);
    scene->render(renderer, Mat4::IDENTITY, nullptr);
    const long visitProducts = changedMatrices(nodes, matrices);

    // Unchanged frames.
    director->_dirtyDraw = 0;
    const FrameTimes visitIdle = microsecondsPerFrame([&](int) { scene->render(renderer, Mat4::IDENTITY, nullptr); });
    const long idleQueries = changedMatrices(nodes, matrices);
    const int idleMarks = director->_dirtyDraw;
    const long bareBefore = bareProducts;
    // The visit alone, without the camera's GL steps and the render-queue flush.
    const FrameTimes visitOnly = microsecondsPerFrame([&](int) { scene->visit(renderer, Mat4::IDENTITY, 0); });
    const FrameTimes bareIdle = microsecondsPerFrame([&](int) { bareWalk(); });
    const FrameTimes nodesIdle =
        microsecondsPerFrame([&](int) { walkNodes(scene, Mat4::IDENTITY, false, nodeWorld, &nodeProducts); });

    std::printf("bench_scene: %d nodes, %d moved per frame, %d frames\n", 1 + kGroups * (1 + kLeavesPerGroup),
                kMovedPerFrame, kFrames);
    std::printf("moved frame:     Scene::render %8.1f us   bare loop %8.1f us   ratio %.2f  (target <= 2)\n",
                visitMoved.mean, bareMoved.mean, visitMoved.mean / bareMoved.mean);
    printSpread(visitMoved, bareMoved);
    std::printf("  bare loop over the same node objects %8.1f us   ratio %.2f\n", nodesMoved.mean,
                visitMoved.mean / nodesMoved.mean);
    std::printf("  Mat4 products per frame: visit %ld, bare loop %ld\n", visitProducts, bareBefore / (kFrames + 1));
    std::printf("unchanged frame: Scene::render %8.1f us   bare loop %8.1f us   ratio %.2f\n", visitIdle.mean,
                bareIdle.mean, visitIdle.mean / bareIdle.mean);
    printSpread(visitIdle, bareIdle);
    std::printf("  bare loop over the same node objects %8.1f us   ratio %.2f\n", nodesIdle.mean,
                visitIdle.mean / nodesIdle.mean);
    std::printf("  of which the visit alone %8.1f us (ratio %.2f)\n", visitOnly.mean, visitOnly.mean / bareIdle.mean);
    printSpread(visitOnly, bareIdle);
    std::printf("  matrix work in unchanged frames: %ld matrices changed, %d frame-change marks (both must be 0)\n",
                idleQueries, idleMarks);
    std::printf("  sizeof(Node) %zu bytes\n", sizeof(Node));

    scene->onExit();
    scene->release();
    return idleQueries == 0 && idleMarks == 0 ? 0 : 1;
}
