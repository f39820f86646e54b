#pragma once

#include <string>

#include "platform/AppPaths.h"

namespace tessera {
namespace platform {

// Stand-in for the application bundle and the Documents folder of the device.
// The bundle comes from --bundle / TESSERA_BUNDLE (default: the working folder);
// the writable folder from --writable / TESSERA_WRITABLE (default:
// $XDG_DATA_HOME/tessera/ or ~/.local/share/tessera/); the caches folder from
// TESSERA_CACHES, else $XDG_CACHE_HOME/tessera/ or ~/.cache/tessera/.
void setBundlePath(const std::string& path);
void setWritablePath(const std::string& path);
void setCachesPath(const std::string& path);

// Reads "--bundle DIR" and "--writable DIR" from a command line (relative to the working folder).
void parseCommandLine(int argc, char** argv);

} // namespace platform
} // namespace tessera
