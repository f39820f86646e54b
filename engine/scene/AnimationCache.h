#pragma once

#include "core/Ref.h"

namespace tessera {

// Named sprite animations. So far: the singleton the Director destroys when it
// resets; animations come with the sprite subsystem.
class AnimationCache : public Ref
{
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

private:
    AnimationCache() = default;
    static AnimationCache* s_sharedAnimationCache;
};

} // namespace tessera
