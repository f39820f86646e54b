#pragma once

// Skeleton nodes in tests: a page image and atlas written at run time, small skeleton documents,
// draws into the main thread's pool whose commands can be read back, and frames driven by hand.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "skeleton/SkeletonFiles.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/QWThreadPool.h"
#include "core/Scheduler.h"
#include "core/VertexTypes.h"
#include "editor-support/skeleton/AttachmentVertices.h"
#include "editor-support/skeleton/BatchThreadPool.h"
#include "editor-support/skeleton/SkeletonAnimation.h"
#include "editor-support/skeleton/SkeletonBatch.h"
#include "editor-support/skeleton/SkeletonRenderer.h"
#include "editor-support/skeleton/SkeletonTwoColorBatch.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "renderer/TrianglesCommand.h"

namespace skeleton_test {

using namespace tessera;
using namespace skel;

// n slots "s0".."s(n-1)" on one root bone, each showing an 8 x 8 region of the box page at x = 10 i,
// in the default skin; extra is spliced into the root object (animations, ...).
inline std::string boxesJson(int slots, const std::string& extra = "", const std::string& slotExtra = "")
{
    std::string slotList, attachments;
    for (int i = 0; i < slots; ++i)
    {
        const std::string name = "s" + std::to_string(i);
        slotList += (i ? "," : "") + std::string("{\"name\":\"") + name +
                    "\",\"bone\":\"root\",\"attachment\":\"box\"" + slotExtra + "}";
        attachments += (i ? "," : "") + std::string("\"") + name + "\":{\"box\":{\"x\":" + std::to_string(10 * i) +
                       ",\"width\":8,\"height\":8}}";
    }
    return "{\"bones\":[{\"name\":\"root\"}],\"slots\":[" + slotList + "],\"skins\":{\"default\":{" + attachments +
           "}}" + extra + "}";
}

class SkeletonNodeTest : public SkeletonGLTest
{
protected:
    void SetUp() override
    {
        SkeletonGLTest::SetUp();
        director = Director::getInstance();
        renderer = director->getRenderer();
        director->setSkeletonThreadDrawEnabled(false);
        writeBoxPage();
    }

    void TearDown() override
    {
        director->setSkeletonThreadDrawEnabled(false);
        QWThreadPool::getInstance()->waitAll();
        runMainThreadFunctions();
        renderer->clean();
        afterDraw();
        SkeletonGLTest::TearDown();
    }

    // A 16 x 16 opaque page of one colour and its atlas with the region "box" covering it.
    void writeBoxPage(const Color4B& colour = Color4B(255, 255, 255, 255))
    {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < 16 * 16; ++i)
            pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
        auto* image = new Image();
        ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8));
        bundle.write("box.png", "");
        ASSERT_TRUE(image->saveToFile(bundle.file("box.png"), false));
        image->release();
        bundle.write("box.atlas", "\nbox.png\nsize: 16,16\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
                                  "box\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n"
                                  "  offset: 0, 0\n  index: -1\n");
    }

    std::string writeJson(const std::string& name, const std::string& text)
    {
        bundle.write(name, text);
        return bundle.file(name);
    }

    SkeletonRenderer* boxes(int slots, const std::string& extra = "", const std::string& slotExtra = "")
    {
        return SkeletonRenderer::createWithFile(writeJson("boxes.json", boxesJson(slots, extra, slotExtra)),
                                                bundle.file("box.atlas"));
    }

    // Draws the node on the main thread into the cleared main pool and renders it.
    void drawNow(SkeletonRenderer* node, const Mat4& transform = Mat4::IDENTITY)
    {
        BatchThreadPool::resetMainFree();
        node->drawInThreadSafe(renderer, transform, 0);
    }

    static std::vector<TrianglesCommand*> commands()
    {
        std::vector<TrianglesCommand*> list;
        BatchThreadPool* pool = BatchThreadPool::getMainPool();
        for (uint32_t i = 0; i < pool->getUsedCommands(); ++i)
            list.push_back(pool->getCommand(i));
        return list;
    }

    static std::vector<TwoColorTrianglesCommand*> twoColorCommands()
    {
        std::vector<TwoColorTrianglesCommand*> list;
        BatchThreadPool* pool = BatchThreadPool::getMainPool();
        for (uint32_t i = 0; i < pool->getUsedTwoColorCommands(); ++i)
            list.push_back(pool->getTwoColorCommand(i));
        return list;
    }

    void afterDraw() { director->getEventDispatcher()->dispatchCustomEvent(Director::EVENT_AFTER_DRAW); }
    void runMainThreadFunctions() { director->getScheduler()->update(0); }

    // Visits the node as the root of a frame, renders, and ends the frame as the Director does.
    void frame(Node* root)
    {
        root->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
        afterDraw();
    }

    Director* director = nullptr;
    Renderer* renderer = nullptr;
};

template <typename Action> std::string captureLog(Action&& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

} // namespace skeleton_test
