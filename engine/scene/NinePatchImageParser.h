#pragma once

#include <string>

#include "core/math/Geometry.h"
#include "core/math/Vec2.h"

namespace tessera {

class Image;

// Reads the cap insets of a nine-patch image (".9.png"): the one-pixel black
// guide lines of the top row and left column mark the stretchable middle.
// Works on a whole image or on one frame of a sprite sheet, possibly stored
// turned by 90 degrees. The image's pixels are read as RGBA8888.
class NinePatchImageParser
{
public:
    // At least 7 characters ending in ".9.png" (case matters).
    static bool isNinePatchImage(const std::string& filepath);

    NinePatchImageParser() = default;
    // `frame` in pixels, guide border included; the image is not owned.
    NinePatchImageParser(Image* image, const Rect& frame, bool rotated);
    virtual ~NinePatchImageParser() = default;

    void setSpriteFrameInfo(Image* image, const Rect& frame, bool rotated);

    // In points (pixels divided by the content scale factor); zero when the
    // image holds no RGBA8888 pixels.
    Rect parseCapInset() const;
    // (start, end) of the top and the left guide line, pixels from the frame's start.
    Vec2 parseHorizontalMargin() const;
    Vec2 parseVerticalMargin() const;

private:
    // Alpha of pixel (x, y), or -1 outside the pixel buffer.
    int alphaAt(int x, int y) const;
    // Scans n + 1 pixels from (x, y) in steps of (dx, dy).
    Vec2 scanLine(int x, int y, int dx, int dy, int n) const;
    bool hasReadablePixels() const;

    Image* _image = nullptr;
    Rect _imageFrame;
    bool _isRotated = false;
};

} // namespace tessera
