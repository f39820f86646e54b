/*
 * Builds frame-by-frame animations from sprite frames or prepared animation frames. An
 * AnimationFrame retains its sprite frame and carries a length in delay units; Animation keeps the
 * frames in order with the running total of their units, which times the delay per unit gives the
 * duration.
 */
#include "scene/Animation.h"

#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteFrame.h"

namespace tessera {

// --- AnimationFrame ------------------------------------------------------------------------------------

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    return createWith(new (std::nothrow) AnimationFrame(), [&](AnimationFrame* frame) {
        return frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    });
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

AnimationFrame::~AnimationFrame()
{
    if (_spriteFrame)
        _spriteFrame->release();
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame)
{
    if (frame == _spriteFrame)
        return;
    // The new frame is retained before the old one is released; a null frame just clears the
    // reference.
    if (frame)
        frame->retain();
    if (_spriteFrame)
        _spriteFrame->release();
    _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const
{
    // The sprite frame is cloned and the user information copied; a null sprite frame stays null.
    return create(_spriteFrame ? _spriteFrame->clone() : nullptr, _delayUnits, _userInfo);
}

// --- Animation -------------------------------------------------------------------------------------------

Animation* Animation::create() { return createWith(new (std::nothrow) Animation()); }

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    return createWith(new (std::nothrow) Animation(),
                      [&](Animation* animation) { return animation->initWithSpriteFrames(frames, delay, loops); });
}

Animation* Animation::create(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames, float delayPerUnit,
                             unsigned int loops)
{
    return createWith(new (std::nothrow) Animation(), [&](Animation* animation) {
        return animation->initWithAnimationFrames(arrayOfAnimationFrameNames, delayPerUnit, loops);
    });
}

bool Animation::init()
{
    // Defaults for an empty animation: one loop, zero seconds per unit.
    _loops = 1;
    _delayPerUnit = 0.0f;
    return true;
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    _delayPerUnit = delay;
    _loops = loops;
    // Each sprite frame becomes one delay unit and adds one to the total.
    for (SpriteFrame* frame : frames)
        addSpriteFrame(frame);
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames, float delayPerUnit,
                                        unsigned int loops)
{
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    setFrames(arrayOfAnimationFrameNames);
    // The total is summed here because setFrames leaves it alone; frames of 1, 2 and 0.5 units
    // give 3.5, and a delay per unit of 0.1 then makes 0.35 seconds. Null entries are skipped.
    for (AnimationFrame* frame : _frames)
        if (frame)
            _totalDelayUnits += frame->getDelayUnits();
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* frame)
{
    // A null sprite frame still yields an AnimationFrame, one without a sprite frame, since its
    // init accepts it.
    AnimationFrame* animationFrame = AnimationFrame::create(frame, 1.0f, ValueMap());
    if (!animationFrame)
        return;
    _frames.pushBack(animationFrame);
    _totalDelayUnits++;
}

void Animation::addSpriteFrameWithFile(const std::string& filename)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    TS_RETURN_VOID_IF(!texture, "tessera: Animation: cannot load %s, no frame added", filename.c_str());
    Rect rect;
    // Only the size is set, so the rect spans the texture's content size from the rect's default
    // origin.
    rect.size = texture->getContentSize();
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect)
{
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

Animation* Animation::clone() const
{
    // Going through create recomputes the total delay units from the shared frames and copies
    // loops and delay per unit; the restore flag is copied separately.
    Animation* copy = create(_frames, _delayPerUnit, _loops);
    if (copy)
        copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    return copy;
}

} // namespace tessera
