/*
 * Assembles skeleton setup data in memory through the runtime's create functions, as a reader
 * would, so tests can skip parsing. Each builder call creates one runtime object, gives bones and
 * slots the next index by creation order, and records the object in a vector. finish() then copies
 * every vector into runtime-allocated arrays of a new spSkeletonData. BuiltSkeleton takes a
 * builder, finishes it, creates one spSkeleton over the result and disposes both when it goes out
 * of scope.
 */
#pragma once

// Builds skeleton setup data the way a reader would, through the runtime's own create functions.
#include <initializer_list>
#include <string>
#include <vector>

#include "editor-support/skeleton/SkeletonRuntime.h"

// An empty list gives null. Otherwise the array comes from the runtime's _spCalloc and holds the
// same pointers; the objects themselves are not copied.
template <typename T> T** runtimeArray(const std::vector<T*>& items)
{
    if (items.empty())
        return nullptr;
    T** array = static_cast<T**>(_spCalloc(items.size(), sizeof(T*), __FILE__, __LINE__));
    for (size_t i = 0; i < items.size(); ++i)
        array[i] = items[i];
    return array;
}

struct SkeletonBuilder
{
    std::vector<spBoneData*> bones;
    std::vector<spSlotData*> slots;
    std::vector<spSkin*> skins;
    std::vector<spAnimation*> animations;
    std::vector<spEventData*> events;
    std::vector<spIkConstraintData*> iks;
    std::vector<spTransformConstraintData*> transforms;
    std::vector<spPathConstraintData*> paths;
    spSkin* defaultSkin = nullptr;

    spBoneData* bone(const char* name, spBoneData* parent = nullptr, float x = 0, float y = 0, float rotation = 0,
                     float length = 0)
    {
        // The index is the current bone count, so bones are numbered in call order, and a parent
        // must already have been created to be passed in.
        spBoneData* data = spBoneData_create(static_cast<int>(bones.size()), name, parent);
        data->x = x;
        data->y = y;
        data->rotation = rotation;
        data->length = length;
        bones.push_back(data);
        return data;
    }

    spSlotData* slot(const char* name, spBoneData* bone, const char* attachmentName = nullptr)
    {
        // The slot index likewise follows creation order, and a null attachment name is handed
        // straight to the runtime setter.
        spSlotData* data = spSlotData_create(static_cast<int>(slots.size()), name, bone);
        spSlotData_setAttachmentName(data, attachmentName);
        slots.push_back(data);
        return data;
    }

    spSkin* skin(const char* name)
    {
        spSkin* created = spSkin_create(name);
        skins.push_back(created);
        // Only a skin named exactly "default" becomes the default skin. It also stays in the skins
        // list, and a later "default" would replace it.
        if (std::string(name) == "default")
            defaultSkin = created;
        return created;
    }

    spEventData* event(const char* name)
    {
        spEventData* data = spEventData_create(name);
        events.push_back(data);
        return data;
    }

    spAnimation* animation(const char* name, float duration, std::initializer_list<void*> timelines)
    {
        // The animation is created with room for as many timelines as the list holds, and each
        // pointer is cast from void* into that slot in list order.
        spAnimation* created = spAnimation_create(name, static_cast<int>(timelines.size()));
        created->duration = duration;
        int i = 0;
        for (void* timeline : timelines)
            created->timelines[i++] = static_cast<spTimeline*>(timeline);
        animations.push_back(created);
        return created;
    }

    // Works for IK, transform and path constraint data alike, since it touches only order,
    // bonesCount and bones. An empty list leaves bones null with a count of 0.
    template <typename Data> void constrain(Data* data, int order, std::initializer_list<spBoneData*> constrained)
    {
        data->order = order;
        data->bonesCount = static_cast<int>(constrained.size());
        data->bones = runtimeArray(std::vector<spBoneData*>(constrained));
    }

    spIkConstraintData* ik(const char* name, int order, std::initializer_list<spBoneData*> constrained,
                           spBoneData* target)
    {
        spIkConstraintData* data = spIkConstraintData_create(name);
        constrain(data, order, constrained);
        data->target = target;
        iks.push_back(data);
        return data;
    }

    spTransformConstraintData* transform(const char* name, int order, std::initializer_list<spBoneData*> constrained,
                                         spBoneData* target)
    {
        spTransformConstraintData* data = spTransformConstraintData_create(name);
        constrain(data, order, constrained);
        data->target = target;
        transforms.push_back(data);
        return data;
    }

    spPathConstraintData* path(const char* name, int order, std::initializer_list<spBoneData*> constrained,
                               spSlotData* target)
    {
        spPathConstraintData* data = spPathConstraintData_create(name);
        constrain(data, order, constrained);
        data->target = target;
        paths.push_back(data);
        return data;
    }

    // Each count is set from its vector next to its array, so a count of 0 always pairs with a
    // null array. The default skin stays null unless skin("default") was called.
    spSkeletonData* finish()
    {
        spSkeletonData* data = spSkeletonData_create();
        data->bonesCount = static_cast<int>(bones.size());
        data->bones = runtimeArray(bones);
        data->slotsCount = static_cast<int>(slots.size());
        data->slots = runtimeArray(slots);
        data->skinsCount = static_cast<int>(skins.size());
        data->skins = runtimeArray(skins);
        data->defaultSkin = defaultSkin;
        data->eventsCount = static_cast<int>(events.size());
        data->events = runtimeArray(events);
        data->animationsCount = static_cast<int>(animations.size());
        data->animations = runtimeArray(animations);
        data->ikConstraintsCount = static_cast<int>(iks.size());
        data->ikConstraints = runtimeArray(iks);
        data->transformConstraintsCount = static_cast<int>(transforms.size());
        data->transformConstraints = runtimeArray(transforms);
        data->pathConstraintsCount = static_cast<int>(paths.size());
        data->pathConstraints = runtimeArray(paths);
        return data;
    }
};

// Setup data and one skeleton made from it, both disposed at the end of the scope.
struct BuiltSkeleton
{
    spSkeletonData* data;
    spSkeleton* skeleton;
    // data is declared before skeleton and so is initialised first, which lets spSkeleton_create
    // see the finished data.
    explicit BuiltSkeleton(SkeletonBuilder& builder) : data(builder.finish()), skeleton(spSkeleton_create(data)) {}
    // The skeleton is disposed before the setup data it was created from.
    ~BuiltSkeleton()
    {
        spSkeleton_dispose(skeleton);
        spSkeletonData_dispose(data);
    }
    // Copies are deleted so that the pair is disposed exactly once.
    BuiltSkeleton(const BuiltSkeleton&) = delete;
    BuiltSkeleton& operator=(const BuiltSkeleton&) = delete;
    // Lets a test reach the skeleton's fields directly, as in built->bones.
    spSkeleton* operator->() const { return skeleton; }
};
