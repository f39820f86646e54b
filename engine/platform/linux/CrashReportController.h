#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>

namespace tessera {
namespace platform {

// Stand-in for the crash-report kit's controller: starts the capture (CrashHandler) over the
// reports folder "Breakpad" of the caches folder and, while uploading is enabled, hands every
// stored report to the program's Uploader (app/CrashUploader.h) on a serial queue of its own, one
// report at a time: reads its configuration (which deletes it), makes the uploader and calls
// report(). Main-thread calls, except waitUntilIdle.
class CrashReportController
{
public:
    static CrashReportController* sharedInstance();

    // The URL a crash report is sent to (the report URL plus "/dump").
    void setUploadURL(const std::string& url);
    const std::string& getUploadURL() const { return _uploadURL; }
    // Installs the capture. The flag of the device's call (start on the current thread) changes nothing here.
    void start(bool onCurrentThread);
    void stop();
    bool isStarted() const { return _started; }
    // Enabling sends the reports stored by earlier runs.
    void setUploadingEnabled(bool enabled);
    bool isUploadingEnabled() const { return _uploadingEnabled; }

    // Queues the stored reports (the configurations named "Config-*" in the folder) that are not
    // queued yet.
    void sendStoredReports();
    // Waits until the queue is empty and no report is being sent; false at the time limit.
    bool waitUntilIdle(int timeoutMs);

    // The caches folder's "Breakpad", without a trailing '/'.
    static std::string reportsFolder();

private:
    CrashReportController() = default;
    void updateConfiguration();
    void run();

    std::string _uploadURL;
    bool _started = false;
    bool _uploadingEnabled = false;

    std::mutex _mutex;
    std::condition_variable _idle;
    std::deque<std::string> _queue; // configuration paths
    std::set<std::string> _pending; // queued or being sent
    bool _running = false;
};

} // namespace platform
} // namespace tessera
