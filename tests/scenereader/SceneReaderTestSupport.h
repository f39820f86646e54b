#pragma once

#include <string>

#include <rapidjson/document.h>

#include "audio/SimpleAudioEngine.h"
#include "core/ObjectFactory.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/scene/ActionManagerEx.h"
#include "editor-support/studio/scene/SceneReader.h"
#include "editor-support/studio/scene/TriggerMng.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteFrameCache.h"
#include "ui/UITestSupport.h"

namespace scenereader_test {

using namespace tessera;
using ui_test::captureLog;

inline std::string fixtures(const std::string& folder)
{
    return std::string(TESSERA_FIXTURES_DIR) + "/" + folder + "/";
}

// The widget tests' stage (headless view, running scene, fresh event dispatcher and folders) with
// the fixtures of the scene reader, the studio, armature and sound areas on the search path, and
// every shared reader, manager and cache of this area made fresh around each test.
class StudioSceneTest : public ui_test::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        for (const char* folder : {"scenereader", "studio", "armature", "sounds"})
            FileUtils::getInstance()->addSearchPath(fixtures(folder));
    }

    void TearDown() override
    {
        studio::ActionManagerEx::destroyInstance();
        studio::SceneReader::destroyInstance();
        studio::TriggerMng::destroyInstance();
        studio::ArmatureDataManager::destroyInstance();
        SimpleAudio::SimpleAudioEngine::end();
        UITest::TearDown();
        SpriteFrameCache::destroyInstance();
        director->getTextureCache()->removeAllTextures();
    }

    // One step of the scheduler (actions and per-frame checks), as a frame does.
    void step(float dt) { director->getScheduler()->update(dt); }

    static rapidjson::Document parse(const std::string& text)
    {
        rapidjson::Document doc;
        doc.Parse(text.c_str());
        EXPECT_FALSE(doc.HasParseError()) << text;
        return doc;
    }
};

} // namespace scenereader_test
