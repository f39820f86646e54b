#pragma once

#include <string>
#include <vector>

#include "ArmatureTestSupport.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Skin.h"
#include "editor-support/studio/armature/Tween.h"
#include "editor-support/studio/armature/SpriteFrameCacheHelper.h"

namespace armature_test {

// A GL view, empty caches and an empty armature data manager around each test; the fixture
// files are in the bundle folder.
class RuntimeTest : public ArmatureDataTest
{
protected:
    void SetUp() override
    {
        ArmatureDataTest::SetUp();
        for (const char* name : {"hero.ExportJson", "hero.plist", "hero.png", "rider.ExportJson", "spark.plist"})
            bundle.write(name, readFile(fixture(name)));
    }

    // Loads a JSON armature file written from `json` (version 1.5 unless it says otherwise).
    void loadJson(const std::string& name, const std::string& json)
    {
        bundle.write(name, json);
        ArmatureDataManager::getInstance()->addArmatureFileInfo(name);
    }

    static void frames(Armature* armature, int count)
    {
        for (int i = 0; i < count; ++i)
            armature->update(1.0f / 60);
    }
};

// One JSON armature: bones as (name, parent, display name) and one movement of key frames.
struct Frame
{
    int fi;
    float x = 0, y = 0;
    int dI = 0;
    std::string extra;
};

inline std::string frameJson(const Frame& f)
{
    return "{\"fi\":" + std::to_string(f.fi) + ",\"x\":" + std::to_string(f.x) + ",\"y\":" + std::to_string(f.y) +
           ",\"dI\":" + std::to_string(f.dI) + f.extra + "}";
}

} // namespace armature_test
