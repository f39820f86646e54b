#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessera {
namespace network {

// Settings of a downloader, fixed at construction.
struct DownloaderHints
{
    // Tasks the back end starts before it queues further ones.
    uint32_t countOfMaxProcessingTasks = 6;
    // Request timeout in seconds; 0 keeps the back end's default.
    uint32_t timeoutInSeconds = 45;
    // Appended to a file task's storage path to name its temporary file.
    std::string tempFileNameSuffix = ".tmp";
};

// The back end's side of one task.
class IDownloadTask
{
public:
    virtual ~IDownloadTask() = default;
};

// One download: into memory when storagePath is empty, else into that file.
class DownloadTask
{
public:
    DownloadTask();
    virtual ~DownloadTask();
    DownloadTask(const DownloadTask&) = delete;
    DownloadTask& operator=(const DownloadTask&) = delete;

    std::string identifier;
    std::string requestURL;
    std::string storagePath;

private:
    friend class Downloader;
    std::unique_ptr<IDownloadTask> _coTask;
};

// A back end: runs the tasks and reports through the two callbacks the Downloader installs,
// always on the main thread.
class IDownloaderImpl
{
public:
    // Copies whole received chunks into a buffer; returns the bytes copied.
    using TransferDataToBuffer = std::function<int64_t(void* buffer, int64_t length)>;
    using ProgressCallback =
        std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                           int64_t totalBytesExpected, TransferDataToBuffer& transferDataToBuffer)>;
    using FinishCallback = std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal,
                                              const std::string& errorStr, std::vector<unsigned char>& data)>;

    virtual ~IDownloaderImpl() = default;

    // Starts (or queues) the platform work of a task; the back end keeps a share of the task
    // until it has ended.
    virtual std::unique_ptr<IDownloadTask> createCoTask(std::shared_ptr<const DownloadTask>& task) = 0;

    ProgressCallback onTaskProgress;
    FinishCallback onTaskFinish;
};

// Downloads URLs into memory or into files. Created, used and destroyed on the main thread;
// every callback arrives on the main thread, none after destruction.
class Downloader
{
public:
    // Error codes of onTaskError.
    static constexpr int ERROR_INVALID_PARAMS = -1;
    static constexpr int ERROR_FILE_OP_FAILED = -2;
    static constexpr int ERROR_IMPL_INTERNAL = -3;

    Downloader();
    explicit Downloader(const DownloaderHints& hints);
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // An empty pointer when refused (empty URL); onTaskError has then been called already.
    std::shared_ptr<const DownloadTask> createDownloadDataTask(const std::string& srcUrl,
                                                               const std::string& identifier = "");
    // An empty pointer when refused (empty URL or storage path).
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& srcUrl,
                                                               const std::string& storagePath,
                                                               const std::string& identifier = "");

    std::function<void(const DownloadTask& task, std::vector<unsigned char>& data)> onDataTaskSuccess;
    std::function<void(const DownloadTask& task)> onFileTaskSuccess;
    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected)>
        onTaskProgress;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr)>
        onTaskError;

private:
    std::shared_ptr<const DownloadTask> startTask(std::shared_ptr<DownloadTask> task, const char* refusal);

    std::unique_ptr<IDownloaderImpl> _impl;
};

} // namespace network
} // namespace tessera
