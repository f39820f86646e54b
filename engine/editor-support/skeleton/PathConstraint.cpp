/*
 * Drives a chain of bones along a path attachment's Bezier curves. apply first fills spaces with
 * the distance between successive points, taken from the bones' setup lengths or from the spacing
 * value. computeWorldPositions then walks the path, turning each space into an x, y and rotation.
 * apply moves, rotates and optionally stretches each bone toward those points, blended by
 * translateMix and rotateMix. Scratch arrays live on the constraint and are resized only when a
 * required count changes; computeWorldPositions rescales spaces in place in percent spacing mode.
 */
#include "editor-support/skeleton/PathConstraint.h"

#include <cmath>

#include "editor-support/skeleton/Attachment.h"
#include "editor-support/skeleton/ConstraintData.h"
#include "editor-support/skeleton/ConstraintSupport.h"
#include "editor-support/skeleton/Slot.h"
#include "editor-support/skeleton/SlotData.h"

namespace {

// Markers for prevCurve: NONE forces the first curve's world vertices to load, and BEFORE and
// AFTER record that world holds the start or end segment used for points off an open path.
constexpr int NONE = -1, BEFORE = -2, AFTER = -3;

// Resizes a scratch array (contents undefined) when the needed count differs; null when it cannot.
float* resize(float*& items, int& count, int needed)
{
    // Old contents are dropped, not copied; a zero request still allocates one float so success
    // gives a non-null pointer, and count falls to 0 when allocation fails.
    if (needed != count || !items)
    {
        SP_FREE(items);
        items = SP_MALLOC(float, needed > 0 ? needed : 1);
        count = items ? needed : 0;
    }
    return items;
}

// Extends backwards past the path start: temp holds the first point and its outgoing handle, and a
// negative p moves along that direction, so p = -5 gives a point 5 units behind the start.
void addBeforePosition(float p, const float* temp, int i, float* out, int o)
{
    const float x1 = temp[i], y1 = temp[i + 1];
    const float dx = temp[i + 2] - x1, dy = temp[i + 3] - y1;
    const float r = std::atan2(dy, dx);
    out[o] = x1 + p * std::cos(r);
    out[o + 1] = y1 + p * std::sin(r);
    out[o + 2] = r;
}

// Extends past the path end by p units, along the direction from the last incoming handle to the
// last point.
void addAfterPosition(float p, const float* temp, int i, float* out, int o)
{
    const float x1 = temp[i + 2], y1 = temp[i + 3];
    const float dx = x1 - temp[i], dy = y1 - temp[i + 1];
    const float r = std::atan2(dy, dx);
    out[o] = x1 + p * std::cos(r);
    out[o + 1] = y1 + p * std::sin(r);
    out[o + 2] = r;
}

void addCurvePosition(float p, float x1, float y1, float cx1, float cy1, float cx2, float cy2, float x2, float y2,
                      float* out, int o, bool tangents)
{
    // At p = 0 the cubic point and the quadratic point below coincide, which would hand atan2 a
    // zero vector, so a tiny positive p is used instead; NaN is replaced the same way.
    if (p == 0 || std::isnan(p))
        p = 0.0001f;
    const float tt = p * p, ttt = tt * p, u = 1 - p, uu = u * u, uuu = uu * u;
    const float ut = u * p, ut3 = ut * 3, uut3 = u * ut3, utt3 = ut3 * p;
    const float x = x1 * uuu + cx1 * uut3 + cx2 * utt3 + x2 * ttt;
    const float y = y1 * uuu + cy1 * uut3 + cy2 * utt3 + y2 * ttt;
    out[o] = x;
    out[o + 1] = y;
    // The tangent is the direction from the quadratic Bezier of the first three control points to
    // the cubic point, both evaluated at the same p.
    if (tangents)
        out[o + 2] = std::atan2(y - (y1 * uu + cy1 * ut * 2 + cy2 * tt), x - (x1 * uu + cx1 * ut * 2 + cx2 * tt));
}

} // namespace

spPathConstraint* spPathConstraint_create(spPathConstraintData* data, const spSkeleton* skeleton)
{
    spPathConstraint* self = SP_NEW(spPathConstraint);
    if (!self)
        return nullptr;
    self->data = data;
    self->position = data->position;
    self->spacing = data->spacing;
    self->rotateMix = data->rotateMix;
    self->translateMix = data->translateMix;
    // Bones are looked up in this skeleton from the data's bone list, and the target slot by name;
    // if either is missing, the partly built constraint is disposed and null returned, and
    // bonesCount is set only on success.
    self->bones = _spConstraint_findBones(skeleton, data->bones, data->bonesCount);
    self->target = data->target ? spSkeleton_findSlot(skeleton, data->target->name) : nullptr;
    if (!self->bones || !self->target)
    {
        spPathConstraint_dispose(self);
        return nullptr;
    }
    self->bonesCount = data->bonesCount;
    return self;
}

void spPathConstraint_dispose(spPathConstraint* self)
{
    if (!self)
        return;
    SP_FREE(self->bones);
    SP_FREE(self->spaces);
    SP_FREE(self->positions);
    SP_FREE(self->world);
    SP_FREE(self->curves);
    SP_FREE(self->lengths);
    SP_FREE(self);
}

void spPathConstraint_apply(spPathConstraint* self)
{
    const float rotateMix = self->rotateMix, translateMix = self->translateMix;
    // Written as negated comparisons so that a NaN mix also counts as not positive and the
    // constraint does nothing.
    if (!(rotateMix > 0) && !(translateMix > 0))
        return;
    spAttachment* attachment = self->target->attachment;
    // A target slot showing anything other than a path attachment leaves the bones untouched.
    if (!attachment || attachment->type != SP_ATTACHMENT_PATH)
        return;
    spPathAttachment* path = reinterpret_cast<spPathAttachment*>(attachment);

    const spPathConstraintData* data = self->data;
    const int lengthSpacing = data->spacingMode == SP_SPACING_MODE_LENGTH;
    const spRotateMode rotateMode = data->rotateMode;
    const int tangents = rotateMode == SP_ROTATE_MODE_TANGENT;
    const int scale = rotateMode == SP_ROTATE_MODE_CHAIN_SCALE;
    const int boneCount = self->bonesCount;
    // Tangent mode needs one point per bone; the other modes need one more, for the last bone's
    // tip.
    const int spacesCount = tangents ? boneCount : boneCount + 1;
    spBone** bones = self->bones;

    if (self->spacesCount != spacesCount || !self->spaces)
    {
        SP_FREE(self->spaces);
        self->spaces = SP_MALLOC(float, spacesCount > 0 ? spacesCount : 1);
        self->spacesCount = self->spaces ? spacesCount : 0;
        if (!self->spaces)
            return;
    }
    float* spaces = self->spaces;
    // The first point sits at the path position itself, so the leading space is zero.
    spaces[0] = 0;
    float* lengths = nullptr;
    const float spacing = self->spacing;
    if (scale || lengthSpacing)
    {
        if (scale)
        {
            lengths = resize(self->lengths, self->lengthsCount, boneCount);
            if (!lengths)
                return;
        }
        for (int i = 0, n = spacesCount - 1; i < n;)
        {
            const spBone* bone = bones[i];
            const float setupLength = bone->data->length;
            // A bone with practically no setup length gets zero space and, in chain scale mode,
            // zero length, which later skips its scaling.
            if (setupLength < 0.00001f)
            {
                if (scale)
                    lengths[i] = 0;
                spaces[++i] = 0;
            }
            else
            {
                const float x = setupLength * bone->a, y = setupLength * bone->c;
                const float length = std::sqrt(x * x + y * y);
                if (scale)
                    lengths[i] = length;
                // Spacing grows with the bone's world stretch: setupLength 10, spacing 2 and world
                // length 20 give (10 + 2) * 20 / 10 = 24 in length mode, and 2 * 20 / 10 = 4
                // otherwise.
                spaces[++i] = (lengthSpacing ? setupLength + spacing : spacing) * length / setupLength;
            }
        }
    }
    else
    {
        for (int i = 1; i < spacesCount; ++i)
            spaces[i] = spacing;
    }

    const float* positions = spPathConstraint_computeWorldPositions(self, path, spacesCount, tangents,
                                                                    data->positionMode == SP_POSITION_MODE_PERCENT,
                                                                    data->spacingMode == SP_SPACING_MODE_PERCENT);
    if (!positions)
        return;
    // boneX, boneY start at the first point; each iteration moves a bone toward it and then
    // advances it to the next point, where the next bone begins.
    float boneX = positions[0], boneY = positions[1], offsetRotation = data->offsetRotation;
    int tip;
    if (offsetRotation == 0)
    {
        // Chain mode without an offset aims each bone's tip at the next point; with an offset, tip
        // handling is off and the offset is added to the rotation instead.
        tip = rotateMode == SP_ROTATE_MODE_CHAIN;
    }
    else
    {
        tip = 0;
        const spBone* p = self->target->bone;
        // A target bone whose world matrix has a negative determinant is mirrored, so the offset,
        // converted from degrees to radians, is applied in the opposite direction.
        offsetRotation *= p->a * p->d - p->b * p->c > 0 ? SP_DEG_RAD : -SP_DEG_RAD;
    }
    for (int i = 0, p = 3; i < boneCount; ++i, p += 3)
    {
        spBone* bone = bones[i];
        bone->worldX += (boneX - bone->worldX) * translateMix;
        bone->worldY += (boneY - bone->worldY) * translateMix;
        const float x = positions[p], y = positions[p + 1], dx = x - boneX, dy = y - boneY;
        if (scale)
        {
            const float length = lengths[i];
            if (length != 0)
            {
                // The bone's x axis is stretched toward the distance to the next point: length 10,
                // distance 15 and rotateMix 0.5 give s = (1.5 - 1) * 0.5 + 1 = 1.25.
                const float s = (std::sqrt(dx * dx + dy * dy) / length - 1) * rotateMix + 1;
                bone->a *= s;
                bone->c *= s;
            }
        }
        boneX = x;
        boneY = y;
        if (rotateMix > 0)
        {
            const float a = bone->a, c = bone->c;
            float r;
            // Tangent mode uses the rotation stored with the bone's own point; after a zero space,
            // the next point's stored rotation is used, because the two points coincide and their
            // difference has no direction.
            if (tangents)
                r = positions[p - 1];
            else if (spaces[i + 1] == 0)
                r = positions[p + 2];
            else
                r = std::atan2(dy, dx);
            // Subtracting the bone's current x-axis angle leaves r as the rotation still to apply.
            r -= std::atan2(c, a);
            if (tip)
            {
                const float cosine = std::cos(r), sine = std::sin(r);
                const float length = bone->data->length;
                // The next start point moves to where this bone's tip lands after rotating,
                // blended by rotateMix, so the chain stays connected.
                boneX += (length * (cosine * a - sine * c) - dx) * rotateMix;
                boneY += (length * (sine * a + cosine * c) - dy) * rotateMix;
            }
            else
            {
                r += offsetRotation;
            }
            r = _spWrapPi(r) * rotateMix;
            _spBone_rotateWorld(bone, r);
        }
        // Not valid: a later IK or local transform constraint recomputes the applied transform.
        bone->appliedValid = 0;
    }
}

float* spPathConstraint_computeWorldPositions(spPathConstraint* self, spPathAttachment* path, int spacesCount,
                                              int tangents, int percentPosition, int percentSpacing)
{
    spSlot* target = self->target;
    float position = self->position;
    float* spaces = self->spaces;
    // Each space needs three floats, and two more follow the last point.
    float* out = resize(self->positions, self->positionsCount, spacesCount * 3 + 2);
    if (!out)
        return nullptr;
    // Read as the point after the last one in tangent mode, where nothing is placed there.
    out[spacesCount * 3] = out[spacesCount * 3 + 1] = 0;
    const int closed = path->closed;
    int verticesLength = path->super.worldVerticesLength;
    // Each path point is six floats: incoming handle, point, outgoing handle.
    int curveCount = verticesLength / 6;
    int prevCurve = NONE;

    if (!path->constantSpeed)
    {
        const float* lengths = path->lengths;
        // curveCount becomes the index of the last curve: an open path of n points has n - 1
        // curves and a closed one n, and lengths holds cumulative lengths, so lengths[curveCount]
        // is the total.
        curveCount -= closed ? 1 : 2;
        // A path too short for one curve, or lengths that do not cover its curves, is not followed.
        if (curveCount < 0 || !lengths || curveCount >= path->lengthsLength)
            return nullptr;
        const float pathLength = lengths[curveCount];
        if (percentPosition)
            position *= pathLength;
        if (percentSpacing)
            for (int i = 0; i < spacesCount; ++i)
                spaces[i] *= pathLength;
        float* world = resize(self->world, self->worldCount, 8);
        if (!world)
            return nullptr;
        for (int i = 0, o = 0, curve = 0; i < spacesCount; ++i, o += 3)
        {
            const float space = spaces[i];
            position += space;
            float p = position;
            if (closed)
            {
                // On a closed path the position wraps around the total length, and the curve
                // search restarts at the first curve because the wrapped value can be smaller than
                // the previous point's.
                p = std::fmod(p, pathLength);
                if (p < 0)
                    p += pathLength;
                curve = 0;
            }
            else if (p < 0)
            {
                if (prevCurve != BEFORE)
                {
                    prevCurve = BEFORE;
                    // The first point and its outgoing handle, four floats from index 2, give the
                    // direction to extend backwards.
                    spVertexAttachment_computeWorldVertices(&path->super, target, 2, 4, world, 0, 2);
                }
                addBeforePosition(p, world, 0, out, o);
                continue;
            }
            else if (p > pathLength)
            {
                if (prevCurve != AFTER)
                {
                    prevCurve = AFTER;
                    // The last point's incoming handle and the point itself, four floats starting
                    // six from the end.
                    spVertexAttachment_computeWorldVertices(&path->super, target, verticesLength - 6, 4, world, 0, 2);
                }
                addAfterPosition(p - pathLength, world, 0, out, o);
                continue;
            }

            // curve carries over from the previous point, so the search resumes where it last
            // stopped; running past the last curve fails the whole call.
            for (;; ++curve)
            {
                if (curve > curveCount)
                    return nullptr;
                if (!(p > lengths[curve]))
                    break;
            }
            // p becomes a 0..1 parameter of the chosen curve from its share of that curve's
            // length: cumulative lengths 10, 25 and p = 16 give curve 1 and (16 - 10) / 15 = 0.4.
            if (curve == 0)
            {
                p /= lengths[0];
            }
            else
            {
                const float prev = lengths[curve - 1];
                p = (p - prev) / (lengths[curve] - prev);
            }

            if (curve != prevCurve)
            {
                prevCurve = curve;
                // The closing curve of a closed path runs from the last point and its outgoing
                // handle to the first point's incoming handle and the first point, so it is loaded
                // in two pieces.
                if (closed && curve == curveCount)
                {
                    spVertexAttachment_computeWorldVertices(&path->super, target, verticesLength - 4, 4, world, 0, 2);
                    spVertexAttachment_computeWorldVertices(&path->super, target, 0, 4, world, 4, 2);
                }
                else
                {
                    // A middle curve is eight consecutive floats: the point, its outgoing handle,
                    // the next point's incoming handle and the next point.
                    spVertexAttachment_computeWorldVertices(&path->super, target, curve * 6 + 2, 8, world, 0, 2);
                }
            }
            // A rotation is also computed for a point that follows a zero space, because apply
            // reads it there in place of a direction between two coincident points.
            addCurvePosition(p, world[0], world[1], world[2], world[3], world[4], world[5], world[6], world[7], out, o,
                             tangents || (i > 0 && space == 0));
        }
        return out;
    }

    // Constant speed: arc lengths of every curve, then of the curve in use.
    float* world;
    if (closed)
    {
        if (verticesLength < 6)
            return nullptr;
        // Two extra floats repeat the first point after the last, so the closing curve reads like
        // any other.
        verticesLength += 2;
        world = resize(self->world, self->worldCount, verticesLength);
        if (!world)
            return nullptr;
        // world begins at the first point, then holds every later point with its handles, then the
        // first point's incoming handle, with the first point copied after it.
        spVertexAttachment_computeWorldVertices(&path->super, target, 2, verticesLength - 4, world, 0, 2);
        spVertexAttachment_computeWorldVertices(&path->super, target, 0, 2, world, verticesLength - 4, 2);
        world[verticesLength - 2] = world[0];
        world[verticesLength - 1] = world[1];
    }
    else
    {
        --curveCount;
        // The first incoming handle and the last outgoing handle are left out, leaving the points
        // and the handles between them; one curve needs at least eight floats.
        verticesLength -= 4;
        if (curveCount < 1 || verticesLength < 8)
            return nullptr;
        world = resize(self->world, self->worldCount, verticesLength);
        if (!world)
            return nullptr;
        spVertexAttachment_computeWorldVertices(&path->super, target, 2, verticesLength, world, 0, 2);
    }
    if (curveCount < 1)
        return nullptr;

    float* curves = resize(self->curves, self->curvesCount, curveCount);
    if (!curves)
        return nullptr;
    float pathLength = 0;
    float x1 = world[0], y1 = world[1];
    for (int i = 0, w = 2; i < curveCount; ++i, w += 6)
    {
        const float cx1 = world[w], cy1 = world[w + 1], cx2 = world[w + 2], cy2 = world[w + 3];
        const float x2 = world[w + 4], y2 = world[w + 5];
        // Each curve's arc length is approximated by forward differencing the cubic over four
        // equal steps in t and summing the chord lengths; curves[i] is the cumulative total
        // through curve i.
        const float tmpx = (x1 - cx1 * 2 + cx2) * 0.1875f, tmpy = (y1 - cy1 * 2 + cy2) * 0.1875f;
        const float dddfx = ((cx1 - cx2) * 3 - x1 + x2) * 0.09375f, dddfy = ((cy1 - cy2) * 3 - y1 + y2) * 0.09375f;
        float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
        float dfx = (cx1 - x1) * 0.75f + tmpx + dddfx * 0.16666667f;
        float dfy = (cy1 - y1) * 0.75f + tmpy + dddfy * 0.16666667f;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx;
        dfy += ddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx + dddfx;
        dfy += ddfy + dddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        curves[i] = pathLength;
        x1 = x2;
        y1 = y2;
    }
    // Percent values become lengths against the measured total.
    if (percentPosition)
        position *= pathLength;
    if (percentSpacing)
        for (int i = 0; i < spacesCount; ++i)
            spaces[i] *= pathLength;

    float* segments = self->segments;
    float curveLength = 0;
    float cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0, x2 = 0, y2 = 0;
    x1 = y1 = 0;
    for (int i = 0, o = 0, curve = 0, segment = 0; i < spacesCount; ++i, o += 3)
    {
        const float space = spaces[i];
        position += space;
        float p = position;
        if (closed)
        {
            p = std::fmod(p, pathLength);
            if (p < 0)
                p += pathLength;
            curve = 0;
        }
        else if (p < 0)
        {
            addBeforePosition(p, world, 0, out, o);
            continue;
        }
        else if (p > pathLength)
        {
            addAfterPosition(p - pathLength, world, verticesLength - 4, out, o);
            continue;
        }

        for (;; ++curve)
        {
            // Here p is a distance, and a p beyond the last curve fails the call.
            if (curve >= curveCount)
                return nullptr;
            if (!(p > curves[curve]))
                break;
        }
        // p becomes the fraction of that curve's measured arc length.
        if (curve == 0)
        {
            p /= curves[0];
        }
        else
        {
            const float prev = curves[curve - 1];
            p = (p - prev) / (curves[curve] - prev);
        }

        if (curve != prevCurve)
        {
            prevCurve = curve;
            // Each curve starts six floats after the previous one, since neighbouring curves share
            // an end point.
            const int ii = curve * 6;
            x1 = world[ii];
            y1 = world[ii + 1];
            cx1 = world[ii + 2];
            cy1 = world[ii + 3];
            cx2 = world[ii + 4];
            cy2 = world[ii + 5];
            x2 = world[ii + 6];
            y2 = world[ii + 7];
            // The chosen curve is remeasured in ten steps of 0.1 in t; segments[k] is the length
            // up to t = (k + 1) / 10.
            const float tmpx = (x1 - cx1 * 2 + cx2) * 0.03f, tmpy = (y1 - cy1 * 2 + cy2) * 0.03f;
            const float dddfx = ((cx1 - cx2) * 3 - x1 + x2) * 0.006f, dddfy = ((cy1 - cy2) * 3 - y1 + y2) * 0.006f;
            float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
            float dfx = (cx1 - x1) * 0.3f + tmpx + dddfx * 0.16666667f;
            float dfy = (cy1 - y1) * 0.3f + tmpy + dddfy * 0.16666667f;
            curveLength = std::sqrt(dfx * dfx + dfy * dfy);
            segments[0] = curveLength;
            for (int k = 1; k < 8; ++k)
            {
                dfx += ddfx;
                dfy += ddfy;
                ddfx += dddfx;
                ddfy += dddfy;
                curveLength += std::sqrt(dfx * dfx + dfy * dfy);
                segments[k] = curveLength;
            }
            dfx += ddfx;
            dfy += ddfy;
            curveLength += std::sqrt(dfx * dfx + dfy * dfy);
            segments[8] = curveLength;
            dfx += ddfx + dddfx;
            dfy += ddfy + dddfy;
            curveLength += std::sqrt(dfx * dfx + dfy * dfy);
            segments[9] = curveLength;
            segment = 0;
        }

        // The fraction becomes a distance along the curve, and the segment holding it is found and
        // interpolated linearly.
        p *= curveLength;
        for (;; ++segment)
        {
            if (segment >= 9 || !(p > segments[segment]))
                break;
        }
        if (segment == 0)
        {
            p /= segments[0];
        }
        else
        {
            const float prev = segments[segment - 1];
            p = segment + (p - prev) / (segments[segment] - prev);
        }
        // p is a segment index plus a fraction, so scaling by 0.1 gives t: 40% through segment 3
        // makes p = 3.4 and t = 0.34.
        addCurvePosition(p * 0.1f, x1, y1, cx1, cy1, cx2, cy2, x2, y2, out, o, tangents || (i > 0 && space == 0));
    }
    return out;
}
