/*
 * Declares the armature data registry and the per-file note that lets a configuration file be
 * unloaded as a whole. The registry is a reference-counted singleton with a protected constructor,
 * so it is reached only through getInstance and ended by destroyInstance. Records are kept in
 * three maps by name, and each file's contribution is kept in an unordered map keyed by its path.
 */
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/Map.h"
#include "core/Ref.h"
#include "core/Scheduler.h"
#include "editor-support/studio/armature/Datas.h"

namespace studio {

// What one configuration file added, so that the whole file can be unloaded again.
struct RelativeData
{
    // Sprite-frame files added for the configuration file, removed through SpriteFrameCacheHelper
    // on unload.
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatures;
    std::vector<std::string> animations;
    std::vector<std::string> textures;
};

// The registry of armature data by name. Main thread only: records parsed on the loader thread
// reach it through DataReaderHelper's main-thread callback.
class ArmatureDataManager : public tessera::Ref
{
public:
    static ArmatureDataManager* getInstance();
    static void destroyInstance();

    virtual bool init();

    // With no path given, the record is noted under "", which removeArmatureFileInfo("") unloads.
    void addArmatureData(const std::string& id, ArmatureData* armatureData, const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& id);
    void removeArmatureData(const std::string& id);

    void addAnimationData(const std::string& id, AnimationData* animationData, const std::string& configFilePath = "");
    AnimationData* getAnimationData(const std::string& id);
    void removeAnimationData(const std::string& id);

    void addTextureData(const std::string& id, TextureData* textureData, const std::string& configFilePath = "");
    TextureData* getTextureData(const std::string& id);
    void removeTextureData(const std::string& id);

    void addArmatureFileInfo(const std::string& configFilePath);
    void addArmatureFileInfoAsync(const std::string& configFilePath, tessera::Ref* target,
                                  tessera::SEL_SCHEDULE selector);
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);
    void addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                  const std::string& configFilePath, tessera::Ref* target,
                                  tessera::SEL_SCHEDULE selector);
    // Removes every armature, animation and texture name and every plist noted for that path.
    virtual void removeArmatureFileInfo(const std::string& configFilePath);

    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");

    // True after the overloads that take only a configuration path, false after those that also
    // take image and plist paths.
    bool isAutoLoadSpriteFile() const { return _autoLoadSpriteFile; }

    const tessera::Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatureDatas; }
    const tessera::Map<std::string, AnimationData*>& getAnimationDatas() const { return _animationDatas; }
    const tessera::Map<std::string, TextureData*>& getTextureDatas() const { return _textureDatas; }

    // Creates an empty note for the path unless one already exists.
    void addRelativeData(const std::string& configFilePath);
    RelativeData* getRelativeData(const std::string& configFilePath);

protected:
    // Protected, so instances come only from getInstance.
    ArmatureDataManager() = default;
    ~ArmatureDataManager() override;

private:
    tessera::Map<std::string, ArmatureData*> _armatureDatas;
    tessera::Map<std::string, AnimationData*> _animationDatas;
    tessera::Map<std::string, TextureData*> _textureDatas;
    bool _autoLoadSpriteFile = false;
    // The note for each configuration file, keyed by the path the add calls were given.
    std::unordered_map<std::string, RelativeData> _relativeDatas;
};

} // namespace studio
