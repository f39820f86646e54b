/*
 * Builds nine-slice sprites on top of Sprite and keeps their cap insets in step with the frame
 * being shown. Each factory allocates with nothrow new and passes the object and an init lambda to
 * createWith. Each init runs a Sprite init first and then setupSlice9, which either takes the
 * insets stored in a nine-patch texture, trimming its guide border, or applies the given ones.
 * setCapInsets stores four edge distances against the untrimmed size and, in the SLICE type
 * outside polygon mode, turns them into Sprite's centre rectangle; the inset setters and
 * setRenderingType go back through it. setState swaps the shader, and copyTo replays this state
 * onto another sprite.
 */
#include "ui/Scale9Sprite.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"

namespace tessera {
namespace ui {

namespace {

// Into [low, high]; a value that is not a number becomes `low`.
float clampTo(float value, float low, float high)
{
    // The negated test is what sends NaN to `low`: every comparison with NaN is false, so `value
    // >= low` fails. Example: clampTo(NaN, 0, 10) gives 0 and clampTo(12, 0, 10) gives 10.
    if (!(value >= low))
        return low;
    return value <= high ? value : high;
}

// Insets from scripts may be NaN or infinite: those read as 0.
float finite(float value) { return std::isfinite(value) ? value : 0.0f; }

} // namespace

// --- creation -------------------------------------------------------------------------------------

Scale9Sprite* Scale9Sprite::create() { return createWith(new (std::nothrow) Scale9Sprite()); }

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    // The lambda is the init step; by the header's rule a failing init makes the factory return
    // null.
    return createWith(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* sprite) { return sprite->initWithFile(file, rect, capInsets); });
}

// A zero cap-inset rectangle later becomes thirds of the image in setCapInsets.
Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect) { return create(file, rect, Rect::ZERO); }

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file)
{
    return createWith(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* sprite) { return sprite->initWithFile(capInsets, file); });
}

// Both rect and insets are zero here, so the whole file is shown and the insets become thirds.
Scale9Sprite* Scale9Sprite::create(const std::string& file) { return create(Rect::ZERO, file); }

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    return createWith(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* sprite) { return sprite->initWithSpriteFrame(spriteFrame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    return createWithSpriteFrame(spriteFrame, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets)
{
    return createWith(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* sprite) {
        return sprite->initWithSpriteFrameName(spriteFrameName, capInsets);
    });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    Scale9Sprite* sprite = createWithSpriteFrameName(spriteFrameName, Rect::ZERO);
    // A null from createWith is logged here before being passed on; the other factories return
    // null without logging.
    if (!sprite)
        log("Could not allocate Scale9Sprite()");
    return sprite;
}

// --- initialisation -------------------------------------------------------------------------------

bool Scale9Sprite::init()
{
    const bool result = Sprite::init();
    // setupSlice9 must follow the Sprite init, because the nine-patch lookup and setCapInsets both
    // read the texture, _rect and _originalContentSize that the init has just set.
    setupSlice9(_texture, Rect::ZERO);
    return result;
}

bool Scale9Sprite::initWithFile(const std::string& file)
{
    // This is read before the Sprite init because getCapInsets derives width and height from
    // _originalContentSize, which the init replaces with the new image's size. Reading it
    // afterwards would change the inset rectangle's size.
    const Rect capInsets = getCapInsets();
    const bool result = Sprite::initWithFile(file);
    setupSlice9(_texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect)
{
    const Rect capInsets = getCapInsets();
    const bool result = Sprite::initWithFile(file, rect);
    setupSlice9(_texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    const Rect capInsets = getCapInsets();
    const bool result = Sprite::initWithSpriteFrameName(spriteFrameName);
    setupSlice9(_texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    const bool result = rect.equals(Rect::ZERO) ? Sprite::initWithFile(file) : Sprite::initWithFile(file, rect);
    setupSlice9(_texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file)
{
    const bool result = Sprite::initWithFile(file);
    setupSlice9(_texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    // A null frame is only logged. Sprite's init still runs and its result is returned, and
    // setupSlice9 then works with whatever texture that left.
    if (!spriteFrame)
        log("tessera: Scale9Sprite: initWithSpriteFrame without a sprite frame");
    const bool result = Sprite::initWithSpriteFrame(spriteFrame);
    setupSlice9(_texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets)
{
    const bool result = Sprite::initWithSpriteFrameName(spriteFrameName);
    setupSlice9(_texture, capInsets);
    return result;
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets)
{
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                        const Rect& capInsets)
{
    if (!sprite)
    {
        // Without a source sprite there is no texture, but the rect and rotation still go to
        // Sprite. The insets are applied unless a nine-patch has already set them.
        const bool result = Sprite::initWithTexture(nullptr, rect, rotated);
        if (!_isPatch9)
            setCapInsets(capInsets);
        return result;
    }
    Texture2D* texture = sprite->getTexture();
    Rect frameRect = rect;
    // Example: a zero rect on a 128×64 texture becomes a frame of size 128×64 at the origin.
    // Without a texture the rect stays zero.
    if (frameRect.equals(Rect::ZERO) && texture)
        frameRect.size = texture->getContentSize();
    // Without a size the frame would show nothing at all.
    const Size size = originalSize.equals(Size::ZERO) ? frameRect.size : originalSize;
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, frameRect, rotated, offset, size);
    const bool result = Sprite::initWithSpriteFrame(frame);
    setupSlice9(texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets)
{
    // Without a batch node this logs and returns false. Otherwise a sprite made on the batch
    // node's texture carries that texture into init, which reads only its texture.
    TS_RETURN_IF(!batchNode, false, "tessera: Scale9Sprite: initWithBatchNode without a batch node");
    return init(Sprite::createWithTexture(batchNode->getTexture()), rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets)
{
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

void Scale9Sprite::setupSlice9(Texture2D* texture, const Rect& capInsets)
{
    // Only a texture that reports nine-patch data is examined, and its insets are looked up for
    // the current sprite frame.
    if (texture && texture->isContain9PatchInfo())
    {
        const Rect patchInsets = texture->getSpriteFrameCapInset(getSpriteFrame());
        if (!patchInsets.equals(Rect::ZERO))
        {
            // Cut off the one-pixel guide border; the extra 0.3 keeps the
            // guide's texels out of the filtered edge.
            Rect inner = _rect;
            // Example: a 66×34 frame at (0, 0) becomes (1.3, 1.3, 64, 32). For frames narrower
            // than the border, the size stops at zero.
            inner.origin.x += 1.3f;
            inner.origin.y += 1.3f;
            inner.size.width = std::max(0.0f, inner.size.width - 2);
            inner.size.height = std::max(0.0f, inner.size.height - 2);
            Sprite::setTextureRect(inner, _rectRotated, inner.size);
            // This is set before setCapInsets and before the check below, so the patch insets are
            // kept and the given capInsets are ignored for a nine-patch.
            _isPatch9 = true;
            setCapInsets(patchInsets);
        }
    }
    if (!_isPatch9)
        setCapInsets(capInsets);
}

// --- frames ---------------------------------------------------------------------------------------

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets)
{
    TS_RETURN_IF(!sprite, false, "tessera: Scale9Sprite: updateWithSprite without a sprite");
    // Rect, offset and original size arrive in points and are scaled to pixels. Example: factor 2
    // turns (10, 10, 50, 20) into (20, 20, 100, 40).
    const float factor = _director->getContentScaleFactor();
    const Rect pixels(rect.origin.x * factor, rect.origin.y * factor, rect.size.width * factor,
                      rect.size.height * factor);
    SpriteFrame* frame = SpriteFrame::createWithTexture(
        sprite->getTexture(), pixels, rotated, Vec2(offset.x * factor, offset.y * factor),
        Size(originalSize.width * factor, originalSize.height * factor));
    Sprite::setSpriteFrame(frame);
    // The insets go on after the frame so the centre rectangle is measured on the new frame. Once
    // a sprite is given, the result is always true.
    setCapInsets(capInsets);
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    Sprite::setSpriteFrame(spriteFrame);
    setCapInsets(capInsets);
}

Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets)
{
    return createWith(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* sprite) {
        // The new sprite uses this one's texture together with its current rect, rotation and
        // untrimmed size; only the offset is reset to zero.
        return sprite->init(this, _rect, _rectRotated, Vec2::ZERO, _originalContentSize, capInsets);
    });
}

// --- cap insets -----------------------------------------------------------------------------------

void Scale9Sprite::setCapInsets(const Rect& capInsets)
{
    const float width = _originalContentSize.width;
    const float height = _originalContentSize.height;

    Rect r(finite(capInsets.origin.x), finite(capInsets.origin.y), finite(capInsets.size.width),
           finite(capInsets.size.height));
    // Example of the zero case: a 90×60 image gets (30, 20, 30, 20), a third on each side.
    if (r.equals(Rect::ZERO))
        r = Rect(width / 3, height / 3, width / 3, height / 3);
    // An origin past the image goes to 0 and a size past it goes to 1. These checks test origin
    // and size separately, never their sum.
    if (r.origin.x > width)
        r.origin.x = 0;
    if (r.origin.y > height)
        r.origin.y = 0;
    if (r.size.width > width)
        r.size.width = 1;
    if (r.size.height > height)
        r.size.height = 1;

    // Stored as four edge distances. Example: width 90 with (30, 20, 30, 20) gives left 30 and
    // right 90 − 30 − 30 = 30.
    _insetLeft = r.origin.x;
    _insetTop = r.origin.y;
    _insetRight = width - r.origin.x - r.size.width;
    _insetBottom = height - r.origin.y - r.size.height;

    // The insets are measured on the untrimmed image, the centre rectangle on
    // the trimmed one; it must stay inside it and never turn negative.
    const Size& trimmed = _rect.size;
    // This shifts from untrimmed to trimmed coordinates: half the trimmed-away margin plus the
    // frame's offset from centre, with the y offset subtracted because y counts from the top.
    // Example: untrimmed width 100, trimmed 80, offset 0; an inset x of 30 becomes 30 − 10 = 20.
    const float x = r.origin.x - ((width - trimmed.width) / 2 + _unflippedOffsetPositionFromCenter.x);
    const float y = r.origin.y - ((height - trimmed.height) / 2 - _unflippedOffsetPositionFromCenter.y);
    const float left = clampTo(x, 0, trimmed.width);
    const float top = clampTo(y, 0, trimmed.height);
    // Right and bottom are clamped upward from left and top, so the width and height passed below
    // are never negative.
    const float right = clampTo(x + r.size.width, left, trimmed.width);
    const float bottom = clampTo(y + r.size.height, top, trimmed.height);

    // In the SIMPLE type or polygon mode the insets are only stored; updateCapInsets applies them
    // when setRenderingType switches to SLICE.
    if (_renderingType == RenderingType::SLICE && _renderMode != RenderMode::POLYGON)
        Sprite::setCenterRect(Rect(left, top, right - left, bottom - top));
}

Rect Scale9Sprite::getCapInsets() const
{
    // Rebuilds the rectangle form from the stored edges. If _originalContentSize has changed,
    // width and height change while left and top stay.
    return Rect(_insetLeft, _insetTop, _originalContentSize.width - _insetLeft - _insetRight,
                _originalContentSize.height - _insetTop - _insetBottom);
}

void Scale9Sprite::updateCapInsets()
{
    // Outside SLICE the inset setters only store the value, and it takes effect on the switch to
    // SLICE.
    if (_renderingType != RenderingType::SLICE)
        return;
    setCapInsets(Rect(_insetLeft, _insetTop, _originalContentSize.width - _insetRight - _insetLeft,
                      _originalContentSize.height - _insetBottom - _insetTop));
}

void Scale9Sprite::setInsetLeft(float left)
{
    // finite turns NaN or infinity into 0 before storing, so the getters return only finite
    // values.
    _insetLeft = finite(left);
    updateCapInsets();
}

void Scale9Sprite::setInsetTop(float top)
{
    _insetTop = finite(top);
    updateCapInsets();
}

void Scale9Sprite::setInsetRight(float right)
{
    _insetRight = finite(right);
    updateCapInsets();
}

void Scale9Sprite::setInsetBottom(float bottom)
{
    _insetBottom = finite(bottom);
    updateCapInsets();
}

// --- rendering type and state ---------------------------------------------------------------------

void Scale9Sprite::setRenderingType(RenderingType type)
{
    if (_renderMode == RenderMode::POLYGON)
    {
        log("%s : %s", "setRenderingType",
            "Scale9Sprite::setRenderingType() can't be called when using POLYGON render modes");
        return;
    }
    // Any other value is logged and ignored, as is a repeat of the current type.
    TS_RETURN_VOID_IF(type != RenderingType::SIMPLE && type != RenderingType::SLICE,
                      "tessera: Scale9Sprite: no rendering type %d", static_cast<int>(type));
    if (_renderingType == type)
        return;
    _renderingType = type;
    // SLICE re-applies the stored insets. SIMPLE sets the normalized centre to the whole image,
    // (0, 0, 1, 1), which leaves nothing to slice.
    if (type == RenderingType::SLICE)
        updateCapInsets();
    else
        Sprite::setCenterRectNormalized(Rect(0, 0, 1, 1));
}

void Scale9Sprite::setScale9Enabled(bool enabled)
{
    if (_renderMode == RenderMode::POLYGON)
    {
        log("%s : %s", "setScale9Enabled",
            "Scale9Sprite::setScale9Enabled() can't be called when using POLYGON render modes");
        return;
    }
    setRenderingType(enabled ? RenderingType::SLICE : RenderingType::SIMPLE);
    Sprite::setStretchEnabled(enabled);
}

void Scale9Sprite::setState(State state)
{
    TS_RETURN_VOID_IF(state != State::NORMAL && state != State::GRAY, "tessera: Scale9Sprite: no state %d",
                      static_cast<int>(state));
    if (_brightState == state)
        return;
    _brightState = state;
    // The named program is fetched for the current texture. A repeat of the current state has
    // already returned above without touching the shader.
    const char* program = state == State::GRAY ? GLProgram::SHADER_NAME_POSITION_GRAYSCALE
                                               : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    GLProgramState* programState = GLProgramState::getOrCreateWithGLProgramName(program, _texture);
    TS_RETURN_VOID_IF(!programState, "tessera: Scale9Sprite: no program %s", program);
    setGLProgramState(programState);
}

// --- copies ---------------------------------------------------------------------------------------

void Scale9Sprite::copyTo(Scale9Sprite* other) const
{
    if (!other || other == this)
        return;
    // Re-inits `other` from this sprite's frame and insets, which runs its own setupSlice9.
    other->initWithSpriteFrame(getSpriteFrame(), getCapInsets());
    if (_isPatch9)
    {
        // A frame made from a nine-patch file is already inside the guide
        // border; the other's init has cut it once more.
        other->Sprite::setTextureRect(_rect, _rectRotated, _originalContentSize);
        other->setCapInsets(getCapInsets());
    }
    other->setRenderingType(_renderingType);
    other->setScale9Enabled(_renderingType == RenderingType::SLICE);
    // Copied after the calls above, because setupSlice9 inside them may already have set the flag.
    other->_isPatch9 = _isPatch9;
    other->_brightState = _brightState;

    other->setContentSize(getContentSize());
    other->setPosition(getPosition());
    other->setScale(getScaleX(), getScaleY());
    other->setRotation(getRotation());
    other->setRotationSkewX(getRotationSkewX());
    other->setRotationSkewY(getRotationSkewY());
    other->setColor(getColor());
    other->setOpacity(getOpacity());
    // Assigned last, after setContentSize and the other setters, so the untrimmed size matches
    // this sprite's whatever the earlier calls set.
    other->_originalContentSize = _originalContentSize;
}

} // namespace ui
} // namespace tessera
