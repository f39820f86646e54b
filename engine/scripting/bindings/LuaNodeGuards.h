#pragma once

// Checks the node tables call around engine methods that take pointers a
// script could make the engine keep beyond the life of their object.

#include "core/Log.h"

namespace tessera {
namespace bind {

// setBatchNode of sprites and particle systems: a script may restate the batch
// node the object draws in, never choose one. The batch sets and clears it as
// children join and leave; an object pointed at a batch that does not hold it
// would keep drawing into that batch's atlas after the batch is gone.
template <class Object, class Batch> void restateBatchNode(Object* object, Batch* batch, const char* operation)
{
    TS_RETURN_VOID_IF(batch != object->getBatchNode(),
                      "%s : a batch node adopts its children itself (addChild); the call is ignored", operation);
}

// setParent of nodes: the same for the parent link. A link that no parent's list
// backs would outlive its parent, and one into a subtree would close a cycle.
template <class Object, class Parent> void restateParent(Object* object, Parent* parent, const char* operation)
{
    TS_RETURN_VOID_IF(parent != object->getParent(),
                      "%s : a parent adopts its children itself (addChild, removeFromParent); the call is ignored",
                      operation);
    object->setParent(parent);
}

} // namespace bind
} // namespace tessera
