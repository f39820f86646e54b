#pragma once

#include <cstdint>
#include <string>

#include "core/Color.h"
#include "core/math/Geometry.h"

namespace tessera {

enum class TextHAlignment : int32_t
{
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

enum class TextVAlignment : int32_t
{
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

// Carried for labels; the text renderer does not draw it.
struct FontShadow
{
    bool _shadowEnabled = false;
    Size _shadowOffset;
    float _shadowBlur = 0.0f;
    float _shadowOpacity = 0.0f;
};

struct FontStroke
{
    bool _strokeEnabled = false;
    Color3B _strokeColor = Color3B(0, 0, 0);
    uint8_t _strokeAlpha = 255;
    float _strokeSize = 0.0f;
};

// A system-font text as labels hand it to Texture2D::initWithString and the
// platform text renderer.
struct FontDefinition
{
    std::string _fontName;
    int _fontSize = 0;
    TextHAlignment _alignment = TextHAlignment::CENTER;
    TextVAlignment _vertAlignment = TextVAlignment::TOP;
    // Paragraph line spacing of the rendered text.
    float _lineSpacing = 0.0f;
    // Zero means no fixed box.
    Size _dimensions;
    Color3B _fontFillColor = Color3B(255, 255, 255);
    uint8_t _fontAlpha = 255;
    FontShadow _shadow;
    FontStroke _stroke;
    bool _enableWrap = true;
    // 0 none, 1 clamp, 2 shrink.
    int _overflow = 0;
};

} // namespace tessera
