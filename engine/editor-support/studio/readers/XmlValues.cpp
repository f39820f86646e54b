#include "editor-support/studio/readers/XmlValues.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/math/MathBase.h"

namespace studio {
namespace xml {

int toInt(const char* text)
{
    if (!text)
        return 0;
    // strtol clamps to the long range where atoi's overflow is undefined.
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

float toFloat(const char* text)
{
    if (!text)
        return 0.0f;
    double value = std::strtod(text, nullptr);
    // A double beyond the float range converts to infinity, as atof's value would when stored.
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

int toTruncatedInt(const char* text) { return tessera::truncToInt(toFloat(text)); }

bool toBool(const char* text) { return text && std::strcmp(text, "True") == 0; }

uint8_t toByte(const char* text) { return static_cast<uint8_t>(static_cast<unsigned>(toInt(text)) & 0xFFu); }

} // namespace xml
} // namespace studio
