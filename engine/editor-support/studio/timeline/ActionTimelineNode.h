#pragma once

#include "scene/Node.h"

namespace studio {
namespace timeline {

class ActionTimeline;

// A node that pairs a root node (its child) with the action timeline that animates it; the
// action is not run by this node.
class ActionTimelineNode : public tessera::Node
{
public:
    static ActionTimelineNode* create(tessera::Node* root, ActionTimeline* action);

    ActionTimelineNode() = default;
    ~ActionTimelineNode() override;

    using Node::init;
    bool init(tessera::Node* root, ActionTimeline* action);

    virtual void setRoot(tessera::Node* root);
    virtual tessera::Node* getRoot() { return _root; }
    virtual void setActionTimeline(ActionTimeline* action);
    virtual ActionTimeline* getActionTimeline() { return _action; }

protected:
    tessera::Node* _root = nullptr;
    ActionTimeline* _action = nullptr;
};

} // namespace timeline
} // namespace studio
