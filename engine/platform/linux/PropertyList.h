#pragma once

#include <cstddef>
#include <string>

#include "core/Value.h"

namespace tessera {

// Stand-in for the system's property-list objects: a libplist node (plist_t).
using PlistObject = void*;

// Conversions between property-list objects and values.
// Reading: strings (cut at a NUL), booleans, reals (as double), dictionaries and arrays convert;
// an integer becomes an integer value when it fits 32 signed bits, an unsigned one when it fits
// 32 unsigned bits, else a double, so that 64-bit numbers keep their value (exactly up to 2^53).
// Dates, data, other nodes and containers nested deeper than kMaxPropertyListDepth become null.
Value convertNSObjectToCCValue(PlistObject object);
// Writing: byte and integer values become integers, unsigned ones unsigned integers, floats and
// doubles reals (an integral double beyond 32 bits becomes an integer again, closing the round
// trip above), strings (and keys) up to a NUL, vectors and maps their own kinds. Null, int-keyed
// maps and containers nested deeper than kMaxPropertyListDepth have no property-list form: the
// result is null, and so is any container holding one.
// The caller frees a non-null result with plist_free.
PlistObject convertCCValueToNSObject(const Value& value);
void addNSObjectToCCMap(const char* key, PlistObject object, ValueMap& map);
void addNSObjectToCCVector(PlistObject object, ValueVector& vector);

namespace platform {

// Parses an XML or binary property list after checkPropertyList (PropertyListCheck.h): null when
// it is refused or does not parse. The caller frees a non-null result with plist_free.
PlistObject parsePropertyList(const char* bytes, size_t length);

// The text of a string node or of a dictionary key node, read with its stored length and cut at
// its first NUL (the library's own getters abort on such text). Empty for other nodes.
std::string propertyListString(PlistObject node);
std::string propertyListKey(PlistObject keyNode);

// Parses an XML or binary property list; the top level must be a dictionary (array) or the
// result is empty.
ValueMap readPropertyListMap(const char* bytes, size_t length);
ValueVector readPropertyListVector(const char* bytes, size_t length);

// XML text of a dictionary or array; false when a value has no property-list form.
bool propertyListXml(const ValueMap& map, std::string* xml);
bool propertyListXml(const ValueVector& vector, std::string* xml);

// Writes to a temporary file beside `path`, flushes it to disk and renames it over `path`, so
// that readers see the old contents or the new ones, never a part. False (temporary removed)
// when any step fails.
bool writeFileAtomically(const std::string& path, const void* bytes, size_t length);

} // namespace platform
} // namespace tessera
