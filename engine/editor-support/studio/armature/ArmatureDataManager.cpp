/*
 * Keeps one process-wide registry of armature, animation and texture records by name. It also
 * notes, for each configuration file, which names and sprite-frame files that file brought in. The
 * add calls record each name under its file's path, and removeArmatureFileInfo walks that note to
 * unload everything the file added and then tells DataReaderHelper to forget the file. File
 * loading goes to DataReaderHelper, synchronously or asynchronously, while sprite frames go to
 * SpriteFrameCacheHelper.
 */
#include "editor-support/studio/armature/ArmatureDataManager.h"

#include <new>

#include "core/Log.h"

#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/SpriteFrameCacheHelper.h"

namespace studio {

namespace {
// Created lazily by getInstance and released by destroyInstance.
ArmatureDataManager* s_sharedArmatureDataManager = nullptr;
}

ArmatureDataManager* ArmatureDataManager::getInstance()
{
    if (!s_sharedArmatureDataManager)
    {
        auto* manager = new (std::nothrow) ArmatureDataManager();
        // A failed init leaves the pointer null, so the next call tries again.
        if (manager && !manager->init())
        {
            delete manager;
            manager = nullptr;
        }
        s_sharedArmatureDataManager = manager;
    }
    return s_sharedArmatureDataManager;
}

void ArmatureDataManager::destroyInstance()
{
    // The helpers' caches are purged before the registry itself is released.
    SpriteFrameCacheHelper::purge();
    DataReaderHelper::purge();
    if (s_sharedArmatureDataManager)
        s_sharedArmatureDataManager->release();
    s_sharedArmatureDataManager = nullptr;
}

ArmatureDataManager::~ArmatureDataManager()
{
    _animationDatas.clear();
    _armatureDatas.clear();
    _textureDatas.clear();
    _relativeDatas.clear();
}

bool ArmatureDataManager::init()
{
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    return true;
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath)
{
    // A file with no note still reaches removeConfigFile below.
    auto it = _relativeDatas.find(configFilePath);
    if (it != _relativeDatas.end())
    {
        // Copied: removing records never touches the lists, but keep the walk independent of them.
        const RelativeData data = it->second;
        for (const std::string& name : data.armatures)
            removeArmatureData(name);
        for (const std::string& name : data.animations)
            removeAnimationData(name);
        for (const std::string& name : data.textures)
            removeTextureData(name);
        for (const std::string& plist : data.plistFiles)
            SpriteFrameCacheHelper::getInstance()->removeSpriteFrameFromFile(plist);
        // The note is erased only after every name in it has been removed.
        _relativeDatas.erase(configFilePath);
    }
    DataReaderHelper::getInstance()->removeConfigFile(configFilePath);
}

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath)
{
    TS_RETURN_VOID_IF(!armatureData, "tessera: ArmatureDataManager: no armature data given for %s", id.c_str());
    // The name is noted under its file path; the default path "" gathers names added without one.
    // A repeated id is noted twice.
    _relativeDatas[configFilePath].armatures.push_back(id);
    _armatureDatas.insert(id, armatureData);
}

ArmatureData* ArmatureDataManager::getArmatureData(const std::string& id) { return _armatureDatas.at(id); }

void ArmatureDataManager::removeArmatureData(const std::string& id) { _armatureDatas.erase(id); }

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath)
{
    TS_RETURN_VOID_IF(!animationData, "tessera: ArmatureDataManager: no animation data given for %s", id.c_str());
    _relativeDatas[configFilePath].animations.push_back(id);
    _animationDatas.insert(id, animationData);
}

AnimationData* ArmatureDataManager::getAnimationData(const std::string& id) { return _animationDatas.at(id); }

void ArmatureDataManager::removeAnimationData(const std::string& id) { _animationDatas.erase(id); }

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath)
{
    TS_RETURN_VOID_IF(!textureData, "tessera: ArmatureDataManager: no texture data given for %s", id.c_str());
    _relativeDatas[configFilePath].textures.push_back(id);
    _textureDatas.insert(id, textureData);
}

TextureData* ArmatureDataManager::getTextureData(const std::string& id) { return _textureDatas.at(id); }

void ArmatureDataManager::removeTextureData(const std::string& id) { _textureDatas.erase(id); }

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath)
{
    addRelativeData(configFilePath);
    // The flag is shared, so the call made last decides its value.
    _autoLoadSpriteFile = true;
    DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& configFilePath, tessera::Ref* target,
                                                   tessera::SEL_SCHEDULE selector)
{
    addRelativeData(configFilePath);
    _autoLoadSpriteFile = true;
    // Empty image and plist paths mean the reader supplies no sprite file of its own here.
    DataReaderHelper::getInstance()->addDataFromFileAsync("", "", configFilePath, target, selector);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& configFilePath)
{
    addRelativeData(configFilePath);
    _autoLoadSpriteFile = false;
    DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
    // The frames are added after the data has been read synchronously.
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                                   const std::string& configFilePath, tessera::Ref* target,
                                                   tessera::SEL_SCHEDULE selector)
{
    addRelativeData(configFilePath);
    _autoLoadSpriteFile = false;
    DataReaderHelper::getInstance()->addDataFromFileAsync(imagePath, plistPath, configFilePath, target, selector);
    // The frames are registered at once, while the data is still loading.
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath)
{
    // The plist is noted so that removeArmatureFileInfo can remove its frames again.
    _relativeDatas[configFilePath].plistFiles.push_back(plistPath);
    SpriteFrameCacheHelper::getInstance()->addSpriteFrameFromFile(plistPath, imagePath);
}

void ArmatureDataManager::addRelativeData(const std::string& configFilePath)
{
    // emplace leaves an existing note untouched, so a file added twice keeps the names gathered
    // earlier.
    _relativeDatas.emplace(configFilePath, RelativeData());
}

RelativeData* ArmatureDataManager::getRelativeData(const std::string& configFilePath)
{
    auto it = _relativeDatas.find(configFilePath);
    // The pointer stays valid until that file's note is erased; other inserts do not move it.
    return it == _relativeDatas.end() ? nullptr : &it->second;
}

} // namespace studio
