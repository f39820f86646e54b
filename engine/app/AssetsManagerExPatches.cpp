// The installed patch folders in the search paths and the file mapping.

#include "app/AssetsManagerEx.h"

#include <algorithm>
#include <climits>
#include <set>

#include "app/Difflist.h"
#include "app/VersionPlistInfo.h"
#include "core/Log.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"

namespace tessera {
namespace extension {

namespace {

// A folder entry named by a patch number exactly as the folders are made ("12/", not "012/").
bool patchNumberOf(const std::string& entry, int32_t* number)
{
    // Accepts one to ten digits followed by '/', with a value no higher than INT32_MAX. The round
    // trip rejects leading zeros: "012/" parses to 12, prints as "12" and fails, while "0/" gives
    // 0.
    if (entry.size() < 2 || entry.back() != '/')
        return false;
    const std::string name = entry.substr(0, entry.size() - 1);
    if (name.size() > 10 || name.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long long value = std::stoll(name);
    if (value > INT32_MAX || std::to_string(value) != name)
        return false;
    *number = static_cast<int32_t>(value);
    return true;
}

} // namespace

void AssetsManagerEx::adoptCommittedPatch()
{
    if (_storagePath.empty())
        return;
    // Only folders above the recorded patch are candidates. The checks below repeat the commit's
    // checks on the folder itself.
    const int32_t installed = getLocalVersion().patch;
    std::vector<int32_t> numbers;
    for (const std::string& entry : _fileUtils->listFiles(_storagePath))
    {
        int32_t number = 0;
        // The search for a slash starts before the trailing one, so "/w/12/" yields "12/". An
        // entry with no slash is taken as it stands.
        const size_t slash = entry.find_last_of('/', entry.size() >= 2 ? entry.size() - 2 : 0);
        const std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
        if (patchNumberOf(name, &number) && number > installed)
            numbers.push_back(number);
    }
    // Only the newest can be the one the commit renamed; an older one is a leftover.
    if (numbers.empty())
        return;
    // Only the highest number is examined. If it fails any check, nothing is adopted, even when an
    // older folder would pass.
    const int32_t number = *std::max_element(numbers.begin(), numbers.end());
    const std::string folder = _storagePath + std::to_string(number) + "/";

    DiffInfo diff;
    // The folder must hold a version.diff that parses and names this same number; otherwise the
    // function returns and the record is left unchanged.
    if (!parseDiff(_fileUtils->getStringFromFile(folder + "version.diff"), &diff) || diff.patch != number)
        return;
    for (const PatchFileInfo& file : diff.files)
    {
        // Every file the diff names must match both size and digest. One mismatch leaves the
        // recorded patch as it was.
        if (!fileMatches(folder + file.name, static_cast<float>(file.size), file.md5))
            return;
    }
    const ValueMap record = _fileUtils->getValueMapFromFile(folder + "res/version.plist");
    auto read = [&](const char* key) {
        auto it = record.find(key);
        return it == record.end() ? std::string() : it->second.asString();
    };
    const std::string appVersion = read("app_version");
    // The folder's own record must name this patch and carry an app version, the same test the
    // commit applies before renaming.
    if (appVersion.empty() || read("patch") != std::to_string(number))
        return;

    log("AssetsManagerEx : patch %d was installed whole but not recorded; it is adopted", number);
    // Writes the same two keys the commit writes, then flushes, which makes the folder current.
    UserDefault* settings = UserDefault::getInstance();
    const std::string appKey = keyWithHash(kAppVersionKeyName);
    settings->setStringForKey(appKey.c_str(), appVersion);
    const std::string patchKey = keyWithHash(kPatchKeyName);
    settings->setStringForKey(patchKey.c_str(), std::to_string(number));
    settings->flush();
}

void AssetsManagerEx::setLocalSearchPath(bool registerFiles)
{
    const VersionPlistInfo info = getLocalVersion();
    const int32_t installed = info.patch;
    // With no usable folder, the record falls back to _patchMinVersion.
    int32_t highest = _patchMinVersion;

    // Only the numbers that exist are visited: a stored number far above the bundle's must not
    // turn into millions of probes.
    std::vector<int32_t> numbers;
    if (!_storagePath.empty())
    {
        for (const std::string& entry : _fileUtils->listFiles(_storagePath))
        {
            int32_t number = 0;
            const size_t slash = entry.find_last_of('/', entry.size() >= 2 ? entry.size() - 2 : 0);
            const std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
            // Only numbers from _patchMinVersion to the recorded patch are kept. Folders above the
            // record are left to adoptCommittedPatch.
            if (patchNumberOf(name, &number) && number >= _patchMinVersion && number <= installed)
                numbers.push_back(number);
        }
    }
    std::sort(numbers.begin(), numbers.end());

    std::vector<std::string> patchFolders;
    std::set<std::string> registered;
    for (int32_t number : numbers)
    {
        const std::string folder = _storagePath + std::to_string(number) + "/";
        const std::string diffPath = folder + "version.diff";
        // A folder without version.diff is skipped entirely: it neither becomes a search path nor
        // raises `highest`.
        if (!_fileUtils->isFileExist(diffPath))
            continue;
        // The folder joins the search paths even if its diff then fails to parse or names another
        // patch. Such a folder is not registered and does not raise `highest`.
        patchFolders.push_back(folder);
        if (!registerFiles)
        {
            highest = number;
            continue;
        }
        DiffInfo diff;
        if (!parseDiff(_fileUtils->getStringFromFile(diffPath), &diff))
        {
            log("%s data error", diffPath.c_str());
            continue;
        }
        if (diff.patch != number)
        {
            log("%s patch error", diffPath.c_str());
            continue;
        }
        for (const PatchFileInfo& file : diff.files)
            _fileUtils->addPatchFile(file.name, folder);
        registered.insert(folder);
        log("addPatchFile %lu in patch from %s", static_cast<unsigned long>(diff.files.size()), diffPath.c_str());
        highest = number;
    }

    // Example: with 15 recorded but only folders 13 and 14 present, the record becomes 14.
    if (highest != installed)
    {
        // The next query reports the patch the client really has.
        log("%d local patch error, existed %d", installed, highest);
        UserDefault* settings = UserDefault::getInstance();
        const std::string patchKey = keyWithHash(kPatchKeyName);
        settings->setIntegerForKey(patchKey.c_str(), highest);
        settings->flush();
    }

    // Called again (at the restart into the game) the folders move to the front instead of
    // appearing twice.
    std::vector<std::string> searchPaths(patchFolders.rbegin(), patchFolders.rend());
    for (const std::string& path : _fileUtils->getSearchPaths())
        if (std::find(patchFolders.begin(), patchFolders.end(), path) == patchFolders.end())
            searchPaths.push_back(path);

    // The slim list leaves out every registered folder, since addPatchFile maps their files. It is
    // set only when at least one folder was registered and some path remains.
    std::vector<std::string> slim;
    if (!registered.empty())
    {
        for (const std::string& path : searchPaths)
        {
            if (registered.count(path))
                log("patch %s search path ignore", path.c_str());
            else
                slim.push_back(path);
        }
    }

    _fileUtils->setSearchPaths(searchPaths);
    if (!slim.empty())
        _fileUtils->setSlimSearchPaths(slim);
    // The resolution order is emptied, so lookups no longer add resolution subfolders to the
    // search paths.
    _fileUtils->setSearchResolutionsOrder({});
}

} // namespace extension
} // namespace tessera
