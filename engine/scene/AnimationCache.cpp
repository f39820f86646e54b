#include "scene/AnimationCache.h"

#include <new>

namespace tessera {

AnimationCache* AnimationCache::s_sharedAnimationCache = nullptr;

AnimationCache* AnimationCache::getInstance()
{
    if (!s_sharedAnimationCache)
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance()
{
    if (s_sharedAnimationCache)
        s_sharedAnimationCache->release();
    s_sharedAnimationCache = nullptr;
}

} // namespace tessera
