/*
 * Tests a scene's cameras: the default camera's type, planes and projection under the Director's
 * 2D and 3D projections, the ordering of cameras by depth, how an eye transform is applied, how
 * matrices follow position, extra projection and lookAt, hit tests of screen points, and each kind
 * of background brush checked pixel by pixel. StagedScene enters a scene that the Director does
 * not run, and ScopedProjection puts the Director's projection back afterwards. RecordingBrush
 * appends each camera it is asked to draw for to a vector the test owns, so the test can see which
 * cameras drew.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "NodeTestSupport.h"
#include "SceneTestSupport.h"
#include "core/Director.h"
#include "platform/GLHeaders.h"
#include "renderer/Renderer.h"
#include "scene/Camera.h"
#include "scene/CameraBackgroundBrush.h"
#include "scene/Scene.h"

using namespace tessera;
using namespace scene_test;

namespace {

// Compares element by element within 1e-4, because matrices built by inversion or multiplication
// can differ in their last bits.
bool sameMatrix(const Mat4& a, const Mat4& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-4f)
            return false;
    return true;
}

// Notes each background it is asked to draw.
class RecordingBrush : public CameraBackgroundBrush
{
public:
    // The brush is autoreleased, so it lasts only while a camera holds it; `drawn` must outlive
    // every render that uses the brush.
    static RecordingBrush* create(std::vector<const Camera*>* drawn)
    {
        auto* brush = new RecordingBrush();
        brush->_drawn = drawn;
        brush->autorelease();
        return brush;
    }
    // Records the camera and draws nothing, so the frame buffer is left as it was.
    void drawBackground(Camera* camera) override { _drawn->push_back(camera); }

private:
    std::vector<const Camera*>* _drawn = nullptr;
};

// Runs the scene's frame (cameras, visits, render queues) with the Director's renderer.
void renderScene(Scene* scene, const Mat4& eye = Mat4::IDENTITY)
{
    scene->render(Director::getInstance()->getRenderer(), eye, nullptr);
}

// A scene on stage for the test (not run by the Director).
struct StagedScene
{
    // Retaining before onEnter keeps the autoreleased scene alive through pool drains; the
    // destructor runs onExit while it still holds that reference and releases afterwards.
    explicit StagedScene(Scene* s) : scene(s)
    {
        scene->retain();
        scene->onEnter();
    }
    ~StagedScene()
    {
        scene->onExit();
        scene->release();
    }
    Scene* scene;
};

// The Director in one projection for the test's life.
struct ScopedProjection
{
    // `previous` is read in the initializer list before the constructor body changes the
    // projection; this works because `director` is declared first and so is initialized first.
    explicit ScopedProjection(Director::Projection projection)
        : director(Director::getInstance()), previous(director->getProjection())
    {
        director->setProjection(projection);
    }
    ~ScopedProjection() { director->setProjection(previous); }
    Director* director;
    Director::Projection previous;
};

Pixel readPixel(int x, int y)
{
    Pixel pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

} // namespace

TEST_F(SceneGLTest, DefaultCameraFollowsTheTwoDimensionalProjection)
{
    ScopedProjection projection(Director::Projection::_2D);
    StagedScene staged(Scene::create());
    Scene* scene = staged.scene;
    ASSERT_EQ(scene->getCameras().size(), 1u);
    Camera* camera = scene->getDefaultCamera();
    EXPECT_EQ(scene->getCameras()[0], camera);
    EXPECT_EQ(camera->getRenderOrder(), 127 * 256);
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    // Orthographic planes from -1024 to 1024, as this test expects for the 2D projection.
    EXPECT_EQ(camera->getNearPlane(), -1024);
    EXPECT_EQ(camera->getFarPlane(), 1024);
    EXPECT_EQ(Camera::getDefaultCamera(), nullptr) << "no scene is running";

    const Size win = Director::getInstance()->getWinSize();
    // projectGL gives window coordinates with y up, so under 2D a point on the window's centre
    // lands on itself.
    const Vec2 centre = camera->projectGL(Vec3(win.width / 2, win.height / 2, 0));
    EXPECT_NEAR(centre.x, win.width / 2, 1e-3f);
    EXPECT_NEAR(centre.y, win.height / 2, 1e-3f);
    const Vec2 corner = camera->projectGL(Vec3(0, 0, 0));
    EXPECT_NEAR(corner.x, 0, 1e-3f) << "origin at the window's lower left";
    EXPECT_NEAR(corner.y, 0, 1e-3f);

    const Vec3 point(10, 5, 0);
    const Vec2 top = camera->project(point);
    const Vec2 bottom = camera->projectGL(point);
    EXPECT_NEAR(top.x, bottom.x, 1e-3f);
    EXPECT_NEAR(top.y, win.height - bottom.y, 1e-3f) << "project counts y from the top";

    // Depth 0.5 lies between the planes; projecting the unprojected point must give back the same
    // window position.
    const Vec3 back = camera->unprojectGL(Vec3(bottom.x, bottom.y, 0.5f));
    const Vec2 again = camera->projectGL(back);
    EXPECT_NEAR(again.x, bottom.x, 1e-3f) << "unprojectGL then projectGL";
    EXPECT_NEAR(again.y, bottom.y, 1e-3f);
}

TEST_F(SceneGLTest, DefaultCameraAdoptsTheThreeDimensionalProjection)
{
    ScopedProjection projection(Director::Projection::_2D);
    StagedScene staged(Scene::create());
    Camera* camera = staged.scene->getDefaultCamera();
    // The projection is changed after the scene has been entered, so the camera has to pick up the
    // change.
    Director::getInstance()->setProjection(Director::Projection::_3D);
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE) << "the scene hears the projection change";
    const Size win = Director::getInstance()->getWinSize();
    EXPECT_EQ(camera->getNearPlane(), 10);
    // The far plane is expected at the Director's eye distance plus half the window height.
    EXPECT_FLOAT_EQ(camera->getFarPlane(), Director::getInstance()->getZEye() + win.height / 2);
    EXPECT_TRUE(camera->getRotationQuat().isIdentity()) << "looking straight down at the window";
    const Vec2 centre = camera->projectGL(Vec3(win.width / 2, win.height / 2, 0));
    EXPECT_NEAR(centre.x, win.width / 2, 1e-3f);
    EXPECT_NEAR(centre.y, win.height / 2, 1e-3f);
    const Vec2 corner = camera->projectGL(Vec3(0, 0, 0));
    EXPECT_NEAR(corner.x, 0, 1e-2f) << "the window fills the view at z 0";
    EXPECT_NEAR(corner.y, 0, 1e-2f);
}

TEST_F(SceneGLTest, CamerasRenderInOrderOfDepth)
{
    ScopedProjection projection(Director::Projection::_2D);
    StagedScene staged(Scene::create());
    Scene* scene = staged.scene;
    Camera* late = Camera::create();
    late->setDepth(1);
    Camera* early = Camera::create();
    early->setDepth(-1);
    // Added late first and early second, yet getCameras is sorted by depth, with the default
    // camera between depth -1 and depth 1.
    scene->addChild(late);
    scene->addChild(early);
    EXPECT_EQ(scene->getCameras(), (std::vector<Camera*>{early, scene->getDefaultCamera(), late}));

    // createPerspective gives depth -1, the same as `early`, and the camera joins after it, so it
    // is placed after `early`.
    Camera* perspective = Camera::createPerspective(60, 1, 1, 100);
    EXPECT_EQ(perspective->getDepth(), -1);
    scene->addChild(perspective);
    EXPECT_EQ(scene->getCameras(), (std::vector<Camera*>{early, perspective, scene->getDefaultCamera(), late}))
        << "equal render orders keep the order of joining";

    std::vector<const Camera*> drawn;
    early->setBackgroundBrush(RecordingBrush::create(&drawn));
    late->setBackgroundBrush(RecordingBrush::create(&drawn));
    // Only `early` and `late` have recording brushes and the default camera has none, so only
    // `early` can appear in `drawn`.
    late->setVisible(false);
    renderScene(scene);
    EXPECT_EQ(drawn, std::vector<const Camera*>{early}) << "an invisible camera is skipped entirely";
    // No camera is left marked as visiting once the frame is over.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    // removeAllChildren keeps the default camera, which is still the only entry in getCameras.
    scene->removeAllChildren();
    ASSERT_EQ(scene->getChildrenCount(), 1) << "the default camera stays";
    EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera());
    EXPECT_EQ(scene->getCameras(), std::vector<Camera*>{scene->getDefaultCamera()});
}

TEST_F(SceneGLTest, EyeTransformStaysOnTheCamera)
{
    ScopedProjection projection(Director::Projection::_2D);
    StagedScene staged(Scene::create());
    Mat4 eye;
    Mat4::createTranslation(Vec3(3, 4, 0), &eye);
    renderScene(staged.scene, eye);
    Camera* camera = staged.scene->getDefaultCamera();
    // The camera takes the inverse of the eye: a translation of (3, 4) becomes (-3, -4) on the
    // camera.
    EXPECT_TRUE(sameMatrix(camera->getNodeToParentTransform(), eye.getInversed()));
    Mat4 view = camera->getViewMatrix();
    // The view matrix inverts the camera's transform, so the camera's -3 in x becomes 3.
    EXPECT_FLOAT_EQ(view.m[12], 3) << "the view follows the camera's transform";

    // Joining a scene again drops it.
    camera->retain();
    staged.scene->removeChild(camera, false);
    staged.scene->addChild(camera);
    camera->release();
    EXPECT_TRUE(sameMatrix(camera->getNodeToParentTransform(), Mat4::IDENTITY));
}

TEST_F(SceneGLTest, CameraMatricesFollowChanges)
{
    Camera* camera = Camera::createOrthographic(100, 50, -1, 1);
    EXPECT_EQ(camera->getDepth(), -1);
    const Mat4 before = camera->getViewProjectionMatrix();
    Mat4 scale;
    Mat4::createScale(Vec3(2, 2, 1), &scale);
    camera->setAdditionalProjection(scale);
    EXPECT_FALSE(sameMatrix(camera->getViewProjectionMatrix(), before)) << "effective without moving";
    // The additional projection is applied on the left: with a scale of 2 in x and y, the
    // view-projection becomes scale * before.
    EXPECT_TRUE(sameMatrix(camera->getViewProjectionMatrix(), scale * before));

    EXPECT_TRUE(sameMatrix(camera->getViewMatrix(), Mat4::IDENTITY));
    camera->setPosition(10, 0);
    // A camera at x 10 shifts the world by -10 in view space.
    EXPECT_FLOAT_EQ(camera->getViewMatrix().m[12], -10);
    Mat4 node;
    Mat4::createTranslation(Vec3(0, 0, -30), &node);
    // With the camera at z 0, a node translated to z -30 sits 30 units in front of it along the
    // view's -z.
    EXPECT_FLOAT_EQ(camera->getDepthInView(node), 30);

    Camera* looking = Camera::createPerspective(60, 1, 1, 100);
    looking->setPosition3D(Vec3(0, 0, 10));
    // The target lies straight along +x from the camera's position.
    looking->lookAt(Vec3(10, 0, 10));
    const Vec3 position = looking->getPosition3D();
    EXPECT_TRUE(position == Vec3(0, 0, 10)) << "looking does not move";
    // The camera's -z axis points at the target.
    const Mat4& m = looking->getNodeToParentTransform();
    // Elements 8 to 10 hold the transform's z axis; negated, it should be (1, 0, 0), pointing at
    // the target.
    EXPECT_NEAR(-m.m[8], 1, 1e-5f);
    EXPECT_NEAR(-m.m[10], 0, 1e-5f);
    drainPool();
}

TEST_F(SceneGLTest, ScreenPointHitsTheNodeRectangle)
{
    ScopedProjection projection(Director::Projection::_2D);
    StagedScene staged(Scene::create());
    Camera* camera = staged.scene->getDefaultCamera();
    Vec3 hit;
    // Under the 2D default camera window points match world points at z 0, so (10, 20) hits (10,
    // 20) inside the 20 x 30 rectangle.
    EXPECT_TRUE(isScreenPointInRect(Vec2(10, 20), camera, Mat4::IDENTITY, Rect(0, 0, 20, 30), &hit));
    EXPECT_NEAR(hit.x, 10, 1e-3f);
    EXPECT_NEAR(hit.y, 20, 1e-3f);
    // The rectangle starts at x 15, to the right of x 10.
    EXPECT_FALSE(isScreenPointInRect(Vec2(10, 20), camera, Mat4::IDENTITY, Rect(15, 0, 5, 5), nullptr));
    Mat4 worldToLocal;
    Mat4::createTranslation(Vec3(-10, -20, 0), &worldToLocal);
    // Moving by (-10, -20) brings the hit to local (0, 0), the rectangle's lower-left corner,
    // which counts as inside.
    EXPECT_TRUE(isScreenPointInRect(Vec2(10, 20), camera, worldToLocal, Rect(0, 0, 1, 1), nullptr));
}

TEST_F(SceneGLTest, BackgroundBrushesByPixel)
{
    ScopedProjection projection(Director::Projection::_2D);
    StagedScene staged(Scene::create());
    Camera* camera = staged.scene->getDefaultCamera();
    // Depth is cleared too, because the depth brush below writes depth.
    auto clearTo = [](float r, float g, float b) {
        glClearColor(r, g, b, 1);
        glClearDepthf(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };

    CameraBackgroundColorBrush* colour = CameraBackgroundBrush::createColorBrush(Color4F(0, 1, 0, 1), 0);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->getBrushType(), CameraBackgroundBrush::BrushType::COLOR);
    camera->setBackgroundBrush(colour);
    EXPECT_TRUE(camera->isBrushValid());
    clearTo(1, 0, 0);
    renderScene(staged.scene);
    // An opaque green brush replaces the red clear.
    EXPECT_EQ(readPixel(32, 24), kGreen);

    colour->setColor(Color4F(0, 0, 1, 0.5f));
    clearTo(1, 0, 0);
    renderScene(staged.scene);
    const Pixel blended = readPixel(5, 5);
    // Blue at alpha 0.5 over red: red falls to about 255 * 0.5 = 128 and blue rises to about 128.
    EXPECT_NEAR(blended[0], 128, 2) << "alpha below 1 blends over what was there";
    EXPECT_NEAR(blended[2], 128, 2);

    CameraBackgroundDepthBrush* depth = CameraBackgroundBrush::createDepthBrush(0.5f);
    ASSERT_NE(depth, nullptr);
    camera->setBackgroundBrush(depth);
    clearTo(1, 0, 0);
    // Depth testing is turned off first so the test can check that the brush leaves it off.
    glDisable(GL_DEPTH_TEST);
    renderScene(staged.scene);
    EXPECT_EQ(readPixel(32, 24), kRed) << "the depth brush leaves colour untouched";
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << "depth testing is off again afterwards";
    GLboolean colourMask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    EXPECT_TRUE(colourMask[0] && colourMask[1] && colourMask[2] && colourMask[3]);

    CameraBackgroundBrush* none = CameraBackgroundBrush::createNoneBrush();
    camera->setBackgroundBrush(none);
    clearTo(0, 0, 1);
    renderScene(staged.scene);
    // The none brush leaves the blue clear as it is.
    EXPECT_EQ(readPixel(3, 3), kBlue);

    CameraBackgroundSkyBoxBrush* sky = CameraBackgroundSkyBoxBrush::create();
    ASSERT_NE(sky, nullptr);
    EXPECT_TRUE(sky->isValid());
    sky->setActived(false);
    EXPECT_FALSE(sky->isValid()) << "an inactive skybox is not valid";
    camera->setBackgroundBrush(sky);
    clearTo(0, 0, 1);
    renderScene(staged.scene);
    EXPECT_EQ(readPixel(3, 3), kBlue) << "an inactive skybox draws nothing";
    // Six faces whose files the test never writes give no brush.
    EXPECT_EQ(CameraBackgroundBrush::createSkyboxBrush("a.png", "b.png", "c.png", "d.png", "e.png", "f.png"), nullptr);
    camera->setBackgroundBrush(nullptr);
    // With no brush set, the camera reports its brush as not valid.
    EXPECT_FALSE(camera->isBrushValid());
}
