#pragma once

#include "core/Ref.h"

namespace tessera {

class Node;

// Base of every event: its kind, the stop flag and the node of the listener
// being called.
class Event : public Ref
{
public:
    enum class Type
    {
        TOUCH,
        KEYBOARD,
        ACCELERATION,
        MOUSE,
        FOCUS,
        GAME_CONTROLLER,
        CUSTOM,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }
    // Null while a fixed-priority listener is being called.
    Node* getCurrentTarget() { return _currentTarget; }

protected:
    friend class EventDispatcher;
    void setCurrentTarget(Node* target) { _currentTarget = target; }

    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;
};

} // namespace tessera
