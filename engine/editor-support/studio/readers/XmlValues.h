#pragma once

#include <cstdint>

namespace studio {

// Attribute texts of the editor's XML documents. Numbers read as atoi and atof read them (text
// that is no number gives 0), except that integers out of range clamp to the int range instead
// of being undefined; a boolean is true only for the exact text "True". A null text reads as 0.
namespace xml {

int toInt(const char* text);
float toFloat(const char* text);
bool toBool(const char* text);
// toFloat truncated toward zero, clamped to the int range (not a number gives 0).
int toTruncatedInt(const char* text);
// The low 8 bits of toInt ("300" gives 44, "-1" gives 255).
uint8_t toByte(const char* text);

} // namespace xml
} // namespace studio
