// Each transition family at key times: where the scenes are, how large,
// turned how far, which one is drawn on top, and what the screen shows.

#include "TransitionTestSupport.h"

#include <functional>

#include "effects/ActionCamera.h"
#include "effects/ActionReverseTime.h"
#include "effects/TransitionFades.h"
#include "effects/TransitionFlips.h"
#include "effects/TransitionMoves.h"
#include "effects/TransitionPageTurn.h"
#include "effects/TransitionProgress.h"
#include "effects/TransitionTiles.h"
#include "renderer/Renderer.h"
#include "scene/GridBase.h"
#include "scene/NodeGrid.h"
#include "scene/ProgressTimer.h"

namespace transition_test {
namespace {

// About 0.7071, the eased fraction of the path covered at half time; a scene starting at (-kW, 0)
// is then at -kW × 0.2929.
const float kEaseOutHalf = std::sqrt(0.5f); // EaseOut rate 2 at t = 0.5

::testing::AssertionResult nearVec(const Vec2& expected, const Vec2& actual, float tolerance = 0.5f)
{
    // Each axis is checked on its own and the bound is inclusive, so with the default half-point
    // tolerance a miss of exactly 0.5 on x still passes.
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance)
        return ::testing::AssertionSuccess();
    // The message prints both vectors, so a failure inside a SCOPED_TRACE loop shows which case
    // drifted and by how much.
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << "), got (" << actual.x
                                         << ", " << actual.y << ")";
}

::testing::AssertionResult nearMatrix(const Mat4& expected, const Mat4& actual, float tolerance = 1e-3f)
{
    // Large elements get a relative bound and small ones an absolute bound. With the default 1e-3,
    // an expected 300 allows 0.3 of difference and an expected 0.2 allows 0.001, so translation
    // terms in points and rotation terms near 1 are judged fairly.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(expected.m[i] - actual.m[i]) > tolerance * std::max(1.0f, std::fabs(expected.m[i])))
            return ::testing::AssertionFailure()
                   << "element " << i << ": expected " << expected.m[i] << ", got " << actual.m[i];
    // Success only after all 16 elements of the Mat4 pass; the first bad element ends the check
    // and is named.
    return ::testing::AssertionSuccess();
}

// Made through the constructor so that a test can look at the grid proxies.
template <typename T> T* probe(Scene* in)
{
    // Built with new rather than a create function, because the probe types only add accessors to
    // the real transition. The duration is fixed at one second, which the tile and split tests
    // rely on for their times.
    auto* t = new T();
    EXPECT_TRUE(t->initWithDuration(1.0f, in));
    // Autoreleased like a created transition, so the caller never releases it unless it retains it
    // first.
    t->autorelease();
    return t;
}

// The probes add no state, only public readers of the protected grid proxy, so they behave exactly
// like the transition they derive from.
struct SplitColsProbe : TransitionSplitCols
{
    NodeGrid* proxy() const { return _gridProxy; }
};
struct FadeTRProbe : TransitionFadeTR
{
    NodeGrid* proxy() const { return _gridProxy; }
};
struct TurnOffTilesProbe : TransitionTurnOffTiles
{
    NodeGrid* proxy() const { return _gridProxy; }
};
template <typename T> struct ProxyProbe : T
{
    // this-> is needed because _gridProxy lives in a dependent base.
    NodeGrid* proxy() const { return this->_gridProxy; }
};
// The static_cast is only right for a transition that was built as ProxyProbe<T>, as the tile
// cases do through probe.
template <typename T> NodeGrid* proxyOf(TransitionScene* t) { return static_cast<ProxyProbe<T>*>(t)->proxy(); }
// Page turn keeps one proxy per scene, so both are exposed to see which one carries the grid.
struct PageTurnProbe : TransitionPageTurn
{
    NodeGrid* inProxy() const { return _inSceneProxy; }
    NodeGrid* outProxy() const { return _outSceneProxy; }
};

// Every test starts with a running scene a and a spare green scene b; loops call runA again after
// each case so the next transition starts from a fresh outgoing scene.
class FamiliesTest : public TransitionTest
{
protected:
    void SetUp() override
    {
        TransitionTest::SetUp();
        // a is the running red scene that each transition leaves.
        a = runA();
        b = colourScene("B", Color3B::GREEN);
    }

    // Draws the transition alone into the view (no action steps) and reads a pixel.
    Pixel drawnAt(TransitionScene* transition, float x, float y)
    {
        // Clearing to opaque black means any area no scene covers reads black instead of the last
        // frame.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Renderer* renderer = director->getRenderer();
        // Visiting with the identity parent and a dirty flag makes every node recompute its
        // transform, so positions forced just before the call take effect.
        transition->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        // render flushes the queued commands; without it the pixel read sees the cleared buffer.
        renderer->render();
        return pixel(x, y);
    }

    JournalScene* a = nullptr;
    JournalScene* b = nullptr;
};

TEST_F(FamiliesTest, MovesBringTheIncomingSceneInFastestAtTheStart)
{
    struct Case
    {
        const char* name;
        TransitionScene* (*make)(Scene*);
        Vec2 from;
    };
    // from is where the incoming scene starts: one window away on the side named by the
    // transition.
    const Case cases[] = {
        {"MoveInL", [](Scene* s) -> TransitionScene* { return TransitionMoveInL::create(1, s); }, Vec2(-kW, 0)},
        {"MoveInR", [](Scene* s) -> TransitionScene* { return TransitionMoveInR::create(1, s); }, Vec2(kW, 0)},
        {"MoveInT", [](Scene* s) -> TransitionScene* { return TransitionMoveInT::create(1, s); }, Vec2(0, kH)},
        {"MoveInB", [](Scene* s) -> TransitionScene* { return TransitionMoveInB::create(1, s); }, Vec2(0, -kH)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JournalScene* in = colourScene("in", Color3B::GREEN);
        start(c.make(in));
        // Right after start the incoming scene is already parked off screen.
        EXPECT_TRUE(nearVec(c.from, in->getPosition()));
        advance(0.5f);
        // At half time the eased move has left 1 - 0.7071 of the way, e.g. MoveInL at (-0.2929 kW,
        // 0).
        EXPECT_TRUE(nearVec(c.from * (1 - kEaseOutHalf), in->getPosition()));
        // Moves slide only the incoming scene, over a still outgoing one.
        EXPECT_TRUE(nearVec(Vec2::ZERO, a->getPosition())) << "the outgoing scene stays";
        runUntil(in);
        // Exact equality: the last step puts the scene on the origin with no easing residue.
        EXPECT_EQ(in->getPosition(), Vec2::ZERO);
        // The next case starts from a red scene again.
        a = runA();
    }
}

TEST_F(FamiliesTest, SlidesMoveBothScenesByAWindowLessHalfAPoint)
{
    struct Case
    {
        const char* name;
        TransitionScene* (*make)(Scene*);
        Vec2 delta;
    };
    // delta is how far each scene travels, a window less half a point, and its sign is the
    // direction of travel; both scenes move the same way.
    const Case cases[] = {
        {"SlideInL", [](Scene* s) -> TransitionScene* { return TransitionSlideInL::create(1, s); }, Vec2(kW - 0.5f, 0)},
        {"SlideInR", [](Scene* s) -> TransitionScene* { return TransitionSlideInR::create(1, s); },
         Vec2(-(kW - 0.5f), 0)},
        {"SlideInT", [](Scene* s) -> TransitionScene* { return TransitionSlideInT::create(1, s); },
         Vec2(0, -(kH - 0.5f))},
        {"SlideInB", [](Scene* s) -> TransitionScene* { return TransitionSlideInB::create(1, s); }, Vec2(0, kH - 0.5f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JournalScene* in = colourScene("in", Color3B::GREEN);
        start(c.make(in));
        // The incoming scene starts at -delta, e.g. SlideInL at (-(kW - 0.5), 0).
        EXPECT_TRUE(nearVec(-c.delta, in->getPosition()));
        advance(0.5f);
        // At half time both scenes have covered 0.7071 of delta, so they keep the same gap while
        // moving.
        EXPECT_TRUE(nearVec(-c.delta + c.delta * kEaseOutHalf, in->getPosition()));
        EXPECT_TRUE(nearVec(c.delta * kEaseOutHalf, a->getPosition()));
        runUntil(in);
        EXPECT_EQ(in->getPosition(), Vec2::ZERO);
        // The outgoing scene is put back at the origin once the transition ends.
        EXPECT_EQ(a->getPosition(), Vec2::ZERO);
        a = runA();
    }
}

// Draw order, shown with both scenes forced over each other: the one on top fills the centre.
TEST_F(FamiliesTest, DrawOrderOfTheTwoScenes)
{
    struct Case
    {
        const char* name;
        TransitionScene* (*make)(Scene*);
        bool inOnTop;
    };
    // inOnTop records which scene is drawn last; the slides differ by side: L and T keep the
    // outgoing scene on top, R and B the incoming one.
    const Case cases[] = {
        {"RotoZoom", [](Scene* s) -> TransitionScene* { return TransitionRotoZoom::create(1, s); }, true},
        {"MoveInL", [](Scene* s) -> TransitionScene* { return TransitionMoveInL::create(1, s); }, true},
        {"SlideInL", [](Scene* s) -> TransitionScene* { return TransitionSlideInL::create(1, s); }, false},
        {"SlideInR", [](Scene* s) -> TransitionScene* { return TransitionSlideInR::create(1, s); }, true},
        {"SlideInT", [](Scene* s) -> TransitionScene* { return TransitionSlideInT::create(1, s); }, false},
        {"SlideInB", [](Scene* s) -> TransitionScene* { return TransitionSlideInB::create(1, s); }, true},
        {"ShrinkGrow", [](Scene* s) -> TransitionScene* { return TransitionShrinkGrow::create(1, s); }, true},
        {"TurnOffTiles", [](Scene* s) -> TransitionScene* { return TransitionTurnOffTiles::create(1, s); }, false},
        {"FadeTR", [](Scene* s) -> TransitionScene* { return TransitionFadeTR::create(1, s); }, false},
        {"PageTurn forwards", [](Scene* s) -> TransitionScene* { return TransitionPageTurn::create(1, s, false); },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JournalScene* in = colourScene("in", Color3B::GREEN);
        TransitionScene* transition = c.make(in);
        start(transition);
        // Both scenes are forced to the same place, unscaled, unturned and visible, so only their
        // draw order decides the centre pixel.
        for (Scene* scene : {static_cast<Scene*>(a), static_cast<Scene*>(in)})
        {
            scene->setPosition(0, 0);
            scene->setScale(1);
            scene->setRotation(0);
            scene->setVisible(true);
        }
        // Green means the incoming scene was drawn over the red outgoing one.
        EXPECT_TRUE(nearPixel(c.inOnTop ? kGreen : kRed, drawnAt(transition, kW / 2, kH / 2)));
        runUntil(in);
        a = runA();
    }
}

TEST_F(FamiliesTest, RotoZoomShrinksSpinningAndGrowsBack)
{
    start(TransitionRotoZoom::create(1, b));
    // Centred anchors make the shrink and spin happen about the middle of the window.
    EXPECT_EQ(a->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(b->getAnchorPoint(), Vec2(0.5f, 0.5f));
    advance(0.25f);
    // At a quarter of the time the outgoing scene is half way between scale 1 and 0.001, that is
    // 0.5005.
    EXPECT_NEAR(a->getScale(), 0.5005f, 0.01f);
    EXPECT_NEAR(a->getRotation(), 360, 2);
    EXPECT_NEAR(b->getScale(), 0.001f, 1e-6f) << "the incoming scene waits, tiny";
    // At 0.75 s the incoming scene is half way back up, turning the opposite way to the outgoing
    // one.
    advance(0.5f);
    EXPECT_NEAR(a->getScale(), 0.001f, 1e-6f);
    EXPECT_NEAR(b->getScale(), 0.5005f, 0.01f);
    EXPECT_NEAR(b->getRotation(), -360, 2);
    runUntil(b);
    // The end state is exact, with no leftover scale or rotation.
    EXPECT_EQ(b->getScale(), 1.0f);
    EXPECT_EQ(b->getRotation(), 0.0f);
}

TEST_F(FamiliesTest, JumpZoomSharesOneJumpBetweenTheScenes)
{
    start(TransitionJumpZoom::create(1, b));
    // The incoming scene waits one window to the right at half scale before its jump.
    EXPECT_TRUE(nearVec(Vec2(kW, 0), b->getPosition()));
    EXPECT_EQ(b->getScale(), 0.5f);
    // By half time the outgoing scene has shrunk to half and jumped one window to the left, while
    // the incoming scene is still parked.
    advance(0.5f);
    EXPECT_NEAR(a->getScale(), 0.5f, 1e-4f);
    EXPECT_TRUE(nearVec(Vec2(-kW, 0), a->getPosition(), 1)) << "the outgoing scene jumped out";
    EXPECT_TRUE(nearVec(Vec2(kW, 0), b->getPosition(), 1)) << "the incoming scene has not jumped yet";
    // At 0.75 s the incoming scene has landed in the middle but not yet grown.
    advance(0.25f);
    EXPECT_TRUE(nearVec(Vec2(0, 0), b->getPosition(), 1));
    EXPECT_NEAR(b->getScale(), 0.5f, 1e-3f);
    // At 0.9 s it is part way through growing back, at about 0.8.
    advance(0.15f);
    EXPECT_NEAR(b->getScale(), 0.8f, 0.01f);
    runUntil(b);
}

TEST_F(FamiliesTest, ShrinkGrowScalesAboutTheThirds)
{
    start(TransitionShrinkGrow::create(1, b));
    // The scenes scale about points a third in from opposite sides: the incoming one at two thirds
    // across, the outgoing one at one third.
    EXPECT_EQ(b->getAnchorPoint(), Vec2(2 / 3.0f, 0.5f));
    EXPECT_EQ(a->getAnchorPoint(), Vec2(1 / 3.0f, 0.5f));
    advance(0.5f);
    // The incoming scene grows from 0.001 to 1 eased, so at half time it is 0.001 + 0.999 × 0.7071
    // ≈ 0.708.
    EXPECT_NEAR(b->getScale(), 0.001f + 0.999f * kEaseOutHalf, 0.01f);
    // The outgoing scene is expected at 1 - 0.99 × 0.7071 ≈ 0.300.
    EXPECT_NEAR(a->getScale(), 1 - 0.99f * kEaseOutHalf, 0.01f);
    runUntil(b);
}

// The flips' turns against an orbit camera run alone with the angles each
// orientation stands for.
TEST_F(FamiliesTest, FlipsTurnByTheirOrientation)
{
    using O = TransitionScene::Orientation;
    // Angles are in degrees; the outgoing scene always turns from angle Z 0, and the incoming one
    // from inAngleZ, both by deltaZ.
    struct Case
    {
        const char* name;
        std::function<TransitionScene*(Scene*)> make;
        float inAngleZ, deltaZ, inAngleX, outAngleX;
        float midScale; // of both scenes half way through their turns
    };
    // Two-argument cases use the default orientation; orientation 7 is expected to turn like
    // orientation 0.
    const Case cases[] = {
        {"FlipX, two arguments", [](Scene* s) { return TransitionFlipX::create(1, s); }, 270, 90, 0, 0, 1},
        {"FlipX, orientation 0", [](Scene* s) { return TransitionFlipX::create(1, s, O(0)); }, 90, -90, 0, 0, 1},
        {"FlipX, orientation 7", [](Scene* s) { return TransitionFlipX::create(1, s, O(7)); }, 90, -90, 0, 0, 1},
        {"FlipY, two arguments", [](Scene* s) { return TransitionFlipY::create(1, s); }, 270, 90, 90, 90, 1},
        {"FlipY, orientation 1", [](Scene* s) { return TransitionFlipY::create(1, s, O(1)); }, 90, -90, 90, 90, 1},
        {"FlipAngular, two arguments", [](Scene* s) { return TransitionFlipAngular::create(1, s); }, 270, 90, -45, 45,
         1},
        {"FlipAngular, orientation 0", [](Scene* s) { return TransitionFlipAngular::create(1, s, O(0)); }, 90, -90, -45,
         45, 1},
        {"ZoomFlipX, two arguments", [](Scene* s) { return TransitionZoomFlipX::create(1, s); }, 270, 90, 0, 0, 0.75f},
        {"ZoomFlipY, orientation 1", [](Scene* s) { return TransitionZoomFlipY::create(1, s, O(1)); }, 90, -90, 90, 90,
         0.75f},
        {"ZoomFlipAngular, two arguments", [](Scene* s) { return TransitionZoomFlipAngular::create(1, s); }, 270, 90,
         -45, 45, 0.75f},
    };
    // The transform a scene gets from an orbit camera half way through its turn.
    auto halfTurn = [](float angleZ, float deltaZ, float angleX, float scale) {
        // A fresh centred scene with the same scale as the test scene gives the transform the
        // camera alone produces.
        Scene* reference = Scene::create();
        reference->setAnchorPoint(Vec2(0.5f, 0.5f));
        reference->setScale(scale);
        // A half-second orbit with radius 1, no radius change, and no change of angle X;
        // update(0.5) takes it to the middle of its turn.
        OrbitCamera* camera = OrbitCamera::create(0.5f, 1, 0, angleZ, deltaZ, angleX, 0);
        camera->startWithTarget(reference);
        camera->update(0.5f);
        return reference->getNodeToParentTransform();
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JournalScene* in = colourScene("in", Color3B::GREEN);
        // Both scenes get centred anchors so their transforms compare with the centred reference.
        in->setAnchorPoint(Vec2(0.5f, 0.5f));
        a->setAnchorPoint(Vec2(0.5f, 0.5f));
        start(c.make(in));
        // The incoming scene stays hidden until the outgoing one has turned away.
        EXPECT_FALSE(in->isVisible());
        // 0.25 s is the middle of the outgoing scene's turn, which fills the first half of the
        // duration.
        advance(0.25f);
        EXPECT_TRUE(a->isVisible());
        EXPECT_FALSE(in->isVisible());
        EXPECT_TRUE(nearMatrix(halfTurn(0, c.deltaZ, c.outAngleX, c.midScale), a->getNodeToParentTransform()));
        // 0.75 s is the middle of the incoming scene's turn in the second half, when the two have
        // swapped visibility.
        advance(0.5f);
        EXPECT_FALSE(a->isVisible());
        EXPECT_TRUE(in->isVisible());
        EXPECT_TRUE(nearMatrix(halfTurn(c.inAngleZ, c.deltaZ, c.inAngleX, c.midScale), in->getNodeToParentTransform()));
        runUntil(in);
        // The outgoing scene is made visible again when the transition ends.
        EXPECT_TRUE(a->isVisible());
        a = runA();
    }
}

TEST_F(FamiliesTest, FadeThroughAColour)
{
    auto* transition = TransitionFade::create(1, b, Color3B::BLUE);
    start(transition);
    // The colour layer is found by its tag and sits at z order 2, above both scenes.
    Node* layer = transition->getChildByTag(TransitionFade::kSceneFadeTag);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getLocalZOrder(), 2);
    // The tag value itself is pinned, since other code may look the layer up by number.
    EXPECT_EQ(TransitionFade::kSceneFadeTag, int32_t(0xFADEFADE));
    // The incoming scene is hidden until the colour fully covers the screen.
    EXPECT_FALSE(b->isVisible());

    advance(0.25f);
    // A quarter of the way in, red and blue are about evenly mixed, i.e. (127, 0, 128).
    EXPECT_TRUE(nearPixel({127, 0, 128, 255}, pixel(kW / 2, kH / 2), 4)) << "half way into blue";
    advance(0.25f);
    // At half time the screen is all blue and the scenes have swapped visibility underneath.
    EXPECT_TRUE(nearPixel({0, 0, 255, 255}, pixel(kW / 2, kH / 2), 4)) << "all blue at d/2";
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    advance(0.25f);
    // At 0.75 s the blue is half gone over green, giving (0, 128, 127).
    EXPECT_TRUE(nearPixel({0, 128, 127, 255}, pixel(kW / 2, kH / 2), 4)) << "half way out to green";

    // Retained so it can still be inspected after the Director lets it go.
    transition->retain();
    runUntil(b);
    EXPECT_EQ(transition->getChildByTag(TransitionFade::kSceneFadeTag), nullptr) << "the layer goes on exit";
    transition->release();
    // One more frame draws the new scene with no layer.
    tick();
    EXPECT_TRUE(nearPixel(kGreen, pixel(kW / 2, kH / 2)));
}

TEST_F(FamiliesTest, CrossFadeBlendsTwoStillPictures)
{
    auto* transition = TransitionCrossFade::create(1, b);
    start(transition);
    // Cross fade reuses the fade tag for its layer, again at z order 2.
    Node* layer = transition->getChildByTag(TransitionFade::kSceneFadeTag);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getLocalZOrder(), 2);
    // The first frame shows only the old picture, red, within 6 per channel.
    tick();
    EXPECT_TRUE(nearPixel(kRed, pixel(kW / 2, kH / 2), 6));

    // A change to the old scene after the start does not show: the picture is still.
    a->setVisible(false);
    advance(0.5f);
    // At half time red and green are blended about evenly, (128, 127, 0), even though a is hidden.
    EXPECT_TRUE(nearPixel({128, 127, 0, 255}, pixel(kW / 2, kH / 2), 6));
    runUntil(b);
    tick();
    EXPECT_TRUE(nearPixel(kGreen, pixel(kW / 2, kH / 2)));
}

TEST_F(FamiliesTest, TileGridsFollowTheWindowShape)
{
    struct Case
    {
        float w, h;
        Size grid;
    };
    // The grid follows the window's shape: 18 × 12 tiles for 960 × 640 and 8 × 12 for 640 × 960.
    const Case cases[] = {{960, 640, Size(18, 12)}, {640, 960, Size(8, 12)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(int(c.w)) + " x " + std::to_string(int(c.h)));
        // Changing the design size needs a new running scene, so runA is called after it.
        s_view->setDesignResolutionSize(c.w, c.h, ResolutionPolicy::EXACT_FIT);
        a = runA();
        FadeTRProbe* fade = probe<FadeTRProbe>(colourScene("in", Color3B::GREEN));
        start(fade);
        advance(0); // the grid comes with the first step
        ASSERT_NE(fade->proxy()->getGrid(), nullptr);
        EXPECT_TRUE(fade->proxy()->getGrid()->getGridSize().equals(c.grid));
        // FadeTR's grid proxy draws the outgoing scene.
        EXPECT_EQ(fade->proxy()->getTarget(), a);
        // Clearing the scene stack lets the second transition start from a freshly run scene.
        director->popToSceneStackLevel(0);

        a = runA();
        TurnOffTilesProbe* turnOff = probe<TurnOffTilesProbe>(colourScene("in", Color3B::GREEN));
        start(turnOff);
        advance(0);
        ASSERT_NE(turnOff->proxy()->getGrid(), nullptr);
        EXPECT_TRUE(turnOff->proxy()->getGrid()->getGridSize().equals(c.grid));
        director->popToSceneStackLevel(0);
    }
}

// Tiles are sampled near their lower edge, clear of a flattened tile's band.
// The capture texture is the window raised to powers of two, and the grid
// covers all of it: tiles are 1024 / columns by 1024 / 12 points here.
TEST_F(FamiliesTest, TileFadesClearTheOutgoingSceneFromTheirCorner)
{
    struct Sample
    {
        // i is the tile column and j the tile row, both counted from the lower left.
        int i, j;
        Pixel expected;
    };
    struct Case
    {
        const char* name;
        TransitionScene* (*make)(Scene*);
        NodeGrid* (*proxyOf)(TransitionScene*);
        float time;
        std::vector<Sample> samples;
    };
    // Each case names the tiles the new scene has already reached and those still showing the old
    // one: FadeTR and FadeBL clear from opposite corners, and FadeUp and FadeDown from opposite
    // rows.
    const Case cases[] = {
        {"FadeTR",
         [](Scene* s) -> TransitionScene* { return probe<ProxyProbe<TransitionFadeTR>>(s); },
         &proxyOf<TransitionFadeTR>,
         0.5f,
         {{0, 0, kGreen}, {15, 6, kRed}}},
        {"FadeBL",
         [](Scene* s) -> TransitionScene* { return probe<ProxyProbe<TransitionFadeBL>>(s); },
         &proxyOf<TransitionFadeBL>,
         0.5f,
         {{0, 0, kRed}, {15, 6, kGreen}}},
        {"FadeUp",
         [](Scene* s) -> TransitionScene* { return probe<ProxyProbe<TransitionFadeUp>>(s); },
         &proxyOf<TransitionFadeUp>,
         0.5f,
         {{3, 0, kGreen}, {3, 6, kRed}}},
        {"FadeDown",
         [](Scene* s) -> TransitionScene* { return probe<ProxyProbe<TransitionFadeDown>>(s); },
         &proxyOf<TransitionFadeDown>,
         0.75f,
         {{3, 0, kRed}, {3, 5, kGreen}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JournalScene* in = colourScene("in", Color3B::GREEN);
        TransitionScene* transition = c.make(in);
        start(transition);
        advance(c.time);
        GridBase* grid = c.proxyOf(transition)->getGrid();
        ASSERT_NE(grid, nullptr);
        for (const Sample& sample : c.samples)
        {
            SCOPED_TRACE("tile " + std::to_string(sample.i) + ", " + std::to_string(sample.j));
            // x is the middle of the column and y a tenth of a tile above the row's lower edge;
            // with 1024 / 12 ≈ 85.3 points per row, row 6 is sampled at y ≈ 520.5.
            const float x = (sample.i + 0.5f) * grid->getStep().x;
            const float y = (sample.j + 0.1f) * grid->getStep().y;
            // The texture is larger than the window, so a tile off screen would read the cleared
            // buffer; these assertions catch a table entry outside the view.
            ASSERT_LT(x, kW);
            ASSERT_LT(y, kH);
            EXPECT_TRUE(nearPixel(sample.expected, pixel(x, y)));
        }
        runUntil(in);
        a = runA();
    }
}

TEST_F(FamiliesTest, SplitColsShowsTheNewSceneFromItsMiddle)
{
    SplitColsProbe* split = probe<SplitColsProbe>(b);
    split->retain(); // looked at after the Director let it go
    start(split);
    EXPECT_EQ(split->proxy()->getTarget(), a);
    // At 0.45 s the proxy still draws the outgoing scene.
    advance(0.45f);
    EXPECT_EQ(split->proxy()->getTarget(), a);
    advance(0.1f);
    // By 0.55 s it has switched to the incoming one.
    EXPECT_EQ(split->proxy()->getTarget(), b) << "switched at the middle of the eased time";
    runUntil(b);
    // The proxy drops its target when the transition ends.
    EXPECT_EQ(split->proxy()->getTarget(), nullptr) << "cleared on exit";
    split->release();
}

TEST_F(FamiliesTest, PageTurnGridsAndDirection)
{
    struct Case
    {
        float w, h;
        bool backwards;
        Size grid;
    };
    // The turned page's grid follows the window: 16 × 12 landscape, 12 × 16 portrait, in either
    // direction.
    const Case cases[] = {
        {960, 640, true, Size(16, 12)},
        {960, 640, false, Size(16, 12)},
        {640, 960, false, Size(12, 16)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(int(c.w)) + " x " + std::to_string(int(c.h)) +
                     (c.backwards ? " backwards" : " forwards"));
        s_view->setDesignResolutionSize(c.w, c.h, ResolutionPolicy::EXACT_FIT);
        a = runA();
        JournalScene* in = colourScene("in", Color3B::GREEN);
        // Built by hand because the backwards flag is passed to initWithDuration; it is then
        // retained so the proxies can be checked after the end.
        auto* turn = new PageTurnProbe();
        ASSERT_TRUE(turn->initWithDuration(1, in, c.backwards));
        turn->autorelease();
        turn->retain();
        start(turn);
        advance(0);
        EXPECT_EQ(turn->inProxy()->getTarget(), in);
        EXPECT_EQ(turn->outProxy()->getTarget(), a);
        // Backwards turns the incoming scene's page, and forwards turns the outgoing one's; the
        // other scene gets no grid.
        NodeGrid* page = c.backwards ? turn->inProxy() : turn->outProxy();
        NodeGrid* still = c.backwards ? turn->outProxy() : turn->inProxy();
        ASSERT_NE(page->getGrid(), nullptr);
        EXPECT_TRUE(page->getGrid()->getGridSize().equals(c.grid));
        EXPECT_EQ(still->getGrid(), nullptr);
        EXPECT_TRUE(page->isVisible());
        // Played in reverse time, the backwards page starts fully turned.
        ActionInterval* action = turn->actionWithSize(c.grid);
        // Only backwards turns wrap their action in ReverseTime.
        EXPECT_EQ(dynamic_cast<ReverseTime*>(action) != nullptr, c.backwards);

        // Draw order, with the page laid flat (its grid off) over the other scene.
        page->getGrid()->setActive(false);
        // Backwards puts the incoming green page on top, and forwards the outgoing red one.
        EXPECT_TRUE(nearPixel(c.backwards ? kGreen : kRed, drawnAt(turn, c.w / 2, c.h / 2)));
        runUntil(in);
        EXPECT_EQ(turn->inProxy()->getTarget(), nullptr);
        EXPECT_EQ(turn->outProxy()->getTarget(), nullptr);
        turn->release();
        // Clears the stack so the next case starts from a newly run scene.
        director->popToSceneStackLevel(0);
    }
}

TEST_F(FamiliesTest, ProgressWipesAtTheirMiddle)
{
    struct Case
    {
        const char* name;
        TransitionScene* (*make)(Scene*);
        // Sampled at a quarter and three quarters across, half way up, and at the
        // centre and a corner.
        Pixel left, right, centre, corner;
    };
    // Empty pixels have alpha 0 and mark samples a case does not check.
    const Case cases[] = {
        {"Horizontal",
         [](Scene* s) -> TransitionScene* { return TransitionProgressHorizontal::create(1, s); },
         kGreen,
         kRed,
         {},
         {}},
        {"InOut",
         [](Scene* s) -> TransitionScene* { return TransitionProgressInOut::create(1, s); },
         {},
         {},
         kGreen,
         kRed},
        {"OutIn",
         [](Scene* s) -> TransitionScene* { return TransitionProgressOutIn::create(1, s); },
         {},
         {},
         kRed,
         kGreen},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JournalScene* in = colourScene("in", Color3B::GREEN);
        TransitionScene* transition = c.make(in);
        start(transition);
        // The wipe's ProgressTimer is found by tag and drawn at z order 2, over both scenes.
        auto* timer = dynamic_cast<ProgressTimer*>(transition->getChildByTag(TransitionProgress::kSceneRadialTag));
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->getLocalZOrder(), 2);
        advance(0.5f);
        // At half time the timer is about half way, 50 percent within 1.
        EXPECT_NEAR(timer->getPercentage(), 50, 1);
        // A nonzero alpha byte means the case gave these samples.
        if (c.left[3])
        {
            EXPECT_TRUE(nearPixel(c.left, pixel(kW / 4, kH / 2)));
            EXPECT_TRUE(nearPixel(c.right, pixel(3 * kW / 4, kH / 2)));
        }
        if (c.centre[3])
        {
            EXPECT_TRUE(nearPixel(c.centre, pixel(kW / 2, kH / 2)));
            // Pixel (10, 10) lies near the lower left corner, far from the centre, so centre and
            // corner sit on opposite sides of the wipe.
            EXPECT_TRUE(nearPixel(c.corner, pixel(10, 10)));
        }
        // Retained so the child list can be checked after the Director releases the transition.
        transition->retain();
        runUntil(in);
        EXPECT_EQ(transition->getChildByTag(TransitionProgress::kSceneRadialTag), nullptr);
        transition->release();
        a = runA();
    }
}

TEST_F(FamiliesTest, RadialWipesTurnOppositeWays)
{
    // sides[run][side]: run 0 is clockwise and run 1 anticlockwise; side 0 is a quarter across and
    // side 1 three quarters.
    Pixel sides[2][2];
    int i = 0;
    for (bool clockwise : {true, false})
    {
        JournalScene* in = colourScene("in", Color3B::GREEN);
        TransitionScene* transition = clockwise
                                          ? static_cast<TransitionScene*>(TransitionProgressRadialCW::create(1, in))
                                          : TransitionProgressRadialCCW::create(1, in);
        start(transition);
        auto* timer = dynamic_cast<ProgressTimer*>(transition->getChildByTag(TransitionProgress::kSceneRadialTag));
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->getType(), ProgressTimer::Type::RADIAL);
        // The clockwise wipe is the one whose timer runs in reverse direction.
        EXPECT_EQ(timer->isReverseDirection(), clockwise);
        advance(0.5f);
        sides[i][0] = pixel(kW / 4, kH / 2);
        sides[i][1] = pixel(3 * kW / 4, kH / 2);
        runUntil(in);
        a = runA();
        ++i;
    }
    for (int side = 0; side < 2; ++side)
    {
        // The comparison picks red if the pixel is red and green otherwise, so it fails only when
        // the pixel is neither.
        EXPECT_TRUE(nearPixel(sides[0][side], sides[0][side] == kRed ? kRed : kGreen)) << describe(sides[0][side]);
        // Each side shows a different scene in the two runs, so the wipes sweep opposite ways.
        EXPECT_NE(sides[0][side], sides[1][side]) << "half the old picture is left, on opposite sides";
    }
    // Within the clockwise run, the left and right samples differ: half the old picture is still
    // there.
    EXPECT_NE(sides[0][0], sides[0][1]);
}

} // namespace
} // namespace transition_test
