#pragma once

#include <cstdint>
#include <string>

namespace tessera {

// The installed version as the hot-update shell knows it.
struct VersionPlistInfo
{
    std::string version;
    int32_t patch = 0;
    std::string versionUrl;
    std::string reportUrl;
    bool forShenhe = false;
    bool forOBB = false;
};

// The local version record: the version list "res/version.plist" read
// through the file search.
VersionPlistInfo getLocalVersion();

} // namespace tessera
