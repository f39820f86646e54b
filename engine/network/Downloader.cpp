/*
 * Puts Downloader in front of a curl back end: the constructor installs the back end's two
 * callbacks, which pass progress on without the transfer hook and sort each end into onTaskError,
 * onFileTaskSuccess or onDataTaskSuccess. Both create calls fill a DownloadTask and go through
 * startTask, which either reports a refusal through onTaskError and returns null, or hands the
 * task to the back end and stores the back end's handle inside it.
 */
#include "network/Downloader.h"

#include "network/DownloaderCurl.h"

namespace tessera {
namespace network {

DownloadTask::DownloadTask() = default;

DownloadTask::~DownloadTask() = default;

Downloader::Downloader() : Downloader(DownloaderHints()) {}

Downloader::Downloader(const DownloaderHints& hints) : _impl(new DownloaderCurl(hints))
{
    // The transfer hook is dropped here: users of Downloader only see the byte counts.
    _impl->onTaskProgress = [this](const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                                   int64_t totalBytesExpected, IDownloaderImpl::TransferDataToBuffer&) {
        // Called through copies: a callback may destroy this downloader.
        if (auto callback = onTaskProgress)
            callback(task, bytesReceived, totalBytesReceived, totalBytesExpected);
    };
    // A non-zero errorCode wins; otherwise a storage path makes it a file success and an empty one
    // a data success carrying the received bytes.
    _impl->onTaskFinish = [this](const DownloadTask& task, int errorCode, int errorCodeInternal,
                                 const std::string& errorStr, std::vector<unsigned char>& data) {
        if (errorCode != 0)
        {
            if (auto callback = onTaskError)
                callback(task, errorCode, errorCodeInternal, errorStr);
        }
        else if (!task.storagePath.empty())
        {
            if (auto callback = onFileTaskSuccess)
                callback(task);
        }
        else if (auto callback = onDataTaskSuccess)
        {
            callback(task, data);
        }
    };
}

Downloader::~Downloader()
{
    // The back end goes first: it ends the outstanding tasks, and no callback may follow.
    _impl.reset();
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadDataTask(const std::string& srcUrl,
                                                                       const std::string& identifier)
{
    auto task = std::make_shared<DownloadTask>();
    task->requestURL = srcUrl;
    task->identifier = identifier;
    return startTask(std::move(task), srcUrl.empty() ? "URL or is empty." : nullptr);
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& srcUrl,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier)
{
    auto task = std::make_shared<DownloadTask>();
    task->requestURL = srcUrl;
    task->storagePath = storagePath;
    task->identifier = identifier;
    return startTask(std::move(task),
                     srcUrl.empty() || storagePath.empty() ? "URL or storage path is empty." : nullptr);
}

// refusal is the error text when non-null; a refused task never reaches the back end.
std::shared_ptr<const DownloadTask> Downloader::startTask(std::shared_ptr<DownloadTask> task, const char* refusal)
{
    if (refusal)
    {
        // The callback may destroy this downloader: nothing of it is touched afterwards.
        if (auto callback = onTaskError)
            callback(*task, ERROR_INVALID_PARAMS, 0, refusal);
        return nullptr;
    }
    // The back end receives its own share of the task, so the task lives on while it runs even if
    // the caller drops the returned pointer.
    std::shared_ptr<const DownloadTask> shared = task;
    // _coTask is set through the non-const pointer before the task is only handed out as const.
    task->_coTask = _impl->createCoTask(shared);
    return shared;
}

} // namespace network
} // namespace tessera
