#include "platform/linux/CCDirectorCaller.h"

#include "core/Director.h"
#include "core/Log.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/DisplayLink.h"
#include "platform/linux/EAGLContext.h"

namespace tessera {

namespace {
CCDirectorCaller* s_sharedDirectorCaller = nullptr;
// One frame a day at the slowest.
constexpr double kMaxIntervalSeconds = 86400.0;
} // namespace

CCDirectorCaller* CCDirectorCaller::sharedDirectorCaller()
{
    if (!s_sharedDirectorCaller)
        s_sharedDirectorCaller = new CCDirectorCaller();
    return s_sharedDirectorCaller;
}

void CCDirectorCaller::destroy()
{
    if (!s_sharedDirectorCaller)
        return;
    s_sharedDirectorCaller->stopMainLoop();
    delete s_sharedDirectorCaller;
    s_sharedDirectorCaller = nullptr;
}

// The process is active from its start here (no launch notification follows
// to reset the clock), so the clock is set at once.
CCDirectorCaller::CCDirectorCaller() : _interval(1), _isAppActive(true) { initLastDisplayTime(); }

CCDirectorCaller::~CCDirectorCaller() { delete _displayLink; }

void CCDirectorCaller::scheduleDisplayLink()
{
    _displayLink = new DisplayLink([this](DisplayLink* sender) { doCaller(sender); }, _lastDisplayTime);
    _displayLink->setFrameInterval(_interval);
    _displayLink->addToRunLoop();
}

void CCDirectorCaller::startMainLoop()
{
    stopMainLoop();
    scheduleDisplayLink();
}

void CCDirectorCaller::stopMainLoop()
{
    if (_displayLink)
    {
        _displayLink->invalidate();
        delete _displayLink;
        _displayLink = nullptr;
    }
}

void CCDirectorCaller::setAnimationInterval(double seconds)
{
    // The frame interval is a count of 1/60 s refreshes in an int; the link keeps running as it was.
    TS_RETURN_VOID_IF(!(seconds >= 0.0 && seconds <= kMaxIntervalSeconds),
                      "tessera: CCDirectorCaller: setAnimationInterval: %g s refused (0 to %g s)", seconds,
                      kMaxIntervalSeconds);
    stopMainLoop();
    _interval = int(seconds * 60.0);
    scheduleDisplayLink();
}

void CCDirectorCaller::initLastDisplayTime()
{
    _lastDisplayTime = DisplayLink::now() - _interval * (1.0 / 60.0);
    if (_displayLink)
        _displayLink->setTimestamp(_lastDisplayTime);
}

void CCDirectorCaller::appDidBecomeActive()
{
    initLastDisplayTime();
    _isAppActive = true;
}

void CCDirectorCaller::appDidBecomeInactive() { _isAppActive = false; }

void CCDirectorCaller::doCaller(DisplayLink* sender)
{
    if (!_isAppActive)
        return;
    Director* director = Director::getInstance();
    // Without a GL view there is no context to make current; the Director
    // runs such a frame without drawing.
    if (GLView* glview = director->getOpenGLView())
    {
        if (auto* view = static_cast<CCEAGLView*>(glview->getEAGLView()))
        {
            EAGLContext* context = view->getContext();
            if (context != EAGLContext::currentContext())
            {
                if (EAGLContext::currentContext())
                    glFlush();
                EAGLContext::setCurrentContext(context);
            }
            view->layoutIfNeeded();
        }
    }
    const double timestamp = sender->getTimestamp();
    const double dt = timestamp - _lastDisplayTime;
    _lastDisplayTime = timestamp;
    director->mainLoop(float(dt));
}

} // namespace tessera
