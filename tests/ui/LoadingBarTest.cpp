// Loading bars: the cropped picture from the left and, mirrored, from the
// right, nine-slice lengths, the percent before an image, clamping, refused
// directions, the progress actions and clones.

#include <cmath>
#include <limits>

#include "ImageWidgetTestSupport.h"
#include "effects/ActionProgress.h"
#include "ui/LoadingBar.h"
#include "ui/Scale9Sprite.h"

namespace ui_test {
namespace {

using ui::LoadingBar;
using ui::Scale9Sprite;

// A bar centred on the view spans x 140 .. 340; this is the view x of bar x.
int atBar(int x) { return 140 + x; }

// Bar tests use a 200 × 20 image with three colour bands, so the cropped length and mirroring show
// up as pixel colours along the bar's middle row.
class LoadingBarTest : public ImageWidgetTest
{
protected:
    void SetUp() override
    {
        ImageWidgetTest::SetUp();
        // 200 x 20: blue up to x 50, red to 100, green beyond.
        writePng("bar.png", 200, 20, [](int x, int) { return x < 50 ? kBlue : x < 100 ? kRed : kGreen; });
    }

    // The virtual renderer is read as a `Scale9Sprite` to inspect its texture rect, flip, anchor
    // and insets.
    Scale9Sprite* rendererOf(LoadingBar* bar) { return static_cast<Scale9Sprite*>(bar->getVirtualRenderer()); }

    // Draws the scene and compares pixels along the bar's middle row.
    void expectRow(const std::vector<std::pair<int, Pixel>>& probes, const std::string& label)
    {
        renderScene();
        for (const auto& [x, expected] : probes)
        {
            // Row 160 is the middle row of the bar in the view.
            const Pixel got = pixel(atBar(x), 160);
            EXPECT_TRUE(near(got, expected)) << label << ", bar x " << x << ": got " << describe(got);
        }
    }
};

TEST_F(LoadingBarTest, CroppedFromTheLeftAndMirroredFromTheRight)
{
    LoadingBar* bar = stage(LoadingBar::create("bar.png", 50));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getDescription(), "LoadingBar");
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));
    EXPECT_EQ(bar->getVirtualRendererSize(), Size(200, 20));
    // 50 % of the 200-wide image crops its texture rect to 100.
    EXPECT_EQ(rendererOf(bar)->getTextureRect().size.width, 100);
    // Probes sit two points from each band or crop edge, so exact boundary pixels are never
    // tested.
    expectRow({{25, kBlue}, {75, kRed}, {98, kRed}, {102, kBlack}, {150, kBlack}}, "left, 50 %");

    const int marks = director->_dirtyDraw;
    bar->setPercent(50);
    // Setting the current percent again adds no dirty-draw mark.
    EXPECT_EQ(director->_dirtyDraw, marks) << "the same percent changes nothing";

    bar->setDirection(LoadingBar::Direction::RIGHT);
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::RIGHT);
    EXPECT_TRUE(rendererOf(bar)->isFlippedX());
    EXPECT_EQ(rendererOf(bar)->getAnchorPoint(), Vec2(1.0f, 0.5f));
    // Mirrored with its anchor on the right end, the cropped image x 0–100 is drawn on bar x 200
    // down to 100. Bar x 125 shows image x 75 (red), and 175 shows image x 25 (blue).
    expectRow({{50, kBlack}, {98, kBlack}, {125, kRed}, {175, kBlue}, {198, kBlue}}, "right, 50 %");
    bar->setPercent(25);
    // At 25 % only image x 0–50 (blue) is drawn, on bar x 150–200.
    expectRow({{125, kBlack}, {148, kBlack}, {152, kBlue}, {198, kBlue}}, "right, 25 %");

    bar->setDirection(LoadingBar::Direction::LEFT);
    EXPECT_FALSE(rendererOf(bar)->isFlippedX());
    expectRow({{25, kBlue}, {48, kBlue}, {52, kBlack}}, "left again, 25 %");
}

TEST_F(LoadingBarTest, NineSliceResizesToThePercentOfTheLength)
{
    LoadingBar* bar = stage(LoadingBar::create("bar.png", 100));
    bar->setScale9Enabled(true);
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    bar->setContentSize(Size(300, 20));
    bar->setPercent(30);
    renderScene();
    // With nine-slice the renderer is stretched instead of cropped: 30 % of the 300 length is 90.
    EXPECT_EQ(rendererOf(bar)->getContentSize(), Size(90, 20));
    bar->setPercent(100);
    EXPECT_EQ(rendererOf(bar)->getContentSize(), Size(300, 20));

    // Insets are kept against the image and applied with nine-slice; the
    // whole image comes back before it is sliced.
    bar->setCapInsets(Rect(0, 0, 250, 5));
    // An inset wider than the 200-wide image comes back as (100, 0, 1, 5), both on the bar and on
    // its renderer.
    EXPECT_EQ(bar->getCapInsets(), Rect(100, 0, 1, 5));
    EXPECT_EQ(rendererOf(bar)->getCapInsets(), Rect(100, 0, 1, 5));
    EXPECT_EQ(rendererOf(bar)->getTextureRect().size.width, 200);
    bar->setPercent(50);
    renderScene();
    EXPECT_EQ(rendererOf(bar)->getContentSize(), Size(150, 20)) << "the next visit sizes it to the percent";

    bar->ignoreContentAdaptWithSize(true);
    // While nine-slice is on, asking to ignore content adapting has no effect; turning nine-slice
    // off brings it back.
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    bar->setScale9Enabled(false);
    EXPECT_TRUE(bar->isIgnoreContentAdaptWithSize());
    renderScene();
    // Back to the image's own size, and the 50 % percent crops the texture rect to 100 again.
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));
    EXPECT_EQ(rendererOf(bar)->getTextureRect().size.width, 100) << "cropped again";
}

TEST_F(LoadingBarTest, PercentStoredBeforeAnImageShowsOnceOneLoads)
{
    LoadingBar* bar = stage(LoadingBar::create());
    EXPECT_EQ(bar->getPercent(), 100) << "a new bar is full";
    const Rect empty = rendererOf(bar)->getTextureRect();
    bar->setPercent(30);
    EXPECT_EQ(bar->getPercent(), 30);
    EXPECT_EQ(rendererOf(bar)->getTextureRect(), empty) << "the empty renderer is left alone";
    bar->loadTexture("bar.png");
    // The stored 30 % is applied on load: 30 % of 200 is 60, so bar x 58 is in the red band and 62
    // is past the crop.
    EXPECT_FLOAT_EQ(rendererOf(bar)->getTextureRect().size.width, 60);
    expectRow({{25, kBlue}, {58, kRed}, {62, kBlack}}, "30 %");

    // An empty name keeps image, name and type.
    bar->loadTexture("");
    EXPECT_EQ(bar->getRenderFile().file, "bar.png");
    // The render-file type stays 0 after the empty name.
    EXPECT_EQ(bar->getRenderFile().type, 0);
    EXPECT_EQ(bar->getVirtualRendererSize(), Size(200, 20));
}

TEST_F(LoadingBarTest, PercentsAreClampedAndDirectionsChecked)
{
    LoadingBar* bar = LoadingBar::create("bar.png", 10);
    // Values above 100 and infinity become 100. Negatives and NaN become 0. In-range values are
    // kept as given.
    const std::vector<std::pair<float, float>> cases = {{120, 100},
                                                        {-1, 0},
                                                        {42.5f, 42.5f},
                                                        {std::numeric_limits<float>::quiet_NaN(), 0},
                                                        {std::numeric_limits<float>::infinity(), 100}};
    for (const auto& [given, expected] : cases)
    {
        bar->setPercent(given);
        EXPECT_EQ(bar->getPercent(), expected) << "given " << given;
        EXPECT_FALSE(std::isnan(rendererOf(bar)->getTextureRect().size.width));
    }

    bar->setDirection(LoadingBar::Direction::RIGHT);
    const std::string printed = captureLog([&] { bar->setDirection(static_cast<LoadingBar::Direction>(2)); });
    EXPECT_NE(printed.find("direction 2"), std::string::npos) << printed;
    // The invalid direction is logged and ignored, so the right direction and its right-end anchor
    // remain.
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::RIGHT);
    EXPECT_EQ(rendererOf(bar)->getAnchorPoint(), Vec2(1.0f, 0.5f));
}

TEST_F(LoadingBarTest, ProgressActionsDriveTheShownBar)
{
    LoadingBar* bar = stage(LoadingBar::create("bar.png", 0));
    // Progress from 0 to 40 over 0.1 seconds.
    bar->runAction(ProgressTo::create(0.1f, 40));
    stepActions(1, 0); // the first tick counts no time
    stepActions(1, 0.05f);
    // After 0.05 of 0.1 seconds the percent is halfway, 20, and the crop is 20 % of 200 = 40.
    EXPECT_NEAR(bar->getPercent(), 20, 0.01);
    EXPECT_NEAR(rendererOf(bar)->getTextureRect().size.width, 40, 0.01);
    stepActions(2, 0.05f);
    EXPECT_EQ(bar->getPercent(), 40);
    // At 40 % the crop ends at image x 80, so bar x 75 is red and 82 is empty.
    expectRow({{45, kBlue}, {75, kRed}, {82, kBlack}}, "after the action");
}

TEST_F(LoadingBarTest, ClonesKeepPercentDirectionAndSlices)
{
    LoadingBar* model = LoadingBar::create("bar.png", 50);
    model->setDirection(LoadingBar::Direction::RIGHT);
    model->setCapInsets(Rect(10, 2, 20, 4));

    auto* copy = dynamic_cast<LoadingBar*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPercent(), 50);
    EXPECT_EQ(copy->getDirection(), LoadingBar::Direction::RIGHT);
    EXPECT_EQ(copy->getCapInsets(), Rect(10, 2, 20, 4));
    EXPECT_EQ(copy->getRenderFile().file, "bar.png");
    EXPECT_EQ(copy->getVirtualRendererSize(), Size(200, 20));
    stage(copy);
    // The copy also draws mirrored at 50 %, as the right direction did on the model.
    expectRow({{50, kBlack}, {125, kRed}, {175, kBlue}}, "copy, right, 50 %");

    // The copy's own percent still crops its image as a whole image.
    copy->setPercent(100);
    // At 100 % the full image is mirrored: bar x 25 shows image x 175 (green), and bar x 175 shows
    // image x 25 (blue).
    expectRow({{25, kGreen}, {125, kRed}, {175, kBlue}}, "copy, right, 100 %");
}

} // namespace
} // namespace ui_test
