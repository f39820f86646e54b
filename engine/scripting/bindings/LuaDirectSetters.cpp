#include "scripting/bindings/LuaDirectSetters.h"

#include <cstdint>
#include <cstring>
#include <typeinfo>

#include <lua.hpp>

#include "scene/Node.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/lua/tolua_root.h"

namespace tessera {

namespace {

// How far before a full userdata's block LuaJIT keeps the block's length,
// found once by findLengthOffset; 0 when it was not found (the setters then
// ask the boxes table alone and read no header).
int s_lengthOffset = 0;

// The object of a RefBox block while it lives; null for a dead box or any
// other block. The length is checked first: a block the script layer let
// through may still be a smaller userdata given a class metatable.
inline Ref* boxedRef(const void* block)
{
    if (s_lengthOffset != 0)
    {
        uint32_t length;
        std::memcpy(&length, static_cast<const char*>(block) - s_lengthOffset, sizeof(length));
        if (length != sizeof(RefBox))
            return nullptr;
    }
    const auto* box = static_cast<const RefBox*>(block);
    return box->tag == &kRefBoxTag ? static_cast<Ref*>(box->object) : nullptr;
}

// The Node in a RefBox block when it lives and is a Node; null otherwise.
Node* boxedNode(void* block)
{
    Ref* ref = boxedRef(block);
    if (!ref || !bind::RefClass<Node>::accepts(ref, "cc.Node"))
        return nullptr;
    return static_cast<Node*>(ref);
}

// A Node the type check has accepted before, in a live RefBox block; null
// otherwise (the block is checked in full then). Its cache holds only classes
// it accepted, so a hit answers (the slot as it picks it: a miss costs only
// the full check).
inline Node* seenNode(void* block)
{
    Ref* ref = boxedRef(block);
    if (!ref)
        return nullptr;
    using Check = bind::RefClass<Node>;
    const std::type_info* type = &typeid(*ref);
    if (Check::seen[(reinterpret_cast<uintptr_t>(type) >> 4) & (Check::kSlots - 1)] != type)
        return nullptr;
    return static_cast<Node*>(ref);
}

// Called from compiled Lua through the FFI, where nothing may unwind: a
// throw (the type check's first look at a class, a setter) answers 0, and the
// generated function does the work again. The usual call, a class seen
// before, takes the first function, which calls nothing before the setter
// and so saves no registers; the rest is out of line.
template <void (Node::*Set)(float)> [[gnu::noinline]] int setOneChecked(void* block, double a) noexcept
{
    try
    {
        Node* node = boxedNode(block);
        if (!node)
            return 0;
        (node->*Set)(static_cast<float>(a));
    }
    catch (...)
    {
        return 0;
    }
    return 1;
}

template <void (Node::*Set)(float)> int setOne(void* block, double a) noexcept
{
    Node* node = seenNode(block);
    if (!node)
        return setOneChecked<Set>(block, a);
    try
    {
        (node->*Set)(static_cast<float>(a));
    }
    catch (...)
    {
        return 0;
    }
    return 1;
}

template <void (Node::*Set)(float, float)> [[gnu::noinline]] int setTwoChecked(void* block, double a, double b) noexcept
{
    try
    {
        Node* node = boxedNode(block);
        if (!node)
            return 0;
        (node->*Set)(static_cast<float>(a), static_cast<float>(b));
    }
    catch (...)
    {
        return 0;
    }
    return 1;
}

template <void (Node::*Set)(float, float)> int setTwo(void* block, double a, double b) noexcept
{
    Node* node = seenNode(block);
    if (!node)
        return setTwoChecked<Set>(block, a, b);
    try
    {
        (node->*Set)(static_cast<float>(a), static_cast<float>(b));
    }
    catch (...)
    {
        return 0;
    }
    return 1;
}

struct Setter
{
    const char* name;
    int count;
    void* native;
};

// Each maker takes the generated function and the native one and returns the
// Lua function that chooses between them. select("#", ...) keeps the count the
// generated function sees, trailing nils included.
//
// A block goes to native code only from a userdata that is a key of boxes (a
// RefBox) or whose metatable a RefBox was seen with, when the state tells
// block lengths (checked): the metatable is read beside the block, where the
// boxes look-up is a cache miss per object in a large scene. A light userdata
// is kept out by its metatable, which all of them share (compared on every
// call, so one given to them later keeps them out too), and a smaller full
// userdata by the length check on the native side. The metatable is the real
// one (a "__metatable" field changes nothing), and the last class metatable
// found is compared before the classes table is asked: a compiled loop over
// one class then makes no hash look-up for it.
const char kMakers[] = R"lua(
local boxes, classes, light, checked = ...
-- The metatable itself, whatever "__metatable" field a script gave it;
-- without the debug library the usual one; without either, nothing.
local debuglib = rawget(_G, "debug")
local getmetatable = type(debuglib) == "table" and rawget(debuglib, "getmetatable")
if type(getmetatable) ~= "function" then
    getmetatable = rawget(_G, "getmetatable")
    if type(getmetatable) ~= "function" then
        return
    end
end
local ffi = require("ffi")
local select, type = select, type
local one, two = ffi.typeof("int (*)(void *, double)"), ffi.typeof("int (*)(void *, double, double)")
local last = false
local function boxed(self, mt)
    local learnable = mt ~= nil and mt ~= getmetatable(light)
    if learnable then
        if mt == last then
            return true
        end
        if classes[mt] then
            last = mt
            return true
        end
    end
    if boxes[self] then
        if checked and learnable then
            classes[mt] = true
        end
        return true
    end
    return false
end
return function(generated, native)
    native = ffi.cast(one, native)
    return function(self, ...)
        if type(self) == "userdata" and select("#", ...) == 1 and boxed(self, getmetatable(self)) then
            local a = ...
            if type(a) == "number" and native(self, a) ~= 0 then
                return self
            end
        end
        return generated(self, ...)
    end
end, function(generated, native)
    native = ffi.cast(two, native)
    return function(self, ...)
        if type(self) == "userdata" and select("#", ...) == 2 and boxed(self, getmetatable(self)) then
            local a, b = ...
            if type(a) == "number" and type(b) == "number" and native(self, a, b) ~= 0 then
                return self
            end
        end
        return generated(self, ...)
    end
end
)lua";

// Where LuaJIT keeps a full userdata's length, as a distance before its
// block: the one place in the header that gives each of a few new userdata
// its own length. 0 when no place does. Only the smallest header (24 bytes)
// is searched, so the reads stay inside the userdata.
int findLengthOffset(lua_State* L)
{
    static const uint32_t lengths[] = {sizeof(RefBox), 8, 24, 40, 0};
    const void* blocks[sizeof lengths / sizeof lengths[0]];
    for (size_t i = 0; i < sizeof lengths / sizeof lengths[0]; ++i)
        blocks[i] = lua_newuserdata(L, lengths[i]);
    int found = 0;
    for (int offset = 4; offset <= 24; offset += 4)
    {
        bool all = true;
        for (size_t i = 0; i < sizeof lengths / sizeof lengths[0] && all; ++i)
        {
            uint32_t length;
            std::memcpy(&length, static_cast<const char*>(blocks[i]) - offset, sizeof(length));
            all = length == lengths[i];
        }
        if (all)
            found = found ? -1 : offset; // two places: neither is trusted
    }
    lua_pop(L, static_cast<int>(sizeof lengths / sizeof lengths[0]));
    return found > 0 ? found : 0;
}

const char kLightKey = 0;

int install(lua_State* L)
{
    static const Setter setters[] = {
        {"setPosition", 2,
         reinterpret_cast<void*>(&setTwo<static_cast<void (Node::*)(float, float)>(&Node::setPosition)>)},
        {"setPositionX", 1, reinterpret_cast<void*>(&setOne<&Node::setPositionX>)},
        {"setPositionY", 1, reinterpret_cast<void*>(&setOne<&Node::setPositionY>)},
        {"setRotation", 1, reinterpret_cast<void*>(&setOne<&Node::setRotation>)},
        {"setScaleX", 1, reinterpret_cast<void*>(&setOne<&Node::setScaleX>)},
        {"setScaleY", 1, reinterpret_cast<void*>(&setOne<&Node::setScaleY>)},
    };
    luaL_getmetatable(L, "cc.Node"); // 1 class
    if (!lua_istable(L, 1))
        return 0;
    // Once: the library is the same for every state, and a state that has
    // learnt metatables relies on the check.
    static const int lengthOffset = findLengthOffset(L);
    s_lengthOffset = lengthOffset;
    if (luaL_loadbuffer(L, kMakers, sizeof(kMakers) - 1, "=directsetters") != 0)
        return 0;
    tolua_root_push_boxes(L);
    lua_newtable(L); // the metatables seen with a RefBox, held weakly
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<char*>(&kLightKey));
    lua_pushboolean(L, s_lengthOffset != 0);
    lua_call(L, 4, 2); // class one two
    if (!lua_isfunction(L, 2))
        return 0; // no metatable reader: the generated functions stay
    for (const Setter& setter : setters)
    {
        lua_pushstring(L, setter.name);
        lua_rawget(L, 1);
        if (lua_type(L, -1) != LUA_TFUNCTION)
        {
            lua_pop(L, 1);
            continue;
        }
        lua_pushvalue(L, setter.count == 1 ? 2 : 3);
        lua_insert(L, -2);
        lua_pushlightuserdata(L, setter.native);
        lua_call(L, 2, 1);
        lua_pushstring(L, setter.name);
        lua_insert(L, -2);
        lua_rawset(L, 1);
    }
    return 0;
}

} // namespace

void lua_direct_setters_open(lua_State* L)
{
    // A state without the FFI keeps the generated functions (the error is dropped).
    lua_pushcfunction(L, install);
    if (lua_pcall(L, 0, 0, 0) != 0)
        lua_pop(L, 1);
}

} // namespace tessera
