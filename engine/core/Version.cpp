/*
 * Returns the engine's fixed version string.
 */
#include "core/Version.h"

namespace tessera {

const char* tesseraVersion() { return "tessera-1.0"; }

} // namespace tessera
