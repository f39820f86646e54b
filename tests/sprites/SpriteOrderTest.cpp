// Sprites of one texture that follow each other join one run of the renderer
// (written straight into it, without a command); whatever comes between two of
// them must still be drawn between them. Each case puts one node of another
// kind between two overlapping sprites of the same texture and reads back a
// row: the middle node covers the first sprite and is covered by the second,
// unless its global z order moves it.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "SpriteTestSupport.h"
#include "renderer/Texture2D.h"
#include "scene/ClippingNode.h"
#include "scene/DrawNode.h"
#include "scene/Label.h"
#include "scene/NodeGrid.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

using namespace tessera;
using namespace sprite_test;

namespace {

constexpr int kRow = 24;

struct SpriteOrderTest : SpriteGLTest
{
    void SetUp() override
    {
        SpriteGLTest::SetUp();
        white = makeTexture(4, 4, [](int, int) { return kWhite; });
        green = makeTexture(4, 4, [](int, int) { return kGreen; });
    }
    void TearDown() override
    {
        white->release();
        green->release();
        SpriteGLTest::TearDown();
    }

    // A sprite of the texture stretched over [x0, x1) x [8, 40).
    static Sprite* band(Texture2D* texture, float x0, float x1)
    {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(x0, 8);
        sprite->setScaleX((x1 - x0) / 4);
        sprite->setScaleY(8);
        return sprite;
    }

    std::vector<Pixel> row() const
    {
        std::vector<Pixel> pixels;
        for (int x = 0; x < 64; ++x)
            pixels.push_back(readPixel(x, kRow));
        return pixels;
    }

    // Sprite of the white texture, tinted: the same material as the white ones.
    Sprite* blueBand(float x0, float x1)
    {
        Sprite* sprite = band(white, x0, x1);
        sprite->setColor(Color3B(0, 0, 255));
        return sprite;
    }

    Texture2D* white = nullptr;
    Texture2D* green = nullptr;
};

struct Case
{
    const char* what;
    // The node between the sprites; made anew for each render.
    std::function<Node*(SpriteOrderTest&)> make;
    // Its global z order's sign: 0 keeps it in its place, 1 draws it after
    // everything of order 0, -1 before.
    int order;
};

} // namespace

TEST_F(SpriteOrderTest, WhatComesBetweenTwoSpritesOfATextureIsDrawnBetweenThem)
{
    const Case cases[] = {
        {"draw node",
         [](SpriteOrderTest&) -> Node* {
             DrawNode* node = DrawNode::create();
             node->drawSolidRect(Vec2(16, 0), Vec2(48, 48), Color4F(0, 1, 0, 1));
             return node;
         },
         0},
        {"label",
         [](SpriteOrderTest&) -> Node* {
             Label* label = Label::createWithSystemFont("\u2588\u2588\u2588", "", 24);
             label->setPosition(32, kRow);
             label->setColor(Color3B(0, 255, 0));
             return label;
         },
         0},
        {"sprite of another texture", [](SpriteOrderTest& t) -> Node* { return t.band(t.green, 16, 48); }, 0},
        {"sprite of the same texture in a clipping node",
         [](SpriteOrderTest& t) -> Node* {
             DrawNode* stencil = DrawNode::create();
             stencil->drawSolidRect(Vec2(16, 0), Vec2(48, 48), Color4F(1, 1, 1, 1));
             ClippingNode* clip = ClippingNode::create(stencil);
             clip->addChild(t.blueBand(0, 64));
             return clip;
         },
         0},
        {"sprite of the same texture in a grid node",
         [](SpriteOrderTest& t) -> Node* {
             NodeGrid* grid = NodeGrid::create();
             grid->addChild(t.blueBand(16, 48));
             return grid;
         },
         0},
        {"render texture",
         [](SpriteOrderTest&) -> Node* {
             RenderTexture* target = RenderTexture::create(32, 48);
             target->beginWithClear(0, 1, 0, 1);
             target->end();
             target->setPosition(32, 24);
             return target;
         },
         0},
        {"sprite of the same texture, tinted, global z 1",
         [](SpriteOrderTest& t) -> Node* {
             Sprite* sprite = t.blueBand(16, 48);
             sprite->setGlobalZOrder(1);
             return sprite;
         },
         1},
        {"sprite of another texture, global z -1",
         [](SpriteOrderTest& t) -> Node* {
             Sprite* sprite = t.band(t.green, 16, 48);
             sprite->setGlobalZOrder(-1);
             return sprite;
         },
         -1},
    };
    for (const Case& c : cases)
    {
        // What the middle node covers of the row, drawn alone.
        std::vector<Pixel> middle;
        {
            StagedScene staged;
            staged.scene->addChild(c.make(*this));
            render(staged.scene);
            middle = row();
        }
        StagedScene staged;
        staged.scene->addChild(band(white, 0, 40));
        // More of the same texture: it joins the first sprite's run.
        staged.scene->addChild(band(white, 0, 8));
        staged.scene->addChild(c.make(*this));
        staged.scene->addChild(band(white, 32, 64));
        render(staged.scene);
        const std::vector<Pixel> seen = row();

        int checked = 0;
        for (int x = 0; x < 64; ++x)
        {
            // Only where the middle node is opaque on its own: its edges blend.
            const Pixel m = middle[static_cast<size_t>(x)];
            const bool covered = m != kBlack;
            const bool solid = m == kRed || m == kGreen || m == kBlue || m == kWhite;
            if (covered && !solid)
                continue;
            const bool underSecond = x >= 32;
            const bool underFirst = x < 40;
            Pixel expected = kBlack;
            if (covered && c.order > 0)
                expected = m;
            else if (underSecond || (underFirst && (!covered || c.order < 0)))
                expected = kWhite;
            else if (covered)
                expected = m;
            EXPECT_EQ(seen[static_cast<size_t>(x)], expected) << c.what << " at x " << x;
            checked += covered && (underFirst || underSecond) ? 1 : 0;
        }
        EXPECT_GE(checked, 4) << c.what << ": the middle node must overlap both sprites";
    }
}

TEST_F(SpriteOrderTest, SpritesOfOneTextureFollowingEachOtherAreOneDraw)
{
    StagedScene staged;
    for (int i = 0; i < 8; ++i)
        staged.scene->addChild(band(i % 2 ? white : green, static_cast<float>(i * 8), static_cast<float>(i * 8 + 8)));
    render(staged.scene);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 8u) << "textures alternate";

    StagedScene same;
    for (int i = 0; i < 8; ++i)
    {
        // The vertex colours travel with the quad.
        same.scene->addChild(i % 2 ? band(white, static_cast<float>(i * 8), static_cast<float>(i * 8 + 8))
                                   : blueBand(static_cast<float>(i * 8), static_cast<float>(i * 8 + 8)));
    }
    render(same.scene);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(readPixel(i * 8 + 4, kRow), i % 2 ? kWhite : kBlue) << "sprite " << i;
}

// A sprite that joins the run is written from a compact copy of its quad:
// every change of colour, opacity, flip, rectangle or frame made after it has
// been drawn must show in the next frame exactly as the command road draws it
// (a twin with global z 1, which reads the full quad).
TEST_F(SpriteOrderTest, ASpriteInTheRunShowsItsChangesAsTheCommandRoadDoes)
{
    Texture2D* quadrants = makeTexture(4, 4, [](int x, int y) { return quadrant(x, y, 4, 4); });
    struct Change
    {
        const char* what;
        std::function<void(Sprite*)> apply;
    };
    const Change changes[] = {
        {"colour", [](Sprite* s) { s->setColor(Color3B(255, 128, 0)); }},
        {"opacity", [](Sprite* s) { s->setOpacity(100); }},
        {"opacity, rgb kept",
         [](Sprite* s) {
             s->setOpacityModifyRGB(false);
             s->setOpacity(100);
         }},
        {"flip x", [](Sprite* s) { s->setFlippedX(true); }},
        {"flip y", [](Sprite* s) { s->setFlippedY(true); }},
        {"texture rect", [](Sprite* s) { s->setTextureRect(Rect(2, 0, 2, 4)); }},
        {"stretched", [](Sprite* s) { s->setContentSize(Size(2, 4)); }},
        {"turned frame, flipped x",
         [quadrants](Sprite* s) {
             s->setSpriteFrame(
                 SpriteFrame::createWithTexture(quadrants, Rect(0, 0, 4, 4), true, Vec2::ZERO, Size(4, 4)));
             s->setFlippedX(true);
         }},
        {"frame of a part",
         [quadrants](Sprite* s) {
             s->setSpriteFrame(
                 SpriteFrame::createWithTexture(quadrants, Rect(0, 2, 4, 2), false, Vec2(1, 0), Size(4, 4)));
         }},
    };
    auto place = [quadrants](float x) {
        Sprite* sprite = Sprite::createWithTexture(quadrants);
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(x, 8);
        sprite->setScale(5);
        return sprite;
    };
    for (const Change& change : changes)
    {
        StagedScene staged;
        // Opens the run the changed sprite joins.
        Sprite* lead = Sprite::createWithTexture(quadrants);
        lead->setAnchorPoint(Vec2(0, 0));
        staged.scene->addChild(lead);
        Sprite* changed = place(4);
        staged.scene->addChild(changed);
        Sprite* twin = place(36);
        change.apply(twin);
        twin->setGlobalZOrder(1);
        staged.scene->addChild(twin);
        render(staged.scene);
        change.apply(changed);
        render(staged.scene);

        std::vector<unsigned char> frame(64 * 48 * 4);
        glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        int drawn = 0;
        int differing = 0;
        std::string first;
        for (int y = 8; y < 28; ++y)
        {
            for (int x = 0; x < 26; ++x)
            {
                const unsigned char* seen = &frame[(static_cast<size_t>(y) * 64 + 4 + x) * 4];
                const unsigned char* road = &frame[(static_cast<size_t>(y) * 64 + 36 + x) * 4];
                if (!std::equal(seen, seen + 3, road) && differing++ == 0)
                    first = std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(seen[0]) + " " +
                            std::to_string(seen[1]) + " " + std::to_string(seen[2]) + " against " +
                            std::to_string(road[0]) + " " + std::to_string(road[1]) + " " + std::to_string(road[2]);
                drawn += seen[0] || seen[1] || seen[2] ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << change.what << ", first at " << first;
        EXPECT_GE(drawn, 100) << change.what;
    }
    quadrants->release();
}
