#pragma once

#include <string>
#include <sys/types.h>

namespace tessera {
namespace platform {

// Where the application's files live on the device: the read-only bundle, the
// writable Documents folder and the caches folder. Each path ends with '/'.
// The Linux stand-in (platform/linux/AppPaths.h) says where they come from.
const std::string& getBundlePath();
const std::string& getWritablePath();
// Created on first use.
const std::string& getCachesPath();

// Creates a folder and its parents (`mode` for each one made); true when it exists
// afterwards. On failure errno tells why (ENOTDIR when something else stands at `path`).
bool makeDirectories(const std::string& path, mode_t mode = 0755);

} // namespace platform
} // namespace tessera
