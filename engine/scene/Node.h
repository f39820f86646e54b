#pragma once

#include <cstdint>
#include <functional>
#include <sys/types.h>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "core/math/AffineTransform.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"

namespace tessera {

class Director;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;
class Scheduler;

// A scene-graph node: the tree with local and global z order, name and tag
// look-ups and the name-pattern search, the life-cycle flags, the services it
// reaches, the scratch word the event dispatcher orders listeners with,
// position, scale, anchor point and content size with the transforms built
// from them, and the program state it draws with.
class Node : public Ref
{
public:
    static const int INVALID_TAG = -1;

    // Flags handed down a visit.
    enum : uint32_t
    {
        VISIT_TRANSFORM_DIRTY = 1,
        VISIT_CONTENT_SIZE_DIRTY = 2,
        VISIT_DIRTY_MASK = 3,
    };

    static Node* create();
    static int getAttachedNodeCount();

    virtual bool init();

    // Order.
    virtual void setLocalZOrder(int localZOrder);
    virtual int getLocalZOrder() const { return _localZOrder; }
    // Stores the value only.
    virtual void _setLocalZOrder(int z) { _localZOrder = z; }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }
    void updateOrderOfArrival();

    // Children.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual std::vector<Node*>& getChildren() { return _children; }
    virtual const std::vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return static_cast<ssize_t>(_children.size()); }
    // Also marks the transform dirty: the world transform changes with the parent.
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    virtual void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    // Sorts the children when their order is marked dirty, then tells the
    // event dispatcher the node's drawing order changed.
    virtual void sortAllChildren();
    virtual Scene* getScene() const;

    // The first direct child (in list order) with that tag or name, else null.
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls `callback` on every node the pattern names until it returns true
    // (and then returns true). The pattern is a path of whole-name regular
    // expressions separated by '/', e.g. "a/b[0-9]"; a leading "//" searches
    // from every node of the subtree; "x/.." looks for x one level further
    // down, under any child with an alphanumeric name.
    virtual bool enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback) const;

    // Identity.
    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual const std::string& getName() const { return _name; }
    virtual void setName(const std::string& name);
    // Reserved for the event dispatcher's ordering scratch; keep nothing in it.
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }

    // Placement: position, uniform-or-separate scale, anchor point and content
    // size, which the model-view matrix of a visit is built from.
    virtual void setPosition(const Vec2& position);
    virtual void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    virtual const Vec2& getPosition() const { return _position; }
    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual float getScale() const { return _scaleX; }
    virtual float getScaleX() const { return _scaleX; }
    virtual float getScaleY() const { return _scaleY; }
    // The anchor point as a fraction of the content size.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    // When set, the position places the node's bottom-left corner instead of its anchor point.
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    virtual const Mat4& getNodeToParentTransform() const;
    // This node's transform times each ancestor's, up to but not including
    // `ancestor` (null: up to the root).
    virtual Mat4 getNodeToParentTransform(Node* ancestor) const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform(Node* ancestor) const;
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    // The content rectangle in the parent's space (the box around its corners).
    virtual Rect getBoundingBox() const;

    // Drawing: the visit walks the tree depth first (children below z 0
    // first, then the node, then the rest) and asks each node to queue its
    // render commands; Node itself draws nothing.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // With the Director's renderer and current model-view matrix.
    virtual void visit();
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }
    // Whether the camera in use (if any) films this node.
    bool isVisitableByVisitingCamera() const;

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }
    unsigned short getCameraMask() const { return _cameraMask; }
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);

    // The program state the node draws with (retained; null when none was
    // set). Material passes without a program state of their own use it.
    virtual void setGLProgramState(GLProgramState* glProgramState);
    virtual GLProgramState* getGLProgramState() const { return _glProgramState; }
    // Draws with the shared program state of that program.
    virtual void setGLProgram(GLProgram* glProgram);
    GLProgram* getGLProgram() const;

    // Life cycle.
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    virtual void cleanup();

    // Services.
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }

    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void unscheduleAllCallbacks();

    virtual void resume();
    virtual void pause();
    virtual void update(float delta);

protected:
    Node();
    ~Node() override;

    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    void detachChild(Node* child, ssize_t index, bool doCleanup);
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // One step of a name-pattern search: the head of the path against the children.
    bool doEnumerate(std::string name, const std::function<bool(Node*)>& callback) const;
    bool doEnumerateRecursive(const Node* node, const std::string& name,
                              const std::function<bool(Node*)>& callback) const;

    // Read together these two make the sort key: local z, then order of arrival.
    std::uint32_t _orderOfArrival = 0;
    int _localZOrder = 0;
    float _globalZOrder = 0.0f;

    std::vector<Node*> _children;
    Node* _parent = nullptr;
    Director* _director = nullptr;
    int _tag = INVALID_TAG;
    std::string _name;
    size_t _nameHash = 0;
    void* _userData = nullptr;
    GLProgramState* _glProgramState = nullptr;

    Scheduler* _scheduler = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    bool _running = false;
    bool _visible = true;
    bool _reorderChildDirty = false;
    bool _transitionFinished = false;
    bool _ignoreAnchorPointForPosition = false;
    unsigned short _cameraMask = 1;

    Vec2 _position;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    Vec2 _anchorPoint;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    bool _contentSizeDirty = true;
    mutable Mat4 _transform;
    mutable bool _transformDirty = true;
    bool _transformUpdated = true;
    Mat4 _modelViewTransform;

    static std::uint32_t s_globalOrderOfArrival;
    static int __attachedNodeCount;
};

} // namespace tessera
