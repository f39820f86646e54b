#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/Color.h"
#include "core/Ref.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"

namespace tessera {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

enum class MATRIX_STACK_TYPE
{
    MATRIX_STACK_MODELVIEW,
    MATRIX_STACK_PROJECTION,
    MATRIX_STACK_TEXTURE,
};

// The singleton that runs the frames: each display-link tick advances the
// scheduler, lets the view poll input, switches to a pending scene, has the
// running scene queue its draws, renders and presents them and clears the
// autorelease pool. It owns the scheduler, the action manager, the event
// dispatcher, the renderer, the texture cache and the console, the scene
// stack and the matrix stacks nodes are drawn with. Destroying it ends the
// process. Main thread only.
class Director : public Ref
{
public:
    static const char* EVENT_BEFORE_SET_NEXT_SCENE;
    static const char* EVENT_AFTER_SET_NEXT_SCENE;
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_BEFORE_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_BEFORE_UPDATE;
    static const char* EVENT_AFTER_UPDATE;
    static const char* EVENT_RESET;
    static const char* EVENT_SKELETON_THREAD_DISABLED;

    enum class Projection
    {
        _2D,
        _3D,
        CUSTOM,
        DEFAULT = _3D,
    };

    // Created and initialised on first use; the pointer is stored before
    // init runs, so code called from init may already ask for it.
    static Director* getInstance();

    Director();
    // Releases what it holds and ends the process with exit(0).
    ~Director() override;
    bool init();
    // The settings read from the Configuration: frame rate, statistics,
    // pixel format, and the skeleton interval.
    void setDefaultValues();

    // Services.
    Scheduler* getScheduler() const { return _scheduler; }
    void setScheduler(Scheduler* scheduler);
    ActionManager* getActionManager() const { return _actionManager; }
    void setActionManager(ActionManager* actionManager);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    Renderer* getRenderer() const { return _renderer; }
    Console* getConsole() const { return _console; }
    TextureCache* getTextureCache() const { return _textureCache; }

    // GL view and window.
    GLView* getOpenGLView() { return _openGLView; }
    // Attaches the view (retained): GPU facts are gathered, the window size
    // becomes its design size, GL defaults and the projection are applied and
    // the event dispatcher is enabled.
    void setOpenGLView(GLView* openGLView);
    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    void setViewport();
    void setClearColor(const Color4F& clearColor);
    Color4F getClearColor() const;
    Projection getProjection() const { return _projection; }
    void setProjection(Projection projection);
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);
    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Rect getSafeAreaRect() const;
    float getZEye() const;
    // View points (origin top left) to GL points and back; both need a view.
    Vec2 convertToGL(const Vec2& point);
    Vec2 convertToUI(const Vec2& point);

    // Frame loop.
    // The display link's form: the caller's time is used from now on.
    void mainLoop(float dt);
    void mainLoop();
    void drawScene();
    void startAnimation();
    void stopAnimation() { _invalid = true; }
    void setAnimationInterval(float interval);
    float getAnimationInterval() const { return _animationInterval; }
    // Runs the game at 4 Hz without advancing the scheduler; scripts get
    // "onPausedUpdate" each frame instead.
    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    bool isValid() const { return !_invalid; }
    float getDeltaTime() const { return _deltaTime; }
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    // Steady-clock time of the previous delta measurement.
    std::chrono::steady_clock::time_point getLastUpdate() const { return _lastUpdate; }

    // Idle skipping: every visible change marks the frame; a frame with no
    // mark counts as idle, and from the fourth idle frame on most frames are
    // skipped (the scheduler still runs).
    void setDirtyDraw()
    {
        ++_dirtyDraw;
        _idleFrames = 0;
    }
    void setDirtyDrawEnable(bool enable) { _dirtyDrawEnabled = enable; }
    bool isDirtyDrawEnabled() const { return _dirtyDrawEnabled; }
    bool isInDrawSkipping() const { return _dirtyDrawEnabled && _idleFrames > 3; }

    // Flags other modules read.
    void setSkeletonThreadDrawEnabled(bool enabled);
    bool isSkeletonThreadDrawEnabled() const { return _skeletonThreadDrawEnabled; }
    void setSkeletonInterval(float interval) { _skeletonInterval = interval; }
    // The stored interval minus the single-precision epsilon (2^-23), which
    // skeleton animations read as their update interval.
    float getSkeletonInterval() const { return _skeletonInterval - 1.1920929e-7f; }
    void setFontAutoScaleDownEnabled(bool enabled) { _fontAutoScaleDownEnabled = enabled; }
    bool isFontAutoScaleDownEnabled() const { return _fontAutoScaleDownEnabled; }
    void setHierarchyDebugDraw(bool enabled) { _hierarchyDebugDraw = enabled; }
    bool isHierarchyDebugDraw() const { return _hierarchyDebugDraw; }
    // Forgets the view without releasing it: later frames neither poll, draw
    // the scene nor present.
    void onCrashDump() { _openGLView = nullptr; }
    void setLogColor(int /*color*/) {}

    // One screen capture at a time (utils::onCaptureScreen): false while one is
    // being read back or saved, else it counts as started until finished.
    bool startScreenCapture();
    void finishScreenCapture() { _screenCaptureStarted = false; }

    // Statistics and memory.
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    bool isDisplayStats() const { return _displayStats; }
    std::string getStats();
    void purgeCachedData();
    void notifyLuaMemoryWarning();

    // Scenes.
    Scene* getRunningScene() { return _runningScene; }
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene);
    void popScene();
    void popToRootScene() { popToSceneStackLevel(1); }
    void popToSceneStackLevel(int level);
    void setNextScene();
    bool isSendCleanupToScene() { return _sendCleanupToScene; }
    // Scenes on the stack, the running one last.
    size_t getSceneStackSize() const { return _sceneStack.size(); }
    Node* getNotificationNode() const { return _notificationNode; }
    void setNotificationNode(Node* node);

    // Matrix stacks. A type outside the three makes push, pop, load and
    // multiply do nothing and getMatrix answer from the model-view stack.
    void pushMatrix(MATRIX_STACK_TYPE type);
    void pushMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const;
    void resetMatrixStack();
    void initMatrixStack();
    // The entries of a stack, bottom first, and putting such a list back (an
    // empty list or a type outside the three changes nothing): for code that
    // lets scripts work on the stacks and must leave them as it found them.
    std::vector<Mat4> getMatrixStack(MATRIX_STACK_TYPE type) const;
    void setMatrixStack(MATRIX_STACK_TYPE type, const std::vector<Mat4>& entries);
    size_t getMatrixStackDepth(MATRIX_STACK_TYPE type) const;
    // A visiting node's model-view matrix is the top of the model-view stack
    // for the length of its visit without being copied there: it is lent,
    // and copied onto the stack only when something pushes onto or changes
    // that top. lendModelView returns what endModelView puts back.
    struct LentMatrix
    {
        const Mat4* matrix;
        size_t depth;
    };
    LentMatrix lendModelView(const Mat4& matrix)
    {
        const LentMatrix previous = _lentModelView;
        _lentModelView = {&matrix, _modelViewStack.size()};
        return previous;
    }
    void endModelView(const LentMatrix& previous)
    {
        // What was pushed over the lent matrix goes with it, as a pop would take it.
        if (_lentModelView.matrix && _modelViewStack.size() > _lentModelView.depth)
            _modelViewStack.resize(_lentModelView.depth);
        _lentModelView = previous;
    }
    // Projection stack `index` (one per view); an index past the stacks does
    // nothing (the getter answers the identity). No stack is ever popped empty.
    void pushProjectionMatrix(size_t index);
    void popProjectionMatrix(size_t index);
    void loadProjectionIdentityMatrix(size_t index);
    void loadProjectionMatrix(const Mat4& mat, size_t index);
    void multiplyProjectionMatrix(const Mat4& mat, size_t index);
    const Mat4& getProjectionMatrix(size_t index) const;
    size_t getProjectionMatrixStackSize() const { return _projectionStacks.size(); }
    // From 1 to kMaxProjectionStacks stacks; other counts are refused.
    void initProjectionMatrixStack(size_t stackCount);
    static constexpr size_t kMaxProjectionStacks = 16;

    // Teardown: end and restart are carried out by the next main-loop pass.
    void end() { _purgeInNextLoop = true; }
    // The status the process ends with when the Director is destroyed (0 unless set).
    void setExitStatus(int status) { _exitStatus = status; }
    void restart() { _restartInNextLoop = true; }
    void reset();
    // Reset, end the view and destroy the Director (which ends the process).
    void purgeDirector();
    // Reset and start again with the scheduler, texture cache and animation.
    void restartDirector();
    // Stops the texture loaders and releases the cache.
    void destroyTextureCache();
    void purgeFontFreeType();

    // Change counter of the current frame and count of idle frames; nodes may
    // mark the frame inline instead of calling setDirtyDraw.
    int _dirtyDraw = 1;
    int _idleFrames = 0;

protected:
    friend class GLView;
    // Textures are stamped with _lastUpdate when retained; the cache measures idle time from it.
    friend class Texture2D;
    friend class TextureCache;

    void calculateDeltaTime();
    void calculateMPF();
    void showStats();
    void createStatsLabel();
    void initTextureCache();
    // Rebuilds the display link for a new interval when the animation runs.
    void restartAnimationIfValid();
    void releaseStatsLabels();

    bool _purgeInNextLoop = false;
    int _exitStatus = 0;
    bool _restartInNextLoop = false;

    // Copies the lent matrix onto the stack when it is the top: before a change.
    bool lentIsTop() const { return _lentModelView.matrix && _modelViewStack.size() == _lentModelView.depth; }
    void settleLentModelView()
    {
        if (lentIsTop())
            _modelViewStack.push_back(*_lentModelView.matrix);
    }

    std::vector<Mat4> _modelViewStack;
    LentMatrix _lentModelView = {nullptr, 0};
    std::vector<std::vector<Mat4>> _projectionStacks;
    std::vector<Mat4> _textureStack;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventBeforeDraw = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventBeforeUpdate = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    EventCustom* _eventResetDirector = nullptr;
    EventCustom* _eventBeforeSetNextScene = nullptr;
    EventCustom* _eventAfterSetNextScene = nullptr;
    EventCustom* _eventSkeletonThreadDisabled = nullptr;

    float _deltaTime = 0.0f;
    bool _deltaTimePassedByCaller = false;

    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;

    float _animationInterval = 0.0f;
    float _targetFrameRate = 0.0f;
    float _oldAnimationInterval = 0.0f;
    float _skeletonInterval = 0.0f;

    bool _displayStats = false;
    float _frameRate = 0.0f;
    LabelAtlas* _fpsLabel = nullptr;
    LabelAtlas* _glCallsLabel = nullptr;
    LabelAtlas* _glVertsLabel = nullptr;
    LabelAtlas* _texturesLabel = nullptr;
    LabelAtlas* _nodesLabel = nullptr;
    LabelAtlas* _allocsLabel = nullptr;
    LabelAtlas* _luaLabel = nullptr;

    bool _paused = false;
    unsigned int _totalFrames = 0;
    float _secondsPerFrame = 1.0f;
    // Skipped idle frames since the last forced refresh.
    unsigned int _idleRefreshFrames = 0;

    // What the statistics carry from frame to frame.
    struct StatsCounters
    {
        // Frames, their time and the skipped ones since the rate label was set.
        int frames = 0;
        float accumDt = 0.0f;
        int skipFrames = 0;
        // The figures the labels show.
        unsigned long prevCalls = 0;
        unsigned long prevVerts = 0;
        float prevSecondsPerFrame = 0.0f;
    };
    StatsCounters _stats;
    bool _screenCaptureStarted = false;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    std::vector<Scene*> _sceneStack;

    std::chrono::steady_clock::time_point _lastUpdate;
    bool _nextDeltaTimeZero = false;
    Projection _projection = Projection::DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
    Node* _notificationNode = nullptr;
    Renderer* _renderer = nullptr;
    Console* _console = nullptr;
    bool _statsLabelsOutdated = true;
    std::thread::id _mainThreadId;
    bool _invalid = false;
    bool _fontAutoScaleDownEnabled = false;
    bool _hierarchyDebugDraw = false;
    bool _dirtyDrawEnabled = true;
    bool _skeletonThreadDrawEnabled = false;
};

// Top of the first projection stack times the top of the model-view stack.
void GLToClipTransform(Mat4* transformOut);

} // namespace tessera
