#include "scripting/bindings/LuaDirectSetters.h"

#include <cstdint>
#include <typeinfo>

#include <lua.hpp>

#include "scene/Node.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/lua/tolua_root.h"

namespace tessera {

namespace {

// The Node in a RefBox block when it lives and is a Node; null otherwise.
Node* boxedNode(void* block)
{
    auto* box = static_cast<RefBox*>(block);
    auto* ref = static_cast<Ref*>(box->object);
    if (box->tag != &kRefBoxTag || !ref || !bind::RefClass<Node>::accepts(ref, "cc.Node"))
        return nullptr;
    return static_cast<Node*>(ref);
}

// A Node the type check has accepted before, in a live RefBox block; null
// otherwise (the block is checked in full then). Its cache holds only classes
// it accepted, so a hit answers (the slot as it picks it: a miss costs only
// the full check).
inline Node* seenNode(void* block)
{
    auto* box = static_cast<RefBox*>(block);
    auto* ref = static_cast<Ref*>(box->object);
    if (box->tag != &kRefBoxTag || !ref)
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
const char kMakers[] = R"lua(
local boxes = ...
local ffi = require("ffi")
local select, type = select, type
local one, two = ffi.typeof("int (*)(void *, double)"), ffi.typeof("int (*)(void *, double, double)")
return function(generated, native)
    native = ffi.cast(one, native)
    return function(self, ...)
        if boxes[self] and select("#", ...) == 1 then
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
        if boxes[self] and select("#", ...) == 2 then
            local a, b = ...
            if type(a) == "number" and type(b) == "number" and native(self, a, b) ~= 0 then
                return self
            end
        end
        return generated(self, ...)
    end
end
)lua";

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
    if (luaL_loadbuffer(L, kMakers, sizeof(kMakers) - 1, "=directsetters") != 0)
        return 0;
    tolua_root_push_boxes(L);
    lua_call(L, 1, 2); // class one two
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
