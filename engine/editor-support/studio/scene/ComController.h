#pragma once

#include <string>

#include "core/ObjectFactory.h"
#include "editor-support/studio/scene/InputDelegate.h"
#include "scene/Component.h"

namespace studio {

// A controller with input switches; on add and on enter it turns on its owner's per-frame update,
// which also updates the owner's components.
class ComController : public tessera::Component, public InputDelegate
{
public:
    static const std::string COMPONENT_NAME;
    static tessera::ObjectFactory::TInfo Type;

    static ComController* create();
    static tessera::Ref* createInstance();

    ComController();
    ~ComController() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;
    void update(float delta) override;
};

} // namespace studio
