/*
 * Tests the Director's projections and matrix stacks against the 960 x 640 window the DirectorTest
 * fixture starts with. It covers view-to-GL point conversion, the matrices each projection loads
 * and the event it sends, and how the projection is applied again when the design size or the view
 * changes. It also covers the model-view, projection and texture stacks, their deprecated
 * wrappers, and the window answers given after a crash dump. The last two tests each run in a
 * child process through EXPECT_EXIT, so that a fresh Director singleton reads the configuration at
 * start-up and reports its answer on stderr, which is matched as a regular expression.
 */
#include "DirectorFixture.h"

#include "core/Configuration.h"
#include "core/Deprecated.h"
#include "core/math/Vec4.h"

#include <cmath>
#include <functional>

using namespace director_test;

namespace {

// Runs fn with stdout redirected into gtest's capture buffer and returns everything it printed.
// Captures cannot be nested, so fn must not capture output itself.
std::string captureLog(const std::function<void()>& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

// A view with no frame and no design size.
class EmptyView : public GLView
{
public:
    // Overrides the view's pure virtuals with no-ops so the class can be instantiated; it never
    // sets a frame or a design size, so a Director showing it has a zero window size.
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// Builds a pure translation matrix. The tests use translations because their products are easy to
// predict: T(1,0,0) times T(0,2,0) is T(1,2,0).
Mat4 translation(float x, float y, float z)
{
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

::testing::AssertionResult matEq(const Mat4& a, const Mat4& b)
{
    // Compares all 16 elements with an absolute tolerance of 1e-4, reporting the first index that
    // differs so a failure names the element.
    for (int i = 0; i < 16; ++i)
    {
        if (std::fabs(a.m[i] - b.m[i]) > 1e-4f)
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
    }
    return ::testing::AssertionSuccess();
}

void expectNear(const Vec2& actual, const Vec2& expected, float tolerance, const std::string& what)
{
    // The label in `what` is attached to each coordinate's failure so a loop over cases shows
    // which projection and direction failed.
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

} // namespace

TEST_F(DirectorTest, ViewAndGLPointsConvertBothWaysInBothProjections)
{
    // Both projections make the z = 0 plane fill the 960 x 640 window, GL
    // origin at the lower left, view origin at the upper left.
    struct Case
    {
        Vec2 view;
        Vec2 gl;
    };
    // View coordinates have y growing downwards and GL coordinates have y growing upwards, so x is
    // kept and y becomes 640 - y: view (100, 40) becomes GL (100, 600), and the centre (480, 320)
    // maps to itself.
    const Case cases[] = {
        {Vec2(0, 0), Vec2(0, 640)},     {Vec2(0, 640), Vec2(0, 0)},       {Vec2(960, 0), Vec2(960, 640)},
        {Vec2(960, 640), Vec2(960, 0)}, {Vec2(480, 320), Vec2(480, 320)}, {Vec2(100, 40), Vec2(100, 600)},
    };
    // Each conversion runs under both projections; the 3D one goes through a perspective matrix,
    // hence the 0.05 tolerance rather than exact equality.
    for (Director::Projection projection : {Director::Projection::_2D, Director::Projection::_3D})
    {
        director->setProjection(projection);
        ASSERT_EQ(director->getProjection(), projection);
        const std::string name = projection == Director::Projection::_2D ? "2D " : "3D ";
        for (const Case& c : cases)
        {
            // Each case is checked in both directions, so an asymmetric bug in either conversion
            // is caught.
            expectNear(director->convertToGL(c.view), c.gl, 0.05f, name + "to GL");
            expectNear(director->convertToUI(c.gl), c.view, 0.05f, name + "to UI");
        }
    }
}

TEST_F(DirectorTest, ProjectionsLoadTheirMatricesAndTellListeners)
{
    std::vector<std::string> events;
    // The fixture helper appends the name of each director event it fires to `events`, which is
    // how the announcements are counted below.
    recordEvents(&events);

    director->setProjection(Director::Projection::_2D);
    // Held by reference to the projection stack's top; it is used before any later load changes
    // that top.
    const Mat4& projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    // Orthographic over the window with depth -1024..1024.
    Vec4 corner = projection * Vec4(960, 640, 1024, 1);
    EXPECT_NEAR(corner.x, 1.0f, 1e-5);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5);
    EXPECT_NEAR(corner.z, -1.0f, 1e-5);
    // The 2D projection also leaves the model-view top at identity.
    EXPECT_TRUE(matEq(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY));

    director->setProjection(Director::Projection::_3D);
    // 554.2563 equals 320 / tan(30 degrees), half the 640 window height divided by the tangent of
    // half a 60-degree angle, so the window's full height just fills the view at z = 0.
    EXPECT_NEAR(director->getZEye(), 554.2563f, 1e-3);
    // The eye looks down at the window centre from zEye; the far plane lies
    // half a window height behind the z = 0 plane.
    Vec4 centre = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) * Vec4(480, 320, 0, 1);
    // Dividing by w gives normalized coordinates; the window centre must project to the origin.
    EXPECT_NEAR(centre.x / centre.w, 0.0f, 1e-5);
    EXPECT_NEAR(centre.y / centre.w, 0.0f, 1e-5);
    // At z = 0, w equals the distance from the eye, which is zEye.
    EXPECT_NEAR(centre.w, director->getZEye(), 1e-2);
    Vec4 farPoint = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) * Vec4(480, 320, -320, 1);
    // A point 320 below the z = 0 plane must reach depth 1, which places the far plane there.
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-4);

    // A custom projection loads nothing but is stored and announced.
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, translation(1, 2, 3));
    events.clear();
    director->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(director->getProjection(), Director::Projection::CUSTOM);
    EXPECT_TRUE(matEq(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), translation(1, 2, 3)));
    EXPECT_EQ(events, std::vector<std::string>({"director_projection_changed"}));

    // An unknown value is logged and stored; nothing is loaded.
    events.clear();
    // Seven is outside the enum's listed values, so setProjection takes its unrecognized branch.
    const auto unknown = static_cast<Director::Projection>(7);
    const std::string out = captureLog([&] { director->setProjection(unknown); });
    // The message is compared exactly, trailing newline included.
    EXPECT_EQ(out, "tessera: Director: unrecognized projection\n");
    EXPECT_EQ(director->getProjection(), unknown);
    EXPECT_TRUE(matEq(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), translation(1, 2, 3)));
    // Even the unknown value sends exactly one projection-changed event.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(DirectorTest, ResizingTheDesignAppliesTheProjectionAgain)
{
    std::vector<std::string> events;
    recordEvents(&events);
    // SHOW_ALL at 480 x 320 makes the Director's window 480 x 320, and the projection is applied
    // again for the new size: one event, and view (0, 0) now maps to GL (0, 320).
    s_view->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
    EXPECT_TRUE(director->getWinSize().equals(Size(480, 320)));
    EXPECT_EQ(events, std::vector<std::string>({"director_projection_changed"}));
    expectNear(director->convertToGL(Vec2(0, 0)), Vec2(0, 320), 0.05f, "design 480 x 320");
    // The fixture's 960 x 640 design is restored so later tests see the usual window.
    s_view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    expectNear(director->convertToGL(Vec2(0, 0)), Vec2(0, 640), 0.05f, "design 960 x 640");
}

TEST_F(DirectorTest, ZeroWindowSizeLeavesTheProjectionAlone)
{
    std::vector<std::string> events;
    recordEvents(&events);
    director->setProjection(Director::Projection::_2D);
    const Mat4 before = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    events.clear();

    // The view is swapped for one of no size, then back.
    auto* empty = new EmptyView();
    // Switching views prints output, so it is captured to keep the test output quiet.
    captureLog([&] { director->setOpenGLView(empty); });
    // Drops the reference the test took with new; from here on the test does not own the view.
    empty->release();
    EXPECT_TRUE(director->getWinSize().equals(Size::ZERO));
    events.clear();
    // With a zero window size, setProjection prints a warning and returns before storing anything,
    // so the type stays 2D, the matrix stays as it was and no event is sent.
    const std::string out = captureLog([&] { director->setProjection(Director::Projection::_3D); });
    EXPECT_EQ(out, "tessera: warning, Director::setProjection() failed because size is 0\n");
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    EXPECT_TRUE(matEq(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), before));
    EXPECT_TRUE(events.empty());

    // Putting the fixture's view back must bring back the 960 x 640 window and visible size for
    // the tests that follow.
    captureLog([&] { director->setOpenGLView(s_view); });
    EXPECT_TRUE(director->getWinSize().equals(Size(960, 640)));
    EXPECT_EQ(director->getVisibleSize().width, 960.0f);
}

TEST_F(DirectorTest, MatrixStacksPushLoadMultiplyAndPop)
{
    using T = MATRIX_STACK_TYPE;
    // The same sequence of operations runs on each of the three stacks.
    for (T type : {T::MATRIX_STACK_MODELVIEW, T::MATRIX_STACK_PROJECTION, T::MATRIX_STACK_TEXTURE})
    {
        const Mat4 base = director->getMatrix(type);
        // The one-argument push duplicates the top, so the top is unchanged until the next load.
        director->pushMatrix(type);
        EXPECT_TRUE(matEq(director->getMatrix(type), base)) << "push copies the top";
        director->loadMatrix(type, translation(1, 0, 0));
        // Multiplying combines with the current top: T(1,0,0) times T(0,2,0) gives T(1,2,0).
        director->multiplyMatrix(type, translation(0, 2, 0));
        EXPECT_TRUE(matEq(director->getMatrix(type), translation(1, 2, 0)));
        // The two-argument push puts the given matrix on top instead of a copy.
        director->pushMatrix(type, translation(5, 5, 5));
        EXPECT_TRUE(matEq(director->getMatrix(type), translation(5, 5, 5)));
        director->loadIdentityMatrix(type);
        EXPECT_TRUE(matEq(director->getMatrix(type), Mat4::IDENTITY));
        // Each pop removes one level, so two pops take the stack back to where it started.
        director->popMatrix(type);
        EXPECT_TRUE(matEq(director->getMatrix(type), translation(1, 2, 0)));
        director->popMatrix(type);
        EXPECT_TRUE(matEq(director->getMatrix(type), base)) << "pop restores";
    }

    // Operations on one stack leave the others alone; an unknown type does
    // nothing and reads the model-view stack.
    const Mat4 projection = director->getMatrix(T::MATRIX_STACK_PROJECTION);
    director->pushMatrix(T::MATRIX_STACK_MODELVIEW, translation(7, 0, 0));
    // Five is outside the three listed stack types.
    const auto unknown = static_cast<T>(5);
    director->pushMatrix(unknown);
    director->loadMatrix(unknown, translation(9, 9, 9));
    director->multiplyMatrix(unknown, translation(9, 9, 9));
    director->popMatrix(unknown);
    // Every operation on the unknown type had no effect, and reading it returns the model-view
    // top, which is still T(7,0,0).
    EXPECT_TRUE(matEq(director->getMatrix(unknown), translation(7, 0, 0)));
    EXPECT_TRUE(matEq(director->getMatrix(T::MATRIX_STACK_PROJECTION), projection));
    director->popMatrix(T::MATRIX_STACK_MODELVIEW);

    // GL to clip is the projection top times the model-view top.
    director->pushMatrix(T::MATRIX_STACK_MODELVIEW, translation(3, 0, 0));
    // GL-to-clip is the projection top multiplied by the model-view top, with the projection on
    // the left.
    Mat4 clip;
    GLToClipTransform(&clip);
    EXPECT_TRUE(matEq(clip, projection * translation(3, 0, 0)));
    // A null output pointer is also passed in; the test only requires that the call returns.
    GLToClipTransform(nullptr);
    director->popMatrix(T::MATRIX_STACK_MODELVIEW);
}

TEST_F(DirectorTest, ProjectionStacksByIndex)
{
    // Replaces the single projection stack with three, each starting at identity.
    director->initProjectionMatrixStack(3);
    EXPECT_EQ(director->getProjectionMatrixStackSize(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(matEq(director->getProjectionMatrix(i), Mat4::IDENTITY));

    // Operations by index touch only that stack: stack 2 changes while stack 1 stays at identity.
    director->loadProjectionMatrix(translation(2, 0, 0), 2);
    director->pushProjectionMatrix(2);
    director->multiplyProjectionMatrix(translation(0, 3, 0), 2);
    EXPECT_TRUE(matEq(director->getProjectionMatrix(2), translation(2, 3, 0)));
    EXPECT_TRUE(matEq(director->getProjectionMatrix(1), Mat4::IDENTITY));
    director->loadProjectionIdentityMatrix(2);
    EXPECT_TRUE(matEq(director->getProjectionMatrix(2), Mat4::IDENTITY));
    director->popProjectionMatrix(2);
    EXPECT_TRUE(matEq(director->getProjectionMatrix(2), translation(2, 0, 0)));
    // The projection-type operations act on the first stack.
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, translation(4, 0, 0));
    EXPECT_TRUE(matEq(director->getProjectionMatrix(0), translation(4, 0, 0)));

    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, translation(1, 1, 1));
    // The reset leaves a single projection stack and identity on all three stack kinds, undoing
    // the model-view push above.
    director->resetMatrixStack();
    EXPECT_EQ(director->getProjectionMatrixStackSize(), 1u);
    EXPECT_TRUE(matEq(director->getProjectionMatrix(0), Mat4::IDENTITY));
    EXPECT_TRUE(matEq(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY));
    EXPECT_TRUE(matEq(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE), Mat4::IDENTITY));
}

TEST_F(DirectorTest, DeprecatedMatrixWrappersActOnTheModelViewStack)
{
    // The deprecated functions act on whichever stack is active, so the test needs the model-view
    // stack to be the active one.
    ASSERT_EQ(currentActiveStackType, MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    const Mat4 base = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    kmGLPushMatrix();
    // Translating multiplies the top on the right: base times T(10, 0, 0).
    kmGLTranslatef(10, 0, 0);
    EXPECT_TRUE(matEq(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), base * translation(10, 0, 0)));
    const Mat4 loaded = translation(0, 0, 4);
    kmGLLoadMatrix(&loaded);
    EXPECT_TRUE(matEq(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), loaded));
    // A null matrix is accepted; the pop that follows still restores base, so nothing pushed by
    // the test is left behind.
    kmGLLoadMatrix(nullptr);
    kmGLPopMatrix();
    EXPECT_TRUE(matEq(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), base));

    // The deprecated constants must keep the values of the names they alias.
    EXPECT_STREQ(kCCShader_PositionLengthTexureColor, "ShaderPositionLengthTextureColor");
    EXPECT_STREQ(kCCUniformSampler_s, "CC_Texture0");
    EXPECT_EQ(kCCBlendFuncDisable.dst, static_cast<uint32_t>(GL_ZERO));
    EXPECT_EQ(ccORANGE, Color3B(255, 127, 0));
    EXPECT_EQ(KM_VEC3_NEG_Z, Vec3(0, 0, -1));
}

TEST_F(DirectorTest, WindowAnswersFollowTheView)
{
    EXPECT_TRUE(director->getWinSize().equals(Size(960, 640)));
    // A content scale of 2 doubles the pixel size: 960 x 640 becomes 1920 x 1280. The scale is put
    // back to 1 before the visible-size check.
    director->setContentScaleFactor(2.0f);
    EXPECT_TRUE(director->getWinSizeInPixels().equals(Size(1920, 1280)));
    director->setContentScaleFactor(1.0f);
    EXPECT_TRUE(director->getVisibleSize().equals(Size(960, 640)));
    EXPECT_EQ(director->getVisibleOrigin(), Vec2::ZERO);

    // After a crash dump the Director has no view: zero answers, and frames
    // neither poll, draw the scene nor present.
    std::vector<std::string> events;
    recordEvents(&events);
    director->runWithScene(Scene::create());
    // After a crash dump the Director has no view, so the window queries answer zero sizes and
    // rectangles.
    director->onCrashDump();
    EXPECT_EQ(director->getOpenGLView(), nullptr);
    EXPECT_TRUE(director->getVisibleSize().equals(Size::ZERO));
    EXPECT_TRUE(director->getSafeAreaRect().equals(Rect::ZERO));
    const unsigned frames = director->getTotalFrames();
    tick();
    // The frame still counts and still sends the after-visit event even without a view.
    EXPECT_EQ(director->getTotalFrames(), frames + 1) << "the frame still runs";
    EXPECT_NE(std::find(events.begin(), events.end(), "director_after_visit"), events.end());
    // Reattaching the fixture's view keeps the following tests working; its output is captured and
    // discarded.
    captureLog([&] { director->setOpenGLView(s_view); });
    EXPECT_EQ(director->getOpenGLView(), s_view);
}

TEST(DirectorFresh, ConfigurationChoosesTheProjectionAtStartUp)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    struct Case
    {
        const char* value;
        const char* expected;
    };
    // The match is case-sensitive: "2D" is not recognised and yields 1, the same value as "3d".
    for (const Case& c : {Case{"2d", "0"}, Case{"3d", "1"}, Case{"custom", "2"}, Case{"2D", "1"}})
    {
        // std::_Exit ends the child without running static destructors or atexit handlers, so the
        // exit code and stderr contain only what the block wrote.
        EXPECT_EXIT(
            {
                Configuration::getInstance()->setValue("tessera.gl.projection", Value(c.value));
                std::fprintf(stderr, "[%d]", static_cast<int>(Director::getInstance()->getProjection()));
                std::fflush(stderr);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), std::string("^\\[") + c.expected + "\\]$")
            << c.value;
    }
}

TEST(DirectorFresh, ConfigurationSetsTheFrameRate)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    struct Case
    {
        Value fps;
        const char* expected;
    };
    // A rate from a configuration file that gives no interval falls back to 60.
    for (const Case& c : {Case{Value(30), "0.0333 1"}, Case{Value(0), "0.0167 1"}, Case{Value(-5), "0.0167 1"},
                          Case{Value("fast"), "0.0167 1"}})
    {
        EXPECT_EXIT(
            {
                Configuration::getInstance()->setValue("tessera.fps", c.fps);
                Configuration::getInstance()->setValue("tessera.display_fps", Value(true));
                Director* director = Director::getInstance();
                std::fprintf(stderr, "[%.4f %d]", director->getAnimationInterval(), director->isDisplayStats() ? 1 : 0);
                std::fflush(stderr);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), std::string("^\\[") + c.expected + "\\]$")
            << c.fps.asString();
    }
}
