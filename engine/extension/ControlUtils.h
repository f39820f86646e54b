#pragma once

#include <string>
#include <type_traits>

#include "core/Color.h"
#include "core/Ref.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"

namespace tessera {

class EventListenerTouchOneByOne;
class Layer;
class Node;
class Sprite;

namespace extension {

// Retains the new object, releases the old one; `object` may be null.
template <typename T> void assignRetained(T*& slot, std::common_type_t<T>* object)
{
    if (object == slot)
        return;
    if (object)
        object->retain();
    if (slot)
        slot->release();
    slot = object;
}

// Runs `call` with `object` retained: a callback made from it may remove the
// object and drop its last reference while the caller still uses it.
template <typename Call> auto callRetained(Ref* object, Call&& call)
{
    object->retain();
    struct Release
    {
        Ref* object;
        ~Release() { object->release(); }
    } release{object};
    return call();
}

// Channels in 0 .. 1.
struct RGBA
{
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;
};

// Hue in degrees (-1 for black, not a number for greys), saturation and value in 0 .. 1.
struct HSV
{
    double h = 0;
    double s = 0;
    double v = 0;
};

// What the controls share: colour conversions, rectangle union and sprites
// from a sheet placed on a node.
class ControlUtils
{
public:
    // Null when the frame is not cached.
    static Sprite* addSpriteToTargetWithPosAndAnchor(const std::string& spriteName, Node* target, const Vec2& pos,
                                                     const Vec2& anchor);
    static HSV HSVfromRGB(RGBA value);
    // Alpha 1.
    static RGBA RGBfromHSV(HSV value);
    static Rect RectUnion(const Rect& src1, const Rect& src2);
    // Each channel x 255, clamped to 0 .. 1 first (a channel that is not a number gives 0).
    static Color3B colorFromRGBA(const RGBA& rgba);

    // A swallowing one-by-one listener that calls the layer's four touch
    // callbacks, each with the layer retained (see callRetained).
    static EventListenerTouchOneByOne* touchListenerFor(Layer* layer);

    // A sprite of an image file, or null with a log line naming `owner` when
    // the file is missing (the controls never draw the placeholder image).
    static Sprite* spriteFromFile(const std::string& file, const char* owner);
};

} // namespace extension
} // namespace tessera
