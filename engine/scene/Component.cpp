/*
 * Default component behaviour: init and serialize report success and every hook does nothing, so
 * subclasses override only what they need.
 */
#include "scene/Component.h"

#include <new>

namespace tessera {

Component* Component::create() { return createWith(new (std::nothrow) Component()); }

Component::~Component() = default;

bool Component::init() { return true; }

void Component::update(float /*delta*/) {}

bool Component::serialize(void* /*data*/) { return true; }

void Component::onEnter() {}

void Component::onExit() {}

void Component::onAdd() {}

void Component::onRemove() {}

} // namespace tessera
