#include "scene/SpriteFrameCache.h"

#include <new>

#include "core/Log.h"

namespace tessera {

SpriteFrameCache* SpriteFrameCache::s_sharedSpriteFrameCache = nullptr;

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    if (!s_sharedSpriteFrameCache)
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance()
{
    if (s_sharedSpriteFrameCache)
        s_sharedSpriteFrameCache->release();
    s_sharedSpriteFrameCache = nullptr;
}

SpriteFrameCache::~SpriteFrameCache() { removeSpriteFrames(); }

void SpriteFrameCache::addSpriteFrame(Ref* frame, const std::string& frameName)
{
    if (!frame)
        return;
    frame->retain();
    auto it = _spriteFrames.find(frameName);
    if (it != _spriteFrames.end())
    {
        it->second->release();
        it->second = frame;
    }
    else
    {
        _spriteFrames.emplace(frameName, frame);
    }
}

Ref* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const
{
    auto it = _spriteFrames.find(name);
    return it == _spriteFrames.end() ? nullptr : it->second;
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    for (auto it = _spriteFrames.begin(); it != _spriteFrames.end();)
    {
        if (it->second->getReferenceCount() == 1)
        {
            log("tessera: SpriteFrameCache: removing unused frame: %s", it->first.c_str());
            it->second->release();
            it = _spriteFrames.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void SpriteFrameCache::removeSpriteFrames()
{
    for (auto& entry : _spriteFrames)
        entry.second->release();
    _spriteFrames.clear();
}

} // namespace tessera
