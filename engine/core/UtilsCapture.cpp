/*
 * Captures run in two steps around the frame. captureScreen arms the shared command and a one-shot
 * after-draw listener. Once the frame is drawn, the listener removes itself, queues the command
 * and renders, so onCaptureScreen reads the pixels, flips them into an Image and hands it to the
 * I/O thread. After the save the callback runs, and finishScreenCapture ends the capture begun by
 * startScreenCapture. captureNode and captureNodeSprite check texture sides, move the node so its
 * content starts at the texture origin, draw it, restore its place and flush the renderer before
 * the result is read.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "core/AsyncTaskPool.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/Utils.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "scene/Node.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

// Screen capture: a custom command run after everything else of a frame reads the
// frame buffer back; the file is written on the task pool's I/O thread. Node
// capture: the node is drawn into a render texture and rendered at once.

namespace tessera {
namespace utils {

CustomCommand s_captureScreenCommand;
EventListenerCustom* s_captureScreenListener = nullptr;

void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename)
{
    // A non-null listener means a capture is already armed; the second call only logs, and the
    // first capture goes ahead unchanged.
    TS_RETURN_VOID_IF(s_captureScreenListener,
                      "Warning: CaptureScreen has been called already, don't call more than once in one frame.");
    s_captureScreenCommand.init(std::numeric_limits<float>::max());
    // The shared command's func is replaced on each call; the guard above keeps a single capture
    // armed.
    s_captureScreenCommand.func = [afterCaptured, filename] { onCaptureScreen(afterCaptured, filename); };
    s_captureScreenListener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [](EventCustom*) {
            Director* director = Director::getInstance();
            // The listener removes itself and clears the global before rendering, so a later
            // captureScreen can arm again.
            director->getEventDispatcher()->removeEventListener(s_captureScreenListener);
            s_captureScreenListener = nullptr;
            director->getRenderer()->addCommand(&s_captureScreenCommand);
            // Rendering here runs the queued command at once, after everything the frame has
            // already drawn.
            director->getRenderer()->render();
        });
}

void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename)
{
    Director* director = Director::getInstance();
    // False while an earlier capture is still saving; the caller gets false with its own file
    // name.
    if (!director->startScreenCapture())
    {
        log("Screen capture is already working");
        if (afterCaptured)
            afterCaptured(false, filename);
        return;
    }

    GLView* glView = director->getOpenGLView();
    const Size frameSize = glView ? glView->getFrameSize() : Size::ZERO;
    const int width = static_cast<int>(frameSize.width);
    const int height = static_cast<int>(frameSize.height);
    // A frame with no size gives 0 bytes; a 1920 x 1080 frame gives rows of 7680 bytes and
    // 8,294,400 bytes in all.
    const size_t rowBytes = width > 0 ? static_cast<size_t>(width) * 4 : 0;
    const size_t bytes = height > 0 ? rowBytes * static_cast<size_t>(height) : 0;

    // Bottom-up rows from GL, top-down rows in the image.
    auto* buffer = static_cast<unsigned char*>(ccMalloc(bytes ? bytes : 1));
    auto* flipped = static_cast<unsigned char*>(ccMalloc(bytes ? bytes : 1));
    if (buffer && flipped && bytes)
    {
        // Alignment 1 makes GL pack rows tightly, matching rowBytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
        // GL's row 0 is the bottom line; it goes to row height - 1 of the image.
        for (int row = 0; row < height; ++row)
            std::memcpy(flipped + static_cast<size_t>(height - 1 - row) * rowBytes,
                        buffer + static_cast<size_t>(row) * rowBytes, rowBytes);
    }
    ccFree(buffer);

    auto* image = new (std::nothrow) Image();
    if (!image)
    {
        log("Malloc Image memory failed!");
        ccFree(flipped);
        if (afterCaptured)
            afterCaptured(false, std::string());
        // No task is queued on this path, so the capture ends here.
        director->finishScreenCapture();
        return;
    }
    // The image takes the flipped rows over; a frame of no size leaves it empty and the save fails.
    if (!flipped || !image->initWithRawDataNoCopy(flipped, static_cast<ssize_t>(bytes), width, height, 8))
        ccFree(flipped);

    FileUtils* fileUtils = FileUtils::getInstance();
    // A relative name is appended to the writable path as it stands.
    const std::string outputFile =
        fileUtils->isAbsolutePath(filename) ? filename : fileUtils->getWritablePath() + filename;

    // The save's result travels from the I/O thread to the main-thread answer with the task.
    auto saved = std::make_shared<bool>(false);
    // The last lambda runs on the I/O thread, saves the image and releases it, and the first
    // lambda then reports. The shared bool carries the result between them, and
    // finishScreenCapture after the callback lets the next capture start.
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_IO,
        [afterCaptured, outputFile, saved](void*) {
            if (afterCaptured)
                afterCaptured(*saved, outputFile);
            Director::getInstance()->finishScreenCapture();
        },
        nullptr,
        [image, outputFile, saved] {
            *saved = image->saveToFile(outputFile);
            image->release();
        });
}

namespace {

// Depth 24 / stencil 8, packed.
constexpr GLuint kDepthStencilFormat = GL_DEPTH24_STENCIL8_OES;

// A render texture's side from a float (content size times scale): false for
// values no texture has, which would not even convert to int.
bool textureSide(float value, int* side)
{
    constexpr float kMaxSide = 16384.0f;
    // The negated test also rejects NaN. 100 at scale 1.5 gives 150, while 20000 or any negative
    // scale is refused.
    if (!(value >= 0.0f && value <= kMaxSide))
        return false;
    *side = static_cast<int>(value);
    return true;
}

// Where the node goes so that its content's bottom-left corner is the texture's origin.
Vec2 anchorOffset(Node* node, const Size& size)
{
    // With the anchor ignored, the position is already the bottom-left corner; otherwise a 200 x
    // 100 node with anchor (0.5, 0.5) goes to (100, 50).
    const Vec2 anchor = node->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : node->getAnchorPoint();
    return Vec2(size.width * anchor.x, size.height * anchor.y);
}

} // namespace

Image* captureNode(Node* startNode, float scale)
{
    if (!startNode)
        return nullptr;
    Director* director = Director::getInstance();
    const Size size = startNode->getContentSize();
    int width = 0, height = 0, scaledWidth = 0, scaledHeight = 0;
    // All four sides are checked before anything is drawn or moved.
    TS_RETURN_IF(!textureSide(size.width, &width) || !textureSide(size.height, &height) ||
                     !textureSide(size.width * scale, &scaledWidth) || !textureSide(size.height * scale, &scaledHeight),
                 nullptr, "tessera: captureNode: a capture of %g x %g at scale %g refused", size.width, size.height,
                 scale);
    director->setNextDeltaTimeZero(true);

    RenderTexture* finalRtx = nullptr;
    RenderTexture* rtx = RenderTexture::create(width, height, Texture2DPixelFormat::RGBA8888, kDepthStencilFormat);
    TS_RETURN_IF(!rtx, nullptr, "tessera: captureNode: cannot make a render texture of %.0f x %.0f", size.width,
                 size.height);

    // Position is saved and put back around the draw, so the node's place in its scene is
    // unchanged.
    const Vec2 savedPos = startNode->getPosition();
    startNode->setPosition(anchorOffset(startNode, size));
    rtx->begin();
    startNode->visit();
    rtx->end();
    startNode->setPosition(savedPos);

    // A scale within 1e-6 of 1 keeps the first texture and skips the second pass.
    if (std::fabs(scale - 1.0f) < 1e-6f)
    {
        finalRtx = rtx;
    }
    else
    {
        Sprite* sprite = Sprite::createWithTexture(rtx->getSprite()->getTexture(), Rect(0, 0, size.width, size.height));
        finalRtx =
            RenderTexture::create(scaledWidth, scaledHeight, Texture2DPixelFormat::RGBA8888, kDepthStencilFormat);
        if (!sprite || !finalRtx)
        {
            log("tessera: captureNode: cannot scale the capture by %.3f", scale);
            // Flushes the draw already queued for the first texture before giving up.
            director->getRenderer()->render();
            return nullptr;
        }
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setFlippedY(true);
        // With anchor (0, 0) the scaled sprite fills the second texture: 200 x 100 at 0.5 gives
        // 100 x 50.
        sprite->setScale(scale);
        finalRtx->begin();
        sprite->visit();
        finalRtx->end();
    }

    // Runs the queued draws so the texture holds the node before newImage reads it.
    director->getRenderer()->render();
    return finalRtx->newImage();
}

Sprite* captureNodeSprite(Node* startNode, Texture2DPixelFormat format, float scale, float x, float y)
{
    if (!startNode)
        return nullptr;
    Director* director = Director::getInstance();
    const Size size = startNode->getContentSize();
    int width = 0, height = 0;
    TS_RETURN_IF(!textureSide(size.width * scale, &width) || !textureSide(size.height * scale, &height), nullptr,
                 "tessera: captureNodeSprite: a capture of %g x %g at scale %g refused", size.width, size.height,
                 scale);
    director->setNextDeltaTimeZero(true);

    RenderTexture* rtx = RenderTexture::create(width, height, format, kDepthStencilFormat);
    TS_RETURN_IF(!rtx, nullptr, "tessera: captureNodeSprite: cannot make a render texture of %.0f x %.0f",
                 size.width * scale, size.height * scale);

    const Vec2 savedPos = startNode->getPosition();
    // Both factors come back, also after a capture at scale 1 of a scaled node.
    const float savedScaleX = startNode->getScaleX();
    const float savedScaleY = startNode->getScaleY();
    const Vec2 offset = anchorOffset(startNode, size);
    startNode->setScale(scale);
    // The anchor offset is scaled with the node: x 10, offset 100 and scale 2 give 220.
    startNode->setPosition(Vec2((x + offset.x) * scale, (y + offset.y) * scale));
    rtx->begin();
    startNode->visit();
    rtx->end();
    startNode->setPosition(savedPos);
    startNode->setScale(savedScaleX, savedScaleY);

    // Rendered before the sprite is made, so its texture already holds the drawing.
    director->getRenderer()->render();
    // No rect is given, so the sprite shows the whole texture.
    Sprite* sprite = Sprite::createWithTexture(rtx->getSprite()->getTexture());
    if (sprite)
    {
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setFlippedY(true);
    }
    return sprite;
}

} // namespace utils
} // namespace tessera
