/*
 * Shared fixture for the armature reader tests. It is a GL sprite test whose SetUp and TearDown
 * give each test a fresh ArmatureDataManager singleton. Helpers feed text or bytes straight to the
 * DataReaderHelper cache parsers and walk the manager's records down to a single keyframe. Fixture
 * files are read as raw bytes from the armature folder under TESSERA_FIXTURES_DIR.
 */
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/AutoreleasePool.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/Datas.h"
#include "platform/FileUtils.h"
#include "sprites/SpriteTestSupport.h"
#include "studio/CocoTestSupport.h"
#include "support/TempDir.h"

namespace armature_test {

using namespace studio;

// Joins TESSERA_FIXTURES_DIR with the armature subfolder, so "hero.xml" becomes that directory
// plus "/armature/hero.xml".
inline std::string fixture(const std::string& name) { return std::string(TESSERA_FIXTURES_DIR) + "/armature/" + name; }

inline std::string readFile(const std::string& path)
{
    // Reads the whole file as bytes; a path that cannot be opened gives an empty string rather
    // than an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using scene_test::captureLog;

using studio_test::compactOf;

// Every test starts from an empty manager and loader (no file remembered, no thread), with a GL
// view for the sprite sheets files name.
class ArmatureDataTest : public sprite_test::SpriteGLTest
{
protected:
    void SetUp() override
    {
        SpriteGLTest::SetUp();
        // Destroying before getInstance drops any records a previous test left in the singleton.
        ArmatureDataManager::destroyInstance();
        manager = ArmatureDataManager::getInstance();
        ASSERT_NE(nullptr, manager);
    }
    void TearDown() override
    {
        // The manager goes first, then the current autorelease pool is emptied, all before the
        // base class tears down the GL view.
        ArmatureDataManager::destroyInstance();
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
        SpriteGLTest::TearDown();
    }

    // One synchronous parse of `text` in the given form, as a file named `filename`.
    void parseXml(const std::string& text, const std::string& filename = "test.xml")
    {
        DataReaderHelper::_DataInfo info;
        info.filename = filename;
        DataReaderHelper::addDataFromCache(text, &info);
    }
    void parseJson(const std::string& text, const std::string& filename = "test.json")
    {
        DataReaderHelper::_DataInfo info;
        info.filename = filename;
        // Keeps the folder with its trailing slash: "dir/sub/test.json" gives "dir/sub/", and a
        // name without '/' gives "" because npos + 1 wraps to 0.
        info.baseFilePath = filename.substr(0, filename.find_last_of('/') + 1);
        DataReaderHelper::addDataFromJsonCache(text, &info);
    }
    void parseBinary(const std::string& bytes, const std::string& filename = "test.csb")
    {
        DataReaderHelper::_DataInfo info;
        info.filename = filename;
        DataReaderHelper::addDataFromBinaryCache(bytes.data(), bytes.size(), &info);
    }

    // Follows animation, movement, bone and keyframe index, returning nullptr as soon as any step
    // is missing.
    FrameData* frame(const std::string& animation, const std::string& movement, const std::string& bone, int index)
    {
        AnimationData* a = manager->getAnimationData(animation);
        MovementData* m = a ? a->getMovement(movement) : nullptr;
        MovementBoneData* b = m ? m->getMovementBoneData(bone) : nullptr;
        return b ? b->getFrameData(index) : nullptr;
    }

    ArmatureDataManager* manager = nullptr;
};

} // namespace armature_test
