#pragma once

// The hot-update manager: brings the game's scripts and resources up to the newest patch of
// the version server before the game's own scripts start.
// [SECTION] construction, update(), events, the scripts' verdicts (AssetsManagerEx.cpp)
// [SECTION] version query and the version file (AssetsManagerExVersion.cpp)
// [SECTION] check, download, verification and commit (AssetsManagerExDownload.cpp)
// [SECTION] patch folders in the search paths (AssetsManagerExPatches.cpp)
//
// An update lands whole or not at all: files arrive in the temporary folder "_temp", are
// verified there, and the folder is renamed into the numbered patch folder; the saved patch
// number, flushed last, is what makes the new folder current. A stop at any point leaves the
// previous patch in use, whole.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/EventAssetsManagerEx.h"
#include "app/Manifest.h"
#include "core/Ref.h"

namespace tessera {

class Data;
class EventDispatcher;
class FileUtils;

namespace network {
class Downloader;
class DownloadTask;
} // namespace network

namespace extension {

class Difflist;

class AssetsManagerEx : public Ref
{
public:
    enum class State
    {
        IDLE = 0,
        QUERY_PENDING = 1,
        QUERYING = 2,
        VERSION_READY = 3,
        NEEDS_UPDATE = 4,
        CHECKING = 5,
        DOWNLOADING = 6,
        // 7 is reserved: no step enters it.
        UP_TO_DATE = 8,
        FAILED = 9,
    };

    static const std::string VERSION_ID; // "@version"
    static const std::string CHECK_ID;   // "@check"

    // Commit restarts allowed when the temporary folder's version record does not name the diff's
    // patch; one more ends the update with event 9.
    static constexpr int MAX_COMMIT_RESTARTS = 1;

    // The manager over `storagePath` (in the writable folder), made the one getInstance returns.
    static AssetsManagerEx* create(const std::function<void()>& successCallback, const std::string& storagePath);
    static AssetsManagerEx* getInstance();

    explicit AssetsManagerEx(const std::string& storagePath);
    ~AssetsManagerEx() override;

    // Advances the update by one step.
    void update();

    State getState() const { return _state; }
    const std::string& getStoragePath() const { return _storagePath; }
    Manifest* getRemoteManifest() const;
    int32_t getPatchVersion() const { return _patchVersion; }
    int32_t getPatchMinVersion() const { return _patchMinVersion; }
    const std::string& getAppVersion() const { return _appVersion; }

    int32_t getMaxConcurrentTask() const { return _maxConcurrentTask; }
    // Values below 1 become 1: with no slot the download step could never end.
    void setMaxConcurrentTask(int32_t max);

    void setVersionCompareHandle(const std::function<int(const std::string&, const std::string&)>& handle)
    {
        _versionCompareHandle = handle;
    }
    // An extra check of each downloaded file after its size and digest matched.
    void setVerifyCallback(const std::function<bool(const std::string&, ManifestAsset)>& callback)
    {
        _verifyCallback = callback;
    }
    // Start-up tells whether "repository/obb.repo.mapping" was loaded.
    void setObbMappingLoaded(bool loaded) { _obbMappingLoaded = loaded; }

    // Puts the installed patch folders in front of the search paths, newest first; with
    // `registerFiles`, also registers every file their diff lists name with FileUtils.
    void setLocalSearchPath(bool registerFiles);

    // Downloads the files that failed again.
    void downloadFailedAssets();

    // The updater script's verdicts, carried out on the next scheduler pass.
    void onLuaSuccess();
    void onLuaError();

    // Whether the update may fetch from `url`: https (the certificate is checked as for every
    // request), or plain http to this machine only (a local patch server).
    static bool isFetchAllowed(const std::string& url);

    // Observer of the installation steps: "file-verified", "commit-begin", "commit-cleaned",
    // "commit-old-removed", "commit-swapped", "commit-before-flush", "commit-flushed". Tests stop
    // the process at each to prove that every stop leaves a whole patch.
    static void setStepObserver(const std::function<void(const char* step)>& observer);

protected:
    // --- downloader callbacks ---
    virtual void onError(const network::DownloadTask& task, int errorCode, int errorCodeInternal,
                         const std::string& errorStr);
    virtual void onProgress(double total, double downloaded, const std::string& url, const std::string& customId);
    virtual void onSuccess(const std::string& srcUrl, const std::string& storagePath, const std::string& customId);

    // --- steps ---
    void setStoragePath(const std::string& storagePath);
    void initManifests();
    std::string adjustPath(const std::string& path) const;
    std::string basename(const std::string& path) const;
    void dispatchUpdateEvent(EventAssetsManagerEx::EventCode code, const std::string& assetId = "",
                             const std::string& message = "", int curleCode = 0, int curlmCode = 0);
    void downloadVersion();
    // Unless `url` may be fetched from: one log line naming it, then FAILED with event 1.
    bool refuseUnsafeUrl(const std::string& url, const char* what);
    // A patch folder that an interrupted commit renamed into place, complete and verified,
    // becomes the installed patch.
    void adoptCommittedPatch();
    // The version query URL for the current record (review mode enciphered); empty on failure.
    std::string makeVersionUrl() const;
    void parseVersion();
    // Replaces a review-mode answer by its plain text; false when it cannot be deciphered.
    bool versionSuccessForShenhe(Data& data) const;
    void onVersionDownloaded();
    void startUpdate();
    void makeResumeState(const DownloadUnits& units);
    void batchDownload();
    void queueDowload();
    void updateAssets(const DownloadUnits& assets);
    void fileSuccess(const std::string& customId, const std::string& storagePath);
    void fileError(const std::string& identifier, const std::string& errorStr, int errorCode = 0,
                   int errorCodeInternal = 0);
    void onDownloadUnitsFinished();
    void updateSucceed();
    void continueWhenLuaError();

    // The update ends in FAILED with event 9 and this log line.
    void failUpdate(const std::string& why);
    // Removes from the temporary folder every file the diff list does not name.
    void cleanTemporaryFolder();
    // part * 100 / whole, and 0 while the whole is not above 0 (never NaN or infinite).
    static float percentOf(double part, double whole);
    // Bytes of the files already verified.
    double verifiedBytes() const;
    static void reachStep(const char* step);

    std::string _eventName;
    EventDispatcher* _eventDispatcher = nullptr;
    FileUtils* _fileUtils = nullptr;
    State _state = State::IDLE;
    std::shared_ptr<network::Downloader> _downloader;
    std::string _storagePath;
    std::string _tempStoragePath;
    std::string _versionFilePath;
    std::string _versionUrl;
    Difflist* _remoteManifest = nullptr;
    bool _stepRunning = false;
    DownloadUnits _downloadUnits;
    DownloadUnits _failedUnits;
    std::vector<std::string> _queue;
    int32_t _maxConcurrentTask = 32;
    int32_t _runningTasks = 0;
    float _percent = 0;
    float _percentByFile = 0;
    int32_t _totalKnown = 0;
    int32_t _sizesKnown = 0;
    double _totalBytes = 0;
    std::unordered_map<std::string, double> _bytesByFile;
    int32_t _totalFiles = 0;
    int32_t _filesLeft = 0;
    std::function<int(const std::string&, const std::string&)> _versionCompareHandle;
    std::function<bool(const std::string&, ManifestAsset)> _verifyCallback;
    bool _inited = false;
    double _remainingBytes = 0;
    int32_t _patchVersion = 0;
    int32_t _patchMinVersion = 0;
    std::string _appVersion;
    bool _forShenhe = false;
    bool _forOBB = false;
    bool _obbMappingLoaded = false;
    int32_t _versionRetries = 3;
    std::function<void()> _successCallback;

    // The check runs on a worker and owns the unit table and the asset states until it reports.
    bool _checkRunning = false;
    int _commitRestarts = 0;
    // Frame of the last progress event sent by onProgress and by fileSuccess: one per frame each.
    unsigned int _lastProgressFrame = 0;
    unsigned int _lastFileSuccessFrame = 0;
};

} // namespace extension
} // namespace tessera
