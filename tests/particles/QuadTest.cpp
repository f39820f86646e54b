// Particles as quads: texture coordinates, colours, corners, capacity changes,
// and what drawing queues and marks.
#include "ParticleTestSupport.h"

#include "core/VertexTypes.h"
#include "scene/Node.h"
#include "scene/SpriteFrame.h"

namespace particle_test {
namespace {

using QuadTest = ParticleTest;

// Checks how a quad particle system fills its vertex quads: texture coordinates from a texture or
// a sub-rectangle, blend choice from the texture's alpha, colour conversion to bytes, corner
// rotation, capacity changes, and whether a draw is queued. Most cases make a QuadProbe, place
// particles directly with placeParticle, then call updateParticleQuads or visit and read the quads
// or the renderer. The QuadTest fixture supplies solidTexture, captureLog and renderer, and the
// on-screen case depends on the GL context it sets up. expectTex compares one corner's u and v and
// labels a failure with the corner name.
void expectTex(const Tex2F& t, float u, float v, const char* corner)
{
    EXPECT_FLOAT_EQ(t.u, u) << corner;
    EXPECT_FLOAT_EQ(t.v, v) << corner;
}

TEST_F(QuadTest, TextureCoordinatesOfARectangleReachEveryQuad)
{
    Texture2D* texture = solidTexture(256, 128);
    QuadProbe* p = QuadProbe::make(5);
    // A 32x32 rectangle at x 64 in a 256x128 texture gives u from 64/256 = 0.25 to 96/256 = 0.375,
    // and v from 0 to 32/128 = 0.25.
    p->setTextureWithRect(texture, Rect(64, 0, 32, 32));
    for (int i = 0; i < 5; ++i)
    {
        const V3F_C4B_T2F_Quad& q = p->getQuads()[i];
        SCOPED_TRACE("quad " + std::to_string(i));
        expectTex(q.tl.texCoords, 0.25f, 0.0f, "top-left");
        expectTex(q.bl.texCoords, 0.25f, 0.25f, "bottom-left");
        expectTex(q.tr.texCoords, 0.375f, 0.0f, "top-right");
        expectTex(q.br.texCoords, 0.375f, 0.25f, "bottom-right");
    }
    // Setting a texture without a rectangle covers the whole texture, so the corners go back to 0
    // and 1.
    p->setTexture(solidTexture(8, 8));
    expectTex(p->getQuads()[4].br.texCoords, 1.0f, 1.0f, "whole texture");
    expectTex(p->getQuads()[4].tl.texCoords, 0.0f, 0.0f, "whole texture");
}

TEST_F(QuadTest, ADisplayFrameGivesItsTextureAndRectangle)
{
    Texture2D* texture = solidTexture(256, 128);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(64, 0, 32, 32), false, Vec2(5, 5), Size(32, 32));
    QuadProbe* p = QuadProbe::make(2);
    p->setDisplayFrame(frame);
    EXPECT_EQ(p->getTexture(), texture);
    expectTex(p->getQuads()[1].tl.texCoords, 0.25f, 0.0f, "top-left (the offset is not used)");
    expectTex(p->getQuads()[1].br.texCoords, 0.375f, 0.25f, "bottom-right");
    const std::string log = captureLog([&] { p->setDisplayFrame(nullptr); });
    EXPECT_NE(log.find("setDisplayFrame"), std::string::npos);
}

TEST_F(QuadTest, TheSameTextureOnlyRecomputesCoordinates)
{
    Texture2D* texture = solidTexture(16, 16);
    QuadProbe* p = QuadProbe::make(2);
    p->setTexture(texture);
    // The blend was set from the texture's alpha. Re-setting the same texture with a new rectangle
    // must keep the manual override from the next call.
    EXPECT_EQ(p->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED) << "a straight-alpha texture decides the blend";
    p->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    p->setTextureWithRect(texture, Rect(0, 0, 8, 8));
    EXPECT_EQ(p->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED) << "not derived again";
    // An 8x8 rectangle in a 16x16 texture ends at 8/16 = 0.5 in both directions.
    expectTex(p->getQuads()[1].br.texCoords, 0.5f, 0.5f, "bottom-right");
}

TEST_F(QuadTest, BlendingFollowsTheTexture)
{
    Texture2D* straight = solidTexture(4, 4);
    auto* premultiplied = new Texture2D();
    // Zeroed pixel data is enough; only the premultiplied flag passed to initWithData matters
    // here.
    const unsigned char pixels[16 * 4] = {};
    ASSERT_TRUE(
        premultiplied->initWithData(pixels, sizeof(pixels), Texture2D::PixelFormat::RGBA8888, 4, 4, Size(4, 4), true));
    premultiplied->autorelease();

    QuadProbe* p = QuadProbe::make(1);
    p->setTexture(premultiplied);
    EXPECT_EQ(p->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(p->isOpacityModifyRGB());
    p->setTexture(straight);
    // Switching to a straight-alpha texture resets opacity-modifies-RGB before choosing the blend,
    // so it does not carry over from the premultiplied one.
    EXPECT_FALSE(p->isOpacityModifyRGB()) << "a texture change clears the flag before deciding";

    p->setBlendAdditive(true);
    EXPECT_TRUE(p->isBlendAdditive());
    EXPECT_EQ(p->getBlendFunc(), BlendFunc::ADDITIVE);
    p->setBlendAdditive(false);
    EXPECT_EQ(p->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED) << "straight-alpha texture";
    p->setTexture(premultiplied);
    p->setBlendAdditive(false);
    EXPECT_EQ(p->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    // setTexture with a premultiplied texture turns the flag on, so it ends up false only if
    // setBlendAdditive(false) clears it.
    EXPECT_FALSE(p->isOpacityModifyRGB()) << "additive switching leaves the flag alone";
}

TEST_F(QuadTest, VertexColoursArePremultipliedOnlyWhenOpacityModifiesRGB)
{
    struct Case
    {
        bool modify;
        Color4B expected;
    };
    // With opacity modifying RGB, each channel is multiplied by alpha and truncated: 1*0.5*255 =
    // 127.5 gives 127 and 0.5*0.5*255 = 63.75 gives 63. Without it, 0.5*255 = 127.5 gives 127 for
    // green only. Alpha is 127 in both cases.
    for (const Case& c : {Case{true, Color4B(127, 63, 0, 127)}, Case{false, Color4B(255, 127, 0, 127)}})
    {
        QuadProbe* p = QuadProbe::make(1);
        p->setOpacityModifyRGB(c.modify);
        // The arguments appear to be index, x, y, size, rotation and colour. The same colour must
        // reach all four corners.
        p->placeParticle(0, 0, 0, 4, 0, Color4F(1, 0.5f, 0, 0.5f));
        p->updateParticleQuads();
        const V3F_C4B_T2F_Quad& q = p->getQuads()[0];
        for (const Color4B& got : {q.tl.colors, q.bl.colors, q.tr.colors, q.br.colors})
        {
            EXPECT_EQ(got.r, c.expected.r) << c.modify;
            EXPECT_EQ(got.g, c.expected.g) << c.modify;
            EXPECT_EQ(got.b, c.expected.b) << c.modify;
            EXPECT_EQ(got.a, c.expected.a) << c.modify;
        }
    }
}

TEST_F(QuadTest, ColoursOutOfRangeEndAtTheByteLimits)
{
    QuadProbe* p = QuadProbe::make(3);
    // Values past either end clamp to 0 or 255, and NaN also gives 0. In range, the value is
    // truncated, so 0.999*255 = 254.7 gives 254.
    p->placeParticle(0, 0, 0, 4, 0, Color4F(1e30f, -1e30f, std::nanf(""), 2));
    p->placeParticle(1, 0, 0, 4, 0, Color4F(-0.5f, 1.5f, 0.999f, -1));
    p->updateParticleQuads();
    const Color4B a = p->getQuads()[0].tl.colors;
    const Color4B b = p->getQuads()[1].tl.colors;
    EXPECT_EQ((std::vector<int>{a.r, a.g, a.b, a.a}), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ((std::vector<int>{b.r, b.g, b.b, b.a}), (std::vector<int>{0, 255, 254, 0}));
}

TEST_F(QuadTest, CornersRotateClockwiseAroundTheCentre)
{
    struct Case
    {
        float rotation;
        Vec2 centre;
        Vec2 bl, br, tr, tl;
    };
    // Each case places a size-10 square, half-width 5, at the centre and rotates it clockwise. At
    // 90 degrees the bottom-left corner (-5,-5) moves to (-5,5). At 180 degrees every corner swaps
    // with the opposite one.
    const Case cases[] = {
        {90, Vec2(0, 0), Vec2(-5, 5), Vec2(-5, -5), Vec2(5, -5), Vec2(5, 5)},
        {0, Vec2(10, 20), Vec2(5, 15), Vec2(15, 15), Vec2(15, 25), Vec2(5, 25)},
        {180, Vec2(0, 0), Vec2(5, 5), Vec2(-5, 5), Vec2(-5, -5), Vec2(5, -5)},
    };
    for (const Case& c : cases)
    {
        QuadProbe* p = QuadProbe::make(1);
        // In GROUPED mode the particle's position is used as given, so the corners are the centre
        // plus or minus 5.
        p->setPositionType(ParticleSystem::PositionType::GROUPED);
        p->placeParticle(0, c.centre.x, c.centre.y, 10, c.rotation, Color4F(1, 1, 1, 1));
        p->updateParticleQuads();
        const V3F_C4B_T2F_Quad& q = p->getQuads()[0];
        SCOPED_TRACE("rotation " + std::to_string(c.rotation));
        const std::pair<const V3F_C4B_T2F*, Vec2> corners[] = {
            {&q.bl, c.bl}, {&q.br, c.br}, {&q.tr, c.tr}, {&q.tl, c.tl}};
        for (const auto& [vertex, expected] : corners)
        {
            EXPECT_NEAR(vertex->vertices.x, expected.x, 1e-4f);
            EXPECT_NEAR(vertex->vertices.y, expected.y, 1e-4f);
        }
    }
}

TEST_F(QuadTest, LoweringTheTotalKeepsTheArraysAndRaisingItReallocates)
{
    QuadProbe* p = QuadProbe::make(10);
    p->setLife(4);
    p->addParticles(6);
    // Lowering the total reuses the arrays sized for 10. The emission rate is recomputed as total
    // / life = 5 / 4.
    p->setTotalParticles(5);
    EXPECT_EQ(p->getTotalParticles(), 5);
    EXPECT_EQ(p->getAllocatedParticles(), 10);
    EXPECT_FLOAT_EQ(p->getEmissionRate(), 5.0f / 4);
    p->update(0.0f);
    // Six particles were added before the change, yet none remain after an update, because the
    // change resets the system.
    EXPECT_EQ(p->getParticleCount(), 0) << "any change restarts the system";

    Texture2D* texture = solidTexture(32, 32);
    p->setTextureWithRect(texture, Rect(0, 0, 16, 32));
    p->setTotalParticles(40);
    EXPECT_EQ(p->getTotalParticles(), 40);
    EXPECT_EQ(p->getAllocatedParticles(), 40);
    EXPECT_EQ(p->getParticleData().getMaxCount(), 40);
    expectTex(p->getQuads()[39].br.texCoords, 1.0f, 1.0f, "coordinates are set again for the whole texture");
    // A huge rate with infinite duration fills every slot in one second, which shows all 40 newly
    // allocated particles can be used.
    p->setEmissionRate(1e6f);
    p->setDuration(ParticleSystem::DURATION_INFINITY);
    p->update(1.0f);
    EXPECT_EQ(p->getParticleCount(), 40);

    // A request beyond MAX_TOTAL_PARTICLES fails with a logged message and leaves both the total
    // and the arrays unchanged.
    const std::string log = captureLog([&] { p->setTotalParticles(ParticleSystem::MAX_TOTAL_PARTICLES + 1); });
    EXPECT_NE(log.find("Particle system: not enough memory"), std::string::npos);
    EXPECT_EQ(p->getTotalParticles(), 40) << "the system keeps its cap";
}

TEST_F(QuadTest, DrawingQueuesAndMarksTheFrameOnlyWhileParticlesLive)
{
    Director* director = Director::getInstance();
    QuadProbe* p = QuadProbe::make(4);
    p->setTexture(solidTexture(4, 4));

    // The first visit settles the transform, which marks the frame by itself.
    p->visit(renderer(), Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
    renderer()->render();
    renderer()->clearDrawStats();
    // _dirtyDraw is a Director counter. Each visit that queues particles is expected to add
    // exactly one.
    int marks = director->_dirtyDraw;
    p->visit(renderer(), Mat4::IDENTITY, 0);
    renderer()->render();
    EXPECT_EQ(director->_dirtyDraw, marks) << "no live particle, no mark";
    EXPECT_EQ(renderer()->getDrawnBatches(), 0u) << "and no command";

    p->placeParticle(0, 0, 0, 4, 0, Color4F(1, 1, 1, 1));
    for (int frame = 0; frame < 3; ++frame)
    {
        marks = director->_dirtyDraw;
        p->visit(renderer(), Mat4::IDENTITY, 0);
        EXPECT_EQ(director->_dirtyDraw, marks + 1) << "frame " << frame;
        renderer()->render();
    }
    EXPECT_GT(renderer()->getDrawnBatches(), 0u);

    // Setting the remaining life to zero makes the next update remove the only particle, so the
    // following visit has nothing to draw.
    p->data().timeToLive[0] = 0;
    p->update(0.0f);
    marks = director->_dirtyDraw;
    p->visit(renderer(), Mat4::IDENTITY, 0);
    renderer()->render();
    EXPECT_EQ(director->_dirtyDraw, marks) << "the last particle died";
}

TEST_F(QuadTest, ParticlesAppearOnScreen)
{
    QuadProbe* p = QuadProbe::make(2);
    p->setTexture(solidTexture(4, 4));
    // With blending disabled the texture colour is written as is, so the read-back pixels equal
    // the particle colours exactly.
    p->setBlendFunc(BlendFunc::DISABLE);
    p->setPositionType(ParticleSystem::PositionType::GROUPED);
    p->setPosition(Vec2(400, 300));
    // The red 40-point square turned 45 degrees is a diamond with half-diagonal 20*sqrt(2), about
    // 28.3. Point (18,18) from its centre has |x|+|y| = 36, which is outside it.
    p->placeParticle(0, 0, 0, 40, 45, Color4F(1, 0, 0, 1));
    // The green 20-point square at x 200 covers screen x 590 to 610, so 612 must stay black.
    p->placeParticle(1, 200, 0, 20, 0, Color4F(0, 1, 0, 1));
    p->updateParticleQuads();

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    p->visit(renderer(), Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW),
             Node::VISIT_TRANSFORM_DIRTY);
    renderer()->render();
    auto pixel = [](int x, int y) {
        unsigned char rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return std::vector<int>{rgba[0], rgba[1], rgba[2]};
    };
    EXPECT_EQ(pixel(400, 300), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(400, 326), (std::vector<int>{255, 0, 0})) << "a square turned 45 degrees reaches 28 up";
    EXPECT_EQ(pixel(418, 318), (std::vector<int>{0, 0, 0})) << "but not its unturned corner";
    EXPECT_EQ(pixel(600, 300), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(pixel(612, 300), (std::vector<int>{0, 0, 0}));
}

TEST_F(QuadTest, Description)
{
    QuadProbe* p = QuadProbe::make(7);
    p->setTag(3);
    EXPECT_EQ(p->getDescription(), "<ParticleSystemQuad | Tag = 3, Total Particles = 7>");
}

TEST_F(QuadTest, FactoriesMakeTheDefaultSystem)
{
    ParticleSystemQuad* p = ParticleSystemQuad::create();
    ASSERT_NE(p, nullptr);
    // create() uses a default of 150 particles. A negative count makes no system, while zero gives
    // one that can never emit.
    EXPECT_EQ(p->getTotalParticles(), 150);
    EXPECT_NE(p->getQuads(), nullptr);
    EXPECT_EQ(ParticleSystemQuad::createWithTotalParticles(-3), nullptr);
    ParticleSystemQuad* empty = ParticleSystemQuad::createWithTotalParticles(0);
    ASSERT_NE(empty, nullptr);
    empty->addParticles(3);
    empty->update(0.1f);
    EXPECT_EQ(empty->getParticleCount(), 0);
}

} // namespace
} // namespace particle_test
