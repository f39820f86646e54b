/*
 * Exposes web sockets to Lua as cc.WebSocket. A LuaWebSocket passes itself to its own init, and
 * its open, close, error and message callbacks look up the handler ScriptHandlerMgr holds for that
 * event kind. They call it on the main Lua state only while that state is still alive. Every
 * instance is in a live set from construction to destruction, so a collected socket reads as null
 * and a forged userdata raises. tolua_web_socket_open must run before register_web_socket_manual,
 * which adds registerScriptHandler and unregisterScriptHandler to the class metatable.
 */
#include "scripting/bindings/manual/LuaWebSocket.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "core/LegacyArray.h"
#include "core/LegacyString.h"
#include "core/ScriptSupport.h"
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

// The one type name shared by the class, its metatable, the type maps and the argument checks
// below.
const char* const kLuaType = "cc.WebSocket";

manual::LiveObjects& liveSockets()
{
    // As a function-local static, the set is built on first use, before any socket is constructed.
    static manual::LiveObjects live;
    return live;
}

using HandlerType = ScriptHandlerMgr::HandlerType;

} // namespace

// ---- LuaWebSocket ----

LuaWebSocket::LuaWebSocket(lua_State* scriptState, std::shared_ptr<const bool> scriptStateAlive)
    : _scriptState(scriptState), _scriptStateAlive(std::move(scriptStateAlive))
{
    liveSockets().add(this);
}

LuaWebSocket::~LuaWebSocket()
{
    liveSockets().remove(this);
    // Handlers are dropped with the socket, so none stays registered for an address that may be
    // reused.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

void LuaWebSocket::raiseCommonEvent(int kind)
{
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(this, static_cast<HandlerType>(kind));
    // A zero handler or a dead script state drops the event. Otherwise the handler gets a COMMON
    // event carrying an empty string.
    if (!handler || !manual::scriptStackFor(_scriptState, _scriptStateAlive))
        return;
    CommonScriptData data(handler, "");
    ScriptEvent event(ScriptEventType::COMMON, &data);
    ScriptEngineManager::getInstance()->getScriptEngine()->sendEvent(&event);
}

void LuaWebSocket::onOpen(network::WebSocket*) { raiseCommonEvent(static_cast<int>(HandlerType::WEBSOCKET_OPEN)); }

void LuaWebSocket::onClose(network::WebSocket*) { raiseCommonEvent(static_cast<int>(HandlerType::WEBSOCKET_CLOSE)); }

void LuaWebSocket::onError(network::WebSocket*, const network::WebSocket::ErrorCode&)
{
    raiseCommonEvent(static_cast<int>(HandlerType::WEBSOCKET_ERROR));
}

void LuaWebSocket::onMessage(network::WebSocket*, const network::WebSocket::Data& data)
{
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(this, HandlerType::WEBSOCKET_MESSAGE);
    LuaStack* stack = manual::scriptStackFor(_scriptState, _scriptStateAlive);
    // The message is dropped when there is no handler, no live state, no bytes, or a length too
    // large for the int that pushString and the table indices take.
    if (handler <= 0 || !stack || !data.bytes || data.len > std::numeric_limits<int>::max())
        return;
    // Nothing of this socket is touched once the handler runs: it may collect it.
    if (data.isBinary)
    {
        const char* bytes = data.bytes;
        const int64_t length = data.len;
        // One integer per byte, built straight on the stack under protection: a
        // message too large for the Lua heap is dropped, never a crash.
        const int pushed = luaProtectedPush(stack->getLuaState(), [bytes, length](lua_State* L) {
            // A negative length preallocates nothing, and the preallocation is capped at 1 << 26
            // (67,108,864) slots. A larger message still fills every byte, with the table growing
            // as needed.
            lua_createtable(L, static_cast<int>(std::min<int64_t>(length > 0 ? length : 0, 1 << 26)), 0);
            for (int64_t i = 0; i < length; ++i)
            {
                // The unsigned char cast maps byte 0xFF to 255 rather than -1.
                lua_pushinteger(L, static_cast<unsigned char>(bytes[i]));
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            return 1;
        });
        // The handler runs only when the protected push left exactly the one table; a failed
        // allocation skips the call.
        if (pushed == 1)
            stack->executeFunctionByHandler(handler, 1);
        stack->clean();
    }
    else
    {
        // The text is pushed with its full length, so zero bytes inside it reach the handler.
        stack->pushString(data.bytes, static_cast<int>(data.len));
        stack->executeFunctionByHandler(handler, 1);
    }
}

// ---- the script class ----

namespace {

// Raises tolua++'s argument error in the form "#ferror in function '<name>'.".
int argumentError(lua_State* L, const char* function, tolua_Error* err)
{
    char message[96];
    // snprintf cuts a long function name to fit the 96-byte buffer rather than overrunning it.
    std::snprintf(message, sizeof message, "#ferror in function '%s'.", function);
    tolua_error(L, message, err);
    return 0;
}

// Position 1 holds a socket userdata (tolua++ alone would take nil for one).
bool isSocket(lua_State* L, tolua_Error* err)
{
    if (lua_type(L, 1) == LUA_TUSERDATA && tolua_isusertype(L, 1, kLuaType, 0, err))
        return true;
    // The error record is filled so tolua_error names argument 1 and the expected cc.WebSocket
    // type.
    err->index = 1;
    err->array = 0;
    err->type = kLuaType;
    return false;
}

// The socket at position 1 once isSocket held: null when it was collected
// early; a forged userdata raises.
LuaWebSocket* socketOrNull(lua_State* L, const char* function)
{
    void* object = tolua_tousertype(L, 1, nullptr);
    // A non-null pointer that is not in the live set did not come from a LuaWebSocket constructor.
    if (object && !liveSockets().contains(object))
        bind::wrongSelf(L, kLuaType, function);
    return static_cast<LuaWebSocket*>(object);
}

LuaWebSocket* liveSocket(lua_State* L, const char* function)
{
    LuaWebSocket* ws = socketOrNull(L, function);
    // A collected socket is reported through destroyedSelf before any member call uses it.
    if (!ws)
        bind::destroyedSelf(L, function);
    return ws;
}

std::string textAt(lua_State* L, int lo)
{
    std::string text;
    // A failed conversion leaves the string empty.
    luaval_to_std_string(L, lo, &text, "WebSocket");
    return text;
}

// 16 plus the number a script passed, held within int.
HandlerType handlerKind(lua_State* L, int lo)
{
    const double number = lua_tonumber(L, lo);
    // For example, 1 gives kind 17 and 2.9 gives 18 after truncation. A non-number reads as 0 and
    // gives 16, NaN gives 0, and 1e10 is clamped to the int maximum before the cast.
    double kind = std::isnan(number) ? 0.0 : std::trunc(number) + 16.0;
    kind = std::fmax(kind, static_cast<double>(std::numeric_limits<int>::min()));
    kind = std::fmin(kind, static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<HandlerType>(static_cast<int>(kind));
}

int collect(lua_State* L)
{
    // The object is taken out of the live set through the userdata in slot 1 and deleted; if
    // nothing is taken, deleting null does nothing.
    delete static_cast<LuaWebSocket*>(manual::takePlainObject(L, 1, kLuaType, liveSockets()));
    return 0;
}

int pushNewSocket(lua_State* L, const std::string& url, const std::vector<std::string>& protocols,
                  const std::string& caFilePath)
{
    // The socket is bound to the main state rather than the calling coroutine, with a flag that
    // reports whether that state is still alive when a callback fires.
    lua_State* main = manual::mainStateOf(L);
    // nothrow new turns an allocation failure into a Lua error instead of a C++ exception.
    auto* ws = new (std::nothrow) LuaWebSocket(main, luaStateAliveFlag(main));
    if (!ws)
        return luaL_error(L, "WebSocket: out of memory");
    // An empty URL is refused with a log line: the socket never connects nor reports.
    ws->init(*ws, url, &protocols, caFilePath);
    // If the userdata cannot be pushed, nothing owns the socket, so it is deleted here.
    if (!manual::pushOwnedPlainObject(L, ws, kLuaType))
        delete ws;
    return 1;
}

int create(lua_State* L)
{
    tolua_Error err;
    const int n = lua_gettop(L);
    // Slot 1 must be the class table, as in cc.WebSocket:create(url), and slot 2 the URL.
    if (!tolua_isusertable(L, 1, kLuaType, 0, &err) || !tolua_isstring(L, 2, 0, &err))
        return argumentError(L, "create", &err);
    std::vector<std::string> protocols;
    std::string caFilePath;
    // A single extra argument is a protocol table, as in create(url, {"chat"}), or a CA path
    // string, as in create(url, "ca.pem"). Anything else raises.
    if (n == 3)
    {
        if (lua_istable(L, 3))
            luaval_to_std_vector_string(L, 3, &protocols, "create");
        else if (lua_isstring(L, 3))
            caFilePath = textAt(L, 3);
        else
            return luaL_error(L, "The second parameter should be a table contains protocols of string type or a "
                                 "string indicates ca certificate path!");
    }
    else if (n == 4)
    {
        // With four arguments, both the protocol table and the CA path are required.
        if (!tolua_istable(L, 3, 0, &err) || !tolua_isstring(L, 4, 0, &err))
            return argumentError(L, "create", &err);
        luaval_to_std_vector_string(L, 3, &protocols, "create");
        caFilePath = textAt(L, 4);
    }
    // With only a URL, or more than four arguments, no protocols and no CA path are passed.
    return pushNewSocket(L, textAt(L, 2), protocols, caFilePath);
}

int createByAProtocol(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kLuaType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "createByAProtocol", &err);
    // The single protocol from slot 3 becomes a one-element list, with no CA path.
    return pushNewSocket(L, textAt(L, 2), {textAt(L, 3)}, std::string());
}

int createByProtocolArray(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kLuaType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isusertype(L, 3, "CCArray", 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "createByProtocolArray", &err);
    std::vector<std::string> protocols;
    // A destroyed array (or nil) gives no protocols; elements are read up to
    // the first one that is not a string object.
    auto* array = dynamic_cast<__Array*>(static_cast<Ref*>(tolua_tousertype(L, 3, nullptr)));
    for (ssize_t i = 0, count = array ? array->count() : 0; i < count; ++i)
    {
        auto* text = dynamic_cast<__String*>(array->getObjectAtIndex(i));
        if (!text)
            break;
        protocols.push_back(text->getCString());
    }
    return pushNewSocket(L, textAt(L, 2), protocols, std::string());
}

int getReadyState(lua_State* L)
{
    tolua_Error err;
    if (!isSocket(L, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "getReadyState", &err);
    LuaWebSocket* ws = socketOrNull(L, "getReadyState");
    // A collected socket reports -1 instead of raising, unlike the other methods.
    lua_pushnumber(L, ws ? static_cast<int>(ws->getReadyState()) : -1);
    return 1;
}

int close(lua_State* L)
{
    tolua_Error err;
    if (!isSocket(L, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "close", &err);
    // Closing goes through closeAsync and returns nothing.
    liveSocket(L, "close")->closeAsync();
    return 0;
}

int sendString(lua_State* L)
{
    tolua_Error err;
    if (!isSocket(L, &err) || !tolua_isstring(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "sendString", &err);
    LuaWebSocket* ws = liveSocket(L, "sendString");
    const std::string message = textAt(L, 2);
    // Text that holds a zero byte goes out whole, as a binary message.
    if (std::strlen(message.c_str()) == message.size())
        ws->send(message);
    else
        ws->send(reinterpret_cast<const unsigned char*>(message.data()), static_cast<unsigned int>(message.size()));
    return 0;
}

int registerScriptHandler(lua_State* L)
{
    tolua_Error err;
    if (!isSocket(L, &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnumber(L, 3, 0, &err) ||
        !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "registerScriptHandler", &err);
    LuaWebSocket* ws = liveSocket(L, "registerScriptHandler");
    // A registry reference to the function is stored under the kind from slot 3, offset by
    // handlerKind.
    const int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(ws, handler, handlerKind(L, 3));
    return 0;
}

int unregisterScriptHandler(lua_State* L)
{
    tolua_Error err;
    if (!isSocket(L, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "unregisterScriptHandler", &err);
    LuaWebSocket* ws = liveSocket(L, "unregisterScriptHandler");
    // The kind from slot 2 gets the same offset as in registerScriptHandler, so the same script
    // number removes what it registered.
    ScriptHandlerMgr::getInstance()->removeObjectHandler(ws, handlerKind(L, 2));
    return 0;
}

int getUrl(lua_State* L)
{
    tolua_Error err;
    if (!isSocket(L, &err))
        return argumentError(L, "url", &err);
    // The URL is borrowed by reference and copied into Lua right away.
    const std::string& url = liveSocket(L, "url")->getUrl();
    lua_pushlstring(L, url.data(), url.size());
    return 1;
}

int getProtocol(lua_State* L)
{
    tolua_Error err;
    if (!isSocket(L, &err))
        return argumentError(L, "protocol", &err);
    const std::string protocol = liveSocket(L, "protocol")->getProtocol();
    lua_pushlstring(L, protocol.data(), protocol.size());
    return 1;
}

} // namespace

int tolua_web_socket_open(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, kLuaType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    // collect is installed as the garbage-collection function, so collecting the userdata deletes
    // the socket.
    tolua_cclass(L, "WebSocket", kLuaType, "", collect);
    // Like every bound class: pushes by run-time type and by short name find it.
    g_luaType[typeid(LuaWebSocket).name()] = kLuaType;
    g_typeCast["WebSocket"] = kLuaType;
    tolua_beginmodule(L, "WebSocket");
    tolua_function(L, "create", create);
    tolua_function(L, "createByAProtocol", createByAProtocol);
    tolua_function(L, "createByProtocolArray", createByProtocolArray);
    tolua_function(L, "getReadyState", getReadyState);
    tolua_function(L, "close", close);
    tolua_function(L, "sendString", sendString);
    // With a null setter, url and protocol are read-only properties.
    tolua_variable(L, "url", getUrl, nullptr);
    tolua_variable(L, "protocol", getProtocol, nullptr);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int register_web_socket_manual(lua_State* L)
{
    if (!L)
        return 0;
    // The metatable exists only after tolua_web_socket_open has registered the type. Without it,
    // nothing is added.
    luaL_getmetatable(L, kLuaType);
    if (lua_istable(L, -1))
    {
        lua_pushliteral(L, "registerScriptHandler");
        lua_pushcfunction(L, registerScriptHandler);
        // lua_rawset stores straight into the metatable without going through any metamethods.
        lua_rawset(L, -3);
        lua_pushliteral(L, "unregisterScriptHandler");
        lua_pushcfunction(L, unregisterScriptHandler);
        lua_rawset(L, -3);
    }
    // Pops the metatable, or the nil that luaL_getmetatable pushed when there was none.
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
