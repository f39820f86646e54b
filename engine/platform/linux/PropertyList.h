#pragma once

#include <cstddef>

#include "core/Value.h"

namespace tessera {
namespace platform {

// Stand-in for the system property-list reader: parses an XML or binary property list
// and converts a top-level dictionary to a ValueMap (empty for anything else).
// Strings, booleans, reals (as double), integers (as their 32-bit value), arrays and
// dictionaries convert; dates, data and other nodes become null values.
ValueMap readPropertyListMap(const char* bytes, size_t length);

} // namespace platform
} // namespace tessera
