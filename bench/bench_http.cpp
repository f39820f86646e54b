// bench_http: 1,000 sequential GETs of a 1 KiB body from a server on 127.0.0.1,
// sent through HttpClient (a thread, a connection and a handle per request,
// delivered through the scheduler's main-thread queue) and, as the baseline,
// through one libcurl handle on one thread that keeps its connection.
// Each way runs three times, interleaved; the best run counts.

#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "network/HttpClient.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"

using namespace tessera;
using namespace tessera::network;

namespace {

constexpr int kRequests = 1000;
constexpr int kRounds = 3;
const std::string kBody(1024, 'b');

using Clock = std::chrono::steady_clock;

// Seconds for kRequests GETs through the engine's client, or -1 when one failed.
double throughHttpClient(const std::string& url)
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(url);
    bool done = false;
    bool ok = true;
    request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
        ok = ok && response->getResponseCode() == 200 && response->getResponseData()->size() == kBody.size();
        done = true;
    });
    const auto start = Clock::now();
    for (int i = 0; i < kRequests && ok; ++i)
    {
        done = false;
        HttpClient::getInstance()->sendImmediate(request);
        while (!done)
        {
            scheduler->update(0.0f);
            std::this_thread::yield();
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    request->release();
    return ok ? seconds : -1;
}

size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

double throughOneCurlHandle(const std::string& url)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return -1;
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    bool ok = true;
    const auto start = Clock::now();
    for (int i = 0; i < kRequests && ok; ++i)
    {
        body.clear();
        long code = 0;
        ok = curl_easy_perform(curl) == CURLE_OK &&
             curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code == 200 &&
             body.size() == kBody.size();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    curl_easy_cleanup(curl);
    return ok ? seconds : -1;
}

} // namespace

int main()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    httplib::Server server;
    server.set_keep_alive_max_count(kRequests * kRounds + 10);
    // Header and body go out as separate writes: without this, delayed ACKs stall a kept connection.
    server.set_tcp_nodelay(true);
    server.Get("/bench", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kBody, "application/octet-stream");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0)
    {
        std::fprintf(stderr, "bench_http: cannot bind a port on 127.0.0.1\n");
        return 1;
    }
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/bench";

    Director::getInstance();
    HttpClient::getInstance();
    double client = 1e9;
    double baseline = 1e9;
    bool failed = false;
    for (int round = 0; round < kRounds && !failed; ++round)
    {
        const double c = throughHttpClient(url);
        const double b = throughOneCurlHandle(url);
        failed = c < 0 || b < 0;
        client = std::min(client, c);
        baseline = std::min(baseline, b);
    }
    server.stop();
    serving.join();
    if (failed)
    {
        std::fprintf(stderr, "bench_http: a request failed\n");
        return 1;
    }

    std::printf("bench_http: %d sequential GETs of %zu bytes from 127.0.0.1, best of %d runs\n", kRequests,
                kBody.size(), kRounds);
    std::printf("  HttpClient (thread, connection, handle per request): %8.1f ms  %7.1f us/request\n", client * 1e3,
                client * 1e6 / kRequests);
    std::printf("  one libcurl handle on one thread (baseline):        %8.1f ms  %7.1f us/request\n", baseline * 1e3,
                baseline * 1e6 / kRequests);
    std::printf("  ratio HttpClient / baseline: %.2f\n", client / baseline);
    std::fflush(stdout);
    // The Director stays: destroying it ends the process's engine state.
    return 0;
}
