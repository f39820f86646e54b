#include "FakeBindings.h"

#include <typeinfo>

#include <lua.hpp>
#include <tolua++.h>

#include "core/Event.h"
#include "core/EventCustom.h"
#include "core/Touch.h"
#include "scene/Component.h"
#include "scripting/lua/ComponentLua.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/lua/LuaBasicConversions.h"

using namespace tessera;

namespace luahost_test {

namespace {

// Receives the object at argument 1. A userdata whose pointer has been set to null passes the type
// check but gives a null cobj, which raises the "invalid 'cobj'" error that the tests match.
int getReferenceCount(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "cc.Ref", 0, &err))
    {
        tolua_error(L, "#ferror in function 'getReferenceCount'.", &err);
        return 0;
    }
    auto* cobj = static_cast<Ref*>(tolua_tousertype(L, 1, nullptr));
    if (!cobj)
    {
        tolua_error(L, "invalid 'cobj' in function 'lua_tessera_Ref_getReferenceCount'", nullptr);
        return 0;
    }
    lua_pushnumber(L, cobj->getReferenceCount());
    return 1;
}

struct FakeClass
{
    const char* module;
    const char* name;
    const char* luaType;
    const char* base;
    const char* rttiName;
};

} // namespace

void registerFakeClasses(lua_State* L)
{
    // The RTTI names of the Fake classes are mapped, so a FakeSprite is pushed as "cc.Sprite".
    const FakeClass classes[] = {
        {"cc", "Ref", "cc.Ref", "", typeid(Ref).name()},
        {"cc", "Node", "cc.Node", "cc.Ref", typeid(Node).name()},
        {"cc", "Sprite", "cc.Sprite", "cc.Node", typeid(FakeSprite).name()},
        {"cc", "MenuItem", "cc.MenuItem", "cc.Node", typeid(FakeMenuItem).name()},
        {"cc", "TableView", "cc.TableView", "cc.Node", typeid(FakeTableView).name()},
        {"cc", "TableViewCell", "cc.TableViewCell", "cc.Node", typeid(FakeTableViewCell).name()},
        {"cc", "Touch", "cc.Touch", "cc.Ref", typeid(Touch).name()},
        {"cc", "Event", "cc.Event", "cc.Ref", typeid(Event).name()},
        {"cc", "EventCustom", "cc.EventCustom", "cc.Event", typeid(EventCustom).name()},
        {"cc", "Component", "cc.Component", "cc.Ref", typeid(Component).name()},
        {"cc", "ComponentLua", "cc.ComponentLua", "cc.Component", typeid(ComponentLua).name()},
        {"ccs", "Armature", "ccs.Armature", "cc.Node", typeid(FakeArmature).name()},
        {"ccs", "Bone", "ccs.Bone", "cc.Node", typeid(FakeBone).name()},
    };
    tolua_open(L);
    // All usertypes are declared before any class is created, so each base name is already known.
    for (const FakeClass& c : classes)
        tolua_usertype(L, c.luaType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    for (const char* module : {"cc", "ccs"})
    {
        tolua_module(L, module, 0);
        tolua_beginmodule(L, module);
        for (const FakeClass& c : classes)
        {
            if (std::string(c.module) != module)
                continue;
            // FakeNode is mapped to "cc.Node" before the isRefClass check, so this mapping is made
            // in both branches.
            if (std::string(c.luaType) == "cc.Node")
                g_luaType[typeid(FakeNode).name()] = c.luaType;
            // Classes the generated bindings register stay as they are; the
            // stand-in objects still take their Lua type (engine functions
            // of the class refuse them as receivers: they are no such class).
            if (bind::isRefClass(c.luaType))
            {
                g_luaType[c.rttiName] = c.luaType;
                continue;
            }
            tolua_cclass(L, c.name, c.luaType, c.base, nullptr);
            tolua_beginmodule(L, c.name);
            if (std::string(c.luaType) == "cc.Ref")
                tolua_function(L, "getReferenceCount", getReferenceCount);
            tolua_endmodule(L);
            g_luaType[c.rttiName] = c.luaType;
            g_typeCast[c.name] = c.luaType;
        }
        tolua_endmodule(L);
    }
    tolua_endmodule(L);
    // Leaves the stack empty, as the callers expect.
    lua_settop(L, 0);
}

std::string luaTypeAt(lua_State* L, int index)
{
    const char* name = tolua_typename(L, index);
    std::string type = name ? name : "";
    lua_pop(L, 1); // tolua_typename leaves the name on the stack
    return type;
}

} // namespace luahost_test
