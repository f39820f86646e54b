// Timelines with one time per frame: attachment, deform, event and draw order.
#include <cstring>

#include "editor-support/skeleton/Animation.h"
#include "editor-support/skeleton/Attachment.h"
#include "editor-support/skeleton/EventData.h"
#include "editor-support/skeleton/MeshAttachment.h"
#include "editor-support/skeleton/Skeleton.h"
#include "editor-support/skeleton/Slot.h"
#include "editor-support/skeleton/SlotData.h"
#include "editor-support/skeleton/TimelineSupport.h"

namespace {

// Index of the frame in force at time (at or after the first frame's time).
int frameBefore(const float* frames, int framesCount, float time)
{
    // Precondition: framesCount > 0 and time is not before the first frame, which every caller
    // checks first. The test is negated so that a time at or past the last frame's time, or a NaN
    // time, takes the last frame. Otherwise the search result is used as the first frame later
    // than time, so one less is the frame in force.
    if (!(time < frames[framesCount - 1]))
        return framesCount - 1;
    return _spCurveTimeline_binarySearch1(frames, framesCount, time) - 1;
}

// Guards against a stored slot index that does not fit this skeleton; apply functions return
// without change when this gives null.
spSlot* slotAt(const spSkeleton* skeleton, int slotIndex)
{
    if (slotIndex < 0 || slotIndex >= skeleton->slotsCount)
        return nullptr;
    return skeleton->slots[slotIndex];
}

// A null name clears the slot's attachment; any other name is looked up among the attachments the
// skeleton has for that slot index.
void setAttachmentByName(spSkeleton* skeleton, spSlot* slot, int slotIndex, const char* name)
{
    spSlot_setAttachment(slot, name ? spSkeleton_getAttachmentForSlotIndex(skeleton, slotIndex, name) : nullptr);
}

// Attachments switch rather than blend, so lastTime, events and alpha are ignored; only pose and
// direction pick between the setup attachment and the keyed one.
void applyAttachment(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*, float,
                     spMixPose pose, spMixDirection direction)
{
    const spAttachmentTimeline* self = reinterpret_cast<const spAttachmentTimeline*>(timeline);
    spSlot* slot = slotAt(skeleton, self->slotIndex);
    if (!slot || self->framesCount <= 0)
        return;
    // Mixing out under the setup pose puts the slot's setup attachment back, whatever the time.
    if (direction == SP_MIX_DIRECTION_OUT && pose == SP_MIX_POSE_SETUP)
    {
        setAttachmentByName(skeleton, slot, self->slotIndex, slot->data->attachmentName);
        return;
    }
    // Before the first frame only the setup pose resets the slot; the current and layered poses
    // leave whatever attachment the slot has.
    if (time < self->frames[0])
    {
        if (pose == SP_MIX_POSE_SETUP)
            setAttachmentByName(skeleton, slot, self->slotIndex, slot->data->attachmentName);
        return;
    }
    const int frame = frameBefore(self->frames, self->framesCount, time);
    setAttachmentByName(skeleton, slot, self->slotIndex, self->attachmentNames[frame]);
}

// Two timelines with the same id touch the same property; AnimationState uses this to give each
// timeline a mode.
int attachmentPropertyId(const spTimeline* timeline)
{
    return _spPropertyId(0x4000000, reinterpret_cast<const spAttachmentTimeline*>(timeline)->slotIndex);
}

// Also called by create when an allocation fails. There framesCount has not been stored yet, and
// the names are walked only when the name array exists.
void disposeAttachment(spTimeline* timeline)
{
    spAttachmentTimeline* self = reinterpret_cast<spAttachmentTimeline*>(timeline);
    _spTimeline_deinit(timeline);
    if (self->attachmentNames)
        for (int i = 0; i < self->framesCount; ++i)
            SP_FREE(self->attachmentNames[i]);
    SP_FREE(self->attachmentNames);
    SP_FREE(self->frames);
    SP_FREE(self);
}

// Floats of deform data the attachment takes: 2 per vertex, or 2 per (vertex, bone) pair when weighted.
int deformLength(const spVertexAttachment* attachment)
{
    // Weighted example: 12 vertex floats give 12 / 3 * 2 = 8 deform floats; unweighted, 12 stay
    // 12.
    return attachment->bones ? attachment->verticesCount / 3 * 2 : attachment->verticesCount;
}

// Deforms the slot only when its attachment is this timeline's, or a mesh that inherits deform
// from it. The slot's attachmentVertices buffer holds the result and attachmentVerticesCount marks
// how much of it is valid.
void applyDeform(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*, float alpha,
                 spMixPose pose, spMixDirection)
{
    const spDeformTimeline* self = reinterpret_cast<const spDeformTimeline*>(timeline);
    spSlot* slot = slotAt(skeleton, self->slotIndex);
    if (!slot || self->framesCount <= 0 || !self->attachment)
        return;
    const spAttachment* slotAttachment = slot->attachment;
    // Any other attachment on the slot, or a mesh with a different parent, leaves the slot
    // untouched.
    if (slotAttachment != self->attachment)
    {
        if (!slotAttachment || slotAttachment->type != SP_ATTACHMENT_MESH)
            return;
        const spMeshAttachment* mesh = reinterpret_cast<const spMeshAttachment*>(slotAttachment);
        if (!mesh->inheritDeform || reinterpret_cast<const spAttachment*>(mesh->parentMesh) != self->attachment)
            return;
    }
    const spVertexAttachment* vertexAttachment = reinterpret_cast<const spVertexAttachment*>(self->attachment);
    const int vertexCount = self->frameVerticesCount;
    // Data that does not fit the attachment would make the world vertices read past the buffer.
    if (vertexCount <= 0 || vertexCount != deformLength(vertexAttachment))
        return;
    const float* frames = self->frames;
    const int framesCount = self->framesCount;
    // Written as "not before" so that a NaN time or frame time takes a frame: past the first frame's
    // test below, one of the two is always a frame.
    const int lastFrame = !(time < frames[framesCount - 1]) ? framesCount - 1 : -1;
    // nextFrame is set only when time lies strictly inside the keyed range. Example: frame times
    // [0, 0.5, 1] and time 0.25 give a search result of 1, so frames 0 and 1 are blended.
    const int nextFrame =
        !(time < frames[0]) && lastFrame < 0 ? _spCurveTimeline_binarySearch1(frames, framesCount, time) : -1;
    // A frame whose vertices were never set (or whose copy failed) stops the whole apply, so the
    // slot keeps its earlier deform.
    if ((lastFrame >= 0 && !self->frameVertices[lastFrame]) ||
        (nextFrame > 0 && (!self->frameVertices[nextFrame - 1] || !self->frameVertices[nextFrame])))
        return;

    // The buffer is replaced only when it is both too short in use and too small in capacity. Its
    // old contents are dropped, and the count is reset to 0 so that the next step treats them as
    // absent.
    if (slot->attachmentVerticesCount < vertexCount && slot->attachmentVerticesCapacity < vertexCount)
    {
        SP_FREE(slot->attachmentVertices);
        slot->attachmentVertices = SP_MALLOC(float, vertexCount);
        slot->attachmentVerticesCapacity = slot->attachmentVertices ? vertexCount : 0;
        slot->attachmentVerticesCount = 0;
        if (!slot->attachmentVertices)
            return;
    }
    // With no valid deform in the buffer there is nothing to blend from, so the key is written in
    // full.
    if (slot->attachmentVerticesCount == 0)
        alpha = 1;
    float* vertices = slot->attachmentVertices;
    const float* setup = vertexAttachment->vertices;
    const bool weighted = vertexAttachment->bones != nullptr;

    // A count of 0 means the slot has no deform. The setup pose, and a full-weight current pose,
    // clear the deform. A partial current pose moves it toward the setup vertices, whose weighted
    // offsets are zero, so those are only scaled by 1 - alpha.
    if (time < frames[0])
    {
        switch (pose)
        {
        case SP_MIX_POSE_SETUP:
            slot->attachmentVerticesCount = 0;
            return;
        case SP_MIX_POSE_CURRENT:
            if (alpha == 1)
            {
                slot->attachmentVerticesCount = 0;
                return;
            }
            slot->attachmentVerticesCount = vertexCount;
            if (!weighted)
                for (int i = 0; i < vertexCount; ++i)
                    vertices[i] += (setup[i] - vertices[i]) * alpha;
            else
                for (int i = 0; i < vertexCount; ++i)
                    vertices[i] *= 1 - alpha;
            return;
        case SP_MIX_POSE_CURRENT_LAYERED:
            return;
        }
        return;
    }

    // Marked valid before the blend writes every one of the vertexCount floats.
    slot->attachmentVerticesCount = vertexCount;
    // key(i) is the target value of float i. At full weight it overwrites. The setup pose blends
    // from the setup vertices, or from zero offsets when weighted. The current and layered poses
    // blend from what the buffer holds.
    const auto blend = [&](auto key) {
        if (alpha == 1)
        {
            for (int i = 0; i < vertexCount; ++i)
                vertices[i] = key(i);
        }
        else if (pose == SP_MIX_POSE_SETUP)
        {
            if (!weighted)
                for (int i = 0; i < vertexCount; ++i)
                    vertices[i] = setup[i] + (key(i) - setup[i]) * alpha;
            else
                for (int i = 0; i < vertexCount; ++i)
                    vertices[i] = key(i) * alpha;
        }
        else
        {
            for (int i = 0; i < vertexCount; ++i)
                vertices[i] += (key(i) - vertices[i]) * alpha;
        }
    };
    // At or past the last frame its vertices are used unchanged, without curve lookup.
    if (lastFrame >= 0)
    {
        const float* last = self->frameVertices[lastFrame];
        blend([last](int i) { return last[i]; });
        return;
    }
    const float* previous = self->frameVertices[nextFrame - 1];
    const float* next = self->frameVertices[nextFrame];
    const float frameTime = frames[nextFrame];
    // The percent works out to (time - previous time) / (next time - previous time). Example:
    // times 0.5 and 1 at time 0.75 give 1 - (-0.25) / (-0.5) = 0.5, which is then shaped by the
    // curve of interval nextFrame - 1.
    const float percent = spCurveTimeline_getCurvePercent(&self->super, nextFrame - 1,
                                                          1 - (time - frameTime) / (frames[nextFrame - 1] - frameTime));
    blend([previous, next, percent](int i) { return previous[i] + (next[i] - previous[i]) * percent; });
}

int deformPropertyId(const spTimeline* timeline)
{
    const spDeformTimeline* self = reinterpret_cast<const spDeformTimeline*>(timeline);
    // The sum is taken in unsigned arithmetic, so wrapping is defined in the language, then cast
    // back. A timeline with no attachment counts its id as 0.
    const int id = self->attachment ? reinterpret_cast<const spVertexAttachment*>(self->attachment)->id : 0;
    return static_cast<int>(0x30000000u + static_cast<unsigned>(id) + static_cast<unsigned>(self->slotIndex));
}

void disposeDeform(spTimeline* timeline)
{
    spDeformTimeline* self = reinterpret_cast<spDeformTimeline*>(timeline);
    // The curve data is released before the per-frame vertex copies and the arrays that hold them.
    _spCurveTimeline_deinit(&self->super);
    if (self->frameVertices)
        for (int i = 0; i < self->framesCount; ++i)
            SP_FREE(self->frameVertices[i]);
    SP_FREE(self->frameVertices);
    SP_FREE(self->frames);
    SP_FREE(self);
}

// Precondition: firedEvents has room for framesCount more events past *eventsCount, which
// reserveEvents in AnimationState provides. Alpha, pose and direction have no effect on events.
void applyEvent(const spTimeline* timeline, spSkeleton* skeleton, float lastTime, float time, spEvent** firedEvents,
                int* eventsCount, float alpha, spMixPose pose, spMixDirection direction)
{
    const spEventTimeline* self = reinterpret_cast<const spEventTimeline*>(timeline);
    if (!firedEvents || !eventsCount || self->framesCount <= 0)
        return;
    const float* frames = self->frames;
    const int framesCount = self->framesCount;
    // A lastTime later than time means playback wrapped. After the recursive call, lastTime = -1
    // makes the rest start from the first frame.
    if (lastTime > time)
    {
        // The animation looped: the events after the old time first.
        applyEvent(timeline, skeleton, lastTime, 2147483648.0f, firedEvents, eventsCount, alpha, pose, direction);
        lastTime = -1;
    }
    else if (!(lastTime < frames[framesCount - 1]))
    {
        return;
    }
    if (time < frames[0])
        return;
    int frame;
    // The start frame is 0 when lastTime is before any frame. Otherwise it is the search result,
    // walked back to the first of any frames sharing that frame's time, so that all events keyed
    // at one time fire together.
    if (lastTime < frames[0])
    {
        frame = 0;
    }
    else
    {
        frame = _spCurveTimeline_binarySearch1(frames, framesCount, lastTime);
        const float frameTime = frames[frame];
        while (frame > 0 && frames[frame - 1] == frameTime)
            --frame;
    }
    // Fires each frame, in order, whose time is not after time; the events stay owned by the
    // timeline.
    for (; frame < framesCount && time >= frames[frame]; ++frame)
        firedEvents[(*eventsCount)++] = self->events[frame];
}

// Every event timeline shares this one id, so only the first one met when modes are computed gets
// a first-timeline mode.
int eventPropertyId(const spTimeline*) { return 0x7000000; }

// The events were handed over in setFrame and are disposed here with the timeline.
void disposeEvent(spTimeline* timeline)
{
    spEventTimeline* self = reinterpret_cast<spEventTimeline*>(timeline);
    _spTimeline_deinit(timeline);
    if (self->events)
        for (int i = 0; i < self->framesCount; ++i)
            spEvent_dispose(self->events[i]);
    SP_FREE(self->events);
    SP_FREE(self->frames);
    SP_FREE(self);
}

// Restores the setup order by copying the slots array; drawOrder must hold slotsCount pointers.
void setSetupDrawOrder(spSkeleton* skeleton)
{
    if (skeleton->slotsCount > 0)
        std::memcpy(skeleton->drawOrder, skeleton->slots, sizeof(spSlot*) * static_cast<size_t>(skeleton->slotsCount));
}

// Like attachments, draw order switches without blending. A frame whose order is missing, of the
// wrong size or out of range falls back to the setup order.
void applyDrawOrder(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*, float,
                    spMixPose pose, spMixDirection direction)
{
    const spDrawOrderTimeline* self = reinterpret_cast<const spDrawOrderTimeline*>(timeline);
    if (self->framesCount <= 0)
        return;
    if (direction == SP_MIX_DIRECTION_OUT && pose == SP_MIX_POSE_SETUP)
    {
        setSetupDrawOrder(skeleton);
        return;
    }
    if (time < self->frames[0])
    {
        if (pose == SP_MIX_POSE_SETUP)
            setSetupDrawOrder(skeleton);
        return;
    }
    const int frame = frameBefore(self->frames, self->framesCount, time);
    const int* order = self->drawOrders[frame];
    const int slotsCount = skeleton->slotsCount;
    // A null order stands for the setup order. An order built for a different slot count than the
    // skeleton's also falls back to it.
    if (!order || self->slotsCount != slotsCount)
    {
        setSetupDrawOrder(skeleton);
        return;
    }
    // Every index is checked before any is written, so a bad order cannot leave drawOrder partly
    // rewritten.
    for (int i = 0; i < slotsCount; ++i)
    {
        if (order[i] < 0 || order[i] >= slotsCount)
        {
            setSetupDrawOrder(skeleton);
            return;
        }
    }
    for (int i = 0; i < slotsCount; ++i)
        skeleton->drawOrder[i] = skeleton->slots[order[i]];
}

int drawOrderPropertyId(const spTimeline*) { return 0x8000000; }

void disposeDrawOrder(spTimeline* timeline)
{
    spDrawOrderTimeline* self = reinterpret_cast<spDrawOrderTimeline*>(timeline);
    _spTimeline_deinit(timeline);
    if (self->drawOrders)
        for (int i = 0; i < self->framesCount; ++i)
            SP_FREE(self->drawOrders[i]);
    SP_FREE(self->drawOrders);
    SP_FREE(self->frames);
    SP_FREE(self);
}

bool validFrame(int frameIndex, int framesCount) { return frameIndex >= 0 && frameIndex < framesCount; }

} // namespace

// A zero frame count still allocates one element, so a null result from the allocation always
// means failure.
spAttachmentTimeline* spAttachmentTimeline_create(int framesCount)
{
    if (framesCount < 0)
        return nullptr;
    spAttachmentTimeline* self = SP_NEW(spAttachmentTimeline);
    if (!self)
        return nullptr;
    if (!_spTimeline_init(&self->super, SP_TIMELINE_ATTACHMENT, disposeAttachment, applyAttachment,
                          attachmentPropertyId))
    {
        SP_FREE(self);
        return nullptr;
    }
    // On failure the timeline's own dispose frees whatever was allocated.
    self->frames = SP_CALLOC(float, framesCount > 0 ? framesCount : 1);
    self->attachmentNames = SP_CALLOC(char*, framesCount > 0 ? framesCount : 1);
    if (!self->frames || !self->attachmentNames)
    {
        disposeAttachment(&self->super);
        return nullptr;
    }
    self->framesCount = framesCount;
    return self;
}

// Indices outside the timeline are ignored. The name goes to _spReplaceString for that frame's
// entry.
void spAttachmentTimeline_setFrame(spAttachmentTimeline* self, int frameIndex, float time, const char* attachmentName)
{
    if (!validFrame(frameIndex, self->framesCount))
        return;
    self->frames[frameIndex] = time;
    _spReplaceString(&self->attachmentNames[frameIndex], attachmentName);
}

spDeformTimeline* spDeformTimeline_create(int framesCount, int frameVerticesCount)
{
    if (framesCount < 0 || frameVerticesCount < 0)
        return nullptr;
    spDeformTimeline* self = SP_NEW(spDeformTimeline);
    if (!self)
        return nullptr;
    if (!_spCurveTimeline_init(&self->super, SP_TIMELINE_DEFORM, framesCount, disposeDeform, applyDeform,
                               deformPropertyId))
    {
        SP_FREE(self);
        return nullptr;
    }
    self->frames = SP_CALLOC(float, framesCount > 0 ? framesCount : 1);
    self->frameVertices = SP_CALLOC(float*, framesCount > 0 ? framesCount : 1);
    if (!self->frames || !self->frameVertices)
    {
        disposeDeform(&self->super.super);
        return nullptr;
    }
    self->framesCount = framesCount;
    self->frameVerticesCount = frameVerticesCount;
    return self;
}

// Precondition: vertices holds frameVerticesCount floats. A null array, or a failed copy, leaves
// the frame null, and applyDeform then does nothing whenever that frame is needed.
void spDeformTimeline_setFrame(spDeformTimeline* self, int frameIndex, float time, const float* vertices)
{
    if (!validFrame(frameIndex, self->framesCount))
        return;
    self->frames[frameIndex] = time;
    SP_FREE(self->frameVertices[frameIndex]);
    self->frameVertices[frameIndex] = nullptr;
    if (!vertices)
        return;
    float* copy = SP_MALLOC(float, self->frameVerticesCount > 0 ? self->frameVerticesCount : 1);
    if (copy && self->frameVerticesCount > 0)
        std::memcpy(copy, vertices, sizeof(float) * static_cast<size_t>(self->frameVerticesCount));
    self->frameVertices[frameIndex] = copy;
}

spEventTimeline* spEventTimeline_create(int framesCount)
{
    if (framesCount < 0)
        return nullptr;
    spEventTimeline* self = SP_NEW(spEventTimeline);
    if (!self)
        return nullptr;
    if (!_spTimeline_init(&self->super, SP_TIMELINE_EVENT, disposeEvent, applyEvent, eventPropertyId))
    {
        SP_FREE(self);
        return nullptr;
    }
    self->frames = SP_CALLOC(float, framesCount > 0 ? framesCount : 1);
    self->events = SP_CALLOC(spEvent*, framesCount > 0 ? framesCount : 1);
    if (!self->frames || !self->events)
    {
        disposeEvent(&self->super);
        return nullptr;
    }
    self->framesCount = framesCount;
    return self;
}

// The event's own time becomes the frame's time, so frames must be set in time order for the
// searches in applyEvent. Any event already at the index is disposed.
void spEventTimeline_setFrame(spEventTimeline* self, int frameIndex, spEvent* event)
{
    if (!validFrame(frameIndex, self->framesCount) || !event)
    {
        // The timeline would have owned it.
        spEvent_dispose(event);
        return;
    }
    self->frames[frameIndex] = event->time;
    spEvent_dispose(self->events[frameIndex]);
    self->events[frameIndex] = event;
}

// slotsCount fixes how many indices each frame's order copies; applyDrawOrder falls back to setup
// when it differs from the skeleton's.
spDrawOrderTimeline* spDrawOrderTimeline_create(int framesCount, int slotsCount)
{
    if (framesCount < 0 || slotsCount < 0)
        return nullptr;
    spDrawOrderTimeline* self = SP_NEW(spDrawOrderTimeline);
    if (!self)
        return nullptr;
    if (!_spTimeline_init(&self->super, SP_TIMELINE_DRAWORDER, disposeDrawOrder, applyDrawOrder, drawOrderPropertyId))
    {
        SP_FREE(self);
        return nullptr;
    }
    self->frames = SP_CALLOC(float, framesCount > 0 ? framesCount : 1);
    self->drawOrders = SP_CALLOC(int*, framesCount > 0 ? framesCount : 1);
    if (!self->frames || !self->drawOrders)
    {
        disposeDrawOrder(&self->super);
        return nullptr;
    }
    self->framesCount = framesCount;
    self->slotsCount = slotsCount;
    return self;
}

// Precondition: drawOrder holds slotsCount indices. A null order, or a failed copy, stores null,
// which applyDrawOrder treats as the setup order.
void spDrawOrderTimeline_setFrame(spDrawOrderTimeline* self, int frameIndex, float time, const int* drawOrder)
{
    if (!validFrame(frameIndex, self->framesCount))
        return;
    self->frames[frameIndex] = time;
    SP_FREE(self->drawOrders[frameIndex]);
    self->drawOrders[frameIndex] = nullptr;
    if (!drawOrder)
        return;
    int* copy = SP_MALLOC(int, self->slotsCount > 0 ? self->slotsCount : 1);
    if (copy && self->slotsCount > 0)
        std::memcpy(copy, drawOrder, sizeof(int) * static_cast<size_t>(self->slotsCount));
    self->drawOrders[frameIndex] = copy;
}
