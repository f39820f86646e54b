/*
 * Plays animations on numbered tracks. Each track has a current entry, a list of queued next
 * entries, and a mixingFrom chain of older entries it crossfades away from. update advances track
 * and mix times, promotes a queued entry once its delay has elapsed, and ends finished tracks and
 * mixes. apply then poses the skeleton: older mixing entries first, then the current one, with
 * per-timeline modes recomputed whenever animationsChanged is set. Notices are queued as type,
 * entry and optional event items and delivered by drain, which also frees entries after their end
 * or dispose notice, so no entry may be used past that.
 */
#include "editor-support/skeleton/AnimationState.h"

#include <cmath>
#include <cstring>

#include "editor-support/skeleton/Animation.h"
#include "editor-support/skeleton/AnimationStateData.h"
#include "editor-support/skeleton/Bone.h"
#include "editor-support/skeleton/BoneData.h"
#include "editor-support/skeleton/EventData.h"
#include "editor-support/skeleton/Skeleton.h"
#include "editor-support/skeleton/TimelineSupport.h"

// Created by the first spAnimationState_create and shared by every state; empty-animation entries
// use it.
spAnimation* SP_EMPTY_ANIMATION = nullptr;

namespace {

// ---- Notice queue -------------------------------------------------------------------------------

bool queueReserve(_spEventQueue* queue, int more)
{
    const int needed = queue->objectsCount + more;
    if (needed <= queue->objectsCapacity)
        return true;
    int capacity = queue->objectsCapacity > 0 ? queue->objectsCapacity : 16;
    while (capacity < needed)
    {
        if (capacity > INT_MAX / 2)
            return false;
        capacity *= 2;
    }
    _spEventQueueItem* objects = SP_CALLOC(_spEventQueueItem, capacity);
    if (!objects)
        return false;
    if (queue->objectsCount > 0)
        std::memcpy(objects, queue->objects, sizeof(_spEventQueueItem) * static_cast<size_t>(queue->objectsCount));
    SP_FREE(queue->objects);
    queue->objects = objects;
    queue->objectsCapacity = capacity;
    return true;
}

// Each notice takes one item for its type, one for its entry, and one more for an event. When room
// cannot be had the notice is dropped. Start and end notices mark the timeline modes for
// recomputation before the next apply.
void queuePush(_spEventQueue* queue, spEventType type, spTrackEntry* entry, spEvent* event = nullptr)
{
    if (!queueReserve(queue, event ? 3 : 2))
        return;
    _spEventQueueItem* objects = queue->objects;
    objects[queue->objectsCount++].type = type;
    objects[queue->objectsCount++].entry = entry;
    if (event)
        objects[queue->objectsCount++].event = event;
    if (type == SP_ANIMATION_START || type == SP_ANIMATION_END)
        queue->state->animationsChanged = 1;
}

// Frees only the entry and its own arrays; the animation and linked entries are untouched.
void disposeTrackEntry(spTrackEntry* entry)
{
    spIntArray_dispose(entry->timelineData);
    spTrackEntryArray_dispose(entry->timelineDipMix);
    SP_FREE(entry->timelinesRotation);
    SP_FREE(entry);
}

// The entry's own listener is told before the state's listener.
void notify(spAnimationState* state, spEventType type, spTrackEntry* entry, spEvent* event)
{
    if (entry->listener)
        entry->listener(state, type, entry, event);
    if (state->listener)
        state->listener(state, type, entry, event);
}

// A drain started from inside a listener returns at once; the outer loop then delivers what that
// listener queued. Entries are freed only here, after their end or dispose notices.
void drain(_spEventQueue* queue)
{
    if (queue->drainDisabled)
        return;
    queue->drainDisabled = 1;
    spAnimationState* state = queue->state;
    // Listeners may queue more: the count and the array are read again at every step.
    for (int i = 0; i < queue->objectsCount; i += 2)
    {
        const spEventType type = static_cast<spEventType>(queue->objects[i].type);
        spTrackEntry* entry = queue->objects[i + 1].entry;
        switch (type)
        {
        case SP_ANIMATION_START:
        case SP_ANIMATION_INTERRUPT:
        case SP_ANIMATION_COMPLETE:
            notify(state, type, entry, nullptr);
            break;
        case SP_ANIMATION_END:
            notify(state, SP_ANIMATION_END, entry, nullptr);
            notify(state, SP_ANIMATION_DISPOSE, entry, nullptr);
            disposeTrackEntry(entry);
            break;
        case SP_ANIMATION_DISPOSE:
            notify(state, SP_ANIMATION_DISPOSE, entry, nullptr);
            disposeTrackEntry(entry);
            break;
        // Event notices take a third item, hence the extra step.
        case SP_ANIMATION_EVENT:
            notify(state, SP_ANIMATION_EVENT, entry, queue->objects[i + 2].event);
            ++i;
            break;
        }
    }
    queue->objectsCount = 0;
    queue->drainDisabled = 0;
}

// ---- Tracks and entries -------------------------------------------------------------------------

// Makes room for the track; false when it cannot.
bool expandToIndex(spAnimationState* self, int index)
{
    if (index < self->tracksCount)
        return true;
    if (index >= self->tracksCapacity)
    {
        if (index == INT_MAX)
            return false;
        spTrackEntry** tracks = SP_CALLOC(spTrackEntry*, index + 1);
        if (!tracks)
            return false;
        if (self->tracksCount > 0)
            std::memcpy(tracks, self->tracks, sizeof(spTrackEntry*) * static_cast<size_t>(self->tracksCount));
        SP_FREE(self->tracks);
        self->tracks = tracks;
        self->tracksCapacity = index + 1;
    }
    for (int i = self->tracksCount; i <= index; ++i)
        self->tracks[i] = nullptr;
    self->tracksCount = index + 1;
    return true;
}

// Last times of -1 mark an entry that was never applied; setAnimation tests nextTrackLast for
// this. The mix duration comes from the data for the previous entry's animation to this one, and
// is 0 when there is none.
spTrackEntry* createEntry(spAnimationState* self, int trackIndex, spAnimation* animation, int loop,
                          const spTrackEntry* last)
{
    spTrackEntry* entry = SP_NEW(spTrackEntry);
    if (!entry)
        return nullptr;
    entry->timelineData = spIntArray_create(16);
    entry->timelineDipMix = spTrackEntryArray_create(16);
    if (!entry->timelineData || !entry->timelineDipMix)
    {
        disposeTrackEntry(entry);
        return nullptr;
    }
    entry->trackIndex = trackIndex;
    entry->animation = animation;
    entry->loop = loop;
    entry->animationEnd = animation->duration;
    entry->animationLast = -1;
    entry->nextAnimationLast = -1;
    entry->trackLast = -1;
    entry->nextTrackLast = -1;
    entry->trackEnd = 2147483648.0f;
    entry->timeScale = 1;
    entry->alpha = 1;
    entry->interruptAlpha = 1;
    entry->mixDuration = last ? spAnimationStateData_getMix(self->data, last->animation, animation) : 0;
    return entry;
}

// Every queued entry after this one gets a dispose notice and is freed at the next drain; the
// entry itself stays.
void disposeNext(spAnimationState* self, spTrackEntry* entry)
{
    for (spTrackEntry* next = entry->next; next; next = next->next)
        queuePush(self->queue, SP_ANIMATION_DISPOSE, next);
    entry->next = nullptr;
}

// The old current becomes the new entry's mixingFrom. When the old one was itself mid-mix, the new
// mix is weakened by how far that mix had got. Example: 0.1 of 0.4 seconds gives interruptAlpha *=
// 0.25. Zeroing its rotation count makes its rotation memory restart on its next apply.
void setCurrent(spAnimationState* self, int index, spTrackEntry* current, int interrupt)
{
    spTrackEntry* from = self->tracks[index];
    self->tracks[index] = current;
    if (from)
    {
        if (interrupt)
            queuePush(self->queue, SP_ANIMATION_INTERRUPT, from);
        current->mixingFrom = from;
        current->mixTime = 0;
        if (from->mixingFrom && from->mixDuration > 0)
        {
            const float ratio = from->mixTime / from->mixDuration;
            current->interruptAlpha *= ratio < 1 ? ratio : 1;
        }
        from->timelinesRotationCount = 0;
    }
    queuePush(self->queue, SP_ANIMATION_START, current);
}

// ---- Update -------------------------------------------------------------------------------------

int updateMixingFrom(spAnimationState* self, spTrackEntry* to, float delta)
{
    spTrackEntry* from = to->mixingFrom;
    if (!from)
        return 1;
    const int finished = updateMixingFrom(self, from, delta);
    from->animationLast = from->nextAnimationLast;
    from->trackLast = from->nextTrackLast;
    if (to->mixTime > 0 && (to->mixTime >= to->mixDuration || to->timeScale == 0))
    {
        if (from->totalAlpha == 0 || to->mixDuration == 0)
        {
            to->mixingFrom = from->mixingFrom;
            to->interruptAlpha = from->interruptAlpha;
            queuePush(self->queue, SP_ANIMATION_END, from);
        }
        return finished;
    }
    from->trackTime += delta * from->timeScale;
    to->mixTime += delta * to->timeScale;
    return 0;
}

// ---- Apply --------------------------------------------------------------------------------------

float signOf(float value) { return value < 0 ? -1.0f : (value > 0 ? 1.0f : 0.0f); }

// Room for every event an event timeline can fire in one apply (one per frame).
bool reserveEvents(spAnimationState* self, const spTimeline* timeline)
{
    if (timeline->type != SP_TIMELINE_EVENT)
        return true;
    const int frames = reinterpret_cast<const spEventTimeline*>(timeline)->framesCount;
    if (frames > INT_MAX - self->eventsCount)
        return false;
    const int needed = self->eventsCount + frames;
    if (needed <= self->eventsCapacity)
        return true;
    const int grown = _spGrownCapacity(needed);
    if (grown < 0)
        return false;
    spEvent** events = static_cast<spEvent**>(_spRealloc(self->events, sizeof(spEvent*) * static_cast<size_t>(grown)));
    if (!events)
        return false;
    self->events = events;
    self->eventsCapacity = grown;
    return true;
}

// The rotation memory of an entry, zeroed on its first frame of a mix; null when it cannot be had.
float* rotationMemory(spTrackEntry* entry, int timelinesCount)
{
    if (entry->timelinesRotationCount != 0)
        return entry->timelinesRotation;
    const int needed = timelinesCount << 1;
    if (needed > entry->timelinesRotationCapacity || !entry->timelinesRotation)
    {
        SP_FREE(entry->timelinesRotation);
        entry->timelinesRotation = SP_CALLOC(float, needed > 0 ? needed : 1);
        entry->timelinesRotationCapacity = entry->timelinesRotation ? needed : 0;
        if (!entry->timelinesRotation)
            return nullptr;
    }
    else if (needed > 0)
    {
        std::memset(entry->timelinesRotation, 0, sizeof(float) * static_cast<size_t>(needed));
    }
    entry->timelinesRotationCount = needed;
    return entry->timelinesRotation;
}

// Turns along the shortest way on the first frame of a mix, then keeps turning the same way.
void applyRotateTimeline(const spTimeline* timeline, spSkeleton* skeleton, float time, float alpha, spMixPose pose,
                         float* timelinesRotation, int i, int firstFrame)
{
    if (firstFrame)
        timelinesRotation[i] = 0;
    if (alpha == 1)
    {
        spTimeline_apply(timeline, skeleton, 0, time, nullptr, nullptr, 1, pose, SP_MIX_DIRECTION_IN);
        return;
    }
    const spRotateTimeline* self = reinterpret_cast<const spRotateTimeline*>(timeline);
    if (self->framesCount <= 0 || self->boneIndex < 0 || self->boneIndex >= skeleton->bonesCount)
        return;
    spBone* bone = skeleton->bones[self->boneIndex];
    const float* frames = self->frames;
    const float setup = bone->data->rotation;
    if (time < frames[0])
    {
        if (pose == SP_MIX_POSE_SETUP)
            bone->rotation = setup;
        return;
    }
    float r2;
    const int count = self->framesCount;
    // At or past the last frame its value is taken whole.
    if (!(time < frames[count - SP_ROTATE_ENTRIES]))
    {
        r2 = setup + frames[count - 1];
    }
    else
    {
        // Example: frames [0, 0, 1, 90] at time 0.5 give frame 2, previous value 0, percent 1 -
        // (-0.5) / (-1) = 0.5, and r2 = setup + 45.
        const int frame = _spCurveTimeline_binarySearch(frames, count, SP_ROTATE_ENTRIES, time);
        const float previous = frames[frame - 1];
        const float frameTime = frames[frame];
        const float percent = spCurveTimeline_getCurvePercent(
            &self->super, (frame >> 1) - 1, 1 - (time - frameTime) / (frames[frame - SP_ROTATE_ENTRIES] - frameTime));
        r2 = _spWrapRotation(setup + previous + _spWrapRotation(frames[frame + 1] - previous) * percent);
    }

    const float r1 = pose == SP_MIX_POSE_SETUP ? setup : bone->rotation;
    float total, diff = r2 - r1;
    if (diff == 0)
    {
        total = timelinesRotation[i];
    }
    else
    {
        diff = _spWrapRotation(diff);
        float lastTotal, lastDiff;
        if (firstFrame)
        {
            lastTotal = 0;
            lastDiff = diff;
        }
        else
        {
            lastTotal = timelinesRotation[i];
            lastDiff = timelinesRotation[i + 1];
        }
        const bool current = diff > 0;
        bool dir = lastTotal >= 0;
        // The direction is re-chosen only when the difference changed sign while small (at most 90
        // degrees). Otherwise the last direction is kept. Example: lastTotal 170 and lastDiff 170,
        // then diff -170 keep a positive direction, so total = -170 + 170 - 170 + 360 = 190.
        if (signOf(lastDiff) != signOf(diff) && std::fabs(lastDiff) <= 90)
        {
            if (std::fabs(lastTotal) > 180)
                lastTotal += 360 * signOf(lastTotal);
            dir = current;
        }
        total = diff + lastTotal - std::fmod(lastTotal, 360.0f);
        if (dir != current)
            total += 360 * signOf(lastTotal);
        timelinesRotation[i] = total;
    }
    timelinesRotation[i + 1] = diff;
    bone->rotation = _spWrapRotation(r1 + total * alpha);
}

// The events fired in this apply sit in self->events in firing order. Those at or after the
// wrapped last time come before the loop point and are queued first; events past animationEnd are
// skipped. Then comes any complete notice, then the events after the wrap, skipping any before
// animationStart.
void queueEvents(spAnimationState* self, spTrackEntry* entry, float animationTime)
{
    const float animationStart = entry->animationStart, animationEnd = entry->animationEnd;
    const float duration = animationEnd - animationStart;
    const float trackLastWrapped = std::fmod(entry->trackLast, duration);
    const int n = self->eventsCount;
    spEvent** events = self->events;
    int i = 0;
    for (; i < n; ++i)
    {
        spEvent* event = events[i];
        if (event->time < trackLastWrapped)
            break;
        if (event->time > animationEnd)
            continue;
        queuePush(self->queue, SP_ANIMATION_EVENT, entry, event);
    }
    // A loop completes when the wrapped time went back. Example: duration 1, trackLast 0.9 and
    // trackTime 1.1 give 0.9 > 0.1. A one-shot completes on first reaching animationEnd.
    const bool complete = entry->loop ? duration == 0 || trackLastWrapped > std::fmod(entry->trackTime, duration)
                                      : animationTime >= animationEnd && entry->animationLast < animationEnd;
    if (complete)
        queuePush(self->queue, SP_ANIMATION_COMPLETE, entry);
    for (; i < n; ++i)
    {
        spEvent* event = events[i];
        if (event->time < animationStart)
            continue;
        queuePush(self->queue, SP_ANIMATION_EVENT, entry, event);
    }
}

// A timeline without a computed mode counts as first, e.g. when setTimelineData could not size its
// arrays.
int timelineMode(const spTrackEntry* entry, int i)
{
    return i < entry->timelineData->size ? entry->timelineData->items[i] : SP_TIMELINE_MODE_FIRST;
}

// Applies the older entries first, then this one fading out. It returns the mix progress, clamped
// to 1, which the caller multiplies into its own alpha. Events, attachments and draw order from
// the old entry act only while the progress is below their thresholds.
float applyMixingFrom(spAnimationState* self, spTrackEntry* to, spSkeleton* skeleton, spMixPose currentPose)
{
    spTrackEntry* from = to->mixingFrom;
    if (from->mixingFrom)
        applyMixingFrom(self, from, skeleton, currentPose);

    float mix;
    if (to->mixDuration == 0)
    {
        // A one-frame mix: undo what the old entry changed.
        mix = 1;
        currentPose = SP_MIX_POSE_SETUP;
    }
    else
    {
        mix = to->mixTime / to->mixDuration;
        if (mix > 1)
            mix = 1;
    }

    const bool collectEvents = mix < from->eventThreshold;
    const bool attachments = mix < from->attachmentThreshold;
    const bool drawOrder = mix < from->drawOrderThreshold;
    const float animationLast = from->animationLast, animationTime = spTrackEntry_getAnimationTime(from);
    const int timelinesCount = from->animation->timelinesCount;
    spTimeline** timelines = from->animation->timelines;
    const int firstFrame = from->timelinesRotationCount == 0;
    float* timelinesRotation = rotationMemory(from, timelinesCount);
    const float alphaDip = from->alpha * to->interruptAlpha;
    // Example: progress 0.25 with alpha and interruptAlpha at 1 gives a fading alpha of 0.75.
    const float alphaMix = alphaDip * (1 - mix);
    from->totalAlpha = 0;

    for (int i = 0; i < timelinesCount; ++i)
    {
        const spTimeline* timeline = timelines[i];
        spMixPose pose;
        float alpha;
        const int mode = timelineMode(from, i);
        const spTrackEntry* dipMix = i < from->timelineDipMix->size ? from->timelineDipMix->items[i] : nullptr;
        // A property first claimed elsewhere blends from the track's pose, and the old attachment
        // and draw-order keys stop once past their thresholds.
        if (mode == SP_TIMELINE_MODE_SUBSEQUENT)
        {
            if (!attachments && timeline->type == SP_TIMELINE_ATTACHMENT)
                continue;
            if (!drawOrder && timeline->type == SP_TIMELINE_DRAWORDER)
                continue;
            pose = currentPose;
            alpha = alphaMix;
        }
        else if (mode == SP_TIMELINE_MODE_FIRST)
        {
            pose = SP_MIX_POSE_SETUP;
            alpha = alphaMix;
        }
        else if (mode == SP_TIMELINE_MODE_DIP_MIX && dipMix)
        {
            pose = SP_MIX_POSE_SETUP;
            const float faded = 1 - dipMix->mixTime / dipMix->mixDuration;
            alpha = alphaDip * (faded > 0 ? faded : 0);
        }
        else
        {
            pose = SP_MIX_POSE_SETUP;
            alpha = alphaDip;
        }
        // The summed weight is read by updateMixingFrom to tell when this entry no longer
        // contributes.
        from->totalAlpha += alpha;
        if (timeline->type == SP_TIMELINE_ROTATE && timelinesRotation)
        {
            applyRotateTimeline(timeline, skeleton, animationTime, alpha, pose, timelinesRotation, i << 1, firstFrame);
        }
        else
        {
            const bool events = collectEvents && reserveEvents(self, timeline);
            // Direction out lets attachment and draw-order timelines return to setup under the
            // setup pose.
            spTimeline_apply(timeline, skeleton, animationLast, animationTime, events ? self->events : nullptr,
                             &self->eventsCount, alpha, pose, SP_MIX_DIRECTION_OUT);
        }
    }

    // A zero-length mix queues no events; either way the buffer is emptied for the next entry.
    if (to->mixDuration > 0)
        queueEvents(self, from, animationTime);
    self->eventsCount = 0;
    // Saved for update, which moves them into animationLast and trackLast.
    from->nextAnimationLast = animationTime;
    from->nextTrackLast = from->trackTime;
    return mix;
}

// ---- Timeline modes -----------------------------------------------------------------------------

bool addPropertyId(spAnimationState* self, int id)
{
    for (int i = 0; i < self->propertyIDsCount; ++i)
        if (self->propertyIDs[i] == id)
            return false;
    if (self->propertyIDsCount == self->propertyIDsCapacity)
    {
        const int capacity = self->propertyIDsCount < INT_MAX / 2 - 1 ? (self->propertyIDsCount + 1) * 2 : -1;
        int* ids = capacity > 0
                       ? static_cast<int*>(_spRealloc(self->propertyIDs, sizeof(int) * static_cast<size_t>(capacity)))
                       : nullptr;
        if (!ids)
            return true; // first, though not remembered
        self->propertyIDs = ids;
        self->propertyIDsCapacity = capacity;
    }
    self->propertyIDs[self->propertyIDsCount++] = id;
    return true;
}

bool hasTimeline(const spTrackEntry* entry, int id)
{
    const spAnimation* animation = entry->animation;
    for (int i = 0; i < animation->timelinesCount; ++i)
        if (spTimeline_getPropertyId(animation->timelines[i]) == id)
            return true;
    return false;
}

// Descends the mixingFrom chain before this entry claims its own ids, so older entries claim
// shared properties first. mixingTo then holds the entries above `to`, and its last item is the
// one `to` is mixing into.
void setTimelineData(spAnimationState* self, spTrackEntry* entry, spTrackEntry* to)
{
    spTrackEntryArray* mixingTo = self->mixingTo;
    if (to)
        spTrackEntryArray_add(mixingTo, to);
    if (entry->mixingFrom)
        setTimelineData(self, entry->mixingFrom, entry);
    if (to)
        spTrackEntryArray_pop(mixingTo);

    const int timelinesCount = entry->animation->timelinesCount;
    spTimeline** timelines = entry->animation->timelines;
    spTrackEntryArray_clear(entry->timelineDipMix);
    // Each setter result is checked for null before use.
    spIntArray* timelineData = spIntArray_setSize(entry->timelineData, timelinesCount);
    spTrackEntryArray* timelineDipMix = spTrackEntryArray_setSize(entry->timelineDipMix, timelinesCount);
    if (!timelineData || !timelineDipMix)
    {
        // Without room for the modes every timeline counts as first (timelineMode).
        spIntArray_clear(entry->timelineData);
        spTrackEntryArray_clear(entry->timelineDipMix);
        return;
    }
    const int last = mixingTo->size - 1;
    for (int i = 0; i < timelinesCount; ++i)
    {
        const int id = spTimeline_getPropertyId(timelines[i]);
        timelineDipMix->items[i] = nullptr;
        int mode;
        // Claimed already by an older entry or a lower track: subsequent.
        if (!addPropertyId(self, id))
        {
            mode = SP_TIMELINE_MODE_SUBSEQUENT;
        }
        else if (!to || !hasTimeline(to, id))
        {
            mode = SP_TIMELINE_MODE_FIRST;
        }
        else if (last < 0)
        {
            mode = SP_TIMELINE_MODE_DIP;
        }
        else
        {
            spTrackEntry* above = mixingTo->items[last];
            if (!hasTimeline(above, id) && above->mixDuration > 0)
            {
                mode = SP_TIMELINE_MODE_DIP_MIX;
                timelineDipMix->items[i] = above;
            }
            else
            {
                mode = SP_TIMELINE_MODE_DIP;
            }
        }
        timelineData->items[i] = mode;
    }
}

// Tracks are visited in index order, so lower tracks claim properties before higher ones.
void animationsChanged(spAnimationState* self)
{
    self->animationsChanged = 0;
    self->propertyIDsCount = 0;
    for (int i = 0; i < self->tracksCount; ++i)
        if (spTrackEntry* entry = self->tracks[i])
            setTimelineData(self, entry, nullptr);
}

// Notifies at once instead of queuing, for use while the state itself is being torn down.
void disposeWithNotice(spAnimationState* self, spTrackEntry* entry)
{
    notify(self, SP_ANIMATION_DISPOSE, entry, nullptr);
    disposeTrackEntry(entry);
}

} // namespace

// On any failed allocation the partly built state goes through spAnimationState_dispose.
spAnimationState* spAnimationState_create(spAnimationStateData* data)
{
    if (!SP_EMPTY_ANIMATION)
    {
        SP_EMPTY_ANIMATION = spAnimation_create("<empty>", 0);
        if (!SP_EMPTY_ANIMATION)
            return nullptr;
    }
    spAnimationState* self = SP_NEW(spAnimationState);
    if (!self)
        return nullptr;
    self->data = data;
    self->timeScale = 1;
    self->events = SP_CALLOC(spEvent*, 128);
    self->eventsCapacity = self->events ? 128 : 0;
    self->queue = SP_NEW(_spEventQueue);
    self->propertyIDs = SP_CALLOC(int, 128);
    self->propertyIDsCapacity = self->propertyIDs ? 128 : 0;
    self->mixingTo = spTrackEntryArray_create(16);
    if (self->queue)
    {
        self->queue->state = self;
        self->queue->objects = SP_CALLOC(_spEventQueueItem, 16);
        self->queue->objectsCapacity = self->queue->objects ? 16 : 0;
    }
    if (!self->events || !self->queue || !self->queue->objects || !self->propertyIDs || !self->mixingTo)
    {
        spAnimationState_dispose(self);
        return nullptr;
    }
    return self;
}

// For each current entry and each queued next entry, its mixingFrom chain is disposed
// oldest-link-first, then the entry, each with an immediate dispose notice.
void spAnimationState_dispose(spAnimationState* self)
{
    if (!self)
        return;
    for (int i = 0; i < self->tracksCount; ++i)
    {
        spTrackEntry* entry = self->tracks[i];
        while (entry)
        {
            spTrackEntry* next = entry->next;
            spTrackEntry* from = entry->mixingFrom;
            while (from)
            {
                spTrackEntry* older = from->mixingFrom;
                disposeWithNotice(self, from);
                from = older;
            }
            disposeWithNotice(self, entry);
            entry = next;
        }
    }
    SP_FREE(self->tracks);
    if (self->queue)
        SP_FREE(self->queue->objects);
    SP_FREE(self->queue);
    SP_FREE(self->events);
    SP_FREE(self->propertyIDs);
    spTrackEntryArray_dispose(self->mixingTo);
    SP_FREE(self);
}

// Example: loop, start 0, end 2 and trackTime 5 give fmod 1, so 1. A one-shot is clamped to
// animationEnd.
float spTrackEntry_getAnimationTime(const spTrackEntry* entry)
{
    if (entry->loop)
    {
        const float duration = entry->animationEnd - entry->animationStart;
        if (duration == 0)
            return entry->animationStart;
        return std::fmod(entry->trackTime, duration) + entry->animationStart;
    }
    const float time = entry->trackTime + entry->animationStart;
    return time < entry->animationEnd ? time : entry->animationEnd;
}

// Scales delta by the state's time scale, then by each entry's. Entries and notices queued along
// the way are handled by one drain at the end.
void spAnimationState_update(spAnimationState* self, float delta)
{
    delta *= self->timeScale;
    for (int i = 0; i < self->tracksCount; ++i)
    {
        spTrackEntry* current = self->tracks[i];
        if (!current)
            continue;
        current->animationLast = current->nextAnimationLast;
        current->trackLast = current->nextTrackLast;
        float currentDelta = delta * current->timeScale;
        // Example: delay 0.1 and delta 0.25 leave 0.15 seconds to play this update.
        if (current->delay > 0)
        {
            current->delay -= currentDelta;
            if (current->delay > 0)
                continue;
            currentDelta = -current->delay;
            current->delay = 0;
        }

        spTrackEntry* next = current->next;
        if (next)
        {
            // The queued entry starts when the current one's track time reaches its delay.
            // Example: trackLast 1.2 and delay 1 start it at 0.2 plus its own share of delta.
            const float nextTime = current->trackLast - next->delay;
            if (nextTime >= 0)
            {
                next->delay = 0;
                next->trackTime = nextTime + delta * next->timeScale;
                current->trackTime += currentDelta;
                setCurrent(self, i, next, 1);
                // Mix time is advanced on the promoted entry and on each entry of its chain except
                // the oldest.
                while (next->mixingFrom)
                {
                    next->mixTime += currentDelta;
                    next = next->mixingFrom;
                }
                continue;
            }
        }
        else if (current->trackLast >= current->trackEnd && !current->mixingFrom)
        {
            self->tracks[i] = nullptr;
            queuePush(self->queue, SP_ANIMATION_END, current);
            disposeNext(self, current);
            continue;
        }
        // When the whole chain has finished, every old entry gets an end notice and the chain is
        // detached.
        if (current->mixingFrom && updateMixingFrom(self, current, delta))
        {
            spTrackEntry* from = current->mixingFrom;
            current->mixingFrom = nullptr;
            while (from)
            {
                queuePush(self->queue, SP_ANIMATION_END, from);
                from = from->mixingFrom;
            }
        }
        current->trackTime += currentDelta;
    }
    drain(self->queue);
}

// Track 0 blends from the current pose. Higher tracks use the layered pose, which leaves values
// before a timeline's first frame alone. The return value is 1 when any track was applied.
int spAnimationState_apply(spAnimationState* self, spSkeleton* skeleton)
{
    if (self->animationsChanged)
        animationsChanged(self);
    int applied = 0;
    for (int i = 0; i < self->tracksCount; ++i)
    {
        spTrackEntry* current = self->tracks[i];
        if (!current || current->delay > 0)
            continue;
        applied = 1;
        const spMixPose currentPose = i == 0 ? SP_MIX_POSE_CURRENT : SP_MIX_POSE_CURRENT_LAYERED;

        // The entry's alpha times the mix progress; 0 once trackEnd is passed with nothing queued.
        float mix = current->alpha;
        if (current->mixingFrom)
            mix *= applyMixingFrom(self, current, skeleton, currentPose);
        else if (current->trackTime >= current->trackEnd && !current->next)
            mix = 0;

        const float animationLast = current->animationLast, animationTime = spTrackEntry_getAnimationTime(current);
        const int timelinesCount = current->animation->timelinesCount;
        spTimeline** timelines = current->animation->timelines;
        // At full weight every timeline applies from setup at alpha 1, and no rotation memory is
        // used.
        if (mix == 1)
        {
            for (int ii = 0; ii < timelinesCount; ++ii)
            {
                const bool events = reserveEvents(self, timelines[ii]);
                spTimeline_apply(timelines[ii], skeleton, animationLast, animationTime, events ? self->events : nullptr,
                                 &self->eventsCount, 1, SP_MIX_POSE_SETUP, SP_MIX_DIRECTION_IN);
            }
        }
        else
        {
            const int firstFrame = current->timelinesRotationCount == 0;
            float* timelinesRotation = rotationMemory(current, timelinesCount);
            for (int ii = 0; ii < timelinesCount; ++ii)
            {
                const spTimeline* timeline = timelines[ii];
                // Timelines whose mode is at least SP_TIMELINE_MODE_FIRST blend from setup; the
                // others blend from the track's pose.
                const spMixPose pose =
                    timelineMode(current, ii) >= SP_TIMELINE_MODE_FIRST ? SP_MIX_POSE_SETUP : currentPose;
                if (timeline->type == SP_TIMELINE_ROTATE && timelinesRotation)
                {
                    applyRotateTimeline(timeline, skeleton, animationTime, mix, pose, timelinesRotation, ii << 1,
                                        firstFrame);
                }
                else
                {
                    const bool events = reserveEvents(self, timeline);
                    spTimeline_apply(timeline, skeleton, animationLast, animationTime, events ? self->events : nullptr,
                                     &self->eventsCount, mix, pose, SP_MIX_DIRECTION_IN);
                }
            }
        }
        queueEvents(self, current, animationTime);
        self->eventsCount = 0;
        current->nextAnimationLast = animationTime;
        current->nextTrackLast = current->trackTime;
    }
    drain(self->queue);
    return applied;
}

// Drains are held off so that every end and dispose notice is delivered once, at the end. The old
// flag is restored so that a call from inside a listener still leaves the drain to the outer one.
void spAnimationState_clearTracks(spAnimationState* self)
{
    const int oldDrainDisabled = self->queue->drainDisabled;
    self->queue->drainDisabled = 1;
    for (int i = 0, n = self->tracksCount; i < n; ++i)
        spAnimationState_clearTrack(self, i);
    self->tracksCount = 0;
    self->queue->drainDisabled = oldDrainDisabled;
    drain(self->queue);
}

// Queues end for the current entry and its whole mixingFrom chain, and dispose for its queued
// entries; all links are cut before the drain frees them.
void spAnimationState_clearTrack(spAnimationState* self, int trackIndex)
{
    if (trackIndex < 0 || trackIndex >= self->tracksCount)
        return;
    spTrackEntry* current = self->tracks[trackIndex];
    if (!current)
        return;
    queuePush(self->queue, SP_ANIMATION_END, current);
    disposeNext(self, current);
    spTrackEntry* entry = current;
    while (spTrackEntry* from = entry->mixingFrom)
    {
        queuePush(self->queue, SP_ANIMATION_END, from);
        entry->mixingFrom = nullptr;
        entry = from;
    }
    self->tracks[trackIndex] = nullptr;
    drain(self->queue);
}

// Returns null for a negative track, a null animation, or when no room or entry can be had. Any
// queued entries of the old current are disposed.
spTrackEntry* spAnimationState_setAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop)
{
    if (trackIndex < 0 || !animation || !expandToIndex(self, trackIndex))
        return nullptr;
    spTrackEntry* current = self->tracks[trackIndex];
    // A current entry that was never applied is replaced outright: the new one mixes from its predecessor.
    const bool neverApplied = current && current->nextTrackLast == -1;
    spTrackEntry* mixFrom = neverApplied ? current->mixingFrom : current;
    spTrackEntry* entry = createEntry(self, trackIndex, animation, loop, mixFrom);
    if (!entry)
        return nullptr;
    int interrupt = 1;
    if (current)
    {
        // The never-applied entry is ended, and its predecessor goes back on the track so that
        // setCurrent mixes the new entry from it. No interrupt notice is sent for that
        // predecessor.
        if (neverApplied)
        {
            self->tracks[trackIndex] = current->mixingFrom;
            queuePush(self->queue, SP_ANIMATION_INTERRUPT, current);
            queuePush(self->queue, SP_ANIMATION_END, current);
            disposeNext(self, current);
            interrupt = 0;
        }
        else
        {
            disposeNext(self, current);
        }
    }
    setCurrent(self, trackIndex, entry, interrupt);
    drain(self->queue);
    return entry;
}

// Appends after the last queued entry; on an empty track the new entry becomes current at once.
spTrackEntry* spAnimationState_addAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop,
                                            float delay)
{
    if (trackIndex < 0 || !animation || !expandToIndex(self, trackIndex))
        return nullptr;
    spTrackEntry* last = self->tracks[trackIndex];
    if (last)
        while (last->next)
            last = last->next;
    spTrackEntry* entry = createEntry(self, trackIndex, animation, loop, last);
    if (!entry)
        return nullptr;
    if (!last)
    {
        setCurrent(self, trackIndex, entry, 1);
        drain(self->queue);
    }
    else
    {
        last->next = entry;
        // A non-positive delay counts from the end of the previous entry, minus the data's mix.
        // Example: looping, duration 2 and trackTime 3.5 give 2 * (1 + 1) = 4; with a mix of 0.2
        // the delay is 3.8. A zero duration gives 0.
        if (delay <= 0)
        {
            const float duration = last->animationEnd - last->animationStart;
            if (duration != 0)
            {
                if (last->loop)
                    delay += duration * (1 + std::trunc(last->trackTime / duration));
                else
                    delay += duration;
                delay -= spAnimationStateData_getMix(self->data, last->animation, animation);
            }
            else
            {
                delay = 0;
            }
        }
    }
    entry->delay = delay;
    return entry;
}

// trackEnd equal to the mix length lets update end the track once the mix out is over.
spTrackEntry* spAnimationState_setEmptyAnimation(spAnimationState* self, int trackIndex, float mixDuration)
{
    spTrackEntry* entry = spAnimationState_setAnimation(self, trackIndex, SP_EMPTY_ANIMATION, 0);
    if (entry)
    {
        entry->mixDuration = mixDuration;
        entry->trackEnd = mixDuration;
    }
    return entry;
}

spTrackEntry* spAnimationState_addEmptyAnimation(spAnimationState* self, int trackIndex, float mixDuration, float delay)
{
    // Example: delay 0, mixDuration 0.5, a previous one-shot of 2 seconds and a data mix of 0 give
    // -0.5, then 1.5 once addAnimation adds the duration.
    if (delay <= 0)
        delay -= mixDuration;
    spTrackEntry* entry = spAnimationState_addAnimation(self, trackIndex, SP_EMPTY_ANIMATION, 0, delay);
    if (entry)
    {
        entry->mixDuration = mixDuration;
        entry->trackEnd = mixDuration;
    }
    return entry;
}

// Drains are held off across all tracks and done once at the end.
void spAnimationState_setEmptyAnimations(spAnimationState* self, float mixDuration)
{
    const int oldDrainDisabled = self->queue->drainDisabled;
    self->queue->drainDisabled = 1;
    for (int i = 0, n = self->tracksCount; i < n; ++i)
        if (spTrackEntry* current = self->tracks[i])
            spAnimationState_setEmptyAnimation(self, current->trackIndex, mixDuration);
    self->queue->drainDisabled = oldDrainDisabled;
    drain(self->queue);
}

// Null for an index outside the tracks, as well as for an empty track.
spTrackEntry* spAnimationState_getCurrent(const spAnimationState* self, int trackIndex)
{
    if (trackIndex < 0 || trackIndex >= self->tracksCount)
        return nullptr;
    return self->tracks[trackIndex];
}
