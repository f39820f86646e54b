#pragma once

namespace tessera {
namespace platform {

// For device features that have no meaning on this platform (status bar,
// orientation, multisampled surfaces...): the call does nothing and says so
// once per feature: "tessera: <feature> is not available here: <consequence>".
void logUnsupportedOnce(const char* feature, const char* consequence);

} // namespace platform
} // namespace tessera
