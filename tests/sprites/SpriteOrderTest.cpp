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
#include "renderer/GroupCommand.h"
#include "renderer/Renderer.h"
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

// Where two read-back frames first differ, for the failure message.
std::string difference(int x, int y, const unsigned char* seen, const unsigned char* road)
{
    return std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(seen[0]) + " " +
           std::to_string(seen[1]) + " " + std::to_string(seen[2]) + " against " + std::to_string(road[0]) + " " +
           std::to_string(road[1]) + " " + std::to_string(road[2]);
}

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

namespace {

// Draws its children into a group of its own with a global z and adds
// nothing after them: its last child and its next sibling meet with no
// command between, only the group's end.
class GroupOfChildren : public Node
{
public:
    static GroupOfChildren* create(float globalZ)
    {
        auto* node = new GroupOfChildren();
        node->init();
        node->_groupZ = globalZ;
        node->autorelease();
        return node;
    }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override
    {
        _group.init(_groupZ);
        renderer->addCommand(&_group);
        renderer->pushGroup(_group.getRenderQueueID());
        Node::visit(renderer, parentTransform, parentFlags);
        renderer->popGroup();
    }

private:
    GroupCommand _group;
    float _groupZ = 0;
};

} // namespace

// The group's children join a run of their own queue; the sprite after the
// group, of the same material, must join none of theirs but start again in
// the scene's queue, where it is drawn before the group (global z 1) and
// under the green sprite that follows it.
TEST_F(SpriteOrderTest, ASpriteAfterAGroupDoesNotJoinTheGroupsRun)
{
    StagedScene staged;
    staged.scene->addChild(band(white, 0, 16));
    GroupOfChildren* group = GroupOfChildren::create(1);
    group->addChild(band(white, 16, 24));
    group->addChild(band(white, 24, 32));
    staged.scene->addChild(group);
    staged.scene->addChild(blueBand(32, 64));
    staged.scene->addChild(band(green, 40, 56));
    // Later frames write the runs straight into the mapped vertex buffer.
    for (int frame = 0; frame < 3; ++frame)
    {
        render(staged.scene);
        EXPECT_EQ(readPixel(8, kRow), kWhite) << "frame " << frame;
        EXPECT_EQ(readPixel(20, kRow), kWhite) << "frame " << frame;
        EXPECT_EQ(readPixel(28, kRow), kWhite) << "frame " << frame;
        EXPECT_EQ(readPixel(36, kRow), kBlue) << "frame " << frame;
        EXPECT_EQ(readPixel(48, kRow), kGreen) << "frame " << frame;
        EXPECT_EQ(readPixel(60, kRow), kBlue) << "frame " << frame;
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
                    first = difference(x, y, seen, road);
                drawn += seen[0] || seen[1] || seen[2] ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << change.what << ", first at " << first;
        EXPECT_GE(drawn, 100) << change.what;
    }
    quadrants->release();
}

// Sprites of the zero order are written straight into the GL's vertex buffer
// during the visit; sprites with a global z take the command road and are
// uploaded at render time. With every node of order 0 given global z 1, the
// order is the same, so each frame must show the same pixels both ways: no
// vertex may be lost, moved or drawn out of turn when the buffer runs out,
// when commands split the runs, when a render texture draws sprites of its
// own in the middle, or when the count of sprites changes between frames.
TEST_F(SpriteOrderTest, RunsWrittenDuringTheVisitDrawAsTheCommandRoadDoes)
{
    // Every node of order 0 under the scene, a render texture's own sprite too.
    std::function<void(Node*)> toRoad = [&toRoad](Node* node) {
        if (node->getGlobalZOrder() == 0)
            node->setGlobalZOrder(1);
        if (auto* target = dynamic_cast<RenderTexture*>(node))
            target->getSprite()->setGlobalZOrder(1);
        for (Node* child : node->getChildren())
            toRoad(child);
    };
    // Opaque 4 x 4 squares of a colour cycle, overlapping so that order shows.
    auto squares = [this](Node* parent, int first, int count, Texture2D* texture = nullptr, float z = 0) {
        static const Color3B colours[] = {Color3B(255, 0, 0), Color3B(0, 255, 0), Color3B(0, 0, 255),
                                          Color3B(255, 255, 255), Color3B(255, 0, 255)};
        for (int i = first; i < first + count; ++i)
        {
            Sprite* sprite = Sprite::createWithTexture(texture ? texture : white);
            sprite->setAnchorPoint(Vec2(0, 0));
            sprite->setPosition(static_cast<float>(i * 7 % 60), static_cast<float>(i * 5 % 44));
            sprite->setColor(colours[i % 5]);
            sprite->setGlobalZOrder(z);
            parent->addChild(sprite);
        }
    };
    struct Frames
    {
        const char* what;
        int frames;
        // Builds frame f on the scene (which stays from frame to frame).
        std::function<void(Scene*, int)> build;
        // The first frame of a case must overflow a buffer sized for fewer quads.
        int overflowingFrame;
    };
    const Frames cases[] = {
        // Sprites behind (global z -1) are uploaded before the streamed runs are drawn.
        {"more quads than the last frame's buffer holds", 3,
         [&](Scene* scene, int f) {
             scene->removeAllChildren();
             squares(scene, 0, f == 0 ? 8 : 5000);
             squares(scene, 1, f == 0 ? 0 : 300, nullptr, -1);
         },
         1},
        {"runs split by draw nodes", 2,
         [&](Scene* scene, int f) {
             scene->removeAllChildren();
             squares(scene, 0, 300 + f * 50);
             DrawNode* node = DrawNode::create();
             node->drawSolidRect(Vec2(10, 10), Vec2(40, 30), Color4F(0, 1, 1, 1));
             scene->addChild(node);
             squares(scene, 300, 120);
             DrawNode* dot = DrawNode::create();
             dot->drawSolidRect(Vec2(30, 0), Vec2(34, 48), Color4F(1, 1, 0, 1));
             scene->addChild(dot);
             squares(scene, 600, 7);
         },
         -1},
        {"a render texture drawing sprites of the same texture mid-frame", 3,
         [&](Scene* scene, int f) {
             scene->removeAllChildren();
             squares(scene, 0, 200);
             RenderTexture* target = RenderTexture::create(24, 20);
             target->setAutoDraw(true);
             target->setClearFlags(GL_COLOR_BUFFER_BIT);
             target->setClearColor(Color4F(0, 0, 0.5f, 1));
             squares(target, 40, 30 + f);
             target->setPosition(32, 24);
             scene->addChild(target);
             squares(scene, 200, 150);
         },
         -1},
        // The grid's children run in its own queue, written between two sprites of the scene's run.
        {"a node of global z 2 drawing its children in the middle of a run", 2,
         [&](Scene* scene, int f) {
             scene->removeAllChildren();
             squares(scene, 0, 100 + f);
             NodeGrid* grid = NodeGrid::create();
             grid->setGlobalZOrder(2);
             squares(grid, 100, 40);
             scene->addChild(grid);
             squares(scene, 140, 100);
         },
         -1},
        // Off the plane a quad keeps its z: with the depth test on, a sprite
        // lifted towards the viewer hides the flat ones drawn after it.
        {"sprites lifted off the plane among flat ones, depth tested", 2,
         [&](Scene* scene, int f) {
             director->getRenderer()->setDepthTest(true);
             scene->removeAllChildren();
             squares(scene, 0, 400 + f);
             int n = 0;
             for (Node* child : scene->getChildren())
                 child->setPositionZ(n++ % 7 == 3 ? 0.5f : 0.0f);
         },
         -1},
        {"counts changing from frame to frame, two textures", 5,
         [&](Scene* scene, int f) {
             static const int counts[] = {400, 40, 900, 3, 600};
             scene->removeAllChildren();
             for (int i = 0; i < counts[f]; i += 20)
                 squares(scene, i, std::min(20, counts[f] - i), (i / 20) % 3 == 1 ? green : white);
         },
         -1},
    };
    auto pixels = []() {
        std::vector<unsigned char> frame(64 * 48 * 4);
        glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        return frame;
    };
    for (const Frames& c : cases)
    {
        std::vector<std::vector<unsigned char>> seen;
        {
            StagedScene staged;
            for (int f = 0; f < c.frames; ++f)
            {
                c.build(staged.scene, f);
                render(staged.scene);
                if (f == c.overflowingFrame)
                {
                    EXPECT_GE(director->getRenderer()->getDrawnBatches(), 3u)
                        << c.what << ": the frame was meant to overflow the buffer";
                }
                seen.push_back(pixels());
            }
        }
        StagedScene road;
        for (int f = 0; f < c.frames; ++f)
        {
            c.build(road.scene, f);
            toRoad(road.scene);
            render(road.scene);
            const std::vector<unsigned char> expected = pixels();
            int differing = 0;
            int drawn = 0;
            std::string first;
            for (size_t p = 0; p < expected.size(); p += 4)
            {
                const unsigned char* a = &seen[static_cast<size_t>(f)][p];
                if (!std::equal(a, a + 3, &expected[p]) && differing++ == 0)
                    first = difference(static_cast<int>(p / 4 % 64), static_cast<int>(p / 4 / 64), a, &expected[p]);
                drawn += a[0] || a[1] || a[2] ? 1 : 0;
            }
            EXPECT_EQ(differing, 0) << c.what << ", frame " << f << ", first at " << first;
            EXPECT_GE(drawn, 40) << c.what << ", frame " << f;
        }
        director->getRenderer()->setDepthTest(false);
    }
}
