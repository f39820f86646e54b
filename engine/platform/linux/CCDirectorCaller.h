#pragma once

namespace tessera {

class DisplayLink;

// Drives the main loop: owns the display link and, on every tick while the
// application is active, makes the engine's context current and calls
// Director::mainLoop with the time since the previous tick. Main thread only.
class CCDirectorCaller
{
public:
    static CCDirectorCaller* sharedDirectorCaller();
    static void destroy();

    void startMainLoop();
    void stopMainLoop();
    // Rebuilds the display link with interval = int(seconds * 60) refreshes.
    void setAnimationInterval(double seconds);
    // The previous tick is taken as one frame interval ago.
    void initLastDisplayTime();
    void doCaller(DisplayLink* sender);

    int interval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }
    void setActive(bool active) { _isAppActive = active; }
    bool isActive() const { return _isAppActive; }
    DisplayLink* getDisplayLink() const { return _displayLink; }
    double getLastDisplayTime() const { return _lastDisplayTime; }

    // Application life cycle (the window's iconify events here).
    void appDidBecomeActive();
    void appDidBecomeInactive();

private:
    CCDirectorCaller();
    ~CCDirectorCaller();
    void scheduleDisplayLink();

    DisplayLink* _displayLink = nullptr;
    int _interval = 1;
    bool _isAppActive = true;
    double _lastDisplayTime = 0.0;
};

} // namespace tessera
