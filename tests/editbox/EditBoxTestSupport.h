#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Scheduler.h"
#include "core/ScriptSupport.h"
#include "platform/FileUtils.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/DeviceSettings.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/UITextEditing.h"
#include "platform/linux/UIView.h"
#include "scene/Scene.h"
#include "scene/SpriteFrameCache.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"
#include "support/HeadlessView.h"
#include "ui/EditBox.h"
#include "ui/EditBoxImplIOS.h"

namespace editbox_test {

using namespace tessera;
using ui::EditBox;
using Pixel = std::array<uint8_t, 4>;

// The log written by `action`. Nested calls run inside the outer capture,
// which keeps their lines; they answer an empty text.
inline int s_captureDepth = 0;

template <typename Action> std::string captureLog(Action&& action)
{
    int& s_depth = s_captureDepth;
    if (s_depth > 0)
    {
        action();
        return std::string();
    }
    ++s_depth;
    testing::internal::CaptureStdout();
    action();
    --s_depth;
    return testing::internal::GetCapturedStdout();
}

// The binary's headless 480 x 320 view (one point per pixel at design scale
// 1) with a running scene, the fixture images on the search path and their
// frame sheet in the cache, and no on-screen keyboard.
class EditBoxTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tessera_test::openHeadlessView(s_view, "editbox", 480, 320); }

    void SetUp() override
    {
        ASSERT_NE(s_view, nullptr) << "no headless GL view";
        director = Director::getInstance();
        director->setOpenGLView(s_view);
        s_view->setDesignResolutionSize(480, 320, ResolutionPolicy::EXACT_FIT);
        director->setProjection(Director::Projection::_2D);
        director->setClearColor(Color4F(0, 0, 0, 1));
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
        director->setEventDispatcher(dispatcher);
        dispatcher->release();
        scene = Scene::create();
        director->runWithScene(scene);
        director->setNextScene();
        eagl = static_cast<CCEAGLView*>(s_view->getEAGLView());
        eagl->setFrame(eagl->getOriginalRect());
        FileUtils::getInstance()->addSearchPath(TESSERA_FIXTURES_DIR "/editbox", true);
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
        platform::deviceSettings().keyboardHeight = 0.0f;
    }

    void TearDown() override
    {
        if (UIView* responder = UIView::firstResponder())
            captureLog([&] { responder->resignFirstResponder(); });
        captureLog([&] {
            director->popToSceneStackLevel(0);
            PoolManager::getInstance()->getCurrentPool()->clear();
        });
        if (lua)
        {
            ScriptEngineManager::getInstance()->removeScriptEngine();
            ScriptHandlerMgr::destroyInstance();
        }
        eagl->setFrame(eagl->getOriginalRect());
        eagl->setIsKeyboardShown(false);
        s_view->setDesignResolutionSize(480, 320, ResolutionPolicy::EXACT_FIT);
        platform::deviceSettings().keyboardHeight = 0.0f;
    }

    // A box of the fixture images, on the scene at a GL point (anchor at its centre).
    EditBox* makeBox(const Size& size, const Vec2& at, Node* parent = nullptr)
    {
        EditBox* box = nullptr;
        captureLog([&] { box = EditBox::create(size, "normal.png", "pressed.png", "disabled.png"); });
        EXPECT_NE(box, nullptr);
        box->setPosition(at);
        captureLog([&] { (parent ? parent : scene)->addChild(box); });
        return box;
    }

    // A frame drawn and presented as the frame loop does.
    void drawFrame()
    {
        director->setDirtyDraw();
        captureLog([&] { director->drawScene(); });
    }

    // A point of the design (GL coordinates) in the GL view's points.
    Vec2 toViewPoints(const Vec2& gl) const
    {
        const Vec2 ui = director->convertToUI(gl);
        const Rect& port = s_view->getViewPortRect();
        const float scale = eagl->getContentScaleFactor();
        return Vec2((ui.x * s_view->getScaleX() + port.origin.x) / scale,
                    (ui.y * s_view->getScaleY() + port.origin.y) / scale);
    }

    // A finger down and up at a GL point, through the GL view as the platform delivers it.
    void tap(const Vec2& gl)
    {
        const Vec2 p = toViewPoints(gl);
        captureLog([&] {
            eagl->touchesBegan({UITouch{7, p.x, p.y}});
            eagl->touchesEnded({UITouch{7, p.x, p.y}});
        });
    }

    static ui::UIEditBoxImplIOS_objc* nativeOf(EditBox* box)
    {
        return static_cast<ui::EditBoxImplIOS*>(box->getImpl())->getSystemControl();
    }
    static UITextEditingView* textViewOf(EditBox* box) { return nativeOf(box)->getTextInput(); }

    // The pixel at (x, y) from the top left of the surface.
    Pixel pixelAt(int x, int y) const
    {
        Pixel p{};
        glReadPixels(x, int(eagl->getSurfaceSize().height) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // Whether the colour channels are within `tolerance` of each other.
    static bool near(const Pixel& got, const Pixel& want, int tolerance = 3)
    {
        for (size_t i = 0; i < 3; ++i)
        {
            if (std::abs(int(got[i]) - int(want[i])) > tolerance)
                return false;
        }
        return true;
    }

    // Pixels in a rectangle of the surface (top-left origin) whose colour is near `want`.
    int countNear(const Rect& area, const Pixel& want, int tolerance) const
    {
        const int x0 = int(area.getMinX()), y0 = int(area.getMinY());
        const int w = int(area.size.width), h = int(area.size.height);
        std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
        const int height = int(eagl->getSurfaceSize().height);
        glReadPixels(x0, height - y0 - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int count = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(int(pixels[i + size_t(c)]) - int(want[size_t(c)])) <= tolerance;
            count += near ? 1 : 0;
        }
        return count;
    }

    // A Lua engine as the script engine, with `events` collecting "name" of each box event.
    void useLua()
    {
        lua = LuaEngine::getInstance();
        ASSERT_NE(lua, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(lua);
        L = lua->getLuaStack()->getLuaState();
        ASSERT_EQ(luaL_dostring(L, "events = {}"), 0);
    }

    // A handler id of a Lua function made from `code` (an expression giving a function).
    int luaHandler(const std::string& code)
    {
        const std::string chunk = "return " + code;
        EXPECT_EQ(luaL_dostring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
        const int id = toluafix_ref_function(L, -1, 0);
        lua_settop(L, 0);
        return id;
    }

    std::string luaEvents()
    {
        luaL_dostring(L, "return table.concat(events, ' ')");
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        luaL_dostring(L, "events = {}");
        return text;
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    CCEAGLView* eagl = nullptr;
    LuaEngine* lua = nullptr;
    lua_State* L = nullptr;
    inline static GLViewImpl* s_view = nullptr;
};

} // namespace editbox_test
