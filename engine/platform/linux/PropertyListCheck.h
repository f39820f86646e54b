#pragma once

#include <cstddef>
#include <string>

namespace tessera {
namespace platform {

// Arrays and dictionaries nested deeper than this are refused: the property-list library frees
// (and reads binary lists) recursively, so a crafted list could exhaust the stack.
constexpr int kMaxPropertyListDepth = 256;
// Objects a binary list may expand to (its objects can be shared, so a small file can name a
// very large tree).
constexpr size_t kMaxPropertyListNodes = size_t(1) << 21;

// Checks property-list bytes before the library sees them and decides what it is given.
// XML: a NUL byte is not XML; it and the text after it up to the next '<' are removed, so a
// string holding one is cut there. Binary: a string (or key) is cut at its first NUL character
// by shortening its stored length in place. Either way the library never holds a string whose
// length disagrees with its text, which it treats as a fatal error.
// Returns false when the list is nested deeper than kMaxPropertyListDepth, expands to more than
// kMaxPropertyListNodes objects or (binary) does not hold together; `*checked` then is empty.
// On success `*checked` holds the bytes to parse, and `*binary` says which reader takes them.
bool checkPropertyList(const char* bytes, size_t length, std::string* checked, bool* binary);

} // namespace platform
} // namespace tessera
