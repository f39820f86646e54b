#include "scene/DrawPrimitives.h"

namespace tessera {
namespace DrawPrimitives {

namespace {
bool s_initialized = false;
}

void init() { s_initialized = true; }

void free() { s_initialized = false; }

bool isInitialized() { return s_initialized; }

} // namespace DrawPrimitives
} // namespace tessera
