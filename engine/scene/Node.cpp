#include "scene/Node.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <new>
#include <regex>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Scheduler.h"
#include "renderer/GLProgramState.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace tessera {

std::uint32_t Node::s_globalOrderOfArrival = 0;
int Node::__attachedNodeCount = 0;

Node::Node()
{
    _director = Director::getInstance();
    _scheduler = _director->getScheduler();
    if (_scheduler)
        _scheduler->retain();
    _eventDispatcher = _director->getEventDispatcher();
    if (_eventDispatcher)
        _eventDispatcher->retain();
}

Node::~Node()
{
    if (_glProgramState)
        _glProgramState->release();
    for (auto* child : _children)
        child->_parent = nullptr;

    if (_scheduler)
    {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
    }
    if (_eventDispatcher)
    {
        // No listener may keep a pointer to a dead node.
        _eventDispatcher->removeEventListenersForTarget(this);
        _eventDispatcher->release();
    }

    std::vector<Node*> children;
    children.swap(_children);
    for (auto* child : children)
        child->release();
}

Node* Node::create()
{
    auto* ret = new (std::nothrow) Node();
    if (ret && ret->init())
    {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

bool Node::init() { return true; }

int Node::getAttachedNodeCount() { return __attachedNodeCount; }

void Node::setLocalZOrder(int z)
{
    if (getLocalZOrder() == z)
        return;
    _setLocalZOrder(z);
    if (_parent)
        _parent->reorderChild(this, z);
    if (_eventDispatcher)
        _eventDispatcher->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder)
{
    if (_globalZOrder != globalZOrder)
    {
        _globalZOrder = globalZOrder;
        if (_eventDispatcher)
            _eventDispatcher->setDirtyForNode(this);
    }
}

void Node::updateOrderOfArrival() { _orderOfArrival = ++s_globalOrderOfArrival; }

void Node::addChild(Node* child) { addChild(child, child->_localZOrder, child->_name); }

void Node::addChild(Node* child, int localZOrder) { addChild(child, localZOrder, child->_name); }

void Node::addChild(Node* child, int localZOrder, int tag) { addChildHelper(child, localZOrder, tag, "", true); }

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag)
{
    if (!child)
        return;
    if (_children.empty())
        _children.reserve(4);
    _reorderChildDirty = true;
    child->retain();
    _children.push_back(child);
    child->_setLocalZOrder(localZOrder);
    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);
    child->setParent(this);
    child->updateOrderOfArrival();

    if (_running)
    {
        child->onEnter();
        if (_transitionFinished)
            child->onEnterTransitionDidFinish();
    }
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (_parent)
        _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (!child || _children.empty())
        return;
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end())
        return;
    detachChild(child, it - _children.begin(), cleanup);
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
    child->setParent(nullptr);
    _children.erase(_children.begin() + index);
    child->release();
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    for (auto* child : _children)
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
    std::vector<Node*> children;
    children.swap(_children);
    for (auto* child : children)
        child->release();
}

void Node::reorderChild(Node* child, int localZOrder)
{
    if (!child)
        return;
    _reorderChildDirty = true;
    child->updateOrderOfArrival();
    child->_setLocalZOrder(localZOrder);
}

void Node::sortAllChildren()
{
    if (!_reorderChildDirty)
        return;
    std::sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        if (a->_localZOrder != b->_localZOrder)
            return a->_localZOrder < b->_localZOrder;
        return a->_orderOfArrival < b->_orderOfArrival;
    });
    _reorderChildDirty = false;
    if (_eventDispatcher)
        _eventDispatcher->setDirtyForNode(this);
}

Scene* Node::getScene() const
{
    if (!_parent)
        return nullptr;
    const Node* root = _parent;
    while (root->_parent)
        root = root->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::setParent(Node* parent)
{
    _parent = parent;
    _transformUpdated = _transformDirty = true;
}

void Node::setName(const std::string& name)
{
    _name = name;
    _nameHash = std::hash<std::string>()(name);
}

Node* Node::getChildByTag(int tag) const
{
    for (Node* child : _children)
        if (child && child->_tag == tag)
            return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    const size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children)
        if (child && child->_nameHash == hash && child->_name == name)
            return child;
    return nullptr;
}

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
    std::string pattern = name.substr(start, count);
    if (searchFromParent)
        pattern = "[[:alnum:]]+/" + pattern;

    if (searchRecursively)
        return doEnumerateRecursive(this, pattern, callback);
    return doEnumerate(pattern, callback);
}

bool Node::doEnumerateRecursive(const Node* node, const std::string& name,
                                const std::function<bool(Node*)>& callback) const
{
    if (node->doEnumerate(name, callback))
        return true;
    for (const Node* child : node->_children)
        if (child && doEnumerateRecursive(child, name, callback))
            return true;
    return false;
}

bool Node::doEnumerate(std::string name, const std::function<bool(Node*)>& callback) const
{
    const size_t slash = name.find('/');
    std::string rest;
    const bool needRecursive = slash != std::string::npos;
    if (needRecursive)
    {
        rest = name.substr(slash + 1);
        name.resize(slash);
    }

    // A pattern that is no valid expression names nothing.
    std::regex head;
    try
    {
        head.assign(name, std::regex::ECMAScript);
    }
    catch (const std::regex_error&)
    {
        return false;
    }
    for (Node* child : _children)
    {
        if (!child || !std::regex_match(child->_name, head))
            continue;
        if (!needRecursive)
        {
            if (callback(child))
                return true;
        }
        else if (child->doEnumerate(rest, callback))
        {
            return true;
        }
    }
    return false;
}

void Node::setVisible(bool visible)
{
    if (visible != _visible)
    {
        _visible = visible;
        _director->setDirtyDraw();
    }
}

void Node::setCameraMask(unsigned short mask, bool applyChildren)
{
    _cameraMask = mask;
    if (applyChildren)
    {
        for (auto* child : _children)
            child->setCameraMask(mask, applyChildren);
    }
}

void Node::onEnter()
{
    if (!_running)
        ++__attachedNodeCount;
    _transitionFinished = false;
    for (size_t i = 0; i < _children.size(); ++i)
        _children[i]->onEnter();
    resume();
    _running = true;
    _director->setDirtyDraw();
}

void Node::onEnterTransitionDidFinish()
{
    _transitionFinished = true;
    for (size_t i = 0; i < _children.size(); ++i)
        _children[i]->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart()
{
    for (size_t i = 0; i < _children.size(); ++i)
        _children[i]->onExitTransitionDidStart();
}

void Node::onExit()
{
    if (_running)
        --__attachedNodeCount;
    pause();
    _running = false;
    for (size_t i = 0; i < _children.size(); ++i)
        _children[i]->onExit();
    _director->setDirtyDraw();
}

void Node::cleanup()
{
    unscheduleAllCallbacks();
    for (size_t i = 0; i < _children.size(); ++i)
        _children[i]->cleanup();
}

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher != _eventDispatcher)
    {
        if (_eventDispatcher)
            _eventDispatcher->removeEventListenersForTarget(this);
        if (dispatcher)
            dispatcher->retain();
        if (_eventDispatcher)
            _eventDispatcher->release();
        _eventDispatcher = dispatcher;
    }
}

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler != _scheduler)
    {
        if (_scheduler)
            _scheduler->unscheduleAllForTarget(this);
        if (scheduler)
            scheduler->retain();
        if (_scheduler)
            _scheduler->release();
        _scheduler = scheduler;
    }
}

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority)
{
    if (_scheduler)
        _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate()
{
    if (_scheduler)
        _scheduler->unscheduleUpdate(this);
}

void Node::unscheduleAllCallbacks()
{
    if (_scheduler)
        _scheduler->unscheduleAllForTarget(this);
}

void Node::resume()
{
    if (_scheduler)
        _scheduler->resumeTarget(this);
    if (_eventDispatcher)
        _eventDispatcher->resumeEventListenersForTarget(this);
}

void Node::pause()
{
    if (_scheduler)
        _scheduler->pauseTarget(this);
    if (_eventDispatcher)
        _eventDispatcher->pauseEventListenersForTarget(this);
}

void Node::update(float) {}

void Node::setGLProgramState(GLProgramState* glProgramState)
{
    if (glProgramState == _glProgramState)
        return;
    if (_glProgramState)
        _glProgramState->release();
    _glProgramState = glProgramState;
    if (_glProgramState)
    {
        _glProgramState->retain();
        _glProgramState->setNodeBinding(this);
    }
}

void Node::setGLProgram(GLProgram* glProgram)
{
    if (_glProgramState && _glProgramState->getGLProgram() == glProgram)
        return;
    setGLProgramState(glProgram ? GLProgramState::getOrCreateWithGLProgram(glProgram) : nullptr);
}

GLProgram* Node::getGLProgram() const { return _glProgramState ? _glProgramState->getGLProgram() : nullptr; }

} // namespace tessera

namespace tessera {

void Node::setPosition(const Vec2& position)
{
    if (_position == position)
        return;
    _position = position;
    _transformDirty = _transformUpdated = true;
}

void Node::setScale(float scale) { setScale(scale, scale); }

void Node::setScale(float scaleX, float scaleY)
{
    if (_scaleX == scaleX && _scaleY == scaleY)
        return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    _transformDirty = _transformUpdated = true;
}

void Node::setAnchorPoint(const Vec2& point)
{
    if (point.fuzzyEquals(_anchorPoint, FLT_EPSILON))
        return;
    _anchorPoint = point;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    _transformDirty = _transformUpdated = true;
}

void Node::setContentSize(const Size& size)
{
    if (std::fabs(size.width - _contentSize.width) <= FLT_EPSILON &&
        std::fabs(size.height - _contentSize.height) <= FLT_EPSILON)
        return;
    _contentSize = size;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    _contentSizeDirty = true;
    _transformDirty = _transformUpdated = true;
}

void Node::setIgnoreAnchorPointForPosition(bool ignore)
{
    if (ignore == _ignoreAnchorPointForPosition)
        return;
    _ignoreAnchorPointForPosition = ignore;
    _transformDirty = _transformUpdated = true;
}

const Mat4& Node::getNodeToParentTransform() const
{
    if (_transformDirty)
    {
        float x = _position.x;
        float y = _position.y;
        if (_ignoreAnchorPointForPosition)
        {
            x += _anchorPointInPoints.x;
            y += _anchorPointInPoints.y;
        }
        _transform = Mat4::IDENTITY;
        _transform.m[0] = _scaleX;
        _transform.m[5] = _scaleY;
        _transform.m[12] = x;
        _transform.m[13] = y;
        if (_anchorPointInPoints.x != 0.0f || _anchorPointInPoints.y != 0.0f)
        {
            const Mat4& m = _transform;
            _transform.m[12] += -_anchorPointInPoints.x * m.m[0] - _anchorPointInPoints.y * m.m[4];
            _transform.m[13] += -_anchorPointInPoints.x * m.m[1] - _anchorPointInPoints.y * m.m[5];
            _transform.m[14] += -_anchorPointInPoints.x * m.m[2] - _anchorPointInPoints.y * m.m[6];
        }
        _transformDirty = false;
        _director->setDirtyDraw();
    }
    return _transform;
}

Mat4 Node::getNodeToParentTransform(Node* ancestor) const
{
    Mat4 transform = getNodeToParentTransform();
    for (const Node* parent = _parent; parent && parent != ancestor; parent = parent->getParent())
        transform = parent->getNodeToParentTransform() * transform;
    return transform;
}

AffineTransform Node::getNodeToParentAffineTransform() const
{
    AffineTransform affine;
    GLToCGAffine(getNodeToParentTransform().m, &affine);
    return affine;
}

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const
{
    AffineTransform affine = getNodeToParentAffineTransform();
    for (const Node* parent = _parent; parent && parent != ancestor; parent = parent->getParent())
        affine = AffineTransformConcat(affine, parent->getNodeToParentAffineTransform());
    return affine;
}

Mat4 Node::getNodeToWorldTransform() const { return getNodeToParentTransform(nullptr); }

AffineTransform Node::getNodeToWorldAffineTransform() const { return getNodeToParentAffineTransform(nullptr); }

Rect Node::getBoundingBox() const
{
    return RectApplyAffineTransform(Rect(0, 0, _contentSize.width, _contentSize.height),
                                    getNodeToParentAffineTransform());
}

bool Node::isVisitableByVisitingCamera() const
{
    const Camera* camera = Camera::getVisitingCamera();
    return !camera || (static_cast<unsigned short>(camera->getCameraFlag()) & _cameraMask) != 0;
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisitableByVisitingCamera())
        return parentFlags;
    uint32_t flags = parentFlags;
    if (_transformUpdated)
        flags |= VISIT_TRANSFORM_DIRTY;
    if (_contentSizeDirty)
        flags |= VISIT_CONTENT_SIZE_DIRTY;
    if (flags & VISIT_DIRTY_MASK)
        _modelViewTransform = parentTransform * getNodeToParentTransform();
    if (_transformUpdated || _contentSizeDirty)
        _director->setDirtyDraw();
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    const bool visibleByCamera = isVisitableByVisitingCamera();
    sortAllChildren();
    size_t i = 0;
    for (; i < _children.size() && _children[i]->_localZOrder < 0; ++i)
        _children[i]->visit(renderer, _modelViewTransform, flags);
    if (visibleByCamera)
        draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i)
        _children[i]->visit(renderer, _modelViewTransform, flags);

    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Node::visit()
{
    visit(_director->getRenderer(), _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW),
          VISIT_TRANSFORM_DIRTY);
}

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

} // namespace tessera
