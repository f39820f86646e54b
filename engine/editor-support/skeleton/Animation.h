#pragma once

struct spAttachment;
struct spEvent;
struct spSkeleton;
struct spTimeline;

// A named, fixed-length list of timelines; applied timeline by timeline by the animation state.
struct spAnimation
{
    char* name;
    float duration;
    int timelinesCount;
    spTimeline** timelines;
};

// Null when the name or the timeline array cannot be allocated (or the count is negative).
spAnimation* spAnimation_create(const char* name, int timelinesCount);
void spAnimation_dispose(spAnimation* self);

enum spTimelineType
{
    SP_TIMELINE_ROTATE = 0,
    SP_TIMELINE_TRANSLATE = 1,
    SP_TIMELINE_SCALE = 2,
    SP_TIMELINE_SHEAR = 3,
    SP_TIMELINE_ATTACHMENT = 4,
    SP_TIMELINE_COLOR = 5,
    SP_TIMELINE_DEFORM = 6,
    SP_TIMELINE_EVENT = 7,
    SP_TIMELINE_DRAWORDER = 8,
    SP_TIMELINE_IKCONSTRAINT = 9,
    SP_TIMELINE_TRANSFORMCONSTRAINT = 10,
    SP_TIMELINE_PATHCONSTRAINTPOSITION = 11,
    SP_TIMELINE_PATHCONSTRAINTSPACING = 12,
    SP_TIMELINE_PATHCONSTRAINTMIX = 13,
    SP_TIMELINE_TWOCOLOR = 14
};

// Where a timeline blends from: the setup pose, the current pose, or the current pose of a
// higher track (values before the first frame left alone).
enum spMixPose
{
    SP_MIX_POSE_SETUP = 0,
    SP_MIX_POSE_CURRENT = 1,
    SP_MIX_POSE_CURRENT_LAYERED = 2
};

enum spMixDirection
{
    SP_MIX_DIRECTION_IN = 0,
    SP_MIX_DIRECTION_OUT = 1
};

struct _spTimelineVtable
{
    void (*apply)(const spTimeline* self, spSkeleton* skeleton, float lastTime, float time, spEvent** firedEvents,
                  int* eventsCount, float alpha, spMixPose pose, spMixDirection direction);
    int (*getPropertyId)(const spTimeline* self);
    void (*dispose)(spTimeline* self);
};

struct spTimeline
{
    spTimelineType type;
    const _spTimelineVtable* vtable;
};

void spTimeline_dispose(spTimeline* self);
// Event timelines append to firedEvents (room for one event per frame is the caller's).
void spTimeline_apply(const spTimeline* self, spSkeleton* skeleton, float lastTime, float time, spEvent** firedEvents,
                      int* eventsCount, float alpha, spMixPose pose, spMixDirection direction);
int spTimeline_getPropertyId(const spTimeline* self);

constexpr int SP_CURVE_LINEAR = 0;
constexpr int SP_CURVE_STEPPED = 1;
constexpr int SP_CURVE_BEZIER = 2;
constexpr int SP_BEZIER_SIZE = 19; // floats per frame interval: type, then 9 (x, y) samples

struct spCurveTimeline
{
    spTimeline super;
    float* curves;   // (frames - 1) × 19 floats, null for fewer than two frames
    int curvesCount; // frame intervals
};

// Frame indices outside the timeline's intervals change nothing.
void spCurveTimeline_setStepped(spCurveTimeline* self, int frameIndex);
void spCurveTimeline_setCurve(spCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2, float cy2);
float spCurveTimeline_getCurvePercent(const spCurveTimeline* self, int frameIndex, float percent);

// Timelines of fixed-width frames, each starting with its time.
struct spBaseTimeline
{
    spCurveTimeline super;
    int framesCount; // floats: frames × entries
    float* frames;
    union
    {
        int boneIndex;
        int slotIndex;
        int ikConstraintIndex;
        int transformConstraintIndex;
        int pathConstraintIndex;
    };
};

using spRotateTimeline = spBaseTimeline;
using spTranslateTimeline = spBaseTimeline;
using spScaleTimeline = spBaseTimeline;
using spShearTimeline = spBaseTimeline;
using spColorTimeline = spBaseTimeline;
using spTwoColorTimeline = spBaseTimeline;
using spIkConstraintTimeline = spBaseTimeline;
using spTransformConstraintTimeline = spBaseTimeline;
using spPathConstraintPositionTimeline = spBaseTimeline;
using spPathConstraintSpacingTimeline = spBaseTimeline;
using spPathConstraintMixTimeline = spBaseTimeline;

constexpr int SP_ROTATE_ENTRIES = 2;
constexpr int SP_TRANSLATE_ENTRIES = 3;
constexpr int SP_COLOR_ENTRIES = 5;
constexpr int SP_TWOCOLOR_ENTRIES = 8;
constexpr int SP_IKCONSTRAINT_ENTRIES = 3;
constexpr int SP_TRANSFORMCONSTRAINT_ENTRIES = 5;
constexpr int SP_PATHCONSTRAINTPOSITION_ENTRIES = 2;
constexpr int SP_PATHCONSTRAINTMIX_ENTRIES = 3;

// Creation: null for a negative frame count or when the arrays cannot be allocated.
spRotateTimeline* spRotateTimeline_create(int framesCount);
spTranslateTimeline* spTranslateTimeline_create(int framesCount);
spScaleTimeline* spScaleTimeline_create(int framesCount);
spShearTimeline* spShearTimeline_create(int framesCount);
spColorTimeline* spColorTimeline_create(int framesCount);
spTwoColorTimeline* spTwoColorTimeline_create(int framesCount);
spIkConstraintTimeline* spIkConstraintTimeline_create(int framesCount);
spTransformConstraintTimeline* spTransformConstraintTimeline_create(int framesCount);
spPathConstraintPositionTimeline* spPathConstraintPositionTimeline_create(int framesCount);
spPathConstraintSpacingTimeline* spPathConstraintSpacingTimeline_create(int framesCount);
spPathConstraintMixTimeline* spPathConstraintMixTimeline_create(int framesCount);

// Frame setters: a frame index outside the timeline changes nothing.
void spRotateTimeline_setFrame(spRotateTimeline* self, int frameIndex, float time, float degrees);
// Rotate-layout setter of path position and path spacing timelines.
void spPathConstraintPositionTimeline_setFrame(spPathConstraintPositionTimeline* self, int frameIndex, float time,
                                               float value);
// Translate, scale, shear and path mix.
void spTranslateTimeline_setFrame(spTranslateTimeline* self, int frameIndex, float time, float x, float y);
void spPathConstraintMixTimeline_setFrame(spPathConstraintMixTimeline* self, int frameIndex, float time,
                                          float rotateMix, float translateMix);
// Colour and transform constraint.
void spColorTimeline_setFrame(spColorTimeline* self, int frameIndex, float time, float r, float g, float b, float a);
void spTransformConstraintTimeline_setFrame(spTransformConstraintTimeline* self, int frameIndex, float time,
                                            float rotateMix, float translateMix, float scaleMix, float shearMix);
void spTwoColorTimeline_setFrame(spTwoColorTimeline* self, int frameIndex, float time, float r, float g, float b,
                                 float a, float r2, float g2, float b2);
void spIkConstraintTimeline_setFrame(spIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection);

struct spAttachmentTimeline
{
    spTimeline super;
    int framesCount;
    float* frames;
    int slotIndex;
    char** attachmentNames; // null entries: no attachment
};

spAttachmentTimeline* spAttachmentTimeline_create(int framesCount);
void spAttachmentTimeline_setFrame(spAttachmentTimeline* self, int frameIndex, float time, const char* attachmentName);

struct spDeformTimeline
{
    spCurveTimeline super;
    int framesCount;
    float* frames;
    int frameVerticesCount; // floats in each frame's array
    float** frameVertices;
    int slotIndex;
    spAttachment* attachment; // the vertex attachment deformed; not owned
};

spDeformTimeline* spDeformTimeline_create(int framesCount, int frameVerticesCount);
void spDeformTimeline_setFrame(spDeformTimeline* self, int frameIndex, float time, const float* vertices);

struct spEventTimeline
{
    spTimeline super;
    int framesCount;
    float* frames;
    spEvent** events; // owned
};

spEventTimeline* spEventTimeline_create(int framesCount);
// Takes ownership of event; the frame's time is the event's.
void spEventTimeline_setFrame(spEventTimeline* self, int frameIndex, spEvent* event);

struct spDrawOrderTimeline
{
    spTimeline super;
    int framesCount;
    float* frames;
    int** drawOrders; // null entries: setup order; else slotsCount setup indices
    int slotsCount;
};

spDrawOrderTimeline* spDrawOrderTimeline_create(int framesCount, int slotsCount);
void spDrawOrderTimeline_setFrame(spDrawOrderTimeline* self, int frameIndex, float time, const int* drawOrder);
