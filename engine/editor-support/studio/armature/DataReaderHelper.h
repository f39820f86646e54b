#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/fwd.h>

#include "core/Ref.h"
#include "core/Scheduler.h"

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

class AnimationData;
class ArmatureData;
class BaseData;
class BoneData;
class CocoLoader;
class CocoWalkLimit;
class ContourData;
class DisplayData;
class FrameData;
class MovementBoneData;
class MovementData;
class TextureData;
struct stExpCocoNode;

// Loads armature configuration files (XML, JSON, compact binary) into ArmatureDataManager, at once
// or parsed on one loader thread whose results come back to the main thread one per frame.
class DataReaderHelper : public tessera::Ref
{
public:
    enum ConfigType
    {
        CONFIG_XML = 0,
        CONFIG_JSON = 1,
        CONFIG_BINARY = 2,
    };

    struct _AsyncStruct
    {
        std::string filename;
        std::string fileContent;
        int configType = CONFIG_XML;
        std::string baseFilePath;
        tessera::Ref* target = nullptr;
        tessera::SEL_SCHEDULE selector = nullptr;
        bool autoLoadSpriteFile = false;
        std::string imagePath;
        std::string plistPath;
    };

    struct _DataInfo
    {
        _AsyncStruct* asyncStruct = nullptr;
        std::queue<std::string> configFileQueue;
        float contentScale = 0.0f;
        std::string filename;
        std::string baseFilePath;
        float xmlVersion = 0.0f;
        float armatureVersion = 0.0f;
        // What a loader-thread parse built, one plain reference each, handed to the manager on
        // the main thread (the manager's maps are the main thread's).
        std::vector<ArmatureData*> armatures;
        std::vector<AnimationData*> animations;
        std::vector<TextureData*> textures;
        // Caps a compact file's walk: its child offsets may share or loop.
        CocoWalkLimit* walkLimit = nullptr;

        _DataInfo() = default;
        _DataInfo(const _DataInfo&) = delete;
        _DataInfo& operator=(const _DataInfo&) = delete;
        ~_DataInfo();
    };

    static DataReaderHelper* getInstance();
    static void purge();

    void addDataFromFile(const std::string& filePath);
    void addDataFromFileAsync(const std::string& imagePath, const std::string& plistPath, const std::string& filePath,
                              tessera::Ref* target, tessera::SEL_SCHEDULE selector);
    void addDataAsyncCallBack(float dt);
    void removeConfigFile(const std::string& configFile);

    uint64_t getPendingCount() const { return _pendingCount; }
    // Results the loader thread finished that no frame has handed back yet.
    size_t getResultCount();
    uint64_t getBatchCount() const { return _batchCount; }
    static const std::vector<std::string>& getConfigFileList() { return _configFileList; }

    // The parsers. Records go to ArmatureDataManager (or, on the loader thread, into the context).
    static void addDataFromCache(const std::string& fileContent, _DataInfo* dataInfo);
    static void addDataFromJsonCache(const std::string& fileContent, _DataInfo* dataInfo);
    static void addDataFromBinaryCache(const char* fileContent, size_t length, _DataInfo* dataInfo);

    // XML form.
    static ArmatureData* decodeArmature(tinyxml2::XMLElement* armatureXML, _DataInfo* dataInfo);
    static BoneData* decodeBone(tinyxml2::XMLElement* boneXML, tinyxml2::XMLElement* parentXML, _DataInfo* dataInfo);
    static DisplayData* decodeBoneDisplay(tinyxml2::XMLElement* displayXML, _DataInfo* dataInfo);
    static AnimationData* decodeAnimation(tinyxml2::XMLElement* animationXML, _DataInfo* dataInfo);
    static MovementData* decodeMovement(tinyxml2::XMLElement* movementXML, ArmatureData* armatureData,
                                        _DataInfo* dataInfo);
    static MovementBoneData* decodeMovementBone(tinyxml2::XMLElement* movBoneXml, tinyxml2::XMLElement* parentXml,
                                                BoneData* boneData, _DataInfo* dataInfo);
    static FrameData* decodeFrame(tinyxml2::XMLElement* frameXML, tinyxml2::XMLElement* parentFrameXml,
                                  BoneData* boneData, _DataInfo* dataInfo);
    static TextureData* decodeTexture(tinyxml2::XMLElement* textureXML, _DataInfo* dataInfo);
    static ContourData* decodeContour(tinyxml2::XMLElement* contourXML, _DataInfo* dataInfo);

    // JSON form.
    static ArmatureData* decodeArmature(const rapidjson::Value& json, _DataInfo* dataInfo);
    static BoneData* decodeBone(const rapidjson::Value& json, _DataInfo* dataInfo);
    static DisplayData* decodeBoneDisplay(const rapidjson::Value& json, _DataInfo* dataInfo);
    static AnimationData* decodeAnimation(const rapidjson::Value& json, _DataInfo* dataInfo);
    static MovementData* decodeMovement(const rapidjson::Value& json, _DataInfo* dataInfo);
    static MovementBoneData* decodeMovementBone(const rapidjson::Value& json, _DataInfo* dataInfo);
    static FrameData* decodeFrame(const rapidjson::Value& json, _DataInfo* dataInfo);
    static TextureData* decodeTexture(const rapidjson::Value& json);
    static ContourData* decodeContour(const rapidjson::Value& json);
    static void decodeNode(BaseData* node, const rapidjson::Value& json, _DataInfo* dataInfo);

    // Compact binary form.
    static ArmatureData* decodeArmature(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
    static BoneData* decodeBone(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
    static DisplayData* decodeBoneDisplay(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
    static AnimationData* decodeAnimation(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
    static MovementData* decodeMovement(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
    static MovementBoneData* decodeMovementBone(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
    static FrameData* decodeFrame(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
    static TextureData* decodeTexture(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
    static ContourData* decodeContour(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
    static void decodeNode(BaseData* node, CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);

    // Shared by the three forms: a finished top-level record goes to the manager (main thread) or
    // into the context (loader thread); either way the caller's reference is handed on.
    static void handOver(ArmatureData* data, _DataInfo* dataInfo);
    static void handOver(AnimationData* data, _DataInfo* dataInfo);
    static void handOver(TextureData* data, _DataInfo* dataInfo);
    // Moves keyframe skews by 2 pi so that neighbours differ by at most pi.
    static void unwrapSkews(MovementBoneData* movBoneData);
    static bool autoLoadSpriteFile(const _DataInfo* dataInfo);
    // A sprite sheet named by a file: queued on the loader thread, added at once otherwise.
    static void addConfigSheet(const std::string& nameWithoutExtension, _DataInfo* dataInfo, bool checkFiles);

protected:
    DataReaderHelper() = default;
    ~DataReaderHelper() override;

    void loadData();

private:
    static DataReaderHelper* _dataReaderHelper;
    static std::vector<std::string> _configFileList;

    std::condition_variable _sleepCondition;
    std::thread* _loadingThread = nullptr;
    std::mutex _requestQueueMutex;
    std::mutex _resultQueueMutex;
    std::mutex _fileReadMutex;
    uint64_t _pendingCount = 0;
    uint64_t _batchCount = 0;
    std::atomic<bool> _quitFlag{false};
    std::queue<_AsyncStruct*>* _requestQueue = nullptr;
    std::queue<_DataInfo*>* _resultQueue = nullptr;
};

// The whole file through FileUtils; empty when it cannot be read.
std::string readFileContent(const std::string& filename, bool binary);

} // namespace studio
