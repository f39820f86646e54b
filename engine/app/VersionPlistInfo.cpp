#include "app/VersionPlistInfo.h"

#include "core/Value.h"
#include "platform/FileUtils.h"

namespace tessera {

namespace {

const Value& entry(const ValueMap& map, const char* key)
{
    static const Value kNull;
    auto it = map.find(key);
    return it == map.end() ? kNull : it->second;
}

} // namespace

VersionPlistInfo getLocalVersion()
{
    VersionPlistInfo info;
    FileUtils* fileUtils = FileUtils::getInstance();
    // A bundle without the list (tools, tests) is not worth a missing-file notice.
    const bool notify = fileUtils->isPopupNotify();
    fileUtils->setPopupNotify(false);
    const bool exists = fileUtils->isFileExist("res/version.plist");
    fileUtils->setPopupNotify(notify);
    if (!exists)
        return info;
    const ValueMap list = fileUtils->getValueMapFromFile("res/version.plist");
    info.version = entry(list, "app_version").asString();
    info.patch = entry(list, "patch").asInt();
    info.versionUrl = entry(list, "versionUrl").asString();
    info.reportUrl = entry(list, "reportUrl").asString();
    info.forShenhe = entry(list, "forShenhe").asBool();
    info.forOBB = entry(list, "forOBB").asBool();
    return info;
}

} // namespace tessera
