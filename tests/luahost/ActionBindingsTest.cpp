// The action classes' registrations seen from C++: their type-map entries, the
// sizes of both maps after a state's set-up and again after a second state's,
// and the type the bounce family's base class pushes as.

#include <set>
#include <string>
#include <typeinfo>

#include "EngineFixture.h"
#include "effects/ActionAppearance.h"
#include "effects/ActionEase.h"
#include "effects/ActionInstant.h"
#include "effects/ActionInterval.h"
#include "effects/ActionManager.h"
#include "effects/ActionProgress.h"
#include "effects/ActionTransform.h"
#include "scene/Sprite.h"
#include "scripting/lua/LuaBasicConversions.h"

using namespace tessera;

namespace luahost_test {
namespace {

using ActionBindingsTest = LuaEngineTest;

TEST_F(ActionBindingsTest, RegistrationsFillBothTypeMaps)
{
    struct Case
    {
        const char* rtti;
        const char* name;
        const char* luaType;
    };
    const Case cases[] = {
        {typeid(Action).name(), "Action", "cc.Action"},
        {typeid(FiniteTimeAction).name(), "FiniteTimeAction", "cc.FiniteTimeAction"},
        {typeid(ActionInterval).name(), "ActionInterval", "cc.ActionInterval"},
        {typeid(ActionInstant).name(), "ActionInstant", "cc.ActionInstant"},
        {typeid(MoveTo).name(), "MoveTo", "cc.MoveTo"},
        {typeid(TintBy).name(), "TintBy", "cc.TintBy"},
        {typeid(EaseIn).name(), "EaseIn", "cc.EaseIn"},
        {typeid(EaseBounce).name(), "EaseBounce", "cc.EaseBounce"},
        {typeid(EaseBounceIn).name(), "EaseBounceIn", "cc.EaseBounceIn"},
        {typeid(ActionManager).name(), "ActionManager", "cc.ActionManager"},
        {typeid(ProgressFromTo).name(), "ProgressFromTo", "cc.ProgressFromTo"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(g_luaType[c.rtti], c.luaType) << c.rtti;
        EXPECT_EQ(g_typeCast[c.name], c.luaType) << c.name;
    }
    EXPECT_STREQ(typeid(EaseIn).name(), "N7tessera6EaseInE");
}

// An object of the bounce family's base is pushed under its own type, whose
// functions are those of cc.ActionEase.
TEST_F(ActionBindingsTest, TheTypeOnlyClassNamesItsObjects)
{
    auto* bounce = new EaseBounce();
    bounce->autorelease();
    object_to_luaval(L, "cc.ActionEase", static_cast<ActionEase*>(bounce));
    lua_setglobal(L, "bounce");
    run("kind = tolua.type(bounce) inner = bounce:getInnerAction()");
    lua_getglobal(L, "kind");
    EXPECT_STREQ(lua_tostring(L, -1), "cc.EaseBounce");
    lua_pop(L, 1);
}

// FlipX and FlipY made by scripts set exactly the flag they were given on a
// sprite (pushed as a node: sprites have no script class in this span), and
// leave the other axis alone.
TEST_F(ActionBindingsTest, FlipsSetTheSpritesFlags)
{
    struct Case
    {
        const char* code;
        bool fromX, fromY; // the sprite's flags before
        bool wantX, wantY;
    };
    const Case cases[] = {
        {"cc.FlipX:create(true)", false, false, true, false},
        {"cc.FlipX:create(false)", true, true, false, true},
        {"cc.FlipY:create(true)", true, false, true, true},
        {"cc.FlipY:create(false)", false, true, false, false},
        {"(function() local f = cc.FlipX:new() f:initWithFlipX(true) return f end)()", false, false, true, false},
        {"(function() local f = cc.FlipY:new() f:initWithFlipY(true) return f end)()", false, false, false, true},
        {"cc.FlipX:create(true):reverse()", true, false, false, false},
    };
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    object_to_luaval(L, "cc.Node", static_cast<Node*>(sprite));
    lua_setglobal(L, "sprite");
    for (const Case& c : cases)
    {
        sprite->setFlippedX(c.fromX);
        sprite->setFlippedY(c.fromY);
        run(std::string("local a = ") + c.code + " a:startWithTarget(sprite) a:update(1)");
        EXPECT_EQ(sprite->isFlippedX(), c.wantX) << c.code;
        EXPECT_EQ(sprite->isFlippedY(), c.wantY) << c.code;
    }
}

// The classes of a Lua state's registered modules, counted from the state: a
// class table under its short name whose registry entry is that table.
size_t classesOf(lua_State* L, const char* module, std::set<std::string>* names)
{
    size_t count = 0;
    lua_getglobal(L, module);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return 0;
    }
    lua_pushnil(L);
    while (lua_next(L, -2))
    {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1))
        {
            const std::string luaType = std::string(module) + "." + lua_tostring(L, -2);
            lua_getfield(L, LUA_REGISTRYINDEX, luaType.c_str());
            if (lua_rawequal(L, -1, -2))
            {
                ++count;
                names->insert(lua_tostring(L, -3));
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return count;
}

size_t entriesNaming(const char* module)
{
    const std::string prefix = std::string(module) + ".";
    size_t count = 0;
    for (const auto& entry : g_luaType)
        count += entry.second.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

TEST(ActionBindingsMaps, EveryRegisteredClassHasOneEntryAndANewStateWritesTheSame)
{
    tessera_test::TempDir writable;
    platform::setWritablePath(writable.path());
    g_luaType["N7tessera5StaleE"] = "cc.Stale";
    LuaStack* first = LuaStack::create();
    ASSERT_NE(first, nullptr);
    first->retain();
    lua_State* L = first->getLuaState();

    std::set<std::string> shortNames;
    const size_t cc = classesOf(L, "cc", &shortNames);
    const size_t ccexp = classesOf(L, "ccexp", &shortNames);
    // The action span alone binds 86 classes (with the root and its base).
    EXPECT_GE(cc, 86u);
    // Emptied when the state was opened: one entry per class registered since.
    EXPECT_EQ(entriesNaming("cc"), cc);
    EXPECT_EQ(entriesNaming("ccexp"), ccexp);
    EXPECT_EQ(g_luaType.count("N7tessera5StaleE"), 0u) << "no entry left over from an earlier state";
    for (const std::string& name : shortNames)
        EXPECT_EQ(g_typeCast.count(name), 1u) << name;

    const auto luaTypes = g_luaType;
    const size_t casts = g_typeCast.size();
    // A second state (the one after a hot update): emptied and filled again
    // with the same entries; the never-emptied short-name map keeps its size.
    LuaStack* second = LuaStack::create();
    ASSERT_NE(second, nullptr);
    second->retain();
    EXPECT_EQ(g_luaType, luaTypes);
    EXPECT_EQ(g_typeCast.size(), casts);
    second->release();
    first->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace luahost_test
