/*
 * Implements the native request object behind the script class "cc.XMLHttpRequest" and the Lua
 * functions that expose it. open records the method and URL in the object's template HttpRequest.
 * send copies that template into a fresh exchange, captures the current abort generation, retains
 * the object and hands the exchange to HttpClient. handleResponse then parses the header lines and
 * status line, stores the body, raises the script's ready-state handler and releases. Every Lua
 * entry point resolves its object through checkedPlainSelf against the registry of live requests,
 * which the constructor and destructor keep. register_xml_http_request binds all of it under "cc".
 */
#include "scripting/bindings/manual/LuaXmlHttpRequest.h"

#include <algorithm>
#include <new>
#include <typeinfo>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "core/ScriptSupport.h"
#include "network/HttpClient.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaProtect.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/LuaStateLifetime.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

namespace {

// One name serves as the usertype, the class name for self checks and errors, and the key in the
// type maps.
const char* const kLuaType = "cc.XMLHttpRequest";

// A function-local static, so it is built on first use no matter which file's statics initialize
// first.
manual::LiveObjects& liveRequests()
{
    static manual::LiveObjects live;
    return live;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

// ---- LuaMinXmlHttpRequest ----

LuaMinXmlHttpRequest::LuaMinXmlHttpRequest() : _httpRequest(new network::HttpRequest())
{
    // Stays UNKNOWN until open sets a method, so a send before open carries this type.
    _httpRequest->setRequestType(network::HttpRequest::Type::UNKNOWN);
    liveRequests().add(this);
}

LuaMinXmlHttpRequest::~LuaMinXmlHttpRequest()
{
    // Leaves the registry before teardown, so the lookups that consult it stop accepting this
    // address.
    liveRequests().remove(this);
    // The registry is keyed by address: a later object here must not inherit the handler.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
    _httpHeader.clear();
    _requestHeader.clear();
    // Drops the reference the constructor got from new for the template request.
    _httpRequest->release();
}

void LuaMinXmlHttpRequest::open(const std::string& method, const std::string& url)
{
    _url = url;
    _meth = method;
    _readyState = 1;
    _status = 0;
    // The size test needs at least one character before the suffix: "a.json" (6 chars) switches to
    // JSON, ".json" alone does not. Nothing here switches the type back to STRING.
    static const char kJson[] = ".json";
    if (url.size() > 5 && url.compare(url.size() - 5, 5, kJson) == 0)
        _responseType = ResponseType::JSON;

    using Type = network::HttpRequest::Type;
    Type type = Type::UNKNOWN;
    // Only all-lowercase or all-uppercase names match, so "Post" leaves the type UNKNOWN.
    if (method == "post" || method == "POST")
        type = Type::POST;
    else if (method == "get" || method == "GET")
        type = Type::GET;
    else if (method == "put" || method == "PUT")
        type = Type::PUT;
    else if (method == "delete" || method == "DELETE")
        type = Type::DELETE;
    _httpRequest->setRequestType(type);
    _httpRequest->setUrl(url);
    // The abort generation is left as it is, so answers to exchanges sent before an abort stay
    // ignored.
    _isAborted = false;
}

void LuaMinXmlHttpRequest::send(const std::string* body)
{
    // Response fields are stored by name, so clearing here keeps fields of an earlier answer from
    // mixing into the next one.
    _httpHeader.clear();
    // A body is attached only for POST and PUT, and only when it is non-empty; a GET body is
    // dropped.
    if (body && !body->empty() && (_meth == "post" || _meth == "POST" || _meth == "put" || _meth == "PUT"))
        _httpRequest->setRequestData(body->data(), body->size());
    if (!_requestHeader.empty())
    {
        // Repeated names were already joined by setRequestHeader, so each name gives one "Name:
        // value" line, in the map's unspecified order.
        std::vector<std::string> lines;
        lines.reserve(_requestHeader.size());
        for (const auto& field : _requestHeader)
            lines.push_back(field.first + ": " + field.second);
        _httpRequest->setHeaders(lines);
    }

    auto* exchange = new (std::nothrow) network::HttpRequest();
    // On allocation failure nothing is retained and no callback is pending, so there is nothing
    // left to balance.
    if (!exchange)
        return;
    exchange->setRequestType(_httpRequest->getRequestType());
    exchange->setUrl(_httpRequest->getUrl());
    *exchange->getRequestDataVector() = _httpRequest->getRequestData();
    exchange->setHeaders(_httpRequest->getHeaders());
    const uint64_t generation = _abortGeneration;
    // The raw this stays valid until the callback because of the retain below, which
    // handleResponse balances with a release on every path.
    exchange->setResponseCallback([this, generation](network::HttpClient*, network::HttpResponse* response) {
        handleResponse(response, generation);
    });
    retain();
    network::HttpClient::getInstance()->sendImmediate(exchange);
    // Gives up this function's reference from new.
    exchange->release();
}

void LuaMinXmlHttpRequest::abort()
{
    _isAborted = true;
    // Example: a send captures generation 0, abort makes it 1, then open and send capture 1. The
    // first answer carries 0, which no longer matches, so it is dropped; the second is handled.
    ++_abortGeneration;
    _readyState = 0;
}

void LuaMinXmlHttpRequest::setRequestHeader(const std::string& name, const std::string& value)
{
    // Names compare exactly, case included. Setting "Accept" to "a" and then to "b" gives "a,b".
    auto it = _requestHeader.find(name);
    if (it != _requestHeader.end())
        it->second += "," + value;
    else
        _requestHeader[name] = value;
}

std::string LuaMinXmlHttpRequest::getAllResponseHeaders() const
{
    std::string text;
    // Each field becomes one "name: value" line ended by "\n". The value keeps whatever followed
    // the colon in the answer.
    for (const auto& field : _httpHeader)
        text += field.first + ": " + field.second + "\n";
    return text;
}

const std::string* LuaMinXmlHttpRequest::getResponseHeader(const std::string& name) const
{
    const auto it = _httpHeader.find(name);
    // The pointer is into the header map and stays valid only until a later send or answer changes
    // that map.
    return it != _httpHeader.end() ? &it->second : nullptr;
}

void LuaMinXmlHttpRequest::setHandlerState(lua_State* mainState, std::shared_ptr<const bool> alive)
{
    // Recorded per object; each registration overwrites the previous state.
    _handlerState = mainState;
    _handlerStateAlive = std::move(alive);
}

void LuaMinXmlHttpRequest::handleResponse(network::HttpResponse* response, uint64_t generation)
{
    // Each early exit still releases, because send retained once for every exchange.
    if (_isAborted || generation != _abortGeneration || !response)
    {
        release();
        return;
    }
    _status = static_cast<int32_t>(response->getResponseCode());

    // Lines are split on '\n' and passed on without it; a '\r' stays. Example: "HTTP/1.1 200
    // OK\r\nA: b\r\n" yields "HTTP/1.1 200 OK\r" and "A: b\r". A final '\n' produces no empty
    // line.
    const std::vector<char>& header = *response->getResponseHeader();
    size_t start = 0;
    while (start < header.size())
    {
        size_t end = start;
        while (end < header.size() && header[end] != '\n')
            ++end;
        gotHeader(std::string(header.data() + start, end - start));
        start = end + 1;
    }

    const std::vector<char>& body = *response->getResponseData();
    _data.assign(body.begin(), body.end());
    _dataSize = body.size();
    // Only a 200 answer reaches ready state 4. Any other code leaves the state set by open, yet
    // the handler is still raised.
    if (_status == 200)
        _readyState = 4;
    raiseReadyStateChange();
    // This may drop the last reference and delete the object, so it must be the final step.
    release();
}

void LuaMinXmlHttpRequest::gotHeader(const std::string& line)
{
    // Splits at the first colon only: "Host: a:80" gives name "Host" and value " a:80". A repeated
    // name overwrites the earlier value.
    const size_t colon = line.find(':');
    if (colon != std::string::npos)
    {
        std::string value = line.substr(colon + 1);
        if (!value.empty() && value.back() == '\n')
            value.pop_back();
        _httpHeader[line.substr(0, colon)] = value;
        return;
    }

    // The status line: the token after the protocol is the code, the rest of
    // the line the reason. The reason is taken whole, so one that holds the
    // word HTTP ("HTTP Version Not Supported") is not read as a second line.
    size_t pos = 0;
    // Example: "HTTP/1.1 404 Not Found\r" gives code "404" and status text "404 Not Found\r".
    // Tokens before the first one holding "HTTP" are skipped. A line with no such token leaves the
    // status text unchanged.
    while (pos < line.size())
    {
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        const size_t tokenStart = pos;
        while (pos < line.size() && !isBlank(line[pos]))
            ++pos;
        // Only blanks remain, so the scan ends.
        if (tokenStart == pos)
            break;
        if (line.substr(tokenStart, pos - tokenStart).find("HTTP") == std::string::npos)
            continue;
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        const size_t codeStart = pos;
        while (pos < line.size() && !isBlank(line[pos]))
            ++pos;
        const std::string code = line.substr(codeStart, pos - codeStart);
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        _statusText = code + " " + line.substr(pos);
        return;
    }
}

void LuaMinXmlHttpRequest::raiseReadyStateChange()
{
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(
        this, ScriptHandlerMgr::HandlerType::XMLHTTPREQUEST_READY_STATE_CHANGE);
    // Handler id 0 means none is registered. Without a handler or a usable stack, the state change
    // goes unreported.
    if (!handler || !manual::scriptStackFor(_handlerState, _handlerStateAlive))
        return;
    CommonScriptData data(handler, "");
    ScriptEvent event(ScriptEventType::COMMON, &data);
    ScriptEngineManager::getInstance()->getScriptEngine()->sendEvent(&event);
}

// ---- the script class ----

namespace {

LuaMinXmlHttpRequest* self(lua_State* L, const char* function)
{
    // The function name is used only in error messages.
    return static_cast<LuaMinXmlHttpRequest*>(manual::checkedPlainSelf(L, kLuaType, function, liveRequests()));
}

// A string or number argument as text; anything else (or nothing) reads as empty.
std::string textArgument(lua_State* L, int lo)
{
    std::string text;
    // A failed conversion clears the text, so nil, a table or a missing argument all read as "".
    if (lo <= lua_gettop(L) && !luaval_to_std_string(L, lo, &text, "XMLHttpRequest"))
        text.clear();
    return text;
}

int arityError(lua_State* L, const char* function, int argc, int expected)
{
    // luaL_error raises a Lua error and does not return to this caller. The int result only fits
    // the lua_CFunction signature.
    return luaL_error(L, "'%s' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n", function,
                      argc, expected);
}

int collect(lua_State* L)
{
    // The script's reference is released only when an object is actually taken from the userdata.
    if (auto* request = static_cast<LuaMinXmlHttpRequest*>(manual::takePlainObject(L, 1, kLuaType, liveRequests())))
        request->release();
    return 0;
}

int constructor(lua_State* L)
{
    tolua_Error err;
    // Called as XMLHttpRequest:new(), so argument 1 is the class table and does not count toward
    // argc.
    if (!tolua_isusertable(L, 1, kLuaType, 0, &err))
        bind::wrongSelf(L, kLuaType, "new");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", "XMLHttpRequest", argc, 0);
    auto* request = new (std::nothrow) LuaMinXmlHttpRequest();
    if (!request)
        return luaL_error(L, "XMLHttpRequest: out of memory");
    // If the push fails, the constructor's reference is given back here, so the object is deleted.
    if (!manual::pushOwnedPlainObject(L, request, kLuaType))
        request->release();
    return 1;
}

int open(lua_State* L)
{
    LuaMinXmlHttpRequest* request = self(L, "open");
    const int argc = lua_gettop(L) - 1;
    if (argc < 2)
        return arityError(L, "open", argc, 2);
    // The third argument (asynchronous) changes nothing: every request is.
    request->open(textArgument(L, 2), textArgument(L, 3));
    return 0;
}

int send(lua_State* L)
{
    LuaMinXmlHttpRequest* request = self(L, "send");
    // Exactly one argument besides self gives a body. Zero or several give null, and send attaches
    // nothing.
    if (lua_gettop(L) - 1 == 1)
    {
        const std::string body = textArgument(L, 2);
        request->send(&body);
    }
    else
        request->send(nullptr);
    return 0;
}

int abort(lua_State* L)
{
    LuaMinXmlHttpRequest* request = self(L, "abort");
    // Only a call with no extra arguments aborts; with extra arguments the call does nothing.
    if (lua_gettop(L) == 1)
        request->abort();
    return 0;
}

int setRequestHeader(lua_State* L)
{
    LuaMinXmlHttpRequest* request = self(L, "setRequestHeader");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return arityError(L, "setRequestHeader", argc, 2);
    request->setRequestHeader(textArgument(L, 2), textArgument(L, 3));
    return 0;
}

int getAllResponseHeaders(lua_State* L)
{
    LuaMinXmlHttpRequest* request = self(L, "getAllResponseHeaders");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return arityError(L, "getAllResponseHeaders", argc, 0);
    const std::string text = request->getAllResponseHeaders();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int getResponseHeader(lua_State* L)
{
    LuaMinXmlHttpRequest* request = self(L, "getResponseHeader");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return arityError(L, "getResponseHeader", argc, 1);
    if (const std::string* value = request->getResponseHeader(textArgument(L, 2)))
        lua_pushlstring(L, value->data(), value->size());
    else
        lua_pushnil(L);
    return 1;
}

int registerScriptHandler(lua_State* L)
{
    LuaMinXmlHttpRequest* request = self(L, "registerScriptHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return arityError(L, "registerScriptHandler", argc, 1);
    const auto kind = ScriptHandlerMgr::HandlerType::XMLHTTPREQUEST_READY_STATE_CHANGE;
    const int handler = toluafix_ref_function(L, 2, 0);
    if (!handler)
    {
        // Not a function: no handler at all, rather than one under id 0.
        ScriptHandlerMgr::getInstance()->removeObjectHandler(request, kind);
        return 0;
    }
    // The main state is recorded even when registration runs inside a coroutine.
    lua_State* main = manual::mainStateOf(L);
    request->setHandlerState(main, luaStateAliveFlag(main));
    ScriptHandlerMgr::getInstance()->addObjectHandler(request, handler, kind);
    return 0;
}

int unregisterScriptHandler(lua_State* L)
{
    LuaMinXmlHttpRequest* request = self(L, "unregisterScriptHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return arityError(L, "unregisterScriptHandler", argc, 0);
    ScriptHandlerMgr::getInstance()->removeObjectHandler(
        request, ScriptHandlerMgr::HandlerType::XMLHTTPREQUEST_READY_STATE_CHANGE);
    return 0;
}

// ---- properties: the getters get (object, key), the setters (object, value) ----

int getResponseType(lua_State* L)
{
    lua_pushinteger(L, static_cast<lua_Integer>(self(L, "responseType")->getResponseType()));
    return 1;
}

int setResponseType(lua_State* L)
{
    LuaMinXmlHttpRequest* request = self(L, "responseType");
    int type = 0;
    // A failed conversion falls back to 0, which is STRING. Other integers are cast unchecked.
    if (!luaval_to_int32(L, 2, &type, "responseType"))
        type = 0;
    request->setResponseType(static_cast<LuaMinXmlHttpRequest::ResponseType>(type));
    return 0;
}

int getWithCredentials(lua_State* L)
{
    lua_pushboolean(L, self(L, "withCredentials")->getWithCredentialsValue());
    return 1;
}

int setWithCredentials(lua_State* L)
{
    // Only nil and false read as false.
    self(L, "withCredentials")->setWithCredentialsValue(lua_toboolean(L, 2) != 0);
    return 0;
}

int getTimeout(lua_State* L)
{
    lua_pushnumber(L, self(L, "timeout")->getTimeout());
    return 1;
}

int setTimeout(lua_State* L)
{
    LuaMinXmlHttpRequest* request = self(L, "timeout");
    unsigned int timeout = 0;
    // A failed conversion sets the timeout to 0.
    if (!luaval_to_uint32(L, 2, &timeout, "timeout"))
        timeout = 0;
    request->setTimeout(timeout);
    return 0;
}

int getReadyState(lua_State* L)
{
    lua_pushinteger(L, self(L, "readyState")->getReadyState());
    return 1;
}

int getStatus(lua_State* L)
{
    lua_pushinteger(L, self(L, "status")->getStatus());
    return 1;
}

int getStatusText(lua_State* L)
{
    const std::string& text = self(L, "statusText")->getStatusText();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int getResponseText(lua_State* L)
{
    LuaMinXmlHttpRequest* request = self(L, "responseText");
    // Uses the stored size, so the whole body is pushed, zero bytes included.
    lua_pushlstring(L, request->getData().data(), request->getDataSize());
    return 1;
}

int getResponse(lua_State* L)
{
    LuaMinXmlHttpRequest* request = self(L, "response");
    const std::string& data = request->getData();
    switch (request->getResponseType())
    {
    case LuaMinXmlHttpRequest::ResponseType::ARRAY_BUFFER:
    {
        // Returning no value makes the property read as nil until a 200 answer has set ready state
        // 4.
        if (request->getReadyState() != 4)
            return 0;
        // One integer per byte; a body too large for the Lua heap gives no value.
        const int pushed = luaProtectedCall(L, 0, 1, [&data](lua_State* state) {
            lua_createtable(state, static_cast<int>(std::min<size_t>(data.size(), 1u << 26)), 0);
            for (size_t i = 0; i < data.size(); ++i)
            {
                lua_pushinteger(state, static_cast<unsigned char>(data[i]));
                lua_rawseti(state, -2, static_cast<int>(i + 1));
            }
            return 1;
        });
        // A result of 0 from the protected call means the table is on the stack.
        return pushed == 0 ? 1 : 0;
    }
    case LuaMinXmlHttpRequest::ResponseType::JSON:
        if (request->getReadyState() != 4)
            return 0;
        // JSON is handed over as raw text and is not decoded here.
        lua_pushlstring(L, data.data(), data.size());
        return 1;
    // STRING, BLOB and DOCUMENT all give the raw body, whatever the ready state.
    default:
        lua_pushlstring(L, data.data(), data.size());
        return 1;
    }
}

} // namespace

int register_xml_http_request(lua_State* L)
{
    tolua_open(L);
    // The base class's type first, so the class maps its inheritance even
    // where the core classes are not registered.
    tolua_usertype(L, "cc.Ref");
    tolua_usertype(L, kLuaType);
    // The modules nest root, "cc", then the class, and the three endmodule calls below close them
    // in reverse order.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    // collect runs when the userdata is garbage-collected and drops the script's reference.
    tolua_cclass(L, "XMLHttpRequest", kLuaType, "cc.Ref", collect);
    // Like every bound class: pushes by run-time type and by short name find it.
    g_luaType[typeid(LuaMinXmlHttpRequest).name()] = kLuaType;
    g_typeCast["XMLHttpRequest"] = kLuaType;
    tolua_beginmodule(L, "XMLHttpRequest");
    tolua_variable(L, "responseType", getResponseType, setResponseType);
    tolua_variable(L, "withCredentials", getWithCredentials, setWithCredentials);
    tolua_variable(L, "timeout", getTimeout, setTimeout);
    tolua_variable(L, "readyState", getReadyState, nullptr);
    tolua_variable(L, "status", getStatus, nullptr);
    tolua_variable(L, "statusText", getStatusText, nullptr);
    tolua_variable(L, "responseText", getResponseText, nullptr);
    tolua_variable(L, "response", getResponse, nullptr);
    tolua_function(L, "new", constructor);
    tolua_function(L, "open", open);
    tolua_function(L, "send", send);
    tolua_function(L, "abort", abort);
    tolua_function(L, "setRequestHeader", setRequestHeader);
    tolua_function(L, "getAllResponseHeaders", getAllResponseHeaders);
    tolua_function(L, "getResponseHeader", getResponseHeader);
    tolua_function(L, "registerScriptHandler", registerScriptHandler);
    tolua_function(L, "unregisterScriptHandler", unregisterScriptHandler);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

} // namespace tessera
