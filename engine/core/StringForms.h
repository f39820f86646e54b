#pragma once

#include <string>

#include "core/math/Geometry.h"

namespace tessera {

// The brace forms of property-list sprite sheets. Any syntax error gives the
// zero value; numbers are read with utils::atof (at most 7 decimals count).

// "{x,y}"
Vec2 PointFromString(const std::string& str);
// "{w,h}"
Size SizeFromString(const std::string& str);
// "{{x,y},{w,h}}"
Rect RectFromString(const std::string& str);

} // namespace tessera
