/*
 * Turns a scene's trigger list, from a JSON "Triggers" array or from a compact file's entry, into
 * one of two results: JSON text for an installed script engine, or TriggerObj instances held by
 * id. For compact input with a script engine, buildJson first rebuilds the JSON shape (id,
 * conditions, actions, events), so the engine gets the same kind of text from both formats. The
 * manager retains the director's event dispatcher for its whole life, and triggers add and remove
 * their listeners through it. removeAll, also run by the destructor, empties and releases every
 * trigger added.
 */
#include "editor-support/studio/scene/TriggerMng.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/ScriptSupport.h"
#include "core/Utils.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/scene/TriggerObj.h"

using namespace tessera;

namespace studio {

namespace {

TriggerMng* s_sharedTriggerMng = nullptr;

// Writer puts out no whitespace, and the buffer is copied by its size rather than up to a
// terminator.
template <typename Json> std::string compactText(const Json& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// A data item's value: the text for a string, else the integer when the text is one, else the
// number as single precision.
rapidjson::Value itemValue(CocoLoader* loader, stExpCocoNode* node, rapidjson::Document::AllocatorType& allocator)
{
    const char* text = node->GetValue(loader);
    if (node->GetType(loader) == 5)
        return rapidjson::Value(text, allocator);
    // atoi reads only the leading integer, so the two parses agree only for whole numbers: "3"
    // gives 3 and 3.0 and becomes the integer 3, while "2.5" gives 2 and 2.5 and becomes the
    // double 2.5.
    const int whole = std::atoi(text);
    const float number = static_cast<float>(utils::atof(text));
    if (std::fabs(whole - number) < 1e-7)
        return rapidjson::Value(whole);
    return rapidjson::Value(static_cast<double>(number));
}

// Rebuilds a condition or action list as a JSON array of objects, each with "classname" (left out
// when empty) and a "dataitems" array of key/value objects; members with other names are dropped.
rapidjson::Value partsOf(CocoLoader* loader, stExpCocoNode* list, rapidjson::Document::AllocatorType& allocator)
{
    rapidjson::Value parts(rapidjson::kArrayType);
    stExpCocoNode* elements = list->GetChildArray(loader);
    for (int i = 0; i < list->GetChildNum(); ++i)
    {
        rapidjson::Value part(rapidjson::kObjectType);
        stExpCocoNode* members = elements[i].GetChildArray(loader);
        for (int j = 0; j < elements[i].GetChildNum(); ++j)
        {
            const char* key = members[j].GetName(loader);
            if (std::strcmp(key, "classname") == 0)
            {
                const char* value = members[j].GetValue(loader);
                if (value[0])
                    part.AddMember("classname", rapidjson::Value(value, allocator), allocator);
            }
            else if (std::strcmp(key, "dataitems") == 0)
            {
                rapidjson::Value items(rapidjson::kArrayType);
                stExpCocoNode* itemNodes = members[j].GetChildArray(loader);
                for (int k = 0; k < members[j].GetChildNum(); ++k)
                {
                    rapidjson::Value item(rapidjson::kObjectType);
                    stExpCocoNode* fields = itemNodes[k].GetChildArray(loader);
                    for (int f = 0; f < itemNodes[k].GetChildNum(); ++f)
                    {
                        // Every field not named "key" is stored as "value", so an item with
                        // several such fields gets several "value" members.
                        if (std::strcmp(fields[f].GetName(loader), "key") == 0)
                            item.AddMember("key", rapidjson::Value(fields[f].GetValue(loader), allocator), allocator);
                        else
                            item.AddMember("value", itemValue(loader, &fields[f], allocator), allocator);
                    }
                    items.PushBack(item, allocator);
                }
                part.AddMember("dataitems", items, allocator);
            }
        }
        parts.PushBack(part, allocator);
    }
    return parts;
}

} // namespace

TriggerMng* TriggerMng::getInstance()
{
    // Made on first use; with std::nothrow a failed allocation leaves it null and the next call
    // tries again.
    if (!s_sharedTriggerMng)
        s_sharedTriggerMng = new (std::nothrow) TriggerMng();
    return s_sharedTriggerMng;
}

void TriggerMng::destroyInstance()
{
    // The destructor runs while s_sharedTriggerMng still points here, so each trigger's removeAll,
    // which calls getInstance, reaches this manager instead of making a new one.
    delete s_sharedTriggerMng;
    s_sharedTriggerMng = nullptr;
}

TriggerMng::TriggerMng()
{
    // Retained so that listeners can still be removed through it until the destructor releases it.
    _eventDispatcher = Director::getInstance()->getEventDispatcher();
    if (_eventDispatcher)
        _eventDispatcher->retain();
}

TriggerMng::~TriggerMng()
{
    // Must come before the release below, because removing each trigger's listeners goes through
    // _eventDispatcher.
    removeAll();
    if (_eventDispatcher)
        _eventDispatcher->release();
}

void TriggerMng::add(TriggerObj* trigger)
{
    // The retain is taken for every trigger, duplicates included, so removeAll releases each one
    // once. With two triggers of id 4, getTriggerObj(4) returns the first; the second is only held
    // in _shadowed.
    trigger->retain();
    if (!_triggerObjs.emplace(trigger->getId(), trigger).second)
        _shadowed.push_back(trigger);
}

void TriggerMng::parse(const rapidjson::Value& root)
{
    log("%s", triggerMngVersion());
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const int count = json->getArrayCount_json(root, "Triggers");
    // With a script engine no TriggerObj is made: the whole array goes over as text, and nothing
    // is sent when it is empty.
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
    {
        if (count >= 1)
            engine->parseConfig(ConfigType::STUDIO, compactText(root["Triggers"]));
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        TriggerObj* trigger = TriggerObj::create();
        if (!trigger)
            continue;
        // serialize must run before add, since the map key is the id it reads.
        trigger->serialize(json->getDictionaryFromArray_json(root, "Triggers", i));
        add(trigger);
    }
}

void TriggerMng::parse(CocoLoader* pCocoLoader, stExpCocoNode* pCocoNode, int memberCount)
{
    log("%s", triggerMngVersion());
    // The list is member 13, so the root needs at least 14 members; with 13 or fewer, nothing is
    // read.
    if (!pCocoLoader || !pCocoNode || memberCount <= 13)
        return;
    stExpCocoNode* list = &pCocoNode[13];
    const int count = list->GetChildNum();
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
    {
        if (count >= 1)
        {
            rapidjson::Document document;
            // The engine takes JSON text, so the compact entry is first rebuilt into the array a
            // JSON file's "Triggers" key holds.
            buildJson(document, pCocoLoader, pCocoNode, memberCount);
            engine->parseConfig(ConfigType::STUDIO, compactText(document));
        }
        return;
    }
    stExpCocoNode* elements = list->GetChildArray(pCocoLoader);
    for (int i = 0; i < count; ++i)
    {
        TriggerObj* trigger = TriggerObj::create();
        if (!trigger)
            continue;
        trigger->serialize(pCocoLoader, &elements[i]);
        add(trigger);
    }
}

void TriggerMng::buildJson(rapidjson::Document& document, CocoLoader* pCocoLoader, stExpCocoNode* pCocoNode,
                           int memberCount)
{
    // Set before the checks, so an unusable input still leaves an empty array rather than a null
    // document.
    document.SetArray();
    if (!pCocoLoader || !pCocoNode || memberCount <= 13)
        return;
    auto& allocator = document.GetAllocator();
    stExpCocoNode* list = &pCocoNode[13];
    stExpCocoNode* elements = list->GetChildArray(pCocoLoader);
    for (int i = 0; i < list->GetChildNum(); ++i)
    {
        rapidjson::Value trigger(rapidjson::kObjectType);
        stExpCocoNode* members = elements[i].GetChildArray(pCocoLoader);
        for (int j = 0; j < elements[i].GetChildNum(); ++j)
        {
            const char* key = members[j].GetName(pCocoLoader);
            if (std::strcmp(key, "id") == 0)
            {
                // Stored as a number, as in the JSON format, not as the compact file's text.
                trigger.AddMember("id", std::atoi(members[j].GetValue(pCocoLoader)), allocator);
            }
            else if (std::strcmp(key, "conditions") == 0 || std::strcmp(key, "actions") == 0)
            {
                trigger.AddMember(rapidjson::Value(key, allocator), partsOf(pCocoLoader, &members[j], allocator),
                                  allocator);
            }
            else if (std::strcmp(key, "events") == 0)
            {
                rapidjson::Value events(rapidjson::kArrayType);
                stExpCocoNode* eventNodes = members[j].GetChildArray(pCocoLoader);
                for (int k = 0; k < members[j].GetChildNum(); ++k)
                {
                    // An event entry counts only when its first member is named "id" and is not
                    // empty, so "events" can be shorter than the source list.
                    if (eventNodes[k].GetChildNum() < 1)
                        continue;
                    stExpCocoNode* first = eventNodes[k].GetChildArray(pCocoLoader);
                    const char* value = first[0].GetValue(pCocoLoader);
                    if (std::strcmp(first[0].GetName(pCocoLoader), "id") != 0 || !value[0])
                        continue;
                    rapidjson::Value event(rapidjson::kObjectType);
                    event.AddMember("id", std::atoi(value), allocator);
                    events.PushBack(event, allocator);
                }
                trigger.AddMember("events", events, allocator);
            }
        }
        document.PushBack(trigger, allocator);
    }
}

void TriggerMng::removeAll()
{
    // Both containers are copied out and cleared before any trigger is touched, so anything run
    // from a trigger's removeAll or release finds an empty manager.
    std::vector<TriggerObj*> triggers;
    for (auto& entry : _triggerObjs)
        triggers.push_back(entry.second);
    triggers.insert(triggers.end(), _shadowed.begin(), _shadowed.end());
    _triggerObjs.clear();
    _shadowed.clear();
    for (TriggerObj* trigger : triggers)
    {
        trigger->removeAll();
        trigger->release();
    }
}

TriggerObj* TriggerMng::getTriggerObj(unsigned int id)
{
    auto found = _triggerObjs.find(id);
    // Null for an unknown id.
    return found == _triggerObjs.end() ? nullptr : found->second;
}

void TriggerMng::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    if (_eventDispatcher && listener)
        _eventDispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
}

void TriggerMng::removeEventListener(EventListener* listener)
{
    if (_eventDispatcher && listener)
        _eventDispatcher->removeEventListener(listener);
}

} // namespace studio
