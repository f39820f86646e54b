/*
 * Reads armature configuration files and feeds the records they describe into ArmatureDataManager,
 * either at once on the calling thread or through a request queue served by one loader thread. On
 * the async path the caller reads the file and pushes an _AsyncStruct under _requestQueueMutex,
 * then wakes loadData, which parses it into a _DataInfo and pushes that onto the result queue.
 * addDataAsyncCallBack stays scheduled while requests are pending; it pops one result per call,
 * registers the records and sprite sheets with the manager and reports progress to the target. The
 * handOver, addConfigSheet and autoLoadSpriteFile helpers let the parsers run unchanged on either
 * path, choosing by whether the context carries an _AsyncStruct.
 */
#include "editor-support/studio/armature/DataReaderHelper.h"

#include <algorithm>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/Datas.h"
#include "platform/FileUtils.h"

using namespace tessera;

namespace studio {

DataReaderHelper* DataReaderHelper::_dataReaderHelper = nullptr;
// Paths already requested, shared by both load paths, so a path is read only once until
// removeConfigFile or purge drops it.
std::vector<std::string> DataReaderHelper::_configFileList;

namespace {

// Keeps everything up to and including the last slash: "a/b/c.json" gives "a/b/", and "c.json"
// gives an empty prefix.
std::string baseFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Any extension not listed here is treated as XML, including an unrecognised one that reaches the
// async path.
int configTypeOf(const std::string& extension)
{
    if (extension == ".json" || extension == ".exportjson")
        return DataReaderHelper::CONFIG_JSON;
    if (extension == ".csb")
        return DataReaderHelper::CONFIG_BINARY;
    return DataReaderHelper::CONFIG_XML;
}

// An unknown config type leaves dataInfo empty, so nothing is registered.
void parse(int configType, const std::string& content, DataReaderHelper::_DataInfo* dataInfo)
{
    switch (configType)
    {
    case DataReaderHelper::CONFIG_XML:
        DataReaderHelper::addDataFromCache(content, dataInfo);
        break;
    case DataReaderHelper::CONFIG_JSON:
        DataReaderHelper::addDataFromJsonCache(content, dataInfo);
        break;
    case DataReaderHelper::CONFIG_BINARY:
        DataReaderHelper::addDataFromBinaryCache(content.data(), content.size(), dataInfo);
        break;
    default:
        break;
    }
}

// Drops the one reference each vector entry holds and empties the vector.
template <typename T> void releaseAll(std::vector<T*>& records)
{
    for (T* record : records)
        record->release();
    records.clear();
}

// A batch of 0 counts as finished. For example, with a batch of 4 and 1 pending, (4 - 1) / 4 gives
// 0.75.
float progressOf(uint64_t batch, uint64_t pending)
{
    if (batch == 0)
        return 1.0f;
    return static_cast<float>(batch - pending) / static_cast<float>(batch);
}

} // namespace

std::string readFileContent(const std::string& filename, bool binary)
{
    // With binary false the file is read as text; .csb files go through getContents so their raw
    // bytes are kept.
    FileUtils* files = FileUtils::getInstance();
    if (!binary)
        return files->getStringFromFile(filename);
    std::string content;
    files->getContents(filename, &content);
    return content;
}

// On the async path the manager has already received these records in addDataAsyncCallBack, so
// this releases only the context's own references.
DataReaderHelper::_DataInfo::~_DataInfo()
{
    releaseAll(armatures);
    releaseAll(animations);
    releaseAll(textures);
}

DataReaderHelper* DataReaderHelper::getInstance()
{
    // With nothrow, a failed allocation leaves the pointer null and callers get null back.
    if (!_dataReaderHelper)
        _dataReaderHelper = new (std::nothrow) DataReaderHelper();
    return _dataReaderHelper;
}

void DataReaderHelper::purge()
{
    // Clearing the list first lets every path be loaded again by a later instance.
    _configFileList.clear();
    if (_dataReaderHelper)
        _dataReaderHelper->release();
    _dataReaderHelper = nullptr;
}

DataReaderHelper::~DataReaderHelper()
{
    // Nothing may call back into a destroyed instance.
    if (_pendingCount > 0)
        Director::getInstance()->getScheduler()->unschedule(
            CC_SCHEDULE_SELECTOR(DataReaderHelper::addDataAsyncCallBack), this);
    {
        // _quitFlag is set under the same mutex the loader waits on, so the thread cannot miss it
        // between its predicate check and its sleep.
        std::lock_guard<std::mutex> lock(_requestQueueMutex);
        _quitFlag = true;
    }
    _sleepCondition.notify_one();
    if (_loadingThread)
    {
        // Join before touching the queues: after this no other thread reads them.
        _loadingThread->join();
        delete _loadingThread;
        _loadingThread = nullptr;
    }
    // Requests the thread never took, results never handed back.
    if (_requestQueue)
    {
        while (!_requestQueue->empty())
        {
            _AsyncStruct* request = _requestQueue->front();
            _requestQueue->pop();
            // Each request holds the target reference taken in addDataFromFileAsync.
            if (request->target)
                request->target->release();
            delete request;
        }
        delete _requestQueue;
        _requestQueue = nullptr;
    }
    if (_resultQueue)
    {
        while (!_resultQueue->empty())
        {
            _DataInfo* result = _resultQueue->front();
            _resultQueue->pop();
            if (result->asyncStruct && result->asyncStruct->target)
                result->asyncStruct->target->release();
            delete result->asyncStruct;
            delete result;
        }
        delete _resultQueue;
        _resultQueue = nullptr;
    }
    if (_dataReaderHelper == this)
        _dataReaderHelper = nullptr;
}

// The synchronous path parses on the calling thread with no _AsyncStruct, so handOver sends each
// record straight to the manager.
void DataReaderHelper::addDataFromFile(const std::string& filePath)
{
    if (std::find(_configFileList.begin(), _configFileList.end(), filePath) != _configFileList.end())
        return;
    _configFileList.push_back(filePath);

    FileUtils* files = FileUtils::getInstance();
    const std::string extension = files->getFileExtension(filePath);
    const std::string fullPath = files->fullPathForFilename(filePath);
    std::string content;
    {
        // _fileReadMutex serialises file reads with the sprite-frame loads done in
        // addDataAsyncCallBack.
        std::lock_guard<std::mutex> lock(_fileReadMutex);
        content = readFileContent(fullPath, extension == ".csb");
    }

    _DataInfo dataInfo;
    dataInfo.filename = filePath;
    dataInfo.baseFilePath = baseFolderOf(filePath);
    // Files with any other extension are read but not parsed, though their path stays on the list.
    if (extension == ".xml" || extension == ".json" || extension == ".exportjson" || extension == ".csb")
        parse(configTypeOf(extension), content, &dataInfo);
}

void DataReaderHelper::addDataFromFileAsync(const std::string& imagePath, const std::string& plistPath,
                                            const std::string& filePath, Ref* target, SEL_SCHEDULE selector)
{
    // A path already requested is not queued again, but the target still gets a progress call.
    // When no batch is running, batch 0 makes that progress 1.0.
    if (std::find(_configFileList.begin(), _configFileList.end(), filePath) != _configFileList.end())
    {
        if (target && selector)
            (target->*selector)(progressOf(_batchCount, _pendingCount));
        return;
    }
    _configFileList.push_back(filePath);

    // The queues and the thread are created on first use and exist until the destructor.
    if (!_requestQueue)
    {
        _requestQueue = new std::queue<_AsyncStruct*>();
        _resultQueue = new std::queue<_DataInfo*>();
        _quitFlag = false;
        _loadingThread = new std::thread(&DataReaderHelper::loadData, this);
    }
    // The callback is scheduled only when the first request of a batch arrives, and unscheduled
    // when the last result is handed back.
    if (_pendingCount == 0)
        Director::getInstance()->getScheduler()->schedule(CC_SCHEDULE_SELECTOR(DataReaderHelper::addDataAsyncCallBack),
                                                          this, 0, false);
    ++_pendingCount;
    ++_batchCount;
    // This reference keeps the target alive until addDataAsyncCallBack has called it.
    if (target)
        target->retain();

    auto* request = new _AsyncStruct();
    request->filename = filePath;
    request->baseFilePath = baseFolderOf(filePath);
    request->target = target;
    request->selector = selector;
    // The flag is captured now, so the loader thread reads the setting as it was at request time.
    request->autoLoadSpriteFile = ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
    request->imagePath = imagePath;
    request->plistPath = plistPath;

    FileUtils* files = FileUtils::getInstance();
    const std::string extension = files->getFileExtension(filePath);
    const std::string fullPath = files->fullPathForFilename(filePath);
    {
        std::lock_guard<std::mutex> lock(_fileReadMutex);
        request->fileContent = readFileContent(fullPath, extension == ".csb");
    }
    request->configType = configTypeOf(extension);

    {
        std::lock_guard<std::mutex> lock(_requestQueueMutex);
        _requestQueue->push(request);
    }
    _sleepCondition.notify_one();
}

void DataReaderHelper::loadData()
{
    // The loop ends only on _quitFlag; any requests still queued then are freed by the destructor.
    for (;;)
    {
        _AsyncStruct* request = nullptr;
        {
            // One mutex for the queue and the wait, with a predicate: no wake-up is lost.
            std::unique_lock<std::mutex> lock(_requestQueueMutex);
            _sleepCondition.wait(lock, [this] { return !_requestQueue->empty() || _quitFlag; });
            if (_quitFlag)
                break;
            request = _requestQueue->front();
            _requestQueue->pop();
        }

        auto* dataInfo = new _DataInfo();
        dataInfo->asyncStruct = request;
        dataInfo->filename = request->filename;
        dataInfo->baseFilePath = request->baseFilePath;
        // Parsing runs outside both queue locks, so new requests can be queued meanwhile.
        parse(request->configType, request->fileContent, dataInfo);

        // The lock is released at the end of each iteration, before the next wait.
        std::lock_guard<std::mutex> lock(_resultQueueMutex);
        _resultQueue->push(dataInfo);
    }
}

// Handles at most one result per call, so a batch of n files takes at least n scheduler ticks.
void DataReaderHelper::addDataAsyncCallBack(float)
{
    _DataInfo* dataInfo = nullptr;
    {
        std::lock_guard<std::mutex> lock(_resultQueueMutex);
        if (!_resultQueue || _resultQueue->empty())
            return;
        dataInfo = _resultQueue->front();
        _resultQueue->pop();
    }
    _AsyncStruct* request = dataInfo->asyncStruct;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();

    // What the thread built joins the manager here, on the main thread.
    for (ArmatureData* data : dataInfo->armatures)
        manager->addArmatureData(data->name, data, dataInfo->filename);
    for (AnimationData* data : dataInfo->animations)
        manager->addAnimationData(data->name, data, dataInfo->filename);
    for (TextureData* data : dataInfo->textures)
        manager->addTextureData(data->name, data, dataInfo->filename);

    // The sprite sheet named in the request is added only when both its image and its plist path
    // are given.
    if (!request->imagePath.empty() && !request->plistPath.empty())
    {
        std::lock_guard<std::mutex> lock(_fileReadMutex);
        manager->addSpriteFrameFromFile(request->plistPath, request->imagePath, dataInfo->filename);
    }
    while (!dataInfo->configFileQueue.empty())
    {
        // The name is used before pop, so the reference stays valid while the paths are built.
        const std::string& name = dataInfo->configFileQueue.front();
        {
            std::lock_guard<std::mutex> lock(_fileReadMutex);
            manager->addSpriteFrameFromFile(request->baseFilePath + name + ".plist",
                                            request->baseFilePath + name + ".png", dataInfo->filename);
        }
        dataInfo->configFileQueue.pop();
    }

    --_pendingCount;
    // For example, with a batch of 3 the third result brings pending to 0 and progress to 1.0.
    const float progress = progressOf(_batchCount, _pendingCount);
    // Settled before the progress call, which may queue a new batch or purge this instance.
    if (_pendingCount == 0)
    {
        _batchCount = 0;
        Director::getInstance()->getScheduler()->unschedule(
            CC_SCHEDULE_SELECTOR(DataReaderHelper::addDataAsyncCallBack), this);
    }
    // Target and selector are copied out before the request is deleted.
    Ref* target = request->target;
    SEL_SCHEDULE selector = request->selector;
    delete request;
    delete dataInfo;

    // The extra reference keeps this instance alive if the progress call purges it.
    retain();
    if (target && selector)
        (target->*selector)(progress);
    if (target)
        target->release();
    release();
}

size_t DataReaderHelper::getResultCount()
{
    std::lock_guard<std::mutex> lock(_resultQueueMutex);
    return _resultQueue ? _resultQueue->size() : 0;
}

void DataReaderHelper::removeConfigFile(const std::string& configFile)
{
    // Only the first match is removed; the list never holds duplicates because both add paths
    // check it first.
    auto it = std::find(_configFileList.begin(), _configFileList.end(), configFile);
    if (it != _configFileList.end())
        _configFileList.erase(it);
}

void DataReaderHelper::handOver(ArmatureData* data, _DataInfo* dataInfo)
{
    // On the loader thread the record is parked in the context with the caller's reference, and is
    // registered later on the main thread.
    if (dataInfo->asyncStruct)
    {
        dataInfo->armatures.push_back(data);
        return;
    }
    // The manager gets the record first, then the caller's reference is dropped.
    ArmatureDataManager::getInstance()->addArmatureData(data->name, data, dataInfo->filename);
    data->release();
}

void DataReaderHelper::handOver(AnimationData* data, _DataInfo* dataInfo)
{
    if (dataInfo->asyncStruct)
    {
        dataInfo->animations.push_back(data);
        return;
    }
    ArmatureDataManager::getInstance()->addAnimationData(data->name, data, dataInfo->filename);
    data->release();
}

void DataReaderHelper::handOver(TextureData* data, _DataInfo* dataInfo)
{
    if (dataInfo->asyncStruct)
    {
        dataInfo->textures.push_back(data);
        return;
    }
    ArmatureDataManager::getInstance()->addTextureData(data->name, data, dataInfo->filename);
    data->release();
}

// Async parses use the flag captured when the request was made, not the manager's current setting.
bool DataReaderHelper::autoLoadSpriteFile(const _DataInfo* dataInfo)
{
    if (dataInfo->asyncStruct)
        return dataInfo->asyncStruct->autoLoadSpriteFile;
    return ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
}

void DataReaderHelper::addConfigSheet(const std::string& name, _DataInfo* dataInfo, bool checkFiles)
{
    // Queued names are turned into .plist and .png paths under the request's base folder in
    // addDataAsyncCallBack.
    if (dataInfo->asyncStruct)
    {
        dataInfo->configFileQueue.push(name);
        return;
    }
    const std::string plistPath = dataInfo->baseFilePath + name + ".plist";
    const std::string imagePath = dataInfo->baseFilePath + name + ".png";
    // With checkFiles, a missing plist or png silently skips the sheet.
    if (checkFiles)
    {
        FileUtils* files = FileUtils::getInstance();
        if (!files->isFileExist(plistPath) || !files->isFileExist(imagePath))
            return;
        // A particle list named like a sheet is not a sheet.
        const ValueMap dict = files->getValueMapFromFile(plistPath);
        if (dict.find("particleLifespan") != dict.end())
            return;
    }
    ArmatureDataManager::getInstance()->addSpriteFrameFromFile(plistPath, imagePath, dataInfo->filename);
}

void DataReaderHelper::unwrapSkews(MovementBoneData* movBoneData)
{
    constexpr double kPi = 3.141592653589793;
    auto& frames = movBoneData->frameList;
    // Walks pairs from the end, so an earlier frame is compared with its neighbour after that
    // neighbour may itself have been shifted. An empty or one-frame list runs no pair.
    for (ssize_t j = frames.size() - 1; j > 0; --j)
    {
        FrameData* later = frames.at(j);
        FrameData* earlier = frames.at(j - 1);
        const double dX = static_cast<double>(later->skewX) - earlier->skewX;
        if (dX < -kPi || dX > kPi)
            earlier->skewX = static_cast<float>(dX < 0 ? earlier->skewX - 2 * kPi : earlier->skewX + 2 * kPi);
        const double dY = static_cast<double>(later->skewY) - earlier->skewY;
        if (dY < -kPi || dY > kPi)
            earlier->skewY = static_cast<float>(dY < 0 ? earlier->skewY - 2 * kPi : earlier->skewY + 2 * kPi);
    }
}

} // namespace studio
