/*
 * Builds a trigger from a JSON object or a compact entry. Conditions and actions are made by class
 * name through ObjectFactory, filled by their own serialize and then initialised. Each event
 * number gets a custom listener, registered through TriggerMng's dispatcher. When such an event
 * arrives, the listener runs detect and, if it passes, done. removeAll and the destructor take the
 * listeners back off the dispatcher.
 */
#include "editor-support/studio/scene/TriggerObj.h"

#include <cstdlib>
#include <new>
#include <string>

#include <rapidjson/document.h>

#include "core/EventCustom.h"
#include "core/EventListenerCustom.h"
#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/scene/TriggerMng.h"

using namespace tessera;

namespace studio {

namespace {

// The factory's object of that class as the interface asked for; null (with the line) otherwise.
template <typename Interface> Interface* createPart(const char* className)
{
    // The dynamic_cast also yields null for a class the factory knows but that does not implement
    // the interface, so both cases are logged and skipped.
    auto* part = dynamic_cast<Interface*>(ObjectFactory::getInstance()->createObject(className));
    if (!part)
        log("class %s can not be implemented!", className);
    return part;
}

// Each element of the array `key` with a "classname" the factory makes as the interface: read from
// the element, initialised and appended.
template <typename Interface> void readParts(const rapidjson::Value& val, const char* key, Vector<Interface*>& parts)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const int count = json->getArrayCount_json(val, key);
    for (int i = 0; i < count; ++i)
    {
        const rapidjson::Value& entry = json->getDictionaryFromArray_json(val, key, i);
        const char* className = json->getStringValue_json(entry, "classname");
        if (!className)
            continue;
        if (Interface* part = createPart<Interface>(className))
        {
            // serialize comes before init, so init sees the data read from the element.
            part->serialize(entry);
            part->init();
            parts.pushBack(part);
        }
    }
}

} // namespace

TriggerObj* TriggerObj::create() { return createWith(new (std::nothrow) TriggerObj()); }

TriggerObj::~TriggerObj()
{
    // A trigger dropped without removeAll must not leave listeners that call into it.
    for (EventListenerCustom* listener : _listeners)
        TriggerMng::getInstance()->removeEventListener(listener);
}

bool TriggerObj::detect()
{
    if (!_enabled || _cons.empty())
        return true;
    // Stays false only when every condition fails; the first one to pass stops the loop.
    bool passed = false;
    for (BaseTriggerCondition* condition : _cons)
    {
        passed = condition->detect();
        if (passed)
            break;
    }
    return passed;
}

void TriggerObj::done()
{
    // A disabled trigger still passes detect, so this check is what keeps its actions from
    // running.
    if (!_enabled)
        return;
    for (BaseTriggerAction* action : _acts)
        action->done();
}

void TriggerObj::removeAll()
{
    // Each part's own removeAll runs before the lists are cleared, while the parts are still held.
    for (BaseTriggerCondition* condition : _cons)
        condition->removeAll();
    for (BaseTriggerAction* action : _acts)
        action->removeAll();
    for (EventListenerCustom* listener : _listeners)
        TriggerMng::getInstance()->removeEventListener(listener);
    _cons.clear();
    _acts.clear();
    _listeners.clear();
}

void TriggerObj::listenTo(int event)
{
    // Negative numbers get no listener. The event name is the number's decimal text, so 7 listens
    // for "7".
    if (event < 0)
        return;
    // The lambda holds a raw this; it stays usable because removeAll and the destructor unregister
    // every listener in _listeners.
    auto* listener = EventListenerCustom::create(std::to_string(event), [this](EventCustom*) {
        // Actions may drop this trigger: keep it for the call.
        retain();
        if (detect())
            done();
        release();
    });
    if (!listener)
        return;
    _listeners.pushBack(listener);
    TriggerMng::getInstance()->addEventListenerWithFixedPriority(listener, 1);
}

void TriggerObj::serialize(const rapidjson::Value& val)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    // Read first; conditions, actions and then events follow, so listeners exist only once the
    // parts are ready.
    _id = static_cast<unsigned int>(json->getIntValue_json(val, "id"));

    readParts(val, "conditions", _cons);
    readParts(val, "actions", _acts);

    const int eventCount = json->getArrayCount_json(val, "events");
    for (int i = 0; i < eventCount; ++i)
        listenTo(json->getIntValue_json(json->getDictionaryFromArray_json(val, "events", i), "id"));
}

void TriggerObj::serialize(CocoLoader* cocoLoader, stExpCocoNode* cocoNode)
{
    if (!cocoLoader || !cocoNode)
        return;
    stExpCocoNode* members = cocoNode->GetChildArray(cocoLoader);
    for (int i = 0; i < cocoNode->GetChildNum(); ++i)
    {
        const std::string key = members[i].GetName(cocoLoader);
        stExpCocoNode* items = members[i].GetChildArray(cocoLoader);
        const int count = members[i].GetChildNum();
        if (key == "id")
        {
            // atoi gives 0 for text that is not a number.
            _id = static_cast<unsigned int>(std::atoi(members[i].GetValue(cocoLoader)));
        }
        else if (key == "conditions" || key == "actions")
        {
            for (int j = 0; j < count; ++j)
            {
                // Member 0 names the class, member 1 holds its data: an element without both is skipped.
                if (items[j].GetChildNum() < 2)
                    continue;
                stExpCocoNode* parts = items[j].GetChildArray(cocoLoader);
                const char* className = parts[0].GetValue(cocoLoader);
                if (!className[0])
                    continue;
                if (key == "conditions")
                {
                    if (BaseTriggerCondition* condition = createPart<BaseTriggerCondition>(className))
                    {
                        condition->serialize(cocoLoader, &parts[1]);
                        condition->init();
                        _cons.pushBack(condition);
                    }
                }
                else if (BaseTriggerAction* action = createPart<BaseTriggerAction>(className))
                {
                    action->serialize(cocoLoader, &parts[1]);
                    action->init();
                    _acts.pushBack(action);
                }
            }
        }
        else if (key == "events")
        {
            for (int j = 0; j < count; ++j)
            {
                if (items[j].GetChildNum() < 1)
                    continue;
                // Only the first member's value is used, whatever its name; its atoi becomes the
                // event number.
                const char* text = items[j].GetChildArray(cocoLoader)[0].GetValue(cocoLoader);
                if (text[0])
                    listenTo(std::atoi(text));
            }
        }
    }
}

} // namespace studio
