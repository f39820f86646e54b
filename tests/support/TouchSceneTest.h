#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventTouch.h"
#include "core/ScriptSupport.h"
#include "core/Touch.h"
#include "core/Vector.h"
#include "platform/FileUtils.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "support/HeadlessView.h"
#include "support/TempDir.h"

namespace tessera_test {

using Pixel = std::array<uint8_t, 4>;

// A headless 480 x 320 view on the Director for the whole binary, in the 2D
// projection (one point per pixel, origin lower left), a fresh enabled event
// dispatcher and a running scene per test, and fresh bundle and writable
// folders. A binary's fixture opens the view under its own name in
// SetUpTestSuite.
class TouchSceneTest : public ::testing::Test
{
protected:
    static constexpr float kWidth = 480;
    static constexpr float kHeight = 320;

    static void openView(const char* name) { openHeadlessView(s_view, name, kWidth, kHeight); }

    void SetUp() override
    {
        ASSERT_NE(s_view, nullptr) << "no headless GL view";
        tessera::FileUtils::destroyInstance();
        tessera::platform::setBundlePath(bundle.path());
        tessera::platform::setWritablePath(writable.path());
        director = tessera::Director::getInstance();
        director->setProjection(tessera::Director::Projection::_2D);
        dispatcher = new tessera::EventDispatcher();
        dispatcher->setEnabled(true);
        director->setEventDispatcher(dispatcher);
        dispatcher->release();
        scene = tessera::Scene::create();
        director->runWithScene(scene);
        director->setNextScene();
    }

    void TearDown() override
    {
        tessera::ScriptEngineManager::getInstance()->removeScriptEngine();
        director->popToSceneStackLevel(0);
        clearPool();
        touches.clear();
        tessera::FileUtils::destroyInstance();
    }

    static void clearPool() { tessera::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A touch at a point of the scene (GL coordinates), kept until the test ends.
    tessera::Touch* touchAt(int id, const tessera::Vec2& point)
    {
        auto* touch = new tessera::Touch();
        const tessera::Vec2 inView = director->convertToUI(point);
        touch->setTouchInfo(id, inView.x, inView.y);
        touches.pushBack(touch);
        touch->release();
        return touch;
    }

    static void moveTo(tessera::Touch* touch, const tessera::Vec2& point)
    {
        const tessera::Vec2 inView = tessera::Director::getInstance()->convertToUI(point);
        touch->setTouchInfo(touch->getId(), inView.x, inView.y);
    }

    static void sortTree(tessera::Node* node)
    {
        node->sortAllChildren();
        for (tessera::Node* child : node->getChildren())
            sortTree(child);
    }

    void send(tessera::EventTouch::EventCode code, tessera::Touch* touch)
    {
        send(code, std::vector<tessera::Touch*>{touch});
    }

    void send(tessera::EventTouch::EventCode code, const std::vector<tessera::Touch*>& list)
    {
        sortTree(scene);
        tessera::EventTouch event;
        event.setEventCode(code);
        event.setTouches(list);
        dispatcher->dispatchEvent(&event);
    }

    // Visits the node as the root of a frame and draws what it queued.
    static void frame(tessera::Node* root)
    {
        tessera::Renderer* renderer = tessera::Director::getInstance()->getRenderer();
        root->visit(renderer, tessera::Mat4::IDENTITY, tessera::Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
    }

    static void clearTarget()
    {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    static Pixel pixel(int x, int y)
    {
        Pixel p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // A w x h PNG in the bundle whose pixel (x, y) (y down from the top row)
    // is colourAt(x, y); returns its name.
    std::string writePng(const std::string& name, int w, int h, const std::function<Pixel(int, int)>& colourAt)
    {
        std::vector<unsigned char> bytes;
        bytes.reserve(static_cast<size_t>(w * h * 4));
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                const Pixel colour = colourAt(x, y);
                bytes.insert(bytes.end(), colour.begin(), colour.end());
            }
        }
        auto* image = new tessera::Image();
        EXPECT_TRUE(image->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), w, h, 8));
        EXPECT_TRUE(image->saveToFile(bundle.file(name), false));
        image->release();
        return name;
    }

    std::string writePng(const std::string& name, int w, int h, const Pixel& colour)
    {
        return writePng(name, w, h, [colour](int, int) { return colour; });
    }

    tessera::Director* director = nullptr;
    tessera::EventDispatcher* dispatcher = nullptr;
    tessera::Vector<tessera::Touch*> touches;
    tessera::Scene* scene = nullptr;
    TempDir bundle;
    TempDir writable;
    inline static tessera::GLViewImpl* s_view = nullptr;
};

} // namespace tessera_test
