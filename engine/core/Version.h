#pragma once

namespace tessera {

// The engine's version text, "tessera-1.0".
const char* tesseraVersion();

} // namespace tessera
