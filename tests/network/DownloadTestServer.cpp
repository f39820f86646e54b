#include "network/DownloadTestServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <csignal>

namespace download_test {

namespace {

// Upper bound on each single wait in waitForRelease, so a test that never releases a name still
// ends; a timed-out hold is still answered, a timed-out trickle ends its body early and a
// timed-out stall drops the connection.
const auto kHoldLimit = std::chrono::seconds(10);

// "bytes=N-" -> N; -1 for any other form.
long long rangeOffset(const std::string& range)
{
    // For example "bytes=100-" gives 100, while "bytes=0-99", "bytes=-5" and a missing header
    // (empty string) all give -1.
    if (range.compare(0, 6, "bytes=") != 0 || range.empty() || range.back() != '-')
        return -1;
    // Takes everything between the prefix and the trailing dash; "bytes=-" leaves it empty and is
    // rejected below.
    const std::string digits = range.substr(6, range.size() - 7);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoll(digits);
}

} // namespace

DownloadTestServer::DownloadTestServer(const std::string& certFile, const std::string& keyFile)
{
    // A client that goes away mid-body must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // An empty certificate path selects plain HTTP; the key path is only used when TLS is on.
    _tls = !certFile.empty();
    if (_tls)
        _server.reset(new httplib::SSLServer(certFile.c_str(), keyFile.c_str()));
    else
        _server.reset(new httplib::Server());
    // Held requests occupy a thread each.
    _server->new_task_queue = [] { return new httplib::ThreadPool(48); };
    httplib::Server& server = *_server;

    // Runs before routing for every request, including ones no route matches, and records the path
    // and both range headers under the mutex; returning Unhandled lets the normal route still
    // answer.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::lock_guard<std::mutex> lock(_mutex);
        _seen.push_back({req.path, req.get_header_value("Range"), req.get_header_value("If-Range")});
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // content(N) is deterministic, so a test can compare the received bytes against content(N)
    // directly.
    server.Get(R"(/file/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(content(std::stoul(req.matches[1])), "application/octet-stream");
    });

    server.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        auto body = std::make_shared<std::string>(content(std::stoul(req.matches[1])));
        // The provider is called with the count of bytes sent so far; with 10000 bytes it writes
        // 4096, 4096, then 1808 and calls done. The shared_ptr keeps the body alive after the
        // handler returns, and a size of 0 writes nothing and finishes at once.
        res.set_chunked_content_provider("application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
            const size_t piece = std::min<size_t>(4096, body->size() - offset);
            if (piece > 0)
                sink.write(body->data() + offset, piece);
            if (offset + piece >= body->size())
                sink.done();
            return true;
        });
    });

    server.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        res.set_content("status " + std::string(req.matches[1]), "text/plain");
    });

    server.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect("/file/" + std::string(req.matches[1]));
    });

    // The name goes into _holding before the wait so holding() shows it while blocked, and
    // notify_all wakes other waiters to recheck. The wait result is not checked, so a timeout or
    // shutdown still answers "held NAME"; erase removes one occurrence, so two holds with the same
    // name stay listed until each is answered.
    server.Get(R"(/hold/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        std::unique_lock<std::mutex> lock(_mutex);
        _holding.push_back(name);
        _changed.notify_all();
        waitForRelease(name, lock);
        _holding.erase(std::find(_holding.begin(), _holding.end(), name));
        res.set_content("held " + name, "text/plain");
    });

    server.Get(R"(/trickle/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        res.set_chunked_content_provider("application/octet-stream",
                                         [this, name](size_t offset, httplib::DataSink& sink) {
                                             // The first call sends ten bytes and returns whether
                                             // that write succeeded; every later call blocks until
                                             // the name is released, the wait times out or the
                                             // server stops, then ends the body in each case.
                                             if (offset == 0)
                                                 return sink.write("ten bytes.", 10);
                                             std::unique_lock<std::mutex> lock(_mutex);
                                             waitForRelease(name, lock);
                                             sink.done();
                                             return true;
                                         });
    });

    // Content-Length announces N bytes but only the first half is written, in one go; with 1000
    // the next call arrives at offset 500 and returns false, which makes the library abort the
    // connection.
    server.Get(R"(/cut/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const size_t size = std::stoul(req.matches[1]);
        auto body = std::make_shared<std::string>(content(size));
        res.set_content_provider(size, "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset >= body->size() / 2)
                                         return false;
                                     sink.write(body->data() + offset, body->size() / 2 - offset);
                                     return true;
                                 });
    });

    server.Get(R"(/resumable/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        const size_t size = std::stoul(req.matches[1]);
        auto body = std::make_shared<std::string>(content(size));
        // Validators and mode are copied under the lock so the test thread can change them between
        // requests without racing this one.
        std::string etag, lastModified;
        FreshMode mode;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            etag = _etag;
            lastModified = _lastModified;
            mode = _freshMode;
        }
        if (!etag.empty())
            res.set_header("ETag", etag);
        if (!lastModified.empty())
            res.set_header("Last-Modified", lastModified);
        // The library would cut the body to the asked range on its own, whatever the status;
        // this route answers ranges itself.
        const_cast<httplib::Request&>(req).ranges.clear();

        const long long offset = rangeOffset(req.get_header_value("Range"));
        const std::string ifRange = req.get_header_value("If-Range");
        // A Range without If-Range is always honoured; with If-Range it is honoured only when the
        // value equals the current ETag or Last-Modified.
        const bool validatorMatches = ifRange.empty() || ifRange == etag || ifRange == lastModified;
        if (offset >= 0 && validatorMatches)
        {
            if (static_cast<size_t>(offset) >= size)
            {
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(offset) + "-" + std::to_string(size - 1) + "/" +
                                                std::to_string(size));
            res.set_content(body->substr(static_cast<size_t>(offset)), "application/octet-stream");
            return;
        }
        // A range whose If-Range no longer matches gets the whole body rather than a 206, as does
        // any request in FULL mode; requests without a range in the other modes fall through to
        // the half-then-stop provider.
        if (offset >= 0 || mode == FreshMode::FULL)
        {
            res.set_content(*body, "application/octet-stream");
            return;
        }
        res.set_content_provider(size, "application/octet-stream",
                                 [this, body, mode](size_t offset, size_t, httplib::DataSink& sink) {
                                     // The first half goes in one write, so the next call comes
                                     // with offset equal to half; with 1001 bytes half is 500.
                                     const size_t half = body->size() / 2;
                                     if (offset < half)
                                     {
                                         sink.write(body->data() + offset, half - offset);
                                         return true;
                                     }
                                     if (mode == FreshMode::CUT_HALF)
                                         return false;
                                     // STALL_HALF waits for release("resumable"); since _released
                                     // is never cleared, once released every later stall continues
                                     // at once, while a timeout or shutdown returns false and
                                     // drops the connection.
                                     std::unique_lock<std::mutex> lock(_mutex);
                                     if (!waitForRelease("resumable", lock))
                                         return false;
                                     // Unlocked before writing so a slow client does not keep the
                                     // mutex that release, seen and the destructor need.
                                     lock.unlock();
                                     sink.write(body->data() + offset, body->size() - offset);
                                     return true;
                                 });
    });

    // Binds to a port the system picks; on failure _port is left 0, so running() reports false and
    // no listening thread is started, which also makes the destructor skip the join.
    _port = server.bind_to_any_port("127.0.0.1");
    if (_port <= 0)
    {
        _port = 0;
        return;
    }
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // Waits up to about a second for the listening thread to accept, so a test's first request
    // does not race the start.
    for (int i = 0; i < 1000 && !_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

DownloadTestServer::~DownloadTestServer()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // _stopping is set under the mutex so no waiter can miss it between checking its predicate
        // and waiting; the notify then wakes every held, trickling or stalled handler so stop and
        // join do not sit out the ten-second limit.
        _stopping = true;
    }
    _changed.notify_all();
    _server->stop();
    if (_thread.joinable())
        _thread.join();
}

std::string DownloadTestServer::url(const std::string& path) const
{
    return std::string(_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + path;
}

std::string DownloadTestServer::content(size_t size)
{
    // Byte i depends only on i through a fixed-seed generator, so content(n) is a prefix of
    // content(m) for n < m, which lets a resumed download be compared with content(N).
    std::string bytes(size, '\0');
    uint32_t state = 0x12345678u;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

void DownloadTestServer::release(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Names are kept for the server's lifetime, so a release may come before the request it is
        // meant for, and later requests with the same name do not wait at all.
        _released.push_back(name);
    }
    _changed.notify_all();
}

void DownloadTestServer::setFreshMode(FreshMode mode)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _freshMode = mode;
}

void DownloadTestServer::setValidators(const std::string& etag, const std::string& lastModified)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _etag = etag;
    _lastModified = lastModified;
}

std::vector<DownloadTestServer::Seen> DownloadTestServer::seen() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _seen;
}

std::vector<std::string> DownloadTestServer::holding() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _holding;
}

// True when released; false when the server stops or the wait runs out.
bool DownloadTestServer::waitForRelease(const std::string& name, std::unique_lock<std::mutex>& lock)
{
    // The caller must hold lock on _mutex; wait_for releases it while blocked and holds it again
    // on return. Stopping yields false even if the name was also released.
    return _changed.wait_for(lock, kHoldLimit, [&] {
        return _stopping || std::find(_released.begin(), _released.end(), name) != _released.end();
    }) && !_stopping;
}

} // namespace download_test
