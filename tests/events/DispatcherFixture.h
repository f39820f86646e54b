/*
 * Shared fixture for dispatcher tests: each test gets a new, enabled EventDispatcher installed on
 * the Director and a freshly running scene. Teardown pops the scene stack and drains the
 * autorelease pool. Helpers build named nodes and send touch events after sorting the scene tree
 * as a drawn frame would. Others fire the after-draw event that applies deferred listener changes,
 * and build one-by-one listeners that log a name. touchOrder ties these together: it sends a
 * single began touch and returns the names in the order the listeners were asked.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerTouch.h"
#include "core/EventTouch.h"
#include "core/Touch.h"
#include "scene/Node.h"
#include "scene/Scene.h"

// A fresh, enabled dispatcher on the Director and a running scene per test.
class DispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        director = tessera::Director::getInstance();
        // Created with new and installed on the Director, then released: the release gives up the
        // reference from new, leaving the Director holding it.
        dispatcher = new tessera::EventDispatcher();
        dispatcher->setEnabled(true);
        director->setEventDispatcher(dispatcher);
        dispatcher->release();
        scene = tessera::Scene::create();
        // setNextScene makes the new scene the running one now rather than at the next frame.
        director->runWithScene(scene);
        director->setNextScene();
    }

    void TearDown() override
    {
        director->popToSceneStackLevel(0);
        // Drains the autoreleased objects the test created.
        clearPool();
    }

    static void clearPool() { tessera::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // What the Director does after drawing a frame.
    void frameEnd() { dispatcher->dispatchCustomEvent(tessera::Director::EVENT_AFTER_DRAW, director); }

    tessera::Node* addNode(tessera::Node* parent, const std::string& name, int localZ = 0)
    {
        tessera::Node* node = tessera::Node::create();
        node->setName(name);
        parent->addChild(node, localZ);
        return node;
    }

    // A drawn frame sorts every node's children before input arrives.
    static void sortTree(tessera::Node* node)
    {
        node->sortAllChildren();
        for (tessera::Node* child : node->getChildren())
            sortTree(child);
    }

    // Sorts the running scene's tree first, as a drawn frame would, then sends one touch event of
    // the given phase.
    void touch(tessera::EventTouch::EventCode code, const std::vector<tessera::Touch*>& touches)
    {
        if (tessera::Scene* running = director->getRunningScene())
            sortTree(running);
        tessera::EventTouch event;
        event.setEventCode(code);
        event.setTouches(touches);
        dispatcher->dispatchEvent(&event);
    }

    // A one-by-one listener that records its node's name when asked about a touch.
    tessera::EventListenerTouchOneByOne* recordingTouchListener(std::vector<std::string>* log, const std::string& name,
                                                                bool claim = false)
    {
        auto* listener = tessera::EventListenerTouchOneByOne::create();
        // The log is captured by pointer, so the vector must outlive every dispatch; claim is
        // returned as the began answer.
        listener->onTouchBegan = [log, name, claim](tessera::Touch*, tessera::Event*) {
            log->push_back(name);
            return claim;
        };
        return listener;
    }

    std::vector<std::string> touchOrder(std::vector<std::string>* log)
    {
        log->clear();
        tessera::Touch finger;
        finger.setTouchInfo(0, 1.0f, 1.0f);
        touch(tessera::EventTouch::EventCode::BEGAN, {&finger});
        return *log;
    }

    tessera::Director* director = nullptr;
    tessera::EventDispatcher* dispatcher = nullptr;
    tessera::Scene* scene = nullptr;
};
