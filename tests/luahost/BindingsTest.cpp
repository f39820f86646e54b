// What the script bindings do to engine objects that scripts cannot see from
// Lua: the registrations' type maps, callbacks cleared from scripts, the
// texture's last-use stamp, the skeleton interval in single precision.

#include <typeinfo>

#include "EngineFixture.h"
#include "core/Console.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerCustom.h"
#include "core/EventTouch.h"
#include "core/Touch.h"
#include "effects/FastTMXLayer.h"
#include "effects/FastTMXTiledMap.h"
#include "effects/TMXLayer.h"
#include "effects/TMXTiledMap.h"
#include "platform/Application.h"
#include "platform/linux/DeviceSettings.h"
#include "scripting/lua/ComponentLua.h"
#include "platform/GLView.h"
#include "renderer/Texture2D.h"
#include "scene/Component.h"
#include "scene/Scene.h"
#include "scripting/lua/LuaBasicConversions.h"

using namespace tessera;

namespace luahost_test {
namespace {

using BindingsTest = LuaEngineTest;

// A view that writes down the desktop calls it gets.
class RecordingView : public GLView
{
public:
    // These overrides do nothing and exist only so the view can be instantiated.
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    void setCursor(const std::string& file, Vec2 hotspot) override
    {
        journal += "cursor " + file + " " + std::to_string(hotspot.x) + "," + std::to_string(hotspot.y) + "; ";
    }
    void setIcon(const std::string& file) const override { journal += "icon " + file + "; "; }
    void setIcon(const std::vector<std::string>& files) const override
    {
        journal += "icons " + std::to_string(files.size()) + "; ";
    }
    // Mutable because the setIcon overrides are const, yet they still append to the record.
    mutable std::string journal;
};

// Each registration writes two maps with the same Lua type name. g_luaType is keyed by the
// run-time type-information name, and g_typeCast by the short class name.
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
    // Pins the key format: on this ABI typeid names are mangled, so looking up g_luaType by the
    // plain class name would miss.
    EXPECT_STREQ(typeid(Ref).name(), "N7tessera3RefE") << "the key is the type-information name";
}

// Every bound setter, whatever the argument (function, number, string or table), only clears the
// C++ callback. No Lua function is ever installed.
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
    // Running the four life-cycle steps proves that none of the callbacks set in C++ survived,
    // since calls stays 0.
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
    // texture:retain() added exactly one reference on top of the one the test already holds.
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    const auto stamped = texture->getLastRetainTime();
    Director::getInstance()->drawScene();
    run("cc.Ref.retain(texture)");
    // drawScene moved the frame time again, so an unchanged stamp shows that the base Ref binding
    // skips the texture's own retain.
    EXPECT_EQ(texture->getLastRetainTime(), stamped) << "the base's retain only counts";
    EXPECT_EQ(texture->getReferenceCount(), 3u);
    // One release for each of the two script retains.
    texture->release();
    texture->release();
}

// The interval is stored less FLT_EPSILON and read back as that single-precision value. Setting
// 0.05 gives 0.05f - 1.1920929e-7f. The Lua number is a double, so it is cast to float before the
// exact comparison.
TEST_F(BindingsTest, SkeletonIntervalReadsBackLessEpsilonInSinglePrecision)
{
    run("cc.Director:getInstance():setSkeletonInterval(0.05) skeleton = "
        "cc.Director:getInstance():getSkeletonInterval()");
    lua_getglobal(L, "skeleton");
    EXPECT_EQ(static_cast<float>(lua_tonumber(L, -1)), 0.05f - 1.1920929e-7f);
    lua_pop(L, 1);
    Director::getInstance()->setDefaultValues();
    // setDefaultValues applies the same subtraction to the default of one sixtieth.
    EXPECT_EQ(Director::getInstance()->getSkeletonInterval(), 1.0f / 60 - 1.1920929e-7f) << "at start-up";
}

// setCursor called without a hotspot passes (0, 1), as the journal shows. A table argument to
// setIcon picks the vector overload, even when the table is empty, before the single-string form
// is tried.
TEST_F(BindingsTest, ViewRowsPassTheirDefaultsAndTryTheArrayFormFirst)
{
    auto* view = make<RecordingView>("view");
    object_to_luaval(L, "cc.GLView", static_cast<GLView*>(view));
    lua_setglobal(L, "view");
    run("view:setCursor('a.png') view:setCursor('b.png', {x = 2, y = 3}) "
        "view:setIcon('one.png') view:setIcon({'1.png', '2.png'}) view:setIcon({})");
    EXPECT_EQ(view->journal, "cursor a.png 0.000000,1.000000; cursor b.png 2.000000,3.000000; icon one.png; "
                             "icons 2; icons 0; ");
}

TEST_F(BindingsTest, SkeletonThreadSwitchDispatchesOnlyWhenTurnedOff)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // Without a view nobody has switched the dispatcher on.
    const bool enabled = dispatcher->isEnabled();
    // The listener only fires while the dispatcher is enabled, so the test turns it on and
    // restores the previous setting at the end.
    dispatcher->setEnabled(true);
    int events = 0;
    EventListenerCustom* listener =
        dispatcher->addCustomEventListener(Director::EVENT_SKELETON_THREAD_DISABLED, [&](EventCustom*) { ++events; });
    run("local d = cc.Director:getInstance() d:setSkeletonThreadDrawEnabled(false)");
    // No event is raised when the draw thread is set to its current value, nor when it is switched
    // on. Only a change from on to off dispatches EVENT_SKELETON_THREAD_DISABLED.
    EXPECT_EQ(events, 0) << "already off";
    run("local d = cc.Director:getInstance() d:setSkeletonThreadDrawEnabled(true)");
    EXPECT_EQ(events, 0) << "turning on dispatches nothing";
    run("local d = cc.Director:getInstance() d:setSkeletonThreadDrawEnabled(false)");
    EXPECT_EQ(events, 1);
    dispatcher->removeEventListener(listener);
    dispatcher->setEnabled(enabled);
}

TEST_F(BindingsTest, TheFastTileMapsTakeTheShortNamesOfTheirClasses)
{
    // The core module's entries by run-time type stay; the short names are the
    // experimental module's, registered after it.
    EXPECT_EQ(g_luaType[typeid(TMXLayer).name()], "cc.TMXLayer");
    EXPECT_EQ(g_luaType[typeid(TMXTiledMap).name()], "cc.TMXTiledMap");
    EXPECT_EQ(g_luaType[typeid(experimental::TMXLayer).name()], "ccexp.TMXLayer");
    EXPECT_EQ(g_luaType[typeid(experimental::TMXTiledMap).name()], "ccexp.TMXTiledMap");
    EXPECT_EQ(g_typeCast["TMXLayer"], "ccexp.TMXLayer");
    EXPECT_EQ(g_typeCast["TMXTiledMap"], "ccexp.TMXTiledMap");
    // Other short names map to the core "cc." table in g_typeCast, including classes the tests
    // never construct.
    const std::pair<const char*, const char*> others[] = {
        {"TMXMapInfo", "cc.TMXMapInfo"},     {"TMXObjectGroup", "cc.TMXObjectGroup"},
        {"Material", "cc.Material"},         {"Pass", "cc.Pass"},
        {"TextureCache", "cc.TextureCache"}, {"Device", "cc.Device"},
        {"Application", "cc.Application"},   {"GLViewImpl", "cc.GLViewImpl"},
        {"ComponentLua", "cc.ComponentLua"}, {"SpriteBatchNode", "cc.SpriteBatchNode"},
        {"ParallaxNode", "cc.ParallaxNode"},
    };
    for (const auto& entry : others)
        EXPECT_EQ(g_typeCast[entry.first], entry.second) << entry.first;
    EXPECT_EQ(g_luaType[typeid(ComponentLua).name()], "cc.ComponentLua");
}

TEST_F(BindingsTest, TheApplicationObjectTravelsUnderItsBoundClass)
{
    run("before = cc.Application:getInstance()");
    lua_getglobal(L, "before");
    EXPECT_TRUE(lua_isnil(L, -1)) << "no application object: nil";
    lua_pop(L, 1);
    // A minimal concrete Application; constructing one is what makes getInstance return an object
    // instead of the nil seen above.
    struct GameApplication : Application
    {
        bool applicationDidFinishLaunching() override { return false; }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    };
    {
        // A userdata kept after the application object went is refused, never called.
        auto* gone = new GameApplication();
        run("kept = cc.Application:getInstance()");
        // Deleting the object leaves the Lua userdata pointing at nothing. The bound getVersion
        // must then raise the "invalid 'cobj'" error, which pcall catches into message.
        delete gone;
        run("ok, message = pcall(kept.getVersion, kept)");
        lua_getglobal(L, "message");
        const char* message = lua_tostring(L, -1);
        EXPECT_NE(
            std::string(message ? message : "").find("invalid 'cobj' in function 'lua_tessera_Application_getVersion'"),
            std::string::npos)
            << (message ? message : "");
        lua_pop(L, 1);
    }
    GameApplication app;
    const struct
    {
        const char* idiom;
        const char* platform;
    } cases[] = {{"phone", "4"}, {"pad", "5"}, {"unspecified", "4"}, {"tv", "4"}};
    auto global = [&](const char* name) {
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        const std::string value = text ? text : "";
        lua_pop(L, 1);
        return value;
    };
    for (const auto& c : cases)
    {
        // The idiom comes from this environment variable and only takes effect once
        // reloadDeviceSettings reads it again. The expected platform value is "4" for phone,
        // unspecified and tv, and "5" for pad.
        setenv("TESSERA_DEVICE_IDIOM", c.idiom, 1);
        platform::reloadDeviceSettings();
        run("local app = cc.Application:getInstance() kind = tolua.type(app) platform = app:getTargetPlatform()");
        // The object is a GameApplication, but only the base class is registered, so tolua reports
        // cc.Application.
        EXPECT_EQ(global("kind"), "cc.Application") << "the game's own class is not registered";
        EXPECT_EQ(global("platform"), c.platform) << c.idiom;
    }
    // Unsetting and reloading afterwards keeps the last idiom of the loop from leaking into later
    // tests.
    unsetenv("TESSERA_DEVICE_IDIOM");
    platform::reloadDeviceSettings();
}

} // namespace
} // namespace luahost_test
