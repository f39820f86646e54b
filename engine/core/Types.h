#pragma once

#include <string>

#include "core/BlendFunc.h"
#include "core/Color.h"
#include "core/FontDefinition.h"
#include "core/VertexTypes.h"

namespace tessera {

// A shared empty string for getters that return a reference.
extern const std::string STD_STRING_EMPTY;

} // namespace tessera
