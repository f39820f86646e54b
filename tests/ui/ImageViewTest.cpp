// Image views: the natural and the stretched picture, nine-slice with its
// insets and the size flag, texture rectangles, blend functions by pixel,
// empty names and clones.

#include "ImageWidgetTestSupport.h"
#include "platform/GLHeaders.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "scene/LayerColor.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

namespace ui_test {
namespace {

using ui::ImageView;
using ui::Scale9Sprite;

// Writes a 64 x 32 image, red where x < 32 and green beyond. The colour change at the middle lets
// pixel reads show both where the image lies and how it is stretched.
class ImageViewTest : public ImageWidgetTest
{
protected:
    void SetUp() override
    {
        ImageWidgetTest::SetUp();
        // 64 x 32: red left half, green right half.
        writePng("halves.png", 64, 32, [](int x, int) { return x < 32 ? kRed : kGreen; });
    }
};

TEST_F(ImageViewTest, NaturalAndStretchedPictures)
{
    ImageView* view = stage(ImageView::create("halves.png"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getDescription(), "ImageView");
    EXPECT_TRUE(view->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(view->getContentSize(), Size(64, 32));
    EXPECT_EQ(view->getVirtualRendererSize(), Size(64, 32));
    EXPECT_EQ(view->getVirtualRenderer()->getParent(), view);

    // Natural: spans x 208 .. 272.
    renderScene();
    // The 64-wide image centred on x 240 spans 208 to 272. Red and green meet at 240, and x 275 is
    // past the image on the black clear colour.
    for (const auto& [x, expected] :
         {std::pair<int, Pixel>{210, kRed}, {238, kRed}, {242, kGreen}, {270, kGreen}, {275, kBlack}})
    {
        const Pixel got = pixel(x, 160);
        EXPECT_TRUE(near(got, expected)) << "natural, x " << x << ": got " << describe(got);
    }

    // 128 x 32 without nine-slice: the whole image stretched, x 176 .. 304.
    view->ignoreContentAdaptWithSize(false);
    view->setContentSize(Size(128, 32));
    renderScene();
    for (const auto& [x, expected] :
         {std::pair<int, Pixel>{178, kRed}, {236, kRed}, {244, kGreen}, {302, kGreen}, {306, kBlack}})
    {
        const Pixel got = pixel(x, 160);
        EXPECT_TRUE(near(got, expected)) << "stretched, x " << x << ": got " << describe(got);
    }
}

TEST_F(ImageViewTest, NineSliceInsetsAndTheSizeFlag)
{
    ImageView* view = ImageView::create("halves.png");
    view->setCapInsets(Rect(10, 10, 100, 10));
    // 10 + 100 passes the 64-wide image, so x becomes 64 / 2 = 32 with width 1. On y, 10 + 10 = 20
    // fits within 32 and is kept.
    EXPECT_EQ(view->getCapInsets(), Rect(32, 10, 1, 10)) << "restricted to the 64 x 32 image";

    // Turning nine-slice on also turns natural sizing off, and hands the clipped insets to the
    // Scale9Sprite renderer in slice mode.
    view->setScale9Enabled(true);
    EXPECT_TRUE(view->isScale9Enabled());
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    auto* renderer = dynamic_cast<Scale9Sprite*>(view->getVirtualRenderer());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->getRenderingType(), Scale9Sprite::RenderingType::SLICE);
    EXPECT_EQ(renderer->getCapInsets(), Rect(32, 10, 1, 10));

    view->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize()) << "refused while nine-slice is on";

    // The texture rectangle belongs to the slices while nine-slice is on.
    const Rect before = renderer->getTextureRect();
    // While slicing, a new texture rectangle is not passed to the renderer.
    view->setTextureRect(Rect(0, 0, 16, 16));
    EXPECT_EQ(renderer->getTextureRect(), before);

    // Turning nine-slice off restores the natural-sizing flag from before it was turned on, and
    // puts the renderer in simple mode.
    view->setScale9Enabled(false);
    EXPECT_TRUE(view->isIgnoreContentAdaptWithSize()) << "the flag from before nine-slice";
    EXPECT_EQ(renderer->getRenderingType(), Scale9Sprite::RenderingType::SIMPLE);

    // Off, the rectangle reaches the image; the widget's sizes stay.
    view->setTextureRect(Rect(0, 0, 16, 16));
    EXPECT_EQ(renderer->getTextureRect(), Rect(0, 0, 16, 16));
    EXPECT_EQ(view->getContentSize(), Size(64, 32));
    EXPECT_EQ(view->getVirtualRendererSize(), Size(64, 32));
}

TEST_F(ImageViewTest, BlendFunctionReachesTheDrawnImage)
{
    // An opaque red layer drawn behind the view at z -1, so blending can be read from the pixel.
    LayerColor* backdrop = LayerColor::create(Color4B(255, 0, 0, 255));
    scene->addChild(backdrop, -1);
    writePng("green.png", 32, 32, kGreen);
    ImageView* view = stage(ImageView::create("green.png"));

    Pixel got = drawnPixel(240, 160);
    EXPECT_TRUE(near(got, kGreen)) << "over: " << describe(got);

    view->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(view->getBlendFunc().dst, BlendFunc::ADDITIVE.dst);
    got = drawnPixel(240, 160);
    // Additive blending adds the green image to the red backdrop, giving yellow (255, 255, 0).
    EXPECT_TRUE(near(got, Pixel{255, 255, 0, 255})) << "added: " << describe(got);

    // Programs set on the view reach its image.
    GLProgramState* gray = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_GRAYSCALE, static_cast<Sprite*>(view->getVirtualRenderer())->getTexture());
    // Blending goes back to premultiplied alpha first, so the red backdrop is not added into the
    // gray result.
    view->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    view->setGLProgramState(gray);
    EXPECT_EQ(view->getVirtualRenderer()->getGLProgramState(), gray);
    got = drawnPixel(240, 160);
    EXPECT_TRUE(isGray(got)) << "gray program: " << describe(got);
}

TEST_F(ImageViewTest, EmptyNameKeepsImageNameAndType)
{
    writePng("green.png", 32, 32, kGreen);
    loadSheet("sheet.plist", "green.png", 32, 32, {{"square", 0, 0, 16, 16}});
    ImageView* view = ImageView::create("square", Widget::TextureResType::PLIST);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getContentSize(), Size(16, 16));
    Texture2D* shown = static_cast<Sprite*>(view->getVirtualRenderer())->getTexture();

    // Loading an empty name keeps the frame name, its type 1 (PLIST), the texture shown and the 16
    // x 16 size.
    view->loadTexture("");
    EXPECT_EQ(view->getRenderFile().file, "square");
    EXPECT_EQ(view->getRenderFile().type, 1);
    EXPECT_EQ(static_cast<Sprite*>(view->getVirtualRenderer())->getTexture(), shown);
    EXPECT_EQ(view->getContentSize(), Size(16, 16));

    // A new view whose own size was set takes the first image's size as its custom size.
    ImageView* sized = ImageView::create();
    // The view starts with natural sizing off and no image. Its first load still sets the content
    // size to the image's 64 x 32.
    sized->ignoreContentAdaptWithSize(false);
    sized->loadTexture("halves.png");
    EXPECT_EQ(sized->getContentSize(), Size(64, 32));
}

TEST_F(ImageViewTest, ClonesShowTheSameImage)
{
    ImageView* model = ImageView::create("halves.png");
    model->setScale9Enabled(true);
    model->setCapInsets(Rect(4, 4, 8, 8));
    // The model is nine-sliced with 4 x 8 insets and stretched to 100 x 40, so the clone checks
    // cover slicing state and size.
    model->setContentSize(Size(100, 40));

    auto* copy = dynamic_cast<ImageView*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getCapInsets(), Rect(4, 4, 8, 8));
    EXPECT_EQ(copy->getContentSize(), Size(100, 40));
    // The renderer size stays the image's 64 x 32 while the content size is the stretched 100 x
    // 40.
    EXPECT_EQ(copy->getVirtualRendererSize(), Size(64, 32));
    EXPECT_EQ(copy->getRenderFile().file, "") << "names are not copied";
    stage(copy);
    renderScene();
    // The 100-wide copy at x 240 spans 190 to 290. Near the left edge it shows the red half, and
    // near the right the green.
    for (const auto& [x, expected] : {std::pair<int, Pixel>{192, kRed}, {288, kGreen}})
    {
        const Pixel got = pixel(x, 160);
        EXPECT_TRUE(near(got, expected)) << x << ": got " << describe(got);
    }
}

} // namespace
} // namespace ui_test
