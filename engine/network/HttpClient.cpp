/*
 * Sends each HttpRequest on a detached thread of its own and hands the result back on the main
 * thread. sendImmediate retains the request, creates the response and copies the request's fields.
 * The worker builds a platform request from that copy, runs it through an HttpAsynConnection and
 * fills the response. deliver then queues the callback through the scheduler, which releases both
 * objects. The settings sit under one mutex because workers read them while the main thread may
 * change them.
 */
#include "network/HttpClient.h"

#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "network/HttpAsynConnection.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"
#include "platform/linux/URLConnection.h"

namespace tessera {
namespace network {

namespace {

// Includes the terminator, so a longer error description keeps its first 255 characters.
constexpr size_t RESPONSE_MESSAGE_SIZE = 256;

} // namespace

// What the worker sends: taken on the main thread, so the request itself may
// change (or be sent again) while this exchange runs.
struct HttpRequestCopy
{
    HttpRequest::Type type = HttpRequest::Type::UNKNOWN;
    std::string url;
    std::vector<char> data;
    std::vector<std::string> headers;
};

HttpClient* HttpClient::getInstance()
{
    static HttpClient* instance = new HttpClient();
    return instance;
}

HttpClient::HttpClient()
{
    log("In the constructor of HttpClient!");
    _scheduler = Director::getInstance()->getScheduler();
}

HttpClient::~HttpClient() = default;

void HttpClient::setTimeoutForConnect(int value)
{
    std::lock_guard<std::mutex> lock(_settingsMutex);
    _timeoutForConnect = value;
}

int HttpClient::getTimeoutForConnect()
{
    std::lock_guard<std::mutex> lock(_settingsMutex);
    return _timeoutForConnect;
}

void HttpClient::setCAFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(_settingsMutex);
    _caFile = path;
}

std::string HttpClient::getCAFile()
{
    std::lock_guard<std::mutex> lock(_settingsMutex);
    return _caFile;
}

void HttpClient::sendImmediate(HttpRequest* request)
{
    if (!request)
        return;
    // Paired with the release in deliver's main-thread closure; each early exit below releases it
    // at once.
    request->retain();
    auto* response = new (std::nothrow) HttpResponse(request);
    if (!response)
    {
        request->release();
        return;
    }

    HttpRequestCopy copy;
    copy.type = request->getRequestType();
    copy.url = request->getUrl();
    copy.data = request->getRequestData();
    copy.headers = request->getHeaders();

    try
    {
        // The copy is moved into the thread's storage, so the worker reads only that copy and the
        // response.
        std::thread(&HttpClient::networkThreadAlone, this, std::move(copy), response).detach();
    }
    catch (const std::system_error& error)
    {
        // Still exactly one callback, as for any connection failure.
        log("HttpClient: cannot start a thread for %s: %s", request->getUrl().c_str(), error.what());
        // These are the fields processResponse sets on a connection error: code -1, not succeeded,
        // and a message.
        response->setResponseCode(-1);
        response->setSucceed(false);
        response->setErrorBuffer("cannot start a network thread");
        deliver(response);
    }
}

void HttpClient::networkThreadAlone(const HttpRequestCopy& request, HttpResponse* response)
{
    char responseMessage[RESPONSE_MESSAGE_SIZE] = {0};
    processResponse(request, response, responseMessage);
    deliver(response);
}

void HttpClient::deliver(HttpResponse* response)
{
    // The closure runs in a later scheduler update on the main thread. The request pointer is read
    // from the response before the response is released.
    std::lock_guard<std::mutex> lock(_schedulerMutex);
    if (!_scheduler)
        return;
    _scheduler->performFunctionInMainThread([this, response] {
        HttpRequest* request = response->getHttpRequest();
        // Read from the live request at delivery, not from the copy, so the callback set last
        // before delivery is the one called.
        const ccHttpRequestCallback& callback = request->getResponseCallback();
        if (callback)
            callback(this, response);
        response->release();
        request->release();
    });
}

void HttpClient::processResponse(const HttpRequestCopy& request, HttpResponse* response, char* responseMessage)
{
    const char* method = nullptr;
    // UNKNOWN leaves method null: httpMethod keeps the URLRequest default and no body is sent.
    switch (request.type)
    {
    case HttpRequest::Type::GET:
        method = "GET";
        break;
    case HttpRequest::Type::POST:
        method = "POST";
        break;
    case HttpRequest::Type::PUT:
        method = "PUT";
        break;
    case HttpRequest::Type::DELETE:
        method = "DELETE";
        break;
    default:
        break;
    }

    platform::URLRequest urlRequest;
    urlRequest.url = request.url;
    // Read once per request through the locked getters, so a change only affects requests started
    // later.
    urlRequest.timeoutInterval = getTimeoutForConnect();
    urlRequest.extraCAFile = getCAFile();
    if (method)
        urlRequest.httpMethod = method;
    for (const std::string& line : request.headers)
    {
        // Splits at the first colon: "Accept: text/html" gives the name "Accept" and the value "
        // text/html", blank kept. A line without ':' is skipped.
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        urlRequest.setValue(line.substr(colon + 1), line.substr(0, colon));
    }
    if (method && (std::strcmp(method, "POST") == 0 || std::strcmp(method, "PUT") == 0) && !request.data.empty())
        urlRequest.httpBody = request.data;

    // The connection runs the whole exchange on this thread: when it returns, it has finished.
    HttpAsynConnection connection;
    connection.startRequest(urlRequest);

    if (connection.hasConnError)
    {
        // The explicit terminator is needed because strncpy leaves none when the text fills all
        // 255 bytes.
        std::strncpy(responseMessage, connection.connError.c_str(), RESPONSE_MESSAGE_SIZE - 1);
        responseMessage[RESPONSE_MESSAGE_SIZE - 1] = '\0';
        response->setResponseCode(-1);
        response->setSucceed(false);
        response->setErrorBuffer(responseMessage);
        return;
    }

    response->setResponseCode(connection.responseCode);
    // Each line ends in '\n'. For example, 200 with one field gives "HTTP/1.1 200
    // OK\nContent-Length: 5\n" before the last newline is removed.
    std::string header = "HTTP/1.1 " + std::to_string(connection.responseCode) + " " + connection.statusString + "\n";
    for (const auto& field : connection.responseHeader)
        header += field.first + ": " + field.second + "\n";
    // The string always ends in '\n' here, since the status line has one even with no header
    // fields.
    header.pop_back();
    std::vector<char>* responseHeader = response->getResponseHeader();
    responseHeader->insert(responseHeader->end(), header.begin(), header.end());

    std::vector<char>* responseData = response->getResponseData();
    responseData->insert(responseData->end(), connection.responseData.begin(), connection.responseData.end());
    response->setSucceed(true);
}

} // namespace network
} // namespace tessera
