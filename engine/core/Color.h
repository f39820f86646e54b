/*
 * Defines three value types for colours. Color3B and Color4B hold 0–255 byte channels, and Color4F
 * holds float channels, where the named constants use 0 to 1. Each type default-constructs to all
 * zero, so a default Color4B or Color4F has alpha 0. Explicit constructors convert between the
 * types, and Color.cpp defines the named constants.
 */
#pragma once

#include <cstdint>

namespace tessera {

// These forward declarations let Color3B name the other two types in its converting constructors
// before they are defined.
struct Color4B;
struct Color4F;

struct Color3B
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    constexpr Color3B() = default;
    // Constexpr, unlike the converting constructors, so colours built from plain channels can be
    // made at compile time.
    constexpr Color3B(uint8_t rr, uint8_t gg, uint8_t bb) : r(rr), g(gg), b(bb) {}
    // Drops alpha.
    explicit Color3B(const Color4B& color);
    // Each channel * 255, truncated, low 8 bits kept.
    explicit Color3B(const Color4F& color);

    bool operator==(const Color3B& right) const { return r == right.r && g == right.g && b == right.b; }
    bool operator!=(const Color3B& right) const { return !(*this == right); }
    // A named form of ==, comparing the three channels exactly.
    bool equals(const Color3B& other) const { return *this == other; }

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B BLUE;
    static const Color3B GREEN;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

struct Color4B
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t rr, uint8_t gg, uint8_t bb, uint8_t aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Keeps the three channels and sets alpha, so Color4B(Color3B::RED, 128) is red with alpha
    // 128.
    constexpr Color4B(const Color3B& color, uint8_t alpha) : r(color.r), g(color.g), b(color.b), a(alpha) {}
    // Each channel * 255, truncated, low 8 bits kept (0.999 gives 254).
    explicit Color4B(const Color4F& color);

    // Alpha is compared too, so WHITE differs from white with alpha 254.
    bool operator==(const Color4B& right) const { return r == right.r && g == right.g && b == right.b && a == right.a; }
    bool operator!=(const Color4B& right) const { return !(*this == right); }
    // Converts the float colour to bytes first (the truncation above).
    bool operator==(const Color4F& right) const;
    bool operator!=(const Color4F& right) const { return !(*this == right); }

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B BLUE;
    static const Color4B GREEN;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

struct Color4F
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color4F() = default;
    // Channels are stored as given with no clamping, so values outside 0 to 1 survive until toByte
    // masks them.
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Each channel / 255.
    explicit Color4F(const Color3B& color, float alpha = 1.0f);
    explicit Color4F(const Color4B& color);

    // Exact float comparison with no tolerance, so a channel computed as 128/255 and one written
    // as 0.5f differ.
    bool operator==(const Color4F& right) const { return r == right.r && g == right.g && b == right.b && a == right.a; }
    bool operator!=(const Color4F& right) const { return !(*this == right); }
    // Compares each float exactly with the byte / 255 (the opposite direction of
    // Color4B == Color4F, so the two can disagree).
    bool operator==(const Color4B& right) const;
    bool operator!=(const Color4B& right) const { return !(*this == right); }

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F BLUE;
    static const Color4F GREEN;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

} // namespace tessera
