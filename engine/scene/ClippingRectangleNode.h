#pragma once

#include "core/math/Geometry.h"
#include "renderer/CustomCommand.h"
#include "scene/Node.h"

namespace tessera {

// Clips its subtree with the GL scissor test to an axis-aligned region given
// in its own coordinates (scaled by its own and its ancestors' scales;
// rotation and skew are not followed).
class ClippingRectangleNode : public Node
{
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    ~ClippingRectangleNode() override;

    const Rect& getClippingRegion() const { return _clippingRegion; }
    void setClippingRegion(const Rect& clippingRegion) { _clippingRegion = clippingRegion; }
    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ClippingRectangleNode();

    // Render time: the scissor box over the region, and off again.
    void onBeforeVisitScissor();
    void onAfterVisitScissor();

    Rect _clippingRegion;
    bool _clippingEnabled = true;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;
};

} // namespace tessera
