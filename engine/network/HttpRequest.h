#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Ref.h"

namespace tessera {
namespace network {

class HttpClient;
class HttpResponse;

typedef std::function<void(HttpClient* client, HttpResponse* response)> ccHttpRequestCallback;

// One HTTP request: what HttpClient::sendImmediate sends. The client copies
// these fields when the request is sent, so they may change while it is in flight.
class HttpRequest : public Ref
{
public:
    enum class Type : int32_t
    {
        GET,
        POST,
        PUT,
        DELETE,
        UNKNOWN, // any other method: none is set
    };

    HttpRequest() = default;

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    // The full URL, UTF-8.
    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    // The body; only POST and PUT send it.
    void setRequestData(const char* buffer, size_t length);
    const std::vector<char>& getRequestData() const { return _requestData; }
    std::vector<char>* getRequestDataVector() { return &_requestData; }

    void setResponseCallback(const ccHttpRequestCallback& callback) { _callback = callback; }
    const ccHttpRequestCallback& getResponseCallback() const { return _callback; }

    // Lines "Name:value"; the value is everything after the first ':', blanks included.
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

private:
    Type _requestType = Type::UNKNOWN;
    std::string _url;
    std::vector<char> _requestData;
    ccHttpRequestCallback _callback;
    std::vector<std::string> _headers;
};

} // namespace network
} // namespace tessera
