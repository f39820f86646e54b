#pragma once

#include <chrono>
#include <thread>
#include <vector>

#include "core/Ref.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"

namespace tessera {

class ActionManager;
class EventDispatcher;
class GLView;
class Renderer;
class Scene;
class Scheduler;

enum class MATRIX_STACK_TYPE
{
    MATRIX_STACK_MODELVIEW,
    MATRIX_STACK_PROJECTION,
    MATRIX_STACK_TEXTURE,
};

// The singleton that runs the frames and owns the scheduler, the event
// dispatcher and the scene stack.
// This is the part the scheduler and the event system stand on: services,
// frame-change marking, the scene stack and view-to-GL conversion. The frame
// loop, projections, the GL view and teardown are still to come.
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

    static Director* getInstance();

    Director();
    ~Director() override;
    bool init();

    Scheduler* getScheduler() const { return _scheduler; }
    void setScheduler(Scheduler* scheduler);
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    Renderer* getRenderer() const { return _renderer; }
    GLView* getOpenGLView() { return _openGLView; }
    // Attaches the view (retained); the window size becomes its design size
    // and the event dispatcher is enabled.
    void setOpenGLView(GLView* openGLView);

    // One main-loop pass with the time the display link measured.
    void mainLoop(float dt);

    // Scenes.
    Scene* getRunningScene() { return _runningScene; }
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene);
    void popToSceneStackLevel(int level);
    void setNextScene();
    bool isSendCleanupToScene() { return _sendCleanupToScene; }

    // Animation state (the display link itself is not driven yet).
    void startAnimation();
    void stopAnimation() { _invalid = true; }
    bool isValid() const { return !_invalid; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }

    // Idle skipping: every visible change marks the frame.
    void setDirtyDraw()
    {
        ++_dirtyDraw;
        _idleFrames = 0;
    }
    void setDirtyDrawEnable(bool enable) { _dirtyDrawEnabled = enable; }
    bool isInDrawSkipping() const { return _dirtyDrawEnabled && _idleFrames > 3; }

    // Window and coordinates.
    const Size& getWinSize() const { return _winSizeInPoints; }
    // Pixels per point.
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor) { _contentScaleFactor = scaleFactor; }

    // Statistics display; the texture cache also logs its answers while it is on.
    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    // The view's answers; zero without a view.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Vec2 convertToGL(const Vec2& point);

    // Matrix stacks.
    void initMatrixStack();
    void resetMatrixStack();
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const;
    const Mat4& getProjectionMatrix(size_t index) const;

    // Change counter of the current frame and count of idle frames; nodes may
    // mark the frame inline instead of calling setDirtyDraw.
    int _dirtyDraw = 1;
    int _idleFrames = 0;

protected:
    friend class GLView;
    // Textures are stamped with _lastUpdate when retained; the cache measures idle time from it.
    friend class Texture2D;
    friend class TextureCache;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    GLView* _openGLView = nullptr;
    Renderer* _renderer = nullptr;

    std::vector<Mat4> _modelViewStack;
    std::vector<std::vector<Mat4>> _projectionStacks;
    std::vector<Mat4> _textureStack;

    bool _nextDeltaTimeZero = false;
    std::chrono::steady_clock::time_point _lastUpdate;
    std::thread::id _mainThreadId;
    bool _invalid = false;
    bool _dirtyDrawEnabled = true;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    std::vector<Scene*> _sceneStack;

    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
    bool _displayStats = false;
};

// Top of the first projection stack times the top of the model-view stack.
void GLToClipTransform(Mat4* transformOut);

} // namespace tessera
