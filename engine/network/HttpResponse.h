#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Ref.h"

namespace tessera {
namespace network {

class HttpRequest;

// The result of one request. Written by the client's worker thread until it is
// delivered on the main thread; read-only afterwards.
class HttpResponse : public Ref
{
public:
    // Retains the request until the response dies.
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return _pHttpRequest; }
    // False after a connection error; an HTTP error status is a success here.
    bool isSucceed() const { return _succeed; }
    std::vector<char>* getResponseData() { return &_responseData; }
    // The status line, then one "Name: value" line per field; no final newline.
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    // The HTTP status, or -1 after a connection error.
    long getResponseCode() const { return static_cast<long>(_responseCode); }
    const char* getErrorBuffer() const { return _errorBuffer.c_str(); }

    void setSucceed(bool value) { _succeed = value; }
    void setResponseData(const std::vector<char>* data) { _responseData = *data; }
    void setResponseHeader(const std::vector<char>* data) { _responseHeader = *data; }
    void setResponseCode(long value) { _responseCode = value; }
    void setErrorBuffer(const char* value) { _errorBuffer = value ? value : ""; }

private:
    HttpRequest* _pHttpRequest;
    bool _succeed = false;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    int64_t _responseCode = 0;
    std::string _errorBuffer;
};

} // namespace network
} // namespace tessera
