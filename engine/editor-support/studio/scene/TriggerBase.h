#pragma once

#include <rapidjson/fwd.h>

#include "core/Ref.h"

namespace studio {

class CocoLoader;
struct stExpCocoNode;

// A condition of a scene trigger; the game's classes implement it and register with the factory.
class BaseTriggerCondition : public tessera::Ref
{
public:
    ~BaseTriggerCondition() override = default;
    virtual bool init() { return true; }
    virtual bool detect() { return true; }
    virtual void serialize(const rapidjson::Value& /*val*/) {}
    virtual void serialize(CocoLoader* /*cocoLoader*/, stExpCocoNode* /*cocoNode*/) {}
    virtual void removeAll() {}

protected:
    BaseTriggerCondition() = default;
};

// An action of a scene trigger, performed when the trigger's conditions pass.
class BaseTriggerAction : public tessera::Ref
{
public:
    ~BaseTriggerAction() override = default;
    virtual bool init() { return true; }
    virtual void done() {}
    virtual void serialize(const rapidjson::Value& /*val*/) {}
    virtual void serialize(CocoLoader* /*cocoLoader*/, stExpCocoNode* /*cocoNode*/) {}
    virtual void removeAll() {}

protected:
    BaseTriggerAction() = default;
};

} // namespace studio
