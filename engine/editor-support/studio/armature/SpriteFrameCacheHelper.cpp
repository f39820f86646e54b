/*
 * A lazily created single instance that keeps a reference on every frame each sprite sheet lists.
 * The frames therefore outlive their removal from the sprite frame cache until they are released.
 * The add and remove calls wrap the cache's own load and unload with a retain or a release. The
 * destructor unloads and releases every sheet still held.
 */
#include "editor-support/studio/armature/SpriteFrameCacheHelper.h"

#include <new>

#include "core/Value.h"
#include "platform/FileUtils.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

using namespace tessera;

namespace studio {

namespace {
SpriteFrameCacheHelper* s_helper = nullptr;
}

SpriteFrameCacheHelper* SpriteFrameCacheHelper::getInstance()
{
    if (!s_helper)
        s_helper = new (std::nothrow) SpriteFrameCacheHelper();
    return s_helper;
}

void SpriteFrameCacheHelper::purge()
{
    // Deleting null does nothing, so purge may be called again.
    delete s_helper;
    s_helper = nullptr;
}

SpriteFrameCacheHelper::~SpriteFrameCacheHelper()
{
    while (!_usingSpriteFrames.empty())
    {
        // Copied because releaseSpriteFrames erases the entry this key lives in.
        const std::string path = _usingSpriteFrames.begin()->first;
        SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(path);
        releaseSpriteFrames(path);
    }
}

void SpriteFrameCacheHelper::retainSpriteFrames(const std::string& plistPath)
{
    // A sheet already held is not retained twice, so one release balances any number of retains.
    if (_usingSpriteFrames.count(plistPath))
        return;
    FileUtils* files = FileUtils::getInstance();
    const ValueMap sheet = files->getValueMapFromFile(files->fullPathForFilename(plistPath));
    std::vector<SpriteFrame*> frames;
    auto it = sheet.find("frames");
    if (it != sheet.end() && it->second.getType() == Value::Type::MAP)
    {
        for (const auto& entry : it->second.asValueMap())
        {
            SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(entry.first);
            if (frame)
                frame->retain();
            // Frames missing from the cache are kept as null entries, which release skips.
            frames.push_back(frame);
        }
    }
    _usingSpriteFrames[plistPath] = std::move(frames);
}

void SpriteFrameCacheHelper::releaseSpriteFrames(const std::string& plistPath)
{
    auto it = _usingSpriteFrames.find(plistPath);
    if (it == _usingSpriteFrames.end())
        return;
    for (SpriteFrame* frame : it->second)
        if (frame)
            frame->release();
    _usingSpriteFrames.erase(it);
}

void SpriteFrameCacheHelper::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath)
{
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
    retainSpriteFrames(plistPath);
}

void SpriteFrameCacheHelper::removeSpriteFrameFromFile(const std::string& plistPath)
{
    SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plistPath);
    releaseSpriteFrames(plistPath);
}

} // namespace studio
