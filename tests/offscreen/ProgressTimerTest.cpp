/*
 * Builds ProgressTimers over quadrant-coloured textures and checks, for radial and bar types, both
 * the vertex data the timer computes and the pixels it draws into the offscreen target. Each timer
 * is placed so its quad starts at the screen origin, letting a texel's colour be read at the
 * matching screen pixel. Strings of '#' and '.' compare the spans shown in a screen row against
 * the spans expected. Further tests cover percentage clamping, when vertices are rebuilt or
 * dropped, sprite replacement, colour forwarding and rotated sprite frames.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "OffscreenTestSupport.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"

using namespace tessera;
using namespace offscreen_test;

namespace {

struct ProgressTimerTest : OffscreenTest
{
    void SetUp() override
    {
        OffscreenTest::SetUp();
        // Quadrant images make the colour at a spot tell which part of the sprite was drawn; the
        // 40 × 20 one serves the bar tests.
        square = makeTexture(32, 32, [](int x, int y) { return quadrant(x, y, 32, 32); });
        wide = makeTexture(40, 20, [](int x, int y) { return quadrant(x, y, 40, 20); });
    }
    void TearDown() override
    {
        // Both textures came from makeTexture, which leaves their release to the caller.
        square->release();
        wide->release();
        OffscreenTest::TearDown();
    }

    // A timer over the sprite placed with its quad at the screen's origin.
    static ProgressTimer* timerOf(Texture2D* texture)
    {
        // With the timer's anchor at its centre, placing it at half its size puts the quad's
        // lower-left corner at (0, 0), so screen pixels line up with texels.
        ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(texture));
        const Size& size = timer->getContentSize();
        timer->setPosition(size.width / 2, size.height / 2);
        return timer;
    }

    // '#' where the screen pixel is not black, over x in [0, width).
    static std::string shownRow(int y, int width)
    {
        // Any colour other than pure black counts as shown.
        std::string row;
        for (int x = 0; x < width; ++x)
            row += pixel(x, y) != kBlack ? '#' : '.';
        return row;
    }

    // '#' over each [from, to) span.
    static std::string bands(const std::vector<std::pair<int, int>>& spans, int width)
    {
        // Starts all '.' and marks each half-open span, so an empty list gives a row with nothing
        // shown.
        std::string row(static_cast<size_t>(width), '.');
        for (const auto& [from, to] : spans)
            for (int x = from; x < to; ++x)
                row[static_cast<size_t>(x)] = '#';
        return row;
    }

    Texture2D* square = nullptr;
    Texture2D* wide = nullptr;
};

} // namespace

TEST_F(ProgressTimerTest, RadialSweepsByVertexCountAndPixels)
{
    // Alpha points of the vertices; quadrant centres top-left, top-right,
    // bottom-left, bottom-right of the 32 x 32 quadrant image.
    struct Case
    {
        const char* label;
        float percentage;
        bool reversed;
        std::vector<Vec2> vertices;
        Pixel tl, tr, bl, br;
    };
    const Vec2 mid(0.5f, 0.5f), top(0.5f, 1);
    // Vertices are alpha points scaled by 32. 25 % sweeps clockwise from the top centre through
    // (1, 1) to the right middle, covering only the green quadrant, while reversed goes
    // anticlockwise to the red one. 0 % leaves mid, top, top, a fan with no area.
    const Case cases[] = {
        {"0 %", 0, false, {mid, top, top}, kBlack, kBlack, kBlack, kBlack},
        {"25 %", 25, false, {mid, top, Vec2(1, 1), Vec2(1, 0.5f)}, kBlack, kGreen, kBlack, kBlack},
        {"50 %", 50, false, {mid, top, Vec2(1, 1), Vec2(1, 0), Vec2(0.5f, 0)}, kBlack, kGreen, kBlack, kWhite},
        {"75 %",
         75,
         false,
         {mid, top, Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 0.5f)},
         kBlack,
         kGreen,
         kBlue,
         kWhite},
        {"100 %",
         100,
         false,
         {mid, top, Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1), top},
         kRed,
         kGreen,
         kBlue,
         kWhite},
        {"reversed 25 %", 25, true, {mid, top, Vec2(0, 1), Vec2(0, 0.5f)}, kRed, kBlack, kBlack, kBlack},
        {"reversed 50 %", 50, true, {mid, top, Vec2(0, 1), Vec2(0, 0), Vec2(0.5f, 0)}, kRed, kBlack, kBlue, kBlack},
    };
    for (const Case& c : cases)
    {
        clearTarget();
        ProgressTimer* timer = timerOf(square);
        EXPECT_EQ(timer->getType(), ProgressTimer::Type::RADIAL);
        timer->setReverseDirection(c.reversed);
        // 0 is the starting value: a change is what builds the vertices.
        timer->setPercentage(c.percentage == 0 ? 1 : 0);
        timer->setPercentage(c.percentage);
        // Every vertex is drawn, and the count grows by one per corner the sweep passes: 3, 4, 5,
        // 6, 7 from 0 % to 100 %.
        ASSERT_EQ(timer->getVertexCount(), static_cast<int>(c.vertices.size())) << c.label;
        const V2F_C4B_T2F* v = timer->getVertexData();
        for (size_t i = 0; i < c.vertices.size(); ++i)
        {
            EXPECT_NEAR(v[i].vertices.x, c.vertices[i].x * 32, 1e-3) << c.label << " vertex " << i;
            EXPECT_NEAR(v[i].vertices.y, c.vertices[i].y * 32, 1e-3) << c.label << " vertex " << i;
        }

        renderer()->clearDrawStats();
        frame(timer);
        EXPECT_EQ(renderer()->getDrawnBatches(), 1u) << c.label;
        EXPECT_EQ(renderer()->getDrawnVertices(), c.vertices.size()) << c.label;
        // Screen (8, 24) falls in the top-left quadrant because the screen's origin is bottom left
        // while the image rows run top first.
        EXPECT_EQ(pixel(8, 24), c.tl) << c.label << " top left";
        EXPECT_EQ(pixel(24, 24), c.tr) << c.label << " top right";
        EXPECT_EQ(pixel(8, 8), c.bl) << c.label << " bottom left";
        EXPECT_EQ(pixel(24, 8), c.br) << c.label << " bottom right";
    }
}

TEST_F(ProgressTimerTest, BarsByVertexCountAndPixels)
{
    using Spans = std::vector<std::pair<int, int>>;
    struct Row
    {
        int y;
        Spans shown; // spans of x shown in the screen row (0 .. 40)
    };
    struct Case
    {
        const char* label;
        Vec2 midpoint;
        Vec2 rate;
        float percentage;
        bool reversed;
        std::vector<Row> rows;
    };
    // Rows are screen rows of the 40 × 20 quad. 30 % from the left is 0.3 × 40 = 12 columns. At
    // the middle on both axes, 50 % leaves a 20 × 10 window, x 10 to 30 and y 5 to 15, so row 2 is
    // empty. 25 % upwards is 5 rows, so row 2 is full and row 7 empty.
    const Case cases[] = {
        {"from the left", Vec2(0, 0.5f), Vec2(1, 0), 30, false, {{3, {{0, 12}}}, {16, {{0, 12}}}}},
        {"from the right", Vec2(1, 0.5f), Vec2(1, 0), 30, false, {{3, {{28, 40}}}, {16, {{28, 40}}}}},
        {"reversed, all but the left window", Vec2(0, 0.5f), Vec2(1, 0), 30, true, {{3, {{12, 40}}}, {16, {{12, 40}}}}},
        {"from the middle on both axes", Vec2(0.5f, 0.5f), Vec2(1, 1), 50, false, {{2, {}}, {7, {{10, 30}}}}},
        {"upwards from the bottom", Vec2(0.5f, 0), Vec2(0, 1), 25, false, {{2, {{0, 40}}}, {7, {}}}},
        {"reversed in the middle",
         Vec2(0.5f, 0.5f),
         Vec2(1, 0),
         50,
         true,
         {{2, {{0, 10}, {30, 40}}}, {16, {{0, 10}, {30, 40}}}}},
    };
    for (const Case& c : cases)
    {
        clearTarget();
        ProgressTimer* timer = timerOf(wide);
        timer->setType(ProgressTimer::Type::BAR);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setReverseDirection(c.reversed);
        timer->setPercentage(c.percentage);
        // A reversed bar shows the quad minus the window, as 8 vertices drawn in 2 batches;
        // otherwise the window is one 4-vertex quad.
        EXPECT_EQ(timer->getVertexCount(), c.reversed ? 8 : 4) << c.label;

        renderer()->clearDrawStats();
        frame(timer);
        EXPECT_EQ(renderer()->getDrawnBatches(), c.reversed ? 2u : 1u) << c.label;
        EXPECT_EQ(renderer()->getDrawnVertices(), c.reversed ? 8u : 4u) << c.label;
        for (const Row& row : c.rows)
            EXPECT_EQ(shownRow(row.y, 40), bands(row.shown, 40)) << c.label << " row " << row.y;
    }
}

TEST_F(ProgressTimerTest, PercentageTypeAndDirectionChanges)
{
    ProgressTimer* timer = timerOf(square);
    Director* director = Director::getInstance();
    EXPECT_EQ(timer->getPercentage(), 0.0f);
    EXPECT_EQ(timer->getVertexData(), nullptr) << "nothing until the first change";
    EXPECT_EQ(timer->getMidpoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(timer->getBarChangeRate(), Vec2(1, 1));
    EXPECT_EQ(timer->getAnchorPoint(), Vec2(0.5f, 0.5f));

    // The percentage is clamped to [0, 100] on the way in.
    timer->setPercentage(150);
    EXPECT_EQ(timer->getPercentage(), 100.0f);
    timer->setPercentage(-5);
    EXPECT_EQ(timer->getPercentage(), 0.0f);
    timer->setPercentage(30);
    timer->setPercentage(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(timer->getPercentage(), 0.0f) << "not a number counts as 0";

    // The same value again neither rebuilds nor marks the frame.
    timer->setPercentage(40);
    const V2F_C4B_T2F* vertices = timer->getVertexData();
    // An unchanged value leaves both the director's _dirtyDraw counter and the vertex buffer as
    // they were, while 41 moves the counter on.
    const int marks = director->_dirtyDraw;
    timer->setPercentage(40);
    EXPECT_EQ(director->_dirtyDraw, marks);
    EXPECT_EQ(timer->getVertexData(), vertices);
    timer->setPercentage(41);
    EXPECT_GT(director->_dirtyDraw, marks);

    // A new type or direction drops the vertices until the next change.
    for (int step = 0; step < 2; ++step)
    {
        // Step 0 changes the type and step 1 the direction. Either leaves no vertices, so the
        // frame draws no batch until the percentage moves by one.
        if (step == 0)
            timer->setType(ProgressTimer::Type::BAR);
        else
            timer->setReverseDirection(true);
        EXPECT_EQ(timer->getVertexData(), nullptr) << step;
        renderer()->clearDrawStats();
        frame(timer);
        EXPECT_EQ(renderer()->getDrawnBatches(), 0u) << step << ": nothing drawn";
        timer->setPercentage(timer->getPercentage() + 1);
        EXPECT_NE(timer->getVertexData(), nullptr) << step;
    }

    // The midpoint is kept inside the unit square.
    timer->setMidpoint(Vec2(-1, 2));
    // Each coordinate is clamped on its own: -1 to 0 and 2 to 1.
    EXPECT_EQ(timer->getMidpoint(), Vec2(0, 1));
}

TEST_F(ProgressTimerTest, SpriteColourAndOpacity)
{
    ProgressTimer* timer = timerOf(square);
    Sprite* first = timer->getSprite();
    // 50 % radial gives the 5-vertex fan from the radial test.
    timer->setPercentage(50);

    // A null sprite is refused; the timer keeps drawing its own.
    const std::string log = captureLog([&] { timer->setSprite(nullptr); });
    EXPECT_NE(log.find("ProgressTimer::setSprite : a progress timer needs a sprite"), std::string::npos) << log;
    EXPECT_EQ(timer->getSprite(), first);
    EXPECT_EQ(timer->getVertexCount(), 5);

    // Another sprite gives its size and rebuilds at once.
    Sprite* other = Sprite::createWithTexture(wide);
    timer->setSprite(other);
    EXPECT_EQ(timer->getSprite(), other);
    EXPECT_EQ(timer->getContentSize().width, 40);
    ASSERT_EQ(timer->getVertexCount(), 5);
    // Vertex 3 of the 50 % fan is alpha point (1, 0), scaled by the new width to 40.
    EXPECT_FLOAT_EQ(timer->getVertexData()[3].vertices.x, 40) << "the new quad's right edge";

    timer->setColor(Color3B(255, 0, 0));
    timer->setOpacity(128);
    EXPECT_EQ(other->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(other->getOpacity(), 128);
    EXPECT_EQ(timer->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(timer->getOpacity(), 128);
    // Colour and opacity are passed on to the sprite, and each fan vertex copies the colour of the
    // sprite quad's top-left corner, alpha 128 included.
    const Color4B quadColour = other->getQuad().tl.colors;
    for (int i = 0; i < timer->getVertexCount(); ++i)
        EXPECT_EQ(timer->getVertexData()[i].colors, quadColour) << i;
    EXPECT_EQ(quadColour.a, 128);

    // A timer made without a sprite draws nothing and takes changes quietly.
    ProgressTimer* empty = nullptr;
    // Its log output is captured and dropped; the timer must still be created.
    captureLog([&] { empty = ProgressTimer::create(nullptr); });
    ASSERT_NE(empty, nullptr);
    empty->setPercentage(50);
    empty->setColor(Color3B(1, 2, 3));
    EXPECT_EQ(empty->getVertexData(), nullptr);
    renderer()->clearDrawStats();
    frame(empty);
    EXPECT_EQ(renderer()->getDrawnBatches(), 0u);
}

TEST_F(ProgressTimerTest, RotatedFramesShowTheSameImageAsTheirSprite)
{
    // A 16 x 32 frame stored turned in the 32 x 16 texels at the texture's origin.
    Texture2D* texture = makeTexture(32, 16, [](int x, int y) { return quadrant(x, y, 32, 16); });
    // Samples every third pixel over the 16 × 32 area a node covers when centred at (8, 16).
    auto screenOf = [](Node* node) {
        clearTarget();
        frame(node);
        std::vector<Pixel> pixels;
        for (int y = 0; y < 32; y += 3)
            for (int x = 0; x < 16; x += 3)
                pixels.push_back(pixel(x, y));
        return pixels;
    };
    // true marks the 16 × 32 rect as stored rotated in the texture.
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 16, 32), true);
    sprite->setPosition(8, 16);
    const std::vector<Pixel> expected = screenOf(sprite);

    for (ProgressTimer::Type type : {ProgressTimer::Type::BAR, ProgressTimer::Type::RADIAL})
    {
        ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(texture, Rect(0, 0, 16, 32), true));
        timer->setPosition(8, 16);
        timer->setType(type);
        // At 100 % both types cover the whole frame, so their sampled pixels must equal the plain
        // sprite's exactly.
        timer->setPercentage(100);
        EXPECT_EQ(screenOf(timer), expected) << "type " << static_cast<int>(type);
    }
    texture->release();
}
