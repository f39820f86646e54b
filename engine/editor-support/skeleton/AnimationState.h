#pragma once

#include "editor-support/skeleton/SkeletonArrays.h"

struct spAnimation;
struct spAnimationState;
struct spAnimationStateData;
struct spEvent;
struct spSkeleton;
struct spTrackEntry;

// Notice kinds of the animation state.
enum spEventType
{
    SP_ANIMATION_START = 0,
    SP_ANIMATION_INTERRUPT = 1,
    SP_ANIMATION_END = 2,
    SP_ANIMATION_COMPLETE = 3,
    SP_ANIMATION_DISPOSE = 4,
    SP_ANIMATION_EVENT = 5
};

// event is set for event notices only. After end and dispose notices the entry is freed.
using spAnimationStateListener = void (*)(spAnimationState* state, spEventType type, spTrackEntry* entry,
                                          spEvent* event);

SP_DECLARE_ARRAY(spTrackEntryArray, spTrackEntry*)

// How a timeline of an entry blends, computed when entries start or end.
enum
{
    SP_TIMELINE_MODE_SUBSEQUENT = 0,
    SP_TIMELINE_MODE_FIRST = 1,
    SP_TIMELINE_MODE_DIP = 2,
    SP_TIMELINE_MODE_DIP_MIX = 3
};

// One playing or queued animation.
struct spTrackEntry
{
    spAnimation* animation;
    spTrackEntry* next;       // queued to follow this one
    spTrackEntry* mixingFrom; // the entry this one fades in over
    spAnimationStateListener listener;
    int trackIndex;
    int loop;
    float eventThreshold, attachmentThreshold, drawOrderThreshold;
    float animationStart, animationEnd, animationLast, nextAnimationLast;
    float delay, trackTime, trackLast, nextTrackLast, trackEnd, timeScale;
    float alpha, mixTime, mixDuration, interruptAlpha, totalAlpha;
    spIntArray* timelineData;
    spTrackEntryArray* timelineDipMix;
    float* timelinesRotation; // total turn and last difference per timeline
    int timelinesRotationCount;
    int timelinesRotationCapacity;
    void* rendererObject;
};

union _spEventQueueItem
{
    int type;
    spTrackEntry* entry;
    spEvent* event;
};

struct _spEventQueue
{
    spAnimationState* state;
    _spEventQueueItem* objects;
    int objectsCount;
    int objectsCapacity;
    int drainDisabled;
};

struct spAnimationState
{
    spAnimationStateData* data; // not owned
    int tracksCount;
    spTrackEntry** tracks;
    spAnimationStateListener listener; // after each entry's own listener
    float timeScale;
    spTrackEntryArray* mixingTo;
    void* rendererObject;

    int tracksCapacity;
    int eventsCount;
    int eventsCapacity; // grows so that no fired event is lost
    spEvent** events;
    _spEventQueue* queue;
    int* propertyIDs;
    int propertyIDsCount;
    int propertyIDsCapacity;
    int animationsChanged;
};

// The animation of empty entries ("<empty>", no timelines), made by the first state.
extern spAnimation* SP_EMPTY_ANIMATION;

spAnimationState* spAnimationState_create(spAnimationStateData* data);
// Entries still current or queued receive dispose; notices in the queue are not delivered.
void spAnimationState_dispose(spAnimationState* self);
void spAnimationState_update(spAnimationState* self, float delta);
// Non-zero when at least one entry was applied.
int spAnimationState_apply(spAnimationState* self, spSkeleton* skeleton);
void spAnimationState_clearTracks(spAnimationState* self);
void spAnimationState_clearTrack(spAnimationState* self, int trackIndex);
// The new entry; null for a negative track, no animation, or when the track cannot be made.
spTrackEntry* spAnimationState_setAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop);
spTrackEntry* spAnimationState_addAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop,
                                            float delay);
spTrackEntry* spAnimationState_setEmptyAnimation(spAnimationState* self, int trackIndex, float mixDuration);
spTrackEntry* spAnimationState_addEmptyAnimation(spAnimationState* self, int trackIndex, float mixDuration,
                                                 float delay);
void spAnimationState_setEmptyAnimations(spAnimationState* self, float mixDuration);
// The current entry of the track, or null.
spTrackEntry* spAnimationState_getCurrent(const spAnimationState* self, int trackIndex);

float spTrackEntry_getAnimationTime(const spTrackEntry* entry);
