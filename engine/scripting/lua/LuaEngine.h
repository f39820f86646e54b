#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/ScriptSupport.h"
#include "scripting/lua/ScriptHandlerMgr.h"

struct lua_State;

namespace tessera {

class Acceleration;
class CallFunc;
class Layer;
class LuaStack;
class MenuItem;
class Touch;
class __NotificationCenter;
class __Set;

// The script engine of the process: owns the LuaStack, forwards the execute
// operations to it and turns native events into calls of the Lua functions
// scripts registered for them in ScriptHandlerMgr. Every call returns the
// handler's int result, or 0 when nothing was called; a missing payload
// pointer, handler, or an out-of-range phase, action or kind calls nothing.
// Arguments are pushed under a protected call, so a script's failing __gc
// finalizer run meanwhile is reported instead of aborting. Main thread only.
class LuaEngine : public ScriptEngineProtocol
{
public:
    // The engine, made (with a new Lua state) on the first call after the last
    // one was deleted. Not handed to ScriptEngineManager here.
    static LuaEngine* getInstance();

    // Releases the stack (closing its Lua state) and clears _defaultEngine.
    ~LuaEngine() override;

    LuaStack* getLuaStack() const { return _stack; }

    // 1: the Lua kind of script engine.
    int getScriptType() override;

    virtual void addSearchPath(const char* path);
    virtual void addLuaLoader(int (*func)(lua_State*));
    virtual int reload(const char* moduleFileName);

    // Detaches the object's userdata, then forgets its handlers.
    void removeScriptObjectByObject(Ref* object) override;
    void removeScriptHandler(int handler) override;
    int reallocateScriptHandler(int handler) override;
    int executeString(const char* codes) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* functionName) override;
    // Calls the global function with two integers; -1 (logged) when it is none.
    int executeGlobalFunction(const char* functionName, int arg1, int arg2) override;
    int sendEvent(ScriptEvent* evt) override;
    bool handleAssert(const char* msg) override;
    // Calls the global "__onParseConfig" with the type and the text.
    bool parseConfig(ConfigType type, const std::string& str) override;

    // Events arrive through sendEvent: these do nothing and return 0.
    virtual int executeNodeEvent(Node* node, int action);
    virtual int executeMenuItemEvent(MenuItem* menuItem);
    virtual int executeCallFuncActionEvent(CallFunc* func, Ref* target = nullptr);
    virtual int executeLayerTouchesEvent(Layer* layer, int eventType, __Set* touches);
    virtual int executeLayerTouchEvent(Layer* layer, int eventType, Touch* touch);
    virtual int executeLayerKeypadEvent(Layer* layer, int eventType);
    virtual int executeAccelerometerEvent(Layer* layer, Acceleration* accelerationValue);

    // Calls the script observer of the first observer registered under name.
    virtual int executeNotificationEvent(__NotificationCenter* notificationCenter, const char* name);
    virtual int executeSchedule(int handler, float dt, Node* node = nullptr);
    // Calls handler with the name and, when set, the object under type
    // ("cc.Ref" when none).
    virtual int executeEvent(int handler, const char* eventName, Ref* eventSource = nullptr,
                             const char* eventSourceClassName = nullptr);

    // The events of listeners, table views, armatures and asset managers: data
    // is an ObjectScriptPayload (see LuaEventPayloads.h).
    virtual int handleEvent(ScriptHandlerMgr::HandlerType type, void* data);
    // The table-view questions (kinds 27, 28, 29): func reads the results.
    virtual int handleEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                            const std::function<void(lua_State*, int)>& func);

    // Flat-path mode of the script loader: module names are file names, dots
    // kept and no extension added. Set once by the application shell before the
    // first script is required; it holds for every later Lua state.
    static bool isFlatPath;

    static LuaEngine* _defaultEngine;

protected:
    LuaEngine() = default;
    bool init();

private:
    // Pushes the arguments with push (which returns their count) under a
    // protected call, then calls handler with them and empties the stack.
    template <typename Push> int callHandler(int handler, Push&& push);

    int handleNodeEvent(void* data);
    int handleMenuClickedEvent(void* data);
    int handleCallFuncActionEvent(void* data);
    int handleScheduler(void* data);
    int handleTouchEvent(void* data);
    int handleTouchesEvent(void* data);
    int handleKeypadEvent(void* data);
    int handleAccelerometerEvent(void* data);
    int handleControlEvent(void* data);
    int handleCommonEvent(void* data);

    int handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data);
    int handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                             const std::function<void(lua_State*, int)>& func);
    int handleAssetsManagerEvent(ScriptHandlerMgr::HandlerType type, void* data);
    int handleArmatureWrapper(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventAcc(void* data);
    int handleEventCustom(void* data);
    int handleEventKeyboard(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventTouch(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventTouches(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventMouse(ScriptHandlerMgr::HandlerType type, void* data);

    LuaStack* _stack = nullptr;
};

} // namespace tessera
