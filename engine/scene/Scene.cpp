/*
 * Implements the root node. It holds its default camera by an extra reference and adds it as a
 * child. It listens for the Director's projection-change event and resets that camera when the
 * event fires, and it renders itself once for each visible camera. The constructor registers the
 * listener and the destructor removes it before dropping both references. getCameras sorts the
 * camera list lazily. render reads that list by index; for each camera it pushes and loads one
 * projection per view, visits, flushes, pops them and finally clears the static visiting camera.
 */
#include "scene/Scene.h"

#include <algorithm>
#include <new>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/StringUtils.h"
#include "renderer/Renderer.h"
#include "scene/Camera.h"

namespace tessera {

Scene::Scene()
{
    // With the anchor ignored for positioning, the centred anchor set next does not shift the
    // scene's origin away from its position.
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Forces the first getCameras call to sort the list.
    _cameraOrderDirty = true;
    _defaultCamera = Camera::create();
    // If creation fails, the scene runs without a default camera; removeAllChildren,
    // onProjectionChanged and the destructor all check for null.
    if (_defaultCamera)
    {
        _defaultCamera->retain();
        addChild(_defaultCamera);
    }
    // The lambda captures this, so the destructor removes the listener before the scene goes away.
    if (EventDispatcher* dispatcher = _director->getEventDispatcher())
    {
        _event = dispatcher->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                    [this](EventCustom* event) { onProjectionChanged(event); });
        if (_event)
            _event->retain();
    }
    Camera::_visitingCamera = nullptr;
}

Scene::~Scene()
{
    // The listener is taken off the dispatcher first, then the scene's own reference to it is
    // released.
    if (_event)
    {
        if (EventDispatcher* dispatcher = _director->getEventDispatcher())
            dispatcher->removeEventListener(_event);
        _event->release();
        _event = nullptr;
    }
    if (_defaultCamera)
        _defaultCamera->release();
}

Scene* Scene::create() { return createWith(new (std::nothrow) Scene()); }

Scene* Scene::createWithSize(const Size& size)
{
    return createWith(new (std::nothrow) Scene(), [&size](Scene* scene) { return scene->initWithSize(size); });
}

bool Scene::init()
{
    setContentSize(_director->getWinSize());
    return true;
}

bool Scene::initWithSize(const Size& size)
{
    setContentSize(size);
    return true;
}

std::string Scene::getDescription() const { return StringUtils::format("<Scene | tag = %d>", _tag); }

void Scene::removeAllChildren()
{
    // Without a default camera there is nothing to keep, so the plain node removal is enough.
    if (!_defaultCamera)
    {
        Node::removeAllChildren();
        return;
    }
    Camera* camera = _defaultCamera;
    // The extra reference keeps the camera alive while it is detached; re-adding it leaves it as
    // the only child.
    camera->retain();
    Node::removeAllChildren();
    addChild(camera);
    camera->release();
}

void Scene::onProjectionChanged(EventCustom* /*event*/)
{
    if (_defaultCamera)
        _defaultCamera->initDefault();
}

const std::vector<Camera*>& Scene::getCameras()
{
    // stable_sort keeps cameras with equal render order in insertion order: A(1), B(0), C(1)
    // becomes B, A, C.
    if (_cameraOrderDirty)
    {
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection)
{
    // Only the identity object itself, compared by address, means no eye transform; an equal
    // matrix stored elsewhere is still applied as one.
    render(renderer, &eyeTransform == &Mat4::IDENTITY ? nullptr : &eyeTransform, eyeProjection, 1);
}

void Scene::render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                   unsigned int multiViewCount)
{
    if (!renderer)
        return;
    const Mat4& transform = getNodeToParentTransform();
    // One projection stack per view; the Director has as many as the view asked for.
    const unsigned int views =
        static_cast<unsigned int>(std::min<size_t>(multiViewCount, _director->getProjectionMatrixStackSize()));
    // By index, read afresh: a camera may leave the stage while the scene is
    // drawn, and copying the list each frame would cost an allocation.
    const std::vector<Camera*>& cameras = getCameras();
    // Example of the clamp above: two views asked for with one projection stack renders a single
    // view.
    for (size_t c = 0; c < cameras.size(); ++c)
    {
        Camera* camera = cameras[c];
        if (!camera->isVisible())
            continue;
        Camera::_visitingCamera = camera;
        for (unsigned int i = 0; i < views; ++i)
        {
            if (eyeProjections)
                camera->setAdditionalProjection(eyeProjections[i] * camera->getProjectionMatrix().getInversed());
            if (eyeTransforms)
                camera->setAdditionalTransform(eyeTransforms[i].getInversed());
            // Each view gets its own pushed projection; the loop after restore pops exactly the
            // same count.
            _director->pushProjectionMatrix(i);
            _director->loadProjectionMatrix(camera->getViewProjectionMatrix(), i);
        }
        camera->apply();
        camera->clearBackground();
        visit(renderer, transform, 0);
        // Flushing per camera keeps each camera's background clear ahead of its own draws.
        renderer->render();
        camera->restore();
        for (unsigned int i = 0; i < views; ++i)
            _director->popProjectionMatrix(i);
    }
    // Cleared so code running after the render does not see the last camera as visiting.
    Camera::_visitingCamera = nullptr;
}

} // namespace tessera
