#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/math/Geometry.h"
#include "platform/GLHeaders.h"
#include "platform/linux/TextRenderer.h"

namespace tessera {

class CCEAGLView;
class EAGLContext;
struct UITouch;

// A colour with straight (not premultiplied) alpha, components 0 to 1.
struct UIColor
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    static UIColor colorWithRed(float red, float green, float blue, float alpha) { return {red, green, blue, alpha}; }
    static UIColor clearColor() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static UIColor whiteColor() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static UIColor blackColor() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // UIKit's light grey: two thirds white.
    static UIColor lightGrayColor() { return {2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 1.0f}; }
    bool operator==(const UIColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const UIColor& o) const { return !(*this == o); }
};

// A native view laid over the GL view (edit box fields, web and video views).
// Its frame is in the GL view's points, origin at the top left. The GL view
// keeps its subviews in order (later ones on top), draws the visible ones when
// it presents a frame (after the Director's capture point, so screen captures
// hold GL content only) and gives touches to the topmost visible interactive
// view under them before the GL content sees them.
//
// A view's owner keeps it alive; the superview only points at it. Destroying a
// view takes it out of its superview, and destroying the GL view detaches its
// subviews. Main thread only.
//
// What a view shows: its background colour, then its contents over
// `contentsRect` (its bounds unless set), all faded by its alpha. The contents
// come from one of two places:
//  - the view draws them itself: setNeedsDisplay() asks for drawRect() at the
//    next presented frame, into a canvas of the frame's size in pixels; the
//    result is uploaded once and reused until the next setNeedsDisplay (a
//    change of frame size or content scale asks again);
//  - its owner hands over a finished picture with setContents() (a video
//    frame), uploaded at the next presented frame.
class UIView
{
public:
    explicit UIView(const Rect& frame = Rect::ZERO);
    virtual ~UIView();

    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    const Rect& getFrame() const { return _frame; }
    virtual void setFrame(const Rect& frame);
    Rect getBounds() const { return Rect(0.0f, 0.0f, _frame.size.width, _frame.size.height); }
    bool isHidden() const { return _hidden; }
    virtual void setHidden(bool hidden);
    // The alpha set last; inside an animation block the drawn (presentation)
    // alpha moves to it over the animation's duration.
    float getAlpha() const { return _alpha; }
    void setAlpha(float alpha);
    float getPresentationAlpha() const { return _presentationAlpha; }

    // Changes of alpha made by `animations` are animated linearly over
    // `duration` seconds of the Director's scheduler time.
    static void animateWithDuration(float duration, const std::function<void()>& animations);
    // Moves the running animations on (the scheduler calls it every frame).
    static void advanceAnimations(float dt);
    // An opaque view that is not faded is drawn without blending.
    bool isOpaque() const { return _opaque; }
    void setOpaque(bool opaque);
    const UIColor& getBackgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const UIColor& color);
    bool isUserInteractionEnabled() const { return _userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { _userInteractionEnabled = enabled; }

    CCEAGLView* getSuperview() const { return _superview; }
    void removeFromSuperview();

    // Whether the view takes a touch at `point` (superview points): shown,
    // interactive, alpha of 0.01 or more, and the point inside its frame.
    virtual bool hitTest(const Vec2& point) const;

    // Touches that began on this view, in this view's own points (origin at
    // its frame's top left).
    virtual void touchesBegan(const std::vector<UITouch>& /*touches*/) {}
    virtual void touchesMoved(const std::vector<UITouch>& /*touches*/) {}
    virtual void touchesEnded(const std::vector<UITouch>& /*touches*/) {}
    virtual void touchesCancelled(const std::vector<UITouch>& /*touches*/) {}

    // One view at a time is first responder (it takes the keyboard); becoming
    // it makes the previous one resign first.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const { return s_firstResponder == this; }
    static UIView* firstResponder() { return s_firstResponder; }

    // Contents (see the class comment).
    void setNeedsDisplay();
    void setContents(const unsigned char* rgbaPremultiplied, int width, int height);
    void clearContents();
    const Rect& getContentsRect() const { return _contentsRect; }
    // Where in the bounds the contents are stretched to; a zero size means the bounds.
    void setContentsRect(const Rect& rect);
    // How often drawRect ran and how often contents reached a texture.
    unsigned getDrawCount() const { return _drawCount; }
    unsigned getUploadCount() const { return _uploadCount; }

    // Called by the GL view at present, with its context current.
    void drawInSurface(const Size& surfacePixels, float contentScale);

    // Asks the Director to draw the next frame (idle frames are skipped), so
    // that a change of a shown view reaches the screen.
    static void markFrameDirty();

protected:
    // The presentation alpha changed during an animation.
    virtual void presentationChanged() { markFrameDirty(); }

    // Draws the contents into `canvas` (premultiplied RGBA, rows from the top,
    // cleared), whose pixels are the view's points times `scale`.
    virtual void drawRect(platform::TextRenderer::Canvas& /*canvas*/, float /*scale*/) {}
    // A view that keeps its contents in a texture of its own (premultiplied,
    // rows from the top, in the current context) names it here; 0 for none.
    virtual GLuint ownContentsTexture() { return 0; }

private:
    friend class CCEAGLView;
    void setSuperview(CCEAGLView* superview) { _superview = superview; }
    void renderOwnContents(float contentScale);
    void uploadContents();
    void releaseTexture();

    Rect _frame;
    bool _hidden = false;
    float _alpha = 1.0f;
    float _presentationAlpha = 1.0f;
    bool _opaque = false;
    UIColor _backgroundColor = UIColor::clearColor();
    bool _userInteractionEnabled = true;
    CCEAGLView* _superview = nullptr;

    bool _drawsOwnContents = false;
    bool _needsDisplay = false;
    float _drawnScale = 0.0f;
    Size _drawnSize;
    std::vector<unsigned char> _pixels;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    bool _pixelsChanged = false;
    Rect _contentsRect;

    GLuint _texture = 0;
    EAGLContext* _textureContext = nullptr;
    int _textureWide = 0;
    int _textureHigh = 0;
    unsigned _drawCount = 0;
    unsigned _uploadCount = 0;

    static UIView* s_firstResponder;
};

} // namespace tessera
