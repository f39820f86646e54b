#include "core/Director.h"

#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/math/Vec4.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"

namespace tessera {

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
Director* s_SharedDirector = nullptr;
}

Director* Director::getInstance()
{
    if (!s_SharedDirector)
    {
        // Stored before init, so code run by init may already ask for it.
        s_SharedDirector = new Director();
        s_SharedDirector->init();
    }
    return s_SharedDirector;
}

Director::Director() = default;

Director::~Director()
{
    for (auto* scene : _sceneStack)
        scene->release();
    if (_runningScene)
        _runningScene->release();
    if (_scheduler)
        _scheduler->release();
    if (_eventDispatcher)
        _eventDispatcher->release();
    if (_openGLView)
        _openGLView->release();
    delete _renderer;
    if (s_SharedDirector == this)
        s_SharedDirector = nullptr;
}

void Director::setOpenGLView(GLView* openGLView)
{
    if (!openGLView || openGLView == _openGLView)
        return;
    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();
    log("%s\n", configuration->getInfo().c_str());
    openGLView->retain();
    if (_openGLView)
        _openGLView->release();
    _openGLView = openGLView;
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    _renderer->initGLView();
    if (_eventDispatcher)
        _eventDispatcher->setEnabled(true);
}

// Until the frame loop is complete a pass advances the scheduler and empties
// the autorelease pool.
void Director::mainLoop(float dt)
{
    if (_invalid)
        return;
    if (_scheduler)
        _scheduler->update(dt);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

bool Director::init()
{
    _sceneStack.reserve(15);
    _lastUpdate = std::chrono::steady_clock::now();
    _scheduler = new Scheduler();
    _eventDispatcher = new EventDispatcher();
    _renderer = new Renderer();
    initMatrixStack();
    return true;
}

Size Director::getVisibleSize() const { return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO; }

Vec2 Director::getVisibleOrigin() const { return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO; }

void Director::setScheduler(Scheduler* scheduler)
{
    if (_scheduler != scheduler)
    {
        if (scheduler)
            scheduler->retain();
        if (_scheduler)
            _scheduler->release();
        _scheduler = scheduler;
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

void Director::startAnimation()
{
    _lastUpdate = std::chrono::steady_clock::now();
    _invalid = false;
    _mainThreadId = std::this_thread::get_id();
    _nextDeltaTimeZero = true;
    setDirtyDraw();
}

void Director::runWithScene(Scene* scene)
{
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene)
{
    _sendCleanupToScene = false;
    scene->retain();
    _sceneStack.push_back(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene)
{
    if (!_runningScene)
    {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene)
        return;
    if (_nextScene)
    {
        if (_nextScene->isRunning())
            _nextScene->onExit();
        _nextScene->cleanup();
        _nextScene = nullptr;
    }
    _sendCleanupToScene = true;
    scene->retain();
    if (!_sceneStack.empty())
    {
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

void Director::popToSceneStackLevel(int level)
{
    if (level < 0 || static_cast<int>(_sceneStack.size()) <= level)
        return;
    while (static_cast<int>(_sceneStack.size()) > level)
    {
        Scene* current = _sceneStack.back();
        if (current->isRunning())
            current->onExit();
        current->cleanup();
        _sceneStack.pop_back();
        current->release();
    }
    _nextScene = _sceneStack.empty() ? nullptr : _sceneStack.back();
    if (_runningScene)
    {
        _runningScene->release();
        _runningScene = nullptr;
    }
}

void Director::setNextScene()
{
    if (_eventDispatcher)
        _eventDispatcher->dispatchCustomEvent(EVENT_BEFORE_SET_NEXT_SCENE, this);

    // Transition scenes do not exist yet: every switch exits and enters directly.
    if (_runningScene)
    {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene)
            _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = _nextScene;
    if (_runningScene)
        _runningScene->retain();
    _nextScene = nullptr;
    if (_runningScene)
    {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }

    if (_eventDispatcher)
        _eventDispatcher->dispatchCustomEvent(EVENT_AFTER_SET_NEXT_SCENE, this);
}

void Director::initMatrixStack()
{
    _modelViewStack.assign(1, Mat4::IDENTITY);
    _projectionStacks.assign(1, std::vector<Mat4>(1, Mat4::IDENTITY));
    _textureStack.assign(1, Mat4::IDENTITY);
}

void Director::resetMatrixStack() { initMatrixStack(); }

const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) const
{
    switch (type)
    {
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return _projectionStacks[0].back();
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return _textureStack.back();
    default:
        return _modelViewStack.back();
    }
}

const Mat4& Director::getProjectionMatrix(size_t index) const { return _projectionStacks[index].back(); }

void GLToClipTransform(Mat4* transformOut)
{
    if (!transformOut)
        return;
    Director* director = Director::getInstance();
    *transformOut = director->getProjectionMatrix(0) * director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

Vec2 Director::convertToGL(const Vec2& uiPoint)
{
    // The design-resolution size; a window of no size has no mapping.
    const Size& size = _winSizeInPoints;
    if (size.width == 0.0f || size.height == 0.0f)
        return uiPoint;

    Mat4 transform;
    GLToClipTransform(&transform);
    const Mat4 transformInv = transform.getInversed();

    const float zClip = transform.m[14] / transform.m[15];
    Vec4 clipCoord(2.0f * uiPoint.x / size.width - 1.0f, 1.0f - 2.0f * uiPoint.y / size.height, zClip, 1);
    Vec4 glCoord;
    transformInv.transformVector(clipCoord, &glCoord);
    const float factor = 1.0f / glCoord.w;
    return Vec2(glCoord.x * factor, glCoord.y * factor);
}

} // namespace tessera
