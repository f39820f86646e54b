/*
 * Runs downloads on a curl session for Downloader: DownloaderCurl forwards each task to
 * DownloaderCurlImpl, which keeps a table of wrappers by task id, a start queue limited by the
 * hints and a Link through which the session's events reach it. The session posts batches of
 * events to the main thread through the scheduler; deliver routes each to handle, which stores
 * data, reports progress, renames a finished file into place, and on COMPLETE reports failures or
 * data, drops the wrapper and starts the next waiting task. Destruction clears the Link first, so
 * batches still queued are dropped.
 */
#include "network/DownloaderCurl.h"

#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "network/DownloaderCurlSession.h"
#include "platform/AppPaths.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <unistd.h>
#include <unordered_map>

namespace tessera {
namespace network {

namespace {

// The extra CA file path is read and written only under s_caMutex; each task copies it when it is
// added.
std::mutex s_caMutex;
std::string s_extraCAFile;

// Where a storage path puts its file: absolute paths as they are, others in the writable
// (Documents) folder. File URLs are not taken: empty.
std::string resolveDestination(const std::string& storagePath)
{
    if (storagePath.compare(0, 7, "file://") == 0)
        return std::string();
    if (storagePath[0] == '/')
        return storagePath;
    return platform::getWritablePath() + storagePath;
}

} // namespace

class DownloadTaskCurl : public IDownloadTask
{
public:
    // Only the id is kept: the task's state lives in the impl's table, looked up by this id.
    explicit DownloadTaskCurl(uint64_t id) : taskId(id) {}
    const uint64_t taskId;
};

// The main-thread half: the task table, the start queue and the events of the session.
class DownloaderCurlImpl
{
public:
    DownloaderCurlImpl(DownloaderCurl* outer, const DownloaderHints& hints);
    ~DownloaderCurlImpl();

    const DownloaderHints& getHints() const { return _hints; }
    uint64_t createDataTask(std::shared_ptr<const DownloadTask>& task);
    uint64_t createFileTask(std::shared_ptr<const DownloadTask>& task);
    void doDestroy();

private:
    // Everything the impl keeps for one task, stored in _taskDict under the task's id.
    struct Wrapper
    {
        std::shared_ptr<const DownloadTask> task;
        DownloaderCurlRequest request;
        std::string destination;
        // Data tasks: bytes received and not yet transferred, in chunks.
        std::deque<std::vector<unsigned char>> dataArray;
        // bytesReceived counts data still waiting in dataArray; totalBytesReceived counts all data
        // received and never shrinks.
        int64_t bytesReceived = 0;
        int64_t totalBytesReceived = 0;

        void addData(std::vector<unsigned char>&& chunk);
        int64_t transferDataToBuffer(void* buffer, int64_t length);
    };

    // Cleared by doDestroy; events still queued on the scheduler then go nowhere.
    struct Link
    {
        // Shared by the session's callback, failLater and the transfer hooks, so it outlives the
        // impl those closures may refer to.
        DownloaderCurlImpl* impl = nullptr;
    };

    uint64_t addTask(Wrapper&& wrapper);
    void resumeTask(uint64_t taskId);
    void failLater(uint64_t taskId, int errorCode, int fileError);
    static void deliver(const std::shared_ptr<Link>& link, std::vector<DownloaderCurlEvent>& events);
    void handle(DownloaderCurlEvent& event);
    void didReceiveData(Wrapper& wrapper, DownloaderCurlEvent& event);
    void didWriteData(Wrapper& wrapper, const DownloaderCurlEvent& event);
    void didFinishDownloading(Wrapper& wrapper, const DownloaderCurlEvent& event);
    void didComplete(uint64_t taskId, const DownloaderCurlEvent& event);
    void finish(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr,
                std::vector<unsigned char>& data);

    DownloaderCurl* _outer;
    DownloaderHints _hints;
    // One entry per task: 0 for one started at once, the task's id for one that waits.
    std::deque<uint64_t> _taskQueue;
    std::unordered_map<uint64_t, Wrapper> _taskDict;
    std::shared_ptr<Link> _link;
    Scheduler* _scheduler;
    std::unique_ptr<DownloaderCurlSession> _session;
    // Ids start at 1 so that 0 can mark a started entry in _taskQueue.
    uint64_t _nextTaskId = 1;
};

// Both counters grow by the chunk's size; only transferDataToBuffer lowers bytesReceived.
void DownloaderCurlImpl::Wrapper::addData(std::vector<unsigned char>&& chunk)
{
    bytesReceived += static_cast<int64_t>(chunk.size());
    totalBytesReceived += static_cast<int64_t>(chunk.size());
    dataArray.push_back(std::move(chunk));
}

// Whole chunks only: copying stops at the first chunk that does not fit.
int64_t DownloaderCurlImpl::Wrapper::transferDataToBuffer(void* buffer, int64_t length)
{
    // e.g. chunks of 4 and 6 bytes with length 8: the 4 is copied, the 6 does not fit and stays
    // queued, and 4 is returned.
    int64_t copied = 0;
    while (!dataArray.empty())
    {
        const std::vector<unsigned char>& chunk = dataArray.front();
        const int64_t size = static_cast<int64_t>(chunk.size());
        if (copied + size > length)
            break;
        // An empty chunk is popped without a copy.
        if (size > 0)
            std::memcpy(static_cast<unsigned char*>(buffer) + copied, chunk.data(), chunk.size());
        copied += size;
        dataArray.pop_front();
    }
    bytesReceived -= copied;
    return copied;
}

DownloaderCurlImpl::DownloaderCurlImpl(DownloaderCurl* outer, const DownloaderHints& hints)
    : _outer(outer), _hints(hints), _link(std::make_shared<Link>())
{
    _link->impl = this;
    // Retained for the impl's lifetime: the session's callback holds it as a raw pointer, and the
    // destructor ends the session before releasing it.
    _scheduler = Director::getInstance()->getScheduler();
    _scheduler->retain();
    Scheduler* scheduler = _scheduler;
    std::shared_ptr<Link> link = _link;
    // The session's callback posts each batch to the main thread, moving it into a shared vector
    // so the posted closure can be copied; it reaches the impl only through the Link.
    _session.reset(new DownloaderCurlSession([scheduler, link](std::vector<DownloaderCurlEvent>&& events) {
        auto batch = std::make_shared<std::vector<DownloaderCurlEvent>>(std::move(events));
        scheduler->performFunctionInMainThread([link, batch]() { deliver(link, *batch); });
    }));
}

DownloaderCurlImpl::~DownloaderCurlImpl()
{
    tessera::log("Destruct DownloaderCurlImpl %p", static_cast<void*>(this));
    // The session ends before the scheduler is released, since its callback uses the scheduler.
    _session.reset();
    _taskDict.clear();
    _scheduler->release();
}

// A data task has no destination: its body collects in the wrapper's chunks.
uint64_t DownloaderCurlImpl::createDataTask(std::shared_ptr<const DownloadTask>& task)
{
    tessera::log("DownloaderCurlImpl createDataTask: %s", task->requestURL.c_str());
    Wrapper wrapper;
    wrapper.task = task;
    wrapper.request.url = task->requestURL;
    return addTask(std::move(wrapper));
}

uint64_t DownloaderCurlImpl::createFileTask(std::shared_ptr<const DownloadTask>& task)
{
    tessera::log("DownloaderCurlImpl createFileTask: %s", task->requestURL.c_str());
    Wrapper wrapper;
    wrapper.task = task;
    wrapper.request.url = task->requestURL;
    wrapper.request.toFile = true;
    // An empty destination leaves the task without temp or record path; resumeTask then reports it
    // as EINVAL.
    wrapper.destination = resolveDestination(task->storagePath);
    if (!wrapper.destination.empty())
    {
        // A second live task for the same file must not write into the first one's temporary
        // file: it gets a name of its own and no resume data; the last to finish wins.
        const bool shared = std::any_of(_taskDict.begin(), _taskDict.end(), [&](const auto& entry) {
            return entry.second.destination == wrapper.destination;
        });
        // e.g. destination /d/f with suffix ".tmp" gives temp /d/f.tmp and record /d/f.tmp.resume;
        // with an empty suffix or another live task on /d/f, the temp path is /d/f. and there is
        // no record.
        if (_hints.tempFileNameSuffix.empty() || shared)
        {
            // No resume data: the session makes a unique sibling name.
            wrapper.request.tempPath = wrapper.destination + ".";
        }
        else
        {
            wrapper.request.tempPath = wrapper.destination + _hints.tempFileNameSuffix;
            wrapper.request.recordPath = wrapper.request.tempPath + ".resume";
        }
    }
    return addTask(std::move(wrapper));
}

uint64_t DownloaderCurlImpl::addTask(Wrapper&& wrapper)
{
    // The id goes into the request so the session's events can name their wrapper.
    const uint64_t taskId = _nextTaskId++;
    wrapper.request.taskId = taskId;
    wrapper.request.timeoutInSeconds = _hints.timeoutInSeconds;
    // Each task copies the CA path when it is added; a later setCAFile affects only tasks added
    // after it.
    wrapper.request.extraCAFile = DownloaderCurl::getCAFile();
    _taskDict.emplace(taskId, std::move(wrapper));

    // A limit of 0 would keep every task waiting for ever: it counts as 1.
    const size_t limit = std::max<uint32_t>(_hints.countOfMaxProcessingTasks, 1);
    // e.g. with a limit of 2, the first two tasks start and push 0, while the third pushes its id
    // 3 and waits.
    if (_taskQueue.size() < limit)
    {
        // Started before the push; a start failure is posted through failLater and never reported
        // inside this call.
        resumeTask(taskId);
        _taskQueue.push_back(0);
    }
    else
    {
        _taskQueue.push_back(taskId);
    }
    return taskId;
}

// An id no longer in the table is ignored.
void DownloaderCurlImpl::resumeTask(uint64_t taskId)
{
    auto it = _taskDict.find(taskId);
    if (it == _taskDict.end())
        return;
    const Wrapper& wrapper = it->second;
    // A file task whose storage path resolved to nothing fails with EINVAL; a request the session
    // refuses fails with CURLE_FAILED_INIT.
    if (wrapper.request.toFile && wrapper.destination.empty())
        failLater(taskId, 0, EINVAL);
    else if (!_session->resume(wrapper.request))
        failLater(taskId, CURLE_FAILED_INIT, 0);
}

// Reported like any other end, in a later frame: never inside the creating call.
void DownloaderCurlImpl::failLater(uint64_t taskId, int errorCode, int fileError)
{
    auto batch = std::make_shared<std::vector<DownloaderCurlEvent>>(1);
    DownloaderCurlEvent& event = batch->front();
    event.taskId = taskId;
    event.errorCode = errorCode;
    // Only a curl code gets curl's text; a file error is described at completion from fileError.
    if (errorCode != 0)
        event.errorText = curl_easy_strerror(static_cast<CURLcode>(errorCode));
    event.fileError = fileError;
    std::shared_ptr<Link> link = _link;
    _scheduler->performFunctionInMainThread([link, batch]() { deliver(link, *batch); });
}

void DownloaderCurlImpl::deliver(const std::shared_ptr<Link>& link, std::vector<DownloaderCurlEvent>& events)
{
    // A callback may destroy the downloader: the link is checked before every event.
    for (DownloaderCurlEvent& event : events)
    {
        DownloaderCurlImpl* impl = link->impl;
        if (!impl)
            return;
        impl->handle(event);
    }
}

void DownloaderCurlImpl::handle(DownloaderCurlEvent& event)
{
    // COMPLETE goes straight to didComplete, which does its own lookup; other kinds for an id no
    // longer in the table are dropped.
    if (event.kind == DownloaderCurlEvent::Kind::COMPLETE)
    {
        didComplete(event.taskId, event);
        return;
    }
    auto it = _taskDict.find(event.taskId);
    if (it == _taskDict.end())
        return;
    Wrapper& wrapper = it->second;
    switch (event.kind)
    {
    case DownloaderCurlEvent::Kind::DATA:
        didReceiveData(wrapper, event);
        break;
    case DownloaderCurlEvent::Kind::WRITE:
        didWriteData(wrapper, event);
        break;
    case DownloaderCurlEvent::Kind::RESUME:
        // RESUME is only logged; no callback reports it.
        tessera::log("[TODO]DownloaderCurlImpl downloadTask: \"%s\" didResumeAtOffset: %lld",
                     wrapper.task->requestURL.c_str(), static_cast<long long>(event.bytes));
        break;
    case DownloaderCurlEvent::Kind::FINISH:
        didFinishDownloading(wrapper, event);
        break;
    case DownloaderCurlEvent::Kind::COMPLETE:
        break;
    }
}

void DownloaderCurlImpl::didReceiveData(Wrapper& wrapper, DownloaderCurlEvent& event)
{
    tessera::log("DownloaderCurlImpl dataTask: \"%s\" didReceiveDataLen %d", wrapper.task->requestURL.c_str(),
                 static_cast<int>(event.data.size()));
    // The chunk is moved out of the event, which is left without data.
    wrapper.addData(std::move(event.data));
    // Without a progress callback the chunks wait in the wrapper until completion, when
    // didComplete copies them all.
    if (!_outer->onTaskProgress)
        return;
    std::shared_ptr<Link> link = _link;
    const uint64_t taskId = event.taskId;
    // The hook holds the link and the id, not the wrapper, so a call after the task or the
    // downloader has gone returns 0.
    IDownloaderImpl::TransferDataToBuffer transfer = [link, taskId](void* buffer, int64_t length) -> int64_t {
        if (!link->impl)
            return 0;
        auto it = link->impl->_taskDict.find(taskId);
        return it == link->impl->_taskDict.end() ? 0 : it->second.transferDataToBuffer(buffer, length);
    };
    // Kept alive across the call: the callback may end the downloader and with it the wrapper.
    std::shared_ptr<const DownloadTask> task = wrapper.task;
    // Copied so the function survives the call even if the callback replaces onTaskProgress or
    // destroys the downloader.
    auto callback = _outer->onTaskProgress;
    callback(*task, wrapper.bytesReceived, wrapper.totalBytesReceived, event.expected, transfer);
}

void DownloaderCurlImpl::didWriteData(Wrapper& wrapper, const DownloaderCurlEvent& event)
{
    // With no announced size there is nothing to measure progress against.
    if (event.expected < 0 || !_outer->onTaskProgress)
        return;
    // An empty hook: a file task's data is written by the session and is not held in the wrapper.
    IDownloaderImpl::TransferDataToBuffer none;
    std::shared_ptr<const DownloadTask> task = wrapper.task;
    auto callback = _outer->onTaskProgress;
    callback(*task, event.bytes, event.total, event.expected, none);
}

void DownloaderCurlImpl::didFinishDownloading(Wrapper& wrapper, const DownloaderCurlEvent& event)
{
    tessera::log("DownloaderCurlImpl downloadTask: \"%s\" didFinishDownloadingToURL file://%s",
                 wrapper.task->requestURL.c_str(), event.path.c_str());
    std::shared_ptr<const DownloadTask> task = wrapper.task;
    std::vector<unsigned char> none;
    // The finished body is complete and flushed beside the destination: the rename puts it in
    // place at once, so the destination is never seen half written.
    if (::rename(event.path.c_str(), wrapper.destination.c_str()) != 0)
    {
        // errno is saved before unlink can change it.
        const int error = errno;
        ::unlink(event.path.c_str());
        // A failed rename removes the body and the resume record, leaving nothing to resume from.
        if (!wrapper.request.recordPath.empty())
            ::unlink(wrapper.request.recordPath.c_str());
        finish(*task, Downloader::ERROR_FILE_OP_FAILED, error, std::strerror(error), none);
        return;
    }
    // On success the record goes too: the partial file it describes no longer exists.
    if (!wrapper.request.recordPath.empty())
        ::unlink(wrapper.request.recordPath.c_str());
    finish(*task, 0, 0, std::string(), none);
}

void DownloaderCurlImpl::didComplete(uint64_t taskId, const DownloaderCurlEvent& event)
{
    auto it = _taskDict.find(taskId);
    if (it == _taskDict.end())
        return;
    // The wrapper's share keeps the task alive until the end of this function.
    std::shared_ptr<const DownloadTask> task = it->second.task;
    const bool toFile = it->second.request.toFile;
    tessera::log("DownloaderCurlImpl task: \"%s\" didCompleteWithError: %d errDesc: %s", task->requestURL.c_str(),
                 event.fileError != 0 ? event.fileError : event.errorCode,
                 event.fileError != 0 ? std::strerror(event.fileError) : event.errorText.c_str());

    // Held so that after finish, which may destroy the downloader, the code can still tell whether
    // the impl exists.
    std::shared_ptr<Link> link = _link;
    std::vector<unsigned char> data;
    // A file error is checked first, then a curl error, then the HTTP status; e.g. an event from
    // failLater with fileError EINVAL ends as ERROR_FILE_OP_FAILED.
    if (event.fileError != 0)
    {
        finish(*task, Downloader::ERROR_FILE_OP_FAILED, event.fileError, std::strerror(event.fileError), data);
    }
    else if (event.errorCode != 0)
    {
        finish(*task, Downloader::ERROR_IMPL_INTERNAL, event.errorCode, event.errorText, data);
    }
    else if (toFile)
    {
        // Below 400 nothing is reported here; for a file task only the FINISH handling calls
        // finish with success.
        if (event.status >= 400)
        {
            char text[64];
            std::snprintf(text, sizeof(text), " with status code (%d)", static_cast<int>(event.status));
            finish(*task, Downloader::ERROR_IMPL_INTERNAL, 0,
                   "Downloader: Failed to download " + task->requestURL + text, data);
        }
    }
    else
    {
        Wrapper& wrapper = it->second;
        // Sized to every byte received; data that progress callbacks already transferred is gone,
        // so copied may be smaller and the vector is cut down to it.
        data.resize(static_cast<size_t>(wrapper.totalBytesReceived));
        const int64_t copied = wrapper.transferDataToBuffer(data.data(), wrapper.totalBytesReceived);
        data.resize(static_cast<size_t>(copied));
        finish(*task, 0, 0, std::string(), data);
    }
    // If finish destroyed the downloader, the table and the queue went with it and must not be
    // touched.
    if (!link->impl)
        return;

    // Started entries (0) are dropped up to the first waiting id, which is started in the freed
    // slot.
    _taskDict.erase(taskId);
    while (!_taskQueue.empty())
    {
        const uint64_t waiting = _taskQueue.front();
        _taskQueue.pop_front();
        if (waiting != 0)
        {
            resumeTask(waiting);
            break;
        }
    }
}

void DownloaderCurlImpl::finish(const DownloadTask& task, int errorCode, int errorCodeInternal,
                                const std::string& errorStr, std::vector<unsigned char>& data)
{
    // Copied before the call for the same reason as the progress callback.
    if (auto callback = _outer->onTaskFinish)
        callback(task, errorCode, errorCodeInternal, errorStr, data);
}

void DownloaderCurlImpl::doDestroy()
{
    // From here on no event reaches the downloader.
    _link->impl = nullptr;
    _outer = nullptr;
    // Waiting tasks never start: the queue is emptied before the session is cancelled.
    _taskQueue.clear();
    // Stops every transfer; unfinished file downloads keep their resume records.
    _session->invalidateAndCancel();
}

DownloaderCurl::DownloaderCurl(const DownloaderHints& hints) : _impl(new DownloaderCurlImpl(this, hints)) {}

DownloaderCurl::~DownloaderCurl()
{
    // doDestroy runs first so no event posted during teardown reaches the impl being deleted.
    _impl->doDestroy();
    delete _impl;
    tessera::log("Destruct DownloaderCurl %p", static_cast<void*>(this));
}

std::unique_ptr<IDownloadTask> DownloaderCurl::createCoTask(std::shared_ptr<const DownloadTask>& task)
{
    // An empty storage path makes a data task, the same rule Downloader uses to pick the success
    // callback.
    const uint64_t taskId = task->storagePath.empty() ? _impl->createDataTask(task) : _impl->createFileTask(task);
    // The handle records only the id; the task's state stays in the impl's table.
    return std::unique_ptr<IDownloadTask>(new DownloadTaskCurl(taskId));
}

void DownloaderCurl::setCAFile(const std::string& path)
{
    // The CA path is shared by every downloader in the process; the mutex lets it be set from
    // another thread.
    std::lock_guard<std::mutex> lock(s_caMutex);
    s_extraCAFile = path;
}

std::string DownloaderCurl::getCAFile()
{
    std::lock_guard<std::mutex> lock(s_caMutex);
    return s_extraCAFile;
}

} // namespace network
} // namespace tessera
