#pragma once

#include <string>

#include "platform/GLHeaders.h"
#include "platform/GLView.h"

namespace tessera {

class CCEAGLView;

// The engine's GL view over the platform view (CCEAGLView), which it owns
// from creation until end().
class GLViewImpl : public GLView
{
public:
    // Wraps a view made by the caller; frame and design size become its pixel size.
    static GLViewImpl* createWithEAGLView(void* eaGLView);
    static GLViewImpl* create(const std::string& viewName);
    static GLViewImpl* createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor = 1.0f);
    static GLViewImpl* createWithFullScreen(const std::string& viewName);

    // Chooses the drawable formats from GLView::getGLContextAttrs().
    static void convertAttrs();
    static std::string _pixelFormat;
    static GLenum _depthFormat;
    static int _multisamplingCount;

    bool setContentScaleFactor(float contentScaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override { return getContentScaleFactor() == 2.0f; }
    void* getEAGLView() const override { return _eaglview; }
    void makeContextCurrent() override;
    void end() override;
    bool isOpenGLReady() override { return _eaglview != nullptr; }
    void swapBuffers() override;
    // Runs the native views' event sources (web pages) without waiting.
    void pollEvents() override;
    void setIMEKeyboardState(bool open) override;
    Rect getSafeAreaRect() const override;

protected:
    GLViewImpl() = default;
    ~GLViewImpl() override;
    bool initWithEAGLView(void* eaGLView);
    bool initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor);
    bool initWithFullScreen(const std::string& viewName);

    CCEAGLView* _eaglview = nullptr;
};

} // namespace tessera
