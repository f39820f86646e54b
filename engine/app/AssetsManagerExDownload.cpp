// Check, download, verification and commit of the hot-update manager.

#include "app/AssetsManagerEx.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_set>

#include "app/Difflist.h"
#include "app/VersionPlistInfo.h"
#include "core/AsyncTaskPool.h"
#include "core/Director.h"
#include "core/Log.h"
#include "network/Downloader.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"

namespace tessera {
namespace extension {

namespace {

std::string withoutTrailingSlash(const std::string& path)
{
    return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

std::string format(const char* pattern, long long value)
{
    char text[96];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

} // namespace

// --- check -------------------------------------------------------------------------------

void AssetsManagerEx::startUpdate()
{
    // Only a manager in NEEDS_UPDATE starts a check. A second call while CHECKING or DOWNLOADING
    // returns at once, so two workers never fill the same unit table.
    if (_state != State::NEEDS_UPDATE)
        return;
    _state = State::CHECKING;

    // Every counter from an earlier round is reset here, including when updateSucceed restarts the
    // check, so totals and percentages start from zero.
    _failedUnits.clear();
    _downloadUnits.clear();
    _bytesByFile.clear();
    _totalFiles = 0;
    _filesLeft = 0;
    _totalBytes = 0;
    _sizesKnown = 0;
    _percent = 0;
    _percentByFile = 0;
    _totalKnown = 0;

    // Without a loaded diff list the update ends in FAILED with event 9, before any worker starts.
    if (!_remoteManifest || !_remoteManifest->isLoaded())
    {
        failUpdate("no diff list is loaded");
        return;
    }

    // The count is every asset in the diff list, not only the ones that still need fetching.
    dispatchUpdateEvent(
        EventAssetsManagerEx::EventCode::CHECK_MESSAGE, "",
        format("%llu files need be check.", static_cast<long long>(_remoteManifest->getAssets().size())));

    // The worker owns the unit table and the asset states until the callback runs on the main
    // thread; the manager is held so that the callback never reaches a released one.
    _checkRunning = true;
    // This retain pairs with the release at the end of the main-thread callback. The task passed
    // last runs on the worker and fills _downloadUnits through genResumeAssetsList; the callback
    // runs after it.
    retain();
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_OTHER,
        [this](void*) {
            // The flag drops before makeResumeState reads the table, because the worker has
            // finished with it by the time this callback runs.
            _checkRunning = false;
            makeResumeState(_downloadUnits);
            // With nothing left to fetch, the files already verified go straight to the commit.
            // Otherwise only a message is sent; this callback does not start the download.
            if (!_downloadUnits.empty())
                dispatchUpdateEvent(EventAssetsManagerEx::EventCode::CHECK_MESSAGE, CHECK_ID,
                                    format("%lld files need be download.", _filesLeft));
            else
                updateSucceed();
            release();
        },
        nullptr, [this] { _remoteManifest->genResumeAssetsList(&_downloadUnits); });
}

// Counts the SUCCESSED assets as done and `units` as still to fetch. Example: 3 verified files of
// 100 bytes and 2 units of 50 bytes give _totalFiles 5, _filesLeft 2, _percent 300*100/400 = 75
// and _percentByFile 3*100/5 = 60.
void AssetsManagerEx::makeResumeState(const DownloadUnits& units)
{
    _remainingBytes = 0;
    _totalBytes = 0;
    _sizesKnown = 0;
    _percent = 0;
    _percentByFile = 0;
    _bytesByFile.clear();

    for (const auto& entry : _remoteManifest->getAssets())
    {
        const ManifestAsset& asset = entry.second;
        // Only verified files enter the byte total. Their entries in _bytesByFile are keyed by
        // asset path.
        if (asset.downloadState == Manifest::SUCCESSED)
        {
            ++_sizesKnown;
            _totalBytes += asset.size;
            _bytesByFile[asset.path] = asset.size;
        }
    }
    for (const auto& unit : units)
        _remainingBytes += unit.second.size;

    _totalFiles = _sizesKnown + static_cast<int32_t>(units.size());
    _filesLeft = static_cast<int32_t>(units.size());
    _percent = percentOf(_totalBytes, _totalBytes + _remainingBytes);
    _percentByFile = percentOf(_sizesKnown, _totalFiles);
}

// --- download ----------------------------------------------------------------------------

void AssetsManagerEx::batchDownload()
{
    // Adds each unit's size onto the verified bytes counted by makeResumeState. A unit of size 0
    // stays unknown until its first progress report, and _totalKnown stays 0, holding back byte
    // progress events, until every file has a size.
    _queue.clear();
    for (const auto& entry : _downloadUnits)
    {
        const DownloadUnit& unit = entry.second;
        if (unit.size > 0)
        {
            _totalBytes += unit.size;
            ++_sizesKnown;
        }
        // queueDowload takes identifiers from the back, so the last unit pushed starts first.
        _queue.push_back(unit.identifier);
    }
    if (_sizesKnown == _totalFiles)
        _totalKnown = 1;
    queueDowload();
}

void AssetsManagerEx::queueDowload()
{
    // fileSuccess and fileError both call back here after each file, so this is where a round
    // ends: once no file is left, whether each one succeeded or failed.
    if (_filesLeft <= 0)
    {
        onDownloadUnitsFinished();
        return;
    }
    // At most _maxConcurrentTask downloads run at once. Each finished file frees one slot, and the
    // next call refills it.
    while (_runningTasks < _maxConcurrentTask && !_queue.empty())
    {
        const std::string identifier = _queue.back();
        _queue.pop_back();
        ++_runningTasks;
        // A copy: a callback that arrives at once may change the table.
        const DownloadUnit unit = _downloadUnits[identifier];
        // The parent folder of the target file is made before the task writes there.
        _fileUtils->createDirectory(basename(unit.storagePath));
        _remoteManifest->setAssetDownloadState(identifier, Manifest::DOWNLOADING);
        // The unit's identifier becomes the task's custom id, which every downloader callback uses
        // to find the file again.
        _downloader->createDownloadFileTask(unit.requestURL, unit.storagePath, unit.identifier);
    }
}

void AssetsManagerEx::onProgress(double total, double downloaded, const std::string&, const std::string& customId)
{
    // Progress on the version file counts that one file's bytes and is sent on every report, with
    // no frame limit.
    if (customId == VERSION_ID)
    {
        _percent = percentOf(downloaded, total);
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::PROGRESS, customId);
        return;
    }

    // Later reports only update the file's byte count. The first report also marks the file
    // DOWNLOADING and may complete the size totals.
    auto known = _bytesByFile.find(customId);
    if (known != _bytesByFile.end())
        known->second = downloaded;
    else
    {
        _remoteManifest->setAssetDownloadState(customId, Manifest::DOWNLOADING);
        _bytesByFile[customId] = downloaded;
        auto unit = _downloadUnits.find(customId);
        if (unit != _downloadUnits.end() && unit->second.size == 0)
        {
            // The server gave no size: the first report's expected total stands in for it.
            if (total > 0)
                _totalBytes += total;
            ++_sizesKnown;
            if (_sizesKnown == _totalFiles)
                _totalKnown = 1;
        }
    }

    // At most one byte progress event is sent per frame, and none until every file's size is
    // known.
    const unsigned int frame = Director::getInstance()->getTotalFrames();
    if (frame == _lastProgressFrame || !_totalKnown)
        return;
    _lastProgressFrame = frame;

    const double done = verifiedBytes();
    // The frame is recorded before this state check, so a report that arrives outside DOWNLOADING
    // still uses up the frame.
    if (_state != State::DOWNLOADING)
        return;
    const float percent = percentOf(done, _totalBytes);
    // An event goes out only when the whole percent changes. For example, 41.2 to 41.9 sends
    // nothing, while 41.9 to 42.0 sends one.
    if (static_cast<int>(percent) == static_cast<int>(_percent))
        return;
    _percent = percent;
    dispatchUpdateEvent(EventAssetsManagerEx::EventCode::PROGRESS, customId);
}

void AssetsManagerEx::onSuccess(const std::string&, const std::string& storagePath, const std::string& customId)
{
    if (customId == VERSION_ID)
    {
        onVersionDownloaded();
        return;
    }

    const auto& assets = _remoteManifest->getAssets();
    auto found = assets.find(customId);
    // An id that the diff list does not name is counted as done without any check.
    if (found == assets.end())
    {
        fileSuccess(customId, storagePath);
        return;
    }

    // The digest is read on a worker; the task works on its own copies only.
    const ManifestAsset asset = found->second;
    // `ok` is shared between the two tasks: the worker sets it from the size and digest match, and
    // the main-thread callback reads it. The asset is copied so the worker never reads the
    // manifest the main thread changes.
    auto ok = std::make_shared<bool>(true);
    retain();
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_IO,
        [this, ok, asset, storagePath, customId](void*) {
            // The verify callback runs only when size and digest already matched. A false from
            // either check turns the file into a fileError.
            if (*ok && _verifyCallback)
                *ok = _verifyCallback(storagePath, asset);
            if (*ok)
            {
                reachStep("file-verified");
                fileSuccess(customId, storagePath);
            }
            else
                fileError(customId, "Asset file verification failed after downloaded", 0, 0);
            release();
        },
        nullptr, [ok, asset, storagePath] { *ok = fileMatches(storagePath, asset.size, asset.md5); });
}

void AssetsManagerEx::fileSuccess(const std::string& customId, const std::string&)
{
    // A file that failed earlier and now succeeds leaves the failed list.
    _remoteManifest->setAssetDownloadState(customId, Manifest::SUCCESSED);
    _failedUnits.erase(customId);

    auto unit = _downloadUnits.find(customId);
    if (unit != _downloadUnits.end())
    {
        // _filesLeft never drops below 0, even for a second report on the same file.
        if (_filesLeft > 0)
            --_filesLeft;
        // Only successes count here. Example: 10 files with 3 left and 1 failed gives (10 - 3 - 1)
        // * 100 / 10 = 60.
        _percentByFile = percentOf(_totalFiles - _filesLeft - static_cast<int32_t>(_failedUnits.size()), _totalFiles);
        const unsigned int frame = Director::getInstance()->getTotalFrames();
        // One progress event is sent per frame, except that the last file always sends one, so the
        // bar reaches its end.
        if (frame != _lastFileSuccessFrame || _filesLeft < 1)
        {
            _lastFileSuccessFrame = frame;
            _percent = percentOf(verifiedBytes(), _totalBytes);
            dispatchUpdateEvent(EventAssetsManagerEx::EventCode::PROGRESS);
        }
    }
    // FILE_UPDATED is sent for every success, without a frame limit, and also for ids the diff
    // list does not name.
    dispatchUpdateEvent(EventAssetsManagerEx::EventCode::FILE_UPDATED, customId);

    // Freeing the slot before queueDowload lets the next queued file start in this same call.
    _runningTasks = std::max(0, _runningTasks - 1);
    queueDowload();
}

void AssetsManagerEx::fileError(const std::string& identifier, const std::string& errorStr, int errorCode,
                                int errorCodeInternal)
{
    // A failed file still counts as finished, so the round can end. It is kept in _failedUnits for
    // downloadFailedAssets.
    auto unit = _downloadUnits.find(identifier);
    if (unit != _downloadUnits.end())
    {
        if (_filesLeft > 0)
            --_filesLeft;
        _failedUnits.emplace(identifier, unit->second);
    }
    dispatchUpdateEvent(EventAssetsManagerEx::EventCode::FILE_ERROR, identifier, errorStr, errorCode,
                        errorCodeInternal);
    // UNSTARTED means the commit's check of every asset fails until this file is fetched again.
    _remoteManifest->setAssetDownloadState(identifier, Manifest::UNSTARTED);

    _runningTasks = std::max(0, _runningTasks - 1);
    queueDowload();
}

void AssetsManagerEx::onDownloadUnitsFinished()
{
    // Any failed file ends the round in FAILED with UPDATE_FAILED, whatever the state was. A round
    // with no failures commits only from DOWNLOADING; in any other state nothing happens.
    if (!_failedUnits.empty())
    {
        _state = State::FAILED;
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_FAILED);
    }
    else if (_state == State::DOWNLOADING)
        updateSucceed();
}

// --- retry -------------------------------------------------------------------------------

void AssetsManagerEx::downloadFailedAssets()
{
    log("AssetsManagerEx : Start update %lu failed assets.\n", static_cast<unsigned long>(_failedUnits.size()));
    // Only a failed update has failed files to fetch; elsewhere the list is still being filled
    // (emptying it then would let the commit go ahead without those files).
    if (_state != State::FAILED)
    {
        log("AssetsManagerEx : no failed update to retry");
        return;
    }
    // The swap empties _failedUnits before the new round, which fills it again through fileError.
    DownloadUnits failed;
    failed.swap(_failedUnits);
    updateAssets(failed);
}

void AssetsManagerEx::updateAssets(const DownloadUnits& assets)
{
    // Before initialisation only the NOT_INITIALIZED event is sent, and the state stays unchanged.
    if (!_inited)
    {
        log("AssetsManagerEx : Manifests uninited.\n");
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::NOT_INITIALIZED);
        return;
    }
    // Retries start only from FAILED with a loaded diff list; any other case returns without an
    // event.
    if (_state != State::FAILED || !_remoteManifest->isLoaded())
        return;

    _state = State::DOWNLOADING;
    _downloadUnits.clear();
    _bytesByFile.clear();
    _totalKnown = 0;
    makeResumeState(assets);
    // An empty retry list finishes at once: no failed units in DOWNLOADING leads straight to
    // updateSucceed.
    if (assets.empty())
    {
        onDownloadUnitsFinished();
        return;
    }
    _downloadUnits = assets;
    batchDownload();
}

// --- commit ------------------------------------------------------------------------------

void AssetsManagerEx::cleanTemporaryFolder()
{
    // Entries outside the temporary folder, and the folder's own entry, are skipped. Folders are
    // recognised by a trailing '/'.
    std::vector<std::string> entries;
    _fileUtils->listFilesRecursively(_tempStoragePath, &entries);

    const auto& assets = _remoteManifest->getAssets();
    // Kept are version.diff and every file the diff list names, by the path relative to the
    // temporary folder.
    auto keep = [&](const std::string& relative) { return relative == "version.diff" || assets.count(relative); };
    std::vector<std::string> keptFiles;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    for (const std::string& entry : entries)
    {
        if (entry.compare(0, _tempStoragePath.size(), _tempStoragePath) != 0 || entry.size() == _tempStoragePath.size())
            continue;
        const std::string relative = entry.substr(_tempStoragePath.size());
        if (relative.back() == '/')
            folders.push_back(relative);
        else if (keep(relative))
            keptFiles.push_back(relative);
        else
            files.push_back(relative);
    }

    // Whole folders without a kept file go at once, outermost first; then the loose files.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    // Sorting by length puts each folder before its subfolders, because a parent path is a shorter
    // prefix of them. Once a parent is removed, everything under it is skipped.
    std::vector<std::string> removed;
    // A prefix test. Folder paths end in '/', so "ab/x" is not under "a/".
    auto under = [](const std::string& path, const std::string& folder) {
        return path.compare(0, folder.size(), folder) == 0;
    };
    for (const std::string& folder : folders)
    {
        if (std::any_of(removed.begin(), removed.end(), [&](const std::string& r) { return under(folder, r); }))
            continue;
        // A folder that holds any kept file stays, and its other files are removed one by one
        // below.
        if (std::any_of(keptFiles.begin(), keptFiles.end(), [&](const std::string& f) { return under(f, folder); }))
            continue;
        _fileUtils->removeDirectory(_tempStoragePath + folder);
        removed.push_back(folder);
    }
    for (const std::string& file : files)
    {
        if (std::any_of(removed.begin(), removed.end(), [&](const std::string& r) { return under(file, r); }))
            continue;
        _fileUtils->removeFile(_tempStoragePath + file);
    }
}

void AssetsManagerEx::updateSucceed()
{
    // The checks run in this order: list loaded, patch number above the installed one, temporary
    // folder present, every asset SUCCESSED. Any failing check ends in FAILED with event 9 and
    // changes no file.
    reachStep("commit-begin");
    if (!_remoteManifest->isLoaded())
    {
        failUpdate("no diff list is loaded");
        return;
    }
    const std::string patch = _remoteManifest->getPatch();
    // Example: with patch 12 installed, a diff list for patch 12 fails here.
    if (_remoteManifest->getPatchNumber() <= _patchVersion)
    {
        failUpdate("patch " + patch + " is not above the installed patch " + std::to_string(_patchVersion));
        return;
    }
    if (!_fileUtils->isDirectoryExist(_tempStoragePath))
    {
        failUpdate("the temporary folder " + _tempStoragePath + " is missing");
        return;
    }
    for (const auto& entry : _remoteManifest->getAssets())
    {
        if (entry.second.downloadState != Manifest::SUCCESSED)
        {
            failUpdate("the file " + entry.first + " is not verified");
            return;
        }
    }

    // Cleaning comes before the record is read, so only the verified files reach the rename.
    cleanTemporaryFolder();
    reachStep("commit-cleaned");

    // Each missing key reads as an empty string.
    const ValueMap record = _fileUtils->getValueMapFromFile(_tempStoragePath + "res/version.plist");
    auto read = [&](const char* key) {
        auto it = record.find(key);
        return it == record.end() ? std::string() : it->second.asString();
    };
    const std::string appVersion = read("app_version");
    const std::string recordPatch = read("patch");
    // A mismatch purges the file cache and checks the files again. With MAX_COMMIT_RESTARTS 1, the
    // first mismatch restarts (counter 1) and the second fails (2 > 1).
    if (recordPatch != patch || appVersion.empty())
    {
        _fileUtils->purgeCachedEntries();
        // A verified copy that names another patch stays wrong however often it is checked.
        if (++_commitRestarts > MAX_COMMIT_RESTARTS)
        {
            failUpdate("res/version.plist of the patch names patch \"" + recordPatch + "\" and app version \"" +
                       appVersion + "\", the diff patch " + patch);
            return;
        }
        // Going back to NEEDS_UPDATE lets startUpdate pass its guard; startUpdate resets the
        // counters and runs the worker check again.
        _state = State::NEEDS_UPDATE;
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::NEW_VERSION);
        startUpdate();
        return;
    }

    // The new folder comes in by one rename. A folder already under its number is a leftover of
    // an attempt that never became current (the number is above the installed one).
    const std::string target = _storagePath + patch + "/";
    if (_fileUtils->isDirectoryExist(target))
        _fileUtils->removeDirectory(target);
    reachStep("commit-old-removed");
    // The rename counts only if the temporary folder is gone afterwards. The cache is purged
    // first, so a stale cached answer cannot hide a failed move.
    const bool renamed = _fileUtils->renameFile(withoutTrailingSlash(_tempStoragePath), withoutTrailingSlash(target));
    _fileUtils->purgeCachedEntries();
    if (!renamed || _fileUtils->isDirectoryExist(_tempStoragePath))
    {
        // Moving file by file could be stopped half way; the temporary folder stays whole instead.
        failUpdate("the temporary folder could not become " + target);
        return;
    }
    reachStep("commit-swapped");

    // The flushed patch number is what makes the new folder current.
    UserDefault* settings = UserDefault::getInstance();
    // Both values are written before the one flush, so neither is durable alone. A stop before the
    // flush keeps the old record, and adoptCommittedPatch can take the renamed folder at the next
    // start.
    const std::string appKey = keyWithHash(kAppVersionKeyName);
    settings->setStringForKey(appKey.c_str(), appVersion);
    const std::string patchKey = keyWithHash(kPatchKeyName);
    settings->setStringForKey(patchKey.c_str(), patch);
    reachStep("commit-before-flush");
    settings->flush();
    reachStep("commit-flushed");

    // The in-memory version comes from the record just flushed, so it matches what the next start
    // reads.
    const VersionPlistInfo info = getLocalVersion();
    _versionUrl = info.versionUrl;
    _appVersion = info.version;
    _patchVersion = info.patch;

    _state = State::UP_TO_DATE;
    dispatchUpdateEvent(EventAssetsManagerEx::EventCode::FINISHED);
}

} // namespace extension
} // namespace tessera
