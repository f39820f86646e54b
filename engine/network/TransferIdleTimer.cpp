/*
 * Tracks when bytes last moved in one transfer. start sets the limit; touch and noteTotals move
 * the last-activity time; expired and waitMilliseconds measure from that time against the limit.
 */
#include "network/TransferIdleTimer.h"

#include <algorithm>

namespace tessera {
namespace network {

void TransferIdleTimer::start(long seconds)
{
    _seconds = seconds;
    // -1 matches no real total, so the first noteTotals call, even with 0 and 0, counts as
    // activity.
    _received = -1;
    _sent = -1;
    touch();
}

void TransferIdleTimer::noteTotals(int64_t received, int64_t sent)
{
    if (received != _received || sent != _sent)
    {
        _received = received;
        _sent = sent;
        touch();
    }
}

bool TransferIdleTimer::expired() const
{
    return _seconds > 0 && Clock::now() - _last >= std::chrono::seconds(_seconds);
}

int TransferIdleTimer::waitMilliseconds(int cap) const
{
    if (_seconds <= 0)
        return cap;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(_last + std::chrono::seconds(_seconds) - Clock::now())
            .count();
    // A few milliseconds past the limit, so the look that follows finds it expired.
    return static_cast<int>(std::max<long long>(0, std::min<long long>(cap, left + 5)));
}

} // namespace network
} // namespace tessera
