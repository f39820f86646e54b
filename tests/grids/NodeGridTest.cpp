// The grid node: draw order, visit flags, projection switching, the capture
// commands and one capture read back by pixels.

#include "GridTestSupport.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "renderer/CustomCommand.h"
#include "scene/GridGrabber.h"
#include "scene/Sprite.h"

namespace grid_test {
namespace {

// A node whose draw queues a command that notes, at render time, its name,
// the bound frame buffer and the projection; at visit time it keeps the
// projection and the flags it was drawn with.
class ProbeNode : public Node
{
public:
    static ProbeNode* create(std::string name, std::vector<std::string>* journal)
    {
        return createWith(new (std::nothrow) ProbeNode(std::move(name), journal));
    }

    void draw(Renderer* renderer, const Mat4& /*transform*/, uint32_t flags) override
    {
        visitFlags = flags;
        visitProjection = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        _command.init(_globalZOrder);
        _command.func = [this] {
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &renderFramebuffer);
            renderProjection = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
            _journal->push_back(_name);
        };
        renderer->addCommand(&_command);
    }

    uint32_t visitFlags = 0xffffffffu;
    Mat4 visitProjection;
    Mat4 renderProjection;
    GLint renderFramebuffer = -1;

private:
    ProbeNode(std::string name, std::vector<std::string>* journal) : _name(std::move(name)), _journal(journal) {}
    std::string _name;
    std::vector<std::string>* _journal;
    CustomCommand _command;
};

Mat4 windowOrtho(float w, float h, float zNear, float zFar)
{
    Mat4 ortho;
    Mat4::createOrthographicOffCenter(0, w, 0, h, zNear, zFar, &ortho);
    return ortho;
}

class NodeGridTest : public GridTest
{
protected:
    // root: [grid node: target + children at z -1, 0, 2] then a sibling.
    void build()
    {
        root = Node::create();
        gridNode = NodeGrid::create();
        target = ProbeNode::create("target", &journal);
        behind = ProbeNode::create("child z-1", &journal);
        middle = ProbeNode::create("child z0", &journal);
        front = ProbeNode::create("child z2", &journal);
        sibling = ProbeNode::create("sibling", &journal);
        gridNode->setTarget(target);
        gridNode->addChild(front, 2);
        gridNode->addChild(middle, 0);
        gridNode->addChild(behind, -1);
        root->addChild(gridNode);
        root->addChild(sibling, 1);
    }

    std::vector<std::string> journal;
    Node* root = nullptr;
    NodeGrid* gridNode = nullptr;
    ProbeNode* target = nullptr;
    ProbeNode* behind = nullptr;
    ProbeNode* middle = nullptr;
    ProbeNode* front = nullptr;
    ProbeNode* sibling = nullptr;
};

TEST_F(NodeGridTest, WithoutAGridTheTargetAndChildrenDrawAsUsual)
{
    build();
    gridNode->setPosition(10, 5);
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    frame(root);
    const std::vector<std::string> order = {"target", "child z-1", "child z0", "child z2", "sibling"};
    EXPECT_EQ(journal, order) << "the target comes before every child, also those below z 0";
    for (ProbeNode* probe : {target, behind, middle, front})
    {
        EXPECT_EQ(probe->renderFramebuffer, viewFramebuffer);
        EXPECT_TRUE(sameMatrix(probe->visitProjection, projection));
        EXPECT_TRUE(probe->visitFlags & Node::VISIT_TRANSFORM_DIRTY);
    }
    // The target is drawn with the grid node's model-view transform.
    EXPECT_EQ(target->getModelViewTransform().m[12], 10.0f);
    EXPECT_EQ(target->getModelViewTransform().m[13], 5.0f);

    // An unchanged grid node hands no dirty bit on; only that bit ever passes.
    journal.clear();
    root->visit(renderer(), Mat4::IDENTITY, 0);
    renderer()->render();
    EXPECT_EQ(target->visitFlags, 0u);
    EXPECT_EQ(middle->visitFlags, 0u);
    root->visit(renderer(), Mat4::IDENTITY, Node::VISIT_CONTENT_SIZE_DIRTY);
    renderer()->render();
    EXPECT_EQ(target->visitFlags, 0u) << "the content-size bit is not passed on";
    EXPECT_EQ(middle->visitFlags, 0u);
    EXPECT_EQ(journal.size(), 10u);
}

TEST_F(NodeGridTest, AnInactiveGridChangesNothing)
{
    build();
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    gridNode->setGrid(grid);
    EXPECT_EQ(gridNode->getGrid(), grid);
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    frame(root);
    EXPECT_EQ(journal.size(), 5u);
    for (ProbeNode* probe : {target, behind, middle, front, sibling})
    {
        EXPECT_TRUE(sameMatrix(probe->visitProjection, projection));
        EXPECT_EQ(probe->renderFramebuffer, viewFramebuffer) << "no capture";
        EXPECT_TRUE(sameMatrix(probe->renderProjection, projection));
    }
}

TEST_F(NodeGridTest, AnActiveGridCapturesTheSubtreeUnderAWindowProjection)
{
    build();
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    gridNode->setGrid(grid);
    grid->setActive(true);
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    const GLuint grabberFramebuffer = grid->getGrabber()->getFrameBuffer();
    const Mat4 capture = windowOrtho(kWidth, kHeight, -1, 1);

    frame(root);
    const std::vector<std::string> order = {"target", "child z-1", "child z0", "child z2", "sibling"};
    EXPECT_EQ(journal, order);
    for (ProbeNode* probe : {target, behind, middle, front})
    {
        EXPECT_TRUE(sameMatrix(probe->visitProjection, capture)) << "visit-time projection";
        EXPECT_EQ(probe->renderFramebuffer, static_cast<GLint>(grabberFramebuffer)) << "drawn into the grid texture";
        EXPECT_TRUE(sameMatrix(probe->renderProjection, capture)) << "render-time projection";
    }
    // What follows the grid node sees the director's projection and the view again.
    EXPECT_TRUE(sameMatrix(sibling->visitProjection, projection));
    EXPECT_TRUE(sameMatrix(sibling->renderProjection, projection));
    EXPECT_EQ(sibling->renderFramebuffer, viewFramebuffer);
    EXPECT_TRUE(sameMatrix(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), projection));
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    // The mesh is one draw call of 2 x 2 x 6 indices (after the probes, which draw nothing).
    EXPECT_EQ(renderer()->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer()->getDrawnVertices(), 24u);
}

TEST_F(NodeGridTest, AnInvisibleGridNodeQueuesNothing)
{
    build();
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    gridNode->setGrid(grid);
    grid->setActive(true);
    gridNode->setVisible(false);
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    frame(root);
    EXPECT_EQ(journal, std::vector<std::string>{"sibling"});
    EXPECT_EQ(renderer()->getDrawnBatches(), 0u) << "no mesh drawn";
    EXPECT_TRUE(sameMatrix(sibling->visitProjection, projection));
}

TEST_F(NodeGridTest, ATargetThatLeadsBackIsDrawnOnce)
{
    build();
    gridNode->setTarget(root);
    frame(root);
    EXPECT_EQ(journal, (std::vector<std::string>{"sibling", "child z-1", "child z0", "child z2", "sibling"}))
        << "the root drawn through the target (the grid node inside it skipped), then the rest";
    journal.clear();
    gridNode->setTarget(gridNode);
    frame(root);
    EXPECT_EQ(journal, (std::vector<std::string>{"child z-1", "child z0", "child z2", "sibling"}));
    // Both targets hold what holds them.
    gridNode->setTarget(nullptr);
}

TEST_F(NodeGridTest, SettingGridAndTargetRetainsAndMarksTheFrame)
{
    build();
    Grid3D* grid = Grid3D::create(Size(1, 1));
    ASSERT_NE(grid, nullptr);
    const unsigned int count = grid->getReferenceCount();
    EXPECT_EQ(marksOf([&] { gridNode->setGrid(grid); }), 1);
    EXPECT_EQ(grid->getReferenceCount(), count + 1);
    EXPECT_EQ(marksOf([&] { gridNode->setGrid(grid); }), 0);
    gridNode->setGrid(nullptr);
    EXPECT_EQ(grid->getReferenceCount(), count);
    EXPECT_EQ(marksOf([&] { gridNode->setTarget(nullptr); }), 1);
    EXPECT_EQ(gridNode->getTarget(), nullptr);

    NodeGrid* withRect = NodeGrid::create(Rect(1, 2, 3, 4));
    ASSERT_NE(withRect, nullptr);
    EXPECT_TRUE(withRect->getGridRect().equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(NodeGrid::create()->getGridRect().equals(Rect::ZERO));
}

TEST_F(NodeGridTest, TheCaptureIsDrawnBackThroughTheMesh)
{
    // Red left half, green right half, 32 x 16 pixels.
    Texture2D* texture = makeTexture(32, 16, [](int x, int) { return x < 16 ? kRed : kGreen; });
    Sprite* sprite = Sprite::createWithTexture(texture);
    texture->release();
    ASSERT_NE(sprite, nullptr);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(8, 8);

    NodeGrid* gridNode = NodeGrid::create();
    gridNode->addChild(sprite);
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 1), Rect(8, 8, 32, 16));
    ASSERT_NE(grid, nullptr);
    gridNode->setGrid(grid);
    grid->setActive(true);

    frame(gridNode);
    EXPECT_EQ(describe(pixel(12, 16)), describe(kRed)) << "an untouched mesh shows the picture as it is";
    EXPECT_EQ(describe(pixel(36, 16)), describe(kGreen));
    EXPECT_EQ(describe(pixel(50, 16)), describe(kBlack));

    // Swap the two tiles: the halves change places.
    Quad3 left = grid->getOriginalTile(Vec2(0, 0));
    Quad3 right = grid->getOriginalTile(Vec2(1, 0));
    for (Vec3* corner : {&left.bl, &left.br, &left.tl, &left.tr})
        corner->x += 16;
    for (Vec3* corner : {&right.bl, &right.br, &right.tl, &right.tr})
        corner->x -= 16;
    grid->setTile(Vec2(0, 0), left);
    grid->setTile(Vec2(1, 0), right);
    clearTarget();
    frame(gridNode);
    EXPECT_EQ(describe(pixel(12, 16)), describe(kGreen));
    EXPECT_EQ(describe(pixel(36, 16)), describe(kRed));
    EXPECT_EQ(describe(pixel(4, 4)), describe(kBlack));

    // Switched off, the sprite draws plainly again.
    grid->setActive(false);
    director->setProjection(Director::Projection::_2D);
    clearTarget();
    frame(gridNode);
    EXPECT_EQ(describe(pixel(12, 16)), describe(kRed));
    EXPECT_EQ(describe(pixel(36, 16)), describe(kGreen));
}

} // namespace
} // namespace grid_test
