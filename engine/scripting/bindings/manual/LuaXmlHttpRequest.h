#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/Ref.h"

struct lua_State;

namespace tessera {

namespace network {
class HttpRequest;
class HttpResponse;
} // namespace network

// The native side of the script class "cc.XMLHttpRequest": the browser-like
// request object over HttpClient. Each send goes out as a copy of the object's
// request, so opening or sending again while an exchange is in flight never
// touches what the worker reads, and each answer runs the callback of its own
// exchange. The script owns one reference; each send holds another until its
// answer has been handled. Main thread only.
class LuaMinXmlHttpRequest : public Ref
{
public:
    enum class ResponseType : int32_t
    {
        STRING = 0,
        ARRAY_BUFFER = 1,
        BLOB = 2,
        DOCUMENT = 3,
        JSON = 4,
    };

    LuaMinXmlHttpRequest();
    ~LuaMinXmlHttpRequest() override;

    // Ready state 1, status 0; a URL ending in ".json" switches the response
    // type to JSON. Clears the aborted flag.
    void open(const std::string& method, const std::string& url);
    // body is null when send was called without exactly one argument.
    void send(const std::string* body);
    // Ready state 0; the answers of every exchange in flight are ignored.
    void abort();
    void setRequestHeader(const std::string& name, const std::string& value);
    std::string getAllResponseHeaders() const;
    // Null when the last answer had no such field.
    const std::string* getResponseHeader(const std::string& name) const;

    // Where the handler scripts registered lives: it is called only while that
    // Lua state is the running engine's and has not been closed.
    void setHandlerState(lua_State* mainState, std::shared_ptr<const bool> alive);

    const std::string& getUrl() const { return _url; }
    const std::string& getMethod() const { return _meth; }
    const std::string& getData() const { return _data; }
    uint64_t getDataSize() const { return _dataSize; }
    int32_t getReadyState() const { return _readyState; }
    int32_t getStatus() const { return _status; }
    const std::string& getStatusText() const { return _statusText; }
    ResponseType getResponseType() const { return _responseType; }
    void setResponseType(ResponseType type) { _responseType = type; }
    uint32_t getTimeout() const { return _timeout; }
    void setTimeout(uint32_t timeout) { _timeout = timeout; }
    bool getWithCredentialsValue() const { return _withCredentialsValue; }
    void setWithCredentialsValue(bool value) { _withCredentialsValue = value; }
    network::HttpRequest* getHttpRequest() const { return _httpRequest; }

private:
    void handleResponse(network::HttpResponse* response, uint64_t generation);
    void gotHeader(const std::string& line);
    void raiseReadyStateChange();

    std::string _url;
    std::string _meth;
    std::string _data;
    uint64_t _dataSize = 0;
    int32_t _readyState = 0;
    int32_t _status = 0;
    std::string _statusText;
    ResponseType _responseType = ResponseType::STRING;
    uint32_t _timeout = 0;
    bool _withCredentialsValue = true;
    network::HttpRequest* _httpRequest = nullptr;
    std::unordered_map<std::string, std::string> _httpHeader;
    std::unordered_map<std::string, std::string> _requestHeader;
    bool _isAborted = false;
    // Bumped by abort: exchanges sent before it stay ignored after a new open.
    uint64_t _abortGeneration = 0;
    lua_State* _handlerState = nullptr;
    std::shared_ptr<const bool> _handlerStateAlive;
};

// Registers "cc.XMLHttpRequest" (base "cc.Ref") with its properties and
// functions; returns 1.
int register_xml_http_request(lua_State* L);

} // namespace tessera
