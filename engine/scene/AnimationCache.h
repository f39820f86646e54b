#pragma once

#include <string>

#include "core/Map.h"
#include "core/Ref.h"
#include "core/Value.h"
#include "scene/Animation.h"

namespace tessera {

// The shared store of named animations. Reads animation property lists of
// versions 1 and 2, adding the sprite sheets they list to the frame cache
// first. Problems of a file are logged and the offending animation or frame
// skipped; the rest is still read. Main thread only.
class AnimationCache : public Ref
{
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    bool init() { return true; }

    // Replaces any animation of that name.
    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    // Null when there is none.
    Animation* getAnimation(const std::string& name);
    Animation* animationByName(const std::string& name) { return getAnimation(name); }

    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);
    void addAnimationsWithFile(const std::string& plist);

    // Public for scripts' new(): a cache of their own beside the shared one.
    AnimationCache() = default;

protected:
    ~AnimationCache() override = default;

    void parseVersion1(const ValueMap& animations);
    void parseVersion2(const ValueMap& animations);

    Map<std::string, Animation*> _animations;
    static AnimationCache* s_sharedAnimationCache;
};

} // namespace tessera
