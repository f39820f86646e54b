#include "scripting/lua/LuaEngine.h"

namespace tessera {

bool LuaEngine::isFlatPath = false;

} // namespace tessera
