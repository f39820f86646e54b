/*
 * Keeps one lazily created ScriptEngineManager for the process, which owns the registered script
 * engine and deletes it on replacement or removal. Script handler entries take ids from a counter
 * starting at 1 and unregister their handler from the engine when destroyed. The send helpers wrap
 * node and action events in a ScriptEvent and send nothing when no engine is registered.
 */
#include "core/ScriptSupport.h"

#include <cstring>

#include "core/Log.h"

namespace tessera {

namespace {
ScriptEngineManager* s_pSharedScriptEngineManager = nullptr;

// Copies at most 63 characters and always terminates the string; a null source gives an empty
// name.
void copyName(char (&dst)[64], const char* src)
{
    dst[0] = '\0';
    if (src)
    {
        std::strncpy(dst, src, sizeof(dst) - 1);
        dst[sizeof(dst) - 1] = '\0';
    }
}
} // namespace

CommonScriptData::CommonScriptData(int inHandler, const char* inName, Ref* inSource, const char* inClassName)
    : handler(inHandler), eventSource(inSource)
{
    copyName(eventName, inName);
    copyName(eventSourceClassName, inClassName);
}

// Pre-increment from 0 makes 1 the first id, so 0 never names an entry.
static int newEntryId()
{
    static int entryId = 0;
    return ++entryId;
}

ScriptHandlerEntry* ScriptHandlerEntry::create(int handler)
{
    auto* entry = new ScriptHandlerEntry(handler);
    entry->autorelease();
    return entry;
}

ScriptHandlerEntry::ScriptHandlerEntry(int handler) : _handler(handler), _entryId(newEntryId()) {}

// The handler is unregistered only while an engine exists; with none it is left as is.
ScriptHandlerEntry::~ScriptHandlerEntry()
{
    if (_handler != 0)
    {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        {
            engine->removeScriptHandler(_handler);
            log("[LUA] Remove event handler: %d", _handler);
            _handler = 0;
        }
    }
}

ScriptEngineManager* ScriptEngineManager::getInstance()
{
    if (!s_pSharedScriptEngineManager)
        s_pSharedScriptEngineManager = new ScriptEngineManager();
    return s_pSharedScriptEngineManager;
}

void ScriptEngineManager::destroyInstance()
{
    if (s_pSharedScriptEngineManager)
    {
        delete s_pSharedScriptEngineManager;
        s_pSharedScriptEngineManager = nullptr;
    }
}

ScriptEngineManager::~ScriptEngineManager() { removeScriptEngine(); }

// Setting the same pointer does nothing. Any other value, null included, deletes the current
// engine first.
void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* scriptEngine)
{
    if (_scriptEngine != scriptEngine)
    {
        removeScriptEngine();
        _scriptEngine = scriptEngine;
    }
}

void ScriptEngineManager::removeScriptEngine()
{
    if (_scriptEngine)
    {
        // Clear first: destructors running inside the engine's delete must not reach it.
        ScriptEngineProtocol* engine = _scriptEngine;
        _scriptEngine = nullptr;
        delete engine;
    }
}

void ScriptEngineManager::sendNodeEventToLua(Node* node, int action)
{
    ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
    if (!engine)
        return;
    BasicScriptData data(node, &action);
    ScriptEvent scriptEvent(ScriptEventType::NODE, &data);
    engine->sendEvent(&scriptEvent);
}

// When the engine reports a call from script, the flag is cleared and this one event is not sent.
// The extended variant below leaves the flag set.
bool ScriptEngineManager::sendNodeEventToJS(Node* node, int action)
{
    ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
    if (!engine)
        return false;
    if (engine->isCalledFromScript())
    {
        engine->setCalledFromScript(false);
        return false;
    }
    BasicScriptData data(node, &action);
    ScriptEvent scriptEvent(ScriptEventType::NODE, &data);
    return engine->sendEvent(&scriptEvent) != 0;
}

bool ScriptEngineManager::sendNodeEventToJSExtended(Node* node, int action)
{
    ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
    if (!engine || engine->isCalledFromScript())
        return false;
    BasicScriptData data(node, &action);
    ScriptEvent scriptEvent(ScriptEventType::NODE, &data);
    return engine->sendEvent(&scriptEvent) != 0;
}

bool ScriptEngineManager::sendActionEventToJS(Ref* action, int eventType, void* param)
{
    ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
    if (!engine)
        return false;
    // eventType is passed by address, so the engine sees this stack copy for the length of the
    // send only.
    ActionObjectScriptData data(action, &eventType, param);
    ScriptEvent scriptEvent(ScriptEventType::SCRIPT_ACTION, &data);
    return engine->sendEvent(&scriptEvent) != 0;
}

} // namespace tessera
