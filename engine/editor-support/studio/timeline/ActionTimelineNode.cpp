/*
 * Creates the node that pairs a root with its timeline and keeps one reference to each. init takes
 * both through the setters, which retain them, and moves the root from any current parent under
 * this node. The destructor releases whatever the setters last stored.
 */
#include "editor-support/studio/timeline/ActionTimelineNode.h"

#include <new>

#include "editor-support/studio/timeline/ActionTimeline.h"

using namespace tessera;

namespace studio {
namespace timeline {

ActionTimelineNode* ActionTimelineNode::create(Node* root, ActionTimeline* action)
{
    return createWith(new (std::nothrow) ActionTimelineNode(),
                      [&](ActionTimelineNode* node) { return node->init(root, action); });
}

// Both are held: scripts may set either and drop their own reference.
ActionTimelineNode::~ActionTimelineNode()
{
    if (_root)
        _root->release();
    if (_action)
        _action->release();
}

bool ActionTimelineNode::init(Node* root, ActionTimeline* action)
{
    setRoot(root);
    if (root)
    {
        root->removeFromParent();
        addChild(root);
    }
    setActionTimeline(action);
    return true;
}

// Only swaps the held reference: unlike init, it neither adds the new root as a child nor removes
// the old one. Passing the current root returns early, so the single reference is never released.
void ActionTimelineNode::setRoot(Node* root)
{
    if (root == _root)
        return;
    if (root)
        root->retain();
    if (_root)
        _root->release();
    _root = root;
}

void ActionTimelineNode::setActionTimeline(ActionTimeline* action)
{
    if (action == _action)
        return;
    // The new value is retained before the old one is released, and null is allowed on either
    // side.
    if (action)
        action->retain();
    if (_action)
        _action->release();
    _action = action;
}

} // namespace timeline
} // namespace studio
