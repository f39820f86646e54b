#pragma once

#include <utility>
#include <vector>

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "scene/Node.h"

namespace tessera {

class GLProgram;
class GLProgramState;
class StencilStateManager;

// Draws its own content and children only where its stencil node drew (or,
// inverted, only where it did not), within every enclosing clipping node's
// region. Each nesting level owns one bit of the stencil buffer; the stencil
// node is not a child: only this node's visit draws it, into that bit. With
// an alpha threshold below 1 the stencil's fragments at or below the
// threshold do not count.
//
// Inside a list pass of the hierarchy draw, the stencil steps are recorded
// as synchronous draws, so list items clipped alike share one stencil layer.
class ClippingNode : public Node
{
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    ~ClippingNode() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    bool init() override;

    // True when there are children: a clipping node without any draws nothing.
    virtual bool hasContent() const;
    virtual bool init(Node* stencil);

    // Retained; entered and left with this node. Neither this node nor one of
    // its ancestors can be its own stencil (the visit would never end).
    void setStencil(Node* stencil);
    Node* getStencil() const { return _stencil; }

    // Below 1 the stencil draws with the alpha-test program; back at exactly
    // 1 the stencil's nodes get their own programs again.
    void setAlphaThreshold(float alphaThreshold);
    float getAlphaThreshold() const;
    void setInverted(bool inverted);
    bool isInverted() const;

protected:
    ClippingNode();

    // The stencil steps of one visit, outside a list pass or from its
    // synchronous draws (position in the group and group size, or -1, -1).
    void beginStencil(Renderer* renderer);
    void afterDrawStencil(Renderer* renderer);
    void endStencil(Renderer* renderer);
    // The alpha-test program on the stencil and its descendants, when the
    // threshold asks for it.
    void applyAlphaTest();
    // The programs the alpha test replaced go back.
    void restoreStencilPrograms();

    Node* _stencil = nullptr;
    // Nodes of the stencil whose program the alpha test replaced, with the
    // program state they had (both retained).
    std::vector<std::pair<Node*, GLProgramState*>> _replacedPrograms;
    StencilStateManager* _stencilStateManager = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmd;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmd;
    // Set while a call passes through to the stencil: a stencil whose subtree
    // came to hold this node again cannot loop.
    bool _stencilBusy = false;
};

} // namespace tessera
