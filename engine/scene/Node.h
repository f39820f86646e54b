#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

#include "core/Color.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "core/math/AffineTransform.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"

namespace tessera {

class Action;
class ActionManager;
class Camera;
class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;
class Scheduler;
class Touch;

typedef void (Ref::*SEL_SCHEDULE)(float);

// The element of the scene graph: an ordered list of retained children, an
// identity (tag, name, scratch word, user object), the stage life cycle, the
// transform built from position, rotation, scale, skew and anchor point, the
// visit that queues the draws of a subtree, and colour and opacity that can
// cascade to children. Derived classes rely on the order of the virtual
// operations below; add new ones only in derived classes.
//
// Layout: an unchanged node costs a visit no matrix work, and what the visit
// reads sits together near the front; the inverse matrix and the life-cycle
// callbacks live in a block allocated on first use.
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

    ~Node() override;
    virtual std::string getDescription() const;

    // Order among siblings (local), and across the scene (global).
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the value only.
    virtual void _setLocalZOrder(int z) { _localZOrder = z; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    virtual void setScale(float scale);
    // The X scale, not an average.
    virtual float getScale() const { return _scaleX; }
    virtual void setScale(float scaleX, float scaleY);

    virtual void setPosition(const Vec2& position) { setPosition(position.x, position.y); }
    // A fraction of the parent's content size, applied at the next visit.
    virtual void setPositionNormalized(const Vec2& position);
    virtual void setNormalizedPosition(const Vec2& position) { setPositionNormalized(position); }
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getPositionNormalized() const { return _normalizedPosition; }
    virtual const Vec2& getNormalizedPosition() const { return _normalizedPosition; }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x) { setPosition(x, _position.y); }
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y) { setPosition(_position.x, y); }
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }

    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }
    // The anchor point as a fraction of the content size.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // Rotation about Z, in degrees clockwise.
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationSkewX; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const { return Vec3(_rotation3DX, _rotation3DY, _rotationSkewX); }
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return _rotationQuat; }
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationSkewX; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationSkewY; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    // When set, the position places the node's origin instead of its anchor point.
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual void ignoreAnchorPointForPosition(bool ignore) { setIgnoreAnchorPointForPosition(ignore); }
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // Children. A new child goes to the end of the list and reaches its
    // sorted place (local z, then order of arrival) at the next visit.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // The first child in list order with that tag or name, else null.
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls `callback` on every node the pattern names until it returns true
    // (and then returns true). The pattern is a path of whole-name regular
    // expressions separated by '/', e.g. "a/b[0-9]"; a leading "//" searches
    // from every node of the subtree; "x/.." looks for x one level further
    // down, under any child with an alphanumeric name. A malformed pattern
    // names nothing.
    virtual bool enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback) const;
    // Each child before its descendants when recursive.
    virtual bool enumerateChildren(bool recursive, const std::function<bool(Node*)>& callback) const;
    // A caller may edit the list through this reference: the node counts as a
    // parent until its next visit reads the list again.
    virtual Vector<Node*>& getChildren()
    {
        _hasChildren = true;
        return _children;
    }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return _children.size(); }
    // Also marks the transform dirty: the world transform changes with the parent.
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    virtual void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // The child goes behind its siblings of equal z order.
    virtual void reorderChild(Node* child, int localZOrder);
    // Sorts the children when their order is marked dirty.
    virtual void sortAllChildren();

    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual const std::string& getName() const { return _name; }
    virtual void setName(const std::string& name);
    // Engine scratch word: the event dispatcher and removal by tag or name
    // write and clear it, so it keeps no client value.
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    // Retained.
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(Ref* userObject);

    // Draws with the shared program state of that program.
    virtual void setGLProgram(GLProgram* glProgram);
    // Retained; bound to this node.
    virtual void setGLProgramState(GLProgramState* glProgramState);

    // Life cycle.
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Final removal step: stops actions and scheduled callbacks for good.
    virtual void cleanup();

    // Queues the node's own render commands; Node draws nothing.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    // Depth first: children below z 0, the node, the other children. An
    // unchanged node reuses its model-view matrix.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // With the Director's renderer and current model-view matrix.
    virtual void visit();
    // The root when it is a scene; null for a scene itself or a detached node.
    virtual Scene* getScene() const;
    // The content rectangle in the parent's space (the box around its corners).
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    // Services (retained; replacing one drops everything of the node from the old one).
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    virtual Action* runAction(Action* action);
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }
    // Scheduled callbacks, actions and listeners of the node.
    virtual void resume();
    virtual void pause();
    // Per frame once scheduled: the script update handler, then the components.
    virtual void update(float delta);
    virtual void updateTransform();

    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // This node's transform times each ancestor's, up to but not including
    // `ancestor` (null: up to the root).
    virtual Mat4 getNodeToParentTransform(Node* ancestor) const;
    virtual AffineTransform getNodeToParentAffineTransform(Node* ancestor) const;
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    // Components; the first one schedules the node's update.
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool enabled);
    virtual void setOpacityModifyRGB(bool /*value*/) {}
    virtual bool isOpacityModifyRGB() const { return false; }
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);

    virtual bool init();

protected:
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Called by every change of the displayed colour or opacity; derived
    // classes rebuild their vertex colours here.
    virtual void updateColor();

public:
    // Non-virtual operations.
    void updateOrderOfArrival();
    // Tie-break among siblings of equal local z order.
    std::uint32_t getOrderOfArrival() const { return _orderOfArrival; }
    void setOnEnterCallback(const std::function<void()>& callback);
    const std::function<void()>& getOnEnterCallback() const;
    void setOnExitCallback(const std::function<void()>& callback);
    const std::function<void()>& getOnExitCallback() const;
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback);
    const std::function<void()>& getonEnterTransitionDidFinishCallback() const;
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback);
    const std::function<void()>& getonExitTransitionDidStartCallback() const;

    GLProgram* getGLProgram() const;
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    unsigned short getCameraMask() const { return _cameraMask; }
    // Whether the camera in use (if any) films this node.
    bool isVisitableByVisitingCamera() const;
    // False when this node or an ancestor is invisible.
    bool isVisibleInGlobal() const;
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    // An extra matrix applied after the node's own (null removes it).
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const Mat4& additionalTransform) { setAdditionalTransform(&additionalTransform); }
    void setAdditionalTransform(const AffineTransform& additionalTransform);

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

    // Scheduling: callbacks registered while the node is off stage wait until it enters.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    // Replaces any script update handler (the script engine drops the old one).
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key);
    int getScriptUpdateHandler() const { return _updateScriptHandler; }

    // Action forwarding to the action manager with this node as target.
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    void stopActionsByFlags(unsigned int flags);
    Action* getActionByTag(int tag);
    ssize_t getNumberOfRunningActions() const;
    ssize_t getNumberOfRunningActionsByTag(int tag) const;

    Component* getComponent(const std::string& name);

    // A string literal would otherwise pick the recursion-flag form.
    bool enumerateChildren(const char* name, const std::function<bool(Node*)>& callback) const
    {
        return enumerateChildren(std::string(name ? name : ""), callback);
    }

    // Plain construction without init, for script constructors; create() is the usual way.
    Node();

protected:
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    void detachChild(Node* child, ssize_t index, bool doCleanup);
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // Non-zero when the node's transform, content size or normalised position
    // changed since its last visit: the four flags above in one load.
    uint32_t placementWord() const;
    // The terms of a planar matrix a planar product reads.
    struct PlanarTerms
    {
        float m0, m1, m4, m5, m10, m12, m13, m14;
        static PlanarTerms of(const Mat4& matrix)
        {
            const float* m = matrix.m;
            return {m[0], m[1], m[4], m[5], m[10], m[12], m[13], m[14]};
        }
    };
    // The model-view matrix as the planar parent's matrix times that of the node.
    void setPlanarModelView(const Mat4& parentTransform, const PlanarTerms& local);
    // Lets the visit tell Node's own visit and draw from overrides.
    void noteOwnVisitAndDraw();
    // Node's own visit, which a parent takes inline for a child that keeps it;
    // what a leaf does not need is in visitChangedOrParent. `parentPlanar`:
    // isPlanar(parentTransform).
    void visitAsNode(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags, bool parentPlanar);
    static void visitChild(Node* child, Renderer* renderer, const Mat4& transform, uint32_t flags, bool planar);
    // processParentFlags for a visible leaf filmed by the visiting camera when
    // the node's matrix is the flat build of _flat and the position and the
    // parent's is planar too (isFlatLeafPlaceable): the same flags and matrix,
    // from the lines the visit reads anyway.
    bool isFlatLeafPlaceable(bool parentPlanar) const;
    // The terms of _transform as getNodeToParentTransform would place them
    // when isFlatLeafPlaceable holds.
    PlanarTerms flatTerms() const;
    uint32_t placeFlatLeaf(const Mat4& parentTransform, uint32_t parentFlags);
    // The visit of a node that has children or is seen by a hierarchy pass.
    void visitChangedOrParent(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // Whether the matrix maps the z = 0 plane flatly: a 2D affine map in x and y,
    // z only scaled and moved (no 3D rotation, no perspective).
    static bool isPlanar(const Mat4& matrix)
    {
        const float* m = matrix.m;
        return m[2] == 0.0f && m[3] == 0.0f && m[6] == 0.0f && m[7] == 0.0f && m[8] == 0.0f && m[9] == 0.0f &&
               m[11] == 0.0f && m[15] == 1.0f;
    }
    // The terms getNodeToParentTransform would give, from the flags, the
    // position and _flat alone, when the matrix is their flat build (see
    // isFlatLeafPlaceable); false when only the matrix will do.
    bool flatNodeToParent(PlanarTerms& terms) const;
    // getNodeToParentTransform's build for a node without 3D rotation, and
    // its translation alone (for a move).
    void buildPlanarTransform() const;
    void placePlanarTransform() const;
    // The node's own draw, or its record when a list pass regroups draws.
    void drawOrDefer(Renderer* renderer, uint32_t flags);
    // Turns the Euler angles into the quaternion, and back.
    void updateRotationQuat();
    void updateRotation3D();
    void markTransformDirty()
    {
        _transformUpdated = true;
        _transformDirty = true;
        _inverseDirty = true;
        markFrameChanged();
    }
    // The Director's setDirtyDraw: a change made on an idle screen is drawn.
    void markFrameChanged() const;
    // False, with one log line naming `where`, for a null child, this node, a child that
    // has a parent, or an ancestor of this node.
    bool canAdopt(const Node* child, const char* where) const;
    // One step of a name-pattern search: the head of the path against the children.
    bool doEnumerate(const std::string& path, const std::function<bool(Node*)>& callback) const;
    bool doEnumerateRecursive(const Node* node, const std::string& path,
                              const std::function<bool(Node*)>& callback) const;
    void sendScriptNodeEvent(int action);
    // After any edit of _children that bypasses addChild and removeChild.
    void childrenEdited() { _hasChildren = !_children.empty(); }

    // What a visit and a move touch fills the first three cache lines of a
    // line-aligned node (a sprite is one). The first holds the flags, the
    // position, the director a move marks the frame changed through and the
    // global order a sprite's draw reads: a move touches that line alone,
    // and an unchanged leaf that draws nothing reads no other. The second is
    // the cached model-view matrix; the third what a flat matrix needs
    // besides the position, the children and what a sprite's draw reads.
    unsigned short _cameraMask = 1;
    bool _visible = true;
    bool _reorderChildDirty = false;
    // The visit reads these four as one word (see placementWord): all false,
    // the node's matrices stand as they are.
    bool _transformUpdated = true;
    bool _contentSizeDirty = true;
    bool _usingNormalizedPosition = false;
    mutable bool _transformDirty = true;
    bool _normalizedPositionDirty = false;
    mutable bool _inverseDirty = true;
    mutable bool _additionalTransformDirty = false;
    bool _ignoreAnchorPointForPosition = false;
    // _transform and _modelViewTransform are planar (see isPlanar): their
    // products need only the 2D affine terms.
    mutable bool _transformPlanar = false;
    // Only the position changed since _transform was built; its translation
    // is placed when the matrix is asked for.
    mutable bool _positionMoved = false;
    bool _modelViewPlanar = true;
    // _transform is the planar build of _flat and the position (no additional
    // transform, anchor not ignored); the visit then needs no other field.
    mutable bool _flatLocal = false;
    // False only while _children is empty: the visit tells a leaf from a
    // parent without reading the list's line. Whatever edits _children keeps
    // it (see childrenEdited), handing the list out sets it, and a parent's
    // visit settles it; a stale false would leave children unvisited.
    bool _hasChildren = false;
    Vec2 _position;
    float _positionZ = 0.0f;
    float _globalZOrder = 0.0f;
    Director* _director = nullptr;
    Mat4 _modelViewTransform;
    int _localZOrder = 0;
    float _scaleZ = 1.0f;
    // The linear terms of a planar _transform (m[0], m[1], m[4], m[5]) and what
    // the anchor point adds to the position to make its translation.
    struct FlatTerms
    {
        float a = 1.0f;
        float b = 0.0f;
        float c = 0.0f;
        float d = 1.0f;
        float shiftX = -0.0f;
        float shiftY = -0.0f;
    };
    mutable FlatTerms _flat;
    Vector<Node*> _children;
    Size _contentSize;

    // Then what building the matrix reads.
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _rotationSkewX = 0.0f;
    float _rotationSkewY = 0.0f;
    Quaternion _rotationQuat;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    Vec2 _anchorPointInPoints;
    // Element 0: the additional transform; element 1: the node's own matrix without it.
    mutable Mat4* _additionalTransform = nullptr;
    mutable Mat4 _transform;

    // The rest.
    Node* _parent = nullptr;
    // Read with _localZOrder this makes the sort key: local z, then order of arrival.
    std::uint32_t _orderOfArrival = 0;
    bool _running = false;
    bool _transitionFinished = false;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;
    float _rotation3DX = 0.0f;
    float _rotation3DY = 0.0f;
    Vec2 _anchorPoint;
    Vec2 _normalizedPosition;

    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    Color3B _displayedColor;
    Color3B _realColor;
    int _tag = INVALID_TAG;
    int _updateScriptHandler = 0;
    std::string _name;
    size_t _nameHash = 0;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;
    GLProgramState* _glProgramState = nullptr;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    ComponentContainer* _componentContainer = nullptr;

    // What few nodes use: the inverse matrix and the life-cycle callbacks.
    struct Extras
    {
        Mat4 inverse;
        std::function<void()> onEnter;
        std::function<void()> onExit;
        std::function<void()> onEnterTransitionDidFinish;
        std::function<void()> onExitTransitionDidStart;
    };
    Extras& extras() const;
    mutable Extras* _extras = nullptr;

    static std::uint32_t s_globalOrderOfArrival;
    static int __attachedNodeCount;
    // The installed script engine's type, stored by every constructor.
    static int _scriptType;
};

// Whether the screen point `pt` (GL coordinates), cast as a ray through the
// camera, meets rectangle `rect` in the plane of the node whose world-to-node
// matrix is `worldToLocal`; the hit point goes to `hitPoint` when given.
bool isScreenPointInRect(const Vec2& pt, const Camera* camera, const Mat4& worldToLocal, const Rect& rect,
                         Vec3* hitPoint);

} // namespace tessera
