/*
 * Declares what engine code hands to an installed script engine and how it finds that engine. A
 * ScriptEvent pairs a ScriptEventType tag with an untyped data pointer, and only that tag tells
 * the receiver which payload struct below to read. ScriptEngineProtocol is the engine's interface:
 * its pure virtual members must be implemented, and the rest fall back to no-ops or false.
 * ScriptEngineManager is a singleton holding a single engine pointer, with static helpers for node
 * and action events. ScriptHandlerEntry is a reference-counted holder of a handler id.
 */
#pragma once

#include <string>
#include <vector>

#include "core/Ref.h"

namespace tessera {

class Node;
class Touch;
class Event;

// Tags of ScriptEvent::type; NODE is 0 and each later value counts up by one, so inserting or
// reordering entries changes the numbers of all that follow.
enum class ScriptEventType
{
    NODE = 0,
    MENU_CLICKED,
    CALL_FUNC,
    SCHEDULE,
    TOUCH,
    TOUCHES,
    KEYPAD,
    ACCELEROMETER,
    CONTROL,
    COMMON,
    COMPONENT,
    RESTART_GAME,
    SCRIPT_ACTION,
};

// A plain enum, so its values convert to the int action taken by the sendNodeEvent helpers.
enum ScriptNodeAction
{
    kNodeOnEnter = 0,
    kNodeOnExit,
    kNodeOnEnterTransitionDidFinish,
    kNodeOnExitTransitionDidStart,
    kNodeOnCleanup,
};

struct BasicScriptData
{
    void* nativeObject;
    void* value;
    // explicit keeps a bare pointer from turning into this struct by accident; value is null
    // unless given.
    explicit BasicScriptData(void* inObject, void* inValue = nullptr) : nativeObject(inObject), value(inValue) {}
};

struct SchedulerScriptData
{
    int handler;
    float elapse;
    void* node;
    SchedulerScriptData(int inHandler, float inElapse, void* inNode = nullptr)
        : handler(inHandler), elapse(inElapse), node(inNode)
    {}
};

struct TouchScriptData
{
    int actionType;
    void* nativeObject;
    Touch* touch;
    Event* event;
    TouchScriptData(int inActionType, void* inNativeObject, Touch* inTouch, Event* evt)
        : actionType(inActionType), nativeObject(inNativeObject), touch(inTouch), event(evt)
    {}
};

struct TouchesScriptData
{
    int actionType;
    void* nativeObject;
    // A reference, not a copy: the struct must not outlive the vector it was built from.
    const std::vector<Touch*>& touches;
    Event* event;
    TouchesScriptData(int inActionType, void* inNativeObject, const std::vector<Touch*>& inTouches, Event* evt)
        : actionType(inActionType), nativeObject(inNativeObject), touches(inTouches), event(evt)
    {}
};

struct KeypadScriptData
{
    int actionType;
    void* nativeObject;
    KeypadScriptData(int inActionType, void* inNativeObject) : actionType(inActionType), nativeObject(inNativeObject) {}
};

struct CommonScriptData
{
    int handler;
    // Inline 64-byte arrays, so the names sit in the struct's own storage and its size is fixed.
    char eventName[64];
    Ref* eventSource;
    char eventSourceClassName[64];
    CommonScriptData(int inHandler, const char* inName, Ref* inSource = nullptr, const char* inClassName = nullptr);
};

struct ActionObjectScriptData
{
    void* nativeObject;
    // A pointer to the int, not the value, so that int must stay alive while the struct is in use.
    int* eventType;
    void* param;
    ActionObjectScriptData(void* inObject, int* inEventType, void* inParam)
        : nativeObject(inObject), eventType(inEventType), param(inParam)
    {}
};

struct ScriptEvent
{
    ScriptEventType type;
    // Not owned: nothing here frees data, so the sender keeps the payload alive for the call.
    void* data;
    ScriptEvent(ScriptEventType inType, void* inData) : type(inType), data(inData) {}
};

enum class ConfigType
{
    NONE,
    STUDIO,
};

enum ScriptType
{
    kScriptTypeNone = 0,
    kScriptTypeLua,
    kScriptTypeJavascript,
};

// Owns a script handler id and gives it back to the engine when it dies.
class ScriptHandlerEntry : public Ref
{
public:
    // The constructor is protected, so instances come from create.
    static ScriptHandlerEntry* create(int handler);
    ~ScriptHandlerEntry() override;

    int getHandler() const { return _handler; }
    int getEntryId() const { return _entryId; }

protected:
    explicit ScriptHandlerEntry(int handler);

    int _handler;
    int _entryId;
};

// The one interface through which engine code reaches the installed script engine.
class ScriptEngineProtocol
{
public:
    ScriptEngineProtocol() = default;
    virtual ~ScriptEngineProtocol() = default;

    // Returns a plain int; the ScriptType constants are an unscoped enum and compare with it
    // directly.
    virtual int getScriptType() = 0;
    // The hooks with empty bodies are optional; an engine without object tracking overrides only
    // the pure virtual members.
    virtual void retainScriptObject(Ref* /*owner*/, Ref* /*target*/) {}
    virtual void rootScriptObject(Ref* /*target*/) {}
    virtual void releaseScriptObject(Ref* /*owner*/, Ref* /*target*/) {}
    virtual void unrootScriptObject(Ref* /*target*/) {}
    virtual void releaseAllChildrenRecursive(Node* /*node*/) {}
    virtual void releaseAllNativeRefs(Ref* /*owner*/) {}
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    virtual void removeScriptHandler(int handler) = 0;
    virtual int reallocateScriptHandler(int handler) = 0;
    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName) = 0;
    virtual int executeGlobalFunction(const char* functionName, int arg1, int arg2) = 0;
    virtual int sendEvent(ScriptEvent* evt) = 0;
    virtual bool handleAssert(const char* msg) = 0;
    virtual void setCalledFromScript(bool /*callFromScript*/) {}
    virtual bool isCalledFromScript() { return false; }
    virtual bool parseConfig(ConfigType type, const std::string& str) = 0;
    virtual void rootObject(Ref* /*obj*/) {}
    virtual void unrootObject(Ref* /*obj*/) {}
    virtual void removeObjectProxy(Ref* /*obj*/) {}
    virtual void garbageCollect() {}
};

// Holds (and owns) the one installed script engine.
class ScriptEngineManager
{
public:
    static ScriptEngineManager* getInstance();
    static void destroyInstance();

    // Null until setScriptEngine has installed an engine.
    ScriptEngineProtocol* getScriptEngine() { return _scriptEngine; }
    void setScriptEngine(ScriptEngineProtocol* scriptEngine);
    void removeScriptEngine();

    static void sendNodeEventToLua(Node* node, int action);
    static bool sendNodeEventToJS(Node* node, int action);
    static bool sendNodeEventToJSExtended(Node* node, int action);
    static bool sendActionEventToJS(Ref* action, int eventType, void* param);

private:
    // Constructor and destructor are private, so the instance is made by getInstance and deleted
    // only through the class's own members.
    ScriptEngineManager() = default;
    ~ScriptEngineManager();

    ScriptEngineProtocol* _scriptEngine = nullptr;
};

} // namespace tessera
