/*
 * Native overlay views are drawn with GL straight into the presented surface. Alpha fades live in
 * one global list, driven by a single scheduler entry. A view's contents are either painted by
 * drawRect into a CPU pixel buffer or handed over with setContents. Either way they are uploaded
 * to a texture tied to the context that made it, unless the view supplies its own texture.
 * drawInSurface saves the GL state it touches, draws a background quad and a contents quad in clip
 * space, and puts the state back.
 */
#include "platform/linux/UIView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/EAGLContext.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"

namespace tessera {

// The single first responder; becomeFirstResponder, resignFirstResponder and the destructor keep
// it pointing at a live view or null.
UIView* UIView::s_firstResponder = nullptr;

namespace {

// Keeps a canvas of a runaway frame within reason (4096 x 4096 pixels).
constexpr int kMaxContentsSide = 4096;

// An interleaved vertex (position, then colour, then texture coordinate) whose field offsets and
// stride match the three attribute pointers set in drawQuad.
struct Vertex
{
    GLfloat x, y;
    GLfloat r, g, b, a;
    GLfloat u, v;
};

// A 1 x 1 white texture for the background colour, one for the context that drew last.
GLuint whiteTexture()
{
    static GLuint s_texture = 0;
    static EAGLContext* s_context = nullptr;
    EAGLContext* current = EAGLContext::currentContext();
    // s_context records which context made the texture, because a texture name from one context
    // cannot be used in another; switching context makes a new one.
    if (s_texture == 0 || s_context != current)
    {
        const unsigned char white[4] = {255, 255, 255, 255};
        glGenTextures(1, &s_texture);
        GL::bindTexture2D(s_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        s_context = current;
    }
    return s_texture;
}

// One textured quad over `rect` (surface pixels, origin top left), tinted by a premultiplied colour.
void drawQuad(const Rect& rect, const Size& surface, GLuint texture, const float tint[4])
{
    // Maps surface pixels to clip space, flipping y. On an 800 x 600 surface, x = 200 gives 200 /
    // 800 * 2 - 1 = -0.5, and y = 0 (the top row) gives +1.
    const float x0 = rect.getMinX() / surface.width * 2.0f - 1.0f;
    const float x1 = rect.getMaxX() / surface.width * 2.0f - 1.0f;
    const float y0 = 1.0f - rect.getMinY() / surface.height * 2.0f;
    const float y1 = 1.0f - rect.getMaxY() / surface.height * 2.0f;
    // Strip order is top-left, bottom-left, top-right, bottom-right. v is 0 at the top because
    // texture rows come from the top.
    const Vertex quad[4] = {
        {x0, y0, tint[0], tint[1], tint[2], tint[3], 0.0f, 0.0f},
        {x0, y1, tint[0], tint[1], tint[2], tint[3], 0.0f, 1.0f},
        {x1, y0, tint[0], tint[1], tint[2], tint[3], 1.0f, 0.0f},
        {x1, y1, tint[0], tint[1], tint[2], tint[3], 1.0f, 1.0f},
    };
    GL::bindTexture2D(texture);
    // The attribute pointers are client memory addresses into the local array. This works only
    // while no ARRAY_BUFFER is bound, which drawInSurface arranges, and glDrawArrays reads the
    // array before the function returns.
    const char* base = reinterpret_cast<const char*>(quad);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), base);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          base + offsetof(Vertex, r));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          base + offsetof(Vertex, u));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// The GL state the overlay changes beyond the state cache, put back afterwards.
class SavedGLState
{
public:
    // The constructor captures the state and the destructor restores it, so every return from
    // drawInSurface after the object is made puts the viewport, buffer and capabilities back.
    SavedGLState()
    {
        glGetIntegerv(GL_VIEWPORT, _viewport);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &_arrayBuffer);
        _blend = glIsEnabled(GL_BLEND);
        _depth = glIsEnabled(GL_DEPTH_TEST);
        _scissor = glIsEnabled(GL_SCISSOR_TEST);
        _stencil = glIsEnabled(GL_STENCIL_TEST);
        _cull = glIsEnabled(GL_CULL_FACE);
    }
    ~SavedGLState()
    {
        glViewport(_viewport[0], _viewport[1], _viewport[2], _viewport[3]);
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(_arrayBuffer));
        set(GL_BLEND, _blend);
        set(GL_DEPTH_TEST, _depth);
        set(GL_SCISSOR_TEST, _scissor);
        set(GL_STENCIL_TEST, _stencil);
        set(GL_CULL_FACE, _cull);
    }

private:
    static void set(GLenum cap, GLboolean on)
    {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    }
    GLint _viewport[4] = {};
    GLint _arrayBuffer = 0;
    GLboolean _blend, _depth, _scissor, _stencil, _cull;
};

} // namespace

namespace {

// One running fade of a view's presentation alpha from `from` to `to`; `elapsed` sums the
// scheduler's frame times.
struct AlphaAnimation
{
    UIView* view;
    float from;
    float to;
    float elapsed;
    float duration;
};

std::vector<AlphaAnimation>& runningAnimations()
{
    // The list is allocated and never destroyed, so a view torn down late can still call
    // forgetAnimations on it.
    static auto* s_running = new std::vector<AlphaAnimation>();
    return *s_running;
}

// The scheduler's key for the animation clock.
int s_animationClock = 0;
// How deeply animateWithDuration calls are nested, and the duration of the innermost one; setAlpha
// animates only when the depth is above 0.
int s_animationDepth = 0;
float s_animationDuration = 0.0f;

// Because setAlpha calls this before adding an entry, each view has at most one entry in the list.
void forgetAnimations(const UIView* view)
{
    auto& running = runningAnimations();
    running.erase(
        std::remove_if(running.begin(), running.end(), [view](const AlphaAnimation& a) { return a.view == view; }),
        running.end());
}

} // namespace

UIView::UIView(const Rect& frame) : _frame(frame) {}

// Forgetting the view's animations first keeps advanceAnimations from touching the view after it
// is freed. The responder pointer and the superview link are then cleared so nothing keeps
// pointing at it.
UIView::~UIView()
{
    forgetAnimations(this);
    if (s_firstResponder == this)
        s_firstResponder = nullptr;
    removeFromSuperview();
    releaseTexture();
}

void UIView::markFrameDirty() { Director::getInstance()->setDirtyDraw(); }

// The pixels are redrawn only when the size differs from the last drawn size; a move alone keeps
// them.
void UIView::setFrame(const Rect& frame)
{
    if (!frame.equals(_frame))
        markFrameDirty();
    _frame = frame;
    if (_drawsOwnContents && !frame.size.equals(_drawnSize))
        _needsDisplay = true;
}

void UIView::setHidden(bool hidden)
{
    if (hidden != _hidden)
        markFrameDirty();
    _hidden = hidden;
}

void UIView::setAlpha(float alpha)
{
    // Clamps to 0..1, so 1.4 becomes 1 and -0.2 becomes 0.
    _alpha = std::min(std::max(alpha, 0.0f), 1.0f);
    forgetAnimations(this);
    // A fade starts from the current presentation alpha, so an interrupted one continues from
    // where it is. For example, presentation 0.3 with a new alpha of 1 fades from 0.3 to 1 over
    // the block's duration.
    if (s_animationDepth > 0 && s_animationDuration > 0.0f && _presentationAlpha != _alpha)
    {
        runningAnimations().push_back(AlphaAnimation{this, _presentationAlpha, _alpha, 0.0f, s_animationDuration});
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        // A single per-frame entry, keyed by the address of s_animationClock, drives every view's
        // fade, so it is scheduled only once.
        if (!scheduler->isScheduledForUpdate(&s_animationClock, 0))
            scheduler->schedulePerFrame([](float dt) { UIView::advanceAnimations(dt); }, &s_animationClock, 0, false);
    }
    else if (_presentationAlpha != _alpha)
    {
        _presentationAlpha = _alpha;
        presentationChanged();
    }
    markFrameDirty();
}

void UIView::animateWithDuration(float duration, const std::function<void()>& animations)
{
    if (!animations)
        return;
    // Saves the enclosing block's duration so that nested blocks restore it. An outer block of 0.5
    // s with an inner block of 0.2 s reads 0.5 again after the inner block ends.
    const float outer = s_animationDuration;
    ++s_animationDepth;
    s_animationDuration = duration;
    animations();
    s_animationDuration = outer;
    --s_animationDepth;
}

void UIView::advanceAnimations(float dt)
{
    // A copy: a view's reaction may start or end animations.
    std::vector<AlphaAnimation> running = runningAnimations();
    // The list is rebuilt to hold only unfinished fades. Finished ones leave it but still apply
    // their end value in the second loop.
    runningAnimations().clear();
    for (AlphaAnimation& a : running)
    {
        a.elapsed += std::max(dt, 0.0f);
        // A duration of 0 or less finishes at once. Elapsed 0.15 of 0.6 gives t = 0.25, so a fade
        // from 0 to 1 shows 0.25.
        const float t = a.duration > 0.0f ? std::min(a.elapsed / a.duration, 1.0f) : 1.0f;
        if (t < 1.0f)
            runningAnimations().push_back(a);
    }
    for (const AlphaAnimation& a : running)
    {
        const float t = a.duration > 0.0f ? std::min(a.elapsed / a.duration, 1.0f) : 1.0f;
        // Still animating: the view has not gone or started another since.
        auto& now = runningAnimations();
        // A finished fade always applies its end value. An unfinished one applies only if its view
        // still has an entry, because a presentationChanged or setAlpha earlier in this loop may
        // have removed it through forgetAnimations.
        const bool alive =
            t >= 1.0f ? true
                      : std::any_of(now.begin(), now.end(), [&](const AlphaAnimation& b) { return b.view == a.view; });
        if (!alive)
            continue;
        a.view->_presentationAlpha = a.from + (a.to - a.from) * t;
        a.view->presentationChanged();
    }
    // With no fades left, the clock stops; the next animated setAlpha schedules it again.
    if (runningAnimations().empty())
        Director::getInstance()->getScheduler()->unscheduleUpdate(&s_animationClock);
}

void UIView::setOpaque(bool opaque)
{
    _opaque = opaque;
    markFrameDirty();
}

void UIView::setBackgroundColor(const UIColor& color)
{
    _backgroundColor = color;
    markFrameDirty();
}

void UIView::setContentsRect(const Rect& rect)
{
    _contentsRect = rect;
    markFrameDirty();
}

void UIView::removeFromSuperview()
{
    if (_superview)
        _superview->removeSubview(this);
    _superview = nullptr;
}

bool UIView::hitTest(const Vec2& point) const
{
    // Tests the set alpha, not the presentation alpha, so a view fading in takes touches from the
    // start.
    return !_hidden && _userInteractionEnabled && _alpha >= 0.01f && _frame.containsPoint(point);
}

bool UIView::becomeFirstResponder()
{
    // Already the responder: succeeds without asking canBecomeFirstResponder again. The current
    // responder must agree to resign, or it stays.
    if (s_firstResponder == this)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (s_firstResponder && !s_firstResponder->resignFirstResponder())
        return false;
    s_firstResponder = this;
    return true;
}

bool UIView::resignFirstResponder()
{
    if (s_firstResponder == this)
        s_firstResponder = nullptr;
    return true;
}

void UIView::setNeedsDisplay()
{
    // Switches to self-drawn contents; setContents and clearContents switch this back off.
    _drawsOwnContents = true;
    _needsDisplay = true;
    markFrameDirty();
}

void UIView::setContents(const unsigned char* rgbaPremultiplied, int width, int height)
{
    _drawsOwnContents = false;
    _needsDisplay = false;
    // Rejected input clears the contents. For example, 5000 x 10 is wider than 4096, so the view
    // ends up with no pixels.
    if (!rgbaPremultiplied || width <= 0 || height <= 0 || width > kMaxContentsSide || height > kMaxContentsSide)
    {
        clearContents();
        return;
    }
    // Copies width * height * 4 bytes, so the caller's buffer must hold that many and may be freed
    // afterwards.
    _pixels.assign(rgbaPremultiplied, rgbaPremultiplied + size_t(width) * size_t(height) * 4);
    _pixelsWide = width;
    _pixelsHigh = height;
    _pixelsChanged = true;
    markFrameDirty();
}

void UIView::clearContents()
{
    _drawsOwnContents = false;
    _needsDisplay = false;
    _pixels.clear();
    _pixelsWide = 0;
    _pixelsHigh = 0;
    _pixelsChanged = false;
    markFrameDirty();
}

void UIView::renderOwnContents(float contentScale)
{
    if (!_drawsOwnContents)
        return;
    // A change of content scale (for example, moving to a denser display) forces a redraw at the
    // new pixel size.
    if (_drawnScale != contentScale)
        _needsDisplay = true;
    if (!_needsDisplay)
        return;
    _needsDisplay = false;
    _drawnScale = contentScale;
    _drawnSize = _frame.size;
    // Rounds up so the canvas covers the frame: 100.4 points at scale 2 is 200.8, which becomes
    // 201 pixels, capped at 4096.
    const int wide = std::min(int(std::ceil(_frame.size.width * contentScale)), kMaxContentsSide);
    const int high = std::min(int(std::ceil(_frame.size.height * contentScale)), kMaxContentsSide);
    // A frame with no area leaves no pixels, so drawInSurface then shows only the background.
    if (wide <= 0 || high <= 0)
    {
        _pixels.clear();
        _pixelsWide = _pixelsHigh = 0;
        return;
    }
    // Starts from transparent black, the cleared canvas that drawRect expects.
    _pixels.assign(size_t(wide) * size_t(high) * 4, 0);
    _pixelsWide = wide;
    _pixelsHigh = high;
    platform::TextRenderer::Canvas canvas;
    canvas.pixels = _pixels.data();
    canvas.width = wide;
    canvas.height = high;
    ++_drawCount;
    drawRect(canvas, contentScale);
    _pixelsChanged = true;
}

void UIView::uploadContents()
{
    EAGLContext* context = EAGLContext::currentContext();
    // A texture made in another context is not ours to use here.
    if (_texture && _textureContext != context)
    {
        _texture = 0;
        _pixelsChanged = true;
    }
    if (!_pixelsChanged || _pixels.empty())
        return;
    _pixelsChanged = false;
    if (!_texture)
    {
        glGenTextures(1, &_texture);
        _textureContext = context;
        _textureWide = _textureHigh = 0;
    }
    GL::bindTexture2D(_texture);
    // Each RGBA pixel is 4 bytes, so every row is 4-byte aligned whatever the width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A size change reallocates the texture with glTexImage2D; otherwise the pixels are replaced
    // in place.
    if (_textureWide != _pixelsWide || _textureHigh != _pixelsHigh)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, _pixelsWide, _pixelsHigh, 0, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data());
        _textureWide = _pixelsWide;
        _textureHigh = _pixelsHigh;
    }
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, _pixelsWide, _pixelsHigh, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data());
    ++_uploadCount;
}

void UIView::releaseTexture()
{
    // The texture is deleted only when its own context is current; otherwise only its name is
    // forgotten.
    if (_texture && _textureContext && _textureContext == EAGLContext::currentContext())
        GL::deleteTexture(_texture);
    _texture = 0;
    _textureContext = nullptr;
}

void UIView::drawInSurface(const Size& surfacePixels, float contentScale)
{
    // Returns before any GL work when nothing could show.
    if (_hidden || _presentationAlpha <= 0.0f || surfacePixels.width <= 0.0f || surfacePixels.height <= 0.0f)
        return;
    renderOwnContents(contentScale);
    const GLuint ownTexture = ownContentsTexture();
    const bool hasContents = ownTexture != 0 || !_pixels.empty();
    if (_backgroundColor.a <= 0.0f && !hasContents)
        return;
    // Without the shader nothing can be drawn, so the view is skipped silently.
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (!program)
        return;

    // From here on, every return restores the saved GL state.
    SavedGLState saved;
    glViewport(0, 0, GLsizei(surfacePixels.width), GLsizei(surfacePixels.height));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    // Blending uses ONE, ONE_MINUS_SRC_ALPHA because every colour drawn here is premultiplied.
    if (_opaque && _presentationAlpha >= 1.0f)
        glDisable(GL_BLEND);
    else
    {
        glEnable(GL_BLEND);
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    program->use();
    // The quads come in clip space already.
    program->setUniformLocationWithMatrix4fv(program->getBuiltInUniformLocation(GLProgram::UNIFORM_P_MATRIX),
                                             Mat4::IDENTITY.m, 1);
    GL::bindVAO(0);
    // The quad vertices are client memory, which GL reads only with no array buffer bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);

    // Converts the frame to pixels: (10, 20, 100, 50) at scale 2 becomes (20, 40, 200, 100).
    const Rect frame(_frame.origin.x * contentScale, _frame.origin.y * contentScale, _frame.size.width * contentScale,
                     _frame.size.height * contentScale);
    if (_backgroundColor.a > 0.0f)
    {
        // Premultiplies the background and fades it. Red at alpha 0.5 with a presentation alpha of
        // 0.5 gives a = 0.25 and a tint of (0.25, 0, 0, 0.25).
        const float a = _backgroundColor.a * _presentationAlpha;
        const float tint[4] = {_backgroundColor.r * a, _backgroundColor.g * a, _backgroundColor.b * a, a};
        drawQuad(frame, surfacePixels, whiteTexture(), tint);
    }
    if (hasContents)
    {
        if (!ownTexture)
            uploadContents();
        // contentsRect is measured in the view's own points, so it is offset by the frame origin
        // after scaling.
        Rect area = _contentsRect.size.width > 0.0f && _contentsRect.size.height > 0.0f ? _contentsRect : getBounds();
        area = Rect(frame.origin.x + area.origin.x * contentScale, frame.origin.y + area.origin.y * contentScale,
                    area.size.width * contentScale, area.size.height * contentScale);
        // The contents are already premultiplied, so an equal tint in all four channels fades them
        // uniformly.
        const float tint[4] = {_presentationAlpha, _presentationAlpha, _presentationAlpha, _presentationAlpha};
        drawQuad(area, surfacePixels, ownTexture ? ownTexture : _texture, tint);
    }
}

} // namespace tessera
