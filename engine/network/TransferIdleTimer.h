#pragma once

#include <chrono>
#include <cstdint>

namespace tessera {
namespace network {

// The idle limit of one transfer: it fails once no byte has moved for the limit, connecting
// included. curl's own low-speed check averages the speed over a window of seconds, so a
// transfer that stalls after a few bytes would go on for several seconds past its limit;
// the loops that drive curl ask this timer instead, and wait no longer than it allows.
class TransferIdleTimer
{
public:
    using Clock = std::chrono::steady_clock;

    // Starts counting from now; a limit of 0 or less never expires.
    void start(long seconds);
    // Bytes moved.
    void touch() { _last = Clock::now(); }
    // Curl's running totals; a change is activity.
    void noteTotals(int64_t received, int64_t sent);

    bool expired() const;
    // How long a wait may last before this timer has to be looked at again, at most `cap`.
    int waitMilliseconds(int cap) const;
    long limitSeconds() const { return _seconds; }

private:
    long _seconds = 0;
    Clock::time_point _last = Clock::now();
    int64_t _received = -1;
    int64_t _sent = -1;
};

} // namespace network
} // namespace tessera
