#pragma once

namespace tessera {

// Things that can be started and stopped as a whole (emitters, players).
class PlayableProtocol
{
public:
    virtual ~PlayableProtocol() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace tessera
