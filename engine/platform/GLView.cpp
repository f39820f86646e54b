/*
 * Turns the frame size and a chosen design resolution into per-axis scales and a centred view-port
 * rectangle, then pushes the design size into the Director and sets GL's view-port. The scales and
 * view-port origin then map design points to pixels for view-ports and scissors, and map touch
 * pixels back to design points. Touches from every view share one file-scope table: a bit mask of
 * slots in use, a Touch per slot and a map from platform ids to slots. Begin claims slots, move
 * updates their touches, and end or cancel frees them. Each call dispatches one touch event.
 */
#include "platform/GLView.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventTouch.h"
#include "core/Log.h"
#include "core/Touch.h"
#include "platform/GLHeaders.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace tessera {

namespace {

// The touch table shared by every GL view: slot i holds one reference to its
// touch while bit i of g_indexBitsUsed is set.
Touch* g_touches[GLView::MAX_TOUCHES] = {};
// Bit i is set while slot i is in use; MAX_TOUCHES (15) fits in the 32 bits.
uint32_t g_indexBitsUsed = 0;
// Platform touch id to slot index; an id stays here from its begin until its end or cancel.
std::map<intptr_t, int> g_touchIdReorderMap;

// Claims the lowest clear slot by setting its bit before returning it; -1 when all MAX_TOUCHES
// bits are set.
int getUnUsedIndex()
{
    uint32_t temp = g_indexBitsUsed;
    for (int i = 0; i < GLView::MAX_TOUCHES; ++i)
    {
        if (!(temp & 0x00000001))
        {
            g_indexBitsUsed |= (1u << i);
            return i;
        }
        temp >>= 1;
    }
    return -1;
}

void removeUsedIndexBit(int index)
{
    if (index < 0 || index >= GLView::MAX_TOUCHES)
        return;
    g_indexBitsUsed &= ~(1u << index);
}

// Drops each slot's reference and forgets all ids; used when a new finger arrives while every slot
// is taken from earlier calls.
void resetTouchTable()
{
    for (Touch*& touch : g_touches)
    {
        if (touch)
        {
            touch->release();
            touch = nullptr;
        }
    }
    g_touchIdReorderMap.clear();
    g_indexBitsUsed = 0;
}

void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches)
{
    EventTouch event;
    event.setEventCode(code);
    event.setTouches(touches);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace

// RGBA 8 bits each, 24-bit depth, 8-bit stencil, no multisampling.
GLContextAttrs GLView::_glContextAttrs = {8, 8, 8, 8, 24, 8, 0};

void GLView::setGLContextAttrs(GLContextAttrs& glContextAttrs) { _glContextAttrs = glContextAttrs; }

GLContextAttrs GLView::getGLContextAttrs() { return _glContextAttrs; }

GLView::GLView() = default;

GLView::~GLView() = default;

void GLView::pollInputEvents() { pollEvents(); }

void GLView::pollEvents() {}

const Size& GLView::getFrameSize() const { return _screenSize; }

void GLView::setFrameSize(float width, float height)
{
    // The first frame size also serves as the design size when none is set, so later scaling has
    // nonzero sizes to work with.
    _screenSize = Size(width, height);
    if (_designResolutionSize.equals(Size::ZERO))
        _designResolutionSize = _screenSize;
}

// Example: frame 1920x1080, design 960x640 gives scales 2 and 1.6875. SHOW_ALL takes 1.6875, a
// 1620x1080 view-port at (150, 0). NO_BORDER takes 2, a 1920x1280 view-port at (0, -100). Any zero
// or negative size leaves everything unchanged.
void GLView::updateDesignResolutionSize()
{
    if (_screenSize.width <= 0 || _screenSize.height <= 0 || _designResolutionSize.width <= 0 ||
        _designResolutionSize.height <= 0)
        return;

    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;
    switch (_resolutionPolicy)
    {
    case ResolutionPolicy::NO_BORDER:
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // FIXED_HEIGHT with the example above: ceil(1920 / 1.6875) = ceil(1137.8) = 1138, so the
        // design width grows to cover the frame.
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    default:
        break;
    }

    const float viewPortW = _designResolutionSize.width * _scaleX;
    const float viewPortH = _designResolutionSize.height * _scaleY;
    // The view-port is centred; a negative origin means it overhangs the frame, which is how
    // NO_BORDER crops.
    _viewPortRect.setRect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2, viewPortW,
                          viewPortH);

    // The Director's window follows the design size.
    Director* director = Director::getInstance();
    director->_winSizeInPoints = getDesignResolutionSize();
    director->_statsLabelsOutdated = true;
    director->setProjection(director->getProjection());

    // GL's view-port covers the whole frame in pixels; the centred rectangle is applied through
    // setViewPortInPoints.
    glViewport(0, 0, GLsizei(_screenSize.width), GLsizei(_screenSize.height));
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy)
{
    // Only zero is refused here; negative sizes are stored but make updateDesignResolutionSize
    // return early.
    if (width == 0.0f || height == 0.0f)
        return;
    _designResolutionSize.setSize(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

const Size& GLView::getDesignResolutionSize() const { return _designResolutionSize; }

Size GLView::getVisibleSize() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const
{
    Rect rect;
    rect.origin = getVisibleOrigin();
    rect.size = getVisibleSize();
    return rect;
}

Rect GLView::getSafeAreaRect() const { return getVisibleRect(); }

void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    experimental::Viewport viewport;
    // Design points to pixels: with scale 1.6875 and origin (150, 0), x = 10 lands at 166.875.
    viewport._left = x * _scaleX + _viewPortRect.origin.x;
    viewport._bottom = y * _scaleY + _viewPortRect.origin.y;
    viewport._width = w * _scaleX;
    viewport._height = h * _scaleY;
    Camera::setDefaultViewport(viewport);
    // Also GL's own: what is drawn outside a camera's pass (statistics, the
    // notification node) uses the view-port a camera restores afterwards.
    glViewport(static_cast<GLint>(viewport._left), static_cast<GLint>(viewport._bottom),
               static_cast<GLsizei>(viewport._width), static_cast<GLsizei>(viewport._height));
}

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    glScissor(GLint(x * _scaleX + _viewPortRect.origin.x), GLint(y * _scaleY + _viewPortRect.origin.y),
              GLsizei(w * _scaleX), GLsizei(h * _scaleY));
}

bool GLView::isScissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE; }

Rect GLView::getScissorRect() const
{
    GLfloat params[4] = {};
    glGetFloatv(GL_SCISSOR_BOX, params);
    // Inverts setScissorInPoints, turning GL's pixel box back into design points.
    const float x = (params[0] - _viewPortRect.origin.x) / _scaleX;
    const float y = (params[1] - _viewPortRect.origin.y) / _scaleY;
    const float w = params[2] / _scaleX;
    const float h = params[3] / _scaleY;
    return Rect(x, y, w, h);
}

void GLView::setViewName(const std::string& viewname) { _viewName = viewname; }

void GLView::renderScene(Scene* scene, Renderer* renderer)
{
    if (scene && renderer)
        scene->render(renderer, Mat4::IDENTITY, nullptr);
}

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[])
{
    std::vector<Touch*> touches;
    int takenThisCall = 0;
    for (int i = 0; i < num; ++i)
    {
        const intptr_t id = ids[i];
        // An id that is already down is ignored, so a repeated begin makes no second Touch.
        if (g_touchIdReorderMap.find(id) != g_touchIdReorderMap.end())
            continue;

        int unusedIndex = getUnUsedIndex();
        if (unusedIndex == -1)
        {
            tessera::log("The touches is more than MAX_TOUCHES, unusedIndex = %d", unusedIndex);
            // A burst wider than the table is cut off: evicting the fingers this
            // very call placed would hand out their slot ids twice in one event.
            if (takenThisCall > 0)
                continue;
            // A finger beyond the table when it is full from earlier calls starts
            // it afresh: the fingers down before are forgotten.
            resetTouchTable();
            // getUnUsedIndex was not the one to claim slot 0 here, so its bit is set directly.
            g_indexBitsUsed = 1;
            unusedIndex = 0;
        }

        // The slot keeps the new touch's own reference; the retain below is the event's and is
        // dropped after dispatch.
        Touch* touch = g_touches[unusedIndex] = new Touch();
        // Pixels to design points, undoing the view-port offset and scale.
        touch->setTouchInfo(unusedIndex, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        g_touchIdReorderMap.emplace(id, unusedIndex);
        touch->retain();
        touches.push_back(touch);
        ++takenThisCall;
    }

    TS_RETURN_VOID_IF(touches.empty(), "touchesBegan: size = 0");
    dispatchTouches(EventTouch::EventCode::BEGAN, touches);
    for (Touch* touch : touches)
        touch->release();
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesMove(num, ids, xs, ys, nullptr, nullptr);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float fs[], float ms[])
{
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i)
    {
        const intptr_t id = ids[i];
        const float force = fs ? fs[i] : 0.0f;
        const float maxForce = ms ? ms[i] : 0.0f;

        auto found = g_touchIdReorderMap.find(id);
        // Ids that never began are skipped; the remaining ones still form the event.
        if (found == g_touchIdReorderMap.end())
        {
            tessera::log("if the index doesn't exist, it is an error");
            continue;
        }
        Touch* touch = g_touches[found->second];
        if (!touch)
        {
            tessera::log("Moving touches with id: %ld error", static_cast<long>(id));
            // A slot that is missing its touch abandons the whole call: the retains taken so far
            // are undone and nothing is dispatched.
            for (Touch* gathered : touches)
                gathered->release();
            return;
        }
        touch->setTouchInfo(found->second, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY, force, maxForce);
        touch->retain();
        touches.push_back(touch);
    }

    TS_RETURN_VOID_IF(touches.empty(), "touchesMoved: size = 0");
    dispatchTouches(EventTouch::EventCode::MOVED, touches);
    for (Touch* touch : touches)
        touch->release();
}

void GLView::handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[])
{
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i)
    {
        const intptr_t id = ids[i];
        auto found = g_touchIdReorderMap.find(id);
        if (found == g_touchIdReorderMap.end())
        {
            tessera::log("if the index doesn't exist, it is an error");
            continue;
        }
        const int index = found->second;
        Touch* touch = g_touches[index];
        if (!touch)
        {
            tessera::log("Ending touches with id: %ld error", static_cast<long>(id));
            // These touches were already taken out of their slots, so both the event's and the
            // slot's references are dropped.
            for (Touch* gathered : touches)
            {
                gathered->release();
                gathered->release();
            }
            return;
        }
        touch->setTouchInfo(index, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY, 0.0f, 0.0f);
        touch->retain();
        touches.push_back(touch);
        // The slot is emptied before dispatch, so getAllTouches no longer lists an ending touch
        // while listeners run.
        g_touches[index] = nullptr;
        removeUsedIndexBit(index);
        g_touchIdReorderMap.erase(found);
    }

    TS_RETURN_VOID_IF(touches.empty(), "touchesEnded or touchesCancel: size = 0");
    dispatchTouches(static_cast<EventTouch::EventCode>(eventCode), touches);
    for (Touch* touch : touches)
    {
        // The event's reference, then the slot's.
        touch->release();
        touch->release();
    }
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::ENDED), num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::CANCELLED), num, ids, xs, ys);
}

std::vector<Touch*> GLView::getAllTouches() const
{
    std::vector<Touch*> result;
    for (int i = 0; i < MAX_TOUCHES; ++i)
        if ((g_indexBitsUsed & (1u << i)) && g_touches[i])
            result.push_back(g_touches[i]);
    return result;
}

} // namespace tessera
