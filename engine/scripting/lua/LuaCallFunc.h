#pragma once

#include <functional>

#include "effects/ActionCallFunc.h"

namespace tessera {

// The call-function action scripts make: a native callback that receives the
// executing action and its target. The script's function is the action's
// call-func handler (kind 2) in ScriptHandlerMgr, looked up by the callback
// when the action runs; a clone gets its own handler id for the same function.
class LuaCallFunc : public CallFuncN
{
public:
    using Callback = std::function<void(void* action, Node* target)>;

    static LuaCallFunc* create(const Callback& func);

    bool initWithFunction(const Callback& func);

    // The callback when set, else the base's behaviour.
    void execute() override;

    // A copy holding the same callback, with a second handler id for the
    // source's function (none when the source has none: the copy then calls
    // nothing, and a sequence or repeat being cloned never meets a null).
    LuaCallFunc* clone() const override;

protected:
    LuaCallFunc() = default;
    // Forgets its handler: a clone made by the engine is never pushed to a
    // script, so the script host would not clear it.
    ~LuaCallFunc() override;

    Callback _functionLua;
};

// A second handler id for the function kept under handler in the installed Lua
// engine's state, made under a protected call and leaving the stack as it was
// (LuaEngine::reallocateScriptHandler empties it, which a binding still
// reading its arguments cannot afford); -1 when handler names no function or
// no Lua engine is installed.
int copyScriptHandler(int handler);

} // namespace tessera
