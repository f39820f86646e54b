/*
 * Checks the portable GLView's resolution math with no platform surface. BareGLView stubs out the
 * platform calls so that setFrameSize and setDesignResolutionSize can run alone. A table gives
 * each policy's scales, pixel view-port, resulting design size and visible area for one frame and
 * design pair. Further tests cover how the frame seeds the design size, how a zero design side is
 * rejected, and how view-port and scissor values in design points are scaled and offset by the
 * view-port origin. A GLTestContext supplies the current GL context that the GL queries read.
 */
#include <gtest/gtest.h>

#include "core/Director.h"
#include "platform/GLView.h"
#include "scene/Camera.h"
#include "support/GLTestContext.h"

using namespace tessera;

namespace {

// The portable view on its own: no platform surface behind it.
class BareGLView : public GLView
{
public:
    // Empty bodies: none of these tests needs a surface, a buffer swap or a keyboard.
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

struct PolicyCase
{
    const char* name;
    ResolutionPolicy policy;
    // EXACT_FIT scales each axis alone: 2048/1136 ≈ 1.8028 and 1536/640 = 2.4. NO_BORDER and
    // FIXED_HEIGHT use the larger, 2.4. SHOW_ALL and FIXED_WIDTH use the smaller, 1.8028.
    float scaleX, scaleY;
    // In pixels. NO_BORDER is 1136 × 2.4 = 2726.4 wide and centred, giving x = (2048 − 2726.4)/2 =
    // −339.2. SHOW_ALL is 640 × 1.8028 ≈ 1153.8 high, giving y ≈ 191.1.
    Rect viewPort;
    // The fixed policies adapt the design. FIXED_HEIGHT gives 854 wide (2048/2.4 ≈ 853.3), so its
    // view-port is 854 × 2.4 = 2049.6 with x = −0.8. FIXED_WIDTH gives 852 high (1536/1.8028).
    Size design;
    // Only NO_BORDER shows less than the design: 2048/2.4 ≈ 853.33 wide, starting (1136 −
    // 853.33)/2 ≈ 141.33 in.
    Size visibleSize;
    Vec2 visibleOrigin;
};

// Frame 2048 x 1536 pixels, design 1136 x 640 points.
const PolicyCase kPolicies[] = {
    {"EXACT_FIT", ResolutionPolicy::EXACT_FIT, 1.8028f, 2.4f, Rect(0, 0, 2048, 1536), Size(1136, 640), Size(1136, 640),
     Vec2(0, 0)},
    {"NO_BORDER", ResolutionPolicy::NO_BORDER, 2.4f, 2.4f, Rect(-339.2f, 0, 2726.4f, 1536), Size(1136, 640),
     Size(853.33f, 640), Vec2(141.33f, 0)},
    {"SHOW_ALL", ResolutionPolicy::SHOW_ALL, 1.8028f, 1.8028f, Rect(0, 191.10f, 2048, 1153.80f), Size(1136, 640),
     Size(1136, 640), Vec2(0, 0)},
    {"FIXED_HEIGHT", ResolutionPolicy::FIXED_HEIGHT, 2.4f, 2.4f, Rect(-0.8f, 0, 2049.6f, 1536), Size(854, 640),
     Size(854, 640), Vec2(0, 0)},
    {"FIXED_WIDTH", ResolutionPolicy::FIXED_WIDTH, 1.8028f, 1.8028f, Rect(0, 0, 2048, 1536), Size(1136, 852),
     Size(1136, 852), Vec2(0, 0)},
};

// Each component is checked on its own, so a failure names the one that is off.
void expectRect(const Rect& actual, const Rect& expected, float tolerance)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

TEST(ResolutionPolicy, FivePoliciesGiveTheirScalesViewPortAndVisibleArea)
{
    tessera_test::GLTestContext context(8, 8);
    ASSERT_TRUE(context.ok());
    for (const PolicyCase& c : kPolicies)
    {
        SCOPED_TRACE(c.name);
        // A fresh view per case, so no policy or design carries over into the next case.
        BareGLView view;
        view.setFrameSize(2048, 1536);
        view.setDesignResolutionSize(1136, 640, c.policy);
        EXPECT_EQ(view.getResolutionPolicy(), c.policy);
        EXPECT_NEAR(view.getScaleX(), c.scaleX, 1e-3);
        EXPECT_NEAR(view.getScaleY(), c.scaleY, 1e-3);
        expectRect(view.getViewPortRect(), c.viewPort, 0.02f);
        EXPECT_NEAR(view.getDesignResolutionSize().width, c.design.width, 1e-3);
        EXPECT_NEAR(view.getDesignResolutionSize().height, c.design.height, 1e-3);
        EXPECT_NEAR(view.getVisibleSize().width, c.visibleSize.width, 0.01);
        EXPECT_NEAR(view.getVisibleSize().height, c.visibleSize.height, 0.01);
        EXPECT_NEAR(view.getVisibleOrigin().x, c.visibleOrigin.x, 0.01);
        EXPECT_NEAR(view.getVisibleOrigin().y, c.visibleOrigin.y, 0.01);
        expectRect(view.getVisibleRect(), Rect(c.visibleOrigin, c.visibleSize), 0.01f);
        // For this view the safe area is exactly the visible rect.
        expectRect(view.getSafeAreaRect(), view.getVisibleRect(), 0.0f);

        // The Director's window follows the design size; GL draws on the whole frame.
        EXPECT_TRUE(Director::getInstance()->getWinSize().equals(view.getDesignResolutionSize()));
        // The GL viewport covers the whole frame even when the policy's view-port is wider or
        // offset.
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 2048);
        EXPECT_EQ(viewport[3], 1536);
    }
}

TEST(ResolutionPolicy, FrameSizeSeedsTheDesignSizeOnlyOnce)
{
    BareGLView view;
    // Only the first frame size seeds the design size. Later frame sizes change the frame alone.
    view.setFrameSize(640, 480);
    EXPECT_TRUE(view.getDesignResolutionSize().equals(Size(640, 480)));
    view.setFrameSize(800, 600);
    EXPECT_TRUE(view.getDesignResolutionSize().equals(Size(640, 480)));
    EXPECT_TRUE(view.getFrameSize().equals(Size(800, 600)));

    // A zero side is ignored; the view keeps its last design.
    view.setDesignResolutionSize(0, 300, ResolutionPolicy::SHOW_ALL);
    EXPECT_TRUE(view.getDesignResolutionSize().equals(Size(640, 480)));
    // The rejected call records no policy either, so it stays UNKNOWN.
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::UNKNOWN);

    // Without a frame nothing is computed yet.
    BareGLView empty;
    empty.setDesignResolutionSize(100, 100, ResolutionPolicy::SHOW_ALL);
    // With no frame size the scale stays at 1 and the view-port at zero.
    EXPECT_EQ(empty.getScaleX(), 1.0f);
    EXPECT_TRUE(empty.getViewPortRect().equals(Rect::ZERO));
}

TEST(ResolutionPolicy, ViewPortAndScissorInDesignPoints)
{
    tessera_test::GLTestContext context(8, 8);
    ASSERT_TRUE(context.ok());
    BareGLView view;
    view.setFrameSize(2048, 1536);
    view.setDesignResolutionSize(1136, 640, ResolutionPolicy::SHOW_ALL);
    // Under SHOW_ALL here, s ≈ 1.8028 and oy ≈ 191.1, the bottom bar.
    const float s = view.getScaleX();
    const float oy = view.getViewPortRect().origin.y;

    view.setViewPortInPoints(10, 20, 300, 200);
    // The point rect lands in the Camera's default viewport as x·s, y·s + oy, w·s, h·s. For
    // example, bottom = 20 × 1.8028 + 191.1 ≈ 227.2.
    const experimental::Viewport& vp = Camera::getDefaultViewport();
    EXPECT_NEAR(vp._left, 10 * s, 1e-3);
    EXPECT_NEAR(vp._bottom, 20 * s + oy, 1e-3);
    EXPECT_NEAR(vp._width, 300 * s, 1e-3);
    EXPECT_NEAR(vp._height, 200 * s, 1e-3);

    view.setScissorInPoints(10, 20, 300, 200);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // The scissor box gets the same scaled values truncated to whole pixels, hence the one-pixel
    // tolerance when reading it back in points.
    EXPECT_EQ(box[0], GLint(10 * s));
    EXPECT_EQ(box[1], GLint(20 * s + oy));
    EXPECT_EQ(box[2], GLint(300 * s));
    EXPECT_EQ(box[3], GLint(200 * s));
    // Back in points, within the truncation of one pixel.
    expectRect(view.getScissorRect(), Rect(10, 20, 300, 200), 1.0f / s + 1e-3f);

    // isScissorEnabled follows the GL state, so it reflects glEnable and glDisable made directly.
    EXPECT_FALSE(view.isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view.isScissorEnabled());
    glDisable(GL_SCISSOR_TEST);
}

} // namespace
