/*
 * A component that asks its owner to schedule per-frame updates when it is added and when the
 * owner enters, each time only if an owner is set. Its init always succeeds, and its exit, remove
 * and update hooks do nothing.
 */
#include "editor-support/studio/scene/ComController.h"

#include <new>

#include "scene/Node.h"

using namespace tessera;

namespace studio {

const std::string ComController::COMPONENT_NAME = "CCComController";
ObjectFactory::TInfo ComController::Type("ComController", &ComController::createInstance);

ComController::ComController() { _name = COMPONENT_NAME; }

ComController::~ComController() = default;

ComController* ComController::create() { return createWith(new (std::nothrow) ComController()); }

Ref* ComController::createInstance() { return create(); }

bool ComController::init() { return true; }

void ComController::onEnter()
{
    if (_owner)
        _owner->scheduleUpdate();
}

void ComController::onAdd()
{
    if (_owner)
        _owner->scheduleUpdate();
}

void ComController::onExit() {}

void ComController::onRemove() {}

void ComController::update(float /*delta*/) {}

} // namespace studio
