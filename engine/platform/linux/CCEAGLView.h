#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/EventKeyboard.h"
#include "core/math/Geometry.h"
#include "platform/GLHeaders.h"

namespace tessera {

class CCES2Renderer;
class CCInputView;
class EAGLContext;
class GLFWWindow;
class UIView;
enum class UITextKey;

// Colour format names of the drawable.
extern const char* const kEAGLColorFormatRGBA8;  // "EAGLColorFormatRGBA8"
extern const char* const kEAGLColorFormatRGB565; // "EAGLColorFormat565"

// One finger as the platform reports it: an id that stays the same while the
// finger is down (on the device, the touch object's address) and its location
// in view points from the top left.
struct UITouch
{
    intptr_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
    float force = 0.0f;
    float maximumPossibleForce = 0.0f;
};

struct UIEdgeInsets
{
    float top = 0.0f;
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
};

// A system keyboard notification: frames in view points, origin top left.
struct UIKeyboardNotification
{
    enum class Name
    {
        WillShow,
        DidShow,
        WillHide,
        DidHide,
    };
    Name name = Name::WillShow;
    Rect frameBegin;
    Rect frameEnd;
    double animationDuration = 0.0;
};

// Stand-in for the device's GL view: a drawable of a frame in points times a
// content scale, owning the renderer (context and buffers), presenting frames,
// turning platform touches into the GL view's touch calls, and hosting the
// hidden keyboard text view and the native views laid over it (UIView.h). Headless unless a window was asked for
// (setWindowRequested) and a display exists. Everything is main-thread only.
// Input arrives from the window's events or from the inject calls (touches*,
// keyboard notifications, key codes), which tests use.
class CCEAGLView
{
public:
    static constexpr int IOS_MAX_TOUCHES_COUNT = 10;

    // Null (with "OpenGL ES 2.O is required.") when no ES 2 context is available.
    static CCEAGLView* viewWithFrame(const Rect& frame);
    static CCEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat);
    static CCEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat, GLenum depthFormat);
    static CCEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat, GLenum depthFormat,
                                     bool preserveBackbuffer, EAGLContext* sharegroup, bool multiSampling,
                                     unsigned int numberOfSamples);
    ~CCEAGLView();

    CCEAGLView(const CCEAGLView&) = delete;
    CCEAGLView& operator=(const CCEAGLView&) = delete;

    // Window or headless: the choice for views made from now on.
    static void setWindowRequested(bool requested);
    static bool isWindowRequested();
    // The screen the full-screen view covers (points) and its scale.
    static Rect mainScreenBounds();
    static float mainScreenScale();
    static void setMainScreen(const Size& points, float scale);

    // Frame and drawable.
    const Rect& getFrame() const { return _frame; }
    void setFrame(const Rect& frame);
    Rect getBounds() const { return Rect(0.0f, 0.0f, _frame.size.width, _frame.size.height); }
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scale);
    int getWidth() const;
    int getHeight() const;
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;
    const Size& getSurfaceSize() const { return _size; }
    const Rect& getOriginalRect() const { return _originalRect; }
    void setOriginalRect(const Rect& rect) { _originalRect = rect; }
    void setMultipleTouchEnabled(bool enabled) { _multipleTouchEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return _multipleTouchEnabled; }

    // A layout re-allocates the drawable after a change of size or scale.
    void setNeedsLayout() { _needsLayout = true; }
    void layoutIfNeeded();
    void layoutSubviews();
    void swapBuffers();

    CCES2Renderer* getRenderer() const { return _renderer; }
    EAGLContext* getContext() const { return _context; }
    const std::string& getPixelFormat() const { return _pixelformat; }
    GLenum getDepthFormat() const { return _depthFormat; }
    bool isMultiSampling() const { return _multiSampling; }
    void setMultiSampling(bool multiSampling) { _multiSampling = multiSampling; }
    GLFWWindow* getWindow() const { return _window.get(); }
    bool isHeadless() const { return !_window; }

    // Touches (at most IOS_MAX_TOUCHES_COUNT per call are passed on).
    void touchesBegan(const std::vector<UITouch>& touches);
    void touchesMoved(const std::vector<UITouch>& touches);
    void touchesEnded(const std::vector<UITouch>& touches);
    void touchesCancelled(const std::vector<UITouch>& touches);

    // Keys, dispatched as keyboard events.
    void keyPressed(EventKeyboard::KeyCode keyCode);
    void keyReleased(EventKeyboard::KeyCode keyCode);

    // Keyboard.
    CCInputView* getTextInputView() const { return _textInputView.get(); }
    bool isKeyboardShown() const { return _isKeyboardShown; }
    void setIsKeyboardShown(bool shown) { _isKeyboardShown = shown; }
    void showKeyboard();
    void hideKeyboard();
    void didMoveToWindow();
    void onUIKeyboardNotification(const UIKeyboardNotification& notification);
    // Delivers a notification to every view that has moved to a window.
    static void postKeyboardNotification(const UIKeyboardNotification& notification);
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void doAnimationWhenAnotherEditBeClicked();
    const UIKeyboardNotification* getKeyboardShowNotification() const { return _keyboardShowNotification.get(); }
    void setKeyboardShowNotification(const UIKeyboardNotification* notification);
    void closeKeyboardOpenedByEditBox();

    // What the keyboard types, for whoever takes it: the first-responder text
    // view on this view, else the hidden input view while it is attached.
    // The window sends its text and keys here; tests call them directly.
    void insertText(const std::string& text);
    void deleteBackward();
    // Null ends the composition.
    void setMarkedText(const std::string* text);
    void unmarkText();
    void textKey(UITextKey key);

    // Native views over the GL content, bottom first. Adding a view that has
    // another superview takes it from there; adding one again brings it to the
    // front.
    void addSubview(UIView* view);
    void removeSubview(UIView* view);
    void bringSubviewToFront(UIView* view);
    void sendSubviewToBack(UIView* view);
    const std::vector<UIView*>& getSubviews() const { return _subviews; }
    // The topmost view that takes a touch at `point` (points), or null.
    UIView* hitTestSubviews(const Vec2& point) const;
    // Draws the subviews over the frame; swapBuffers calls it before presenting.
    void drawSubviews();

    // Safe area in points; zero unless set.
    const UIEdgeInsets& getSafeAreaInsets() const { return _safeAreaInsets; }
    void setSafeAreaInsets(const UIEdgeInsets& insets) { _safeAreaInsets = insets; }

private:
    CCEAGLView() = default;
    bool initWithFrame(const Rect& frame, const std::string& pixelFormat, GLenum depthFormat, bool preserveBackbuffer,
                       EAGLContext* sharegroup, bool multiSampling, unsigned int numberOfSamples);
    bool setupSurfaceWithSharegroup(EAGLContext* sharegroup);
    static GLenum convertPixelFormat(const std::string& pixelFormat);
    // Gathers up to IOS_MAX_TOUCHES_COUNT touches into the arrays; the count.
    static int collectTouches(const std::vector<UITouch>& touches, intptr_t* ids, float* xs, float* ys, float* forces,
                              float* maxForces, float scale);
    enum class TouchPhase
    {
        Began,
        Moved,
        Ended,
        Cancelled,
    };
    // Hands touches on subviews to them; what is left is for the GL content.
    std::vector<UITouch> routeToSubviews(const std::vector<UITouch>& touches, TouchPhase phase);

    Rect _frame;
    float _contentScaleFactor = 1.0f;
    Size _size;
    Rect _originalRect;
    bool _needsLayout = false;
    bool _multipleTouchEnabled = false;

    CCES2Renderer* _renderer = nullptr;
    EAGLContext* _context = nullptr;
    std::unique_ptr<GLFWWindow> _window;
    bool _preserveBackbuffer = false;
    bool _discardFramebufferSupported = false;
    unsigned int _requestedSamples = 0;
    bool _multiSampling = false;
    GLenum _depthFormat = 0;
    std::string _pixelformat;

    std::unique_ptr<CCInputView> _textInputView;
    bool _isKeyboardShown = false;
    std::unique_ptr<UIKeyboardNotification> _keyboardShowNotification;
    std::vector<UIView*> _subviews;
    std::vector<UIView*> _drawList; // drawSubviews' copy, kept so a warm frame allocates nothing
    // Touches that began on a subview go on to it (null: its view has gone).
    std::map<intptr_t, UIView*> _subviewTouches;
    bool _observingKeyboard = false;
    UIEdgeInsets _safeAreaInsets;
};

} // namespace tessera
