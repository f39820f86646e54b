/*
 * Defines the conversions between the byte and float colour types and the named constant colours.
 * Byte-to-float conversions divide each channel by 255. Every float-to-byte conversion goes
 * through toByte, and the mixed == operators are built on these conversions.
 */
#include "core/Color.h"

namespace tessera {

namespace {

// Truncation toward zero, low 8 bits kept. Values beyond 64 bits (and NaN) would
// be undefined as a cast; they give 0 instead.
uint8_t toByte(float channel)
{
    // Worked numbers: 0.5 gives 127.5 and then 127; 1.5 gives 382.5, which truncates to 382 and
    // masks to 126; -0.5 gives -127, whose two's-complement low byte is 129.
    const float scaled = channel * 255.0f;
    // The negated range test also catches NaN, because every comparison with NaN is false.
    if (!(scaled > -9.2e18f && scaled < 9.2e18f))
        return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(scaled) & 0xFF);
}

} // namespace

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

Color3B::Color3B(const Color4F& color) : r(toByte(color.r)), g(toByte(color.g)), b(toByte(color.b)) {}

Color4B::Color4B(const Color4F& color) : r(toByte(color.r)), g(toByte(color.g)), b(toByte(color.b)), a(toByte(color.a))
{}

// Equal exactly when toByte of each float channel matches the byte, so 0.999 and 255 differ:
// 254.745 truncates to 254.
bool Color4B::operator==(const Color4F& right) const { return *this == Color4B(right); }

Color4F::Color4F(const Color3B& color, float alpha)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(alpha)
{}

Color4F::Color4F(const Color4B& color)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(color.a / 255.0f)
{}

bool Color4F::operator==(const Color4B& right) const
{
    return r == right.r / 255.0f && g == right.g / 255.0f && b == right.b / 255.0f && a == right.a / 255.0f;
}

const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::BLACK(0, 0, 0);
// The 127 matches Color4F::ORANGE's 0.5 through toByte, since 127.5 truncates to 127.
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);

const Color4F Color4F::WHITE(1, 1, 1, 1);
const Color4F Color4F::YELLOW(1, 1, 0, 1);
const Color4F Color4F::GREEN(0, 1, 0, 1);
const Color4F Color4F::BLUE(0, 0, 1, 1);
const Color4F Color4F::RED(1, 0, 0, 1);
const Color4F Color4F::MAGENTA(1, 0, 1, 1);
const Color4F Color4F::BLACK(0, 0, 0, 1);
const Color4F Color4F::ORANGE(1, 0.5f, 0, 1);
const Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1);

} // namespace tessera
