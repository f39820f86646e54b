/*
 * A renderer node that drives a skeleton with an animation state and forwards the state's events
 * to per-node or per-entry callbacks. Time accumulates each frame, and the pose advances only once
 * it reaches the director's skeleton interval. With threading, a drawing task advances it through
 * forceUpdate; without threading, update advances it on the main thread. A recursive mutex guards
 * the state and pose across threads, and an atomic carried time collects deltas that arrive while
 * a task holds the lock. Calls that can fire listeners hold a retain, since a listener may drop
 * the node's last reference.
 */
#include "editor-support/skeleton/SkeletonAnimation.h"

#include "core/Director.h"
#include "core/Log.h"
#include "editor-support/skeleton/Atlas.h"
#include "editor-support/skeleton/BatchThreadPool.h"
#include "editor-support/skeleton/SkeletonRuntime.h"

using namespace tessera;

namespace skel {

namespace {

void animationCallback(spAnimationState* state, spEventType type, spTrackEntry* entry, spEvent* event)
{
    // initialize stores the node in rendererObject, so the callback can cast back to it.
    static_cast<SkeletonAnimation*>(state->rendererObject)->onAnimationStateEvent(entry, type, event);
}

// Compares thread keys to tell the main thread from a drawing task.
bool onMainThread() { return BatchThreadPool::currentThreadKey() == BatchThreadPool::getMainThreadKey(); }

// Keeps a node alive to the end of a scope in which a listener may remove it.
class Hold
{
public:
    // Exactly one release per retain, because copying is deleted.
    explicit Hold(Ref* ref) : _ref(ref) { _ref->retain(); }
    ~Hold() { _ref->release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Ref* _ref;
};

// The atlas made for a load: the data owns it when it was read for this node; cached data came
// with its own, so this one goes at once.
void adoptAtlas(SkeletonAnimation* node, spAtlas* atlas)
{
    spSkeletonData* data = node->getSkeleton()->data;
    if (!data->atlas && data->refCount == 1)
        data->atlas = atlas;
    else
        spAtlas_dispose(atlas);
}

} // namespace

SkeletonAnimation* SkeletonAnimation::create()
{
    auto* node = new SkeletonAnimation();
    // A failed init deletes the node directly, since it has not been autoreleased yet.
    if (!node->init())
    {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& skeletonJsonFile,
                                                         const std::string& atlasFile, float scale)
{
    auto* node = new SkeletonAnimation();
    // The atlas is loaded before init, so a missing atlas fails creation; the failure is logged.
    spAtlas* atlas = spAtlas_createFromFile(atlasFile.c_str(), nullptr);
    if (!atlas)
        log("tessera: SkeletonRenderer: cannot load atlas %s", atlasFile.c_str());
    // Short-circuiting skips init when the atlas is missing. On any failure the atlas is disposed
    // here, because it was not yet adopted, and the node is deleted.
    if (!atlas || !node->init() || !node->initWithJsonFile(skeletonJsonFile, atlas, scale))
    {
        if (atlas)
            spAtlas_dispose(atlas);
        delete node;
        return nullptr;
    }
    adoptAtlas(node, atlas);
    node->autorelease();
    return node;
}

SkeletonAnimation* SkeletonAnimation::createWithBinaryFile(const std::string& skeletonBinaryFile,
                                                           const std::string& atlasFile, float scale)
{
    auto* node = new SkeletonAnimation();
    spAtlas* atlas = spAtlas_createFromFile(atlasFile.c_str(), nullptr);
    if (!atlas)
        log("tessera: SkeletonRenderer: cannot load atlas %s", atlasFile.c_str());
    if (!atlas || !node->init() || !node->initWithBinaryFile(skeletonBinaryFile, atlas, scale))
    {
        if (atlas)
            spAtlas_dispose(atlas);
        delete node;
        return nullptr;
    }
    adoptAtlas(node, atlas);
    node->autorelease();
    return node;
}

SkeletonAnimation::SkeletonAnimation() = default;

SkeletonAnimation::~SkeletonAnimation()
{
    // The lock is held while the state is disposed, so dispose notices still reach the listeners
    // before they are cleared.
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    disposeState();
    _eventListener = nullptr;
    _completeListener = nullptr;
    _disposeListener = nullptr;
    _endListener = nullptr;
    _interruptListener = nullptr;
    _startListener = nullptr;
}

void SkeletonAnimation::disposeState()
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    if (!_state)
        return;
    // Entries still held get their dispose notices while the listeners exist.
    spAnimationStateData* data = _state->data;
    spAnimationState_dispose(_state);
    _state = nullptr;
    if (_ownsAnimationStateData)
        spAnimationStateData_dispose(data);
    _ownsAnimationStateData = false;
}

void SkeletonAnimation::releaseSkeleton()
{
    // One lock covers both steps, so a drawing task cannot see a state whose skeleton is already
    // gone.
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    // The state's animations live in the skeleton's data.
    disposeState();
    SkeletonRenderer::releaseSkeleton();
}

void SkeletonAnimation::initialize()
{
    // The base class loads the skeleton first; without one, no state is made.
    SkeletonRenderer::initialize();
    if (!_skeleton)
        return;
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    // Called again (scripts can): the earlier state goes.
    disposeState();
    _ownsAnimationStateData = true;
    spAnimationStateData* data = spAnimationStateData_create(_skeleton->data);
    _state = data ? spAnimationState_create(data) : nullptr;
    // On failure the data is disposed and ownership cleared, leaving the node without a state;
    // update and the playing calls then do nothing.
    if (!_state)
    {
        spAnimationStateData_dispose(data);
        _ownsAnimationStateData = false;
        log("tessera: SkeletonAnimation: cannot create the animation state");
        return;
    }
    _state->rendererObject = this;
    _state->listener = animationCallback;
    _accumulatedTime = 0;
    _updateInterval = _director->getSkeletonInterval();
    // It may update before its first visit.
    _lastVisitFrame = _director->getTotalFrames();
    _director->setDirtyDraw();
}

void SkeletonAnimation::update(float deltaTime)
{
    if (!_state)
        return;
    // Not visited in the previous frame: no animation, and the time is not kept.
    if (_lastVisitFrame + 1 < _director->getTotalFrames())
        return;
    if (isThreadEnabled())
    {
        // The drawing task advances the state. The main thread never waits for a running task:
        // time that arrives meanwhile is carried over to the task's next update.
        std::unique_lock<std::recursive_mutex> lock(_stateMutex, std::try_to_lock);
        // try_to_lock never blocks. With the lock held, the carried and new time join the
        // accumulated time; otherwise the delta goes to the atomic carried time.
        if (lock.owns_lock())
            _accumulatedTime += takeCarriedTime() + deltaTime;
        else
            carryTime(deltaTime);
        // Drawing is marked when a task is busy or an update is due, so a drawing task runs to
        // advance the pose.
        if (!lock.owns_lock() || _accumulatedTime >= _updateInterval)
            _director->setDirtyDraw();
        return;
    }
    // forceUpdate can fire listeners, and the Hold keeps the node alive through them.
    Hold hold(this);
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    _accumulatedTime += takeCarriedTime() + deltaTime;
    // Below the interval, the time is kept for a later frame.
    if (_accumulatedTime < _updateInterval)
        return;
    forceUpdate();
}

void SkeletonAnimation::carryTime(float deltaTime)
{
    float carried = _carriedTime.load();
    // On failure compare_exchange_weak reloads carried with the current value, and the loop
    // retries until the delta is added once.
    while (!_carriedTime.compare_exchange_weak(carried, carried + deltaTime))
    {}
}

// Reading and zeroing happen in one atomic step, so a concurrent carryTime is neither lost nor
// counted twice.
float SkeletonAnimation::takeCarriedTime() { return _carriedTime.exchange(0); }

void SkeletonAnimation::forceUpdate()
{
    if (!_state)
        return;
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    // Deltas carried while the lock was busy are included in this advance.
    _accumulatedTime += takeCarriedTime();
    const bool mainThread = onMainThread();
    // The node's own update (script handlers, components) belongs to the main thread.
    if (mainThread)
        SkeletonRenderer::update(_accumulatedTime);
    else if (_ownsSkeleton)
        spSkeleton_update(_skeleton, _accumulatedTime * _timeScale);
    // Time scale is applied after the base update, which gets unscaled time. Example: 0.1 s at
    // scale 2 advances the state by 0.2 s.
    _accumulatedTime *= _timeScale;
    spAnimationState_update(_state, _accumulatedTime);
    spAnimationState_apply(_state, _skeleton);
    spSkeleton_updateWorldTransform(_skeleton);
    _accumulatedTime = 0;
    // A worker's frame was marked when the update was found due.
    if (mainThread)
        _director->setDirtyDraw();
}

// Compares held plus carried time with the interval; false without a state.
bool SkeletonAnimation::isNeedUpdate() { return _state && _accumulatedTime + _carriedTime.load() >= _updateInterval; }

void SkeletonAnimation::onAnimationStateEvent(spTrackEntry* entry, int type, spEvent* event)
{
    // The type matches the state's event kinds; an unset listener ignores its event.
    switch (type)
    {
    case SP_ANIMATION_START:
        if (_startListener)
            _startListener(entry);
        break;
    case SP_ANIMATION_INTERRUPT:
        if (_interruptListener)
            _interruptListener(entry);
        break;
    case SP_ANIMATION_END:
        if (_endListener)
            _endListener(entry);
        break;
    case SP_ANIMATION_COMPLETE:
        if (_completeListener)
            _completeListener(entry);
        break;
    case SP_ANIMATION_DISPOSE:
        if (_disposeListener)
            _disposeListener(entry);
        break;
    case SP_ANIMATION_EVENT:
        if (_eventListener)
            _eventListener(entry, event);
        break;
    default:
        break;
    }
}

void SkeletonAnimation::onTrackEntryEvent(spTrackEntry* entry, int type, spEvent* event)
{
    // Per-entry listeners live in the entry's rendererObject; a null entry or no listeners
    // returns.
    auto* listeners = entry ? static_cast<TrackEntryListeners*>(entry->rendererObject) : nullptr;
    if (!listeners)
        return;
    switch (type)
    {
    case SP_ANIMATION_START:
        if (listeners->startListener)
            listeners->startListener(entry);
        break;
    case SP_ANIMATION_INTERRUPT:
        if (listeners->interruptListener)
            listeners->interruptListener(entry);
        break;
    case SP_ANIMATION_END:
        if (listeners->endListener)
            listeners->endListener(entry);
        break;
    case SP_ANIMATION_COMPLETE:
        if (listeners->completeListener)
            listeners->completeListener(entry);
        break;
    case SP_ANIMATION_DISPOSE:
        if (listeners->disposeListener)
            listeners->disposeListener(entry);
        break;
    case SP_ANIMATION_EVENT:
        if (listeners->eventListener)
            listeners->eventListener(entry, event);
        break;
    default:
        break;
    }
}

// ---- Playing ----------------------------------------------------------------------------------

bool SkeletonAnimation::validTrack(int trackIndex) const
{
    // The state grows its track array to the highest index used: script numbers stay within reason.
    if (trackIndex >= 0 && trackIndex <= kMaxTrackIndex)
        return true;
    log("tessera: SkeletonAnimation: track %d out of range", trackIndex);
    return false;
}

void SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration)
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    if (_state)
        spAnimationStateData_setMixByName(_state->data, fromAnimation.c_str(), toAnimation.c_str(), duration);
}

// Name and track are checked before locking; Hold covers listeners the state may fire. Threaded,
// drawing is marked so a task applies the change. Otherwise the pose is updated at once, even
// below the interval.
spTrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop)
{
    if (!_state)
        return nullptr;
    spAnimation* animation = findAnimation(name);
    if (!animation)
    {
        log("Skeleton: Animation not found: %s", name.c_str());
        return nullptr;
    }
    if (!validTrack(trackIndex))
        return nullptr;
    Hold hold(this);
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    spTrackEntry* entry = spAnimationState_setAnimation(_state, trackIndex, animation, loop);
    if (isThreadEnabled())
        _director->setDirtyDraw();
    else
        forceUpdate();
    return entry;
}

spTrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop, float delay)
{
    if (!_state)
        return nullptr;
    spAnimation* animation = findAnimation(name);
    if (!animation)
    {
        log("Skeleton: Animation not found: %s", name.c_str());
        return nullptr;
    }
    if (!validTrack(trackIndex))
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    // Only queues the animation; no immediate update or Hold, unlike setAnimation.
    return spAnimationState_addAnimation(_state, trackIndex, animation, loop, delay);
}

spTrackEntry* SkeletonAnimation::setEmptyAnimation(int trackIndex, float mixDuration)
{
    if (!_state || !validTrack(trackIndex))
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    return spAnimationState_setEmptyAnimation(_state, trackIndex, mixDuration);
}

void SkeletonAnimation::setEmptyAnimations(float mixDuration)
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    if (_state)
        spAnimationState_setEmptyAnimations(_state, mixDuration);
}

spTrackEntry* SkeletonAnimation::addEmptyAnimation(int trackIndex, float mixDuration, float delay)
{
    if (!_state || !validTrack(trackIndex))
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    return spAnimationState_addEmptyAnimation(_state, trackIndex, mixDuration, delay);
}

spAnimation* SkeletonAnimation::findAnimation(const std::string& name) const
{
    return _skeleton ? spSkeletonData_findAnimation(_skeleton->data, name.c_str()) : nullptr;
}

spTrackEntry* SkeletonAnimation::getCurrent(int trackIndex)
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    // Out-of-range tracks give null without logging.
    return _state && trackIndex >= 0 && trackIndex <= kMaxTrackIndex ? spAnimationState_getCurrent(_state, trackIndex)
                                                                     : nullptr;
}

void SkeletonAnimation::clearTracks()
{
    // Clearing tracks can fire end and dispose listeners, so the node is held.
    Hold hold(this);
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    if (_state)
        spAnimationState_clearTracks(_state);
}

void SkeletonAnimation::clearTrack(int trackIndex)
{
    if (!validTrack(trackIndex))
        return;
    Hold hold(this);
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    if (_state)
        spAnimationState_clearTrack(_state, trackIndex);
}

// ---- Listeners --------------------------------------------------------------------------------

void SkeletonAnimation::setStartListener(const StartListener& listener)
{
    // Each listener is assigned under the lock, so events dispatched on a drawing task see either
    // the old or the new callback.
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    _startListener = listener;
}

void SkeletonAnimation::setInterruptListener(const InterruptListener& listener)
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    _interruptListener = listener;
}

void SkeletonAnimation::setEndListener(const EndListener& listener)
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    _endListener = listener;
}

void SkeletonAnimation::setDisposeListener(const DisposeListener& listener)
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    _disposeListener = listener;
}

void SkeletonAnimation::setCompleteListener(const CompleteListener& listener)
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    _completeListener = listener;
}

void SkeletonAnimation::setEventListener(const EventListener& listener)
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    _eventListener = listener;
}

// ---- Bone queries -----------------------------------------------------------------------------

Vec2 SkeletonAnimation::getBonePosition(const char* boneName) const
{
    // The pose may be advancing on a drawing task.
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    // An unknown or null name gives the origin.
    const spBone* bone = boneName ? findBone(boneName) : nullptr;
    return bone ? Vec2(bone->worldX, bone->worldY) : Vec2(0, 0);
}

float SkeletonAnimation::getBoneRotation(const char* boneName) const
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    const spBone* bone = boneName ? findBone(boneName) : nullptr;
    // Rotation and shear are the bone's local values, while the X/Y rotation and scale queries
    // return world values.
    return bone ? bone->rotation : 0;
}

float SkeletonAnimation::getBoneRotationX(const char* boneName) const
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    const spBone* bone = boneName ? findBone(boneName) : nullptr;
    return bone ? spBone_getWorldRotationX(bone) : 0;
}

float SkeletonAnimation::getBoneRotationY(const char* boneName) const
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    const spBone* bone = boneName ? findBone(boneName) : nullptr;
    return bone ? spBone_getWorldRotationY(bone) : 0;
}

float SkeletonAnimation::getBoneScaleX(const char* boneName) const
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    const spBone* bone = boneName ? findBone(boneName) : nullptr;
    return bone ? spBone_getWorldScaleX(bone) : 0;
}

float SkeletonAnimation::getBoneScaleY(const char* boneName) const
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    const spBone* bone = boneName ? findBone(boneName) : nullptr;
    return bone ? spBone_getWorldScaleY(bone) : 0;
}

float SkeletonAnimation::getBoneShearX(const char* boneName) const
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    const spBone* bone = boneName ? findBone(boneName) : nullptr;
    return bone ? bone->shearX : 0;
}

float SkeletonAnimation::getBoneShearY(const char* boneName) const
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    const spBone* bone = boneName ? findBone(boneName) : nullptr;
    return bone ? bone->shearY : 0;
}

} // namespace skel
