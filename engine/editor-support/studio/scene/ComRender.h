#pragma once

#include <string>

#include <rapidjson/fwd.h>

#include "core/ObjectFactory.h"
#include "scene/Component.h"

namespace studio {

// Wraps a node built from a resource file (sprite, tile map, particles, armature, UI file) and
// adds it to the owner when the component is added or the owner enters the stage.
class ComRender : public tessera::Component
{
public:
    static const std::string COMPONENT_NAME;
    static tessera::ObjectFactory::TInfo Type;

    static ComRender* create();
    static ComRender* create(tessera::Node* node, const char* comName);
    static tessera::Ref* createInstance();

    ComRender();
    ComRender(tessera::Node* node, const char* comName);
    ~ComRender() override;

    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;
    // `data` is a SerializeData.
    bool serialize(void* data) override;

    virtual tessera::Node* getNode() { return _render; }
    virtual void setNode(tessera::Node* node);

    static bool readJson(const std::string& fileName, rapidjson::Document& doc);

private:
    void attachToOwner();

    tessera::Node* _render = nullptr;
};

} // namespace studio
