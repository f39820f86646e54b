/*
 * Keeps one shared manager, created on the first getInstance, that maps a file key to the
 * ActionObjects built from that file's "actionlist". Reading a file whose key is already present
 * replaces its whole list. A lookup matches the action name exactly and takes the first match in
 * file order. The play and stop calls forward to the object found and return it, or null when
 * nothing matches.
 */
#include "editor-support/studio/scene/ActionManagerEx.h"

#include <cstring>
#include <new>

#include <rapidjson/document.h>

#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"

using namespace tessera;

namespace studio {

namespace {
ActionManagerEx* s_sharedActionManager = nullptr;
}

ActionManagerEx* ActionManagerEx::getInstance()
{
    // With nothrow, a failed allocation leaves the pointer null, and getInstance then returns
    // null.
    if (!s_sharedActionManager)
        s_sharedActionManager = new (std::nothrow) ActionManagerEx();
    return s_sharedActionManager;
}

void ActionManagerEx::destroyInstance()
{
    if (!s_sharedActionManager)
        return;
    // Released, not deleted: a script may hold a reference of its own.
    ActionManagerEx* manager = s_sharedActionManager;
    // Cleared before the release, so a later getInstance builds a new manager instead of handing
    // out the released one.
    s_sharedActionManager = nullptr;
    manager->releaseActions();
    manager->release();
}

ActionManagerEx::~ActionManagerEx() { _actionDic.clear(); }

// "ui/a.json" gives "a.json", and null gives an empty key. Files with the same name in different
// folders share a key.
std::string ActionManagerEx::fileKey(const char* fileName)
{
    const std::string path = fileName ? fileName : "";
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ActionManagerEx::initWithDictionary(const char* jsonName, const rapidjson::Value& dic, Ref* root, int version)
{
    // Stored before the actions are built, because keyframe reading asks the shared manager for
    // this version.
    _studioVersionNumber = version;
    DictionaryHelper* json = DictionaryHelper::getInstance();
    Vector<ActionObject*> actions;
    const int count = json->getArrayCount_json(dic, "actionlist");
    for (int i = 0; i < count; ++i)
    {
        auto* action = new ActionObject();
        action->autorelease();
        action->initWithDictionary(json->getDictionaryFromArray_json(dic, "actionlist", i), root);
        actions.pushBack(action);
    }
    // Replaces any earlier list under the key. A file without "actionlist" stores an empty list.
    _actionDic[fileKey(jsonName)] = actions;
}

void ActionManagerEx::initWithBinary(const char* file, Ref* root, CocoLoader* cocoLoader, stExpCocoNode* pCocoNode)
{
    Vector<ActionObject*> actions;
    if (cocoLoader && pCocoNode)
    {
        stExpCocoNode* children = pCocoNode->GetChildArray(cocoLoader);
        for (int i = 0; i < pCocoNode->GetChildNum(); ++i)
        {
            // Only the first child named "actionlist" is read; the break stops the search after
            // it.
            if (std::strcmp(children[i].GetName(cocoLoader), "actionlist") != 0)
                continue;
            stExpCocoNode* list = children[i].GetChildArray(cocoLoader);
            for (int j = 0; j < children[i].GetChildNum(); ++j)
            {
                auto* action = new ActionObject();
                action->autorelease();
                action->initWithBinary(cocoLoader, &list[j], root);
                actions.pushBack(action);
            }
            break;
        }
    }
    // A null loader or node still stores an empty list, which clears what the key held.
    _actionDic[fileKey(file)] = actions;
}

ActionObject* ActionManagerEx::getActionByName(const char* jsonName, const char* actionName)
{
    auto found = _actionDic.find(fileKey(jsonName));
    // An unknown file or a null action name gives null.
    if (found == _actionDic.end() || !actionName)
        return nullptr;
    for (ActionObject* action : found->second)
    {
        if (std::strcmp(action->getName(), actionName) == 0)
            return action;
    }
    return nullptr;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName)
{
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action)
        action->play();
    return action;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName, CallFunc* func)
{
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action)
        action->play(func);
    return action;
}

ActionObject* ActionManagerEx::stopActionByName(const char* jsonName, const char* actionName)
{
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action)
        action->stop();
    return action;
}

void ActionManagerEx::releaseActions()
{
    // Every action is stopped before the map is cleared.
    for (auto& entry : _actionDic)
    {
        for (ActionObject* action : entry.second)
            action->stop();
    }
    _actionDic.clear();
}

} // namespace studio
