// The font auto scale-down: with a design resolution of twice the frame,
// large even outline-font sizes are rasterised at half size and the node is
// drawn twice as large, while the caller keeps seeing its own sizes.
#include <string>

#include "LabelTestSupport.h"

using namespace tessera;
using namespace label_test;

namespace {

struct LabelScaleTest : LabelGLTest
{
    // Design resolution twice the frame: the design scale is 1/2.
    void halfDesign(bool autoScaleDown = true)
    {
        director->setFontAutoScaleDownEnabled(autoScaleDown);
        s_view->setDesignResolutionSize(kViewWidth * 2, kViewHeight * 2, ResolutionPolicy::SHOW_ALL);
    }

    static float nodeScale(Label* label) { return label->Node::getScaleX(); }

    // Lit rows and columns of what the view shows.
    static Size litExtent()
    {
        int rows = 0, columns = 0;
        for (int y = 0; y < kViewHeight; ++y)
            rows += litInRow(y, 0, kViewWidth) > 0 ? 1 : 0;
        for (int x = 0; x < kViewWidth; ++x)
            columns += litIn(x, 0, x + 1, kViewHeight) > 0 ? 1 : 0;
        return Size(static_cast<float>(columns), static_cast<float>(rows));
    }
};

} // namespace

TEST_F(LabelScaleTest, LargeEvenSizesAreRasterisedAtHalfUnderAHalfDesignScale)
{
    const std::string font = boxFont();
    const struct
    {
        float requested;
        bool autoScaleDown;
        bool half;
        float raster;
        float factor;
    } cases[] = {
        {40, true, true, 20, 2}, {32, true, true, 16, 2},  {41, true, true, 41, 1},
        {30, true, true, 30, 1}, {40, false, true, 40, 1}, {40, true, false, 40, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        if (c.half)
            halfDesign(c.autoScaleDown);
        else
            s_view->setDesignResolutionSize(kViewWidth, kViewHeight, ResolutionPolicy::SHOW_ALL);
        director->setFontAutoScaleDownEnabled(c.autoScaleDown);

        ProbeLabel* label = ProbeLabel::create();
        label->setScale(1.5f);
        ASSERT_TRUE(label->setTTFConfig(TTFConfig(font, c.requested)));
        EXPECT_EQ(label->rasterSize(), c.raster);
        EXPECT_EQ(label->getAutoScaleDown(), c.factor);
        EXPECT_EQ(label->getTTFConfig().requestedFontSize, c.requested);
        EXPECT_EQ(label->getRenderingFontSize(), c.requested);
        EXPECT_EQ(label->getScale(), 1.5f) << "the caller's scale is kept";
        EXPECT_EQ(nodeScale(label), 1.5f * c.factor);

        // The stored configuration (possibly halved) gives the same again.
        ASSERT_TRUE(label->setTTFConfig(label->getTTFConfig()));
        EXPECT_EQ(label->rasterSize(), c.raster);
        EXPECT_EQ(label->getAutoScaleDown(), c.factor);
    }
}

TEST_F(LabelScaleTest, CallerSizesAreStoredDividedByTheFactor)
{
    halfDesign();
    ProbeLabel* label = ProbeLabel::createWithTTF(boxFont(), 40, "AB");
    ASSERT_EQ(label->getAutoScaleDown(), 2.0f);

    label->setDimensions(300, 100);
    EXPECT_EQ(label->storedWidth(), 150.0f);
    EXPECT_EQ(label->storedHeight(), 50.0f);
    EXPECT_EQ(label->getDimensions(), Size(300, 100));
    EXPECT_EQ(label->getWidth(), 300.0f);
    EXPECT_EQ(label->getHeight(), 100.0f);
    EXPECT_EQ(label->getContentSize(), Size(300, 100));

    label->setAdditionalKerning(4);
    EXPECT_EQ(label->storedKerning(), 2.0f);
    EXPECT_EQ(label->getAdditionalKerning(), 4.0f);

    // Outline sizes are halved too, but never below one.
    label->enableOutline(Color4B::RED, 5);
    EXPECT_EQ(label->storedOutlineSize(), 2.0f);
    EXPECT_EQ(label->getOutlineSize(), 4.0f);
    ProbeLabel* thin = ProbeLabel::createWithTTF(boxFont(), 40, "AB");
    thin->enableOutline(Color4B::RED, 1);
    EXPECT_EQ(thin->storedOutlineSize(), 1.0f);
    EXPECT_EQ(thin->getOutlineSize(), 2.0f);
}

TEST_F(LabelScaleTest, SystemFontSettingReturnsTheFactorToOneKeepingTheLook)
{
    halfDesign();
    ProbeLabel* label = ProbeLabel::createWithTTF(boxFont(), 40, "AB");
    label->setScale(1.5f);
    label->setDimensions(300, 100);
    ASSERT_EQ(nodeScale(label), 3.0f);

    label->setSystemFontName("DejaVu Sans");
    EXPECT_EQ(label->getAutoScaleDown(), 1.0f);
    EXPECT_EQ(label->getScale(), 1.5f);
    EXPECT_EQ(nodeScale(label), 1.5f);
    // The box the caller gave stays the same size.
    EXPECT_EQ(label->getWidth(), 300.0f);
    EXPECT_EQ(label->storedWidth(), 300.0f);
}

TEST_F(LabelScaleTest, ScaledDownTextLooksLikeTextAtFullSize)
{
    halfDesign(false);
    Label* full = Label::createWithTTF("WW", boxFont(), 40);
    full->setAnchorPoint(Vec2::ZERO);
    full->setPosition(20, 20);
    render(full);
    const Size fullExtent = litExtent();

    director->setFontAutoScaleDownEnabled(true);
    Label* half = Label::createWithTTF("WW", boxFont("boxes2.ttf"), 40);
    ASSERT_EQ(half->getAutoScaleDown(), 2.0f);
    half->setAnchorPoint(Vec2::ZERO);
    half->setPosition(20, 20);
    render(half);
    const Size halfExtent = litExtent();

    // "WW" at 40 px is 2 x 25 design pixels wide, 12.5 each on screen.
    EXPECT_NEAR(fullExtent.width, 26.0f, 2.0f);
    EXPECT_NEAR(halfExtent.width, fullExtent.width, 2.0f);
    EXPECT_NEAR(halfExtent.height, fullExtent.height, 2.0f);
    EXPECT_EQ(half->getContentSize(), full->getContentSize());
}

TEST_F(LabelScaleTest, ShrinkWorksInTheCallersSizesUnderTheFactor)
{
    halfDesign();
    ProbeLabel* label = ProbeLabel::createWithTTF(boxFont(), 40, "ABW");
    ASSERT_EQ(label->getAutoScaleDown(), 2.0f);
    // One line of 40 does not fit a box 30 high.
    label->setDimensions(50, 30);
    label->setOverflow(Label::Overflow::SHRINK);
    label->setAnchorPoint(Vec2::ZERO);
    label->getContentSize();

    const float shrunk = label->getRenderingFontSize();
    EXPECT_LE(shrunk, 30.0f);
    EXPECT_GT(shrunk, 20.0f);
    EXPECT_EQ(label->getAutoScaleDown(), 2.0f);
    EXPECT_EQ(label->rasterSize(), shrunk / 2.0f) << "rasterised at half the shrunk size";
    EXPECT_EQ(label->getStringNumLines(), 1);

    // On screen (half of design) the text is no taller than 15 pixels.
    render(label);
    EXPECT_GT(litExtent().height, 5.0f);
    EXPECT_LE(litExtent().height, 15.0f);

    // After a purge the label fetches its font again at the shrunk size; the
    // box keeps its size whatever factor that size gets.
    FontAtlasCache::purgeCachedData();
    label->getContentSize();
    EXPECT_LE(label->getRenderingFontSize(), shrunk);
    EXPECT_EQ(label->rasterSize() * label->getAutoScaleDown(), label->getRenderingFontSize());
    EXPECT_EQ(label->getWidth(), 50.0f);
    EXPECT_EQ(label->getHeight(), 30.0f);
    render(label);
    EXPECT_GT(litExtent().height, 5.0f);
    EXPECT_LE(litExtent().height, 15.0f);
}
