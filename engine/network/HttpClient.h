#pragma once

#include <mutex>
#include <string>

namespace tessera {

class Scheduler;

namespace network {

class HttpRequest;
class HttpResponse;
struct HttpRequestCopy;

// Sends each request on a detached thread of its own and delivers the answer on
// the main thread, through the Director's scheduler. No queue, no cookie store.
class HttpClient
{
public:
    // Made on the first call, which comes from the main thread; never destroyed.
    static HttpClient* getInstance();

    // Main thread. The request's fields are copied now; its response callback
    // is called once, on the main thread, in a later scheduler update.
    void sendImmediate(HttpRequest* request);

    // Seconds without progress, while connecting or transferring, before a
    // request fails; 30 unless changed.
    void setTimeoutForConnect(int value);
    int getTimeoutForConnect();

    // A PEM file of certificates trusted for HTTPS besides the system store;
    // empty (the default) for the system store alone. Certificates and host
    // names are always checked.
    void setCAFile(const std::string& path);
    std::string getCAFile();

    virtual ~HttpClient();

private:
    HttpClient();

    void networkThreadAlone(const HttpRequestCopy& request, HttpResponse* response);
    void processResponse(const HttpRequestCopy& request, HttpResponse* response, char* responseMessage);
    void deliver(HttpResponse* response);

    int _timeoutForConnect = 30;
    std::string _caFile;
    std::mutex _settingsMutex;

    Scheduler* _scheduler = nullptr;
    std::mutex _schedulerMutex;
};

} // namespace network
} // namespace tessera
