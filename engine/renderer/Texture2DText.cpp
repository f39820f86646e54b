/*
 * Renders a string into a texture. The first overload packs loose font parameters into a
 * FontDefinition and forwards it to the second. The second scales that definition by the content
 * scale factor and has the platform Device draw RGBA pixels. It converts them to the default alpha
 * pixel format when that differs, then uploads them through initWithData. The premultiplied-alpha
 * flag comes from what the device reports.
 */
#include <algorithm>
#include <cstdlib>

#include "core/Data.h"
#include "core/Director.h"
#include "core/Log.h"
#include "platform/Device.h"
#include "renderer/Texture2D.h"

// Text textures: the platform text renderer draws, this side scales and uploads.

namespace tessera {

namespace {

// The largest font the text renderer draws.
constexpr float kMaxFontSize = 16384.0f;

} // namespace

bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize, const Size& dimensions,
                               TextHAlignment hAlignment, TextVAlignment vAlignment, bool enableWrap, int overflow)
{
    // The negated range test also refuses NaN, which fails both comparisons.
    TS_RETURN_IF(!(fontSize >= 0.0f && fontSize <= kMaxFontSize), false,
                 "Texture2D::initWithString: font size %g refused (0 to %g)", fontSize, kMaxFontSize);
    FontDefinition definition;
    definition._fontName = fontName;
    // Fractional sizes are truncated here, so 12.7 becomes 12.
    definition._fontSize = static_cast<int>(fontSize);
    definition._dimensions = dimensions;
    definition._alignment = hAlignment;
    definition._vertAlignment = vAlignment;
    definition._fontFillColor = Color3B(255, 255, 255);
    definition._shadow._shadowEnabled = false;
    definition._stroke._strokeEnabled = false;
    definition._enableWrap = enableWrap;
    definition._overflow = overflow;
    return initWithString(text, definition);
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition)
{
    if (text == nullptr || text[0] == '\0')
        return false;

    // High nibble vertical, low nibble horizontal, as the device takes it.
    unsigned align;
    // An unknown vertical alignment fails the whole call. For the horizontal alignment, anything
    // other than LEFT and RIGHT, CENTER included, gets 0x3. For example, CENTER vertical with
    // RIGHT horizontal gives 0x30 | 0x2 = 0x32.
    switch (textDefinition._vertAlignment)
    {
    case TextVAlignment::TOP:
        align = 0x10;
        break;
    case TextVAlignment::CENTER:
        align = 0x30;
        break;
    case TextVAlignment::BOTTOM:
        align = 0x20;
        break;
    default:
        return false;
    }
    switch (textDefinition._alignment)
    {
    case TextHAlignment::LEFT:
        align |= 0x1;
        break;
    case TextHAlignment::RIGHT:
        align |= 0x2;
        break;
    default:
        align |= 0x3;
        break;
    }

    const float scale = Director::getInstance()->getContentScaleFactor();
    FontDefinition definition = textDefinition;
    // Any int size and scale: the product is clamped before it narrows.
    const double scaledSize = static_cast<double>(definition._fontSize) * scale;
    definition._fontSize = scaledSize > 0.0 ? static_cast<int>(std::min(scaledSize, double(kMaxFontSize))) : 0;
    definition._lineSpacing *= scale;
    definition._dimensions.width *= scale;
    definition._dimensions.height *= scale;
    definition._stroke._strokeSize *= scale;
    // The shadow is turned off whatever the caller's definition asked for.
    definition._shadow._shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Data pixels = Device::getTextureDataForText(text, definition, static_cast<Device::TextAlign>(align), width, height,
                                                premultiplied);
    if (pixels.isNull())
        return false;

    unsigned char* outData = pixels.getBytes();
    ssize_t outDataLen = static_cast<ssize_t>(width) * height * 4;
    // The renderer's answer is width x height x 4; never read past what it gave.
    if (outDataLen > pixels.getSize())
        return false;
    // Conversion happens only when the default alpha format is something other than FROM_IMAGE or
    // RGBA8888. convertDataToFormat may then point outData and outDataLen at a new buffer, and its
    // return value is the format that gets uploaded.
    PixelFormat pixelFormat = PixelFormat::RGBA8888;
    const PixelFormat wanted = getDefaultAlphaPixelFormat();
    if (wanted != PixelFormat::FROM_IMAGE && wanted != PixelFormat::RGBA8888)
        pixelFormat =
            convertDataToFormat(pixels.getBytes(), outDataLen, PixelFormat::RGBA8888, wanted, &outData, &outDataLen);

    const bool uploaded = initWithData(outData, outDataLen, pixelFormat, width, height,
                                       Size(static_cast<float>(width), static_cast<float>(height)), false);
    // Only a converted buffer, one other than the bytes pixels owns, is freed here.
    if (outData != pixels.getBytes())
        std::free(outData);
    // This is set after initWithData, and it is set even when the upload failed.
    _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

} // namespace tessera
