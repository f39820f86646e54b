#pragma once

#include <memory>
#include <string>

#include "scene/Component.h"

struct lua_State;

namespace tessera {

class LuaStack;

// A script file acting as a node component: the file runs once when the
// component is made and returns a table of functions; "onEnter", "onExit" and
// "update" of that table are called as its node enters the stage, leaves it
// and is updated. The table stays in the registry table "component" of the
// script engine's state while the component lives, and its members are also
// copied into the class table of "cc.ComponentLua" (shared by all script
// components: the script loaded last wins a name). Main thread only.
class ComponentLua : public Component
{
public:
    static const std::string ON_ENTER;
    static const std::string ON_EXIT;
    static const std::string UPDATE;

    // When no file of that name exists, a name ending in ".lua" is tried as
    // ".luac" and a name ending in ".luac" as ".lua". Null when it cannot be
    // allocated; a script that fails leaves a component that does nothing.
    static ComponentLua* create(const std::string& scriptFileName);

    explicit ComponentLua(const std::string& scriptFileName);
    ~ComponentLua() override;

    // Pushes the component's table (above the registry table "component");
    // returns null.
    void* getScriptObject() const;
    // Pushes the component's table onto L (any thread of the state the script
    // ran in; nil when there is no table, or L belongs to another state).
    void pushScriptObject(lua_State* L) const;

    void update(float delta) override;
    void onEnter() override;
    void onExit() override;

    const std::string& getScriptFileName() const { return _scriptFileName; }
    bool isLoaded() const { return _succeedLoadingScript; }
    // "" until the table is stored, then the component's index as text.
    const std::string& getIndexKey() const { return _strIndex; }

private:
    // Makes the registry table "component" in the engine's state when missing.
    static void initClass();

    bool loadAndExecuteScript();
    // With the script's table on top: files it and copies its members; pops it.
    void storeLuaTable(lua_State* L);
    // Pushes the member of the component's table; whether it is a function.
    bool getLuaFunction(lua_State* L, const std::string& functionName) const;
    // Calls the member with the component (and the elapsed time, when given).
    void callMember(const std::string& name, const float* delta);
    // The engine's stack while it still runs the state the script was loaded
    // into, else null.
    LuaStack* loadedStack() const;

    static int _index;

    std::string _scriptFileName;
    bool _succeedLoadingScript = false;
    std::string _strIndex;
    lua_State* _luaState = nullptr;
    std::shared_ptr<const bool> _luaStateAlive;
};

} // namespace tessera
