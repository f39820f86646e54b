/*
 * Reads the stretch guides of a nine-patch image straight from its RGBA8888 pixels. The caller
 * supplies the image, the frame's rectangle within it and whether the frame is rotated. The parser
 * scans the frame's top row for the horizontal guide and one edge column for the vertical guide.
 * Each scan yields the start and end of an opaque run. parseCapInset turns the two runs into an
 * inset rectangle and divides it by the content scale factor.
 */
#include "scene/NinePatchImageParser.h"

#include <cmath>

#include "core/Director.h"
#include "core/Log.h"
#include "platform/Image.h"

namespace tessera {

bool NinePatchImageParser::isNinePatchImage(const std::string& filepath)
{
    static const std::string suffix = ".9.png";
    // At least one character must come before the six-character suffix.
    return filepath.length() >= 7 &&
           filepath.compare(filepath.length() - suffix.length(), suffix.length(), suffix) == 0;
}

NinePatchImageParser::NinePatchImageParser(Image* image, const Rect& frame, bool rotated)
    : _image(image), _imageFrame(frame), _isRotated(rotated)
{}

void NinePatchImageParser::setSpriteFrameInfo(Image* image, const Rect& frame, bool rotated)
{
    _image = image;
    _imageFrame = frame;
    _isRotated = rotated;
}

bool NinePatchImageParser::hasReadablePixels() const
{
    // All pixel reads below depend on this: four bytes per pixel and enough data for the full
    // width times height.
    return _image && _image->getData() && _image->getRenderFormat() == Texture2DPixelFormat::RGBA8888 &&
           _image->getWidth() > 0 && _image->getHeight() > 0 &&
           _image->getDataLen() >= static_cast<ssize_t>(_image->getWidth()) * _image->getHeight() * 4;
}

int NinePatchImageParser::alphaAt(int x, int y) const
{
    // Linear as in memory: a column past the right edge reads the next row.
    const long long index = static_cast<long long>(y) * _image->getWidth() + x;
    // Returns -1 outside the image, so callers can tell "out of range" apart from a transparent
    // pixel (0).
    if (x < 0 || y < 0 || index >= static_cast<long long>(_image->getWidth()) * _image->getHeight())
        return -1;
    // The alpha is the fourth byte of the pixel.
    return _image->getData()[index * 4 + 3];
}

// Returns (start, end) of the first opaque run along the line, with n + 1 pixels scanned. For
// example, alphas 0,0,255,255,0 give (2,4). A change from one non-zero alpha to another also moves
// the start. A run that never returns to 0 gives an end of 0.
Vec2 NinePatchImageParser::scanLine(int x, int y, int dx, int dy, int n) const
{
    Vec2 line = Vec2::ZERO;
    if (n < 0 || !hasReadablePixels())
        return line;
    int lastAlpha = 0;
    for (int i = 0; i <= n; ++i)
    {
        const int alpha = alphaAt(x + i * dx, y + i * dy);
        // The pixel after a guide that reaches the image's last pixel lies outside it: no end.
        if (alpha < 0)
            break;
        if (alpha != lastAlpha)
        {
            if (alpha == 0)
            {
                line.y = static_cast<float>(i);
                return line;
            }
            line.x = static_cast<float>(i);
        }
        lastAlpha = alpha;
    }
    line.y = 0.0f;
    return line;
}

Vec2 NinePatchImageParser::parseHorizontalMargin() const
{
    // For a rotated frame the stored rectangle has its width and height swapped, so the scan
    // length uses the other side.
    const int n = static_cast<int>(_isRotated ? _imageFrame.size.height : _imageFrame.size.width);
    return scanLine(static_cast<int>(_imageFrame.origin.x), static_cast<int>(_imageFrame.origin.y), 1, 0, n);
}

Vec2 NinePatchImageParser::parseVerticalMargin() const
{
    const int n = static_cast<int>(_isRotated ? _imageFrame.size.width : _imageFrame.size.height);
    int column = static_cast<int>(_imageFrame.origin.x);
    // A rotated frame's vertical guide is read from its last column instead of its first.
    if (_isRotated)
        column += static_cast<int>(_imageFrame.size.height) - 1;
    return scanLine(column, static_cast<int>(_imageFrame.origin.y), 0, 1, n);
}

Rect NinePatchImageParser::parseCapInset() const
{
    TS_RETURN_IF(!hasReadablePixels(), Rect::ZERO, "tessera: NinePatchImageParser: the image holds no RGBA8888 pixels");
    const Vec2 horizontal = parseHorizontalMargin();
    const Vec2 vertical = parseVerticalMargin();
    Rect insets;
    // The rotated case takes its origin from the vertical guide's end and from the frame height
    // minus the horizontal guide's end.
    if (_isRotated)
        insets = Rect(vertical.y, _imageFrame.size.height - horizontal.y, vertical.y - vertical.x,
                      horizontal.y - horizontal.x);
    else
        insets = Rect(horizontal.x, vertical.x, horizontal.y - horizontal.x, vertical.y - vertical.x);
    float scale = Director::getInstance()->getContentScaleFactor();
    // Dividing by zero or a non-number would give insets nobody can draw with.
    if (!(scale > 0.0f) || !std::isfinite(scale))
    {
        log("tessera: NinePatchImageParser: content scale factor %f is not positive, insets stay in pixels", scale);
        scale = 1.0f;
    }
    // For example, with a scale of 2, pixel insets (2,3,4,5) become (1,1.5,2,2.5).
    return Rect(insets.origin.x / scale, insets.origin.y / scale, insets.size.width / scale,
                insets.size.height / scale);
}

} // namespace tessera
