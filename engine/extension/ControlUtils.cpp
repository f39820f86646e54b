/*
 * Static helpers shared by the controls, with no state of their own. They convert colours between
 * RGB and HSV in 0 .. 1 channels, clamp channels to bytes and take the union of two rectangles.
 * They also build a swallowing touch listener that forwards to a layer while holding it, and make
 * sprites from a frame name or an image file, returning null (with a log line for files) when the
 * image is not there.
 */
#include "extension/ControlUtils.h"

#include <algorithm>
#include <cmath>

#include "core/EventListenerTouch.h"
#include "core/Log.h"
#include "platform/FileUtils.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"

namespace tessera {
namespace extension {

Sprite* ControlUtils::addSpriteToTargetWithPosAndAnchor(const std::string& spriteName, Node* target, const Vec2& pos,
                                                        const Vec2& anchor)
{
    // A null target leaves the sprite unparented; the caller must place it.
    Sprite* sprite = Sprite::createWithSpriteFrameName(spriteName);
    if (!sprite)
        return nullptr;
    sprite->setPosition(pos);
    sprite->setAnchorPoint(anchor);
    if (target)
        target->addChild(sprite);
    return sprite;
}

HSV ControlUtils::HSVfromRGB(RGBA value)
{
    HSV out;
    double min = value.r < value.g ? value.r : value.g;
    min = min < value.b ? min : value.b;
    double max = value.r > value.g ? value.r : value.g;
    max = max > value.b ? max : value.b;
    // Value is the largest channel; max <= 0 is black, returned before any division by max.
    out.v = max;
    if (max <= 0)
    {
        out.s = 0;
        out.h = -1;
        return out;
    }
    // A grey has delta 0, so the first branch below gives 0 / 0, which is not a number, while s
    // becomes 0: (0.5, 0.5, 0.5) gives h NaN, s 0, v 0.5.
    const double delta = max - min;
    out.s = delta / max;
    // The largest channel picks the sector: (1, 0.5, 0) has delta 1, h = 0.5 x 60 = 30 degrees, s
    // 1, v 1.
    if (value.r >= max)
        out.h = (value.g - value.b) / delta;
    else if (value.g >= max)
        out.h = 2.0 + (value.b - value.r) / delta;
    else
        out.h = 4.0 + (value.r - value.g) / delta;
    out.h *= 60.0;
    // Red largest with blue above green gives a negative hue: (1, 0, 0.5) gives -30, stored as
    // 330.
    if (out.h < 0.0)
        out.h += 360.0;
    return out;
}

RGBA ControlUtils::RGBfromHSV(HSV value)
{
    RGBA out;
    out.a = 1;
    if (value.s <= 0.0)
    {
        // Only the NaN hue that HSVfromRGB gives greys brings back their value; any other hue with
        // zero saturation yields black.
        const double channel = std::isnan(value.h) ? value.v : 0.0;
        out.r = out.g = out.b = channel;
        return out;
    }
    // Hues of 360 or more fall into sector 0; i is the 60-degree sector and f the fraction inside
    // it. Example h 30, s 1, v 1: hh 0.5, i 0, p 0, t 0.5, so (1, 0.5, 0), the input of the
    // example above.
    const double hh = (value.h < 360.0 ? value.h : 0.0) / 60.0;
    const long i = static_cast<long>(hh);
    const double f = hh - static_cast<double>(i);
    const double p = value.v * (1.0 - value.s);
    const double q = value.v * (1.0 - value.s * f);
    const double t = value.v * (1.0 - value.s * (1.0 - f));
    switch (i)
    {
    case 0:
        out.r = value.v, out.g = t, out.b = p;
        break;
    case 1:
        out.r = q, out.g = value.v, out.b = p;
        break;
    case 2:
        out.r = p, out.g = value.v, out.b = t;
        break;
    case 3:
        out.r = p, out.g = q, out.b = value.v;
        break;
    case 4:
        out.r = t, out.g = p, out.b = value.v;
        break;
    // Sector 5 (300 .. 360 degrees) and any index outside 0 .. 4 land here.
    default:
        out.r = value.v, out.g = p, out.b = q;
        break;
    }
    return out;
}

// The smallest box holding both: (0, 0, 10, 10) and (5, 5, 10, 10) give (0, 0, 15, 15).
Rect ControlUtils::RectUnion(const Rect& src1, const Rect& src2)
{
    const float x1 = std::min(src1.getMinX(), src2.getMinX());
    const float y1 = std::min(src1.getMinY(), src2.getMinY());
    const float x2 = std::max(src1.getMaxX(), src2.getMaxX());
    const float y2 = std::max(src1.getMaxY(), src2.getMaxY());
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

Color3B ControlUtils::colorFromRGBA(const RGBA& rgba)
{
    auto byte = [](double channel) {
        const double clamped = channel >= 0.0 ? (channel <= 1.0 ? channel : 1.0) : 0.0;
        // The cast truncates: 0.5 becomes 127.5, stored as 127.
        return static_cast<uint8_t>(clamped * 255.0);
    };
    return Color3B(byte(rgba.r), byte(rgba.g), byte(rgba.b));
}

EventListenerTouchOneByOne* ControlUtils::touchListenerFor(Layer* layer)
{
    auto* listener = EventListenerTouchOneByOne::create();
    if (!listener)
        return nullptr;
    // Once the layer's onTouchBegan returns true, the touch is not passed to listeners below.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [layer](Touch* touch, Event* event) {
        return callRetained(layer, [&] { return layer->onTouchBegan(touch, event); });
    };
    listener->onTouchMoved = [layer](Touch* touch, Event* event) {
        callRetained(layer, [&] { layer->onTouchMoved(touch, event); });
    };
    listener->onTouchEnded = [layer](Touch* touch, Event* event) {
        callRetained(layer, [&] { layer->onTouchEnded(touch, event); });
    };
    listener->onTouchCancelled = [layer](Touch* touch, Event* event) {
        callRetained(layer, [&] { layer->onTouchCancelled(touch, event); });
    };
    return listener;
}

Sprite* ControlUtils::spriteFromFile(const std::string& file, const char* owner)
{
    // An empty name or a missing file is refused before Sprite::create is reached.
    TS_RETURN_IF(file.empty() || !FileUtils::getInstance()->isFileExist(file), nullptr,
                 "tessera: %s: missing image '%s'", owner, file.c_str());
    Sprite* sprite = Sprite::create(file);
    TS_RETURN_IF(!sprite, nullptr, "tessera: %s: cannot load image '%s'", owner, file.c_str());
    return sprite;
}

} // namespace extension
} // namespace tessera
