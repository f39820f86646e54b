/*
 * Turns a UTF-8 string and a FontDefinition into a zeroed RGBA bitmap with the text drawn into it,
 * using the shared TextRenderer under one process-wide mutex. getTextureDataForText resolves a
 * font, shapes the text, and then either lays it out once in a box or asks
 * _calculateShrinkedSizeForString for the largest font size that fits the box. The canvas is the
 * box where one is given and the measured text size where it is not. The alignment helpers place
 * the text rectangle in the canvas, and the renderer paints an optional stroke and then the fill.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "core/FontDefinition.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform/Device.h"
#include "platform/linux/FontUtils.h"

namespace tessera {

namespace {

using platform::TextRenderer;

// The measuring box of the device's text system for "no limit".
constexpr float kLargeBox = 10000.0f;
// Larger canvases than GL textures can hold are refused before allocating.
constexpr unsigned kMaxCanvasSide = 16384;
// No font size above this can fit a canvas that is accepted.
constexpr int kMaxFontSize = 16384;

// Serialises every use of the TextRenderer singleton made from getTextureDataForText.
std::mutex s_textMutex;

// Maps a requested side to a pixel count: zero, negative or NaN sides give 0 (no limit), fractions
// are truncated (100.7 gives 100), and anything from 16385 up gives 16385 so the canvas check
// refuses it.
unsigned constraintOf(float side)
{
    if (!(side > 0.0f))
        return 0;
    if (side >= static_cast<float>(kMaxCanvasSide) + 1.0f)
        return kMaxCanvasSide + 1;
    return static_cast<unsigned>(side);
}

} // namespace

TextRenderer::Alignment FontUtils::_calculateTextAlignment(Device::TextAlign align)
{
    // The low four bits of align carry the horizontal part: 2 is right, 3 is centre, and any other
    // value is left.
    switch (static_cast<int>(align) & 0x0F)
    {
    case 2:
        return TextRenderer::Alignment::RIGHT;
    case 3:
        return TextRenderer::Alignment::CENTER;
    default:
        return TextRenderer::Alignment::LEFT;
    }
}

// Horizontal offset of the text in the canvas, which goes negative when the text is wider:
// right-aligned 120 wide text in a 100 wide canvas starts at -20.
float FontUtils::_calculateTextDrawStartWidth(Device::TextAlign align, const Size& textSize, const Size& canvasSize)
{
    switch (static_cast<int>(align) & 0x0F)
    {
    case 2:
        return canvasSize.width - textSize.width;
    case 3:
        return (canvasSize.width - textSize.width) / 2.0f;
    default:
        return 0.0f;
    }
}

float FontUtils::_calculateTextDrawStartHeight(Device::TextAlign align, const Size& textSize, const Size& canvasSize)
{
    // The vertical part sits in bits four to seven of align, with the same 2 and 3 cases as the
    // horizontal one.
    switch ((static_cast<int>(align) >> 4) & 0x0F)
    {
    case 2:
        return canvasSize.height - textSize.height;
    case 3:
        return (canvasSize.height - textSize.height) / 2.0f;
    default:
        return 0.0f;
    }
}

Size FontUtils::_calculateShrinkedSizeForString(TextRenderer& renderer, const TextRenderer::Shaped& text, int fontSize,
                                                float constraintWidth, float constraintHeight, bool enableWrap,
                                                float lineSpacing, int& outFontSize, TextRenderer::Layout* outLayout)
{
    // Seeded one past each limit so the loop always runs at least once.
    Size measured(constraintWidth + 1.0f, constraintHeight + 1.0f);
    int size = std::min(fontSize, kMaxFontSize);
    bool first = true;
    TextRenderer::Layout layout;
    while (measured.width > constraintWidth || measured.height > constraintHeight)
    {
        // The first pass tries the requested size (capped at kMaxFontSize) and every later pass
        // one point smaller.
        if (!first)
            --size;
        first = false;
        // A negative starting size, or running out of sizes, reports -1 with an empty layout and a
        // zero size.
        if (size < 0)
        {
            outFontSize = -1;
            if (outLayout)
                *outLayout = TextRenderer::Layout();
            return Size(0.0f, 0.0f);
        }
        // Wrapping only narrows the layout box when a width limit exists; otherwise lines run out
        // to kLargeBox.
        const float boxWidth = enableWrap && constraintWidth > 0.0f ? constraintWidth : kLargeBox;
        layout = renderer.layout(text, static_cast<float>(size), boxWidth, kLargeBox, lineSpacing);
        const Size& m = layout.size;
        // At size 0 the loop stops whether or not the text fits, so outFontSize can be 0 with an
        // oversized result.
        if (size == 0)
        {
            if (m.width > 0.0f && m.height > 0.0f)
                measured = m;
            break;
        }
        // An empty measurement is skipped and the next smaller size is tried.
        if (m.width <= 0.0f || m.height <= 0.0f)
            continue;
        measured = m;
        // A missing limit takes the first measured extent, so that side always fits from then on:
        // with width 100, no height and 120x30 at size 20, the height limit becomes 30 and the
        // size drops until the width is at most 100.
        if (constraintWidth <= 0.0f)
            constraintWidth = m.width;
        if (constraintHeight <= 0.0f)
            constraintHeight = m.height;
    }
    outFontSize = size;
    if (outLayout)
        *outLayout = std::move(layout);
    return Size(std::ceil(measured.width), std::ceil(measured.height));
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align, int& width,
                                   int& height, bool& hasPremultipliedAlpha)
{
    // A null text yields empty Data, and width, height and hasPremultipliedAlpha are left
    // untouched, as on every failure path.
    if (!text)
        return Data();

    std::lock_guard<std::mutex> lock(s_textMutex);
    TextRenderer& renderer = *TextRenderer::getInstance();
    TextRenderer::FontHandle font = renderer.fontWithName(textDefinition._fontName);
    // An unknown font name falls back to the system font; if that is missing too, nothing is
    // drawn.
    if (font == TextRenderer::kNoFont)
        font = renderer.systemFont();
    if (font == TextRenderer::kNoFont)
        return Data();

    std::u32string characters;
    if (!StringUtils::UTF8ToUTF32(text, characters))
        return Data();
    const auto shaped = renderer.shape(font, characters);
    if (!shaped)
        return Data();

    const unsigned constraintWidth = constraintOf(textDefinition._dimensions.width);
    const unsigned constraintHeight = constraintOf(textDefinition._dimensions.height);
    const float lineSpacing = textDefinition._lineSpacing;

    int fontSize = textDefinition._fontSize;
    TextRenderer::Layout layout;
    Size textSize;
    // _overflow 2 takes the shrinking path, which also replaces fontSize with the size it settled
    // on.
    if (textDefinition._overflow == 2)
    {
        int shrunkSize = fontSize;
        textSize = FontUtils::_calculateShrinkedSizeForString(
            renderer, *shaped, fontSize, static_cast<float>(constraintWidth), static_cast<float>(constraintHeight),
            textDefinition._enableWrap, lineSpacing, shrunkSize, &layout);
        fontSize = shrunkSize;
    }
    else
    {
        float boxWidth = constraintWidth > 0 ? static_cast<float>(constraintWidth) : kLargeBox;
        float boxHeight = constraintHeight > 0 ? static_cast<float>(constraintHeight) : kLargeBox;
        // With _overflow 1 the height is unbounded, and so is the width unless wrapping is on.
        if (textDefinition._overflow == 1)
        {
            boxHeight = kLargeBox;
            if (!textDefinition._enableWrap)
                boxWidth = kLargeBox;
        }
        layout = renderer.layout(*shaped, static_cast<float>(std::min(fontSize, kMaxFontSize)), boxWidth, boxHeight,
                                 lineSpacing);
        textSize = Size(std::ceil(layout.size.width), std::ceil(layout.size.height));
    }
    if (textSize.width <= 0.0f || textSize.height <= 0.0f)
        return Data();

    // A side with no limit takes the ceiled text size; an oversized constraint (16385) is caught
    // by the check just below.
    const unsigned canvasWidth = constraintWidth > 0 ? constraintWidth : static_cast<unsigned>(textSize.width);
    const unsigned canvasHeight = constraintHeight > 0 ? constraintHeight : static_cast<unsigned>(textSize.height);
    TS_RETURN_IF(canvasWidth > kMaxCanvasSide || canvasHeight > kMaxCanvasSide, Data(),
                 "tessera: Device: text bitmap of %ux%u is larger than %u pixels a side", canvasWidth, canvasHeight,
                 kMaxCanvasSide);
    const Size canvasSize(static_cast<float>(canvasWidth), static_cast<float>(canvasHeight));
    const float startX = FontUtils::_calculateTextDrawStartWidth(align, textSize, canvasSize);
    const float startY = FontUtils::_calculateTextDrawStartHeight(align, textSize, canvasSize);

    // Four bytes per pixel; calloc zeroes the buffer, so pixels the text misses stay transparent.
    const size_t length = static_cast<size_t>(canvasWidth) * canvasHeight * 4;
    auto* bytes = static_cast<unsigned char*>(std::calloc(length, 1));
    if (!bytes)
        return Data();

    TextRenderer::Canvas canvas{bytes, static_cast<int>(canvasWidth), static_cast<int>(canvasHeight)};
    const Rect rect(startX, startY, textSize.width, textSize.height);
    const TextRenderer::Alignment alignment = FontUtils::_calculateTextAlignment(align);

    const FontStroke& stroke = textDefinition._stroke;
    // A fontSize of 0 or -1 from shrinking skips the stroke, which also avoids dividing by zero.
    // The stroke is drawn first so that the fill lands on top of it.
    if (stroke._strokeEnabled && fontSize > 0)
    {
        // The stroke width is given to the text system as a percentage of the
        // font size; drawn, it is the stroke size again. With shrinking the
        // stroked string is measured like the filled one and so lands on the
        // same size.
        const float strokePercent = stroke._strokeSize / static_cast<float>(fontSize) * 100.0f;
        const float strokeWidth = strokePercent * static_cast<float>(fontSize) / 100.0f;
        TextRenderer::Paint strokePaint{stroke._strokeColor.r / 255.0f, stroke._strokeColor.g / 255.0f,
                                        stroke._strokeColor.b / 255.0f, stroke._strokeAlpha / 255.0f};
        renderer.draw(*shaped, layout, rect, alignment, strokePaint, strokeWidth, canvas);
    }
    TextRenderer::Paint fillPaint{textDefinition._fontFillColor.r / 255.0f, textDefinition._fontFillColor.g / 255.0f,
                                  textDefinition._fontFillColor.b / 255.0f, textDefinition._fontAlpha / 255.0f};
    renderer.draw(*shaped, layout, rect, alignment, fillPaint, 0.0f, canvas);

    width = static_cast<int>(canvasWidth);
    height = static_cast<int>(canvasHeight);
    // Only reached on success, the sole path that sets the output sizes.
    hasPremultipliedAlpha = true;
    Data result;
    // The buffer goes to result through fastSet and is not freed here.
    result.fastSet(bytes, static_cast<ssize_t>(length));
    return result;
}

} // namespace tessera
