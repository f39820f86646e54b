#pragma once

#include <string>
#include <unordered_map>

#include <rapidjson/fwd.h>

#include "core/Ref.h"
#include "core/Vector.h"
#include "editor-support/studio/scene/ActionObject.h"

namespace tessera {
class CallFunc;
}

namespace studio {

class CocoLoader;
struct stExpCocoNode;

// The named animations of the older UI files, kept per file (by the name after its last '/') and
// played by (file name, action name). The UI-file reader hands each file's "animation" part here.
class ActionManagerEx : public tessera::Ref
{
public:
    static ActionManagerEx* getInstance();
    static void destroyInstance();

    ActionManagerEx() = default;
    ~ActionManagerEx() override;

    // `dic` is the file's "animation" value; `root` its freshly built widget tree.
    void initWithDictionary(const char* jsonName, const rapidjson::Value& dic, tessera::Ref* root, int version = 1600);
    void initWithBinary(const char* file, tessera::Ref* root, CocoLoader* cocoLoader, stExpCocoNode* pCocoNode);

    ActionObject* getActionByName(const char* jsonName, const char* actionName);
    ActionObject* playActionByName(const char* jsonName, const char* actionName);
    ActionObject* playActionByName(const char* jsonName, const char* actionName, tessera::CallFunc* func);
    ActionObject* stopActionByName(const char* jsonName, const char* actionName);

    // Stops every action and forgets them all; the manager stays.
    void releaseActions();

    int getStudioVersionNumber() const { return _studioVersionNumber; }

private:
    static std::string fileKey(const char* fileName);

    std::unordered_map<std::string, tessera::Vector<ActionObject*>> _actionDic;
    // Before any JSON file is read: the version the UI-file reader passes for current files.
    int _studioVersionNumber = 1600;
};

} // namespace studio
