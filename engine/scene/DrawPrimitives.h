#pragma once

namespace tessera {

// The deprecated immediate drawing functions. So far: the release of their
// shared state, which the Director calls when it resets; the drawing
// functions come with the scene-graph subsystem and load the state lazily.
namespace DrawPrimitives {

void init();
// Releases the shared shader state and marks the functions uninitialised.
void free();
bool isInitialized();

} // namespace DrawPrimitives

} // namespace tessera
