/*
 * Holds the state shared by manifest types: the file utilities, a parsed JSON document, the
 * version fields and an asset map keyed by file name with a download state for each file. loadJson
 * clears that state and parses a file into the document; a subclass then checks the document and
 * reads it into the fields. The document pointer is never null: the constructor, clear and
 * subclasses each replace it with a fresh document instead of resetting it.
 */
#include "app/Manifest.h"

#include <rapidjson/document.h>

#include "core/JsonParse.h"
#include "core/Log.h"
#include "platform/FileUtils.h"

namespace tessera {
namespace extension {

namespace {

// Diff lists name a few thousand files at most; anything far larger is not one.
constexpr long kMaxManifestBytes = 16 * 1024 * 1024;

} // namespace

Manifest::Manifest() : _fileUtils(FileUtils::getInstance()), _json(std::make_unique<rapidjson::Document>()) {}

Manifest::~Manifest() = default;

std::vector<std::string> Manifest::getSearchPaths() const { return {_manifestRoot}; }

void Manifest::setAssetDownloadState(const std::string& name, int state)
{
    auto it = _assets.find(name);
    if (it != _assets.end())
        it->second.downloadState = state;
}

int Manifest::getAssetDownloadState(const std::string& name) const
{
    auto it = _assets.find(name);
    // A name not in the manifest reads as UNKNOWN, and setting its state does nothing.
    return it == _assets.end() ? UNKNOWN : it->second.downloadState;
}

void Manifest::clear()
{
    // The fields are cleared only after a load, but the document is always replaced.
    if (_versionLoaded || _loaded)
    {
        _version.clear();
        _packageUrl.clear();
        _remoteManifestUrl.clear();
        _remoteVersionUrl.clear();
        _assets.clear();
        _versionLoaded = false;
        _loaded = false;
    }
    _json = std::make_unique<rapidjson::Document>();
}

void Manifest::loadJson(const std::string& path)
{
    clear();
    // A missing file leaves an empty null document, which is not an object, so a shape check such
    // as validDifflist rejects it.
    if (!_fileUtils->isFileExist(path))
        return;
    const long size = _fileUtils->getFileSize(path);
    // The 16 MiB cap is checked before reading; a 20 MiB file is logged and not read.
    TS_RETURN_VOID_IF(size > kMaxManifestBytes, "Manifest: %s is too large (%ld bytes)", path.c_str(), size);

    const std::string content = _fileUtils->getStringFromFile(path);
    TS_RETURN_VOID_IF(content.empty(), "Fail to retrieve local file content: %s\n", path.c_str());

    const rapidjson::ParseResult parsed = json::parse(*_json, content.data(), content.size(), "Manifest");
    if (parsed.IsError())
    {
        const size_t offset = parsed.Offset();
        // The excerpt starts one character before the error offset and runs for up to 10
        // characters; an offset of 0 starts at the beginning.
        const size_t from = offset > 0 ? offset - 1 : 0;
        const std::string near = from < content.size() ? content.substr(from, 10) : std::string();
        log("File parse error %d at <%s>\n", static_cast<int>(parsed.Code()), near.c_str());
    }
}

} // namespace extension
} // namespace tessera
