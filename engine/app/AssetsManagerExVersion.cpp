// The version query of the hot-update manager and the handling of the version file.

#include "app/AssetsManagerEx.h"

#include <strings.h>

#include <cstdio>
#include <ctime>

#include "app/Difflist.h"
#include "app/ReviewCipher.h"
#include "app/VersionPlistInfo.h"
#include "core/Data.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "network/Downloader.h"
#include "network/Uri.h"
#include "platform/FileUtils.h"

namespace tessera {
namespace extension {

namespace {

bool isLoopbackHost(const std::string& host)
{
    if (strcasecmp(host.c_str(), "localhost") == 0 || host == "::1")
        return true;
    // 127.0.0.0/8, written as four decimal parts.
    unsigned parts[4];
    char tail = 0;
    return std::sscanf(host.c_str(), "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) == 4 &&
           parts[0] == 127 && parts[1] < 256 && parts[2] < 256 && parts[3] < 256;
}

// Checks whether a file exists with the file utility's popup notification turned off, then
// restores the earlier setting, so a missing marker file raises no notice.
bool existsQuietly(FileUtils* fileUtils, const char* name)
{
    const bool notify = fileUtils->isPopupNotify();
    fileUtils->setPopupNotify(false);
    const bool exists = fileUtils->isFileExist(name);
    fileUtils->setPopupNotify(notify);
    return exists;
}

} // namespace

// Only https URLs with a host pass, plus plain http to a loopback host. Any other scheme, an
// unparsable URL or a URL without a host is refused.
bool AssetsManagerEx::isFetchAllowed(const std::string& url)
{
    const network::Uri uri = network::Uri::parse(url);
    if (!uri.isValid() || uri.getHostName().empty())
        return false;
    if (uri.getScheme() == "https")
        return true;
    return uri.getScheme() == "http" && isLoopbackHost(uri.getHostName());
}

// Returns true when the URL is refused, and the caller must then stop. By that point the state is
// FAILED and a VERSION_DOWNLOAD_FAILED event under VERSION_ID has been sent, whichever URL was
// checked.
bool AssetsManagerEx::refuseUnsafeUrl(const std::string& url, const char* what)
{
    if (isFetchAllowed(url))
        return false;
    log("AssetsManagerEx : refused the %s %s: updates come over https (plain http only from this machine)", what,
        url.c_str());
    _state = State::FAILED;
    dispatchUpdateEvent(EventAssetsManagerEx::EventCode::VERSION_DOWNLOAD_FAILED, VERSION_ID,
                        std::string("the ") + what + " is not an https URL");
    return true;
}

// Builds the query from the app and patch versions, the channel and tag, and the current time with
// two decimals, then appends the mode flags. Returns empty when review-mode enciphering fails.
std::string AssetsManagerEx::makeVersionUrl() const
{
    const std::pair<std::string, std::string> channelAndTag = getChannelAndTag();
    char time[64];
    std::snprintf(time, sizeof(time), "%.2f", static_cast<double>(static_cast<float>(std::time(nullptr))));

    std::string query = "?arch=x64&plat=ios&app=" + _appVersion + "&min_patch=" + std::to_string(_patchMinVersion) +
                        "&patch=" + std::to_string(_patchVersion) + "&channel=" + channelAndTag.first +
                        "&tag=" + channelAndTag.second + "&t=" + time;
    if (_versionUrl.find('?') != std::string::npos)
        query[0] = '&';
    std::string url = _versionUrl + query;

    if (_forShenhe)
    {
        log("shenhe mode");
        url += "&shenhe=true";
    }
    if (_forOBB)
    {
        log("obb mode");
        if (!_obbMappingLoaded)
        {
            log("need download obb");
            url += "&obb=true";
        }
    }
    if (existsQuietly(_fileUtils, "fake") || existsQuietly(_fileUtils, ".fake"))
    {
        log("fake mode");
        url += "&fake=true";
    }

    // Everything after the first '?' is replaced by one enciphered, URL-encoded parameter "q". A
    // '?' always exists here, either in the version URL or at the start of the appended query.
    if (_forShenhe)
    {
        const size_t mark = url.find('?');
        const std::string encoded = encipherReviewText(url.substr(mark + 1));
        if (encoded.empty())
            return std::string();
        url = url.substr(0, mark + 1) + "q=" + UrlEncode(encoded);
    }
    return url;
}

void AssetsManagerEx::downloadVersion()
{
    // Starts only from IDLE or QUERY_PENDING, so a query already in flight is not started twice.
    // onError sets IDLE before calling back in for a retry.
    if (_state != State::IDLE && _state != State::QUERY_PENDING)
        return;
    // The answer decides which code the game runs: only a checked server may give it.
    if (refuseUnsafeUrl(_versionUrl, "version URL"))
        return;

    const std::string url = makeVersionUrl();
    if (url.empty())
    {
        _state = State::FAILED;
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::VERSION_DOWNLOAD_FAILED, VERSION_ID,
                            "the review-mode query could not be enciphered");
        return;
    }
    log("version url %s", url.c_str());

    // The folder goes when the application changes or an update is already current; the
    // downloader creates none.
    _fileUtils->createDirectory(_tempStoragePath);
    _state = State::QUERYING;
    _downloader->createDownloadFileTask(url, _versionFilePath, VERSION_ID);
}

// Deciphers the review-mode answer in place by replacing the data's bytes with the plain text.
// Null data is deciphered as an empty text, and on false the data is left unchanged.
bool AssetsManagerEx::versionSuccessForShenhe(Data& data) const
{
    std::string plain;
    const std::string text = data.isNull() ? std::string()
                                           : std::string(reinterpret_cast<const char*>(data.getBytes()),
                                                         static_cast<size_t>(data.getSize()));
    if (!decipherReviewText(text, &plain))
        return false;
    data.copy(reinterpret_cast<const unsigned char*>(plain.data()), static_cast<ssize_t>(plain.size()));
    return true;
}

void AssetsManagerEx::onVersionDownloaded()
{
    // Set first because parseVersion returns at once in any other state.
    _state = State::VERSION_READY;
    if (!_forShenhe)
    {
        parseVersion();
        return;
    }
    Data data = _fileUtils->getDataFromFile(_versionFilePath);
    if (!versionSuccessForShenhe(data))
    {
        _state = State::FAILED;
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::VERSION_DOWNLOAD_FAILED, VERSION_ID,
                            "the review-mode answer could not be deciphered");
        return;
    }
    // The plain text overwrites the downloaded file, since parseVersion reads the version from the
    // path.
    if (!data.isNull())
        _fileUtils->writeDataToFile(data, _versionFilePath);
    parseVersion();
}

void AssetsManagerEx::parseVersion()
{
    if (_state != State::VERSION_READY)
        return;

    // Checks run in order: a parsable file, then an empty or closed update, then the patch number,
    // and only then the package URL. So a refused URL is reported only for a real newer patch.
    _remoteManifest->parse(_versionFilePath);
    if (!_remoteManifest->isVersionLoaded())
    {
        log("AssetsManagerEx : Fail to parse version file, step skipped\n");
        _state = State::FAILED;
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::VERSION_DOWNLOAD_FAILED, VERSION_ID,
                            "the version file is not a valid diff list");
        return;
    }

    if (_remoteManifest->getAssets().empty() || _remoteManifest->isUpdateClose())
    {
        // This removal is why downloadVersion must create the folder again before each query.
        _fileUtils->removeDirectory(_tempStoragePath);
        _state = State::UP_TO_DATE;
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::ALREADY_UP_TO_DATE);
        return;
    }

    // Installing a patch that is not newer would replace the folder in use, or go backwards.
    // The patch already installed is nothing to do; an older one is refused.
    if (_remoteManifest->getPatchNumber() == _patchVersion)
    {
        log("AssetsManagerEx : patch %d is already installed", _patchVersion);
        _remoteManifest->clear();
        _fileUtils->removeDirectory(_tempStoragePath);
        _state = State::UP_TO_DATE;
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::ALREADY_UP_TO_DATE);
        return;
    }
    if (_remoteManifest->getPatchNumber() < _patchVersion)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "patch %d is not above the installed patch %d",
                      _remoteManifest->getPatchNumber(), _patchVersion);
        log("AssetsManagerEx : %s", message);
        _remoteManifest->clear();
        _state = State::FAILED;
        dispatchUpdateEvent(EventAssetsManagerEx::EventCode::VERSION_DOWNLOAD_FAILED, VERSION_ID, message);
        return;
    }

    // The files become the game's code; their digests come over the same channel, so the
    // channel itself must be checked.
    if (refuseUnsafeUrl(_remoteManifest->getPackageUrl(), "patch URL"))
    {
        _remoteManifest->clear();
        return;
    }

    // The restart count starts at zero for a new patch. startUpdate follows at once only while a
    // step is running.
    _commitRestarts = 0;
    _state = State::NEEDS_UPDATE;
    dispatchUpdateEvent(EventAssetsManagerEx::EventCode::NEW_VERSION);
    if (_stepRunning)
        startUpdate();
}

void AssetsManagerEx::onError(const network::DownloadTask& task, int errorCode, int errorCodeInternal,
                              const std::string& errorStr)
{
    // File-task errors go to fileError; only the version query is retried here.
    if (task.identifier != VERSION_ID)
    {
        fileError(task.identifier, errorStr, errorCode, errorCodeInternal);
        return;
    }
    log("AssetsManagerEx : Fail to download version file, retry %d\n", _versionRetries);
    // The counter is post-decremented: starting at 3, three retries run and the fourth error
    // fails. The counter, then at -1, is reset to 3 for the next query.
    if (_versionRetries-- > 0)
    {
        _state = State::IDLE;
        downloadVersion();
        return;
    }
    _state = State::FAILED;
    _versionRetries = 3;
    dispatchUpdateEvent(EventAssetsManagerEx::EventCode::VERSION_DOWNLOAD_FAILED, task.identifier, errorStr, errorCode,
                        errorCodeInternal);
}

} // namespace extension
} // namespace tessera
