#pragma once

#include <vector>

#include "core/EventListener.h"

namespace tessera {

class Touch;

// Touches one at a time: a touch whose began callback answers true is claimed,
// and only claimed touches get moved, ended and cancelled.
class EventListenerTouchOneByOne : public EventListener
{
public:
    static const std::string LISTENER_ID;

    static EventListenerTouchOneByOne* create();

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }
    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    EventListenerTouchOneByOne* clone() override;
    bool checkAvailable() override;

    typedef std::function<bool(Touch*, Event*)> ccTouchBeganCallback;
    typedef std::function<void(Touch*, Event*)> ccTouchCallback;

    ccTouchBeganCallback onTouchBegan;
    ccTouchCallback onTouchMoved;
    ccTouchCallback onTouchEnded;
    ccTouchCallback onTouchCancelled;

    EventListenerTouchOneByOne() = default;
    ~EventListenerTouchOneByOne() override = default;
    // Sets the listener up as its kind (id and type); callbacks stay as they are.
    bool init();

protected:
    std::vector<Touch*> _claimedTouches;
    bool _needSwallow = false;

    friend class EventDispatcher;
};

class EventListenerTouchAllAtOnce : public EventListener
{
public:
    static const std::string LISTENER_ID;

    static EventListenerTouchAllAtOnce* create();

    EventListenerTouchAllAtOnce* clone() override;
    bool checkAvailable() override;

    typedef std::function<void(const std::vector<Touch*>&, Event*)> ccTouchesCallback;

    ccTouchesCallback onTouchesBegan;
    ccTouchesCallback onTouchesMoved;
    ccTouchesCallback onTouchesEnded;
    ccTouchesCallback onTouchesCancelled;

    EventListenerTouchAllAtOnce() = default;
    ~EventListenerTouchAllAtOnce() override = default;
    // Sets the listener up as its kind (id and type); callbacks stay as they are.
    bool init();
};

} // namespace tessera
