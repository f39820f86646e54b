#include <cstring>
#include <limits>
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

// Screen capture: a custom command run after everything else of a frame reads the
// frame buffer back; the file is written on the task pool's I/O thread.

namespace tessera {
namespace utils {

CustomCommand s_captureScreenCommand;
EventListenerCustom* s_captureScreenListener = nullptr;

void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename)
{
    if (s_captureScreenListener)
    {
        log("Warning: CaptureScreen has been called already, don't call more than once in one frame.");
        return;
    }
    s_captureScreenCommand.init(std::numeric_limits<float>::max());
    s_captureScreenCommand.func = [afterCaptured, filename] { onCaptureScreen(afterCaptured, filename); };
    s_captureScreenListener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [](EventCustom*) {
            Director* director = Director::getInstance();
            director->getEventDispatcher()->removeEventListener(s_captureScreenListener);
            s_captureScreenListener = nullptr;
            director->getRenderer()->addCommand(&s_captureScreenCommand);
            director->getRenderer()->render();
        });
}

void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename)
{
    static bool startedCapture = false;
    static bool succeedSaveToFile = false;

    if (startedCapture)
    {
        log("Screen capture is already working");
        if (afterCaptured)
            afterCaptured(false, filename);
        return;
    }
    startedCapture = true;

    GLView* glView = Director::getInstance()->getOpenGLView();
    const Size frameSize = glView ? glView->getFrameSize() : Size::ZERO;
    const int width = static_cast<int>(frameSize.width);
    const int height = static_cast<int>(frameSize.height);
    const size_t rowBytes = width > 0 ? static_cast<size_t>(width) * 4 : 0;
    const size_t bytes = height > 0 ? rowBytes * static_cast<size_t>(height) : 0;

    // Bottom-up rows from GL, top-down rows in the image.
    auto* buffer = static_cast<unsigned char*>(ccMalloc(bytes ? bytes : 1));
    auto* flipped = static_cast<unsigned char*>(ccMalloc(bytes ? bytes : 1));
    if (buffer && flipped && bytes)
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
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
        startedCapture = false;
        return;
    }
    // The image takes the flipped rows over; a frame of no size leaves it empty and the save fails.
    if (!flipped || !image->initWithRawDataNoCopy(flipped, static_cast<ssize_t>(bytes), width, height, 8))
        ccFree(flipped);

    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string outputFile =
        fileUtils->isAbsolutePath(filename) ? filename : fileUtils->getWritablePath() + filename;

    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_IO,
        [afterCaptured, outputFile](void*) {
            if (afterCaptured)
                afterCaptured(succeedSaveToFile, outputFile);
            startedCapture = false;
        },
        nullptr,
        [image, outputFile] {
            succeedSaveToFile = image->saveToFile(outputFile);
            image->release();
        });
}

} // namespace utils
} // namespace tessera
