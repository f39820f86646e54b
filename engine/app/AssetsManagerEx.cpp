// Construction, update(), events and the scripts' verdicts of the hot-update manager.

#include "app/AssetsManagerEx.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "app/Difflist.h"
#include "app/EventListenerAssetsManagerEx.h"
#include "app/VersionPlistInfo.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "network/Downloader.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"

namespace tessera {
namespace extension {

const std::string AssetsManagerEx::VERSION_ID = "@version";
// dispatchUpdateEvent compares a CHECK_MESSAGE's asset id with CHECK_ID to decide whether the step
// ends.
const std::string AssetsManagerEx::CHECK_ID = "@check";

namespace {

// The most recently created manager. The destructor clears it only if it still points at that
// manager.
AssetsManagerEx* s_instance = nullptr;

std::function<void(const char*)>& stepObserver()
{
    // A function-local static, so the observer exists on first use whatever the order of static
    // initialisation.
    static std::function<void(const char*)> observer;
    return observer;
}

const Value& entry(const ValueMap& map, const char* key)
{
    // A missing key yields a shared null Value, so callers can call asString on the result without
    // checking.
    static const Value kNull;
    auto it = map.find(key);
    return it == map.end() ? kNull : it->second;
}

// Byte totals reach the event as int32, saturated rather than wrapped.
int32_t toInt32(double value)
{
    // NaN fails every comparison, so it is handled first. Otherwise values saturate: 3e9 gives
    // 2147483647, -5e9 gives the int32 minimum, and 1234.9 truncates to 1234.
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

} // namespace

AssetsManagerEx* AssetsManagerEx::create(const std::function<void()>& successCallback, const std::string& storagePath)
{
    // Allocation failure gives null. The result is autoreleased, so a caller that keeps it must
    // retain it, as prepareUpdate does.
    auto* manager = new (std::nothrow) AssetsManagerEx(storagePath);
    if (!manager)
        return nullptr;
    manager->_successCallback = successCallback;
    manager->autorelease();
    s_instance = manager;
    return manager;
}

AssetsManagerEx* AssetsManagerEx::getInstance() { return s_instance; }

void AssetsManagerEx::setStepObserver(const std::function<void(const char*)>& observer) { stepObserver() = observer; }

void AssetsManagerEx::reachStep(const char* step)
{
    if (auto& observer = stepObserver())
        observer(step);
}

AssetsManagerEx::AssetsManagerEx(const std::string& storagePath)
{
    Director* director = Director::getInstance();
    _eventDispatcher = director->getEventDispatcher();
    _eventName = EventListenerAssetsManagerEx::eventNameOf(this);
    _fileUtils = FileUtils::getInstance();

    network::DownloaderHints hints;
    // The downloader takes the task limit once, here; a later setMaxConcurrentTask only changes
    // the stored field.
    hints.countOfMaxProcessingTasks = static_cast<uint32_t>(_maxConcurrentTask);
    hints.timeoutInSeconds = 30;
    hints.tempFileNameSuffix = ".tmp";
    _downloader = std::make_shared<network::Downloader>(hints);
    _downloader->onTaskError = [this](const network::DownloadTask& task, int errorCode, int errorCodeInternal,
                                      const std::string& errorStr) {
        onError(task, errorCode, errorCodeInternal, errorStr);
    };
    _downloader->onTaskProgress = [this](const network::DownloadTask& task, int64_t, int64_t totalBytesReceived,
                                         int64_t totalBytesExpected) {
        // The downloader gives received before expected, and onProgress takes them the other way
        // round: expected first.
        onProgress(static_cast<double>(totalBytesExpected), static_cast<double>(totalBytesReceived), task.requestURL,
                   task.identifier);
    };
    _downloader->onFileTaskSuccess = [this](const network::DownloadTask& task) {
        onSuccess(task.requestURL, task.storagePath, task.identifier);
    };

    // Without a folder of its own the manager would write beside the working folder: it stays
    // uninitialised and answers update() with event 0.
    if (storagePath.empty())
    {
        log("AssetsManagerEx : no storage path, the manager stays uninitialised");
        // Returning before initManifests leaves _inited unset, so update() reports
        // NOT_INITIALIZED.
        return;
    }
    setStoragePath(storagePath);
    _versionFilePath = _tempStoragePath + "version.diff";

    const ValueMap bundleList = _fileUtils->getValueMapFromFile("res/version.plist");
    const std::string bundleAppVersion = entry(bundleList, "app_version").asString();
    const std::string bundlePatch = entry(bundleList, "patch").asString();
    // A missing or non-numeric patch entry gives 0.
    _patchMinVersion = std::atoi(bundlePatch.c_str());

    const VersionPlistInfo installed = getLocalVersion();
    // Any difference in the application version, not only a newer one, wipes the downloaded
    // patches.
    if (getIntValueByAppVersion(installed.version.c_str()) != getIntValueByAppVersion(bundleAppVersion.c_str()))
    {
        // A new application: its patches start again from the bundle. The folders go first and
        // the settings are flushed last, so a stop in between repeats this at the next start.
        _fileUtils->removeDirectory(_storagePath);
        _fileUtils->removeDirectory(_tempStoragePath);
        UserDefault* settings = UserDefault::getInstance();
        const std::string appKey = keyWithHash(kAppVersionKeyName);
        settings->setStringForKey(appKey.c_str(), bundleAppVersion);
        const std::string patchKey = keyWithHash(kPatchKeyName);
        settings->setStringForKey(patchKey.c_str(), bundlePatch);
        settings->flush();
        _fileUtils->createDirectory(_storagePath);
        _fileUtils->createDirectory(_tempStoragePath);
    }

    adoptCommittedPatch();
    setLocalSearchPath(false);

    // Read again after the reset and adoptCommittedPatch, so these values can differ from
    // installed above.
    const VersionPlistInfo info = getLocalVersion();
    _versionUrl = info.versionUrl;
    _appVersion = info.version;
    _patchVersion = info.patch;
    _forShenhe = info.forShenhe;
    _forOBB = info.forOBB;

    initManifests();
}

AssetsManagerEx::~AssetsManagerEx()
{
    // The downloader is a shared pointer and may outlive the manager, so the callbacks capturing
    // this are cleared.
    _downloader->onTaskError = nullptr;
    _downloader->onTaskProgress = nullptr;
    _downloader->onFileTaskSuccess = nullptr;
    if (_remoteManifest)
        _remoteManifest->release();
    if (s_instance == this)
        s_instance = nullptr;
}

Manifest* AssetsManagerEx::getRemoteManifest() const { return _remoteManifest; }

// Zero or negative values become 1.
void AssetsManagerEx::setMaxConcurrentTask(int32_t max) { _maxConcurrentTask = max < 1 ? 1 : max; }

std::string AssetsManagerEx::adjustPath(const std::string& path) const
{
    // "a/b" becomes "a/b/"; an empty path stays empty.
    if (!path.empty() && path.back() != '/')
        return path + "/";
    return path;
}

std::string AssetsManagerEx::basename(const std::string& path) const
{
    // "a/b/c.zip" gives "a/b"; either slash counts as a separator, and a path with no slash is
    // returned whole.
    const size_t found = path.find_last_of("/\\");
    return found == std::string::npos ? path : path.substr(0, found);
}

void AssetsManagerEx::setStoragePath(const std::string& storagePath)
{
    _storagePath = adjustPath(storagePath);
    _fileUtils->createDirectory(_storagePath);
    // The temporary folder is made inside the storage folder: "x/patch/" gives "x/patch/_temp/".
    _tempStoragePath = adjustPath(_storagePath + "_temp");
    _fileUtils->createDirectory(_tempStoragePath);
}

void AssetsManagerEx::initManifests()
{
    // _inited ends up true only when a manifest exists; a manifest that already exists is kept.
    _inited = true;
    if (!_remoteManifest)
    {
        _remoteManifest = Difflist::create();
        if (_remoteManifest)
            _remoteManifest->retain();
        else
            _inited = false;
    }
}

void AssetsManagerEx::update()
{
    // A step still running is left alone. dispatchUpdateEvent clears the flag when a step-ending
    // event goes out.
    if (_stepRunning)
    {
        log("AssetsManagerEx::update, updateEntry isn't NONE");
        return;
    }
    if (!_inited)
    {
        log("AssetsManagerEx : Manifests uninited.\n");
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::NOT_INITIALIZED);
        return;
    }

    // Set before the switch; branches that start nothing clear it again.
    _stepRunning = true;
    switch (_state)
    {
    case State::IDLE:
        _state = State::QUERY_PENDING;
        downloadVersion();
        break;
    case State::QUERY_PENDING:
        downloadVersion();
        break;
    case State::QUERYING:
        break;
    case State::VERSION_READY:
        parseVersion();
        break;
    case State::NEEDS_UPDATE:
    case State::FAILED:
        // If the manifest is not loaded, the update starts over from the version query.
        if (_remoteManifest->isLoaded())
        {
            if (_state == State::NEEDS_UPDATE)
                startUpdate();
            else
            {
                // Failed files are retried by downloadFailedAssets; answering here keeps the
                // caller from waiting on a step that will never come.
                dispatchUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_FAILED);
            }
        }
        else
        {
            _state = State::QUERY_PENDING;
            downloadVersion();
        }
        break;
    case State::CHECKING:
        if (_checkRunning)
        {
            log("AssetsManagerEx::update, updateEntry isn't NONE");
            _stepRunning = false;
            break;
        }
        _state = State::DOWNLOADING;
        batchDownload();
        break;
    // UP_TO_DATE, DOWNLOADING and any other unlisted state only clear the running flag.
    default:
        _stepRunning = false;
        break;
    }
}

void AssetsManagerEx::dispatchUpdateEvent(EventAssetsManagerEx::EventCode code, const std::string& assetId,
                                          const std::string& message, int curleCode, int curlmCode)
{
    using Code = EventAssetsManagerEx::EventCode;
    // Events carry the total byte count, except the CHECK_ID check message, which carries the
    // bytes still remaining.
    double bytes = _totalBytes;
    switch (code)
    {
    case Code::NOT_INITIALIZED:
    case Code::VERSION_DOWNLOAD_FAILED:
    case Code::ALREADY_UP_TO_DATE:
    case Code::FILE_ERROR:
    case Code::FINISHED:
    case Code::UPDATE_FAILED:
    case Code::UNZIP_ERROR:
        _stepRunning = false;
        break;
    case Code::CHECK_MESSAGE:
        if (assetId == CHECK_ID)
        {
            _stepRunning = false;
            bytes = _remainingBytes;
        }
        break;
    default:
        break;
    }

    EventAssetsManagerEx event(_eventName, this, code, _percent, _percentByFile, assetId, message, curleCode,
                               curlmCode);
    // Byte counts past int32 saturate; for example, 5e9 bytes is reported as 2147483647.
    event.setExtraInfo(toInt32(bytes), _totalFiles);
    // Without a dispatcher the event is built but goes nowhere.
    if (_eventDispatcher)
        _eventDispatcher->dispatchEvent(&event);
}

void AssetsManagerEx::onLuaSuccess()
{
    // Held until the queued function has run: a manager released meanwhile must not be reached.
    retain();
    Director::getInstance()->getScheduler()->performFunctionInMainThread([this] {
        // Without a callback (a manager made by a script) the update simply counts as done.
        if (_successCallback)
            _successCallback();
        // The state is written after the callback; that callback may drop other holders of the
        // manager, but the retain taken above keeps it alive until release.
        _state = State::UP_TO_DATE;
        release();
    });
}

void AssetsManagerEx::onLuaError()
{
    retain();
    Director::getInstance()->getScheduler()->performFunctionInMainThread([this] {
        continueWhenLuaError();
        release();
    });
}

void AssetsManagerEx::continueWhenLuaError()
{
    // While a step runs, the check is queued again, so it repeats on each main-thread pass until
    // the step ends.
    if (_stepRunning)
    {
        onLuaError();
        return;
    }
    switch (_state)
    {
    // Retries the failed files, lets update() answer or query again, and queues another check.
    case State::FAILED:
        downloadFailedAssets();
        update();
        onLuaError();
        break;
    // The success path: the queued function runs the success callback and sets UP_TO_DATE.
    case State::UP_TO_DATE:
        onLuaSuccess();
        break;
    default:
        // Advances the state machine one step, then queues the next check. Checks continue until
        // the state reaches UP_TO_DATE.
        update();
        onLuaError();
        break;
    }
}

void AssetsManagerEx::failUpdate(const std::string& why)
{
    log("AssetsManagerEx : update failed: %s", why.c_str());
    // The state is set before dispatch so listeners see FAILED; the dispatch also ends the step.
    _state = State::FAILED;
    dispatchUpdateEvent(EventAssetsManagerEx::EventCode::UPDATE_FAILED);
}

float AssetsManagerEx::percentOf(double part, double whole)
{
    // !(whole > 0) rejects zero, negative and NaN totals. For example, 50 of 200 gives 25, and an
    // infinite ratio gives 0.
    if (!(whole > 0))
        return 0;
    const double percent = part * 100 / whole;
    return std::isfinite(percent) ? static_cast<float>(percent) : 0;
}

double AssetsManagerEx::verifiedBytes() const
{
    double sum = 0;
    // Counts only files the manifest marks SUCCESSED. For example, {a: 100 done, b: 300 pending}
    // sums to 100.
    for (const auto& entry : _bytesByFile)
        if (_remoteManifest->getAssetDownloadState(entry.first) == Manifest::SUCCESSED)
            sum += entry.second;
    return sum;
}

} // namespace extension
} // namespace tessera
