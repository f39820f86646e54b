#pragma once

#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>

namespace tessera {
class EventDispatcher;
class EventListener;
} // namespace tessera

namespace studio {

class CocoLoader;
class TriggerObj;
struct stExpCocoNode;

// Reads a scene's triggers. With a script engine installed they go to it as one compact JSON text;
// without one, each becomes a TriggerObj kept here by id.
class TriggerMng
{
public:
    static TriggerMng* getInstance();
    static void destroyInstance();
    static const char* triggerMngVersion() { return "1.0.0.0"; }

    TriggerMng();
    virtual ~TriggerMng();

    // `root` is the scene's root object (its "Triggers" array is read).
    void parse(const rapidjson::Value& root);
    // `pCocoNode` is the root's first member (the trigger list is member 13); `memberCount` how
    // many members the root has.
    void parse(CocoLoader* pCocoLoader, stExpCocoNode* pCocoNode, int memberCount = 14);
    void buildJson(rapidjson::Document& document, CocoLoader* pCocoLoader, stExpCocoNode* pCocoNode,
                   int memberCount = 14);

    // Every trigger read here (also those whose id was taken) is emptied and released.
    void removeAll();
    TriggerObj* getTriggerObj(unsigned int id);

    void addEventListenerWithFixedPriority(tessera::EventListener* listener, int fixedPriority);
    void removeEventListener(tessera::EventListener* listener);

private:
    void add(TriggerObj* trigger);

    std::unordered_map<unsigned int, TriggerObj*> _triggerObjs;
    // Triggers whose id was already present: the map keeps the first, these are still released.
    std::vector<TriggerObj*> _shadowed;
    tessera::EventDispatcher* _eventDispatcher = nullptr;
};

} // namespace studio
