#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace download_test {

// A local HTTP(S) server on 127.0.0.1 for the downloader's tests and benchmark.
//   /file/N           N fixed bytes (content(N)) with a Content-Length
//   /chunked/N        the same bytes, chunked, no length announced
//   /status/C         status C with the body "status C"
//   /redirect/N       302 to /file/N
//   /hold/NAME        waits until release(NAME) (at most 10 s), then "held NAME"
//   /trickle/NAME     10 bytes of a chunked body, then nothing until release(NAME) (at most 10 s)
//   /cut/N            announces N bytes, sends half, then drops the connection
//   /resumable/N      content(N) with the validators set by setValidators; honours Range with
//                     If-Range (206 from the offset, 416 past the end); a request without
//                     Range is served as setFreshMode says
class DownloadTestServer
{
public:
    enum class FreshMode
    {
        FULL,
        // Sends half the body, then waits until release("resumable") or the server stops.
        STALL_HALF,
        // Sends half the body, then drops the connection.
        CUT_HALF,
    };

    struct Seen
    {
        std::string path;
        std::string range;
        std::string ifRange;
    };

    // With a certificate and key (PEM files) the server speaks TLS.
    DownloadTestServer(const std::string& certFile = std::string(), const std::string& keyFile = std::string());
    ~DownloadTestServer();

    bool running() const { return _port > 0; }
    std::string url(const std::string& path) const;
    static std::string content(size_t size);

    void release(const std::string& name);
    void setFreshMode(FreshMode mode);
    // Entity tag (with its quotes, or W/"..") and Last-Modified; empty leaves the header out.
    void setValidators(const std::string& etag, const std::string& lastModified);

    // Every request in arrival order.
    std::vector<Seen> seen() const;
    // Names of /hold requests that have arrived and not yet been answered.
    std::vector<std::string> holding() const;

private:
    bool waitForRelease(const std::string& name, std::unique_lock<std::mutex>& lock);

    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    bool _tls = false;

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _stopping = false;
    std::vector<std::string> _released;
    std::vector<std::string> _holding;
    std::vector<Seen> _seen;
    FreshMode _freshMode = FreshMode::FULL;
    std::string _etag = "\"v1\"";
    std::string _lastModified = "Wed, 01 Jan 2025 00:00:00 GMT";
};

} // namespace download_test
