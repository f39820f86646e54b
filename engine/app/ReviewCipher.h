#pragma once

#include <string>

namespace tessera {
namespace extension {

// The 16-character key of review mode, shared with the version server. It hides the query from
// casual reading; it is no secret (every client carries it), and nothing relies on it for trust.
extern const char REVIEW_MODE_KEY[17];

// XXTEA under `key` (16 bytes), then standard Base64. Empty on failure.
std::string encipherReviewText(const std::string& plain, const char* key = REVIEW_MODE_KEY);

// Base64, then XXTEA under `key`. The log line of the failing step and false when the text is
// empty, is not Base64 or deciphers to nothing.
bool decipherReviewText(const std::string& text, std::string* plain, const char* key = REVIEW_MODE_KEY);

// Letters, digits and "-._~" stay, a space becomes '+', every other byte %XX (upper case).
std::string UrlEncode(const std::string& text);

} // namespace extension
} // namespace tessera
