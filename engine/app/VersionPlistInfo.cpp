/*
 * Reads the bundle's version and channel lists, and keeps the app version and the patch in saved
 * settings under MD5-hashed key names. getLocalVersion prefers the saved values and seeds them
 * from res/version.plist when they are unset. The URLs and the two flags come from the list alone.
 * getIntValueByAppVersion turns a dotted version into a comparable integer by way of split.
 */
#include "app/VersionPlistInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/CCCrypto.h"
#include "core/Value.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"

namespace tessera {

namespace {

const Value& entry(const ValueMap& map, const char* key)
{
    // Missing keys get this shared null Value, so the returned reference stays valid after the map
    // is gone.
    static const Value kNull;
    auto it = map.find(key);
    return it == map.end() ? kNull : it->second;
}

// A bundle without the list (tools, tests) is not worth a missing-file notice.
ValueMap readQuietly(const char* name)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    const bool notify = fileUtils->isPopupNotify();
    // Notices are off only around the existence check and are restored before the read.
    fileUtils->setPopupNotify(false);
    const bool exists = fileUtils->isFileExist(name);
    fileUtils->setPopupNotify(notify);
    return exists ? fileUtils->getValueMapFromFile(name) : ValueMap();
}

} // namespace

VersionPlistInfo getLocalVersion()
{
    const ValueMap list = readQuietly("res/version.plist");
    UserDefault* settings = UserDefault::getInstance();

    VersionPlistInfo info;
    // Copied into a string at once, because the next keyWithHash call (the patch key below)
    // overwrites the static buffer.
    const std::string appKey = keyWithHash(kAppVersionKeyName);
    info.version = settings->getStringForKey(appKey.c_str());
    if (info.version.empty())
    {
        // The setting is stored and then read back, so info.version is exactly what the settings
        // hold.
        settings->setStringForKey(appKey.c_str(), entry(list, "app_version").asString());
        info.version = settings->getStringForKey(appKey.c_str());
    }

    const std::string patchKey = keyWithHash(kPatchKeyName);
    info.patch = settings->getIntegerForKey(patchKey.c_str());
    // A saved 0 cannot be told apart from an unset value, so a true patch of 0 takes the list's
    // value on every call.
    if (info.patch == 0)
    {
        settings->setIntegerForKey(patchKey.c_str(), entry(list, "patch").asInt());
        info.patch = settings->getIntegerForKey(patchKey.c_str());
    }

    info.versionUrl = entry(list, "versionUrl").asString();
    info.reportUrl = entry(list, "reportUrl").asString();
    info.forShenhe = entry(list, "forShenhe").asBool();
    info.forOBB = entry(list, "forOBB").asBool();
    return info;
}

std::pair<std::string, std::string> getChannelAndTag()
{
    const ValueMap list = readQuietly("res/channel.plist");
    return {entry(list, "channel").asString(), entry(list, "tag").asString()};
}

const char* keyWithHash(const char* name)
{
    static char buffer[33];
    const std::string digest = CCCrypto::MD5String(name, name ? static_cast<int>(std::strlen(name)) : 0);
    // The 32 hexadecimal characters and the NUL fill the 33-byte buffer exactly.
    std::snprintf(buffer, sizeof(buffer), "%s", digest.c_str());
    return buffer;
}

int32_t getIntValueByAppVersion(const char* version)
{
    std::vector<std::string> parts;
    split(version ? version : "", '.', parts);
    if (parts.size() < 2)
        return 0;
    uint32_t value = 0;
    unsigned shift = 0;
    // The last component is skipped, because the post-decrement test moves i from size-1 to size-2
    // before the first pass. For "1.2.3", i=1 adds 2 and i=0 adds 1<<8, giving 258. The loop stops
    // once shift reaches 32.
    for (size_t i = parts.size() - 1; i-- > 0 && shift < 32; shift += 8)
        value += static_cast<uint32_t>(std::atoi(parts[i].c_str())) << shift;
    return static_cast<int32_t>(value);
}

void split(const std::string& text, char delimiter, std::vector<std::string>& out)
{
    std::istringstream stream(text);
    std::string piece;
    // For "a.b.", getline yields "a" and then "b", with no empty third piece.
    while (std::getline(stream, piece, delimiter))
        out.push_back(piece);
}

} // namespace tessera
