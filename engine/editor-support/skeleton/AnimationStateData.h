/*
 * Declares the mix table: a list of spMixFromEntry per source animation, each owning a list of
 * spMixToEntry that holds the duration for one target. Entries only point at animations and never
 * own them; the functions below build, query and free the lists.
 */
#pragma once

struct spAnimation;
struct spSkeletonData;

struct spMixToEntry
{
    spAnimation* animation;
    float duration;
    spMixToEntry* next;
};

struct spMixFromEntry
{
    spAnimation* animation;
    // Owned by this entry and freed with it in spAnimationStateData_dispose.
    spMixToEntry* toEntries;
    spMixFromEntry* next;
};

// Mix durations between pairs of animations (newest entries first).
struct spAnimationStateData
{
    spSkeletonData* skeletonData; // not owned
    // Returned by getMix for any pair that has no entry.
    float defaultMix;
    spMixFromEntry* entries;
};

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData);
void spAnimationStateData_dispose(spAnimationStateData* self);
void spAnimationStateData_setMix(spAnimationStateData* self, spAnimation* from, spAnimation* to, float duration);
// Nothing happens when either animation is missing.
void spAnimationStateData_setMixByName(spAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration);
float spAnimationStateData_getMix(const spAnimationStateData* self, const spAnimation* from, const spAnimation* to);
