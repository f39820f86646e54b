/*
 * Starts crash capture with a configuration built from the upload URL and the bundle's product
 * name and version, and sends stored reports on one detached worker thread. sendStoredReports
 * scans the reports folder and queues each configuration path not already pending; run drains the
 * queue one path at a time, uploading outside the lock. _mutex guards _queue, _pending and
 * _running, and _idle is signalled when the worker finds the queue empty and exits.
 */
#include "platform/linux/CrashReportController.h"

#include <dirent.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "app/CrashUploader.h"
#include "core/Value.h"
#include "platform/AppPaths.h"
#include "platform/linux/CrashHandler.h"
#include "platform/linux/PropertyList.h"

namespace tessera {
namespace platform {

namespace {

// "CFBundleDisplayName" and "CFBundleVersion" of the bundle's information list.
std::pair<std::string, std::string> bundleProductAndVersion()
{
    constexpr std::streamsize kMax = 1 << 20;
    std::ifstream file(getBundlePath() + "Info.plist", std::ios::binary);
    if (!file)
        return {};
    // Reading one byte past the 1 MiB limit tells a file of exactly the limit from a larger one,
    // which gives an empty pair.
    std::string bytes(size_t(kMax) + 1, '\0');
    file.read(&bytes[0], kMax + 1);
    const std::streamsize length = file.gcount();
    if (length <= 0 || length > kMax)
        return {};
    const ValueMap info = readPropertyListMap(bytes.data(), size_t(length));
    // A missing key or a non-string value gives an empty text.
    auto text = [&](const char* key) {
        const auto it = info.find(key);
        return it == info.end() || it->second.getType() != Value::Type::STRING ? std::string() : it->second.asString();
    };
    return {text("CFBundleDisplayName"), text("CFBundleVersion")};
}

} // namespace

CrashReportController* CrashReportController::sharedInstance()
{
    // Never destroyed: its queue thread may still be sending when the process exits.
    static CrashReportController* instance = new CrashReportController();
    return instance;
}

std::string CrashReportController::reportsFolder() { return getCachesPath() + "Breakpad"; }

void CrashReportController::setUploadURL(const std::string& url)
{
    _uploadURL = url;
    if (_started)
        updateConfiguration();
}

void CrashReportController::updateConfiguration()
{
    // Static, so the start time is taken on the first call and every later configuration of the
    // process repeats it.
    static const std::string startTime = std::to_string(static_cast<long long>(std::time(nullptr)));
    const auto product = bundleProductAndVersion();
    CrashHandler::setConfiguration({
        {"BreakpadURL", _uploadURL},
        {"BreakpadProduct", product.first},
        {"BreakpadVersion", product.second},
        {"BreakpadProcStartTime", startTime},
    });
}

void CrashReportController::start(bool /*onCurrentThread*/)
{
    if (_started)
        return;
    // The configuration is set before install so a crash right after install already carries it;
    // _started stays false when install fails.
    updateConfiguration();
    _started = CrashHandler::install(reportsFolder());
    if (_uploadingEnabled)
        sendStoredReports();
}

void CrashReportController::stop()
{
    CrashHandler::uninstall();
    _started = false;
}

void CrashReportController::setUploadingEnabled(bool enabled)
{
    _uploadingEnabled = enabled;
    if (enabled)
        sendStoredReports();
}

void CrashReportController::sendStoredReports()
{
    const std::string folder = reportsFolder();
    std::vector<std::string> found;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            // Only names starting with the prefix match, so the handler's dot-prefixed temporary
            // files and the .dmp files are never queued.
            if (std::strncmp(entry->d_name, "Config-", 7) == 0)
                found.push_back(folder + "/" + entry->d_name);
        }
        ::closedir(dir);
    }
    // The folder is read before locking, so the worker is not held up by directory reading.
    std::lock_guard<std::mutex> lock(_mutex);
    for (std::string& path : found)
    {
        // _pending keeps a path from being queued twice while it waits or is being sent.
        if (_pending.insert(path).second)
            _queue.push_back(std::move(path));
    }
    // A new worker starts only when none is running; a running one picks up the new paths.
    if (!_queue.empty() && !_running)
    {
        _running = true;
        std::thread([this] { run(); }).detach();
    }
}

void CrashReportController::run()
{
    for (;;)
    {
        std::string path;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_queue.empty())
            {
                // Clearing _running under the same lock as the empty check means a
                // sendStoredReports that queues after this sees false and starts a new worker.
                _running = false;
                _idle.notify_all();
                return;
            }
            path = _queue.front();
            _queue.pop_front();
        }
        ReportConfiguration configuration;
        if (Uploader::readConfigurationDataFromFile(path, &configuration))
        {
            Uploader uploader;
            uploader.initWithConfig(configuration);
            uploader.report();
        }
        std::lock_guard<std::mutex> lock(_mutex);
        // The path leaves _pending only after its attempt, whatever the result, so a later scan
        // can queue it again if its configuration file is still there.
        _pending.erase(path);
    }
}

bool CrashReportController::waitUntilIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(_mutex);
    // Returns true at once when already idle; the predicate is checked again after each wake.
    return _idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !_running && _queue.empty(); });
}

} // namespace platform
} // namespace tessera
