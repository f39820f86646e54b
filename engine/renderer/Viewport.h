#pragma once

namespace tessera {
namespace experimental {

// A view-port: left, bottom, width and height, as fractions of the target
// (or as pixels, where the default camera view-port is given in them).
struct Viewport
{
    Viewport() = default;
    Viewport(float left, float bottom, float width, float height)
        : _left(left), _bottom(bottom), _width(width), _height(height)
    {}

    float _left = 0.0f;
    float _bottom = 0.0f;
    float _width = 1.0f;
    float _height = 1.0f;
};

} // namespace experimental
} // namespace tessera
