#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <rapidjson/fwd.h>

#include "core/Ref.h"

namespace tessera {

class FileUtils;

namespace extension {

// One file of a manifest.
struct ManifestAsset
{
    std::string md5;
    std::string path;
    std::string patch; // server folder: "12", or "t3" for patch -3
    float size = 0;
    int downloadState = 0;
};

// One file to download.
struct DownloadUnit
{
    std::string requestURL;
    std::string storagePath;
    std::string identifier;
    float size = 0;
};

using DownloadUnits = std::unordered_map<std::string, DownloadUnit>;

// A parsed description of the files of an update. The base class holds what every format
// shares; a format (Difflist) reads its file and builds the download units.
class Manifest : public Ref
{
public:
    enum DownloadState
    {
        UNSTARTED = 0,
        DOWNLOADING = 1,
        SUCCESSED = 2,
        UNKNOWN = 3, // the name is not in the manifest
    };

    ~Manifest() override;

    virtual bool isUpdateClose() const = 0;
    virtual std::string getPatch() const = 0;
    virtual void parse(const std::string& path) = 0;
    virtual void genResumeAssetsList(DownloadUnits* units) = 0;
    virtual void prependSearchPaths() = 0;
    virtual void loadVersion(const rapidjson::Document& json) = 0;
    virtual void loadManifest(const rapidjson::Document& json) = 0;

    bool isVersionLoaded() const { return _versionLoaded; }
    bool isLoaded() const { return _loaded; }
    const std::string& getVersion() const { return _version; }
    const std::string& getPackageUrl() const { return _packageUrl; }
    const std::string& getManifestFileUrl() const { return _remoteManifestUrl; }
    const std::string& getVersionFileUrl() const { return _remoteVersionUrl; }
    std::vector<std::string> getSearchPaths() const;
    const std::unordered_map<std::string, ManifestAsset>& getAssets() const { return _assets; }
    void setAssetDownloadState(const std::string& name, int state);
    int getAssetDownloadState(const std::string& name) const;

    // Forgets everything loaded.
    void clear();

protected:
    Manifest();

    // Forgets everything loaded, then reads and parses the file into _json. The document is left
    // with a parse error when the file is missing, empty, too large or not JSON.
    void loadJson(const std::string& path);

    bool _versionLoaded = false;
    bool _loaded = false;
    FileUtils* _fileUtils = nullptr;
    std::string _manifestRoot;
    std::string _packageUrl;
    std::string _remoteManifestUrl;
    std::string _remoteVersionUrl;
    std::string _version;
    std::unordered_map<std::string, ManifestAsset> _assets;
    std::unique_ptr<rapidjson::Document> _json;
};

} // namespace extension
} // namespace tessera
