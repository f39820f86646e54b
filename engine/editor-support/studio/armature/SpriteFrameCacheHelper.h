#pragma once

#include <map>
#include <string>
#include <vector>

namespace tessera {
class SpriteFrame;
}

namespace studio {

// Keeps the frames of the armatures' sprite sheets retained while armature data refers to them.
class SpriteFrameCacheHelper
{
public:
    static SpriteFrameCacheHelper* getInstance();
    static void purge();

    void retainSpriteFrames(const std::string& plistPath);
    void releaseSpriteFrames(const std::string& plistPath);

    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath);
    void removeSpriteFrameFromFile(const std::string& plistPath);

private:
    SpriteFrameCacheHelper() = default;
    ~SpriteFrameCacheHelper();

    std::map<std::string, std::vector<tessera::SpriteFrame*>> _usingSpriteFrames;
};

} // namespace studio
