/*
 * Stores crossfade durations for ordered pairs of animations in a two-level singly linked list:
 * one from-entry per source animation, each holding to-entries per target animation. setMix finds
 * or prepends the entries and overwrites the duration, and setMixByName first resolves both names
 * through the skeleton data. getMix walks the same lists by pointer identity and falls back to
 * defaultMix when no pair matches. dispose frees both list levels and the state data itself, but
 * not the skeleton data or the animations, which entries only point at.
 */
#include "editor-support/skeleton/AnimationStateData.h"

#include "editor-support/skeleton/SkeletonData.h"
#include "editor-support/skeleton/SkeletonInternal.h"

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData)
{
    // Returns null when allocation fails; only skeletonData is assigned here, and defaultMix and
    // entries are not set.
    spAnimationStateData* self = SP_NEW(spAnimationStateData);
    if (self)
        self->skeletonData = skeletonData;
    return self;
}

void spAnimationStateData_dispose(spAnimationStateData* self)
{
    if (!self)
        return;
    // Each from-entry's to-list is freed before the from-entry itself, and every next pointer is
    // saved first because the node is gone after SP_FREE.
    for (spMixFromEntry* from = self->entries; from;)
    {
        for (spMixToEntry* to = from->toEntries; to;)
        {
            spMixToEntry* next = to->next;
            SP_FREE(to);
            to = next;
        }
        spMixFromEntry* next = from->next;
        SP_FREE(from);
        from = next;
    }
    SP_FREE(self);
}

void spAnimationStateData_setMix(spAnimationStateData* self, spAnimation* from, spAnimation* to, float duration)
{
    // Pairs are ordered: (a, b) and (b, a) are separate entries, each matched by pointer and not
    // by name.
    spMixFromEntry* fromEntry = self->entries;
    while (fromEntry && fromEntry->animation != from)
        fromEntry = fromEntry->next;
    if (!fromEntry)
    {
        fromEntry = SP_NEW(spMixFromEntry);
        if (!fromEntry)
            return;
        fromEntry->animation = from;
        // Prepended, so lookups meet the newest source first; the search above means one animation
        // never gets two from-entries.
        fromEntry->next = self->entries;
        self->entries = fromEntry;
    }
    spMixToEntry* toEntry = fromEntry->toEntries;
    while (toEntry && toEntry->animation != to)
        toEntry = toEntry->next;
    if (!toEntry)
    {
        toEntry = SP_NEW(spMixToEntry);
        // If this allocation fails, the from-entry just added stays with no to-entries, and getMix
        // keeps returning defaultMix for the pair.
        if (!toEntry)
            return;
        toEntry->animation = to;
        toEntry->next = fromEntry->toEntries;
        fromEntry->toEntries = toEntry;
    }
    // Setting an existing pair again overwrites it: setMix(a, b, 0.2) then setMix(a, b, 0.5)
    // leaves one entry holding 0.5.
    toEntry->duration = duration;
}

void spAnimationStateData_setMixByName(spAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration)
{
    spAnimation* from = spSkeletonData_findAnimation(self->skeletonData, fromName);
    spAnimation* to = spSkeletonData_findAnimation(self->skeletonData, toName);
    // Both names must resolve, so an unknown name never leaves a half-made entry.
    if (!from || !to)
        return;
    spAnimationStateData_setMix(self, from, to, duration);
}

float spAnimationStateData_getMix(const spAnimationStateData* self, const spAnimation* from, const spAnimation* to)
{
    for (const spMixFromEntry* fromEntry = self->entries; fromEntry; fromEntry = fromEntry->next)
    {
        if (fromEntry->animation != from)
            continue;
        for (const spMixToEntry* toEntry = fromEntry->toEntries; toEntry; toEntry = toEntry->next)
            if (toEntry->animation == to)
                return toEntry->duration;
    }
    // Reached when the source has no entry or its to-list has no match for the target.
    return self->defaultMix;
}
