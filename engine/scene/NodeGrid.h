#pragma once

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "scene/Node.h"

namespace tessera {

class GridBase;

// The node grid actions run on: its target and its children are drawn into
// the grid's texture between two render commands, and the second draws the
// texture back through the grid's mesh. Without a grid, or with an inactive
// one, the subtree draws as usual inside the node's own render group.
//
// The target is not a child: it gets no life-cycle calls from here, and whoever
// sets it calls them. A target whose subtree leads back to this node is drawn
// once: the nested visit returns at once.
class NodeGrid : public Node
{
public:
    static NodeGrid* create();
    // Grids that grid actions make for this node cover `rect`.
    static NodeGrid* create(const Rect& rect);

    NodeGrid() = default;

    GridBase* getGrid() { return _nodeGrid; }
    const GridBase* getGrid() const { return _nodeGrid; }
    // Both retain the new value and release the old one (null allowed); a
    // change marks the frame.
    void setGrid(GridBase* grid);
    void setTarget(Node* target);
    Node* getTarget() const { return _gridTarget; }
    const Rect& getGridRect() const { return _gridRect; }
    void setGridRect(const Rect& gridRect) { _gridRect = gridRect; }

    // Render time, from the two commands: nothing unless a grid is set and active.
    void onGridBeginDraw();
    void onGridEndDraw();

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ~NodeGrid() override;

    Node* _gridTarget = nullptr;
    GridBase* _nodeGrid = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _gridBeginCommand;
    CustomCommand _gridEndCommand;
    Rect _gridRect;
    bool _visiting = false;
};

} // namespace tessera
