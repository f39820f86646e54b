/*
 * Loads named animations from a property-list dictionary into a shared cache.
 * addAnimationsWithFile reads the file; addAnimationsWithDictionary loads the sprite sheets it
 * lists into the sprite frame cache and picks a format; parseVersion1 or parseVersion2 then turn
 * each entry into an Animation whose frames are looked up by name in that sprite frame cache.
 * Entries, frames and sheets of the wrong shape are logged and skipped rather than ending the
 * load. Parsed animations go into the instance from getInstance.
 */
#include "scene/AnimationCache.h"

#include <new>

#include "core/Log.h"
#include "platform/FileUtils.h"
#include "scene/Animation.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace tessera {

namespace {

// Animation files are outside input: another kind of value than expected
// reads as absent instead of being taken for a container.
const ValueMap* mapOf(const Value& value)
{
    // Returns a pointer into the value, valid while the value lives; callers test it for null.
    return value.getType() == Value::Type::MAP ? &value.asValueMap() : nullptr;
}

const ValueVector* vectorOf(const Value& value)
{
    return value.getType() == Value::Type::VECTOR ? &value.asValueVector() : nullptr;
}

const Value& valueOf(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    // A missing key yields the shared null value, so callers can test isNull or the type without
    // searching the map twice.
    return it == map.end() ? Value::Null : it->second;
}

// Prefixes each message with the dictionary loader's name so warnings from either parser read
// alike.
void warn(const std::string& message) { log("%s : %s", "addAnimationsWithDictionary", message.c_str()); }

} // namespace

AnimationCache* AnimationCache::s_sharedAnimationCache = nullptr;

AnimationCache* AnimationCache::getInstance()
{
    // Built lazily on first use; if allocation fails, null is returned and the next call tries
    // again.
    if (!s_sharedAnimationCache)
    {
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
        if (s_sharedAnimationCache)
            s_sharedAnimationCache->init();
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance()
{
    if (s_sharedAnimationCache)
        s_sharedAnimationCache->release();
    // Clearing the pointer lets a later getInstance build a fresh cache.
    s_sharedAnimationCache = nullptr;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name)
{
    if (!animation)
        return;
    _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name)
{
    if (name.empty())
        return;
    _animations.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name)
{
    auto it = _animations.find(name);
    // Null for an unknown name; the caller gets the pointer without a retain.
    return it == _animations.end() ? nullptr : it->second;
}

void AnimationCache::parseVersion1(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations)
    {
        const std::string& name = entry.first;
        const ValueMap* animation = mapOf(entry.second);
        // An entry needs a dictionary with a "frames" array and a "delay" value; any missing piece
        // skips just that entry.
        const ValueVector* frameNames = animation ? vectorOf(valueOf(*animation, "frames")) : nullptr;
        const Value& delay = animation ? valueOf(*animation, "delay") : Value::Null;
        if (!animation || !frameNames || delay.isNull())
        {
            warn("tessera: WARNING: animation '" + name + "' lacks a \"frames\" array or \"delay\", skipped");
            continue;
        }
        if (frameNames->empty())
        {
            log("tessera: AnimationCache: Animation '%s' found in dictionary without any frames - cannot add to "
                "animation cache.",
                name.c_str());
            continue;
        }

        Vector<AnimationFrame*> frames(static_cast<ssize_t>(frameNames->size()));
        for (const Value& frameName : *frameNames)
        {
            // A frame name that is not a string becomes empty and is reported as missing instead
            // of being looked up.
            const std::string spriteFrameName = frameName.getType() == Value::Type::STRING ? frameName.asString() : "";
            SpriteFrame* spriteFrame =
                spriteFrameName.empty() ? nullptr : frameCache->getSpriteFrameByName(spriteFrameName);
            if (!spriteFrame)
            {
                log("tessera: AnimationCache: Animation '%s' refers to frame '%s' which is not currently in the "
                    "SpriteFrameCache. This frame will not be added to the animation.",
                    name.c_str(), spriteFrameName.c_str());
                continue;
            }
            // Version 1 gives every frame one delay unit and no user information.
            if (AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1, ValueMap()))
                frames.pushBack(frame);
        }

        if (frames.empty())
        {
            log("tessera: AnimationCache: None of the frames for animation '%s' were found in the SpriteFrameCache. "
                "Animation is not being added to the Animation Cache.",
                name.c_str());
            continue;
        }
        // A partly resolved animation is still added with the frames found: 3 names with 1 missing
        // give a two-frame animation and one extra warning.
        if (frames.size() != static_cast<ssize_t>(frameNames->size()))
            log("tessera: AnimationCache: An animation in your dictionary refers to a frame which is not in the "
                "SpriteFrameCache. Some or all of the frames for the animation '%s' may be missing.",
                name.c_str());
        // The "delay" becomes the seconds per delay unit, and the loop count is fixed at 1.
        if (Animation* result = Animation::create(frames, delay.asFloat(), 1))
            getInstance()->addAnimation(result, name);
    }
}

void AnimationCache::parseVersion2(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations)
    {
        const std::string& name = entry.first;
        const ValueMap* animation = mapOf(entry.second);
        const ValueVector* frameArray = animation ? vectorOf(valueOf(*animation, "frames")) : nullptr;
        if (!frameArray)
        {
            warn("tessera: WARNING: animation '" + name + "' has no \"frames\" array, skipped");
            continue;
        }
        if (frameArray->empty())
        {
            log("tessera: AnimationCache: Animation '%s' found in dictionary without any frames - cannot add to "
                "animation cache.",
                name.c_str());
            continue;
        }
        const Value& loopsValue = valueOf(*animation, "loops");
        // An absent "loops" means one loop.
        const unsigned int loops = loopsValue.isNull() ? 1u : static_cast<unsigned int>(loopsValue.asInt());
        const bool restoreOriginalFrame = valueOf(*animation, "restoreOriginalFrame").asBool();

        Vector<AnimationFrame*> frames(static_cast<ssize_t>(frameArray->size()));
        for (const Value& frameValue : *frameArray)
        {
            // Version 2 frames are dictionaries naming their sprite frame under "spriteframe",
            // with their own "delayUnits" and an optional "notification" dictionary that becomes
            // the frame's user information.
            const ValueMap* frameMap = mapOf(frameValue);
            if (!frameMap)
            {
                warn("tessera: WARNING: a frame of animation '" + name + "' is not a dictionary, skipped");
                continue;
            }
            const Value& spriteFrameValue = valueOf(*frameMap, "spriteframe");
            const std::string spriteFrameName =
                spriteFrameValue.getType() == Value::Type::STRING ? spriteFrameValue.asString() : "";
            SpriteFrame* spriteFrame =
                spriteFrameName.empty() ? nullptr : frameCache->getSpriteFrameByName(spriteFrameName);
            if (!spriteFrame)
            {
                log("tessera: AnimationCache: Animation '%s' refers to frame '%s' which is not currently in the "
                    "SpriteFrameCache. This frame will not be added to the animation.",
                    name.c_str(), spriteFrameName.c_str());
                continue;
            }
            const float delayUnits = valueOf(*frameMap, "delayUnits").asFloat();
            // A notification that is not a dictionary counts as absent, and the frame gets empty
            // user information.
            const ValueMap* notification = mapOf(valueOf(*frameMap, "notification"));
            if (AnimationFrame* frame =
                    AnimationFrame::create(spriteFrame, delayUnits, notification ? *notification : ValueMap()))
                frames.pushBack(frame);
        }

        const float delayPerUnit = valueOf(*animation, "delayPerUnit").asFloat();
        // initWithAnimationFrames sums the frames' own "delayUnits" into the total; the restore
        // flag is set after creation because create does not take it.
        Animation* result = Animation::create(frames, delayPerUnit, loops);
        if (!result)
            continue;
        result->setRestoreOriginalFrame(restoreOriginalFrame);
        getInstance()->addAnimation(result, name);
    }
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist)
{
    const ValueMap* animations = mapOf(valueOf(dictionary, "animations"));
    TS_RETURN_VOID_IF(!animations, "tessera: AnimationCache: No animations were found in provided dictionary.");

    // Without a "properties" entry the dictionary is read as format 1 and no sprite sheets are
    // loaded.
    unsigned int version = 1;
    const Value& propertiesValue = valueOf(dictionary, "properties");
    if (!propertiesValue.isNull())
    {
        const ValueMap* properties = mapOf(propertiesValue);
        const ValueVector* sheets = properties ? vectorOf(valueOf(*properties, "spritesheets")) : nullptr;
        // A present but malformed "properties" ends the whole load before any sheet or animation
        // is added.
        if (!properties || !sheets || valueOf(*properties, "format").isNull())
        {
            warn("tessera: WARNING: \"properties\" needs \"format\" and a \"spritesheets\" array, no animation added");
            return;
        }
        version = static_cast<unsigned int>(valueOf(*properties, "format").asInt());
        FileUtils* files = FileUtils::getInstance();
        // Sheets are loaded before parsing because both parsers find frames by name in the sprite
        // frame cache; each path is resolved relative to the animation file's path.
        for (const Value& sheet : *sheets)
        {
            if (sheet.getType() != Value::Type::STRING)
            {
                warn("tessera: WARNING: a sprite sheet name is not a string, skipped");
                continue;
            }
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
                files->fullPathFromRelativeFile(sheet.asString(), plist));
        }
    }

    switch (version)
    {
    case 1:
        parseVersion1(*animations);
        break;
    case 2:
        parseVersion2(*animations);
        break;
    // Any other format, such as 3, adds nothing beyond the sprite sheets already loaded.
    default:
        warn("tessera: WARNING: unsupported animation file format " + std::to_string(version));
        break;
    }
}

void AnimationCache::addAnimationsWithFile(const std::string& plist)
{
    TS_RETURN_VOID_IF(plist.empty(), "%s error:file name is empty!", "addAnimationsWithFile");
    const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(plist);
    // A missing or empty file still goes on with an empty dictionary, which then fails the
    // "animations" check and logs again.
    if (dictionary.empty())
        log("AnimationCache::addAnimationsWithFile error:%s not exist!", plist.c_str());
    addAnimationsWithDictionary(dictionary, plist);
}

} // namespace tessera
