// Grid effects and the Director's idle skipping: an effect on a still scene
// marks every frame it changes, so none of its frames is skipped.

#include "GridTestSupport.h"

#include "effects/ActionGrid3D.h"
#include "effects/ActionTiledGrid.h"
#include "platform/Application.h"
#include "platform/linux/DisplayLink.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace grid_test {
namespace {

class IdleApplication : public Application
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// A running scene holding a still sprite in a grid node, driven one
// display-link tick at a time with idle skipping on.
class IdleSkippingTest : public GridTest
{
protected:
    void SetUp() override
    {
        static IdleApplication application;
        GridTest::SetUp();
        director->popToSceneStackLevel(0);
        director->resume();
        director->setDirtyDrawEnable(true);
        director->setAnimationInterval(1.0f / 60);
        director->startAnimation();

        Scene* scene = Scene::create();
        gridNode = NodeGrid::create();
        Texture2D* texture = makeTexture(16, 16, [](int, int) { return kWhite; });
        gridNode->addChild(Sprite::createWithTexture(texture));
        texture->release();
        scene->addChild(gridNode);
        director->runWithScene(scene);
        settleIdle();
    }

    void TearDown() override
    {
        director->popToSceneStackLevel(0);
        GridTest::TearDown();
    }

    // Drawn (1) or skipped (0) for each of count ticks.
    std::string drawPattern(int count)
    {
        std::string pattern;
        for (int i = 0; i < count; ++i)
        {
            const unsigned before = director->getTotalFrames();
            DisplayLink::runFixedStep(1, 1.0 / 60);
            pattern += director->getTotalFrames() != before ? '1' : '0';
        }
        return pattern;
    }

    // Ticks until the forced refresh that ends a long stretch of skipped frames.
    void settleIdle()
    {
        int skipped = 0;
        for (int i = 0; i < 300; ++i)
        {
            const unsigned before = director->getTotalFrames();
            DisplayLink::runFixedStep(1, 1.0 / 60);
            if (director->getTotalFrames() == before)
                ++skipped;
            else if (skipped >= 30)
                return;
            else
                skipped = 0;
        }
        FAIL() << "idle frames were never skipped";
    }

    NodeGrid* gridNode = nullptr;
};

TEST_F(IdleSkippingTest, AWaves3DOnAStillSceneIsDrawnEveryFrame)
{
    ASSERT_EQ(drawPattern(10), "1110000000") << "the still scene alone is idle";
    gridNode->runAction(Waves3D::create(1.0f, Size(8, 6), 2, 10));
    EXPECT_EQ(drawPattern(60), std::string(60, '1'));

    // The last update (t = 1) comes one tick later; then the grid stays on,
    // unchanged, and the scene is idle again.
    EXPECT_EQ(drawPattern(10), "1111000000");
    ASSERT_NE(gridNode->getGrid(), nullptr);
    EXPECT_TRUE(gridNode->getGrid()->isActive());

    // Switching the grid off changes the picture: drawn at once.
    gridNode->runAction(StopGrid::create());
    EXPECT_EQ(drawPattern(1), "1");
}

TEST_F(IdleSkippingTest, TiledEffectsMarkEveryFrameTheyWrite)
{
    gridNode->runAction(TurnOffTiles::create(0.5f, Size(4, 4), 3));
    EXPECT_EQ(drawPattern(30), std::string(30, '1'));
}

TEST_F(IdleSkippingTest, EffectsThatStopWritingLetTheSceneIdle)
{
    // The lens is computed once: the frames after it are idle while it runs.
    gridNode->runAction(Lens3D::create(2.0f, Size(8, 6), Vec2(30, 20), 20));
    EXPECT_EQ(drawPattern(12), "111100000000");

    settleIdle();
    gridNode->runAction(ShatteredTiles3D::create(2.0f, Size(4, 4), 3, false));
    EXPECT_EQ(drawPattern(12), "111100000000");
}

} // namespace
} // namespace grid_test
