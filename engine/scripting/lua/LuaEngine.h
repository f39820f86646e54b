#pragma once

namespace tessera {

// The script engine of the process.
class LuaEngine
{
public:
    // Flat-path mode of the script loader: module names are file names, dots
    // kept and no extension added. Set once by the application shell before the
    // first script is required; it holds for every later Lua state.
    static bool isFlatPath;
};

} // namespace tessera
