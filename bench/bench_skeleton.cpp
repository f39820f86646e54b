// The skeleton runtime's per-frame work against bare loops doing the same arithmetic on flat arrays,
// measured interleaved in one process (round by round, medians compared):
//   (a) world transforms of 1,024 bones in chains of 8, against sin/cos and a 2×2 parent multiply per bone;
//       a plain affine multiply over precomputed local matrices is printed as the floor;
//   (b) skinning 10,000 vertices × 4 weights, against a weighted sum over the same arrays; and 10,000
//       unweighted vertices against a 2×3 transform;
//   (c) animation state update + apply of rotate, translate and scale timelines (30 Bezier keys each) on
//       1,024 bones, against a binary search and a linear interpolation per property.
// Prints nanoseconds per item, the ratio to the baseline, and the runtime's allocations while timed (must be 0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "editor-support/skeleton/SkeletonRuntime.h"

namespace {

constexpr int kBones = 1024;
constexpr int kChain = 8;
constexpr int kVertices = 10000;
constexpr int kWeights = 4;
constexpr int kKeys = 30;
constexpr int kRounds = 31;

template <typename T> T** runtimeArray(const std::vector<T*>& items)
{
    // The array comes from the runtime's own allocator, tagged with this file and line, rather
    // than from new[], because it is stored straight into the skeleton data's bones or animations
    // field.
    T** array = static_cast<T**>(_spCalloc(items.size(), sizeof(T*), __FILE__, __LINE__));
    for (size_t i = 0; i < items.size(); ++i)
        array[i] = items[i];
    return array;
}

// 1,024 bones: a root, then chains of 8 hanging from it, each bone turned, scaled and sheared a little.
spSkeletonData* makeData(const std::vector<spAnimation*>& animations = {})
{
    spSkeletonData* data = spSkeletonData_create();
    std::vector<spBoneData*> bones;
    bones.push_back(spBoneData_create(0, "root", nullptr));
    for (int i = 1; i < kBones; ++i)
    {
        // Chains of 8 hang from the root: bone 1 takes the root as parent, bones 2 to 8 each take
        // the bone before, and bone 9 starts a new chain on the root. The 1,023 non-root bones
        // give 128 chains, and the last one (bones 1017 to 1023) has 7 bones. Each parent index is
        // lower than its child's, which FlatBones::update relies on.
        spBoneData* parent = (i - 1) % kChain == 0 ? bones[0] : bones.back();
        spBoneData* bone = spBoneData_create(i, ("b" + std::to_string(i)).c_str(), parent);
        // The setup values cycle with small moduli so that neighbouring bones differ. For example,
        // bone 1 gets x 4, y 0, rotation 37 - 45 = -8 degrees, scale 1.01 by 0.99 and shear 0.5
        // and 0.25.
        bone->x = 3 + (i % 5);
        bone->y = 1 - (i % 3);
        bone->rotation = static_cast<float>((i * 37) % 90 - 45);
        bone->scaleX = 1 + (i % 7) * 0.01f;
        bone->scaleY = 1 - (i % 4) * 0.01f;
        bone->shearX = (i % 3) * 0.5f;
        bone->shearY = (i % 5) * 0.25f;
        bones.push_back(bone);
    }
    data->bonesCount = kBones;
    data->bones = runtimeArray(bones);
    // Only benchAnimation passes animations; without them the animation fields are left as
    // spSkeletonData_create set them.
    if (!animations.empty())
    {
        data->animationsCount = static_cast<int>(animations.size());
        data->animations = runtimeArray(animations);
    }
    return data;
}

struct Figures
{
    double engine, baseline;
};

// Rounds alternate between the two; each round's time is per item; the medians are compared.
Figures interleaved(long items, const std::function<void()>& engine, const std::function<void()>& baseline,
                    long long* allocations)
{
    // Three untimed calls of each side come first, so caches and lazily built state are warm
    // before the timed rounds begin.
    for (int i = 0; i < 3; ++i)
    {
        engine();
        baseline();
    }
    std::vector<double> engineTimes, baselineTimes;
    long long allocated = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        // Only the engine side is bracketed by the runtime's allocation counter, since the
        // baseline never calls into the runtime.
        const long long before = _spAllocationCount();
        long long start = nowNs();
        engine();
        // Dividing by items turns each round into nanoseconds per bone or per vertex, so sizes and
        // repeat counts cancel out of the printed figures.
        engineTimes.push_back(static_cast<double>(nowNs() - start) / items);
        allocated += _spAllocationCount() - before;
        start = nowNs();
        baseline();
        baselineTimes.push_back(static_cast<double>(nowNs() - start) / items);
    }
    // A null pointer drops the count; the floor measurement passes null because both of its sides
    // are bare loops.
    if (allocations)
        *allocations += allocated;
    return {median(engineTimes), median(baselineTimes)};
}

void print(const char* what, const char* baselineWhat, const Figures& f, double target)
{
    // The target is only printed beside the ratio; nothing here fails on it, and only the
    // allocation count decides the exit status.
    std::printf("%-44s %8.2f ns   %-40s %8.2f ns   ratio %.2f (target <= %.1f)\n", what, f.engine, baselineWhat,
                f.baseline, f.engine / f.baseline, target);
}

// Flat arrays of the same bones, for the bare loops.
struct FlatBones
{
    // The root's parent is -1. Other entries copy spBoneData's index, which equals the array
    // position because makeData creates bone i with index i.
    std::vector<int> parent;
    std::vector<float> x, y, rotation, scaleX, scaleY, shearX, shearY;
    // Row-major 2×3: a, b and worldX form the x row, and c, d and worldY the y row, matching the
    // spBone fields copied in benchSkinning.
    std::vector<float> m; // a, b, worldX, c, d, worldY per bone
    std::vector<float> local;

    explicit FlatBones(const spSkeletonData* data)
    {
        for (int i = 0; i < data->bonesCount; ++i)
        {
            const spBoneData* b = data->bones[i];
            parent.push_back(b->parent ? b->parent->index : -1);
            x.push_back(b->x);
            y.push_back(b->y);
            rotation.push_back(b->rotation);
            scaleX.push_back(b->scaleX);
            scaleY.push_back(b->scaleY);
            shearX.push_back(b->shearX);
            shearY.push_back(b->shearY);
        }
        m.assign(static_cast<size_t>(data->bonesCount) * 6, 0);
        local.assign(m.size(), 0);
    }

    void update()
    {
        // Degrees are converted to radians, because the bone data stores rotation and shear in
        // degrees.
        const float degRad = 3.1415926535897932385f / 180;
        const int n = static_cast<int>(parent.size());
        for (int i = 0; i < n; ++i)
        {
            // The local x axis is turned by rotation plus shearX, and the y axis by rotation plus
            // 90 plus shearY. la and lc form the x column, lb and ld the y column, each scaled by
            // its own scale.
            const float r = rotation[i], ry = r + 90 + shearY[i];
            const float la = std::cos((r + shearX[i]) * degRad) * scaleX[i];
            const float lb = std::cos(ry * degRad) * scaleY[i];
            const float lc = std::sin((r + shearX[i]) * degRad) * scaleX[i];
            const float ld = std::sin(ry * degRad) * scaleY[i];
            float* o = &m[static_cast<size_t>(i) * 6];
            const int p = parent[i];
            // The root has no parent matrix, so its local axes and position become its world
            // matrix directly.
            if (p < 0)
            {
                o[0] = la, o[1] = lb, o[2] = x[i], o[3] = lc, o[4] = ld, o[5] = y[i];
                continue;
            }
            const float* q = &m[static_cast<size_t>(p) * 6];
            // The child's origin is its local (x, y) mapped through the parent's 2×2 plus the
            // parent's translation. The linear part is the parent's 2×2 times the local 2×2.
            o[2] = q[0] * x[i] + q[1] * y[i] + q[2];
            o[5] = q[3] * x[i] + q[4] * y[i] + q[5];
            o[0] = q[0] * la + q[1] * lc;
            o[1] = q[0] * lb + q[1] * ld;
            o[3] = q[3] * la + q[4] * lc;
            o[4] = q[3] * lb + q[4] * ld;
        }
    }

    // The floor: local matrices already made, only the products remain.
    void multiplyOnly()
    {
        const int n = static_cast<int>(parent.size());
        for (int i = 0; i < n; ++i)
        {
            const float* l = &local[static_cast<size_t>(i) * 6];
            float* o = &m[static_cast<size_t>(i) * 6];
            const int p = parent[i];
            if (p < 0)
            {
                std::memcpy(o, l, sizeof(float) * 6);
                continue;
            }
            const float* q = &m[static_cast<size_t>(p) * 6];
            // This is a full affine product: each output translation also adds the parent's matrix
            // applied to the local translation l[2] and l[5].
            o[0] = q[0] * l[0] + q[1] * l[3];
            o[1] = q[0] * l[1] + q[1] * l[4];
            o[2] = q[0] * l[2] + q[1] * l[5] + q[2];
            o[3] = q[3] * l[0] + q[4] * l[3];
            o[4] = q[3] * l[1] + q[4] * l[4];
            o[5] = q[3] * l[2] + q[4] * l[5] + q[5];
        }
    }
};

void benchWorldTransform(long long* allocations)
{
    spSkeletonData* data = makeData();
    spSkeleton* skeleton = spSkeleton_create(data);
    FlatBones flat(data);
    flat.update();
    // The world matrices from one update are reused as locals. Their values do not affect the cost
    // of the products, only the timing is measured.
    flat.local = flat.m; // any matrices will do for the floor
    // Each round runs 50 passes over 1,024 bones, so times are divided by 51,200.
    constexpr int kRepeat = 50;
    const Figures f = interleaved(
        static_cast<long>(kBones) * kRepeat,
        [&] {
            for (int i = 0; i < kRepeat; ++i)
                spSkeleton_updateWorldTransform(skeleton);
            // Keeping the last bone's a live stops the compiler from dropping the runtime's work;
            // the bare sides also clobber memory because they write only through vectors.
            benchmark::DoNotOptimize(skeleton->bones[kBones - 1]->a);
        },
        [&] {
            for (int i = 0; i < kRepeat; ++i)
                flat.update();
            benchmark::DoNotOptimize(flat.m.data());
            benchmark::ClobberMemory();
        },
        allocations);
    // multiplyOnly sits in the engine slot here and is compared against update, but only
    // floor.engine is printed.
    const Figures floor = interleaved(
        static_cast<long>(kBones) * kRepeat,
        [&] {
            for (int i = 0; i < kRepeat; ++i)
                flat.multiplyOnly();
            benchmark::DoNotOptimize(flat.m.data());
            benchmark::ClobberMemory();
        },
        [&] {
            for (int i = 0; i < kRepeat; ++i)
                flat.update();
            benchmark::DoNotOptimize(flat.m.data());
            benchmark::ClobberMemory();
        },
        nullptr);
    // 1000 / ns per bone gives millions of bones per second; for example, 8 ns per bone prints
    // 125.0 M bones/s.
    std::printf("(a) world transform, %d bones in chains of %d (per bone; %.1f M bones/s)\n", kBones, kChain,
                1000.0 / f.engine);
    print("spSkeleton_updateWorldTransform", "bare sin/cos + parent multiply", f, 1.5);
    std::printf("%-44s %8.2f ns   (floor: local matrices precomputed)\n", "affine multiply only", floor.engine);
    spSkeleton_dispose(skeleton);
    spSkeletonData_dispose(data);
}

void benchSkinning(long long* allocations)
{
    spSkeletonData* data = makeData();
    spSkeleton* skeleton = spSkeleton_create(data);
    // World transforms are computed once, before the flat rows below copy them, so both sides read
    // the same bone matrices.
    spSkeleton_updateWorldTransform(skeleton);
    spSlotData* slotData = spSlotData_create(0, "slot", data->bones[0]);
    spSlot* slot = spSlot_create(slotData, skeleton->bones[0]);

    // Weighted: every vertex on 4 bones.
    spBoundingBoxAttachment* weighted = spBoundingBoxAttachment_create("weighted");
    // table holds, per vertex, a count of 4 followed by four bone indices; pairs holds x, y and
    // weight per bone. For example, vertex 0 uses bones 0, 131, 262 and 393 at (0,0), (0,1), (0,2)
    // and (0,3), each weighted 0.25.
    std::vector<int> table;
    std::vector<float> pairs;
    for (int v = 0; v < kVertices; ++v)
    {
        table.push_back(kWeights);
        for (int k = 0; k < kWeights; ++k)
        {
            table.push_back((v * 7 + k * 131) % kBones);
            pairs.push_back(static_cast<float>(v % 13));
            pairs.push_back(static_cast<float>(k - v % 5));
            pairs.push_back(0.25f);
        }
    }
    // These lengths come to 50,000 ints of bone table, 120,000 floats of vertex data, and 20,000
    // output floats (x and y for each of the 10,000 vertices).
    weighted->super.bonesCount = static_cast<int>(table.size());
    weighted->super.bones = static_cast<int*>(_spMalloc(table.size() * sizeof(int), __FILE__, __LINE__));
    std::memcpy(weighted->super.bones, table.data(), table.size() * sizeof(int));
    weighted->super.verticesCount = static_cast<int>(pairs.size());
    weighted->super.vertices = static_cast<float*>(_spMalloc(pairs.size() * sizeof(float), __FILE__, __LINE__));
    std::memcpy(weighted->super.vertices, pairs.data(), pairs.size() * sizeof(float));
    weighted->super.worldVerticesLength = kVertices * 2;

    // The bone matrices as flat rows, for the bare loop.
    std::vector<float> matrices;
    for (int i = 0; i < kBones; ++i)
    {
        const spBone* b = skeleton->bones[i];
        matrices.insert(matrices.end(), {b->a, b->b, b->worldX, b->c, b->d, b->worldY});
    }
    // Runtime and bare outputs go to separate buffers, so neither side reads results the other has
    // just written.
    std::vector<float> out(kVertices * 2), bareOut(kVertices * 2);
    constexpr int kRepeat = 10;
    const Figures w = interleaved(
        static_cast<long>(kVertices) * kRepeat,
        [&] {
            for (int i = 0; i < kRepeat; ++i)
                spVertexAttachment_computeWorldVertices(&weighted->super, slot, 0, kVertices * 2, out.data(), 0, 2);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        },
        [&] {
            for (int r = 0; r < kRepeat; ++r)
            {
                const int* t = table.data();
                const float* p = pairs.data();
                const float* mat = matrices.data();
                // ti and pi walk the bone table and the vertex data together: each vertex uses 5
                // ints and 12 floats.
                for (int v = 0, ti = 0, pi = 0; v < kVertices; ++v)
                {
                    float wx = 0, wy = 0;
                    const int n = t[ti++];
                    for (int k = 0; k < n; ++k, pi += 3)
                    {
                        const float* q = mat + t[ti++] * 6;
                        wx += (p[pi] * q[0] + p[pi + 1] * q[1] + q[2]) * p[pi + 2];
                        wy += (p[pi] * q[3] + p[pi + 1] * q[4] + q[5]) * p[pi + 2];
                    }
                    bareOut[static_cast<size_t>(v) * 2] = wx;
                    bareOut[static_cast<size_t>(v) * 2 + 1] = wy;
                }
            }
            benchmark::DoNotOptimize(bareOut.data());
            benchmark::ClobberMemory();
        },
        allocations);

    // No bones table is set on this attachment, only 20,000 plain coordinates. The bare side
    // transforms them by bone 0, which is the slot's bone.
    spBoundingBoxAttachment* plain = spBoundingBoxAttachment_create("plain");
    plain->super.verticesCount = kVertices * 2;
    plain->super.vertices = static_cast<float*>(_spMalloc(sizeof(float) * kVertices * 2, __FILE__, __LINE__));
    for (int i = 0; i < kVertices * 2; ++i)
        plain->super.vertices[i] = static_cast<float>(i % 97);
    plain->super.worldVerticesLength = kVertices * 2;
    const spBone* bone = skeleton->bones[0];
    const Figures u = interleaved(
        static_cast<long>(kVertices) * kRepeat,
        [&] {
            for (int i = 0; i < kRepeat; ++i)
                spVertexAttachment_computeWorldVertices(&plain->super, slot, 0, kVertices * 2, out.data(), 0, 2);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        },
        [&] {
            // The single bone matrix is loaded into locals once, outside both loops.
            const float a = bone->a, b = bone->b, c = bone->c, d = bone->d, x = bone->worldX, y = bone->worldY;
            for (int r = 0; r < kRepeat; ++r)
            {
                const float* v = plain->super.vertices;
                float* o = bareOut.data();
                for (int i = 0; i < kVertices * 2; i += 2)
                {
                    o[i] = v[i] * a + v[i + 1] * b + x;
                    o[i + 1] = v[i] * c + v[i + 1] * d + y;
                }
            }
            benchmark::DoNotOptimize(bareOut.data());
            benchmark::ClobberMemory();
        },
        allocations);
    std::printf("(b) skinning %d vertices (per vertex)\n", kVertices);
    print("weighted, 4 bones per vertex", "bare weighted sum", w, 1.2);
    print("unweighted", "bare 2x3 transform", u, 1.1);

    spAttachment_dispose(&weighted->super.super);
    spAttachment_dispose(&plain->super.super);
    spSlot_dispose(slot);
    spSlotData_dispose(slotData);
    spSkeleton_dispose(skeleton);
    spSkeletonData_dispose(data);
}

// One property of one bone: key times and values, as the bare loop reads them.
struct Track
{
    // Key times and values sit in separate arrays. target is the bone field that the bare loop
    // overwrites each frame.
    std::vector<float> times, values;
    float* target;
};

void benchAnimation(long long* allocations)
{
    // There are three timelines per bone, rotate, translate and scale, giving 3,072 in all.
    spAnimation* animation = spAnimation_create("walk", kBones * 3);
    // Keys sit at times 0 to 29, so the duration ends on the last key.
    animation->duration = kKeys - 1;
    for (int bone = 0; bone < kBones; ++bone)
    {
        spRotateTimeline* rotate = spRotateTimeline_create(kKeys);
        spTranslateTimeline* translate = spTranslateTimeline_create(kKeys);
        spScaleTimeline* scale = spScaleTimeline_create(kKeys);
        rotate->boneIndex = translate->boneIndex = scale->boneIndex = bone;
        for (int k = 0; k < kKeys; ++k)
        {
            const float time = static_cast<float>(k);
            spRotateTimeline_setFrame(rotate, k, time, static_cast<float>((k * 17 + bone) % 60 - 30));
            spTranslateTimeline_setFrame(translate, k, time, static_cast<float>(k % 4), static_cast<float>(k % 3));
            spTranslateTimeline_setFrame(scale, k, time, 1 + (k % 5) * 0.05f, 1 - (k % 3) * 0.05f);
            // A curve is set on each of the 29 spans between keys; the last key has no span after
            // it.
            if (k + 1 < kKeys)
            {
                spCurveTimeline_setCurve(&rotate->super, k, 0.25f, 0.1f, 0.25f, 1);
                spCurveTimeline_setCurve(&translate->super, k, 0.4f, 0, 0.6f, 1);
                spCurveTimeline_setCurve(&scale->super, k, 0.1f, 0.3f, 0.7f, 0.9f);
            }
        }
        animation->timelines[bone * 3] = &rotate->super.super;
        animation->timelines[bone * 3 + 1] = &translate->super.super;
        animation->timelines[bone * 3 + 2] = &scale->super.super;
    }
    spSkeletonData* data = makeData({animation});
    spSkeleton* skeleton = spSkeleton_create(data);
    spAnimationStateData* stateData = spAnimationStateData_create(data);
    spAnimationState* state = spAnimationState_create(stateData);
    spAnimationState_setAnimation(state, 0, animation, 1);

    std::vector<Track> tracks;
    for (int bone = 0; bone < kBones; ++bone)
    {
        spBone* b = skeleton->bones[bone];
        for (int t = 0; t < 3; ++t)
        {
            const spBaseTimeline* timeline =
                reinterpret_cast<const spBaseTimeline*>(animation->timelines[bone * 3 + t]);
            // Rotate frames hold a time and an angle per key, while translate and scale frames
            // hold a time, x and y. That gives five tracks per bone: 5,120 in all.
            const int entries = t == 0 ? 2 : 3;
            for (int value = 1; value < entries; ++value)
            {
                Track track;
                for (int k = 0; k < kKeys; ++k)
                {
                    track.times.push_back(timeline->frames[k * entries]);
                    track.values.push_back(timeline->frames[k * entries + value]);
                }
                track.target = t == 0   ? &b->rotation
                               : t == 1 ? (value == 1 ? &b->x : &b->y)
                                        : (value == 1 ? &b->scaleX : &b->scaleY);
                tracks.push_back(std::move(track));
            }
        }
    }

    // Each round advances the animation by 20 steps of 1/60 s, a third of a second in total.
    constexpr int kFrames = 20;
    constexpr float kDelta = 1.0f / 60;
    float bareTime = 0;
    const Figures f = interleaved(
        static_cast<long>(kBones) * kFrames,
        [&] {
            for (int i = 0; i < kFrames; ++i)
            {
                spAnimationState_update(state, kDelta);
                spAnimationState_apply(state, skeleton);
            }
            benchmark::DoNotOptimize(skeleton->bones[5]->rotation);
        },
        [&] {
            for (int i = 0; i < kFrames; ++i)
            {
                // fmod wraps the bare side's time into [0, 29), over the same span as the
                // animation's duration.
                bareTime = std::fmod(bareTime + kDelta, static_cast<float>(kKeys - 1));
                for (Track& track : tracks)
                {
                    const float* times = track.times.data();
                    // The search ends on the last key whose time is at or before bareTime. For
                    // example, at time 3.5, low ends at 3.
                    int low = 0, high = kKeys - 1;
                    while (low < high)
                    {
                        const int mid = (low + high) >> 1;
                        if (times[mid + 1] <= bareTime)
                            low = mid + 1;
                        else
                            high = mid;
                    }
                    // The clamp keeps k + 1 inside the key arrays. At 3.5, percent is (3.5 - 3) /
                    // (4 - 3) = 0.5, halfway between values 3 and 4.
                    const int k = low < kKeys - 1 ? low : kKeys - 2;
                    const float percent = (bareTime - times[k]) / (times[k + 1] - times[k]);
                    *track.target = track.values[k] + (track.values[k + 1] - track.values[k]) * percent;
                }
            }
            // The results are written only through pointers into the bones, so ClobberMemory keeps
            // those stores from being dropped.
            benchmark::ClobberMemory();
        },
        allocations);
    std::printf("(c) animation state update + apply, rotate/translate/scale with %d Bezier keys, %d bones (per bone)\n",
                kKeys, kBones);
    print("spAnimationState_update + apply", "bare binary search + lerp", f, 2.0);

    spAnimationState_dispose(state);
    spAnimationStateData_dispose(stateData);
    spSkeleton_dispose(skeleton);
    spSkeletonData_dispose(data);
}

} // namespace

int main()
{
    std::printf("bench_skeleton: median of %d interleaved rounds\n", kRounds);
    long long allocations = 0;
    // Each benchmark builds and disposes its own skeleton data. They share only the allocation
    // total passed in.
    benchWorldTransform(&allocations);
    benchSkinning(&allocations);
    benchAnimation(&allocations);
    std::printf("runtime allocations during the timed rounds: %lld (must be 0)\n", allocations);
    // The exit status fails whenever any timed engine round allocated.
    return allocations == 0 ? 0 : 1;
}
