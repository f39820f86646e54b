#pragma once

#include "core/math/Geometry.h"
#include "platform/Device.h"
#include "platform/linux/TextRenderer.h"

namespace tessera {
namespace FontUtils {

// Helpers of the device text drawing (Device::getTextureDataForText).

// Paragraph alignment: horizontal nibble 2 right, 3 centred, anything else left.
platform::TextRenderer::Alignment _calculateTextAlignment(Device::TextAlign align);

// The x at which the text starts on the canvas: canvas width - text width for
// right alignment, half of that centred, 0 otherwise.
float _calculateTextDrawStartWidth(Device::TextAlign align, const Size& textSize, const Size& canvasSize);

// The y at which the text starts (top-left origin): (canvas - text) / 2 for
// vertical centre, canvas - text for bottom, 0 for top.
float _calculateTextDrawStartHeight(Device::TextAlign align, const Size& textSize, const Size& canvasSize);

// Tries font sizes from `fontSize` down by 1 until the measured text fits the
// constraint (a side of 0 or less takes the measured value). Measures with
// wrapping in constraint width x 10000, else unwrapped in 10000 x 10000. Gives
// the last measurement rounded up and the size reached in `outFontSize`: 0 when
// even size 0 was reached, -1 (with 0 x 0) when the sizes ran out. `outLayout`
// receives the lines at the size reached.
Size _calculateShrinkedSizeForString(platform::TextRenderer& renderer, const platform::TextRenderer::Shaped& text,
                                     int fontSize, float constraintWidth, float constraintHeight, bool enableWrap,
                                     float lineSpacing, int& outFontSize,
                                     platform::TextRenderer::Layout* outLayout = nullptr);

} // namespace FontUtils
} // namespace tessera
