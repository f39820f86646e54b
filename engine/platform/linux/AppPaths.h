#pragma once

#include <string>
#include <sys/types.h>

namespace tessera {
namespace platform {

// Stand-in for the application bundle and the Documents folder of the device.
// Both paths end with '/'. The bundle comes from --bundle / TESSERA_BUNDLE (default:
// the working folder); the writable folder from --writable / TESSERA_WRITABLE
// (default: $XDG_DATA_HOME/tessera/ or ~/.local/share/tessera/).
const std::string& getBundlePath();
const std::string& getWritablePath();
void setBundlePath(const std::string& path);
void setWritablePath(const std::string& path);

// Stand-in for the user's caches folder (ends with '/', created on first use):
// TESSERA_CACHES, else $XDG_CACHE_HOME/tessera/ or ~/.cache/tessera/.
const std::string& getCachesPath();
void setCachesPath(const std::string& path);

// Reads "--bundle DIR" and "--writable DIR" from a command line.
void parseCommandLine(int argc, char** argv);

// Creates a folder and its parents (`mode` for each one made); true when it exists
// afterwards. On failure errno tells why (ENOTDIR when something else stands at `path`).
bool makeDirectories(const std::string& path, mode_t mode = 0755);

} // namespace platform
} // namespace tessera
