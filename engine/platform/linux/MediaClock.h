#pragma once

#include <chrono>
#include <mutex>

namespace tessera {

// A media player's time: runs on the steady clock while started; the sound
// output pulls it to the sound's own position (follow) while sound plays.
// Thread-safe.
class MediaClock
{
public:
    double now() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return nowLocked();
    }
    bool isRunning() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _running;
    }
    void start()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_running)
        {
            _anchorAt = Clock::now();
            _running = true;
        }
    }
    void stop()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _anchor = nowLocked();
        _running = false;
    }
    void set(double seconds)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _anchor = seconds;
        _anchorAt = Clock::now();
    }
    // Media seconds per steady second.
    void setRate(double rate)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _anchor = nowLocked();
        _anchorAt = Clock::now();
        _rate = rate;
    }
    // The sound is at `seconds` now (only while running).
    void follow(double seconds)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_running)
            return;
        _anchor = seconds;
        _anchorAt = Clock::now();
    }

private:
    using Clock = std::chrono::steady_clock;
    double nowLocked() const
    {
        return _running ? _anchor + std::chrono::duration<double>(Clock::now() - _anchorAt).count() * _rate : _anchor;
    }

    mutable std::mutex _mutex;
    double _anchor = 0.0;
    Clock::time_point _anchorAt = Clock::now();
    bool _running = false;
    double _rate = 1.0;
};

} // namespace tessera
