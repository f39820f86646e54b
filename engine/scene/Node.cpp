// Node: the tree, identity, life cycle and the services a node reaches.
// Transforms are in NodeTransform.cpp, the visit and colours in NodeDraw.cpp.

#include "scene/Node.h"

#include <algorithm>
#include <new>
#include <regex>
#include <vector>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/ScriptSupport.h"
#include "core/StringUtils.h"
#include "effects/ActionManager.h"
#include "renderer/GLProgramState.h"
#include "scene/ComponentContainer.h"
#include "scene/QWHierarchyDraw.h"
#include "scene/Scene.h"

namespace tessera {

// Pre-incremented by updateOrderOfArrival, so the first stamp is 1 and each later stamp is larger.
// A node stamped later therefore sorts after its siblings of equal z.
std::uint32_t Node::s_globalOrderOfArrival = 0;
// Raised by onEnter only for a node that is not yet running, and lowered by onExit only for one
// that is, so repeated calls do not count a node twice.
int Node::__attachedNodeCount = 0;
// Shared by every node; each constructor overwrites it with the type of the script engine
// installed at that moment.
int Node::_scriptType = kScriptTypeNone;

namespace {

// Set while a removal by tag or name runs: look-ups then leave the child's
// index in its scratch word so that removeChild need not search.
bool s_nodeRemoveBy = false;

// Returned by reference from the callback getters when no Extras block exists, so reading a
// callback never allocates.
const std::function<void()> s_noCallback;

// Builds the sibling sort key with the local z order in the high 32 bits and the order of arrival
// in the low 32. The cast through uint64_t keeps the shift of a negative z well defined, and the
// unsigned arrival fills the low word without sign extension. For example, z -1 with arrival 5
// gives 0xFFFFFFFF00000005, which is -4294967291, so it sorts before z 0 with arrival 1, whose key
// is 1. z 2 with arrival 7 gives 8589934599.
int64_t sortKey(int localZOrder, std::uint32_t orderOfArrival)
{
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(localZOrder)) << 32 | orderOfArrival);
}

} // namespace

// Colours start white. Each of the Director's three services is held with a retain when present,
// and the matching releases are in the destructor and in the setters.
Node::Node() : _displayedColor(255, 255, 255), _realColor(255, 255, 255)
{
    _director = Director::getInstance();
    _scheduler = _director->getScheduler();
    if (_scheduler)
        _scheduler->retain();
    _actionManager = _director->getActionManager();
    if (_actionManager)
        _actionManager->retain();
    _eventDispatcher = _director->getEventDispatcher();
    if (_eventDispatcher)
        _eventDispatcher->retain();
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
    noteOwnVisitAndDraw();
}

// Teardown runs in a fixed order: the hierarchy pass is told first, then the script handler, user
// object and program state go, then components, actions, timers and listeners. The heap blocks are
// freed last.
Node::~Node()
{
    // A list pass still waiting for this root would call back into a dead list.
    if (HierarchyDrawManager::isActive())
        HierarchyDrawManager::getInstance()->onNodeDestroyed(this);
    if (_updateScriptHandler)
    {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptHandler(_updateScriptHandler);
        _updateScriptHandler = 0;
    }
    if (_userObject)
        _userObject->release();
    // The binding is dropped before the release, so the program state is left holding no pointer
    // to this node.
    if (_glProgramState)
    {
        _glProgramState->forgetNodeBinding(this);
        _glProgramState->release();
    }
    // Children only lose their back link here, so none of them points at the dying parent
    // afterwards.
    for (Node* child : _children)
        child->_parent = nullptr;

    // Components are removed while the container still exists, and only then is the container
    // deleted.
    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;

    if (_actionManager)
    {
        _actionManager->removeAllActionsFromTarget(this);
        _actionManager->release();
    }
    if (_scheduler)
    {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
    }
    if (_eventDispatcher)
    {
        // No listener may keep a pointer to a dead node.
        _eventDispatcher->removeEventListenersForTarget(this, false);
        _eventDispatcher->release();
    }
    // _additionalTransform holds two matrices (the extra one and the node's own), so it is freed
    // with the array form.
    delete[] _additionalTransform;
    delete _extras;
}

Node* Node::create() { return createWith(new (std::nothrow) Node()); }

bool Node::init() { return true; }

int Node::getAttachedNodeCount() { return __attachedNodeCount; }

std::string Node::getDescription() const { return StringUtils::format("<Node | Tag = %d", _tag); }

// Allocates the block on first use. It is const with a mutable pointer, so const paths such as the
// inverse-matrix cache can create it.
Node::Extras& Node::extras() const
{
    if (!_extras)
        _extras = new Extras();
    return *_extras;
}

// --- order -------------------------------------------------------------------

void Node::setLocalZOrder(int z)
{
    // Going through the virtual getter lets overrides decide. An unchanged value returns before
    // the parent restamps the arrival, so setting the same z never moves a node behind its equal
    // siblings.
    if (getLocalZOrder() == z)
        return;
    _setLocalZOrder(z);
    // The parent stores z again through _setLocalZOrder, stamps a new arrival and marks its list
    // for sorting.
    if (_parent)
        _parent->reorderChild(this, z);
    if (_eventDispatcher)
        _eventDispatcher->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder)
{
    // An exact float comparison: only a bit-for-bit equal value skips the dispatcher update.
    if (_globalZOrder == globalZOrder)
        return;
    _globalZOrder = globalZOrder;
    if (_eventDispatcher)
        _eventDispatcher->setDirtyForNode(this);
}

void Node::updateOrderOfArrival() { _orderOfArrival = ++s_globalOrderOfArrival; }

// No sort happens here: the dirty flag defers it to sortAllChildren. The fresh arrival stamp
// places the child after every sibling already sharing that z.
void Node::reorderChild(Node* child, int localZOrder)
{
    if (!child)
        return;
    _reorderChildDirty = true;
    child->updateOrderOfArrival();
    child->_setLocalZOrder(localZOrder);
}

// Sorts at most once per batch of changes. Clean lists return at once.
void Node::sortAllChildren()
{
    if (!_reorderChildDirty)
        return;
    // Sorting the underlying std::vector in place reorders the pointers without any retain or
    // release.
    std::vector<Node*>& children = _children.data();
    // Keys are unique (order of arrival), so an unstable sort gives one order.
    std::sort(children.begin(), children.end(), [](const Node* a, const Node* b) {
        return sortKey(a->_localZOrder, a->_orderOfArrival) < sortKey(b->_localZOrder, b->_orderOfArrival);
    });
    _reorderChildDirty = false;
    // Like a z change, a reorder is reported to the dispatcher.
    if (_eventDispatcher)
        _eventDispatcher->setDirtyForNode(this);
}

// --- children ----------------------------------------------------------------

void Node::addChild(Node* child)
{
    // Keeps the child's current z and name. A null child is ignored.
    if (child)
        addChild(child, child->_localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder)
{
    if (child)
        addChild(child, localZOrder, child->_name);
}

// The tag form leaves the child's name untouched, and the name form leaves its tag untouched.
void Node::addChild(Node* child, int localZOrder, int tag) { addChildHelper(child, localZOrder, tag, "", true); }

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

// Order matters here. The child is appended and only marked for sorting. Its z is stored before
// the arrival stamp, and setParent marks its transform dirty. The life-cycle hooks run only once
// the child is fully linked.
void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag)
{
    if (!canAdopt(child, "Node::addChild"))
        return;
    // The first child reserves room for four, to avoid repeated early growth.
    if (_children.empty())
        _children.reserve(4);
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    _hasChildren = true;
    child->_setLocalZOrder(localZOrder);
    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);
    child->setParent(this);
    child->updateOrderOfArrival();

    // A child added to a running node enters at once. It gets the transition-finished call only if
    // this node's own transition has already finished.
    if (_running)
    {
        child->onEnter();
        if (_transitionFinished)
            child->onEnterTransitionDidFinish();
    }
    // Cascading recomputes the children's displayed colour and opacity, which now includes the new
    // child.
    if (_cascadeColorEnabled)
        updateCascadeColor();
    if (_cascadeOpacityEnabled)
        updateCascadeOpacity();
}

// The loop walks this node's ancestors. For A above B above C, C->addChild(A) meets B, then A,
// which equals the child, so it is rejected.
bool Node::canAdopt(const Node* child, const char* where) const
{
    // A second parent or a cycle would leave the lists and the parent links disagreeing,
    // and a cycle sends the life-cycle calls round it without end.
    TS_RETURN_IF(!child, false, "%s : child must not be null", where);
    TS_RETURN_IF(child == this, false, "%s : a node cannot be its own child", where);
    TS_RETURN_IF(child->_parent, false, "%s : child already has a parent", where);
    for (const Node* ancestor = _parent; ancestor; ancestor = ancestor->_parent)
        TS_RETURN_IF(ancestor == child, false, "%s : a node cannot be added under its own descendant", where);
    return true;
}

void Node::setParent(Node* parent)
{
    _parent = parent;
    markTransformDirty();
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    // A node without a parent is left as it is.
    if (_parent)
        _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (!child || _children.empty())
        return;
    // With the flag set, the look-up left the child's index in _userData. For a child at index 3,
    // the word is 3 and at(3) is the child, so the linear search is skipped. The scratch word is
    // cleared either way.
    ssize_t index = -1;
    if (s_nodeRemoveBy)
    {
        // A stale or foreign word fails the range and identity test harmlessly.
        const auto word = reinterpret_cast<intptr_t>(child->_userData);
        child->_userData = nullptr;
        if (word >= 0 && word < _children.size() && _children.at(static_cast<ssize_t>(word)) == child)
            index = static_cast<ssize_t>(word);
    }
    // Falls back to a linear search. A node that is not a child ends the call with no effect.
    if (index < 0)
        index = _children.getIndex(child);
    if (index < 0)
        return;
    detachChild(child, index, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    // The flag spans both the look-up and the removal, so the index written by getChildByTag
    // reaches removeChild.
    s_nodeRemoveBy = true;
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
    s_nodeRemoveBy = false;
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    s_nodeRemoveBy = true;
    if (Node* child = getChildByName(name))
        removeChild(child, cleanup);
    s_nodeRemoveBy = false;
}

void Node::detachChild(Node* child, ssize_t index, bool doCleanup)
{
    if (_running)
    {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup)
        child->cleanup();
    // setParent also marks the child's transform dirty, ready for a later re-adoption.
    child->setParent(nullptr);
    // The exit hooks may have changed the list; erase the child where it is now.
    if (index >= _children.size() || _children.at(index) != child)
        index = _children.getIndex(child);
    // childrenEdited then resets _hasChildren from the list, so an emptied list turns the node
    // back into a leaf.
    if (index >= 0)
        _children.erase(index);
    childrenEdited();
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    // Hooks run against a retained snapshot: one of them may change the list.
    Vector<Node*> children = _children;
    for (Node* child : children)
    {
        if (_running)
        {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup)
            child->cleanup();
        child->setParent(nullptr);
    }
    // The list is cleared only after every snapshot entry has exited, been cleaned up and
    // unlinked.
    _children.clear();
    _hasChildren = false;
}

Scene* Node::getScene() const
{
    if (!_parent)
        return nullptr;
    const Node* root = _parent;
    while (root->_parent)
        root = root->_parent;
    // dynamic_cast needs a non-const pointer to yield Scene*. A root that is not a scene gives
    // null.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

Node* Node::getChildByTag(int tag) const
{
    // The index counts every entry, null ones included, so it matches at() in removeChild. List
    // order is z order only after the last sort; a child added since then still sits at the end.
    ssize_t index = 0;
    for (Node* child : _children)
    {
        if (child && child->_tag == tag)
        {
            if (s_nodeRemoveBy)
                child->setUserData(reinterpret_cast<void*>(static_cast<intptr_t>(index)));
            return child;
        }
        ++index;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    // The stored hash is compared before the strings, so most non-matching children cost one
    // integer comparison. setName keeps the hash in step with the name.
    const size_t hash = std::hash<std::string>()(name);
    ssize_t index = 0;
    for (Node* child : _children)
    {
        if (child && child->_nameHash == hash && child->_name == name)
        {
            if (s_nodeRemoveBy)
                child->setUserData(reinterpret_cast<void*>(static_cast<intptr_t>(index)));
            return child;
        }
        ++index;
    }
    return nullptr;
}

// --- name patterns -------------------------------------------------------------

namespace {

// The compiled heads of a path, one per '/'-separated part.
struct PathPattern
{
    // One compiled expression per level of the path, matched against names at successive depths.
    std::vector<std::regex> parts;
};

// std::regex compiles and matches by recursion, frames per character: longer
// parts and names would run off the stack. Names this long are matched by none.
constexpr size_t kLongestPatternText = 1024;

// Splits at every '/'. For example, "a/b[0-9]" becomes "a" and "b[0-9]". A head longer than the
// limit, or one std::regex rejects, fails the whole pattern. Callers then drop the partly filled
// result.
bool compilePath(const std::string& path, PathPattern* out)
{
    size_t start = 0;
    try
    {
        while (true)
        {
            const size_t slash = path.find('/', start);
            const std::string head = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (head.size() > kLongestPatternText)
                return false;
            out->parts.emplace_back(head, std::regex::ECMAScript);
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
    }
    catch (const std::regex_error&)
    {
        return false;
    }
    return true;
}

// regex_match needs the whole name to match. "b1" matches "b[0-9]", but "b12" does not.
bool matchesWhole(const std::string& name, const std::regex& head)
{
    if (name.size() > kLongestPatternText)
        return false;
    try
    {
        return std::regex_match(name, head);
    }
    catch (const std::regex_error&)
    {
        // Matching can run out of room on pathological expressions.
        return false;
    }
}

// `part` indexes the level being matched, so recursion goes one call deeper per path part. A true
// from the callback returns through every level and stops the search.
bool enumeratePath(const Node* node, const PathPattern& pattern, size_t part,
                   const std::function<bool(Node*)>& callback)
{
    // Only the last part hands matches to the callback. Earlier parts descend into the matching
    // children.
    const bool last = part + 1 == pattern.parts.size();
    // A retained copy: the callback may remove children (or the whole subtree).
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children)
    {
        if (!child || !matchesWhole(child->getName(), pattern.parts[part]))
            continue;
        if (last ? callback(child) : enumeratePath(child, pattern, part + 1, callback))
            return true;
    }
    return false;
}

} // namespace

// "//" counts only with something after it, and "/.." only after at least one character. For
// example, "//a/.." sets both flags, leaves "a", and searches the whole subtree with
// "[[:alnum:]]+/a".
bool Node::enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback) const
{
    const size_t length = name.length();
    size_t start = 0;
    size_t count = length;
    bool searchRecursively = false;
    if (length > 2 && name[0] == '/' && name[1] == '/')
    {
        searchRecursively = true;
        start = 2;
        count -= 2;
    }
    bool searchFromParent = false;
    if (length > 3 && name.compare(length - 3, 3, "/..") == 0)
    {
        searchFromParent = true;
        count -= 3;
    }
    std::string path = name.substr(start, count);
    if (searchFromParent)
        path = "[[:alnum:]]+/" + path;

    // The pattern is parsed before this check, but a null callback returns false and visits
    // nothing.
    if (!callback)
        return false;
    if (searchRecursively)
        return doEnumerateRecursive(this, path, callback);
    return doEnumerate(path, callback);
}

bool Node::doEnumerate(const std::string& path, const std::function<bool(Node*)>& callback) const
{
    PathPattern pattern;
    if (!compilePath(path, &pattern))
    {
        log("Node::enumerateChildren : invalid name pattern \"%s\"", path.c_str());
        return false;
    }
    return enumeratePath(this, pattern, 0, callback);
}

bool Node::doEnumerateRecursive(const Node* node, const std::string& path,
                                const std::function<bool(Node*)>& callback) const
{
    // Compiled once for the whole subtree.
    PathPattern pattern;
    if (!compilePath(path, &pattern))
    {
        log("Node::enumerateChildren : invalid name pattern \"%s\"", path.c_str());
        return false;
    }
    // std::function lets the lambda call itself. At each node, the pattern is tried from that node
    // before its children's subtrees, so matches are found at any depth below the start.
    std::function<bool(const Node*)> walk = [&](const Node* current) {
        // Held before the callbacks run: they may take children out.
        const Vector<Node*> children = current->getChildren();
        if (enumeratePath(current, pattern, 0, callback))
            return true;
        for (Node* child : children)
            if (child && walk(child))
                return true;
        return false;
    };
    return walk(node);
}

// Pre-order: the callback sees a child, then that child's subtree, which is read from the child's
// own list at that moment.
bool Node::enumerateChildren(bool recursive, const std::function<bool(Node*)>& callback) const
{
    if (!callback)
        return false;
    // A retained copy: the callback may remove children, the walk goes on over
    // the ones it started with.
    const Vector<Node*> children = _children;
    for (Node* child : children)
    {
        if (callback(child))
            return true;
        if (recursive && child->enumerateChildren(true, callback))
            return true;
    }
    return false;
}

// --- identity ------------------------------------------------------------------

void Node::setName(const std::string& name)
{
    // The only place in this code that writes _name, which keeps the hash that getChildByName
    // relies on valid.
    _name = name;
    _nameHash = std::hash<std::string>()(name);
}

// Retaining before releasing means passing the current object again cannot free it in between.
void Node::setUserObject(Ref* userObject)
{
    if (userObject)
        userObject->retain();
    if (_userObject)
        _userObject->release();
    _userObject = userObject;
}

void Node::setGLProgramState(GLProgramState* glProgramState)
{
    // The same pointer returns early, so it is never released and re-retained.
    if (glProgramState == _glProgramState)
        return;
    if (_glProgramState)
    {
        _glProgramState->forgetNodeBinding(this);
        _glProgramState->release();
    }
    _glProgramState = glProgramState;
    if (_glProgramState)
    {
        _glProgramState->retain();
        _glProgramState->setNodeBinding(this);
    }
}

// Passing null clears the program state. A state already on that program is kept.
void Node::setGLProgram(GLProgram* glProgram)
{
    if (_glProgramState && _glProgramState->getGLProgram() == glProgram)
        return;
    setGLProgramState(glProgram ? GLProgramState::getOrCreateWithGLProgram(glProgram) : nullptr);
}

GLProgram* Node::getGLProgram() const { return _glProgramState ? _glProgramState->getGLProgram() : nullptr; }

// --- life cycle ------------------------------------------------------------------

void Node::setOnEnterCallback(const std::function<void()>& callback) { extras().onEnter = callback; }
// Setters allocate the Extras block even for an empty callback. Getters read it only if it exists.
const std::function<void()>& Node::getOnEnterCallback() const { return _extras ? _extras->onEnter : s_noCallback; }
void Node::setOnExitCallback(const std::function<void()>& callback) { extras().onExit = callback; }
const std::function<void()>& Node::getOnExitCallback() const { return _extras ? _extras->onExit : s_noCallback; }
void Node::setonEnterTransitionDidFinishCallback(const std::function<void()>& callback)
{
    extras().onEnterTransitionDidFinish = callback;
}
const std::function<void()>& Node::getonEnterTransitionDidFinishCallback() const
{
    return _extras ? _extras->onEnterTransitionDidFinish : s_noCallback;
}
void Node::setonExitTransitionDidStartCallback(const std::function<void()>& callback)
{
    extras().onExitTransitionDidStart = callback;
}
const std::function<void()>& Node::getonExitTransitionDidStartCallback() const
{
    return _extras ? _extras->onExitTransitionDidStart : s_noCallback;
}

// Only the Lua engine receives node events. The type is the static one stored by the last
// constructor.
void Node::sendScriptNodeEvent(int action)
{
    if (_scriptType == kScriptTypeLua)
        ScriptEngineManager::sendNodeEventToLua(this, action);
}

// The node counts as running only after its children have entered and its timers, actions and
// listeners have resumed. The loop reads the size on each step, so a child added by a hook during
// it is entered too.
void Node::onEnter()
{
    if (!_running)
        ++__attachedNodeCount;
    if (_extras && _extras->onEnter)
        _extras->onEnter();
    if (_componentContainer && !_componentContainer->isEmpty())
        _componentContainer->onEnter();
    _transitionFinished = false;
    for (ssize_t i = 0; i < _children.size(); ++i)
        _children.at(i)->onEnter();
    resume();
    _running = true;
    sendScriptNodeEvent(kNodeOnEnter);
    _director->setDirtyDraw();
}

void Node::onEnterTransitionDidFinish()
{
    if (_extras && _extras->onEnterTransitionDidFinish)
        _extras->onEnterTransitionDidFinish();
    // Set before the children are told, so a child added meanwhile by a hook also gets the finish
    // call from addChild.
    _transitionFinished = true;
    for (ssize_t i = 0; i < _children.size(); ++i)
        _children.at(i)->onEnterTransitionDidFinish();
    sendScriptNodeEvent(kNodeOnEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart()
{
    if (_extras && _extras->onExitTransitionDidStart)
        _extras->onExitTransitionDidStart();
    for (ssize_t i = 0; i < _children.size(); ++i)
        _children.at(i)->onExitTransitionDidStart();
    sendScriptNodeEvent(kNodeOnExitTransitionDidStart);
}

// Pausing and clearing _running come before the children exit, so a child added by an exit hook
// does not enter.
void Node::onExit()
{
    if (_running)
        --__attachedNodeCount;
    if (_extras && _extras->onExit)
        _extras->onExit();
    if (_componentContainer && !_componentContainer->isEmpty())
        _componentContainer->onExit();
    pause();
    _running = false;
    for (ssize_t i = 0; i < _children.size(); ++i)
        _children.at(i)->onExit();
    sendScriptNodeEvent(kNodeOnExit);
    _director->setDirtyDraw();
}

// Cleanup stops actions and timers down the whole subtree. It leaves listeners, the parent link
// and the children list as they are.
void Node::cleanup()
{
    sendScriptNodeEvent(kNodeOnCleanup);
    stopAllActions();
    unscheduleAllCallbacks();
    for (ssize_t i = 0; i < _children.size(); ++i)
        _children.at(i)->cleanup();
}

// --- services ----------------------------------------------------------------------

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher == _eventDispatcher)
        return;
    // Widgets, layers, menus and controls register their listeners without asking whether
    // the node has a dispatcher: one is replaced, never taken away.
    TS_RETURN_VOID_IF(!dispatcher, "Node::setEventDispatcher : the dispatcher must not be null; the call is ignored");
    // Listeners are removed from the old dispatcher and are not moved to the new one; the node has
    // to register again.
    if (_eventDispatcher)
        _eventDispatcher->removeEventListenersForTarget(this, false);
    if (dispatcher)
        dispatcher->retain();
    if (_eventDispatcher)
        _eventDispatcher->release();
    _eventDispatcher = dispatcher;
}

void Node::setActionManager(ActionManager* actionManager)
{
    // Unlike the dispatcher, the action manager may be set to null. The old manager's actions for
    // this node are dropped, not carried over.
    if (actionManager == _actionManager)
        return;
    if (_actionManager)
        _actionManager->removeAllActionsFromTarget(this);
    if (actionManager)
        actionManager->retain();
    if (_actionManager)
        _actionManager->release();
    _actionManager = actionManager;
}

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler == _scheduler)
        return;
    // Callbacks scheduled on the old scheduler are removed, not moved.
    if (_scheduler)
        _scheduler->unscheduleAllForTarget(this);
    if (scheduler)
        scheduler->retain();
    if (_scheduler)
        _scheduler->release();
    _scheduler = scheduler;
}

void Node::stopAllActions()
{
    if (_actionManager)
        _actionManager->removeAllActionsFromTarget(this);
}

void Node::resume()
{
    if (_scheduler)
        _scheduler->resumeTarget(this);
    if (_actionManager)
        _actionManager->resumeTarget(this);
    if (_eventDispatcher)
        _eventDispatcher->resumeEventListenersForTarget(this, false);
}

void Node::pause()
{
    if (_scheduler)
        _scheduler->pauseTarget(this);
    if (_actionManager)
        _actionManager->pauseTarget(this);
    if (_eventDispatcher)
        _eventDispatcher->pauseEventListenersForTarget(this, false);
}

// --- scheduling --------------------------------------------------------------------

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority)
{
    // The last argument is true while the node is off stage, so the callback is registered paused.
    if (_scheduler)
        _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority)
{
    // Drops both the scheduler entry and the old script handler before storing the new handler and
    // scheduling again at the new priority.
    unscheduleUpdate();
    _updateScriptHandler = handler;
    scheduleUpdateWithPriority(priority);
}

void Node::unscheduleUpdate()
{
    if (_scheduler)
        _scheduler->unscheduleUpdate(this);
    if (_updateScriptHandler)
    {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptHandler(_updateScriptHandler);
        _updateScriptHandler = 0;
    }
}

void Node::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f, REPEAT_FOREVER, 0.0f); }

void Node::schedule(SEL_SCHEDULE selector, float interval) { schedule(selector, interval, REPEAT_FOREVER, 0.0f); }

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay)
{
    if (selector && _scheduler)
        _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
}

// A repeat count of 0 with the given delay, on the same path as the other schedule forms.
void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0.0f, 0, delay); }

void Node::unschedule(SEL_SCHEDULE selector)
{
    if (selector && _scheduler)
        _scheduler->unschedule(selector, this);
}

void Node::unscheduleAllCallbacks()
{
    if (_scheduler)
        _scheduler->unscheduleAllForTarget(this);
}

bool Node::isScheduled(const std::string& key) { return _scheduler && _scheduler->isScheduled(key, this); }

// The script handler gets a SCHEDULE event built on the stack each frame, and then the components
// are stepped with the same delta.
void Node::update(float delta)
{
    if (_updateScriptHandler)
    {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        {
            SchedulerScriptData data(_updateScriptHandler, delta);
            ScriptEvent event(ScriptEventType::SCHEDULE, &data);
            engine->sendEvent(&event);
        }
    }
    if (_componentContainer && !_componentContainer->isEmpty())
        _componentContainer->visit(delta);
}

// --- components --------------------------------------------------------------------

bool Node::addComponent(Component* component)
{
    // The container is created on first use. The update is scheduled only if it is not already
    // scheduled at priority 0.
    if (!_componentContainer)
        _componentContainer = new ComponentContainer(this);
    // The container's components are stepped by the node's update (scheduled once: scheduling
    // it again only logs a warning).
    if (!_scheduler || !_scheduler->isScheduledForUpdate(this, 0))
        scheduleUpdate();
    return _componentContainer->add(component);
}

Component* Node::getComponent(const std::string& name)
{
    return _componentContainer ? _componentContainer->get(name) : nullptr;
}

// Without a container there is nothing to remove, so the call returns false.
bool Node::removeComponent(const std::string& name) { return _componentContainer && _componentContainer->remove(name); }

bool Node::removeComponent(Component* component)
{
    return _componentContainer && _componentContainer->remove(component);
}

void Node::removeAllComponents()
{
    if (_componentContainer)
        _componentContainer->removeAll();
}

} // namespace tessera
