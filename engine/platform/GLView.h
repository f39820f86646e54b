#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "core/math/Geometry.h"
#include "platform/GLContextAttrs.h"

namespace tessera {

class Renderer;
class Scene;
class Touch;

enum class ResolutionPolicy : int32_t
{
    // The whole design area fills the frame; the two axes scale apart.
    EXACT_FIT = 0,
    // One scale that fills the frame; what sticks out is cut off.
    NO_BORDER = 1,
    // One scale that shows the whole design area; bars where it does not fill.
    SHOW_ALL = 2,
    // The design height fills the frame; the design width follows the frame.
    FIXED_HEIGHT = 3,
    // The design width fills the frame; the design height follows the frame.
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

// Platform-neutral base of the view the engine draws into: maps the frame
// (pixels) onto the design resolution the game is written for, offers
// view-port and scissor in design points, and turns platform touches into
// Touch objects kept in a table of MAX_TOUCHES slots, dispatched as touch
// events through the Director's event dispatcher. Main thread only.
class GLView : public Ref
{
public:
    static constexpr int MAX_TOUCHES = 15;

    GLView();
    ~GLView() override;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollInputEvents();
    virtual void pollEvents();

    virtual const Size& getFrameSize() const;
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoomFactor(float /*zoomFactor*/) {}
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual void setCursor(const std::string& /*filename*/, Vec2 /*hotspot*/ = Vec2::ZERO) {}
    virtual void setDefaultCursor() {}
    virtual void setCursorVisible(bool /*isVisible*/) {}
    virtual int getRetinaFactor() const { return 1; }
    virtual bool setContentScaleFactor(float /*scaleFactor*/) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    virtual void* getEAGLView() const { return nullptr; }
    // Makes the view's GL context the current one (the Director does when it
    // takes the view: creating a view leaves the current context alone).
    virtual void makeContextCurrent() {}

    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;
    virtual Rect getSafeAreaRect() const;
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const;
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    virtual Rect getScissorRect() const;
    virtual void setViewName(const std::string& viewname);
    // Draws the scene with the identity eye transform and no eye projection.
    void renderScene(Scene* scene, Renderer* renderer);

    // ids: platform touch ids; xs, ys: frame pixels from the top left.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float fs[], float ms[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    virtual void setIcon(const std::string& /*filename*/) const {}
    virtual void setIcon(const std::vector<std::string>& /*filelist*/) const {}
    virtual void setDefaultIcon() const {}

    const std::string& getViewName() const { return _viewName; }
    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }
    // Touches of the slots in use, in slot order.
    std::vector<Touch*> getAllTouches() const;

    static void setGLContextAttrs(GLContextAttrs& glContextAttrs);
    static GLContextAttrs getGLContextAttrs();
    static GLContextAttrs _glContextAttrs;

protected:
    void updateDesignResolutionSize();
    // code: EventTouch::EventCode value (2 ended, 3 cancelled).
    void handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[]);

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
};

} // namespace tessera
