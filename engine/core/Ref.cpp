/*
 * Manual reference counting for shared engine objects: a new Ref starts at one, release deletes it
 * at zero, and autorelease hands one later release to the current pool.
 */
#include "core/Ref.h"

#include "core/AutoreleasePool.h"
#include "core/ScriptObjectHook.h"
#include "core/ScriptSupport.h"

namespace tessera {

namespace {
uint32_t s_objectCount = 0;
ScriptObjectGoneHook s_scriptObjectGone = nullptr;
} // namespace

void setScriptObjectGoneHook(ScriptObjectGoneHook hook) { s_scriptObjectGone = hook; }

// Loader threads create objects too (decoded images): the id counter is bumped atomically.
Ref::Ref() : _referenceCount(1), _objectID(__atomic_add_fetch(&s_objectCount, 1, __ATOMIC_RELAXED)), _luaID(0) {}

Ref::~Ref()
{
    // A nonzero _luaID marks an object the script host knows, so both the script engine and the
    // installed hook are told before it goes.
    if (_luaID != 0)
    {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptObjectByObject(this);
        if (s_scriptObjectGone)
            s_scriptObjectGone(this);
        _luaID = 0;
    }
}

void Ref::retain() { ++_referenceCount; }

void Ref::release()
{
    --_referenceCount;
    if (_referenceCount == 0)
        delete this;
}

Ref* Ref::autorelease()
{
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace tessera
