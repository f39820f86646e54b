#pragma once

#include <string>

namespace tessera {

class CCEAGLView;

// The root view controller: owns the GL view of the window.
class RootViewController
{
public:
    // Portrait, landscape left and landscape right (not upside-down portrait).
    static constexpr int SUPPORTED_INTERFACE_ORIENTATIONS = 26;

    // Creates the GL view over the main screen's bounds with the formats GLViewImpl::convertAttrs
    // set, no preserved back buffer, no multisampling; multiple touch off.
    void loadView();
    // The view, loaded on first use; null when it could not be made.
    CCEAGLView* getView();

    int supportedInterfaceOrientations() const { return SUPPORTED_INTERFACE_ORIENTATIONS; }
    bool shouldAutorotate() const { return true; }
    bool prefersStatusBarHidden() const { return true; }
    bool prefersHomeIndicatorAutoHidden() const { return true; }
    // Tells the application the view's new size when the director shows this view.
    void didRotateFromInterfaceOrientation(int fromOrientation);

private:
    CCEAGLView* _view = nullptr;
    bool _loaded = false;
};

// The application delegate of the platform: the launch sequence (GL attributes, window, device
// log, view, director, Application::run) and the forwarding of the life cycle to the Application.
// Steps that only have a meaning on the device (window, status bar, notifications) are logged and
// do nothing. Main thread only.
class AppController
{
public:
    AppController();
    ~AppController();

    // application:didFinishLaunchingWithOptions: true.
    bool didFinishLaunching();

    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillResignActive() {}
    void applicationDidBecomeActive() {}
    void applicationWillTerminate() {}
    // A memory warning reaches neither the engine nor the scripts through the shell.
    void applicationDidReceiveMemoryWarning() {}
    // Posts "registerDeviceFailed" on the default notification centre.
    void didFailToRegisterForRemoteNotifications();
    bool openURL(const std::string& /*url*/) { return true; }
    // The account service reports a logout: the pending SDK "logout" request is answered.
    void userLogout();

    RootViewController* viewController() { return &_viewController; }

private:
    RootViewController _viewController;
};

} // namespace tessera
