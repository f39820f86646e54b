#pragma once

#include <map>
#include <string>

#include "core/Ref.h"

namespace tessera {

// Sprite frames by name, held as plain Refs: the store of named frames with
// the purge of unused ones that the Director runs on memory warnings, and the
// singleton it destroys when it resets. It reads no sheets.
class SpriteFrameCache : public Ref
{
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    // Retains the frame under the name (replacing one held there).
    void addSpriteFrame(Ref* frame, const std::string& frameName);
    Ref* getSpriteFrameByName(const std::string& name) const;
    // Removes every frame that only the cache holds (reference count 1).
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();

private:
    SpriteFrameCache() = default;
    ~SpriteFrameCache() override;

    static SpriteFrameCache* s_sharedSpriteFrameCache;
    std::map<std::string, Ref*> _spriteFrames;
};

} // namespace tessera
