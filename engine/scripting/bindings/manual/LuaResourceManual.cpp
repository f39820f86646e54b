#include "scripting/bindings/manual/LuaResourceManual.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <lua.hpp>

#include "core/Console.h"
#include "core/Data.h"
#include "core/Director.h"
#include "core/LegacyString.h"
#include "core/Scheduler.h"
#include "platform/UserDefault.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaCallbackSupport.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

namespace {

// tolua++'s string reading: anything that is not a string (or a number) is
// the empty string.
std::string stringAt(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER)
        return std::string();
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

// The state of the running Lua engine, null when there is none (the call
// comes after the engine went away).
lua_State* liveState()
{
    LuaEngine* engine = manual::luaEngine();
    return engine ? engine->getLuaStack()->getLuaState() : nullptr;
}

// Calls the handler with the texture (or nil) and releases it: a load's
// function runs once. A handler id belongs to the state that made it: after
// the engine's state was replaced the answer goes nowhere.
void answerLoad(lua_State* owner, int handler, Texture2D* texture)
{
    lua_State* L = liveState();
    if (!L || L != owner)
        return;
    object_to_luaval<Texture2D>(L, "cc.Texture2D", texture);
    manual::callHandler(L, handler, 1);
    LuaEngine::getInstance()->removeScriptHandler(handler);
}

} // namespace

int lua_tessera_TextureCache_addImageAsync(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc < 2 || argc > 4)
        return luaL_error(L, "%s function of TextureCache has wrong number of arguments: %d, was expecting %d\n",
                          "cc.TextureCache:addImageAsync", argc, 2);
    auto* cache = bind::self<TextureCache>(L, "cc.TextureCache", "lua_tessera_TextureCache_addImageAsync");
    const std::string path = stringAt(L, 2);
    if (!lua_isfunction(L, 3))
        return bind::invalidArguments(L, "lua_tessera_TextureCache_addImageAsync");
    const std::string key = "[lua]" + (argc >= 3 ? stringAt(L, 4) : path);
    const bool toBack = argc >= 4 ? lua_toboolean(L, 5) != 0 : true;
    const int handler = toluafix_ref_function(L, 3, 0);
    cache->addImageAsync(
        path, [L, handler](Texture2D* texture) { answerLoad(L, handler, texture); }, key, toBack);
    return 0;
}

int lua_tessera_TextureCache_unbindImageAsync_(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bind::arityError(L, bind::Format::Member, "cc.TextureCache:unbindImageAsync", argc, 1);
    auto* cache = bind::self<TextureCache>(L, "cc.TextureCache", "lua_tessera_TextureCache_unbindImageAsync");
    if (lua_type(L, 2) != LUA_TSTRING && lua_type(L, 2) != LUA_TNUMBER)
        return bind::invalidArguments(L, "lua_tessera_TextureCache_unbindImageAsync");
    cache->unbindImageAsync("[lua]" + stringAt(L, 2));
    lua_settop(L, 1);
    return 1;
}

int lua_tessera_TextureCache_removeLongTimeUnusedTexturesWithCallback(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    const char* function = "lua_tessera_TextureCache_removeLongTimeUnusedTexturesWithCallback";
    if (argc < 1 || argc > 3)
        return bind::arityError(L, bind::Format::Member, "cc.TextureCache:removeLongTimeUnusedTexturesWithCallback",
                                argc, 1);
    auto* cache = bind::self<TextureCache>(L, "cc.TextureCache", function);
    int count = 0;
    double seconds = 600;
    if (!lua_isfunction(L, 2) || (argc >= 2 && !luaval_to_int32(L, 3, &count, function)) ||
        (argc >= 3 && !luaval_to_number(L, 4, &seconds, function)))
        return bind::invalidArguments(L, function);
    // The script is asked outside the cache's walk: a function that changed
    // the cache (removing textures, say) while the cache walks it would pull
    // the walk's ground away. First the candidates, then the script's answers
    // (a candidate the script has meanwhile taken out of the cache is skipped:
    // it may be gone), then the removal of those it accepted that still only
    // the cache holds. Candidates are not retained: that would reset their
    // idle time. The cache is kept while the script runs.
    struct Candidate
    {
        Texture2D* texture;
        float idle;
    };
    std::vector<Candidate> candidates;
    cache->removeLongTimeUnusedTexturesWithCallback(
        [&candidates](float idle, Texture2D* texture) {
            candidates.push_back({texture, idle});
            return false;
        },
        0, static_cast<float>(seconds));
    cache->retain();
    const int handler = toluafix_ref_function(L, 2, 0);
    std::unordered_set<Texture2D*> accepted;
    for (const Candidate& candidate : candidates)
    {
        if (cache->getTextureFilePath(candidate.texture).empty())
            continue;
        lua_pushnumber(L, candidate.idle);
        object_to_luaval<Texture2D>(L, "cc.Texture2D", candidate.texture);
        if (manual::callHandler(L, handler, 2) != 0)
            accepted.insert(candidate.texture);
    }
    LuaEngine::getInstance()->removeScriptHandler(handler);
    const unsigned int removed =
        accepted.empty() ? 0
                         : cache->removeLongTimeUnusedTexturesWithCallback(
                               [&accepted](float, Texture2D* texture) { return accepted.count(texture) != 0; }, count,
                               static_cast<float>(seconds));
    cache->release();
    lua_pushnumber(L, removed);
    return 1;
}

int tolua_tessera_FileUtils_getStringFromFile(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 || lua_type(L, 2) != LUA_TSTRING)
        return manual::wrongCount(L, "cc.FileUtils:getStringFromFile", argc, 1);
    const std::string full = FileUtils::getInstance()->fullPathForFilename(stringAt(L, 2));
    __String* text = full.empty() ? nullptr : __String::createWithContentsOfFile(full);
    // Text ends at its first zero byte.
    lua_pushstring(L, text ? text->getCString() : "");
    return 1;
}

int tolua_tessera_FileUtils_getDataFromFile(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 || lua_type(L, 2) != LUA_TSTRING)
        return manual::wrongCount(L, "cc.FileUtils:getDataFromFile", argc, 1);
    const Data data = FileUtils::getInstance()->getDataFromFile(stringAt(L, 2));
    if (data.isNull() || data.getSize() <= 0)
        lua_pushnil(L);
    else
        lua_pushlstring(L, reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
    return 1;
}

int tolua_tessera_UserDefault_getInstance(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manual::wrongCount(L, "cc.UserDefault:getInstance", argc, 0);
    luaval_push_plain_object(L, UserDefault::getInstance(), "cc.UserDefault");
    return 1;
}

int lua_tessera_Console_wait(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bind::arityError(L, bind::Format::StaticN, "cc.Console:wait", argc, 1);
    int seconds = 0;
    if (!luaval_to_int32(L, 2, &seconds, "lua_tessera_Console_wait"))
        return 0;
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 0;
}

int lua_tessera_Console_send(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return bind::arityError(L, bind::Format::StaticN, "cc.Console:send", argc, 2);
    int fd = 0;
    std::string text;
    if (!luaval_to_int32(L, 2, &fd, "lua_tessera_Console_send") ||
        !luaval_to_std_string(L, 3, &text, "lua_tessera_Console_send"))
        return 0;
    // The console's own sender: whole text, and a gone peer never raises SIGPIPE.
    Console::Utility::sendToConsole(fd, text.data(), text.size(), 0);
    return 0;
}

int lua_tessera_Console_addCommand(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return bind::arityError(L, bind::Format::StaticN, "cc.Console:addCommand", argc, 2);
    auto* console = bind::self<Console>(L, "cc.Console", "lua_tessera_Console_addCommand");
    ValueMap fields;
    if (lua_istable(L, 2) && lua_isfunction(L, 3) &&
        luaval_to_ccvaluemap(L, 2, &fields, "lua_tessera_Console_addCommand"))
    {
        const auto text = [&fields](const char* key) {
            const auto found = fields.find(key);
            return found == fields.end() ? std::string() : found->second.asString();
        };
        const int handler = toluafix_ref_function(L, 3, 0);
        ScriptHandlerMgr::getInstance()->addCustomHandler(console, handler);
        // The console calls from its own thread; the Lua state is the main
        // thread's, so the call is queued there (the console does not wait).
        // The scheduler is taken here, on the main thread, and kept.
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        scheduler->retain();
        std::shared_ptr<Scheduler> queue(scheduler, [](Scheduler* s) { s->release(); });
        Console::Command command(text("name"), text("help"), [L, handler, queue](int fd, const std::string& args) {
            queue->performFunctionInMainThread([L, handler, fd, args] {
                lua_State* state = liveState();
                if (!state || state != L)
                    return;
                lua_pushnumber(state, fd);
                lua_pushlstring(state, args.data(), args.size());
                manual::callHandler(state, handler, 2);
            });
        });
        console->addCommand(command);
    }
    lua_settop(L, 1);
    return 1;
}

namespace {

int platformIn(lua_State* L, const char* display, const char* function, std::initializer_list<int> codes)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bind::arityError(L, bind::Format::Member, display, argc, 0);
    auto* application = bind::selfInstance<Application>(L, "cc.Application", function, Application::getInstance());
    const int code = static_cast<int>(application->getTargetPlatform());
    bool found = false;
    for (int c : codes)
        found = found || c == code;
    lua_pushboolean(L, found);
    return 1;
}

} // namespace

int lua_tessera_Application_isIOS64bit(lua_State* L)
{
    if (!L)
        return 0;
    return platformIn(L, "cc.Application:isIOS64bit", "lua_tessera_Application_isIOS64bit", {4, 5});
}

int lua_tessera_Application_is64BitIOSDevice(lua_State* L)
{
    if (!L)
        return 0;
    return platformIn(L, "cc.Application:is64BitIOSDevice", "lua_tessera_Application_is64BitIOSDevice", {3, 4, 5});
}

} // namespace tessera
