/*
 * Launches the platform shell and forwards life-cycle events to the Application.
 * RootViewController makes its CCEAGLView lazily, from the formats GLViewImpl::convertAttrs
 * stored. didFinishLaunching runs in a fixed order: the application's GL attributes, their
 * conversion, the device-log files, the view, the GLViewImpl wrapping it handed to the Director,
 * and last Application::run. The constructor registers a lifecycle observer that captures this,
 * and the destructor clears it.
 */
#include "app/AppController.h"

#include "app/DeviceLog.h"
#include "app/SDKCommon.h"
#include "core/Director.h"
#include "platform/Application.h"
#include "platform/linux/ApplicationLifecycle.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/NotificationCenter.h"
#include "platform/linux/SystemLog.h"

namespace tessera {

void RootViewController::loadView()
{
    // _loaded is set before creation, so a view that could not be made is not tried again; getView
    // then keeps returning null.
    _loaded = true;
    _view = CCEAGLView::viewWithFrame(CCEAGLView::mainScreenBounds(), GLViewImpl::_pixelFormat,
                                      GLViewImpl::_depthFormat, false, nullptr, false, 0);
    if (_view)
        _view->setMultipleTouchEnabled(false);
}

CCEAGLView* RootViewController::getView()
{
    if (!_loaded)
        loadView();
    return _view;
}

// The orientation argument is unused; the size is read from the Director's view, not from _view.
void RootViewController::didRotateFromInterfaceOrientation(int /*fromOrientation*/)
{
    GLView* glview = Director::getInstance()->getOpenGLView();
    if (!glview)
        return;
    auto* view = static_cast<CCEAGLView*>(glview->getEAGLView());
    if (view && Application::getInstance())
        Application::getInstance()->applicationScreenSizeChanged(view->getWidth(), view->getHeight());
}

AppController::AppController()
{
    platform::setLifecycleObserver([this](platform::LifecycleEvent event) {
        // Any event other than DID_ENTER_BACKGROUND is treated as entering the foreground.
        if (event == platform::LifecycleEvent::DID_ENTER_BACKGROUND)
            applicationDidEnterBackground();
        else
            applicationWillEnterForeground();
    });
}

// The observer lambda holds this, so it is removed before the controller goes away.
AppController::~AppController() { platform::setLifecycleObserver(nullptr); }

bool AppController::didFinishLaunching()
{
    Application* app = Application::getInstance();
    if (app)
        app->initGLContextAttrs();
    // Runs even without an Application. It must come before getView, because loadView reads
    // GLViewImpl::_pixelFormat and _depthFormat.
    GLViewImpl::convertAttrs();

    // The window is the view's own here (a desktop window or the off-screen surface).
    platform::systemLog("AppController: window over the main screen (no-op)");
    DeviceLog::writeFileArray();
    DeviceLog::readFileArray();

    CCEAGLView* view = _viewController.getView();
    platform::systemLog("AppController: makeKeyAndVisible, status bar hidden (no-op)");
    if (!view)
    {
        platform::systemLog("AppController: no OpenGL ES 2.0 view could be made");
        // Launch still reports true; callers such as the benchmarks detect the failure by finding
        // no view on the Director.
        return true;
    }
    GLViewImpl* glview = GLViewImpl::createWithEAGLView(view);
    Director::getInstance()->setOpenGLView(glview);
    // run is called only after the Director has the view, so the application starts with it in
    // place.
    if (app)
        app->run();
    return true;
}

void AppController::applicationDidEnterBackground()
{
    if (Application* app = Application::getInstance())
        app->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground()
{
    if (Application* app = Application::getInstance())
        app->applicationWillEnterForeground();
}

void AppController::didFailToRegisterForRemoteNotifications()
{
    platform::NotificationCenter::defaultCenter()->postNotification("registerDeviceFailed", nullptr);
}

void AppController::userLogout() { SDKIOS::onLogoutSuccess(); }

} // namespace tessera
