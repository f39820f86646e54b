#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/Manifest.h"

namespace tessera {
namespace extension {

// The version server's answer, "version.diff": the patch to reach and every file to fetch for it.
class Difflist : public Manifest
{
public:
    static Difflist* create();

    ~Difflist() override;

    bool isUpdateClose() const override { return _updateClose; }
    // The diff's patch number in decimal.
    std::string getPatch() const override { return _patchText; }
    // Loads the file when it passes validDifflist; otherwise nothing is loaded.
    void parse(const std::string& path) override;
    // Adds a unit for every file not already complete under the manifest's folder and sets each
    // asset's download state. Runs on a worker while the owner leaves both alone.
    void genResumeAssetsList(DownloadUnits* units) override;
    void prependSearchPaths() override {}
    void loadVersion(const rapidjson::Document& json) override;
    void loadManifest(const rapidjson::Document& json) override;

    int32_t getPatchNumber() const { return _patchNumber; }
    const std::string& getShenheVersion() const { return _shenheVersion; }

protected:
    Difflist() = default;

    std::string _patchText;
    int32_t _patchNumber = 0;
    std::string _shenheVersion;
    bool _updateClose = false;
};

// A file name that stays inside the folder it is stored in: not empty, relative, no "." or ".."
// component, no empty component, no backslash or NUL, and not the diff list's own "version.diff".
bool isSafePatchFileName(const std::string& name);

// The shape check of a diff list; a single bad member or file name rejects the whole list.
bool validDifflist(const rapidjson::Document& json);

struct PatchFileInfo
{
    std::string name;
    std::string md5;
    int32_t patch = 0;
    int64_t size = 0;
};

struct DiffInfo
{
    std::string app_version;
    int32_t patch = 0;
    std::string patch_url;
    bool update_close = false;
    std::vector<PatchFileInfo> files;
};

// Reads an installed diff list. False (and nothing filled) when the text is not a valid diff list.
bool parseDiff(const std::string& text, DiffInfo* info);

// The file's stored bytes against a size and digest: the size counts unless it is 0, the digest
// is compared in lower-case hexadecimal, exactly.
bool fileMatches(const std::string& path, float size, const std::string& md5);

} // namespace extension
} // namespace tessera
