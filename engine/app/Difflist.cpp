/*
 * Reads the version server's diff list, checks its shape and every file name, and loads it into
 * the Manifest base's version fields and asset map. Difflist::parse runs loadJson, validDifflist,
 * loadVersion and loadManifest in that order, and a rejected list leaves nothing loaded.
 * genResumeAssetsList then compares each asset with the file on disk through fileMatches and
 * queues a download unit for each one that does not match. parseDiff applies the same check to
 * text already in memory and copies the result into plain structs.
 */
#include "app/Difflist.h"

#include <cstdio>
#include <limits>

#include <rapidjson/document.h>

#include "core/CCCrypto.h"
#include "core/Data.h"
#include "core/JsonParse.h"
#include "platform/FileUtils.h"

namespace tessera {
namespace extension {

namespace {

bool isString(const rapidjson::Value& object, const char* name)
{
    auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsString();
}

bool isInt32(const rapidjson::Value& object, const char* name)
{
    auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsInt();
}

bool isBool(const rapidjson::Value& object, const char* name)
{
    auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsBool();
}

// Precondition: the member exists and is a string; callers use this only after validDifflist has
// confirmed that.
std::string stringOf(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value& value = object[name];
    return std::string(value.GetString(), value.GetStringLength());
}

std::string folderOf(int32_t patch)
{
    // Negative numbers name the "t" folders; the magnitude of INT32_MIN still fits in 64 bits.
    const long long number = patch;
    // E.g. 5 gives "5" and -3 gives "t3"; INT32_MIN gives "t2147483648" because the negation
    // happens in 64 bits.
    return patch < 0 ? "t" + std::to_string(-number) : std::to_string(number);
}

} // namespace

Difflist* Difflist::create()
{
    // Nothing needs initialising beyond construction, so the init step always succeeds.
    return createWith(new (std::nothrow) Difflist(), [](Difflist*) { return true; });
}

Difflist::~Difflist() = default;

bool isSafePatchFileName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name == "version.diff")
        return false;
    // std::string can hold an embedded NUL, which would cut the name short once it reaches a C
    // path.
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // The <= lets a trailing slash produce a final empty component, so "a/" is rejected;
    // "res/a.png" passes as "res" then "a.png".
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const size_t length = end - start;
        // Catches "a//b" (empty), "./x" and "res/../x".
        if (length == 0 || (length == 1 && name[start] == '.') ||
            (length == 2 && name[start] == '.' && name[start + 1] == '.'))
            return false;
        start = end + 1;
    }
    return true;
}

bool validDifflist(const rapidjson::Document& json)
{
    if (json.HasParseError() || !json.IsObject())
        return false;
    if (!isString(json, "patch_url") || !isString(json, "shenhe_version") || !isString(json, "app_version") ||
        !isInt32(json, "patch") || !isBool(json, "update_close"))
        return false;
    auto files = json.FindMember("files");
    if (files == json.MemberEnd() || !files->value.IsArray())
        return false;
    for (const rapidjson::Value& file : files->value.GetArray())
    {
        if (!file.IsObject() || !isString(file, "name") || !isString(file, "md5") || !isInt32(file, "size") ||
            !isInt32(file, "patch"))
            return false;
        // Names become paths under the temporary and patch folders: one that could leave them,
        // or overwrite the diff list itself, makes the whole list untrustworthy.
        if (!isSafePatchFileName(stringOf(file, "name")))
            return false;
    }
    return true;
}

void Difflist::parse(const std::string& path)
{
    loadJson(path);
    if (!validDifflist(*_json))
    {
        // loadJson has already cleared the old state; the empty document drops the rejected one.
        _json = std::make_unique<rapidjson::Document>();
        return;
    }
    const size_t slash = path.find_last_of("/\\");
    // The folder keeps its trailing separator so names append directly, e.g.
    // ".../update/version.diff" gives ".../update/".
    _manifestRoot = slash == std::string::npos ? path : path.substr(0, slash + 1);
    loadVersion(*_json);
    loadManifest(*_json);
}

void Difflist::loadVersion(const rapidjson::Document& json)
{
    _packageUrl = stringOf(json, "patch_url");
    // A patch_url without a trailing '/' gains one, so folder and file names append directly.
    if (!_packageUrl.empty() && _packageUrl.back() != '/')
        _packageUrl += '/';
    _shenheVersion = stringOf(json, "shenhe_version");
    _version = stringOf(json, "app_version");
    _patchNumber = json["patch"].GetInt();
    _patchText = std::to_string(_patchNumber);
    _updateClose = json["update_close"].GetBool();
    _versionLoaded = true;
}

void Difflist::loadManifest(const rapidjson::Document& json)
{
    for (const rapidjson::Value& file : json["files"].GetArray())
    {
        ManifestAsset asset;
        asset.md5 = stringOf(file, "md5");
        asset.path = stringOf(file, "name");
        asset.size = static_cast<float>(file["size"].GetInt());
        asset.patch = folderOf(file["patch"].GetInt());
        asset.downloadState = UNSTARTED;
        _assets.emplace(asset.path, asset); // a repeated name keeps its first entry
    }
    _loaded = true;
    // Everything needed has been copied into the members and the asset map, so the parsed document
    // is released.
    _json = std::make_unique<rapidjson::Document>();
}

void Difflist::genResumeAssetsList(DownloadUnits* units)
{
    for (auto& entry : _assets)
    {
        ManifestAsset& asset = entry.second;
        DownloadUnit unit;
        unit.identifier = asset.path;
        unit.storagePath = _manifestRoot + asset.path;
        unit.size = asset.size;
        // Patch folder "0" with a shenhe version fetches "<url>0/<shenhe>/<name>"; any other
        // patch, e.g. "t3", fetches "<url>t3/<name>".
        if (asset.patch == "0" && !_shenheVersion.empty())
            unit.requestURL = _packageUrl + "0/" + _shenheVersion + "/" + asset.path;
        else
            unit.requestURL = _packageUrl + asset.patch + "/" + asset.path;

        if (fileMatches(unit.storagePath, asset.size, asset.md5))
            asset.downloadState = SUCCESSED;
        else
        {
            asset.downloadState = UNSTARTED;
            (*units)[unit.identifier] = unit;
        }
    }
}

bool fileMatches(const std::string& path, float size, const std::string& md5)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils->isFileExist(path))
        return false;
    const Data data = fileUtils->getRawDataFromFile(path);
    // A size of 0 means the server gave none.
    if (size != 0 && static_cast<float>(data.getSize()) != size)
        return false;
    // MD5String takes an int length, so a file longer than INT_MAX cannot be hashed and counts as
    // no match.
    if (data.getSize() > std::numeric_limits<int>::max())
        return false;
    return CCCrypto::MD5String(data.getBytes(), static_cast<int>(data.getSize())) == md5;
}

bool parseDiff(const std::string& text, DiffInfo* info)
{
    rapidjson::Document json;
    // The parse result is not checked here; validDifflist rejects a document that has a parse
    // error.
    tessera::json::parse(json, text.data(), text.size(), "Difflist");
    if (!validDifflist(json))
        return false;
    // The result is built separately, so *info is untouched when a file entry cannot be read.
    DiffInfo result;
    result.patch = json["patch"].GetInt();
    result.patch_url = stringOf(json, "patch_url");
    result.app_version = stringOf(json, "app_version");
    result.update_close = json["update_close"].GetBool();
    for (const rapidjson::Value& file : json["files"].GetArray())
    {
        PatchFileInfo entry;
        entry.name = stringOf(file, "name");
        entry.md5 = stringOf(file, "md5");
        entry.patch = file["patch"].GetInt();
        entry.size = file["size"].GetInt();
        result.files.push_back(std::move(entry));
    }
    *info = std::move(result);
    return true;
}

} // namespace extension
} // namespace tessera
