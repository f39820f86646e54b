#pragma once

#include <functional>

namespace tessera {

// Stand-in for the display link and the main thread's run loop: a link fires
// its callback every frame interval (in screen refreshes of 1/60 s) on a steady
// clock. The run loop has two modes: real time, which sleeps until the next
// tick and delivers window events between ticks, and fixed step, which fires a
// given number of ticks with timestamps a fixed dt apart without sleeping
// (tests and benchmarks). Main thread only.
class DisplayLink
{
public:
    using Callback = std::function<void(DisplayLink*)>;
    static constexpr double kRefreshPeriod = 1.0 / 60.0;

    // The timestamp of the tick before the first one (now, unless given).
    explicit DisplayLink(Callback callback, double previousTimestamp = -1.0);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    void setFrameInterval(int frameInterval);
    int getFrameInterval() const { return _frameInterval; }
    // Seconds on the steady clock of the last tick (the virtual clock in fixed step).
    double getTimestamp() const { return _timestamp; }
    void setTimestamp(double timestamp) { _timestamp = timestamp; }
    // Schedules the link on the run loop; invalidate takes it off for good.
    void addToRunLoop();
    void invalidate();
    bool isValid() const { return _valid; }

    // Seconds on the steady clock.
    static double now();

    // Real time: runs until stopRunLoop or until keepRunning answers false
    // (asked between ticks; null means always).
    static void runLoop(const std::function<bool()>& keepRunning = nullptr);
    static void stopRunLoop();
    // Fixed step: fires the scheduled link frames times, timestamps dt apart
    // from its last one; returns the number of ticks fired.
    static int runFixedStep(int frames, double dt);
    // The link scheduled on the run loop, or null.
    static DisplayLink* scheduled();

private:
    void fire(double timestamp);

    Callback _callback;
    int _frameInterval = 1;
    double _timestamp = 0.0;
    bool _valid = true;
};

} // namespace tessera
