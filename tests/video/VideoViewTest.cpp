// The player's native view over the GL view: where the widget puts it, how
// the picture fills it, when it shows, its controls and the touches it takes.
#include "VideoTestSupport.h"
#include "core/EventListenerTouch.h"
#include "platform/linux/AVPlayerViewController.h"
#include "platform/linux/CCEAGLView.h"
#include "ui/UITestSupport.h"
#include "ui/UIVideoViewWrapperIos.h"
#include "ui/VideoPlayer.h"

namespace {

using namespace tessera;
using tessera::experimental::ui::VideoPlayer;
using video_test::fixtures;
using video_test::pumpUntil;

class VideoViewTest : public ui_test::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        VIDEO_FIXTURES_OR_SKIP();
        eaglview = static_cast<CCEAGLView*>(director->getOpenGLView()->getEAGLView());
        ASSERT_NE(eaglview, nullptr);
    }

    VideoPlayer* makePlayer(const Size& size, const Vec2& position, Node* parent = nullptr)
    {
        auto* player = VideoPlayer::create();
        player->setAnchorPoint(Vec2::ZERO);
        player->setContentSize(size);
        player->setPosition(position);
        player->addEventListener([this](Ref*, VideoPlayer::EventType event) { events.push_back(int(event)); });
        (parent ? parent : scene)->addChild(player);
        return player;
    }

    static AVPlayerViewController* controller(VideoPlayer* player)
    {
        return player->getVideoView()->getPlayerController();
    }

    // A frame as the frame loop draws it: scheduler (the view takes its
    // picture), the scene, and the views over it when presenting.
    void drawFrame()
    {
        director->setDirtyDraw();
        director->drawScene();
    }

    // Frames until the player shows its first picture.
    bool firstPicture(VideoPlayer* player)
    {
        return pumpUntil([&] {
            drawFrame();
            AVPlayer* avplayer = controller(player)->player();
            return avplayer && avplayer->shownFrameTime() >= 0.0;
        });
    }

    bool viewHidden(VideoPlayer* player) { return controller(player)->view()->isHidden(); }

    CCEAGLView* eaglview = nullptr;
    std::vector<int> events;
};

TEST_F(VideoViewTest, TheViewFollowsTheWidgetInWholePoints)
{
    GLView* glview = director->getOpenGLView();
    const Size design = director->getWinSize();
    const float contentScale = eaglview->getContentScaleFactor();
    // A frame of 480 x 320 pixels for 240 x 160 points of design (scale 2), at
    // a content scale of 2.
    glview->setDesignResolutionSize(240, 160, ResolutionPolicy::SHOW_ALL);
    eaglview->setContentScaleFactor(2.0f);
    Node* parent = Node::create();
    parent->setPosition(30, 40);
    scene->addChild(parent);
    VideoPlayer* player = makePlayer(Size(25.3f, 15), Vec2(11.5f, 20), parent);
    player->setFileName(fixtures() + "colours.mkv");
    drawFrame();
    // left (480 / 2 + (41.5 - 120) * 2) / 2, top (320 / 2 - (75 - 80) * 2) / 2, size 25.3 x 15.
    EXPECT_EQ(controller(player)->view()->getFrame(), Rect(41, 85, 25, 15));

    parent->setPosition(60, 10);
    drawFrame();
    EXPECT_EQ(controller(player)->view()->getFrame(), Rect(71, 115, 25, 15));

    eaglview->setContentScaleFactor(contentScale);
    glview->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::SHOW_ALL);
}

TEST_F(VideoViewTest, KeepingTheAspectLetterboxesAndNotKeepingItFills)
{
    // 128 x 48 points for a 64 x 48 picture (frame 0: pure green).
    struct Case
    {
        bool keep;
        ui_test::Pixel edge;
    };
    const Case cases[] = {
        {true, {0, 0, 0, 255}},
        {false, {0, 255, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keep ? "aspect kept" : "filled");
        VideoPlayer* player = makePlayer(Size(128, 48), Vec2(100, 100));
        player->setKeepAspectRatioEnabled(c.keep);
        player->setFileName(fixtures() + "colours.mkv");
        ASSERT_TRUE(firstPicture(player));
        drawFrame();
        EXPECT_TRUE(near(pixel(164, 124), {0, 255, 0, 255})) << "middle";
        EXPECT_TRUE(near(pixel(104, 124), c.edge)) << "left edge";
        EXPECT_TRUE(near(pixel(224, 140), c.edge)) << "right edge";
        EXPECT_TRUE(near(pixel(90, 124), {0, 0, 0, 255})) << "outside the view";
        player->removeFromParent();
    }
}

TEST_F(VideoViewTest, TheViewShowsOnlyWhileTheWidgetIsVisibleInARunningScene)
{
    auto* offScene = VideoPlayer::create();
    offScene->setFileName(fixtures() + "colours.mkv");
    EXPECT_TRUE(viewHidden(offScene)) << "a widget outside the scene";
    offScene->setVisible(true);
    EXPECT_TRUE(viewHidden(offScene));

    VideoPlayer* player = makePlayer(Size(64, 48), Vec2(100, 100));
    player->setFileName(fixtures() + "colours.mkv");
    EXPECT_FALSE(viewHidden(player));
    player->setVisible(false);
    EXPECT_TRUE(viewHidden(player));
    player->setVisible(true);
    EXPECT_FALSE(viewHidden(player));

    // Leaving the scene pauses and hides; entering it again resumes and shows.
    ASSERT_TRUE(pumpUntil(
        [&] { return controller(player)->player()->itemSnapshot().status == AVPlayerItem::Status::ReadyToPlay; }));
    player->play();
    player->retain();
    player->removeFromParent();
    EXPECT_TRUE(viewHidden(player));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(controller(player)->player()->rate(), 0.0f);
    scene->addChild(player);
    player->release();
    EXPECT_FALSE(viewHidden(player));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(events, (std::vector<int>{0, 1, 0}));

    // Only a paused video resumes: a stopped one stays stopped.
    player->stop();
    player->retain();
    player->removeFromParent();
    scene->addChild(player);
    player->release();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(events, (std::vector<int>{0, 1, 0, 2}));
}

TEST_F(VideoViewTest, ControlsAndTouchesFollowTheStyleAndTheInputFlag)
{
    int glTouches = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) {
        ++glTouches;
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    VideoPlayer* player = makePlayer(Size(160, 90), Vec2(100, 100));
    player->setFileName(fixtures() + "colours.mkv");
    ASSERT_TRUE(firstPicture(player));
    AVPlaybackControlsView* bar = controller(player)->controlsView();
    // The view spans x 100 to 260 and y 130 to 220 in points from the top.
    const std::vector<UITouch> onBar = {{7, 180.0f, 212.0f}};
    EXPECT_TRUE(bar->isHidden()) << "a new widget shows no controls";
    eaglview->touchesBegan(onBar);
    eaglview->touchesEnded(onBar);
    EXPECT_EQ(glTouches, 1) << "and lets touches through to the GL view";

    player->setStyle(VideoPlayer::StyleType::DEFAULT);
    drawFrame();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->getFrame(), Rect(100, 220 - AVPlaybackControlsView::kHeight, 160, AVPlaybackControlsView::kHeight));
    // The bar shades the bottom of the picture.
    const ui_test::Pixel shaded = pixel(250, 105);
    EXPECT_LT(shaded[1], 200);
    EXPECT_TRUE(near(pixel(250, 180), {0, 255, 0, 255}));
    eaglview->touchesBegan(onBar);
    eaglview->touchesEnded(onBar);
    EXPECT_EQ(glTouches, 2) << "without user input the bar takes no touches";

    player->setUserInputEnabled(true);
    eaglview->touchesBegan(onBar);
    eaglview->touchesEnded(onBar);
    EXPECT_EQ(glTouches, 2);
    EXPECT_EQ(controller(player)->player()->rate(), 1.0f) << "a tap on the bar plays";
    eaglview->touchesBegan(onBar);
    eaglview->touchesEnded(onBar);
    EXPECT_EQ(controller(player)->player()->rate(), 0.0f) << "and another pauses";
    EXPECT_TRUE(events.empty()) << "the platform's controls raise no widget event";

    // A touch on the picture above the bar is the view's too.
    const std::vector<UITouch> onPicture = {{8, 180.0f, 150.0f}};
    eaglview->touchesBegan(onPicture);
    eaglview->touchesEnded(onPicture);
    EXPECT_EQ(glTouches, 2);
    dispatcher->removeEventListener(listener);
}

} // namespace
