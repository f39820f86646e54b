/*
 * Builds and runs keyframed animation timelines for a skeleton in a C style. An spAnimation owns
 * an array of timeline pointers, and each timeline carries its own vtable of apply, getPropertyId
 * and dispose, set up by _spTimeline_init, so spTimeline_apply and spTimeline_dispose dispatch
 * without knowing the concrete kind. Every concrete timeline here comes from createBase, which
 * puts the keyframe floats and the Bezier tables of its curves in one allocation; the setFrame
 * functions then fill that array frame by frame. When applied, a timeline finds its bone, slot or
 * constraint by index and falls back toward the setup pose before its first key. Otherwise it
 * finds the surrounding frames and the curve percent, then blends the keyed value in by alpha
 * according to pose and direction.
 */
#include "editor-support/skeleton/Animation.h"

#include "editor-support/skeleton/Bone.h"
#include "editor-support/skeleton/BoneData.h"
#include "editor-support/skeleton/ConstraintData.h"
#include "editor-support/skeleton/IkConstraint.h"
#include "editor-support/skeleton/PathConstraint.h"
#include "editor-support/skeleton/Skeleton.h"
#include "editor-support/skeleton/Slot.h"
#include "editor-support/skeleton/SlotData.h"
#include "editor-support/skeleton/TimelineSupport.h"
#include "editor-support/skeleton/TransformConstraint.h"

spAnimation* spAnimation_create(const char* name, int timelinesCount)
{
    // A negative count fails at once; zero is allowed and still gets one slot, so the allocation
    // is never requested for zero elements.
    if (timelinesCount < 0)
        return nullptr;
    spAnimation* self = SP_NEW(spAnimation);
    if (!self)
        return nullptr;
    // name may be null; only a failed copy of a non-null name counts as an error below.
    self->name = _spCopyString(name);
    self->timelines = SP_CALLOC(spTimeline*, timelinesCount > 0 ? timelinesCount : 1);
    if ((name && !self->name) || !self->timelines)
    {
        SP_FREE(self->name);
        SP_FREE(self->timelines);
        SP_FREE(self);
        return nullptr;
    }
    // The slots start null from SP_CALLOC and the caller fills them; any left null are skipped on
    // disposal because spTimeline_dispose ignores null.
    self->timelinesCount = timelinesCount;
    return self;
}

void spAnimation_dispose(spAnimation* self)
{
    if (!self)
        return;
    // The animation owns its timelines: each is disposed through its own vtable before the array
    // and the name are freed.
    for (int i = 0; i < self->timelinesCount; ++i)
        spTimeline_dispose(self->timelines[i]);
    SP_FREE(self->timelines);
    SP_FREE(self->name);
    SP_FREE(self);
}

int _spTimeline_init(spTimeline* self, spTimelineType type, void (*dispose)(spTimeline*),
                     void (*apply)(const spTimeline*, spSkeleton*, float, float, spEvent**, int*, float, spMixPose,
                                   spMixDirection),
                     int (*getPropertyId)(const spTimeline*))
{
    // Each timeline gets its own vtable block, released by _spTimeline_deinit; on failure the type
    // and vtable are left unset and 0 is returned.
    _spTimelineVtable* table = SP_NEW(_spTimelineVtable);
    if (!table)
        return 0;
    table->apply = apply;
    table->getPropertyId = getPropertyId;
    table->dispose = dispose;
    self->type = type;
    self->vtable = table;
    return 1;
}

void _spTimeline_deinit(spTimeline* self) { SP_FREE(self->vtable); }

void spTimeline_dispose(spTimeline* self)
{
    // For timelines from createBase the dispose function is disposeBase, which frees the vtable,
    // the frames and the timeline itself, so self is gone after the call.
    if (self)
        self->vtable->dispose(self);
}

void spTimeline_apply(const spTimeline* self, spSkeleton* skeleton, float lastTime, float time, spEvent** firedEvents,
                      int* eventsCount, float alpha, spMixPose pose, spMixDirection direction)
{
    // self must be a live, initialised timeline; the call goes straight through its vtable.
    self->vtable->apply(self, skeleton, lastTime, time, firedEvents, eventsCount, alpha, pose, direction);
}

int spTimeline_getPropertyId(const spTimeline* self) { return self->vtable->getPropertyId(self); }

int _spCurveTimeline_init(spCurveTimeline* self, spTimelineType type, int framesCount, void (*dispose)(spTimeline*),
                          void (*apply)(const spTimeline*, spSkeleton*, float, float, spEvent**, int*, float, spMixPose,
                                        spMixDirection),
                          int (*getPropertyId)(const spTimeline*))
{
    if (!_spTimeline_init(&self->super, type, dispose, apply, getPropertyId))
        return 0;
    // There is one curve per gap between neighbouring frames, so fewer than two frames means no
    // curve table, and curves and curvesCount are not written here.
    if (framesCount > 1)
    {
        self->curves = SP_CALLOC(float, static_cast<size_t>(framesCount - 1) * SP_BEZIER_SIZE);
        if (!self->curves)
        {
            // Releases the vtable made just above, so a failed init leaves nothing allocated.
            _spTimeline_deinit(&self->super);
            return 0;
        }
        self->curvesCount = framesCount - 1;
    }
    return 1;
}

void _spCurveTimeline_deinit(spCurveTimeline* self)
{
    _spTimeline_deinit(&self->super);
    SP_FREE(self->curves);
}

void spCurveTimeline_setStepped(spCurveTimeline* self, int frameIndex)
{
    // Out-of-range indices are ignored. Curve i governs the gap from frame i to frame i + 1, and
    // only its tag float is written.
    if (frameIndex < 0 || frameIndex >= self->curvesCount)
        return;
    self->curves[frameIndex * SP_BEZIER_SIZE] = SP_CURVE_STEPPED;
}

void spCurveTimeline_setCurve(spCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2, float cy2)
{
    if (frameIndex < 0 || frameIndex >= self->curvesCount)
        return;
    // Forward differencing of the cubic Bezier from (0,0) through (cx1,cy1) and (cx2,cy2) to
    // (1,1): these are the first, second and third differences at equal parameter steps, so each
    // sample below costs only additions.
    const float tmpx = (-cx1 * 2 + cx2) * 0.03f, tmpy = (-cy1 * 2 + cy2) * 0.03f;
    const float dddfx = ((cx1 - cx2) * 3 + 1) * 0.006f, dddfy = ((cy1 - cy2) * 3 + 1) * 0.006f;
    float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
    float dfx = cx1 * 0.3f + tmpx + dddfx * 0.16666667f, dfy = cy1 * 0.3f + tmpy + dddfy * 0.16666667f;
    float x = dfx, y = dfy;
    float* curves = self->curves;
    int i = frameIndex * SP_BEZIER_SIZE;
    // The type tag goes first, then x,y sample pairs fill the rest of this curve's SP_BEZIER_SIZE
    // floats.
    curves[i++] = SP_CURVE_BEZIER;
    // Each pass stores one point, then steps the differences: the third difference is constant, so
    // the second grows by it and the first grows by the second.
    for (int n = i + SP_BEZIER_SIZE - 1; i < n; i += 2)
    {
        curves[i] = x;
        curves[i + 1] = y;
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        x += dfx;
        y += dfy;
    }
}

float spCurveTimeline_getCurvePercent(const spCurveTimeline* self, int frameIndex, float percent)
{
    // percent is clamped to [0, 1] first, and a frame with no curve entry plays linearly.
    percent = percent < 0 ? 0 : (percent > 1 ? 1 : percent);
    if (frameIndex < 0 || frameIndex >= self->curvesCount)
        return percent;
    const float* curves = self->curves;
    int i = frameIndex * SP_BEZIER_SIZE;
    const float type = curves[i];
    // Stepped holds the earlier frame's value until the next frame, so the blend fraction is
    // always 0.
    if (type == SP_CURVE_STEPPED)
        return 0;
    // Any tag other than stepped or Bezier is treated as linear.
    if (type != SP_CURVE_BEZIER)
        return percent;
    ++i;
    float x = 0;
    // Finds the first sample whose x reaches percent and interpolates linearly between it and the
    // previous sample, or the origin for the first sample. Samples (0.2, 0.1) and (0.6, 0.7) with
    // percent 0.5 give 0.1 + 0.6 * 0.3 / 0.4 = 0.55.
    for (int start = i, n = i + SP_BEZIER_SIZE - 1; i < n; i += 2)
    {
        x = curves[i];
        if (x >= percent)
        {
            if (i == start)
                return curves[i + 1] * percent / x;
            const float prevX = curves[i - 2], prevY = curves[i - 1];
            return prevY + (curves[i + 1] - prevY) * (percent - prevX) / (x - prevX);
        }
    }
    // No sample reached percent, so the last sample is joined to the curve's end at (1, 1).
    const float y = curves[i - 1];
    return y + (1 - y) * (percent - x) / (1 - x);
}

namespace {

// The frames and the curve table share one block: the search and the curve of a frame are then
// near each other in memory (a table alone would take a page of its own).
void disposeBase(spTimeline* timeline)
{
    spBaseTimeline* self = reinterpret_cast<spBaseTimeline*>(timeline);
    // Only the timeline part is deinitialised: curves points into frames, so
    // _spCurveTimeline_deinit would free an interior pointer, while the single free of frames
    // releases both.
    _spTimeline_deinit(timeline);
    SP_FREE(self->frames);
    SP_FREE(self);
}

spBaseTimeline* createBase(int framesCount, spTimelineType type, int entries,
                           void (*apply)(const spTimeline*, spSkeleton*, float, float, spEvent**, int*, float,
                                         spMixPose, spMixDirection),
                           int (*getPropertyId)(const spTimeline*))
{
    // Negative counts fail. The bound keeps framesCount * (entries + SP_BEZIER_SIZE), an upper
    // bound on the floats allocated below, within int.
    if (framesCount < 0 || framesCount > INT_MAX / (entries + SP_BEZIER_SIZE))
        return nullptr;
    spBaseTimeline* self = SP_NEW(spBaseTimeline);
    if (!self)
        return nullptr;
    // If the vtable cannot be made, only the bare struct exists, so it is freed directly.
    if (!_spTimeline_init(&self->super.super, type, disposeBase, apply, getPropertyId))
    {
        SP_FREE(self);
        return nullptr;
    }
    // The layout is framesCount frames of entries floats each, then one Bezier table per gap, then
    // one extra float, which also keeps the request non-zero when framesCount is 0. Three frames
    // of E entries need 3E + 2 * SP_BEZIER_SIZE + 1 floats.
    const int framesFloats = framesCount * entries;
    const int curvesCount = framesCount > 1 ? framesCount - 1 : 0;
    self->frames = SP_CALLOC(float, framesFloats + curvesCount * SP_BEZIER_SIZE + 1);
    if (!self->frames)
    {
        // The vtable exists by now, so the full disposer is used.
        disposeBase(&self->super.super);
        return nullptr;
    }
    // framesCount holds the number of floats, not frames; frameAt divides it by entries to count
    // frames.
    self->framesCount = framesFloats;
    // curves is set only when there is at least one gap, and it then aliases the tail of the
    // frames block.
    if (curvesCount > 0)
    {
        self->super.curves = self->frames + framesFloats;
        self->super.curvesCount = curvesCount;
    }
    return self;
}

// Every timeline made by createBase is an spBaseTimeline, so the vtable functions cast back to it.
const spBaseTimeline* base(const spTimeline* timeline) { return reinterpret_cast<const spBaseTimeline*>(timeline); }

// The frame just after time, and the curved fraction from the frame before it.
struct Interval
{
    // Index of the first float, the time, of the later frame.
    int frame;
    // Fraction of the way from the earlier frame after the curve is applied; 0 for a stepped gap.
    float percent;
};

Interval interval(const spBaseTimeline* self, int entries, float time)
{
    const float* frames = self->frames;
    // Callers reach this only when time is at or after the first frame and before the last, so
    // frame - entries is the earlier frame.
    const int frame = _spCurveTimeline_binarySearch(frames, self->framesCount, entries, time);
    const float frameTime = frames[frame];
    // The raw fraction 1 - (time - next) / (prev - next) equals (time - prev) / (next - prev):
    // frames at 1.0 and 2.0 with time 1.25 give 0.25. The curve used is frame / entries - 1, the
    // gap that ends at this frame.
    const float percent = spCurveTimeline_getCurvePercent(
        &self->super, frame / entries - 1, 1 - (time - frameTime) / (frames[frame - entries] - frameTime));
    return Interval{frame, percent};
}

// Interpolated key values (entries - 1 of them) at time, which is at or after the first frame.
void keyValues(const spBaseTimeline* self, int entries, float time, float* key)
{
    const float* frames = self->frames;
    const int count = self->framesCount;
    // Written as !(time < last), so a time at or beyond the last key holds that key's values.
    if (!(time < frames[count - entries]))
    {
        for (int i = 1; i < entries; ++i)
            key[i - 1] = frames[count - entries + i];
        return;
    }
    const Interval at = interval(self, entries, time);
    for (int i = 1; i < entries; ++i)
    {
        // key[i - 1] is value i of the frame, since value 0 is the time, blended linearly by the
        // curved fraction.
        const float previous = frames[at.frame - entries + i];
        key[i - 1] = previous + (frames[at.frame + i] - previous) * at.percent;
    }
}

spBone* targetBone(const spBaseTimeline* self, const spSkeleton* skeleton)
{
    // An empty timeline or an index outside the skeleton gives null, which makes the apply a
    // no-op.
    if (self->framesCount <= 0 || self->boneIndex < 0 || self->boneIndex >= skeleton->bonesCount)
        return nullptr;
    return skeleton->bones[self->boneIndex];
}

spSlot* targetSlot(const spBaseTimeline* self, const spSkeleton* skeleton)
{
    if (self->framesCount <= 0 || self->slotIndex < 0 || self->slotIndex >= skeleton->slotsCount)
        return nullptr;
    return skeleton->slots[self->slotIndex];
}

void applyRotate(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*, float alpha,
                 spMixPose pose, spMixDirection)
{
    const spBaseTimeline* self = base(timeline);
    spBone* bone = targetBone(self, skeleton);
    if (!bone)
        return;
    const float* frames = self->frames;
    // Keys are offsets from the bone's setup rotation, so the bone ends at setup + key when fully
    // applied.
    const float setup = bone->data->rotation;
    if (time < frames[0])
    {
        // Before the first key, the setup pose snaps back to setup and the current pose eases
        // alpha of the way there through _spWrapRotation; any other pose leaves the bone alone.
        if (pose == SP_MIX_POSE_SETUP)
            bone->rotation = setup;
        else if (pose == SP_MIX_POSE_CURRENT)
            bone->rotation += _spWrapRotation(setup - bone->rotation) * alpha;
        return;
    }
    float key;
    const int count = self->framesCount;
    if (!(time < frames[count - SP_ROTATE_ENTRIES]))
    {
        // Past the last key, the rotation is the final frame's last float.
        key = frames[count - 1];
    }
    else
    {
        const Interval at = interval(self, SP_ROTATE_ENTRIES, time);
        const float previous = frames[at.frame - 1];
        // The step between keys passes through _spWrapRotation before scaling, so the blend
        // follows the wrapped difference rather than the raw one.
        key = previous + _spWrapRotation(frames[at.frame + 1] - previous) * at.percent;
        if (pose == SP_MIX_POSE_SETUP)
            key = _spWrapRotation(key);
    }
    // The setup pose adds the scaled key to setup; other poses move alpha of the way from the
    // current rotation toward setup + key, again through _spWrapRotation.
    if (pose == SP_MIX_POSE_SETUP)
        bone->rotation = setup + key * alpha;
    else
        bone->rotation += _spWrapRotation(setup + key - bone->rotation) * alpha;
}

int rotatePropertyId(const spTimeline* timeline) { return _spPropertyId(0, base(timeline)->boneIndex); }

// Translate and shear: the bone's x, y or shear pair.
template <bool Shear>
void applyPair(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*, float alpha,
               spMixPose pose, spMixDirection)
{
    const spBaseTimeline* self = base(timeline);
    spBone* bone = targetBone(self, skeleton);
    if (!bone)
        return;
    // References chosen at compile time let one body write either x and y or shearX and shearY.
    float& x = Shear ? bone->shearX : bone->x;
    float& y = Shear ? bone->shearY : bone->y;
    const float setupX = Shear ? bone->data->shearX : bone->data->x;
    const float setupY = Shear ? bone->data->shearY : bone->data->y;
    if (time < self->frames[0])
    {
        if (pose == SP_MIX_POSE_SETUP)
        {
            x = setupX;
            y = setupY;
        }
        else if (pose == SP_MIX_POSE_CURRENT)
        {
            x += (setupX - x) * alpha;
            y += (setupY - y) * alpha;
        }
        return;
    }
    float key[2];
    keyValues(self, SP_TRANSLATE_ENTRIES, time, key);
    // With setupX 10, key 4, current x 12 and alpha 0.5, the setup pose gives 10 + 4 * 0.5 = 12,
    // and other poses give 12 + (14 - 12) * 0.5 = 13.
    if (pose == SP_MIX_POSE_SETUP)
    {
        x = setupX + key[0] * alpha;
        y = setupY + key[1] * alpha;
    }
    else
    {
        x += (setupX + key[0] - x) * alpha;
        y += (setupY + key[1] - y) * alpha;
    }
}

int translatePropertyId(const spTimeline* timeline) { return _spPropertyId(0x1000000, base(timeline)->boneIndex); }
int shearPropertyId(const spTimeline* timeline) { return _spPropertyId(0x3000000, base(timeline)->boneIndex); }

float sign(float value) { return value < 0 ? -1.0f : (value > 0 ? 1.0f : 0.0f); }

void applyScale(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*, float alpha,
                spMixPose pose, spMixDirection direction)
{
    const spBaseTimeline* self = base(timeline);
    spBone* bone = targetBone(self, skeleton);
    if (!bone)
        return;
    const float setupX = bone->data->scaleX, setupY = bone->data->scaleY;
    if (time < self->frames[0])
    {
        if (pose == SP_MIX_POSE_SETUP)
        {
            bone->scaleX = setupX;
            bone->scaleY = setupY;
        }
        else if (pose == SP_MIX_POSE_CURRENT)
        {
            bone->scaleX += (setupX - bone->scaleX) * alpha;
            bone->scaleY += (setupY - bone->scaleY) * alpha;
        }
        return;
    }
    float key[2];
    // Scale frames share the translate layout: time, then x and y.
    keyValues(self, SP_TRANSLATE_ENTRIES, time, key);
    // Keys multiply the setup scale instead of adding to it: setup 2 with key 1.5 gives 3.
    float x = key[0] * setupX, y = key[1] * setupY;
    // At full alpha the keyed scale is written directly, whatever the pose or direction.
    if (alpha == 1)
    {
        bone->scaleX = x;
        bone->scaleY = y;
        return;
    }
    float bx, by;
    if (pose == SP_MIX_POSE_SETUP)
    {
        bx = setupX;
        by = setupY;
    }
    else
    {
        bx = bone->scaleX;
        by = bone->scaleY;
    }
    // Signs are matched before blending so the magnitude blends without passing through zero. With
    // base 2, target -1 and alpha 0.5 when mixing in, the base becomes -2 and the result is -1.5
    // rather than 0.5. Mixing out puts the base's sign on the target instead.
    if (direction == SP_MIX_DIRECTION_OUT)
    {
        x = std::fabs(x) * sign(bx);
        y = std::fabs(y) * sign(by);
    }
    else
    {
        bx = std::fabs(bx) * sign(x);
        by = std::fabs(by) * sign(y);
    }
    bone->scaleX = bx + (x - bx) * alpha;
    bone->scaleY = by + (y - by) * alpha;
}

int scalePropertyId(const spTimeline* timeline) { return _spPropertyId(0x2000000, base(timeline)->boneIndex); }

void applyColor(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*, float alpha,
                spMixPose pose, spMixDirection)
{
    const spBaseTimeline* self = base(timeline);
    spSlot* slot = targetSlot(self, skeleton);
    if (!slot)
        return;
    // Colour keys are absolute, not offsets from setup.
    spColor* color = &slot->color;
    const spColor* setup = &slot->data->color;
    if (time < self->frames[0])
    {
        if (pose == SP_MIX_POSE_SETUP)
            spColor_setFromColor(color, setup);
        else if (pose == SP_MIX_POSE_CURRENT)
            spColor_addFloats(color, (setup->r - color->r) * alpha, (setup->g - color->g) * alpha,
                              (setup->b - color->b) * alpha, (setup->a - color->a) * alpha);
        return;
    }
    float key[4];
    keyValues(self, SP_COLOR_ENTRIES, time, key);
    // At full alpha the keyed colour is written directly, whatever the pose.
    if (alpha == 1)
    {
        spColor_setFromFloats(color, key[0], key[1], key[2], key[3]);
        return;
    }
    // The setup pose restarts from the setup colour, so the blend runs from setup toward the key;
    // other poses blend from the current colour.
    if (pose == SP_MIX_POSE_SETUP)
        spColor_setFromColor(color, setup);
    spColor_addFloats(color, (key[0] - color->r) * alpha, (key[1] - color->g) * alpha, (key[2] - color->b) * alpha,
                      (key[3] - color->a) * alpha);
}

int colorPropertyId(const spTimeline* timeline) { return _spPropertyId(0x5000000, base(timeline)->slotIndex); }

// A slot without a dark colour takes the light colour only.
void applyTwoColor(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*, float alpha,
                   spMixPose pose, spMixDirection)
{
    const spBaseTimeline* self = base(timeline);
    spSlot* slot = targetSlot(self, skeleton);
    if (!slot)
        return;
    spColor* light = &slot->color;
    spColor* dark = slot->darkColor;
    const spColor* setupLight = &slot->data->color;
    const spColor* setupDark = slot->data->darkColor;
    // The dark colour is touched only when both the slot and its setup data have one.
    if (!setupDark)
        dark = nullptr;
    if (time < self->frames[0])
    {
        if (pose == SP_MIX_POSE_SETUP)
        {
            spColor_setFromColor(light, setupLight);
            if (dark)
                spColor_setFromColor(dark, setupDark);
        }
        else if (pose == SP_MIX_POSE_CURRENT)
        {
            spColor_addFloats(light, (setupLight->r - light->r) * alpha, (setupLight->g - light->g) * alpha,
                              (setupLight->b - light->b) * alpha, (setupLight->a - light->a) * alpha);
            // The dark colour's alpha is never blended, since zero is added to it.
            if (dark)
                spColor_addFloats(dark, (setupDark->r - dark->r) * alpha, (setupDark->g - dark->g) * alpha,
                                  (setupDark->b - dark->b) * alpha, 0);
        }
        return;
    }
    float key[7];
    keyValues(self, SP_TWOCOLOR_ENTRIES, time, key);
    if (alpha == 1)
    {
        spColor_setFromFloats(light, key[0], key[1], key[2], key[3]);
        // At full alpha the dark colour's alpha is set to 1.
        if (dark)
            spColor_setFromFloats(dark, key[4], key[5], key[6], 1);
        return;
    }
    if (pose == SP_MIX_POSE_SETUP)
    {
        spColor_setFromColor(light, setupLight);
        if (dark)
            spColor_setFromColor(dark, setupDark);
    }
    spColor_addFloats(light, (key[0] - light->r) * alpha, (key[1] - light->g) * alpha, (key[2] - light->b) * alpha,
                      (key[3] - light->a) * alpha);
    if (dark)
        spColor_addFloats(dark, (key[4] - dark->r) * alpha, (key[5] - dark->g) * alpha, (key[6] - dark->b) * alpha, 0);
}

int twoColorPropertyId(const spTimeline* timeline) { return _spPropertyId(0xE000000, base(timeline)->slotIndex); }

void applyIk(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*, float alpha,
             spMixPose pose, spMixDirection direction)
{
    const spBaseTimeline* self = base(timeline);
    // Same guard as targetBone, applied to the IK constraint index.
    if (self->framesCount <= 0 || self->ikConstraintIndex < 0 ||
        self->ikConstraintIndex >= skeleton->ikConstraintsCount)
        return;
    spIkConstraint* constraint = skeleton->ikConstraints[self->ikConstraintIndex];
    const spIkConstraintData* data = constraint->data;
    const float* frames = self->frames;
    if (time < frames[0])
    {
        if (pose == SP_MIX_POSE_SETUP)
        {
            // Before the first key, the bend direction snaps to setup even in the current pose,
            // because it cannot be blended.
            constraint->mix = data->mix;
            constraint->bendDirection = data->bendDirection;
        }
        else if (pose == SP_MIX_POSE_CURRENT)
        {
            constraint->mix += (data->mix - constraint->mix) * alpha;
            constraint->bendDirection = data->bendDirection;
        }
        return;
    }
    float mix;
    int bendDirection;
    const int count = self->framesCount;
    if (!(time < frames[count - SP_IKCONSTRAINT_ENTRIES]))
    {
        // Past the last key, mix and bend direction are the last two floats of the block; the bend
        // direction is stored as a float and truncated back to int.
        mix = frames[count - 2];
        bendDirection = static_cast<int>(frames[count - 1]);
    }
    else
    {
        // The bend direction holds from the earlier frame: a blend of -1 and 1 means nothing.
        const Interval at = interval(self, SP_IKCONSTRAINT_ENTRIES, time);
        const float previous = frames[at.frame - 2];
        mix = previous + (frames[at.frame + 1] - previous) * at.percent;
        bendDirection = static_cast<int>(frames[at.frame - 1]);
    }
    // The setup pose blends mix from setup and keeps the setup bend direction when mixing out.
    // Other poses blend from the current mix and change the bend direction only when mixing in.
    if (pose == SP_MIX_POSE_SETUP)
    {
        constraint->mix = data->mix + (mix - data->mix) * alpha;
        constraint->bendDirection = direction == SP_MIX_DIRECTION_OUT ? data->bendDirection : bendDirection;
    }
    else
    {
        constraint->mix += (mix - constraint->mix) * alpha;
        if (direction == SP_MIX_DIRECTION_IN)
            constraint->bendDirection = bendDirection;
    }
}

int ikPropertyId(const spTimeline* timeline) { return _spPropertyId(0x9000000, base(timeline)->ikConstraintIndex); }

void applyTransformConstraint(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                              float alpha, spMixPose pose, spMixDirection)
{
    const spBaseTimeline* self = base(timeline);
    if (self->framesCount <= 0 || self->transformConstraintIndex < 0 ||
        self->transformConstraintIndex >= skeleton->transformConstraintsCount)
        return;
    spTransformConstraint* constraint = skeleton->transformConstraints[self->transformConstraintIndex];
    const spTransformConstraintData* data = constraint->data;
    // Pointers let the four mixes share one loop. Their order matches the key order written by
    // spTransformConstraintTimeline_setFrame: rotate, translate, scale, shear.
    float* mixes[4] = {&constraint->rotateMix, &constraint->translateMix, &constraint->scaleMix, &constraint->shearMix};
    const float setup[4] = {data->rotateMix, data->translateMix, data->scaleMix, data->shearMix};
    if (time < self->frames[0])
    {
        if (pose == SP_MIX_POSE_SETUP)
            for (int i = 0; i < 4; ++i)
                *mixes[i] = setup[i];
        else if (pose == SP_MIX_POSE_CURRENT)
            for (int i = 0; i < 4; ++i)
                *mixes[i] += (setup[i] - *mixes[i]) * alpha;
        return;
    }
    float key[4];
    keyValues(self, SP_TRANSFORMCONSTRAINT_ENTRIES, time, key);
    // With setup 1, key 0 and alpha 0.5, the setup pose gives 0.5, and other poses move the
    // current mix halfway to 0.
    if (pose == SP_MIX_POSE_SETUP)
        for (int i = 0; i < 4; ++i)
            *mixes[i] = setup[i] + (key[i] - setup[i]) * alpha;
    else
        for (int i = 0; i < 4; ++i)
            *mixes[i] += (key[i] - *mixes[i]) * alpha;
}

int transformConstraintPropertyId(const spTimeline* timeline)
{
    return _spPropertyId(0xA000000, base(timeline)->transformConstraintIndex);
}

spPathConstraint* targetPath(const spBaseTimeline* self, const spSkeleton* skeleton)
{
    // Gives null for an empty timeline or an out-of-range index, which makes the path applies
    // no-ops.
    if (self->framesCount <= 0 || self->pathConstraintIndex < 0 ||
        self->pathConstraintIndex >= skeleton->pathConstraintsCount)
        return nullptr;
    return skeleton->pathConstraints[self->pathConstraintIndex];
}

// Path position and path spacing: one value of the constraint.
template <bool Spacing>
void applyPathValue(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*, float alpha,
                    spMixPose pose, spMixDirection)
{
    const spBaseTimeline* self = base(timeline);
    spPathConstraint* constraint = targetPath(self, skeleton);
    if (!constraint)
        return;
    float& value = Spacing ? constraint->spacing : constraint->position;
    const float setup = Spacing ? constraint->data->spacing : constraint->data->position;
    if (time < self->frames[0])
    {
        if (pose == SP_MIX_POSE_SETUP)
            value = setup;
        else if (pose == SP_MIX_POSE_CURRENT)
            value += (setup - value) * alpha;
        return;
    }
    float key;
    // Both kinds read frames with SP_PATHCONSTRAINTPOSITION_ENTRIES, so key receives a single
    // value.
    keyValues(self, SP_PATHCONSTRAINTPOSITION_ENTRIES, time, &key);
    if (pose == SP_MIX_POSE_SETUP)
        value = setup + (key - setup) * alpha;
    else
        value += (key - value) * alpha;
}

int pathPositionPropertyId(const spTimeline* timeline)
{
    return _spPropertyId(0xB000000, base(timeline)->pathConstraintIndex);
}

int pathSpacingPropertyId(const spTimeline* timeline)
{
    return _spPropertyId(0xC000000, base(timeline)->pathConstraintIndex);
}

void applyPathMix(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*, float alpha,
                  spMixPose pose, spMixDirection)
{
    const spBaseTimeline* self = base(timeline);
    spPathConstraint* constraint = targetPath(self, skeleton);
    if (!constraint)
        return;
    const float setupRotate = constraint->data->rotateMix, setupTranslate = constraint->data->translateMix;
    if (time < self->frames[0])
    {
        if (pose == SP_MIX_POSE_SETUP)
        {
            constraint->rotateMix = setupRotate;
            constraint->translateMix = setupTranslate;
        }
        else if (pose == SP_MIX_POSE_CURRENT)
        {
            constraint->rotateMix += (setupRotate - constraint->rotateMix) * alpha;
            constraint->translateMix += (setupTranslate - constraint->translateMix) * alpha;
        }
        return;
    }
    float key[2];
    keyValues(self, SP_PATHCONSTRAINTMIX_ENTRIES, time, key);
    // Same blend as the transform constraint mixes, applied to rotate and translate only.
    if (pose == SP_MIX_POSE_SETUP)
    {
        constraint->rotateMix = setupRotate + (key[0] - setupRotate) * alpha;
        constraint->translateMix = setupTranslate + (key[1] - setupTranslate) * alpha;
    }
    else
    {
        constraint->rotateMix += (key[0] - constraint->rotateMix) * alpha;
        constraint->translateMix += (key[1] - constraint->translateMix) * alpha;
    }
}

int pathMixPropertyId(const spTimeline* timeline)
{
    return _spPropertyId(0xD000000, base(timeline)->pathConstraintIndex);
}

// The frame's floats, when frameIndex names a frame of the timeline.
float* frameAt(spBaseTimeline* self, int frameIndex, int entries)
{
    // The frame count is framesCount / entries because framesCount counts floats; an index outside
    // it makes each setFrame below write nothing.
    if (frameIndex < 0 || frameIndex >= self->framesCount / entries)
        return nullptr;
    return self->frames + frameIndex * entries;
}

} // namespace

spRotateTimeline* spRotateTimeline_create(int framesCount)
{
    // createBase's spBaseTimeline* is returned unconverted, so each timeline type here names
    // spBaseTimeline itself.
    return createBase(framesCount, SP_TIMELINE_ROTATE, SP_ROTATE_ENTRIES, applyRotate, rotatePropertyId);
}

spTranslateTimeline* spTranslateTimeline_create(int framesCount)
{
    return createBase(framesCount, SP_TIMELINE_TRANSLATE, SP_TRANSLATE_ENTRIES, applyPair<false>, translatePropertyId);
}

spScaleTimeline* spScaleTimeline_create(int framesCount)
{
    // Uses SP_TRANSLATE_ENTRIES, the stride applyScale reads with.
    return createBase(framesCount, SP_TIMELINE_SCALE, SP_TRANSLATE_ENTRIES, applyScale, scalePropertyId);
}

spShearTimeline* spShearTimeline_create(int framesCount)
{
    return createBase(framesCount, SP_TIMELINE_SHEAR, SP_TRANSLATE_ENTRIES, applyPair<true>, shearPropertyId);
}

spColorTimeline* spColorTimeline_create(int framesCount)
{
    return createBase(framesCount, SP_TIMELINE_COLOR, SP_COLOR_ENTRIES, applyColor, colorPropertyId);
}

spTwoColorTimeline* spTwoColorTimeline_create(int framesCount)
{
    return createBase(framesCount, SP_TIMELINE_TWOCOLOR, SP_TWOCOLOR_ENTRIES, applyTwoColor, twoColorPropertyId);
}

spIkConstraintTimeline* spIkConstraintTimeline_create(int framesCount)
{
    return createBase(framesCount, SP_TIMELINE_IKCONSTRAINT, SP_IKCONSTRAINT_ENTRIES, applyIk, ikPropertyId);
}

spTransformConstraintTimeline* spTransformConstraintTimeline_create(int framesCount)
{
    return createBase(framesCount, SP_TIMELINE_TRANSFORMCONSTRAINT, SP_TRANSFORMCONSTRAINT_ENTRIES,
                      applyTransformConstraint, transformConstraintPropertyId);
}

spPathConstraintPositionTimeline* spPathConstraintPositionTimeline_create(int framesCount)
{
    return createBase(framesCount, SP_TIMELINE_PATHCONSTRAINTPOSITION, SP_PATHCONSTRAINTPOSITION_ENTRIES,
                      applyPathValue<false>, pathPositionPropertyId);
}

spPathConstraintSpacingTimeline* spPathConstraintSpacingTimeline_create(int framesCount)
{
    return createBase(framesCount, SP_TIMELINE_PATHCONSTRAINTSPACING, SP_PATHCONSTRAINTPOSITION_ENTRIES,
                      applyPathValue<true>, pathSpacingPropertyId);
}

spPathConstraintMixTimeline* spPathConstraintMixTimeline_create(int framesCount)
{
    return createBase(framesCount, SP_TIMELINE_PATHCONSTRAINTMIX, SP_PATHCONSTRAINTMIX_ENTRIES, applyPathMix,
                      pathMixPropertyId);
}

void spRotateTimeline_setFrame(spRotateTimeline* self, int frameIndex, float time, float degrees)
{
    // Writes nothing when frameIndex is out of range.
    if (float* frame = frameAt(self, frameIndex, SP_ROTATE_ENTRIES))
    {
        frame[0] = time;
        frame[1] = degrees;
    }
}

void spPathConstraintPositionTimeline_setFrame(spPathConstraintPositionTimeline* self, int frameIndex, float time,
                                               float value)
{
    // Reuses rotate's writer, so frames are laid out with SP_ROTATE_ENTRIES; applyPathValue reads
    // them with SP_PATHCONSTRAINTPOSITION_ENTRIES, and the two strides must agree.
    spRotateTimeline_setFrame(self, frameIndex, time, value);
}

void spTranslateTimeline_setFrame(spTranslateTimeline* self, int frameIndex, float time, float x, float y)
{
    if (float* frame = frameAt(self, frameIndex, SP_TRANSLATE_ENTRIES))
    {
        frame[0] = time;
        frame[1] = x;
        frame[2] = y;
    }
}

void spPathConstraintMixTimeline_setFrame(spPathConstraintMixTimeline* self, int frameIndex, float time,
                                          float rotateMix, float translateMix)
{
    // Written with translate's stride and read by applyPathMix with SP_PATHCONSTRAINTMIX_ENTRIES,
    // so the two strides must agree.
    spTranslateTimeline_setFrame(self, frameIndex, time, rotateMix, translateMix);
}

void spColorTimeline_setFrame(spColorTimeline* self, int frameIndex, float time, float r, float g, float b, float a)
{
    if (float* frame = frameAt(self, frameIndex, SP_COLOR_ENTRIES))
    {
        frame[0] = time;
        frame[1] = r;
        frame[2] = g;
        frame[3] = b;
        frame[4] = a;
    }
}

void spTransformConstraintTimeline_setFrame(spTransformConstraintTimeline* self, int frameIndex, float time,
                                            float rotateMix, float translateMix, float scaleMix, float shearMix)
{
    // The four mixes go into the colour slots r, g, b and a in that order, matching the key order
    // applyTransformConstraint reads; the colour stride must equal SP_TRANSFORMCONSTRAINT_ENTRIES.
    spColorTimeline_setFrame(self, frameIndex, time, rotateMix, translateMix, scaleMix, shearMix);
}

void spTwoColorTimeline_setFrame(spTwoColorTimeline* self, int frameIndex, float time, float r, float g, float b,
                                 float a, float r2, float g2, float b2)
{
    if (float* frame = frameAt(self, frameIndex, SP_TWOCOLOR_ENTRIES))
    {
        frame[0] = time;
        frame[1] = r;
        frame[2] = g;
        frame[3] = b;
        frame[4] = a;
        frame[5] = r2;
        // No dark alpha is stored; applyTwoColor sets it to 1 at full alpha.
        frame[6] = g2;
        frame[7] = b2;
    }
}

void spIkConstraintTimeline_setFrame(spIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection)
{
    if (float* frame = frameAt(self, frameIndex, SP_IKCONSTRAINT_ENTRIES))
    {
        frame[0] = time;
        frame[1] = mix;
        // The bend direction is stored as a float and truncated back to int by applyIk, so only
        // whole values survive; 1 and -1 round-trip exactly.
        frame[2] = static_cast<float>(bendDirection);
    }
}
