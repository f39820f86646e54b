/*
 * Clips a node's content to what its stencil node draws by putting custom render commands around
 * the stencil's visit and the content's visit. init builds three closures over the
 * StencilStateManager: one runs before the stencil draws, one after it draws, and one after the
 * content. visit queues them in that order inside a group command, or records them as synchronous
 * draws when the hierarchy draw manager is in hierarchy mode. The stencil is retained and follows
 * this node's enter and exit calls, guarded by _stencilBusy. Below an alpha threshold of 1,
 * applyAlphaTest puts the alpha-test program on the stencil's nodes, and restoreStencilPrograms
 * puts their old states back.
 */
#include "scene/ClippingNode.h"

#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/StencilStateManager.h"
#include "scene/QWHierarchyDraw.h"

namespace tessera {

namespace {

// Marks a pass through to the stencil; false when one is already under way.
class StencilGuard
{
public:
    // The guard takes the flag only if it was clear; otherwise it stores null, so its destructor
    // leaves alone a flag that an outer guard owns. Example: visit sets busy, then a nested call
    // reaches this node again, sees busy, gets null, tests false and returns, and busy stays set
    // until the outer guard ends.
    explicit StencilGuard(bool* busy) : _busy(*busy ? nullptr : busy)
    {
        if (_busy)
            *_busy = true;
    }
    ~StencilGuard()
    {
        if (_busy)
            *_busy = false;
    }
    explicit operator bool() const { return _busy != nullptr; }

private:
    bool* _busy;
};

// Null when there is no cache, and every caller then skips the alpha test.
GLProgram* alphaTestProgram()
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    return cache ? cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV) : nullptr;
}

} // namespace

ClippingNode::ClippingNode() : _stencilStateManager(new StencilStateManager()) {}

// Programs go back before the stencil is released, so its nodes leave with their own states, and
// the stencil's actions stop before it is released.
ClippingNode::~ClippingNode()
{
    restoreStencilPrograms();
    if (_stencil)
    {
        _stencil->stopAllActions();
        _stencil->release();
    }
    delete _stencilStateManager;
}

ClippingNode* ClippingNode::create() { return createWith(new (std::nothrow) ClippingNode()); }

ClippingNode* ClippingNode::create(Node* stencil)
{
    // init(Node*) always returns true, so creation fails only if the allocation fails.
    return createWith(new (std::nothrow) ClippingNode(), [&](ClippingNode* node) { return node->init(stencil); });
}

bool ClippingNode::init() { return init(nullptr); }

bool ClippingNode::init(Node* stencil)
{
    setStencil(stencil);
    StencilStateManager* manager = _stencilStateManager;
    // Runs at render time and not during the visit. The closures hold the manager pointer, which
    // lives until the destructor deletes it.
    _beforeVisitCmd.func = [this, manager] {
        manager->onBeforeVisit();
        // The threshold is this node's, even when another clipping node set
        // the shared program's uniform during the same visit.
        if (manager->getAlphaThreshold() < 1.0f)
        {
            if (GLProgram* program = alphaTestProgram())
            {
                program->use();
                program->setUniformLocationWith1f(program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE),
                                                  manager->getAlphaThreshold());
            }
        }
    };
    _afterDrawStencilCmd.func = [manager] { manager->onAfterDrawStencil(); };
    _afterVisitCmd.func = [manager] { manager->onAfterVisit(); };
    return true;
}

bool ClippingNode::hasContent() const { return !_children.empty(); }

void ClippingNode::setStencil(Node* stencil)
{
    if (_stencil == stencil)
        return;
    // Walks from this node up through its parents, and logs and refuses a stencil found on that
    // path. Example: passing this node's parent returns with the old stencil kept. A null stencil
    // skips the walk.
    for (const Node* node = this; stencil && node; node = node->getParent())
        TS_RETURN_VOID_IF(node == stencil, "%s : %s", "ClippingNode::setStencil",
                          "the clipping node or one of its ancestors cannot be its stencil");

    // The replaced programs belong to the old stencil's nodes, so they are restored before that
    // stencil is released.
    restoreStencilPrograms();
    if (_stencil)
    {
        if (_stencil->isRunning())
        {
            _stencil->onExitTransitionDidStart();
            _stencil->onExit();
        }
        _stencil->release();
    }
    _stencil = stencil;
    if (_stencil)
    {
        _stencil->retain();
        // A new stencil joins the lifecycle where this node is: it is entered if this node is
        // running, and it is told that the transition finished if that has already happened.
        if (_running)
        {
            _stencil->onEnter();
            if (_transitionFinished)
                _stencil->onEnterTransitionDidFinish();
        }
    }
}

float ClippingNode::getAlphaThreshold() const { return _stencilStateManager->getAlphaThreshold(); }

void ClippingNode::setAlphaThreshold(float alphaThreshold)
{
    // Only a move to exactly 1 from some other value restores the programs, so moving between two
    // thresholds below 1 keeps the replacements.
    if (alphaThreshold == 1.0f && getAlphaThreshold() != 1.0f)
        restoreStencilPrograms();
    _stencilStateManager->setAlphaThreshold(alphaThreshold);
}

bool ClippingNode::isInverted() const { return _stencilStateManager->isInverted(); }

void ClippingNode::setInverted(bool inverted) { _stencilStateManager->setInverted(inverted); }

// Called on every clipping visit. The walk is depth-first with an explicit stack and reaches every
// descendant of the stencil.
void ClippingNode::applyAlphaTest()
{
    if (!_stencil || getAlphaThreshold() >= 1.0f)
        return;
    GLProgram* program = alphaTestProgram();
    if (!program)
        return;
    const GLint location = glGetUniformLocation(program->getProgram(), GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
    program->use();
    program->setUniformLocationWith1f(location, getAlphaThreshold());

    // Every node of the stencil's subtree, remembering what it had.
    std::vector<Node*> pending{_stencil};
    while (!pending.empty())
    {
        Node* node = pending.back();
        pending.pop_back();
        // A node that already has the program is skipped, so a node replaced on an earlier visit
        // keeps its single entry with its original state and is not recorded again.
        if (node->getGLProgram() != program)
        {
            GLProgramState* previous = node->getGLProgramState();
            node->retain();
            if (previous)
                previous->retain();
            _replacedPrograms.emplace_back(node, previous);
            node->setGLProgram(program);
        }
        for (Node* child : node->getChildren())
            pending.push_back(child);
    }
}

void ClippingNode::restoreStencilPrograms()
{
    std::vector<std::pair<Node*, GLProgramState*>> replaced;
    // Swapping into a local empties the member list before any entry is handled, so a call back
    // into this node during the loop finds nothing to restore twice.
    replaced.swap(_replacedPrograms);
    for (auto& entry : replaced)
    {
        entry.first->setGLProgramState(entry.second);
        if (entry.second)
            entry.second->release();
        entry.first->release();
    }
}

// The stencil is entered after the base node and, in onExit and onExitTransitionDidStart, leaves
// before it, so it follows its owner's order.
void ClippingNode::onEnter()
{
    Node::onEnter();
    StencilGuard guard(&_stencilBusy);
    if (!guard)
        return;
    if (_stencil)
        _stencil->onEnter();
    else
        log("ClippingNode warning: _stencil is nil.");
}

void ClippingNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    StencilGuard guard(&_stencilBusy);
    if (guard && _stencil)
        _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart()
{
    {
        // The guard has its own scope, so the flag is cleared before the base call runs.
        StencilGuard guard(&_stencilBusy);
        if (guard && _stencil)
            _stencil->onExitTransitionDidStart();
    }
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit()
{
    {
        StencilGuard guard(&_stencilBusy);
        if (guard && _stencil)
            _stencil->onExit();
    }
    Node::onExit();
}

void ClippingNode::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    StencilGuard guard(&_stencilBusy);
    // The stencil is not a child, so the base call never reaches it, and it gets the mask here to
    // be drawn by the same cameras.
    if (guard && _stencil)
        _stencil->setCameraMask(mask, applyChildren);
}

// --- visit ---------------------------------------------------------------------------

void ClippingNode::beginStencil(Renderer* renderer)
{
    // The group gathers everything queued until popGroup in endStencil into one render queue, and
    // the before-visit command opens it. Each call must be paired with endStencil.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());
    _beforeVisitCmd.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmd);
}

void ClippingNode::afterDrawStencil(Renderer* renderer)
{
    _afterDrawStencilCmd.init(_globalZOrder);
    renderer->addCommand(&_afterDrawStencilCmd);
}

void ClippingNode::endStencil(Renderer* renderer)
{
    _afterVisitCmd.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmd);
    renderer->popGroup();
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Nothing is queued without children, so an empty clipping node takes no stencil layer.
    if (!_visible || !hasContent())
        return;
    StencilGuard guard(&_stencilBusy);
    if (!guard)
        return;
    HierarchyDrawManager* manager = HierarchyDrawManager::isActive() ? HierarchyDrawManager::getInstance() : nullptr;
    if (manager)
        manager->onVisit(this);

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    const bool hierarchy = manager && manager->isInHierarchyMode();

    // Without a stencil there is nothing to clip with: the content is drawn as
    // a plain node's would be, with no stencil layer taken.
    const bool clipping = _stencil != nullptr;
    if (clipping)
    {
        if (hierarchy)
        {
            // The callback gets the item's position in the group and the group size. Only position
            // 0, or a standalone call with size -1, begins the stencil. Example: three items at
            // positions 0, 1 and 2 begin one layer, though each of them applies the alpha test.
            manager->pushSyncDraw(this, SYNC_DRAW_CLIP_BEGIN, [this, renderer](int position, int size) {
                if (position == 0 || size == -1)
                    beginStencil(renderer);
                applyAlphaTest();
            });
        }
        else
        {
            beginStencil(renderer);
            applyAlphaTest();
        }

        // Drawn between the begin and after-draw commands, so its fragments go into this level's
        // stencil bit rather than to the screen.
        _stencil->visit(renderer, _modelViewTransform, flags);

        if (hierarchy)
        {
            manager->pushSyncDraw(this, SYNC_DRAW_CLIP_MIDDLE, [this, renderer](int position, int size) {
                if (position == 0 || size == -1)
                    afterDrawStencil(renderer);
            });
        }
        else
        {
            afterDrawStencil(renderer);
        }
    }

    auto drawSelf = [&] {
        if (!isVisitableByVisitingCamera())
            return;
        if (hierarchy)
            manager->pushDraw(this, flags);
        else
            draw(renderer, _modelViewTransform, flags);
    };
    // Children with a negative local z are visited before this node draws and the rest after it.
    // The index carries over from the first loop to the second.
    if (!_children.empty())
    {
        sortAllChildren();
        // Bounds checked each step, so that a change during the visit cannot read past the list.
        ssize_t i = 0;
        for (; i < _children.size(); ++i)
        {
            Node* child = _children.at(i);
            // A null child also ends the first loop, and the second loop then skips it.
            if (!child || child->getLocalZOrder() >= 0)
                break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        drawSelf();
        for (; i < _children.size(); ++i)
        {
            if (Node* child = _children.at(i))
                child->visit(renderer, _modelViewTransform, flags);
        }
    }
    else
    {
        drawSelf();
    }

    if (clipping)
    {
        if (hierarchy)
        {
            manager->pushSyncDraw(this, SYNC_DRAW_CLIP_END, [this, renderer](int position, int size) {
                if (position == 0 || size == -1)
                    endStencil(renderer);
            });
        }
        else
        {
            endStencil(renderer);
        }
    }

    // Balances the push above on every path past the guard.
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    if (manager)
        manager->onVisitEnd(this);
}

} // namespace tessera
