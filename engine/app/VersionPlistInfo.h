#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessera {

// The installed version as the hot-update shell knows it: the bundle's version list
// "res/version.plist" (the newest patch's copy once patch folders lead the search paths) and
// the two saved settings the hot update writes.
struct VersionPlistInfo
{
    std::string version;
    int32_t patch = 0;
    std::string versionUrl;
    std::string reportUrl;
    bool forShenhe = false;
    bool forOBB = false;
};

// Names of the saved settings, before hashing.
constexpr const char* kAppVersionKeyName = "morvek_app1";
constexpr const char* kPatchKeyName = "morvek_version2";

// The local version record. An empty saved app version or a saved patch 0 is replaced by the
// version list's value (saved, not flushed).
VersionPlistInfo getLocalVersion();

// "channel" and "tag" of "res/channel.plist"; empty when missing.
std::pair<std::string, std::string> getChannelAndTag();

// The name's MD5 as 32 lower-case hexadecimal characters, in a static buffer that the next call
// overwrites.
const char* keyWithHash(const char* name);

// Comparison value of an application version: the components before the last one, the one next
// to last unshifted, earlier ones shifted left by 8, 16 and 24 ("1.2.3" gives 258). Fewer than
// two components give 0; components before the fifth from the end do not count.
int32_t getIntValueByAppVersion(const char* version);

// Appends the pieces of `text` between delimiters (a trailing delimiter adds no empty piece).
void split(const std::string& text, char delimiter, std::vector<std::string>& out);

} // namespace tessera
