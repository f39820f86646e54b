// What the script bindings do to engine objects that scripts cannot see from
// Lua: the registrations' type maps, callbacks cleared from scripts, the
// texture's last-use stamp, the skeleton interval in single precision.

#include <typeinfo>

#include "EngineFixture.h"
#include "core/Console.h"
#include "core/Director.h"
#include "core/EventKeyboard.h"
#include "core/EventTouch.h"
#include "core/Touch.h"
#include "platform/GLView.h"
#include "renderer/Texture2D.h"
#include "scene/Component.h"
#include "scene/Scene.h"
#include "scripting/lua/LuaBasicConversions.h"

using namespace tessera;

namespace luahost_test {
namespace {

using BindingsTest = LuaEngineTest;

TEST_F(BindingsTest, RegistrationsFillBothTypeMaps)
{
    struct Case
    {
        const char* rtti;
        const char* name;
        const char* luaType;
    };
    const Case cases[] = {
        {typeid(Ref).name(), "Ref", "cc.Ref"},
        {typeid(Console).name(), "Console", "cc.Console"},
        {typeid(Node).name(), "Node", "cc.Node"},
        {typeid(Scene).name(), "Scene", "cc.Scene"},
        {typeid(Event).name(), "Event", "cc.Event"},
        {typeid(Director).name(), "Director", "cc.Director"},
        {typeid(Texture2D).name(), "Texture2D", "cc.Texture2D"},
        {typeid(GLView).name(), "GLView", "cc.GLView"},
        {typeid(EventKeyboard).name(), "EventKeyboard", "cc.EventKeyboard"},
        {typeid(Touch).name(), "Touch", "cc.Touch"},
        {typeid(EventTouch).name(), "EventTouch", "cc.EventTouch"},
        {typeid(Component).name(), "Component", "cc.Component"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(g_luaType[c.rtti], c.luaType) << c.rtti;
        EXPECT_EQ(g_typeCast[c.name], c.luaType) << c.name;
    }
    EXPECT_STREQ(typeid(Ref).name(), "N7tessera3RefE") << "the key is the type-information name";
}

TEST_F(BindingsTest, ScriptsClearNodeCallbacksAndNeverSetThem)
{
    int calls = 0;
    Node* node = make<Node>("node");
    node->setOnEnterCallback([&] { ++calls; });
    node->setOnExitCallback([&] { ++calls; });
    node->setonEnterTransitionDidFinishCallback([&] { ++calls; });
    node->setonExitTransitionDidStartCallback([&] { ++calls; });
    object_to_luaval(L, "cc.Node", node);
    lua_setglobal(L, "node");
    run("node:setOnEnterCallback(function() end) node:setOnExitCallback(1) "
        "node:setonEnterTransitionDidFinishCallback('x') node:setonExitTransitionDidStartCallback({})");
    EXPECT_FALSE(node->getOnEnterCallback());
    EXPECT_FALSE(node->getOnExitCallback());
    EXPECT_FALSE(node->getonEnterTransitionDidFinishCallback());
    EXPECT_FALSE(node->getonExitTransitionDidStartCallback());
    node->onEnter();
    node->onEnterTransitionDidFinish();
    node->onExitTransitionDidStart();
    node->onExit();
    EXPECT_EQ(calls, 0);
}

TEST_F(BindingsTest, TextureRetainStampsItsLastUse)
{
    Texture2D* texture = make<Texture2D>("texture");
    object_to_luaval(L, "cc.Texture2D", texture);
    lua_setglobal(L, "texture");
    const auto before = texture->getLastRetainTime();
    // The stamp is the Director's time of the last frame, moved on here.
    Director::getInstance()->drawScene();
    run("texture:retain()");
    EXPECT_NE(texture->getLastRetainTime(), before) << "texture:retain() is the texture's own";
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    const auto stamped = texture->getLastRetainTime();
    Director::getInstance()->drawScene();
    run("cc.Ref.retain(texture)");
    EXPECT_EQ(texture->getLastRetainTime(), stamped) << "the base's retain only counts";
    EXPECT_EQ(texture->getReferenceCount(), 3u);
    texture->release();
    texture->release();
}

TEST_F(BindingsTest, SkeletonIntervalReadsBackLessEpsilonInSinglePrecision)
{
    run("cc.Director:getInstance():setSkeletonInterval(0.05) skeleton = "
        "cc.Director:getInstance():getSkeletonInterval()");
    lua_getglobal(L, "skeleton");
    EXPECT_EQ(static_cast<float>(lua_tonumber(L, -1)), 0.05f - 1.1920929e-7f);
    lua_pop(L, 1);
    Director::getInstance()->setDefaultValues();
    EXPECT_EQ(Director::getInstance()->getSkeletonInterval(), 1.0f / 60 - 1.1920929e-7f) << "at start-up";
}

} // namespace
} // namespace luahost_test
