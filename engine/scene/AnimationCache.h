#pragma once

#include "core/Ref.h"

namespace tessera {

// The cache of named sprite animations: the singleton the Director destroys
// when it resets. It holds no animations.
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
