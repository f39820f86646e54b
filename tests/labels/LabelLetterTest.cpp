// Letter sprites handed out by getLetter, frame-change marks, the deferred
// draw of a hierarchy pass, and labels living through a font-atlas purge.
#include <string>
#include <vector>

#include "LabelTestSupport.h"
#include "scene/FontAtlas.h"
#include "scene/ProtectedNode.h"
#include "scene/QWHierarchyDraw.h"

using namespace tessera;
using namespace label_test;

namespace {

// LabelLetterTest builds an outline-font label anchored at its lower-left corner at (20, 20).
struct LabelLetterTest : LabelGLTest
{
    // "AB" (10 x 20 and 11 x 21 at 64 px) with its origin at (20, 20).
    ProbeLabel* make(const std::string& text = "AB")
    {
        ProbeLabel* label = ProbeLabel::createWithTTF(boxFont(), kBoxSize, text);
        EXPECT_NE(label, nullptr);
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(20, 20);
        return label;
    }
};

// A label that notes its draws.
class JournalLabel : public Label
{
public:
    static JournalLabel* create(const std::string& font, const std::string& name, std::vector<std::string>* journal)
    {
        // Font size 20 and text "A". The journal pointer is not owned and must outlive the label.
        auto* label = createWith(new (std::nothrow) JournalLabel());
        label->setTTFConfig(TTFConfig(font, 20));
        label->setString("A");
        label->_name = name;
        label->_journal = journal;
        return label;
    }
    // Records the name before drawing, so the journal order is the order of draw calls.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        _journal->push_back(_name);
        Label::draw(renderer, transform, flags);
    }

private:
    std::string _name;
    std::vector<std::string>* _journal = nullptr;
};

class JournalNode : public Node
{
public:
    static JournalNode* create(const std::string& name, std::vector<std::string>* journal)
    {
        auto* node = createWith(new (std::nothrow) JournalNode());
        node->_name = name;
        node->_journal = journal;
        return node;
    }
    // Records only and draws nothing, which marks where each plain node's draw fell.
    void draw(Renderer*, const Mat4&, uint32_t) override { _journal->push_back(_name); }

private:
    std::string _name;
    std::vector<std::string>* _journal = nullptr;
};

} // namespace

TEST_F(LabelLetterTest, LettersAreHandedOutForDrawnGlyphsOnly)
{
    ProbeLabel* label = make("A B");
    EXPECT_EQ(label->getLetter(-1), nullptr);
    EXPECT_EQ(label->getLetter(3), nullptr);
    // Out-of-range indexes and a space (index 1) give no sprite.
    EXPECT_EQ(label->getLetter(1), nullptr) << "a space has no quad";
    Sprite* a = label->getLetter(0);
    ASSERT_NE(a, nullptr);
    // The sprite is cached and the same one is returned each time.
    EXPECT_EQ(label->getLetter(0), a);
    EXPECT_EQ(a->getParent(), label);
    // The padded 12 × 22 cell starts at x -1, so its centre x is 5. The cell top is 27 below the
    // 64 line top, so its centre y is 64 - 27 - 11 = 26.
    EXPECT_EQ(a->getPosition(), Vec2(5, 64 - 27 - 11));
    EXPECT_EQ(a->getContentSize(), Size(12, 22)) << "the glyph cell with its padding";
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(label->letterSprites(), 1u);

    // Letters past a shorter text go; the rest are moved to their new glyphs.
    Sprite* b = label->getLetter(2);
    ASSERT_NE(b, nullptr);
    label->setString("A");
    label->getContentSize();
    // Shrinking the text to "A" drops the sprite for index 2, leaving one child.
    EXPECT_EQ(label->letterSprites(), 1u);
    EXPECT_EQ(label->getChildrenCount(), 1);
    label->setString("BA");
    label->getContentSize();
    // The kept sprite now shows "B", whose cell is 13 × 23: centre x -1 + 6.5, top 26 below the
    // line.
    EXPECT_EQ(a->getPosition(), Vec2(5.5f, 64 - 26 - 11.5f));
}

TEST_F(LabelLetterTest, LetterSpritesRewriteTheirQuads)
{
    ProbeLabel* label = make();
    Sprite* a = label->getLetter(0);
    ASSERT_NE(a, nullptr);
    render(label);
    EXPECT_EQ(readPixel(25, 46), kWhite);

    // Hidden: the quad's alpha is 0.
    a->setVisible(false);
    EXPECT_FALSE(a->isVisible());
    render(label);
    EXPECT_EQ(readPixel(25, 46), kBlack);
    // "B" sits at pen 11, from screen x 31, so x 36 is inside it.
    EXPECT_EQ(readPixel(36, 46), kWhite) << "the other letter stays";
    a->setVisible(true);

    // Moved: the quad follows and the frame is marked changed.
    director->_idleFrames = 3;
    a->setPosition(a->getPosition() + Vec2(100, 0));
    render(label);
    EXPECT_EQ(director->_idleFrames, 0);
    EXPECT_EQ(readPixel(25, 46), kBlack);
    EXPECT_EQ(readPixel(125, 46), kWhite);

    // Tinted on its own.
    a->setColor(Color3B(0, 0, 255));
    render(label);
    EXPECT_EQ(readPixel(125, 46), kBlue);
}

TEST_F(LabelLetterTest, ALetterStartsInTheLabelsColour)
{
    ProbeLabel* label = make();
    label->setColor(Color3B(255, 0, 0));
    render(label);
    ASSERT_EQ(readPixel(25, 46), kRed);
    ASSERT_NE(label->getLetter(0), nullptr);
    render(label);
    // A sprite made after the label was tinted starts red, so the pixel does not change.
    EXPECT_EQ(readPixel(25, 46), kRed);
    label->setOpacity(0);
    render(label);
    EXPECT_EQ(readPixel(25, 46), kBlack);
}

TEST_F(LabelLetterTest, ASetBlendFunctionMarksEveryVisitedFrame)
{
    ProbeLabel* label = make();
    Renderer* renderer = director->getRenderer();
    label->visit(renderer, Mat4::IDENTITY, 0);
    director->_idleFrames = 3;
    label->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(director->_idleFrames, 3) << "an unchanged label marks nothing";
    // After a blend change, every visit (checked over two frames) marks the frame changed.
    label->setBlendFunc(BlendFunc::ADDITIVE);
    for (int frame = 0; frame < 2; ++frame)
    {
        director->_idleFrames = 3;
        label->visit(renderer, Mat4::IDENTITY, 0);
        EXPECT_EQ(director->_idleFrames, 0);
    }
    // These visits queued commands that were never rendered, so clean discards them.
    renderer->clean();

    // A blend function chosen before the first rebuild survives it.
    ProbeLabel* fresh = make();
    fresh->setBlendFunc(BlendFunc::ADDITIVE);
    fresh->getContentSize();
    EXPECT_EQ(fresh->getBlendFunc(), BlendFunc::ADDITIVE);
}

TEST_F(LabelLetterTest, LabelDrawsAreRegroupedInAHierarchyPass)
{
    std::vector<std::string> journal;
    const std::string font = boxFont();
    ProtectedNode* root = ProtectedNode::create();
    for (const char* item : {"1", "2"})
    {
        Node* node = Node::create();
        node->addChild(JournalLabel::create(font, std::string("label") + item, &journal));
        node->addChild(JournalNode::create(std::string("node") + item, &journal));
        root->addChild(node);
    }
    std::vector<Node*> items(root->getChildren().begin(), root->getChildren().end());
    // The pass is set up before the visit. It records label draws and issues each item's first
    // draw ahead of the rest.
    HierarchyDrawManager::getInstance()->runHierarchyWith(director->getRenderer(), 1, root, items, nullptr);
    root->visit(director->getRenderer(), Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
    // Recorded during the visit, issued first draws of each item first.
    EXPECT_EQ(journal, (std::vector<std::string>{"label1", "label2", "node1", "node2"}));
    director->getRenderer()->clean();
}

TEST_F(LabelLetterTest, OutlineFontLabelsLiveThroughAPurge)
{
    ProbeLabel* first = make();
    ProbeLabel* second = make("BA");
    Sprite* letter = first->getLetter(1);
    ASSERT_NE(letter, nullptr);
    first->retain();
    second->retain();
    render(first);
    ASSERT_EQ(readPixel(25, 46), kWhite);

    // The purge drops the cached atlases. Live labels then fetch the atlas again, sharing one for
    // the same font.
    FontAtlasCache::purgeCachedData();
    // Both labels fetched the same new atlas; the cache holds just it.
    ASSERT_NE(first->getFontAtlas(), nullptr);
    EXPECT_EQ(first->getFontAtlas(), second->getFontAtlas());
    EXPECT_NE(FontAtlasCache::getCachedTextureInfo().find("FontAtlasCache dumpDebugInfo: 1 fonts"), std::string::npos)
        << FontAtlasCache::getCachedTextureInfo();
    // The text is on screen again at the next draw, the letter with it.
    EXPECT_EQ(first->getLetter(1), letter);
    EXPECT_NE(letter->getTexture(), nullptr);
    render(first);
    EXPECT_EQ(readPixel(25, 46), kWhite);
    EXPECT_EQ(readPixel(36, 46), kWhite);
    letter->setVisible(false);
    render(first);
    EXPECT_EQ(readPixel(36, 46), kBlack);

    // Purged again with the labels released meanwhile: nothing is kept.
    first->release();
    second->release();
    // With both labels released, the purge leaves the cache empty.
    purgeFonts();
    EXPECT_NE(FontAtlasCache::getCachedTextureInfo().find("0 fonts"), std::string::npos);
}

TEST_F(LabelLetterTest, BitmapLabelsReleaseAtlasesThePurgeUncached)
{
    writePng("cells.png", 20, 20, [](int, int) { return kWhite; });
    Label* label = Label::createWithCharMap(bundle.file("cells.png"), 10, 20, '0');
    ASSERT_NE(label, nullptr);
    label->setString("01");
    label->retain();
    FontAtlas* atlas = label->getFontAtlas();
    // The test holds its own reference so it can read the count after the label goes.
    atlas->retain();
    const unsigned before = atlas->getReferenceCount();

    FontAtlasCache::purgeCachedData();
    EXPECT_EQ(atlas->getReferenceCount(), before - 1) << "the cache gave its reference back";
    EXPECT_EQ(label->getFontAtlas(), atlas) << "the label keeps drawing from it";
    label->release();
    // Draining the pool frees the released label, which returns its atlas reference.
    tessera::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(atlas->getReferenceCount(), 1u) << "the label gave its reference back too";
    atlas->release();
}
