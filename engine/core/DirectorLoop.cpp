// Director: the frame loop, pausing, idle skipping, statistics and the
// memory-warning path.
#include <algorithm>
#include <cstdio>
#include <new>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/FPSImages.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/Scheduler.h"
#include "core/ScriptSupport.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "renderer/FrameBuffer.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/FontAtlasCache.h"
#include "scene/FontFNT.h"
#include "scene/LabelAtlas.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SpriteFrameCache.h"

namespace tessera {

namespace {

// Bytes in a mebibyte (2^20), the divisor that turns the allocator's byte counts into the MB
// figures shown by the labels and by getStats.
constexpr float kMegabyte = 1048576.0f;
// One frame a day at the slowest.
constexpr float kMaxAnimationInterval = 86400.0f;

// This can yield null when no script engine is registered, so every caller checks the pointer
// before calling into scripts.
ScriptEngineProtocol* scriptEngine() { return ScriptEngineManager::getInstance()->getScriptEngine(); }

} // namespace

// ---------------------------------------------------------------------------
// Main loop

void Director::mainLoop(float dt)
{
    _deltaTime = dt;
    // The dt is stored before the shared loop runs, so calculateDeltaTime keeps it instead of
    // measuring the clock; a negative dt is later clamped to 0.
    _deltaTimePassedByCaller = true;
    mainLoop();
}

void Director::mainLoop()
{
    // Purge is checked before restart, and either one takes the whole pass: no frame is drawn and
    // the autorelease pool is not cleared on that pass.
    if (_purgeInNextLoop)
    {
        _purgeInNextLoop = false;
        purgeDirector();
        return;
    }
    if (_restartInNextLoop)
    {
        _restartInNextLoop = false;
        restartDirector();
        return;
    }
    // Set by stopAnimation; the loop does nothing until startAnimation clears it.
    if (_invalid)
        return;

    drawScene();
    // Also after a skipped frame: objects made this frame go now.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Measures the frame's length into _deltaTime and stamps _lastUpdate with the same clock reading.
void Director::calculateDeltaTime()
{
    const auto now = std::chrono::steady_clock::now();
    // Set by startAnimation and resume, so the time spent stopped or paused never reaches the
    // scheduler as one large step.
    if (_nextDeltaTimeZero)
    {
        // A caller-supplied time is ignored for this frame too.
        _deltaTime = 0;
        _nextDeltaTimeZero = false;
        _lastUpdate = now;
        return;
    }
    if (!_deltaTimePassedByCaller)
    {
        // Whole microseconds to seconds: a gap of 16667 µs gives 0.016667 s.
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - _lastUpdate).count();
        _deltaTime = static_cast<float>(micros / 1000000.0);
    }
    _lastUpdate = now;
    // A negative time supplied by the caller becomes 0, so the scheduler is never stepped
    // backwards.
    _deltaTime = std::max(0.0f, _deltaTime);
}

void Director::drawScene()
{
    // Runs before polling and updates, so input handlers and scheduled callbacks in this frame all
    // see the same delta.
    calculateDeltaTime();

    if (_openGLView)
        _openGLView->pollEvents();

    // While paused the scheduler is not advanced, so actions and timers stand still; only the
    // script hook runs.
    if (_paused)
    {
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeGlobalFunction("onPausedUpdate");
    }
    else
    {
        if (_eventDispatcher)
            _eventDispatcher->dispatchEvent(_eventBeforeUpdate);
        _scheduler->update(_deltaTime);
        if (_eventDispatcher)
            _eventDispatcher->dispatchEvent(_eventAfterUpdate);
    }

    // Idle skipping: the scheduler has run; visiting, rendering and
    // presenting wait while nothing changes.
    const int dirtyDraw = _dirtyDraw;
    // _dirtyDraw is zeroed at the end of each drawn frame, so a zero here means nothing called
    // setDirtyDraw since then.
    if (dirtyDraw == 0)
        ++_idleFrames;
    // Example at 60 Hz (_targetFrameRate 60): idle frames from the fourth on raise
    // _idleRefreshFrames, and while it is at most 60 the frame ends after clean, so about once a
    // second the 61st is drawn as a forced refresh and the counters start over.
    if (_dirtyDrawEnabled && _idleFrames >= 4)
    {
        ++_idleRefreshFrames;
        if (_targetFrameRate >= static_cast<float>(_idleRefreshFrames))
        {
            _renderer->clean();
            // A skipped frame does not visit, render, present or count itself, and it leaves the
            // stats labels untouched.
            return;
        }
        _idleRefreshFrames = 0;
        // Marks the forced refresh as changed and restarts the idle count, so the next three idle
        // frames are drawn normally again.
        _dirtyDraw = dirtyDraw + 1;
        _idleFrames = 0;
    }

    _renderer->clear();
    experimental::FrameBuffer::clearAllFBOs();
    if (_eventDispatcher)
        _eventDispatcher->dispatchEvent(_eventBeforeDraw);

    // The pending scene is switched in after the before-draw event and before the visit, so the
    // new scene is drawn in its first frame.
    if (_nextScene)
        setNextScene();

    // This is a fresh model-view entry for the frame; it is popped after rendering, so the stack
    // ends each drawn frame at its starting depth.
    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    if (_runningScene)
    {
        _renderer->clearDrawStats();
        if (_openGLView)
            _openGLView->renderScene(_runningScene, _renderer);
        if (_eventDispatcher)
            _eventDispatcher->dispatchEvent(_eventAfterVisit);
    }

    // Visited with the identity matrix after the scene, so its draws are queued after the scene's.
    if (_notificationNode)
        _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);

    _frameRate = 1.0f / _deltaTime;

    // The stats labels are visited here, before render, so they join this frame's queue.
    if (_displayStats)
        showStats();

    _renderer->render();

    if (_eventDispatcher)
        _eventDispatcher->dispatchEvent(_eventAfterDraw);

    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    ++_totalFrames;
    // The frame's change mark is cleared only after a drawn frame; marks made during this frame's
    // visit are consumed with it.
    _dirtyDraw = 0;

    if (_openGLView)
        _openGLView->swapBuffers();

    // Runs after the swap, so the average includes this frame's delta.
    if (_displayStats)
        calculateMPF();
}

void Director::calculateMPF()
{
    // An exponential average with weight 0.1 on the new frame: a previous 0.02 s and a delta of
    // 0.01667 s give 0.001667 + 0.018 = 0.019667 s.
    _secondsPerFrame = _deltaTime * 0.1f + _stats.prevSecondsPerFrame * 0.9f;
    _stats.prevSecondsPerFrame = _secondsPerFrame;
}

// ---------------------------------------------------------------------------
// Animation, pause and resume

void Director::startAnimation()
{
    // Restarting the clock here keeps the first measured delta from spanning the time the loop was
    // stopped.
    _lastUpdate = std::chrono::steady_clock::now();
    _invalid = false;
    // The thread that starts the animation is recorded as the main thread.
    _mainThreadId = std::this_thread::get_id();

    // The display link is rebuilt for the interval; without an application
    // object (tools, tests) whoever drives the frames keeps its own pace.
    if (Application* application = Application::getInstance())
        application->setAnimationInterval(_animationInterval);

    // The skeleton interval follows the frame interval each time the animation starts, replacing
    // any value given to setSkeletonInterval.
    _skeletonInterval = _animationInterval;
    _targetFrameRate = 1.0f / _animationInterval;
    _nextDeltaTimeZero = true;
    // Forces the first frame after a start to be drawn even if idle skipping was in effect.
    setDirtyDraw();
}

// Only a running animation is rebuilt; a stopped one takes the new interval the next time
// startAnimation is called.
void Director::restartAnimationIfValid()
{
    if (!_invalid)
    {
        stopAnimation();
        startAnimation();
    }
}

// The test is written negated so that NaN, which fails every comparison, is refused too; 86400 s
// at 60 refreshes a second is 5184000 refreshes, which fits an int.
void Director::setAnimationInterval(float interval)
{
    // The display link counts screen refreshes of 1/60 s in an int.
    TS_RETURN_VOID_IF(!(interval >= 0.0f && interval <= kMaxAnimationInterval),
                      "tessera: Director: setAnimationInterval: %g s refused (0 to %g s)", interval,
                      kMaxAnimationInterval);
    _animationInterval = interval;
    _targetFrameRate = 1.0f / interval;
    restartAnimationIfValid();
}

void Director::pause()
{
    // A second pause is ignored, so _oldAnimationInterval keeps the interval from before the first
    // one.
    if (_paused)
        return;
    _oldAnimationInterval = _animationInterval;
    // A paused game ticks at 4 Hz.
    _animationInterval = 0.25f;
    _targetFrameRate = 4.0f;
    restartAnimationIfValid();
    _paused = true;
}

void Director::resume()
{
    if (!_paused)
        return;
    // Restores the interval saved by pause.
    _animationInterval = _oldAnimationInterval;
    _targetFrameRate = 1.0f / _animationInterval;
    restartAnimationIfValid();
    _paused = false;
    // Zeroing this delta and the next measured one keeps the paused span out of the first update
    // after resuming.
    _deltaTime = 0;
    _nextDeltaTimeZero = true;
}

// ---------------------------------------------------------------------------
// Statistics

void Director::showStats()
{
    // The labels are built lazily on the first displayed frame, or again after something marks
    // them outdated.
    if (_statsLabelsOutdated)
    {
        createStatsLabel();
        _statsLabelsOutdated = false;
    }

    ++_stats.frames;
    _stats.accumDt += _deltaTime;
    if (_dirtyDrawEnabled && _idleFrames >= 4)
        ++_stats.skipFrames;
    // Saved before any label is touched, so the restore at the end undoes whatever marks the label
    // updates leave.
    const int oldDraw = _dirtyDraw;
    const int oldFrames = _idleFrames;

    // If createStatsLabel failed, the labels stay null and nothing is updated or drawn, though the
    // frame counters above keep growing.
    if (_fpsLabel && _glCallsLabel && _glVertsLabel && _texturesLabel && _nodesLabel && _allocsLabel && _luaLabel)
    {
        char buffer[128];

        // The rate label changes at most twice a second: 30 frames over 0.5 s shows 60.0, after
        // which its counters start over.
        if (_stats.accumDt > 0.5f)
        {
            std::snprintf(buffer, sizeof(buffer), "%.1f / %.3f %6u / %6u", _stats.frames / _stats.accumDt,
                          _secondsPerFrame, static_cast<unsigned>(_stats.skipFrames),
                          static_cast<unsigned>(_stats.frames));
            _fpsLabel->setString(buffer);
            _stats.accumDt = 0.0f;
            _stats.frames = 0;
            _stats.skipFrames = 0;
        }

        const auto currentCalls = static_cast<unsigned long>(_renderer->getDrawnBatches());
        const auto currentVerts = static_cast<unsigned long>(_renderer->getDrawnVertices());
        // The calls and verts labels are rewritten only when their figure has changed.
        if (currentCalls != _stats.prevCalls)
        {
            std::snprintf(buffer, sizeof(buffer), "GL calls:%6lu", currentCalls);
            _glCallsLabel->setString(buffer);
            _stats.prevCalls = currentCalls;
        }
        if (currentVerts != _stats.prevVerts)
        {
            std::snprintf(buffer, sizeof(buffer), "GL verts:%6lu", currentVerts);
            _glVertsLabel->setString(buffer);
            _stats.prevVerts = currentVerts;
        }

        if (_textureCache)
        {
            std::snprintf(buffer, sizeof(buffer), "%s %6.2f MB", _textureCache->getDescription().c_str(),
                          _textureCache->getCachedTextureMemSize());
            _texturesLabel->setString(buffer);
        }

        std::snprintf(buffer, sizeof(buffer), "AttNodes:%6d", Node::getAttachedNodeCount());
        _nodesLabel->setString(buffer);

        if (ScriptEngineProtocol* engine = scriptEngine())
        {
            // The script's return value is read as kilobytes, so 2048 shows as 2.00 MB.
            const int kilobytes = engine->executeGlobalFunction("__G__GCCOUNT__");
            std::snprintf(buffer, sizeof(buffer), "LuaCount:%6.2f MB", kilobytes / 1024.0f);
            _luaLabel->setString(buffer);
        }

        const allocator::MemoryUsage usage = allocator::getMemoryUsage();
        std::snprintf(buffer, sizeof(buffer), "QWAllocs:%6.2f%6.2f%6.2f MB", usage.smallBytes / kMegabyte,
                      usage.buddyBytes / kMegabyte, usage.fixedBytes / kMegabyte);
        _allocsLabel->setString(buffer);

        // Each label is visited in screen space with the identity matrix.
        for (LabelAtlas* label :
             {_glVertsLabel, _glCallsLabel, _texturesLabel, _luaLabel, _nodesLabel, _allocsLabel, _fpsLabel})
            label->visit(_renderer, Mat4::IDENTITY, 0);
    }

    // Updating the labels is no change of the game's picture.
    _dirtyDraw = oldDraw;
    _idleFrames = oldFrames;
}

// Builds the seven labels from the embedded atlas image; when labels already exist, their texts
// carry over to the new ones.
void Director::createStatsLabel()
{
    std::string fpsString = "00.0";
    std::string drawBatchString = "000";
    std::string drawVerticesString = "00000";
    std::string texturesString = "00000";
    std::string nodesString = "00000";
    std::string allocsString = "00000";

    if (_fpsLabel)
    {
        fpsString = _fpsLabel->getString();
        drawBatchString = _glCallsLabel->getString();
        drawVerticesString = _glVertsLabel->getString();
        texturesString = _texturesLabel->getString();
        nodesString = _nodesLabel->getString();
        allocsString = _allocsLabel->getString();
        // The old labels and their atlas texture are dropped, so the texture is rebuilt with the
        // pixel format set below.
        releaseStatsLabels();
        if (_textureCache)
            _textureCache->removeTextureForKey("/cc_fps_images");
        FileUtils::getInstance()->purgeCachedEntries();
    }

    const Texture2D::PixelFormat currentFormat = Texture2D::getDefaultAlphaPixelFormat();
    // The atlas texture is made in RGBA4444, and the caller's default is restored on every exit
    // below.
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);

    auto* image = new (std::nothrow) Image();
    // Without an image or a texture cache no labels are made and they stay null, which showStats
    // checks for.
    if (!image || !image->initWithImageData(cc_fps_images_png, cc_fps_images_len()) || !_textureCache)
    {
        delete image;
        log("%s", "Fails: init fps_images");
        Texture2D::setDefaultAlphaPixelFormat(currentFormat);
        return;
    }
    Texture2D* texture = _textureCache->addImage(image, "/cc_fps_images");
    // The cache now holds the texture, so the local reference is dropped.
    image->release();

    // The labels are set to ignore the content scale and are scaled by 2 over the factor instead:
    // at factor 2 the scale is 1, at factor 1 it is 2.
    const float scale = 2.0f / _contentScaleFactor;
    auto makeLabel = [&](const std::string& text) {
        LabelAtlas* label = LabelAtlas::create();
        label->retain();
        label->setIgnoreContentScaleFactor(true);
        // Each glyph cell is 12 by 32 pixels, and the atlas starts at the '.' character.
        label->initWithString(text, texture, 12, 32, '.');
        label->setScale(scale);
        return label;
    };
    _fpsLabel = makeLabel(fpsString);
    _glCallsLabel = makeLabel(drawBatchString);
    _glVertsLabel = makeLabel(drawVerticesString);
    _texturesLabel = makeLabel(texturesString);
    _nodesLabel = makeLabel(nodesString);
    _allocsLabel = makeLabel(allocsString);
    _luaLabel = makeLabel(allocsString);

    Texture2D::setDefaultAlphaPixelFormat(currentFormat);

    // Rows stack upward from the visible origin: at factor 1 each row is 44 points, with the fps
    // row at the bottom and the verts row at 264.
    const int height = static_cast<int>(44.0f / _contentScaleFactor);
    const Vec2 origin = getVisibleOrigin();
    _glVertsLabel->setPosition(Vec2(0, height * 6.0f) + origin);
    _glCallsLabel->setPosition(Vec2(0, height * 5.0f) + origin);
    _nodesLabel->setPosition(Vec2(0, height * 4.0f) + origin);
    _luaLabel->setPosition(Vec2(0, height * 3.0f) + origin);
    _texturesLabel->setPosition(Vec2(0, height * 2.0f) + origin);
    _allocsLabel->setPosition(Vec2(0, static_cast<float>(height)) + origin);
    _fpsLabel->setPosition(origin);
}

// A text form of the figures the labels show, without the frame rate or script memory; a missing
// renderer or texture cache prints zeros.
std::string Director::getStats()
{
    char buffer[128];
    std::string stats;

    std::snprintf(buffer, sizeof(buffer), "%.3f\n", _secondsPerFrame);
    stats += buffer;
    std::snprintf(buffer, sizeof(buffer), "GL calls:%6lu\n",
                  _renderer ? static_cast<unsigned long>(_renderer->getDrawnBatches()) : 0UL);
    stats += buffer;
    std::snprintf(buffer, sizeof(buffer), "GL verts:%6lu\n",
                  _renderer ? static_cast<unsigned long>(_renderer->getDrawnVertices()) : 0UL);
    stats += buffer;
    std::snprintf(buffer, sizeof(buffer), "%s %6.2f MB\n",
                  _textureCache ? _textureCache->getDescription().c_str() : "Textures:     0",
                  _textureCache ? _textureCache->getCachedTextureMemSize() : 0.0f);
    stats += buffer;
    std::snprintf(buffer, sizeof(buffer), "AttNodes:%6d\n", Node::getAttachedNodeCount());
    stats += buffer;
    const allocator::MemoryUsage usage = allocator::getMemoryUsage();
    std::snprintf(buffer, sizeof(buffer), "QWAllocs:%6.2f%6.2f%6.2f MB\n", usage.smallBytes / kMegabyte,
                  usage.buddyBytes / kMegabyte, usage.fixedBytes / kMegabyte);
    stats += buffer;
    return stats;
}

// ---------------------------------------------------------------------------
// Memory

void Director::purgeCachedData()
{
    FontFNT::purgeCachedData();
    FontAtlasCache::purgeCachedData();
    // Sprite frames and textures are purged only while a view is attached.
    if (_openGLView)
    {
        SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
        if (_textureCache)
        {
            _textureCache->removeUnusedTextures(0);
            log("%s\n", _textureCache->getCachedTextureInfo().c_str());
        }
    }
    // File lookup caches are cleared whether or not a view exists.
    FileUtils::getInstance()->purgeCachedEntries();
}

// The engine's caches are purged before the script's memoryWarning handler runs.
void Director::notifyLuaMemoryWarning()
{
    log("!!! MemoryWarning !!!\n");
    purgeCachedData();
    if (ScriptEngineProtocol* engine = scriptEngine())
        engine->executeGlobalFunction("memoryWarning");
}

} // namespace tessera
