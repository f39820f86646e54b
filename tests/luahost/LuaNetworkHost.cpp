/*
 * Starts local test servers on demand and adds Lua functions for them to the existing global
 * `host` table. Each accessor (httpServer, downloadServer, wsServer, wssServer, certificates)
 * creates its object inside one process-wide Servers instance on first call. If that object did
 * not start, the accessor raises a Lua error, so a script sees the failure as an ordinary error.
 * The "wss" server is built from the test certificates, which live in a temporary folder kept
 * beside them. host_pump runs the Director's scheduler frame by frame so network callbacks can
 * reach script handlers, and stopNetworkServers drops every server by replacing the shared
 * instance.
 */
#include "LuaNetworkHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "DownloadTestServer.h"
#include "HttpTestSupport.h"
#include "WebSocketTestServer.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "scripting/bindings/manual/LuaManualSupport.h"
#include "scripting/bindings/manual/LuaXmlHttpRequest.h"
#include "support/TempDir.h"

namespace luahost_test {

namespace {

// The "http" server and what it received.
class ScriptHttpServer
{
public:
    // Routes are registered before start(), and each handler records the request first, so
    // http_seen also lists requests answered with an error status. The result of start() is stored
    // instead of failing here, so the first script that asks for the server gets a Lua error.
    ScriptHttpServer()
    {
        httplib::Server& s = _server.server();
        s.Get("/text", [this](const httplib::Request& req, httplib::Response& res) {
            seen(req);
            res.set_header("X-One", "1");
            res.set_header("X-Two", "two");
            res.set_content("hello", "text/plain");
        });
        s.Get("/data.json", [this](const httplib::Request& req, httplib::Response& res) {
            seen(req);
            res.set_content("{\"a\":1}", "application/json");
        });
        s.Get("/bytes", [this](const httplib::Request& req, httplib::Response& res) {
            seen(req);
            // The std::string is built with an explicit length of 3 so the leading zero byte does
            // not cut the body short.
            res.set_content(std::string("\0\1\xff", 3), "application/octet-stream");
        });
        s.Get("/empty", [this](const httplib::Request& req, httplib::Response& res) {
            seen(req);
            res.set_content("", "text/plain");
        });
        // req.matches[1] is the digit group of the pattern, used both as the status and in the
        // body.
        s.Get(R"(/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            seen(req);
            res.status = std::stoi(req.matches[1]);
            res.set_content("status " + std::string(req.matches[1]), "text/plain");
        });
        // Sleeps on the server thread before replying; for example, /slow/250 holds that worker
        // for 250 ms, so a script sees the answer only after several pumped frames.
        s.Get(R"(/slow/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            seen(req);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(req.matches[1])));
            res.set_content("slow " + std::string(req.matches[1]), "text/plain");
        });
        // One handler is shared by six methods. A missing X-Test header gives an empty middle
        // field: a POST with body "x" and no header answers "POST||x".
        const auto echo = [this](const httplib::Request& req, httplib::Response& res) {
            seen(req);
            res.set_content(req.method + "|" + req.get_header_value("X-Test") + "|" + req.body, "text/plain");
        };
        s.Get("/echo", echo);
        s.Post("/echo", echo);
        s.Put("/echo", echo);
        s.Delete("/echo", echo);
        s.Options("/echo", echo);
        s.Patch("/echo", echo);
        // A server that failed to bind stays in Servers, so httpServer keeps raising its error
        // until stopNetworkServers replaces it.
        _running = _server.start();
    }

    bool running() const { return _running; }
    std::string url(const std::string& path) const { return _server.url(path); }

    // Returns a copy made under the lock, so the caller reads a stable list while handlers keep
    // appending.
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _seen;
    }

private:
    // Runs on the server's threads; the lock orders these appends against requests() on the Lua
    // thread.
    void seen(const httplib::Request& req)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _seen.push_back(req.method + " " + req.path);
    }

    http_test::LocalServer _server;
    bool _running = false;
    std::mutex _mutex;
    std::vector<std::string> _seen;
};

// The servers, made on first use and kept for the program.
struct Servers
{
    std::unique_ptr<ScriptHttpServer> http;
    std::unique_ptr<download_test::DownloadTestServer> download;
    std::unique_ptr<ws_test::TestServer> ws;
    // certificateDir is declared before certificates, so it is destroyed after them; wss is
    // declared last and is torn down before either.
    std::unique_ptr<tessera_test::TempDir> certificateDir;
    std::unique_ptr<ws_test::TestCertificates> certificates;
    std::unique_ptr<ws_test::TestServer> wss;
};

// A function-local static built on first call. stopNetworkServers assigns new contents instead of
// replacing the object, so every accessor keeps reaching the same Servers.
Servers& servers()
{
    static Servers s;
    return s;
}

// luaL_error does not return, so the reference below is returned only for a server that started.
ScriptHttpServer& httpServer(lua_State* L)
{
    auto& http = servers().http;
    if (!http)
        http.reset(new ScriptHttpServer());
    if (!http->running())
        luaL_error(L, "host: the http server did not start");
    return *http;
}

download_test::DownloadTestServer& downloadServer(lua_State* L)
{
    auto& download = servers().download;
    if (!download)
        download.reset(new download_test::DownloadTestServer());
    if (!download->running())
        luaL_error(L, "host: the download server did not start");
    return *download;
}

// The subprotocols alpha and beta are set only when the server is first built; they are what
// host.ws_handshakes reports in its offered and protocol fields.
ws_test::TestServer& wsServer(lua_State* L)
{
    auto& ws = servers().ws;
    if (!ws)
    {
        ws_test::TestServer::Options options;
        options.protocols = {"alpha", "beta"};
        ws.reset(new ws_test::TestServer(options));
    }
    if (!ws->ok())
        luaL_error(L, "host: the ws server did not start");
    return *ws;
}

// The certificate files are written into a TempDir made together with them, so the folder's path
// is passed to TestCertificates.
ws_test::TestCertificates& certificates(lua_State* L)
{
    Servers& s = servers();
    if (!s.certificates)
    {
        s.certificateDir.reset(new tessera_test::TempDir());
        s.certificates.reset(new ws_test::TestCertificates(s.certificateDir->path()));
    }
    if (!s.certificates->ok)
        luaL_error(L, "host: no test certificates");
    return *s.certificates;
}

// certificates(L) is called twice; the second call finds the object already made. A certificate
// failure raises its own error before any server is built.
ws_test::TestServer& wssServer(lua_State* L)
{
    auto& wss = servers().wss;
    if (!wss)
    {
        ws_test::TestServer::Options options;
        options.tls = true;
        options.certFile = certificates(L).serverCert;
        options.keyFile = certificates(L).serverKey;
        wss.reset(new ws_test::TestServer(options));
    }
    if (!wss->ok())
        luaL_error(L, "host: the wss server did not start");
    return *wss;
}

int host_url(lua_State* L)
{
    const std::string server = luaL_checkstring(L, 1);
    // path defaults to "/", so host.url("http") gives the http server's root URL.
    const std::string path = luaL_optstring(L, 2, "/");
    std::string url;
    // Each branch starts only the server it names. "closed" builds its URL by hand and starts
    // nothing.
    if (server == "http")
        url = httpServer(L).url(path);
    else if (server == "download")
        url = downloadServer(L).url(path);
    else if (server == "ws")
        url = wsServer(L).url(path);
    else if (server == "wss")
        url = wssServer(L).url(path);
    else if (server == "closed")
        url = "http://127.0.0.1:" + std::to_string(http_test::closedPort()) + path;
    else
        return luaL_error(L, "host: no server %s", server.c_str());
    lua_pushlstring(L, url.data(), url.size());
    return 1;
}

int host_ca_file(lua_State* L)
{
    // Needs only the certificates, not the wss server; lua_pushstring copies the path before the
    // function returns.
    lua_pushstring(L, certificates(L).caFile.c_str());
    return 1;
}

// The condition is kept in the registry: script handlers that run during an
// update empty this function's stack frame.
int host_pump(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    // The limit in seconds defaults to 10 and feeds a double duration, so 0.5 waits at most 500
    // ms.
    const double seconds = luaL_optnumber(L, 2, 10.0);
    lua_pushvalue(L, 1);
    // luaL_ref pops the copy pushed above. The reference must be freed on both exits, which is why
    // the error branch unrefs before rethrowing.
    const int condition = luaL_ref(L, LUA_REGISTRYINDEX);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    tessera::Scheduler* scheduler = tessera::Director::getInstance()->getScheduler();
    bool held = false;
    for (;;)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, condition);
        // An error in the condition propagates: its message stays on the stack and lua_error
        // rethrows it once the reference is freed.
        if (lua_pcall(L, 0, 1, 0) != 0)
        {
            luaL_unref(L, LUA_REGISTRYINDEX, condition);
            return lua_error(L);
        }
        held = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        // The condition is tested before the first update, so one that already holds returns at
        // once with no frame run. The deadline is checked after the call, so a timed-out pump
        // still evaluates the condition one last time.
        if (held || std::chrono::steady_clock::now() > end)
            break;
        // A fixed 0.016 s step, about one frame at 60 per second, whatever real time has passed;
        // the 1 ms sleep gives server threads time to answer.
        scheduler->update(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    luaL_unref(L, LUA_REGISTRYINDEX, condition);
    // Discards anything handlers left in this frame before pushing the single result.
    lua_settop(L, 0);
    lua_pushboolean(L, held);
    return 1;
}

void pushStrings(lua_State* L, const std::vector<std::string>& strings)
{
    // The table is preallocated as an array; Lua indices start at 1, hence i + 1.
    lua_createtable(L, static_cast<int>(strings.size()), 0);
    for (size_t i = 0; i < strings.size(); ++i)
    {
        lua_pushlstring(L, strings[i].data(), strings[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

int host_http_seen(lua_State* L)
{
    // Starts the http server if no script has used it yet, in which case the list is empty.
    pushStrings(L, httpServer(L).requests());
    return 1;
}

int host_release(lua_State* L)
{
    downloadServer(L).release(luaL_checkstring(L, 1));
    return 0;
}

int host_holding(lua_State* L)
{
    pushStrings(L, downloadServer(L).holding());
    return 1;
}

int host_download_stall(lua_State* L)
{
    // Any truthy Lua value, including 0, selects STALL_HALF; only nil, false or a missing argument
    // select FULL.
    downloadServer(L).setFreshMode(lua_toboolean(L, 1) ? download_test::DownloadTestServer::FreshMode::STALL_HALF
                                                       : download_test::DownloadTestServer::FreshMode::FULL);
    return 0;
}

int host_ws_send(lua_State* L)
{
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, 1, &length);
    // luaL_checklstring keeps embedded zero bytes. A missing second argument counts as false.
    wsServer(L).send(std::string(bytes, length), lua_toboolean(L, 2) != 0);
    return 0;
}

int host_ws_close_all(lua_State* L)
{
    wsServer(L).closeAll();
    return 0;
}

int host_ws_clear(lua_State* L)
{
    // Clears the server's records so later checks see only what happens after this call.
    wsServer(L).clearRecords();
    return 0;
}

int host_ws_messages(lua_State* L)
{
    // Works on a copy of the records, so the table is built without holding anything on the
    // server.
    const std::vector<ws_test::Message> messages = wsServer(L).messages();
    lua_createtable(L, static_cast<int>(messages.size()), 0);
    for (size_t i = 0; i < messages.size(); ++i)
    {
        lua_createtable(L, 0, 2);
        // Bytes are pushed with their length so binary payloads keep their zero bytes.
        lua_pushlstring(L, messages[i].bytes.data(), messages[i].bytes.size());
        lua_setfield(L, -2, "bytes");
        lua_pushboolean(L, messages[i].binary);
        lua_setfield(L, -2, "binary");
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int host_ws_handshakes(lua_State* L)
{
    const std::vector<ws_test::Handshake> handshakes = wsServer(L).handshakes();
    lua_createtable(L, static_cast<int>(handshakes.size()), 0);
    for (size_t i = 0; i < handshakes.size(); ++i)
    {
        lua_createtable(L, 0, 3);
        lua_pushstring(L, handshakes[i].path.c_str());
        lua_setfield(L, -2, "path");
        lua_pushstring(L, handshakes[i].offered.c_str());
        lua_setfield(L, -2, "offered");
        lua_pushstring(L, handshakes[i].protocol.c_str());
        lua_setfield(L, -2, "protocol");
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// The reference count of a "cc.XMLHttpRequest": 1 once no exchange holds it.
int host_xhr_references(lua_State* L)
{
    void* object = nullptr;
    // A false result and a null pointer both raise a Lua error instead of reading the object.
    if (!tessera::manual::plainUserdataAt(L, 1, "cc.XMLHttpRequest", &object) || !object)
        return luaL_error(L, "host: not a live XMLHttpRequest");
    lua_pushinteger(L, static_cast<tessera::LuaMinXmlHttpRequest*>(object)->getReferenceCount());
    return 1;
}

// registerNetworkHost merges these into host; the nullptr pair ends the list, as luaL_register
// requires.
const luaL_Reg kNetworkHost[] = {
    {"xhr_references", host_xhr_references},
    {"url", host_url},
    {"ca_file", host_ca_file},
    {"pump", host_pump},
    {"http_seen", host_http_seen},
    {"release", host_release},
    {"holding", host_holding},
    {"download_stall", host_download_stall},
    {"ws_send", host_ws_send},
    {"ws_close_all", host_ws_close_all},
    {"ws_clear", host_ws_clear},
    {"ws_messages", host_ws_messages},
    {"ws_handshakes", host_ws_handshakes},
    {nullptr, nullptr},
};

} // namespace

// Assigning a fresh Servers destroys each held server in reverse member order. The static itself
// survives, so the accessors build new servers on next use.
void stopNetworkServers() { servers() = Servers(); }

// The global host table must already exist: luaL_register with a null name adds the functions to
// the table at the stack top, and the pop restores the stack.
void registerNetworkHost(lua_State* L)
{
    lua_getglobal(L, "host");
    luaL_register(L, nullptr, kNetworkHost);
    lua_pop(L, 1);
}

} // namespace luahost_test
