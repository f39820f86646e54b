#include "scripting/bindings/manual/LuaDownloader.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <lua.hpp>

#include "core/Log.h"
#include "network/Downloader.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaProtect.h"
#include "scripting/lua/LuaStateLifetime.h"

namespace tessera {

namespace {

using network::DownloaderHints;
using network::DownloadTask;

const char* const kMetatable = "cc.Downloader";

// A downloader of a script. It lives on the native heap, not in the userdata:
// its callbacks may run as long as it lives, and Lua frees userdata memory on
// its own schedule (or never runs the collector, when a script took __gc out
// of the metatable: then the downloader leaks, but nothing reads freed memory).
struct ScriptDownloader
{
    explicit ScriptDownloader(const DownloaderHints& hints, lua_State* main) : downloader(hints), mainState(main) {}

    network::Downloader downloader;
    // Callbacks run on the state's main thread; during a create call on the
    // thread making it (a refused task reports inside the call).
    lua_State* mainState;
    lua_State* callingState = nullptr;
};

// The userdata: the object, and a tag that says it is still there.
struct DownloaderBox
{
    ScriptDownloader* object;
    const void* tag;
};

const char kLiveTag = 0;

// The box at lo when it is a userdata of this class (metatable and size), else null.
DownloaderBox* boxAt(lua_State* L, int lo)
{
    if (lua_type(L, lo) != LUA_TUSERDATA || lua_objlen(L, lo) != sizeof(DownloaderBox) || !lua_getmetatable(L, lo))
        return nullptr;
    luaL_getmetatable(L, kMetatable);
    const bool ours = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return ours ? static_cast<DownloaderBox*>(lua_touserdata(L, lo)) : nullptr;
}

// The standard argument error, with the function named by the binding: the
// name Lua finds from the call site is lost in tail calls and pcall.
[[noreturn]] void argumentError(lua_State* L, int narg, const char* function, const char* message)
{
    luaL_error(L, "bad argument #%d to '%s' (%s)", narg, function, message);
    __builtin_unreachable();
}

DownloaderBox* checkBox(lua_State* L, const char* function)
{
    DownloaderBox* box = boxAt(L, 1);
    if (!box)
        argumentError(L, 1, function, "`Downloader' expected");
    return box;
}

// The downloader of the receiver; a collected one raises.
ScriptDownloader* checkDownloader(lua_State* L, const char* function)
{
    DownloaderBox* box = checkBox(L, function);
    if (box->tag != &kLiveTag || !box->object)
        bind::destroyedSelf(L, function);
    return box->object;
}

// The registry key of a downloader's callback table: its address.
void* callbackKey(ScriptDownloader* object) { return &object->downloader; }

// A URL, path or identifier: a string or number, else an argument error. Text
// after a zero byte is dropped: the back end names files and URLs by C
// strings, and a path cut short there would name the destination itself as
// the temporary file.
std::string textArgument(lua_State* L, int lo, const char* function)
{
    std::string text;
    if (lua_isnil(L, lo) || !luaval_to_std_string(L, lo, &text, function))
    {
        if (!lua_isnil(L, lo))
            luaL_error(L, "bad argument #%d to '%s' (string expected, got %s)", lo, function, luaL_typename(L, lo));
        text.clear();
    }
    text.resize(std::strlen(text.c_str()));
    return text;
}

void pushTaskTable(lua_State* L, const DownloadTask& task)
{
    lua_createtable(L, 0, 3);
    lua_pushlstring(L, task.identifier.data(), task.identifier.size());
    lua_setfield(L, -2, "identifier");
    lua_pushlstring(L, task.requestURL.data(), task.requestURL.size());
    lua_setfield(L, -2, "requestURL");
    lua_pushlstring(L, task.storagePath.data(), task.storagePath.size());
    lua_setfield(L, -2, "storagePath");
}

// Calls the script function stored under the setter's name with the task
// table and what push adds (it returns its count). Errors of the script are
// logged under the setter's name and dropped; nothing runs once the state has
// closed.
template <typename Push>
void invoke(ScriptDownloader* object, const std::shared_ptr<const bool>& alive, const char* setter,
            const DownloadTask& task, Push&& push)
{
    if (!alive || !*alive)
        return;
    lua_State* L = object->callingState ? object->callingState : object->mainState;
    void* key = callbackKey(object);
    luaProtectedCall(L, 0, 0, [&](lua_State* S) {
        lua_pushlightuserdata(S, key);
        lua_rawget(S, LUA_REGISTRYINDEX);
        if (!lua_istable(S, -1))
            return 0;
        lua_pushstring(S, setter);
        lua_rawget(S, -2);
        if (!lua_isfunction(S, -1))
            return 0;
        pushTaskTable(S, task);
        const int extra = push(S);
        // The function may end this downloader: nothing of it is read afterwards.
        if (lua_pcall(S, 1 + extra, 0, 0) != 0)
        {
            log("cc.Downloader.%s invoke callback error!", setter);
            lua_pop(S, 1);
        }
        return 0;
    });
}

// ---- functions ----

int newDownloader(lua_State* L)
{
    const int argc = lua_gettop(L);
    DownloaderHints hints;
    if (argc >= 2)
    {
        if (!lua_istable(L, argc))
        {
            log("cc.Downloader.new: first argument should be table if set");
            return 0;
        }
        lua_getfield(L, argc, "countOfMaxProcessingTasks");
        if (!lua_isnil(L, -1) && !luaval_to_uint32(L, -1, &hints.countOfMaxProcessingTasks, "new"))
            hints.countOfMaxProcessingTasks = 0;
        lua_getfield(L, argc, "timeoutInSeconds");
        if (!lua_isnil(L, -1) && !luaval_to_uint32(L, -1, &hints.timeoutInSeconds, "new"))
            hints.timeoutInSeconds = 0;
        // A suffix that is not text keeps the default; one holding a zero byte is cut there.
        lua_getfield(L, argc, "tempFileNameSuffix");
        std::string suffix;
        if (!lua_isnil(L, -1) && luaval_to_std_string(L, -1, &suffix, "new"))
            hints.tempFileNameSuffix = suffix.substr(0, std::strlen(suffix.c_str()));
        lua_pop(L, 3);
    }

    auto* box = static_cast<DownloaderBox*>(lua_newuserdata(L, sizeof(DownloaderBox)));
    box->object = nullptr;
    box->tag = nullptr;
    luaL_getmetatable(L, kMetatable);
    lua_setmetatable(L, -2);
    lua_newtable(L); // the callback table, made before the downloader so a failure leaves nothing running
    box->object = new (std::nothrow) ScriptDownloader(hints, manual::mainStateOf(L));
    if (!box->object)
        return luaL_error(L, "cc.Downloader.new: out of memory");
    box->tag = &kLiveTag;
    lua_pushlightuserdata(L, callbackKey(box->object));
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 1;
}

int createDownloadDataTask(lua_State* L)
{
    ScriptDownloader* object = checkDownloader(L, "createDownloadDataTask");
    const int argc = lua_gettop(L);
    if (argc < 2)
    {
        log("cc.Downloader.createDownloadDataTask parameter error");
        return 0;
    }
    const std::string url = textArgument(L, 2, "createDownloadDataTask");
    const std::string identifier = argc >= 3 ? textArgument(L, 3, "createDownloadDataTask") : std::string();
    object->callingState = L;
    const auto task = object->downloader.createDownloadDataTask(url, identifier);
    // The userdata at 1 keeps the box: even a downloader ended meanwhile left its object readable.
    DownloaderBox* box = boxAt(L, 1);
    if (box && box->tag == &kLiveTag)
        object->callingState = nullptr;
    if (!task)
    {
        lua_pushnil(L);
        return 1;
    }
    pushTaskTable(L, *task);
    return 1;
}

int createDownloadFileTask(lua_State* L)
{
    ScriptDownloader* object = checkDownloader(L, "createDownloadFileTask");
    const int argc = lua_gettop(L);
    if (argc < 3)
    {
        log("cc.Downloader.createDownloadFileTask parameter error!");
        return 0;
    }
    const std::string url = textArgument(L, 2, "createDownloadFileTask");
    const std::string path = textArgument(L, 3, "createDownloadFileTask");
    const std::string identifier = argc >= 4 ? textArgument(L, 4, "createDownloadFileTask") : std::string();
    object->callingState = L;
    const auto task = object->downloader.createDownloadFileTask(url, path, identifier);
    DownloaderBox* box = boxAt(L, 1);
    if (box && box->tag == &kLiveTag)
        object->callingState = nullptr;
    if (!task)
    {
        lua_pushnil(L);
        return 1;
    }
    pushTaskTable(L, *task);
    return 1;
}

// Checks the call, stores the function in the callback table; null (after the
// log line) for a wrong count.
ScriptDownloader* storeCallback(lua_State* L, const char* setter)
{
    ScriptDownloader* object = checkDownloader(L, setter);
    if (lua_gettop(L) != 2)
    {
        log("cc.Downloader.%s parameter error!", setter);
        return nullptr;
    }
    if (!lua_isfunction(L, 2))
        argumentError(L, 2, setter, "should be a function");
    void* key = callbackKey(object);
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1))
    {
        // Scripts can reach the registry: a table taken away is made again.
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, key);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushstring(L, setter);
    lua_pushvalue(L, 2);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return object;
}

int setOnFileTaskSuccess(lua_State* L)
{
    static const char* const setter = "setOnFileTaskSuccess";
    ScriptDownloader* object = storeCallback(L, setter);
    if (!object)
        return 0;
    auto alive = luaStateAliveFlag(L);
    object->downloader.onFileTaskSuccess = [object, alive](const DownloadTask& task) {
        invoke(object, alive, setter, task, [](lua_State*) { return 0; });
    };
    return 0;
}

int setOnTaskProgress(lua_State* L)
{
    static const char* const setter = "setOnTaskProgress";
    ScriptDownloader* object = storeCallback(L, setter);
    if (!object)
        return 0;
    auto alive = luaStateAliveFlag(L);
    object->downloader.onTaskProgress = [object, alive](const DownloadTask& task, int64_t bytesReceived,
                                                        int64_t totalBytesReceived, int64_t totalBytesExpected) {
        invoke(object, alive, setter, task, [&](lua_State* S) {
            lua_pushnumber(S, static_cast<lua_Number>(bytesReceived));
            lua_pushnumber(S, static_cast<lua_Number>(totalBytesReceived));
            lua_pushnumber(S, static_cast<lua_Number>(totalBytesExpected));
            return 3;
        });
    };
    return 0;
}

int setOnTaskError(lua_State* L)
{
    static const char* const setter = "setOnTaskError";
    ScriptDownloader* object = storeCallback(L, setter);
    if (!object)
        return 0;
    auto alive = luaStateAliveFlag(L);
    object->downloader.onTaskError = [object, alive](const DownloadTask& task, int errorCode, int errorCodeInternal,
                                                     const std::string& errorStr) {
        invoke(object, alive, setter, task, [&](lua_State* S) {
            lua_pushnumber(S, errorCode);
            lua_pushnumber(S, errorCodeInternal);
            lua_pushlstring(S, errorStr.data(), errorStr.size());
            return 3;
        });
    };
    return 0;
}

// Ends the downloader and its tasks before Lua frees the userdata; runs once
// however often a script calls it.
int collect(lua_State* L)
{
    DownloaderBox* box = checkBox(L, "__gc");
    if (box->tag != &kLiveTag || !box->object)
        return 0;
    ScriptDownloader* object = box->object;
    box->tag = nullptr;
    box->object = nullptr;
    lua_pushlightuserdata(L, callbackKey(object));
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    delete object;
    return 0;
}

int toString(lua_State* L)
{
    checkBox(L, "__tostring");
    lua_pushliteral(L, "[cc.Downloader]");
    return 1;
}

} // namespace

int register_downloader(lua_State* L)
{
    static const luaL_Reg methods[] = {
        {"createDownloadDataTask", createDownloadDataTask},
        {"createDownloadFileTask", createDownloadFileTask},
        {"setOnFileTaskSuccess", setOnFileTaskSuccess},
        {"setOnTaskProgress", setOnTaskProgress},
        {"setOnTaskError", setOnTaskError},
        {"__gc", collect},
        {"__tostring", toString},
        {nullptr, nullptr},
    };
    static const luaL_Reg functions[] = {
        {"new", newDownloader},
        {nullptr, nullptr},
    };
    const int top = lua_gettop(L);
    luaL_newmetatable(L, kMetatable);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, methods);
    luaL_register(L, "cc.Downloader", functions);
    lua_settop(L, top);
    return 1;
}

} // namespace tessera
