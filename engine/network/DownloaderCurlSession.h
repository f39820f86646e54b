#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessera {
namespace network {

// One transfer as the session runs it.
struct DownloaderCurlRequest
{
    uint64_t taskId = 0;
    std::string url;
    // Seconds to connect, and with no byte received, before the transfer fails.
    uint32_t timeoutInSeconds = 0;
    bool toFile = false;
    // File transfers: where the body is written. The destination is not the session's business.
    std::string tempPath;
    // File transfers: the resume record beside tempPath; empty keeps no resume data and removes
    // the temporary file of a transfer that did not finish.
    std::string recordPath;
    // A PEM file of certificates trusted besides the system's.
    std::string extraCAFile;
};

// What a transfer reports; collected on the worker and handed over in batches.
struct DownloaderCurlEvent
{
    enum class Kind
    {
        // Body bytes of a memory transfer (data), with the announced size (expected, -1 unknown).
        DATA,
        // A file transfer wrote `bytes` more; `total` written in all (a resumed offset included).
        WRITE,
        // A file transfer goes on at offset `bytes` of an earlier partial body.
        RESUME,
        // A file transfer's body is complete in `path`, flushed and closed.
        FINISH,
        // The transfer has ended: curl's code and text (0 and empty on success), the last HTTP
        // status, and the errno of a temporary file that could not be written (0 when none).
        COMPLETE,
    };

    Kind kind = Kind::COMPLETE;
    uint64_t taskId = 0;
    std::vector<unsigned char> data;
    int64_t bytes = 0;
    int64_t total = 0;
    int64_t expected = -1;
    std::string path;
    int errorCode = 0;
    std::string errorText;
    long status = 0;
    int fileError = 0;
};

// The URL session of the downloader: libcurl multi on one worker thread. Requests come in from
// the owner's thread; events go out through `deliver`, called on the worker thread with each
// batch in order.
class DownloaderCurlSession
{
public:
    using Deliver = std::function<void(std::vector<DownloaderCurlEvent>&& events)>;

    // Bodies of memory transfers larger than this fail: they would have to fit in memory.
    static const int64_t MAX_DATA_BYTES;

    explicit DownloaderCurlSession(Deliver deliver);
    ~DownloaderCurlSession();
    DownloaderCurlSession(const DownloaderCurlSession&) = delete;
    DownloaderCurlSession& operator=(const DownloaderCurlSession&) = delete;

    // Starts a transfer (the worker starts on first use). False when the worker cannot run; the
    // transfer then never reports.
    bool resume(DownloaderCurlRequest request);

    // Stops every transfer, keeping resume records of file transfers that allow them, and joins
    // the worker. Nothing is delivered afterwards.
    void invalidateAndCancel();

private:
    struct Worker;

    void run();

    Deliver _deliver;
    std::mutex _mutex;
    std::vector<DownloaderCurlRequest> _incoming;
    bool _stopping = false;
    bool _failed = false;
    // The worker's multi handle, for wake-ups; set under _mutex while the worker runs.
    void* _multi = nullptr;
    std::thread _thread;
};

} // namespace network
} // namespace tessera
