#pragma once

namespace tessera {

// The shared state of the deprecated immediate drawing functions: the
// Director releases it when it resets.
namespace DrawPrimitives {

void init();
// Releases the shared shader state and marks the functions uninitialised.
void free();
bool isInitialized();

} // namespace DrawPrimitives

} // namespace tessera
