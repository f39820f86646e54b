// Director: creation and services, the GL view and projection, scenes, matrix
// stacks and teardown. The frame loop is in DirectorLoop.cpp.
#include "core/Director.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "core/AsyncTaskPool.h"
#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "core/Console.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "core/QWThreadPool.h"
#include "core/Scheduler.h"
#include "core/ScriptSupport.h"
#include "core/Utils.h"
#include "core/math/Vec4.h"
#include "effects/ActionManager.h"
#include "effects/TransitionScene.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/UserDefault.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/AnimationCache.h"
#include "scene/DrawPrimitives.h"
#include "scene/FontAtlasCache.h"
#include "scene/FontFNT.h"
#include "scene/FontFreeType.h"
#include "scene/LabelAtlas.h"
#include "scene/Scene.h"
#include "scene/SpriteFrameCache.h"

namespace tessera {

// Names of the Director's custom events; init() builds one EventCustom per name, and every
// dispatch reuses that object.
const char* Director::EVENT_BEFORE_SET_NEXT_SCENE = "director_before_set_next_scene";
const char* Director::EVENT_AFTER_SET_NEXT_SCENE = "director_after_set_next_scene";
const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_BEFORE_DRAW = "director_before_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_BEFORE_UPDATE = "director_before_update";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* Director::EVENT_RESET = "director_reset";
const char* Director::EVENT_SKELETON_THREAD_DISABLED = "director_skeleton_thread_disabled";

namespace {

// getZEye() divides the height by this factor, which gives height times sqrt(3)/2: the distance at
// which a 60-degree vertical field of view spans exactly the window height.
constexpr float kEyeDistanceFactor = 1.1547005f; // 2 / sqrt(3)

// Set by getInstance() on its first call and cleared by the destructor, so a later getInstance()
// builds a fresh Director.
Director* s_SharedDirector = nullptr;

// The Director keeps each event made here for its whole life and gives it back through
// releaseEvent() in the destructor.
EventCustom* makeEvent(const char* name, void* userData)
{
    auto* event = new EventCustom(name);
    event->setUserData(userData);
    return event;
}

// Nulls the field, so a second call does nothing.
void releaseEvent(EventCustom*& event)
{
    if (event)
        event->release();
    event = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation and services

Director* Director::getInstance()
{
    // Lazy creation: init() runs once, right after construction. If allocation fails, the result
    // is null and the next call tries again.
    if (!s_SharedDirector)
    {
        s_SharedDirector = new (std::nothrow) Director();
        if (s_SharedDirector)
            s_SharedDirector->init();
    }
    return s_SharedDirector;
}

Director::Director() = default;

bool Director::init()
{
    // Frame intervals, projection and texture defaults come first, read from Configuration.
    setDefaultValues();

    _sceneStack.reserve(15);
    _lastUpdate = std::chrono::steady_clock::now();

    _console = new (std::nothrow) Console();

    _scheduler = new (std::nothrow) Scheduler();
    _actionManager = new (std::nothrow) ActionManager();
    // The scheduler updates the action manager at system priority; reset() unschedules it and
    // restartDirector() schedules it again.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);

    _eventDispatcher = new (std::nothrow) EventDispatcher();

    _eventBeforeSetNextScene = makeEvent(EVENT_BEFORE_SET_NEXT_SCENE, this);
    _eventAfterSetNextScene = makeEvent(EVENT_AFTER_SET_NEXT_SCENE, this);
    _eventAfterDraw = makeEvent(EVENT_AFTER_DRAW, this);
    _eventBeforeDraw = makeEvent(EVENT_BEFORE_DRAW, this);
    _eventAfterVisit = makeEvent(EVENT_AFTER_VISIT, this);
    _eventBeforeUpdate = makeEvent(EVENT_BEFORE_UPDATE, this);
    _eventAfterUpdate = makeEvent(EVENT_AFTER_UPDATE, this);
    _eventProjectionChanged = makeEvent(EVENT_PROJECTION_CHANGED, this);
    // Unlike the other events, which carry the Director as user data, the reset event carries
    // none.
    _eventResetDirector = makeEvent(EVENT_RESET, nullptr);
    _eventSkeletonThreadDisabled = makeEvent(EVENT_SKELETON_THREAD_DISABLED, this);

    initTextureCache();
    initMatrixStack();

    _renderer = new (std::nothrow) Renderer();
    RenderState::initialize();

    // Only the call's side effect is wanted; its result is discarded.
    QWThreadPool::getInstance();
    return true;
}

void Director::setDefaultValues()
{
    Configuration* conf = Configuration::getInstance();

    float fps = conf->getValue("tessera.fps", Value(60)).asFloat();
    // The rate may come from a configuration file; a rate that gives no
    // usable interval falls back to the default.
    if (!(fps > 0.0f) || !std::isfinite(1.0f / fps))
    {
        log("tessera: Director: ignoring frame rate %g, using 60", static_cast<double>(fps));
        fps = 60.0f;
    }
    // One interval feeds all three fields. A rate of 30 gives about 0.0333 s, and _targetFrameRate
    // turns that back into 30. Rates of zero or below, NaN, or a rate so small that 1/fps
    // overflows to infinity were replaced with 60 above.
    _animationInterval = _oldAnimationInterval = _skeletonInterval = 1.0f / fps;
    _targetFrameRate = 1.0f / _animationInterval;

    _displayStats = conf->getValue("tessera.display_fps", Value(false)).asBool();

    const std::string projection = conf->getValue("tessera.gl.projection", Value("3d")).asString();
    // An unrecognized string leaves _projection as it was; likewise, an unrecognized pixel format
    // below keeps the texture default.
    if (projection == "3d")
        _projection = Projection::_3D;
    else if (projection == "2d")
        _projection = Projection::_2D;
    else if (projection == "custom")
        _projection = Projection::CUSTOM;

    const std::string pixelFormat =
        conf->getValue("tessera.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    else if (pixelFormat == "rgba4444")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    else if (pixelFormat == "rgba5551")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);

    Image::setPVRImagesHavePremultipliedAlpha(
        conf->getValue("tessera.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

Director::~Director()
{
    // Labels, scenes and services are released one by one, and releaseEvent() nulls each event
    // pointer.
    releaseStatsLabels();
    if (_runningScene)
        _runningScene->release();
    if (_notificationNode)
        _notificationNode->release();
    if (_scheduler)
        _scheduler->release();
    if (_actionManager)
        _actionManager->release();

    releaseEvent(_eventBeforeSetNextScene);
    releaseEvent(_eventAfterSetNextScene);
    releaseEvent(_eventAfterDraw);
    releaseEvent(_eventBeforeDraw);
    releaseEvent(_eventAfterVisit);
    releaseEvent(_eventBeforeUpdate);
    releaseEvent(_eventAfterUpdate);
    releaseEvent(_eventProjectionChanged);
    releaseEvent(_eventResetDirector);
    releaseEvent(_eventSkeletonThreadDisabled);

    // The renderer came from a plain new in init() and is deleted here, unlike the services that
    // are released.
    delete _renderer;
    _renderer = nullptr;
    if (_console)
        _console->release();
    _console = nullptr;
    if (_eventDispatcher)
        _eventDispatcher->release();

    Configuration::destroyInstance();
    ObjectFactory::destroyInstance();

    // Cleared here, so getInstance() no longer returns this object.
    s_SharedDirector = nullptr;
    ScriptEngineManager::destroyInstance();

    // Destroying the Director is how the game quits.
    exit(_exitStatus);
}

void Director::setScheduler(Scheduler* scheduler)
{
    // Setting the current object again is a no-op. Null is accepted and leaves the Director
    // without one. The new object is retained before the old one is released; the two setters
    // below follow the same pattern.
    if (_scheduler != scheduler)
    {
        if (scheduler)
            scheduler->retain();
        if (_scheduler)
            _scheduler->release();
        _scheduler = scheduler;
    }
}

void Director::setActionManager(ActionManager* actionManager)
{
    if (_actionManager != actionManager)
    {
        if (actionManager)
            actionManager->retain();
        if (_actionManager)
            _actionManager->release();
        _actionManager = actionManager;
    }
}

void Director::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (_eventDispatcher != dispatcher)
    {
        if (dispatcher)
            dispatcher->retain();
        if (_eventDispatcher)
            _eventDispatcher->release();
        _eventDispatcher = dispatcher;
    }
}

void Director::setNotificationNode(Node* node)
{
    // The old node leaves the running state through exit and cleanup before it is released.
    // Passing the current node again runs it through exit, cleanup and enter once more, with its
    // reference count unchanged.
    if (_notificationNode)
    {
        _notificationNode->onExitTransitionDidStart();
        _notificationNode->onExit();
        _notificationNode->cleanup();
    }
    if (node)
        node->retain();
    if (_notificationNode)
        _notificationNode->release();
    _notificationNode = node;
    if (node)
    {
        node->onEnter();
        node->onEnterTransitionDidFinish();
    }
}

void Director::setSkeletonThreadDrawEnabled(bool enabled)
{
    const bool wasEnabled = _skeletonThreadDrawEnabled;
    _skeletonThreadDrawEnabled = enabled;
    // Only a change from enabled to disabled dispatches the event; repeated calls with false stay
    // silent.
    if (wasEnabled && !enabled && _eventDispatcher)
        _eventDispatcher->dispatchEvent(_eventSkeletonThreadDisabled);
}

void Director::initTextureCache() { _textureCache = new (std::nothrow) TextureCache(); }

void Director::destroyTextureCache()
{
    // reset() tears the cache down here, and restartDirector() builds a new one with
    // initTextureCache().
    if (_textureCache)
    {
        _textureCache->waitForQuit();
        _textureCache->release();
        _textureCache = nullptr;
    }
}

// ---------------------------------------------------------------------------
// GL view, window and projection

void Director::setOpenGLView(GLView* openGLView)
{
    // A null view, or the view already held, is ignored, so GPU information is gathered once per
    // new view.
    if (!openGLView || openGLView == _openGLView)
        return;

    Configuration* conf = Configuration::getInstance();
    conf->gatherGPUInfo();
    log("%s\n", conf->getInfo().c_str());

    openGLView->retain();
    if (_openGLView)
        _openGLView->release();
    _openGLView = openGLView;
    // What follows sets GL state up in the view's own context.
    _openGLView->makeContextCurrent();

    // The size comes in points from the design resolution, and the stats labels are marked
    // outdated for the new size.
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    _statsLabelsOutdated = true;

    // Must follow the size assignment, because setProjection() refuses a zero size.
    setGLDefaultValues();

    if (_renderer)
        _renderer->initGLView();
    if (_eventDispatcher)
        _eventDispatcher->setEnabled(true);
}

void Director::setGLDefaultValues()
{
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(_projection);
}

void Director::setAlphaBlending(bool on)
{
    // One and one-minus-source-alpha is the blend for colors that are already multiplied by their
    // alpha.
    if (on)
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        GL::blendFunc(GL_ONE, GL_ZERO);
}

void Director::setDepthTest(bool on)
{
    if (_renderer)
        _renderer->setDepthTest(on);
}

void Director::setViewport()
{
    if (_openGLView)
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
}

void Director::setClearColor(const Color4F& clearColor)
{
    if (_renderer)
        _renderer->setClearColor(clearColor);
}

Color4F Director::getClearColor() const { return _renderer ? _renderer->getClearColor() : Color4F(); }

void Director::setProjection(Projection projection)
{
    const Size size = _winSizeInPoints;
    // A zero size returns before anything changes: no viewport, no matrices, no stored projection
    // and no event.
    TS_RETURN_VOID_IF(size.width == 0.0f || size.height == 0.0f,
                      "tessera: warning, Director::setProjection() failed because size is 0");

    if (_openGLView)
        _openGLView->setViewPortInPoints(0, 0, size.width, size.height);

    switch (projection)
    {
    case Projection::_2D:
    {
        Mat4 orthoMatrix;
        // Maps x from 0 to width and y from 0 to height straight onto the window, with depth
        // running from -1024 to 1024.
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthoMatrix);
        loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::_3D:
    {
        const float zeye = getZEye();
        Mat4 matrixPerspective, matrixLookup;
        // A 960x640 window gives a zeye of about 554.3: the eye sits at (480, 320, 554.3) looking
        // at (480, 320, 0), the far plane lies at about 874.3, and at z = 0 the 60-degree view
        // spans exactly the 640 points of height.
        Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &matrixPerspective);
        const Vec3 eye(size.width / 2, size.height / 2, zeye), center(size.width / 2, size.height / 2, 0.0f),
            up(0.0f, 1.0f, 0.0f);
        Mat4::createLookAt(eye, center, up, &matrixLookup);
        // The projection stack here is stack 0 (see stackFor()), and each projection change resets
        // the modelview to identity.
        loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, matrixPerspective * matrixLookup);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::CUSTOM:
        // Listeners of the projection event load their own matrices.
        break;
    // An unknown value is still stored and announced below.
    default:
        log("tessera: Director: unrecognized projection");
        break;
    }

    _projection = projection;
    if (_eventDispatcher)
        _eventDispatcher->dispatchEvent(_eventProjectionChanged);
}

void Director::setContentScaleFactor(float scaleFactor)
{
    // An equal factor changes nothing; a new factor marks the stats labels outdated.
    if (scaleFactor != _contentScaleFactor)
    {
        _contentScaleFactor = scaleFactor;
        _statsLabelsOutdated = true;
    }
}

Size Director::getWinSizeInPixels() const
{
    // 480x320 points at a factor of 2 give 960x640 pixels.
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const { return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO; }

Vec2 Director::getVisibleOrigin() const { return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO; }

Rect Director::getSafeAreaRect() const { return _openGLView ? _openGLView->getSafeAreaRect() : Rect::ZERO; }

float Director::getZEye() const { return _winSizeInPoints.height / kEyeDistanceFactor; }

Vec2 Director::convertToGL(const Vec2& uiPoint)
{
    // Both conversions need the view's design size; without a view (or with
    // a view of no size) there is no mapping and the point comes back as is.
    if (!_openGLView)
        return uiPoint;
    const Size& size = _openGLView->getDesignResolutionSize();
    if (size.width == 0.0f || size.height == 0.0f)
        return uiPoint;

    Mat4 transform;
    GLToClipTransform(&transform);
    const Mat4 transformInv = transform.getInversed();

    // Uses m[14] / m[15] as the clip depth, which for the origin (0, 0, 0, 1) is its z over w; the
    // screen point is unprojected at that one depth.
    const float zClip = transform.m[14] / transform.m[15];
    // UI y grows downward, so it is flipped: on a 960x640 design size, UI (480, 0) becomes clip
    // (0, 1), the top middle.
    const Vec4 clipCoord(2.0f * uiPoint.x / size.width - 1.0f, 1.0f - 2.0f * uiPoint.y / size.height, zClip, 1);
    Vec4 glCoord;
    transformInv.transformVector(clipCoord, &glCoord);
    // Perspective divide back to GL coordinates.
    const float factor = 1.0f / glCoord.w;
    return Vec2(glCoord.x * factor, glCoord.y * factor);
}

Vec2 Director::convertToUI(const Vec2& glPoint)
{
    if (!_openGLView)
        return glPoint;
    Mat4 transform;
    GLToClipTransform(&transform);

    Vec4 clipCoord;
    const Vec4 glCoord(glPoint.x, glPoint.y, 0.0f, 1.0f);
    transform.transformVector(glCoord, &clipCoord);
    // A point on the eye plane (w = 0) has no place on the screen.
    if (clipCoord.w == 0.0f)
        return glPoint;
    const float factor = 1.0f / clipCoord.w;
    clipCoord.x *= factor;
    clipCoord.y *= factor;
    clipCoord.z *= factor;

    const Size& size = _openGLView->getDesignResolutionSize();
    // Inverse of the mapping in convertToGL(): clip (0, 1) on a 960x640 design size gives UI (480,
    // 0).
    return Vec2(size.width * (clipCoord.x * 0.5f + 0.5f), size.height * (-clipCoord.y * 0.5f + 0.5f));
}

// ---------------------------------------------------------------------------
// Scenes

void Director::runWithScene(Scene* scene)
{
    if (!scene)
        return;
    // pushScene() only records the next scene; the switch happens when setNextScene() runs, and
    // startAnimation() starts the frames that lead there.
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene)
{
    if (!scene)
        return;
    // False because the scene below stays on the stack: when setNextScene() leaves it, the scene
    // is exited but not cleaned up, so it can be shown again after popScene().
    _sendCleanupToScene = false;
    scene->retain();
    _sceneStack.push_back(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene)
{
    if (!scene)
        return;
    if (!_runningScene)
    {
        runWithScene(scene);
        return;
    }
    // Asking again for the scene that is already pending does nothing.
    if (scene == _nextScene)
        return;
    if (_nextScene)
    {
        // A pending scene that never became the running one is dropped: it is exited if running,
        // cleaned up, and its stack slot is taken below.
        if (_nextScene->isRunning())
            _nextScene->onExit();
        _nextScene->cleanup();
        _nextScene = nullptr;
    }

    // The running scene is cleaned up when left, since its stack slot is taken below.
    _sendCleanupToScene = true;
    scene->retain();
    if (!_sceneStack.empty())
    {
        // The top's reference is released and the new scene takes its slot, so the stack depth
        // stays the same.
        _sceneStack.back()->release();
        _sceneStack.back() = scene;
    }
    else
    {
        _sceneStack.push_back(scene);
    }
    _nextScene = scene;
    setDirtyDraw();
}

void Director::popScene()
{
    // Popping an empty stack is a caller error; it is ignored here.
    if (_sceneStack.empty())
        return;
    _sceneStack.back()->release();
    _sceneStack.pop_back();
    if (_sceneStack.empty())
    {
        // Popping the last scene ends the Director.
        end();
    }
    else
    {
        // The popped scene is released from the stack, but _runningScene still holds it until
        // setNextScene() exits, cleans up and releases it.
        _sendCleanupToScene = true;
        _nextScene = _sceneStack.back();
    }
}

void Director::popToSceneStackLevel(int level)
{
    // Level is the number of scenes kept. With 3 stacked, level 1 pops two and keeps the bottom,
    // level 0 empties the stack, and level 3 or more does nothing.
    if (level < 0 || static_cast<int>(_sceneStack.size()) <= level)
        return;

    while (static_cast<int>(_sceneStack.size()) > level)
    {
        Scene* current = _sceneStack.back();
        // Each popped scene is exited if running and cleaned up before its stack reference is
        // released.
        if (current->isRunning())
            current->onExit();
        current->cleanup();
        _sceneStack.pop_back();
        current->release();
    }

    _nextScene = _sceneStack.empty() ? nullptr : _sceneStack.back();

    // The next drawn frame enters the new top from scratch.
    if (_runningScene)
    {
        _runningScene->release();
        _runningScene = nullptr;
    }
}

void Director::setNextScene()
{
    if (_eventDispatcher)
        _eventDispatcher->dispatchEvent(_eventBeforeSetNextScene);

    // Both are decided before the swap: runningIsTransition describes the outgoing scene and
    // decides the enter step below.
    const bool runningIsTransition = dynamic_cast<TransitionScene*>(_runningScene) != nullptr;
    const bool newIsTransition = dynamic_cast<TransitionScene*>(_nextScene) != nullptr;

    // A transition enters and leaves the scenes it wraps itself.
    if (!newIsTransition && _runningScene)
    {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene)
            _runningScene->cleanup();
    }

    // The Director holds its own reference to the running scene, in addition to the stack's.
    if (_runningScene)
        _runningScene->release();
    _runningScene = _nextScene;
    if (_runningScene)
        _runningScene->retain();
    _nextScene = nullptr;

    // When the outgoing scene is a transition, the incoming scene is not entered here.
    if (!runningIsTransition && _runningScene)
    {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }

    if (_eventDispatcher)
        _eventDispatcher->dispatchEvent(_eventAfterSetNextScene);
}

// ---------------------------------------------------------------------------
// Matrix stacks

namespace {

// Maps a stack type to its vector. Projection means stack 0 only; the other projection stacks are
// reached through the methods that take an index. Returns null when there are no projection stacks
// or the type is unknown, which every caller here treats as nothing to do.
std::vector<Mat4>* stackFor(std::vector<Mat4>& modelView, std::vector<std::vector<Mat4>>& projection,
                            std::vector<Mat4>& texture, MATRIX_STACK_TYPE type)
{
    switch (type)
    {
    case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW:
        return &modelView;
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return projection.empty() ? nullptr : &projection[0];
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return &texture;
    }
    return nullptr;
}

} // namespace

void Director::initMatrixStack()
{
    // Each stack starts with one identity entry. popMatrix() and setMatrixStack() keep every stack
    // non-empty, since every read takes back().
    _modelViewStack.assign(1, Mat4::IDENTITY);
    _lentModelView = {nullptr, 0};
    // One projection stack; initProjectionMatrixStack() can create more.
    _projectionStacks.assign(1, std::vector<Mat4>(1, Mat4::IDENTITY));
    _textureStack.assign(1, Mat4::IDENTITY);
}

void Director::resetMatrixStack() { initMatrixStack(); }

void Director::initProjectionMatrixStack(size_t stackCount)
{
    // Scripts pass the count: at least the one stack frames draw with, and no
    // more than a view can use.
    TS_RETURN_VOID_IF(stackCount == 0 || stackCount > kMaxProjectionStacks,
                      "tessera: Director: %zu projection stacks refused (1 to %zu)", stackCount, kMaxProjectionStacks);
    // Replaces all the stacks, so any matrices loaded before are lost: a count of 2 gives two
    // stacks of one identity entry each.
    _projectionStacks.assign(stackCount, std::vector<Mat4>(1, Mat4::IDENTITY));
}

void Director::pushMatrix(MATRIX_STACK_TYPE type)
{
    // Every modelview change calls settleLentModelView() first. Reads instead count a lent matrix,
    // when lentIsTop() holds, as one entry above _modelViewStack.
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW)
        settleLentModelView();
    if (auto* stack = stackFor(_modelViewStack, _projectionStacks, _textureStack, type))
    {
        // Copied out first, because push_back may reallocate and would invalidate a reference to
        // back().
        const Mat4 top = stack->back();
        stack->push_back(top);
    }
}

void Director::pushMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW)
        settleLentModelView();
    if (auto* stack = stackFor(_modelViewStack, _projectionStacks, _textureStack, type))
        stack->push_back(mat);
}

std::vector<Mat4> Director::getMatrixStack(MATRIX_STACK_TYPE type) const
{
    // stackFor() takes non-const references; the stack is only read here.
    auto* self = const_cast<Director*>(this);
    const auto* stack = stackFor(self->_modelViewStack, self->_projectionStacks, self->_textureStack, type);
    if (!stack)
        return std::vector<Mat4>();
    std::vector<Mat4> entries = *stack;
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW && lentIsTop())
        entries.push_back(*_lentModelView.matrix);
    return entries;
}

void Director::setMatrixStack(MATRIX_STACK_TYPE type, const std::vector<Mat4>& entries)
{
    auto* stack = stackFor(_modelViewStack, _projectionStacks, _textureStack, type);
    // An empty list is ignored, which keeps the stack non-empty; for projection, only stack 0 is
    // replaced.
    if (stack && !entries.empty())
        *stack = entries;
}

size_t Director::getMatrixStackDepth(MATRIX_STACK_TYPE type) const
{
    auto* self = const_cast<Director*>(this);
    const auto* stack = stackFor(self->_modelViewStack, self->_projectionStacks, self->_textureStack, type);
    if (!stack)
        return 0;
    return stack->size() + (type == MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW && lentIsTop() ? 1 : 0);
}

void Director::popMatrix(MATRIX_STACK_TYPE type)
{
    // The bottom entry stays: every draw reads the top. A lent matrix is
    // taken back by its node alone.
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW && lentIsTop())
        return;
    auto* stack = stackFor(_modelViewStack, _projectionStacks, _textureStack, type);
    if (stack && stack->size() > 1)
        stack->pop_back();
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type)
{
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW)
        settleLentModelView();
    if (auto* stack = stackFor(_modelViewStack, _projectionStacks, _textureStack, type))
        stack->back() = Mat4::IDENTITY;
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW)
        settleLentModelView();
    if (auto* stack = stackFor(_modelViewStack, _projectionStacks, _textureStack, type))
        stack->back() = mat;
}

void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (type == MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW)
        settleLentModelView();
    if (auto* stack = stackFor(_modelViewStack, _projectionStacks, _textureStack, type))
        stack->back() *= mat;
}

const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) const
{
    switch (type)
    {
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        // Projection reads stack 0; every other value, modelview included, reads the modelview top
        // or the lent matrix.
        return _projectionStacks[0].back();
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return _textureStack.back();
    default:
        return lentIsTop() ? *_lentModelView.matrix : _modelViewStack.back();
    }
}

// Indexes come from scripts too: one past the stacks does nothing.
void Director::pushProjectionMatrix(size_t index)
{
    if (index >= _projectionStacks.size())
        return;
    // Copied out first, for the same reason as in pushMatrix().
    const Mat4 top = _projectionStacks[index].back();
    _projectionStacks[index].push_back(top);
}

void Director::popProjectionMatrix(size_t index)
{
    if (index < _projectionStacks.size() && _projectionStacks[index].size() > 1)
        _projectionStacks[index].pop_back();
}

void Director::loadProjectionIdentityMatrix(size_t index)
{
    if (index < _projectionStacks.size())
        _projectionStacks[index].back() = Mat4::IDENTITY;
}

void Director::loadProjectionMatrix(const Mat4& mat, size_t index)
{
    if (index < _projectionStacks.size())
        _projectionStacks[index].back() = mat;
}

void Director::multiplyProjectionMatrix(const Mat4& mat, size_t index)
{
    if (index < _projectionStacks.size())
        _projectionStacks[index].back() *= mat;
}

const Mat4& Director::getProjectionMatrix(size_t index) const
{
    // An out-of-range index yields the shared identity instead of a stack entry.
    return index < _projectionStacks.size() ? _projectionStacks[index].back() : Mat4::IDENTITY;
}

// Projection stack 0 times the modelview top, including the lent matrix when it is the top; a null
// output does nothing.
void GLToClipTransform(Mat4* transformOut)
{
    if (!transformOut)
        return;
    Director* director = Director::getInstance();
    *transformOut = director->getProjectionMatrix(0) * director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// ---------------------------------------------------------------------------
// Teardown

void Director::releaseStatsLabels()
{
    // Each label is released and nulled, so a second call, as when reset() runs before the
    // destructor, releases nothing again.
    for (LabelAtlas** label :
         {&_fpsLabel, &_glCallsLabel, &_glVertsLabel, &_texturesLabel, &_nodesLabel, &_allocsLabel, &_luaLabel})
    {
        if (*label)
            (*label)->release();
        *label = nullptr;
    }
}

void Director::reset()
{
    if (_runningScene)
    {
        // The running scene gets exit and cleanup before its release; the scenes still on the
        // stack below are only released.
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;

    // Dispatched before all listeners are removed, so they still hear the reset.
    if (_eventDispatcher)
        _eventDispatcher->dispatchEvent(_eventResetDirector);

    // The action manager loses its entry too; a restart schedules it again.
    if (_scheduler)
        _scheduler->unscheduleAll();

    if (_eventDispatcher)
        _eventDispatcher->removeAllEventListeners();

    if (_notificationNode)
    {
        _notificationNode->onExit();
        _notificationNode->cleanup();
        _notificationNode->release();
    }
    _notificationNode = nullptr;

    while (!_sceneStack.empty())
    {
        Scene* scene = _sceneStack.back();
        _sceneStack.pop_back();
        scene->release();
    }

    stopAnimation();

    releaseStatsLabels();
    // A restarted game counts its frames and takes screen captures afresh; the
    // pending capture's listener went with the others above.
    _idleRefreshFrames = 0;
    _stats = StatsCounters();
    _secondsPerFrame = 1.0f;
    _screenCaptureStarted = false;
    utils::s_captureScreenListener = nullptr;

    FontFNT::purgeCachedData();
    FontAtlasCache::purgeCachedData();
    FontFreeType::shutdownFreeType();

    DrawPrimitives::free();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();

    FileUtils::destroyInstance();
    AsyncTaskPool::destroyInstance();

    delete QWThreadPool::instance;
    QWThreadPool::instance = nullptr;

    UserDefault::destroyInstance();
    GL::invalidateStateCache();
    RenderState::finalize();

    // The texture cache goes last, after the caches and GL state above.
    destroyTextureCache();
}

bool Director::startScreenCapture()
{
    // Only the first call returns true; reset() clears the flag.
    if (_screenCaptureStarted)
        return false;
    _screenCaptureStarted = true;
    return true;
}

void Director::purgeFontFreeType() { FontFreeType::shutdownFreeType(); }

void Director::purgeDirector()
{
    // reset() runs first, so scenes, listeners and caches are gone before the view ends.
    reset();
    if (_openGLView)
    {
        _openGLView->end();
        _openGLView = nullptr;
    }
    // The destructor ends the process.
    release();
}

void Director::restartDirector()
{
    reset();

    // Rebuilds what reset() tore down: the render state, a texture cache, and the action manager's
    // update, which the unscheduleAll() in reset() removed.
    RenderState::initialize();
    initTextureCache();
    if (_scheduler && _actionManager)
        _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);

    // Clears the current autorelease pool before frames start again.
    PoolManager::getInstance()->getCurrentPool()->clear();

    // The scene stack is empty at this point; a new scene arrives only through runWithScene(),
    // pushScene() or replaceScene().
    startAnimation();

    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
    {
        // Script engines hear of the restart after the frames have been restarted.
        ScriptEvent scriptEvent(ScriptEventType::RESTART_GAME, nullptr);
        engine->sendEvent(&scriptEvent);
    }
}

} // namespace tessera
