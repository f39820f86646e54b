#pragma once

// The object a script handler of an armature (movement events, frame events,
// the progress of an asynchronous load) is registered under in the handler
// registry, as handler type 35. Events name the wrapper; the script host finds
// the handler by it. Main thread only.

#include <memory>
#include <string>

#include "core/Ref.h"

struct lua_State;

namespace studio {
class Armature;
class Bone;
} // namespace studio

namespace tessera {

class LuaArmatureWrapper : public Ref
{
public:
    // A wrapper for a handler of the state L (autoreleased), the handler registered under it.
    static LuaArmatureWrapper* create(lua_State* L, int handler);

    // Forgets the wrapper's handlers: a later object at this address must not find them.
    ~LuaArmatureWrapper() override;

    // The progress selector of an asynchronous load.
    virtual void addArmatureFileInfoAsyncCallback(float progress);

    void movementEvent(studio::Armature* armature, int movementType, const std::string& movementID);
    void frameEvent(studio::Bone* bone, const std::string& name, int originFrameIndex, int currentFrameIndex);

private:
    LuaArmatureWrapper(lua_State* L, std::shared_ptr<const bool> alive) : _state(L), _alive(std::move(alive)) {}

    // Hands an event to the script host when the wrapper's state still runs the scripts.
    void raise(int kind, void* payload);

    lua_State* _state;
    std::shared_ptr<const bool> _alive;
};

} // namespace tessera
