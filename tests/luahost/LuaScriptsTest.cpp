// Runs every tests/lua/*.lua file as one test case, each in a fresh LuaEngine
// (installed as the script engine) over a FileUtils whose bundle is tests/lua/
// (so require finds tests/lua/support/). Scripts report through the `host`
// table, make engine objects of the fake classes of FakeBindings.h through it,
// and reach the conversions through `conv` and the local network servers
// through the calls of LuaNetworkHost.h; an error that escapes a script fails
// its case through __G__TRACKBACK__.

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "FakeBindings.h"
#include "LuaAudioHost.h"
#include "LuaHostFixture.h"
#include "LuaNetworkHost.h"
#include "audio/AudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "core/Director.h"
#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerTouch.h"
#include "core/EventMouse.h"
#include "core/EventTouch.h"
#include "core/Properties.h"
#include "core/Scheduler.h"
#include "core/Touch.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "platform/StandardUserDefaults.h"
#include "platform/UserDefault.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaManualPatch.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/tolua_fast_index.h"

using namespace tessera;

namespace tessera {
// The generated registration of tests/luahost/bindings/.
int register_all_bindtest(lua_State* tolua_S);
} // namespace tessera

namespace {

// ---- conv: each reader as a script function returning ok and what it read ----

// Runs a reader on argument 1 (or on the position given as argument 2) and fails
// the case when the reader left the stack changed.
template <typename Read> int readAt(lua_State* L, Read&& read)
{
    const int lo = lua_isnoneornil(L, 2) ? 1 : static_cast<int>(lua_tointeger(L, 2));
    const int top = lua_gettop(L);
    const bool ok = read(lo);
    if (lua_gettop(L) != top)
        return luaL_error(L, "the reader changed the stack height from %d to %d", top, lua_gettop(L));
    lua_pushboolean(L, ok);
    return 1;
}

template <typename T, bool (*Reader)(lua_State*, int, T*, const char*)> int numberReader(lua_State* L)
{
    T value{};
    readAt(L, [&](int lo) { return Reader(L, lo, &value, "conv"); });
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 2;
}

int conv_boolean(lua_State* L)
{
    bool value = true; // readers write nothing on failure
    readAt(L, [&](int lo) { return luaval_to_boolean(L, lo, &value, "conv"); });
    lua_pushboolean(L, value);
    return 2;
}

int conv_std_string(lua_State* L)
{
    std::string value = "untouched";
    readAt(L, [&](int lo) { return luaval_to_std_string(L, lo, &value, "conv"); });
    lua_pushlstring(L, value.data(), value.size());
    return 2;
}

// Record readers start from a record of 9s (bytes 9) so untouched fields show.
template <typename T, bool (*Reader)(lua_State*, int, T*, const char*), void (*Writer)(lua_State*, const T&)>
int recordReader(lua_State* L, T value)
{
    readAt(L, [&](int lo) { return Reader(L, lo, &value, "conv"); });
    Writer(L, value);
    return 2;
}

int conv_vec2(lua_State* L) { return recordReader<Vec2, luaval_to_vec2, vec2_to_luaval>(L, Vec2(9, 9)); }
int conv_vec3(lua_State* L) { return recordReader<Vec3, luaval_to_vec3, vec3_to_luaval>(L, Vec3(9, 9, 9)); }
int conv_quaternion(lua_State* L)
{
    return recordReader<Quaternion, luaval_to_quaternion, quaternion_to_luaval>(L, Quaternion(9, 9, 9, 9));
}
int conv_size(lua_State* L) { return recordReader<Size, luaval_to_size, size_to_luaval>(L, Size(9, 9)); }
int conv_rect(lua_State* L) { return recordReader<Rect, luaval_to_rect, rect_to_luaval>(L, Rect(9, 9, 9, 9)); }
int conv_color3b(lua_State* L)
{
    return recordReader<Color3B, luaval_to_color3b, color3b_to_luaval>(L, Color3B(9, 9, 9));
}
int conv_color4b(lua_State* L)
{
    return recordReader<Color4B, luaval_to_color4b, color4b_to_luaval>(L, Color4B(9, 9, 9, 9));
}
int conv_color4f(lua_State* L)
{
    return recordReader<Color4F, luaval_to_color4f, color4f_to_luaval>(L, Color4F(9, 9, 9, 9));
}
int conv_blendfunc(lua_State* L)
{
    return recordReader<BlendFunc, luaval_to_blendfunc, blendfunc_to_luaval>(L, BlendFunc{9, 9});
}
int conv_affinetransform(lua_State* L)
{
    return recordReader<AffineTransform, luaval_to_affinetransform, affinetransform_to_luaval>(
        L, AffineTransform{9, 9, 9, 9, 9, 9});
}
int conv_mat4(lua_State* L)
{
    Mat4 m;
    std::fill(m.m, m.m + 16, 9.0f);
    return recordReader<Mat4, luaval_to_mat4, mat4_to_luaval>(L, m);
}
int conv_fontdefinition(lua_State* L)
{
    FontDefinition def;
    def._fontName = "untouched";
    def._fontSize = 9;
    def._shadow._shadowBlur = 9;
    def._stroke._strokeSize = 9;
    def._stroke._strokeColor = Color3B(9, 9, 9);
    return recordReader<FontDefinition, luaval_to_fontdefinition, fontdefinition_to_luaval>(L, def);
}
int conv_ttfconfig(lua_State* L)
{
    return recordReader<TTFConfig, luaval_to_ttfconfig, ttfconfig_to_luaval>(
        L, TTFConfig("untouched", 9, GlyphCollection::CUSTOM, "untouched", true, 9));
}

int conv_array_of_vec2(lua_State* L)
{
    Vec2* points = nullptr;
    int count = -1;
    readAt(L, [&](int lo) { return luaval_to_array_of_vec2(L, lo, &points, &count, "conv"); });
    if (!points)
    {
        lua_pushstring(L, count == -1 ? "untouched" : "count without points");
        return 2;
    }
    lua_createtable(L, 0, 0);
    for (int i = 0; i < count; ++i)
    {
        vec2_to_luaval(L, points[i]);
        lua_rawseti(L, -2, i + 1);
    }
    delete[] points;
    return 2;
}

int conv_std_vector_string(lua_State* L)
{
    std::vector<std::string> v;
    readAt(L, [&](int lo) { return luaval_to_std_vector_string(L, lo, &v, "conv"); });
    ccvector_std_string_to_luaval(L, v);
    return 2;
}

int conv_std_vector_int(lua_State* L)
{
    std::vector<int> v;
    readAt(L, [&](int lo) { return luaval_to_std_vector_int(L, lo, &v, "conv"); });
    lua_createtable(L, 0, 0);
    for (size_t i = 0; i < v.size(); ++i)
    {
        lua_pushnumber(L, v[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 2;
}

int conv_std_vector_float(lua_State* L)
{
    std::vector<float> v;
    readAt(L, [&](int lo) { return luaval_to_std_vector_float(L, lo, &v, "conv"); });
    ccvector_float_to_luaval(L, v);
    return 2;
}

int conv_std_map_string_string(lua_State* L)
{
    std::unordered_map<std::string, std::string> m;
    readAt(L, [&](int lo) { return luaval_to_std_map_string_string(L, lo, &m, "conv"); });
    lua_createtable(L, 0, 0);
    for (const auto& kv : m)
    {
        lua_pushlstring(L, kv.first.data(), kv.first.size());
        lua_pushlstring(L, kv.second.data(), kv.second.size());
        lua_rawset(L, -3);
    }
    return 2;
}

// A timeline clip from a table {name, startIndex, endIndex}; untouched fields show "untouched" and 9.
int conv_animationinfo(lua_State* L)
{
    studio::timeline::AnimationInfo info("untouched", 9, 9);
    readAt(L, [&](int lo) { return luaval_to_animationInfo(L, lo, &info, "conv"); });
    animationInfo_to_luaval(L, info);
    return 2;
}

// Value readers: ok and the Value read as text (see describe).
int conv_ccvalue(lua_State* L)
{
    Value value("untouched");
    readAt(L, [&](int lo) { return luaval_to_ccvalue(L, lo, &value, "conv"); });
    lua_pushstring(L, luahost_test::describe(value).c_str());
    return 2;
}

int conv_ccvaluevector(lua_State* L)
{
    ValueVector vector;
    readAt(L, [&](int lo) { return luaval_to_ccvaluevector(L, lo, &vector, "conv"); });
    lua_pushstring(L, luahost_test::describe(Value(vector)).c_str());
    return 2;
}

int conv_ccvaluemap(lua_State* L)
{
    ValueMap map;
    readAt(L, [&](int lo) { return luaval_to_ccvaluemap(L, lo, &map, "conv"); });
    lua_pushstring(L, luahost_test::describe(Value(map)).c_str());
    return 2;
}

int conv_ccvaluemapintkey(lua_State* L)
{
    ValueMapIntKey map;
    readAt(L, [&](int lo) { return luaval_to_ccvaluemapintkey(L, lo, &map, "conv"); });
    lua_pushstring(L, luahost_test::describe(Value(map)).c_str());
    return 2;
}

// variadic(receiver, ...): the arguments after the receiver.
int conv_variadic(lua_State* L)
{
    ValueVector vector;
    const bool ok = luavals_variadic_to_ccvaluevector(L, lua_gettop(L) - 1, &vector);
    lua_pushboolean(L, ok);
    lua_pushstring(L, luahost_test::describe(Value(vector)).c_str());
    return 2;
}

// roundtrip(v): read as a Value and written back.
int conv_roundtrip(lua_State* L)
{
    Value value;
    luaval_to_ccvalue(L, 1, &value, "conv");
    ccvalue_to_luaval(L, value);
    return 1;
}

const luaL_Reg kConv[] = {
    {"ccvalue", conv_ccvalue},
    {"ccvaluevector", conv_ccvaluevector},
    {"ccvaluemap", conv_ccvaluemap},
    {"ccvaluemapintkey", conv_ccvaluemapintkey},
    {"variadic", conv_variadic},
    {"roundtrip", conv_roundtrip},
    {"number", numberReader<double, luaval_to_number>},
    {"int32", numberReader<int, luaval_to_int32>},
    {"uint32", numberReader<unsigned int, luaval_to_uint32>},
    {"uint16", numberReader<unsigned short, luaval_to_uint16>},
    {"long", numberReader<long, luaval_to_long>},
    {"ssize", numberReader<ssize_t, luaval_to_ssize>},
    {"boolean", conv_boolean},
    {"std_string", conv_std_string},
    {"vec2", conv_vec2},
    {"vec3", conv_vec3},
    {"quaternion", conv_quaternion},
    {"size", conv_size},
    {"rect", conv_rect},
    {"color3b", conv_color3b},
    {"color4b", conv_color4b},
    {"color4f", conv_color4f},
    {"blendfunc", conv_blendfunc},
    {"affinetransform", conv_affinetransform},
    {"mat4", conv_mat4},
    {"fontdefinition", conv_fontdefinition},
    {"ttfconfig", conv_ttfconfig},
    {"array_of_vec2", conv_array_of_vec2},
    {"std_vector_string", conv_std_vector_string},
    {"std_vector_int", conv_std_vector_int},
    {"std_vector_float", conv_std_vector_float},
    {"std_map_string_string", conv_std_map_string_string},
    {"animationinfo", conv_animationinfo},
    {nullptr, nullptr},
};

// ---- host: reporting and the engine operations scripts cannot reach yet ----

struct ScriptRun
{
    std::string script;
    LuaStack* stack = nullptr;
    tessera_test::TempDir* scratch = nullptr;
    int checks = 0;
    std::map<int, Ref*> objects; // made by host.new and not destroyed, by handle
    int lastHandle = 0;
    std::vector<EventListener*> listeners; // added by host.listen, removed at the end
    std::map<std::string, int> heard;      // events host.listen's listeners received
};

ScriptRun* runOf(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "luahost_test_run");
    auto* run = static_cast<ScriptRun*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return run;
}

int host_fail(lua_State* L)
{
    ADD_FAILURE() << runOf(L)->script << ": " << luaL_checkstring(L, 1);
    return 0;
}

int host_pass(lua_State* L)
{
    ++runOf(L)->checks;
    return 0;
}

// capture(fn, ...) -> what was logged, ok, error
int host_capture(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const int args = lua_gettop(L) - 1;
    ::testing::internal::CaptureStdout();
    const int status = lua_pcall(L, args, 0, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    lua_pushlstring(L, out.data(), out.size());
    lua_pushboolean(L, status == 0);
    if (status != 0)
        lua_pushvalue(L, -3);
    else
        lua_pushnil(L);
    return 3;
}

int host_reload(lua_State* L)
{
    lua_pushinteger(L, runOf(L)->stack->reload(lua_tostring(L, 1)));
    return 1;
}

int host_flat(lua_State* L)
{
    LuaEngine::isFlatPath = lua_toboolean(L, 1) != 0;
    return 0;
}

// write(relative, text): a file in a scratch folder that FileUtils searches first.
int host_write(lua_State* L)
{
    size_t len = 0;
    const char* text = luaL_checklstring(L, 2, &len);
    runOf(L)->scratch->write(luaL_checkstring(L, 1), std::string(text, len));
    FileUtils::getInstance()->purgeCachedEntries();
    return 0;
}

// new(kind) -> object, handle: a new engine object ("node", "sprite",
// "unregistered"), pushed as "cc.Node", or "widget" (a widget of no script
// class), pushed as "ccui.Widget"; it lives until host.destroy or the end of
// the script.
int host_new(lua_State* L)
{
    const std::string kind = luaL_checkstring(L, 1);
    Node* object = nullptr;
    const char* luaType = "cc.Node";
    if (kind == "sprite")
        object = new luahost_test::FakeSprite();
    else if (kind == "unregistered")
        object = new luahost_test::FakeUnregistered();
    else if (kind == "node")
        object = new luahost_test::FakeNode();
    else if (kind == "widget")
    {
        object = new luahost_test::FakeWidget();
        luaType = "ccui.Widget";
    }
    if (!object)
        return luaL_error(L, "no such kind: %s", kind.c_str());
    object->init();
    ScriptRun* run = runOf(L);
    run->objects[++run->lastHandle] = object;
    object_to_luaval(L, luaType, object);
    lua_pushinteger(L, run->lastHandle);
    return 2;
}

// The object of argument 1: a userdata of a live object or a handle.
Ref* objectArgument(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TNUMBER)
    {
        auto& objects = runOf(L)->objects;
        const auto it = objects.find(static_cast<int>(lua_tointeger(L, 1)));
        if (it == objects.end())
            luaL_error(L, "host: no object under that handle");
        return it->second;
    }
    Ref* object = nullptr;
    if (!luaval_to_object(L, 1, "cc.Ref", &object, "host") || !object)
        luaL_error(L, "host: not a live engine object");
    return object;
}

// destroy(object or handle): the engine object goes away (its last reference
// released).
int host_destroy(lua_State* L)
{
    Ref* object = objectArgument(L);
    auto& objects = runOf(L)->objects;
    for (auto it = objects.begin(); it != objects.end(); ++it)
    {
        if (it->second == object)
        {
            objects.erase(it);
            break;
        }
    }
    object->release();
    return 0;
}

// push(object or handle, type): the object pushed again under type.
int host_push(lua_State* L)
{
    Ref* object = objectArgument(L);
    object_to_luaval(L, luaL_checkstring(L, 2), object);
    return 1;
}

// handler(object or handle, kind): the handler id the registry keeps, 0 for none.
int host_handler(lua_State* L)
{
    Ref* object = objectArgument(L);
    const auto type = static_cast<ScriptHandlerMgr::HandlerType>(luaL_checkinteger(L, 2));
    lua_pushinteger(L, ScriptHandlerMgr::getInstance()->getObjectHandler(object, type));
    return 1;
}

// call(id, ...): the function kept under the handler id called with the
// arguments, as engine events call it; its result as an int.
int host_call(lua_State* L)
{
    const int id = static_cast<int>(luaL_checkinteger(L, 1));
    lua_remove(L, 1);
    lua_pushinteger(L, runOf(L)->stack->executeFunctionByHandler(id, lua_gettop(L)));
    return 1;
}

// drain(): the end of a frame for objects: the current autorelease pool is
// cleared, releasing what nothing else holds.
int host_drain(lua_State*)
{
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

// luatype(value): its Lua type as tolua++ names it.
int host_luatype(lua_State* L)
{
    lua_pushstring(L, luahost_test::luaTypeAt(L, 1).c_str());
    return 1;
}

// fixture(name) -> the full path of tests/fixtures/<name>.
int host_fixture(lua_State* L)
{
    lua_pushstring(L, (std::string(TESSERA_FIXTURES_DIR) + "/" + luaL_checkstring(L, 1)).c_str());
    return 1;
}

// update(dt): one update of the Director's scheduler (functions queued for the
// main thread run at its end).
int host_update(lua_State* L)
{
    Director::getInstance()->getScheduler()->update(static_cast<float>(luaL_optnumber(L, 1, 0)));
    return 0;
}

// sleep(ms)
int host_sleep(lua_State* L)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(luaL_checkinteger(L, 1)));
    return 0;
}

// timer(interval): a timer no scheduler drives, pushed as "cc.Timer" (scripts
// get timers, they never make them); it triggers nothing.
int host_timer(lua_State* L)
{
    auto* timer = new TimerScriptHandler();
    timer->initWithScriptHandler(0, static_cast<float>(luaL_optnumber(L, 1, 0)));
    timer->autorelease();
    object_to_luaval<Timer>(L, "cc.Timer", timer);
    return 1;
}

// userdefault(): the saved settings, as the hand-written getInstance pushes them.
int host_userdefault(lua_State* L)
{
    object_to_luaval<UserDefault>(L, "cc.UserDefault", UserDefault::getInstance());
    return 1;
}

// properties(url): a properties tree the script owns, as the hand-written
// createNonRefCounted hands it over (nil when the url names nothing).
int host_properties(lua_State* L)
{
    bind::pushOwned(L, Properties::createNonRefCounted(luaL_checkstring(L, 1)), "cc.Properties");
    return 1;
}

// listen(name): a native listener on the Director's dispatcher counting what it
// hears: "touch" for touches (one by one, began), any other name for custom events
// of that name. heard(name) -> the count.
int host_listen(lua_State* L)
{
    ScriptRun* run = runOf(L);
    const std::string name = luaL_checkstring(L, 1);
    EventListener* listener = nullptr;
    if (name == "touch")
    {
        auto* touches = EventListenerTouchOneByOne::create();
        touches->onTouchBegan = [run](Touch*, Event*) {
            ++run->heard["touch"];
            return false;
        };
        listener = touches;
    }
    else
        listener = EventListenerCustom::create(name, [run, name](EventCustom*) { ++run->heard[name]; });
    listener->retain();
    run->listeners.push_back(listener);
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    return 0;
}

int host_heard(lua_State* L)
{
    lua_pushinteger(L, runOf(L)->heard[luaL_checkstring(L, 1)]);
    return 1;
}

// dispatch(kind): an event of that kind ("touch": one touch beginning,
// "acceleration", "keyboard", "mouse") through the Director's dispatcher.
int host_dispatch(lua_State* L)
{
    const std::string kind = luaL_checkstring(L, 1);
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (kind == "touch")
    {
        Touch* touch = new Touch();
        touch->setTouchInfo(0, 10, 10);
        EventTouch event;
        event.setEventCode(EventTouch::EventCode::BEGAN);
        event.setTouches({touch});
        dispatcher->dispatchEvent(&event);
        touch->release();
    }
    else if (kind == "acceleration")
    {
        Acceleration acceleration;
        EventAcceleration event(acceleration);
        dispatcher->dispatchEvent(&event);
    }
    else if (kind == "keyboard")
    {
        EventKeyboard event(EventKeyboard::KeyCode::KEY_A, true);
        dispatcher->dispatchEvent(&event);
    }
    else if (kind == "mouse")
    {
        EventMouse event(EventMouse::MouseEventType::MOUSE_DOWN);
        dispatcher->dispatchEvent(&event);
    }
    else
        return luaL_error(L, "no such event kind: %s", kind.c_str());
    return 0;
}

void addPatchRows(lua_State* L, const manual::PatchRow* table, size_t rows)
{
    for (size_t r = 0; r < rows; ++r)
    {
        lua_getfield(L, -1, table[r].luaType);
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, table[r].luaType);
        }
        for (size_t f = 0; f < table[r].count; ++f)
        {
            lua_pushboolean(L, 1);
            lua_setfield(L, -2, table[r].functions[f].name);
        }
        lua_pop(L, 1);
    }
}

// manual() -> {["cc.Node"] = {registerScriptHandler = true, ...}, ...}: the
// hand-written functions patched into the generated classes.
int host_manual(lua_State* L)
{
    lua_newtable(L);
    size_t rows = 0;
    const manual::PatchRow* core = manual::patchTable(&rows);
    addPatchRows(L, core, rows);
    const manual::PatchRow* studio = manual::studioPatchTable(&rows);
    addPatchRows(L, studio, rows);
    const manual::PatchRow* ui = manual::uiPatchTable(&rows);
    addPatchRows(L, ui, rows);
    const manual::PatchRow* video = manual::videoPatchTable(&rows);
    addPatchRows(L, video, rows);
    const manual::PatchRow* webView = manual::webViewPatchTable(&rows);
    addPatchRows(L, webView, rows);
    const manual::PatchRow* focusLinks = manual::uiFocusLinkPatchTable(&rows);
    addPatchRows(L, focusLinks, rows);
    const manual::PatchRow* skeleton = manual::skeletonPatchTable(&rows);
    addPatchRows(L, skeleton, rows);
    return 1;
}

const luaL_Reg kHost[] = {
    {"fail", host_fail},
    {"pass", host_pass},
    {"capture", host_capture},
    {"reload", host_reload},
    {"flat", host_flat},
    {"write", host_write},
    {"new", host_new},
    {"destroy", host_destroy},
    {"push", host_push},
    {"luatype", host_luatype},
    {"handler", host_handler},
    {"call", host_call},
    {"drain", host_drain},
    {"fixture", host_fixture},
    {"update", host_update},
    {"sleep", host_sleep},
    {"timer", host_timer},
    {"userdefault", host_userdefault},
    {"properties", host_properties},
    {"listen", host_listen},
    {"heard", host_heard},
    {"dispatch", host_dispatch},
    {"manual", host_manual},
    {nullptr, nullptr},
};

int traceback(lua_State* L)
{
    const char* message = lua_tostring(L, 1);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_pushstring(L, message ? message : "(error object is not a string)");
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    ADD_FAILURE() << runOf(L)->script << ": " << lua_tostring(L, -1);
    return 0;
}

std::vector<std::string> listScripts()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(TESSERA_LUA_TESTS_DIR))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class LuaScripts : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        platform::setBundlePath(std::string(TESSERA_LUA_TESTS_DIR) + "/");
        platform::setWritablePath(writable.path());
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setSearchPaths({scratch.path(), std::string(TESSERA_LUA_TESTS_DIR) + "/"});
        LuaEngine::isFlatPath = false;
    }

    void TearDown() override
    {
        LuaEngine::isFlatPath = false;
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Saved settings are written before their folder goes, and read from the next one.
        UserDefault::destroyInstance();
        platform::StandardUserDefaults::reset();
        FileUtils::destroyInstance();
    }

    tessera_test::TempDir writable;
    tessera_test::TempDir scratch;
};

TEST(LuaScriptFiles, TheFolderHoldsScripts) { EXPECT_FALSE(listScripts().empty()) << TESSERA_LUA_TESTS_DIR; }

TEST_P(LuaScripts, Run)
{
    ScriptRun run;
    run.script = GetParam();
    run.scratch = &scratch;
    LuaEngine* engine = LuaEngine::getInstance();
    ASSERT_NE(engine, nullptr);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    run.stack = engine->getLuaStack();
    lua_State* L = run.stack->getLuaState();

    lua_pushlightuserdata(L, &run);
    lua_setfield(L, LUA_REGISTRYINDEX, "luahost_test_run");
    luaL_register(L, "conv", kConv);
    luaL_register(L, "host", kHost);
    lua_settop(L, 0);
    luahost_test::registerNetworkHost(L);
    luahost_test::registerAudioHost(L);
    lua_register(L, "__G__TRACKBACK__", traceback);
    luahost_test::registerFakeClasses(L);
    register_all_bindtest(L);
    // Registered after the state's set-up: their look-up is set up again.
    tolua_fast_index_open(L);
    run.stack->addSearchPath("support");

    run.stack->executeScriptFile(run.script.c_str());
    EXPECT_GT(run.checks, 0) << run.script << " made no check";
    for (const auto& entry : run.objects)
        entry.second->release();
    for (EventListener* listener : run.listeners)
    {
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        listener->release();
    }
    // Both audio engines end while the state their callbacks refer to lives.
    experimental::AudioEngine::end();
    SimpleAudio::SimpleAudioEngine::end();
    ScriptEngineManager::getInstance()->removeScriptEngine();
    ScriptHandlerMgr::destroyInstance();
    luahost_test::stopNetworkServers();
}

INSTANTIATE_TEST_SUITE_P(Lua, LuaScripts, ::testing::ValuesIn(listScripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
