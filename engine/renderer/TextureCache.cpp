/*
 * Keeps loaded textures in _textures, keyed by full path or by a caller's key, and each entry
 * holds one reference owned by the cache. addImage loads on the calling thread. addImageAsync
 * queues a request on _requestQueue (under _requestMutex); loader threads decode it into an Image
 * and push it to _responseQueue (under _responseMutex). addImageAsyncCallBack drains the responses
 * on the main thread through the scheduler, creating the textures and calling back every request
 * listed under the same key in _callbackMap. _asyncRefCount counts unanswered requests and keeps
 * the drain scheduled while it is above zero.
 */
#include "renderer/TextureCache.h"

#include <chrono>
#include <cstdio>
#include <new>

#include "app/VersionPlistInfo.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/StringUtils.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "scene/FontAtlasCache.h"
#include "scene/NinePatchImageParser.h"

namespace tessera {

// [SECTION] statics, requests, life cycle
// [SECTION] path resolution and synchronous loads
// [SECTION] asynchronous loads: requests, loaders, drain, unbinding, quitting
// [SECTION] lookup, reload, rename, removal
// [SECTION] reports

std::string TextureCache::s_etc1AlphaFileSuffix = "@alpha";
// Once set, this holds its own extra reference on top of the cache's.
Texture2D* TextureCache::s_404Texture = nullptr;

namespace {
// Loader threads read the suffix while the main thread may set it.
std::mutex s_suffixMutex;
} // namespace

void TextureCache::setETC1AlphaFileSuffix(const std::string& suffix)
{
    std::lock_guard<std::mutex> lock(s_suffixMutex);
    s_etc1AlphaFileSuffix = suffix;
}

// Returns a copy so the caller can use it after the lock is released.
std::string TextureCache::getETC1AlphaFileSuffix()
{
    std::lock_guard<std::mutex> lock(s_suffixMutex);
    return s_etc1AlphaFileSuffix;
}

// The pixel format is captured when the request is made, so a later change to the default does not
// affect it.
TextureCache::AsyncStruct::AsyncStruct(const std::string& fn, const std::function<void(Texture2D*)>& f,
                                       const std::string& key)
    : filename(fn), callback(f), callbackKey(key), pixelFormat(Texture2D::getDefaultAlphaPixelFormat())
{}

// Releases the images a loader thread decoded for this request.
TextureCache::AsyncStruct::~AsyncStruct()
{
    if (image)
        image->release();
    if (imageAlpha)
        imageAlpha->release();
}

TextureCache::TextureCache()
{
    // Asked once at start-up; nothing of the answer is used here.
    getLocalVersion();
}

// Threads are joined before the request lists are freed, because a loader may still hold a
// request. Each texture then loses the cache's reference, and the joined thread objects are
// deleted.
TextureCache::~TextureCache()
{
    // The owner joins the loaders first; a cache dropped without that must not leave
    // threads running over freed memory.
    waitForQuit();
    dropPendingRequests();
    for (auto& entry : _textures)
        entry.second->release();
    _textures.clear();
    for (std::thread*& thread : _loadingThreads)
    {
        delete thread;
        thread = nullptr;
    }
}

std::string TextureCache::getDescription() const
{
    return StringUtils::format("Textures:%6d", static_cast<int>(_textures.size()));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] path resolution and synchronous loads
// ---------------------------------------------------------------------------------------------

std::string TextureCache::checkFullPath(const std::string& path)
{
    // A path resolved before is answered from the FileUtils cache.
    FileUtils* fileUtils = FileUtils::getInstance();
    std::string cached = fileUtils->getFullPathInCache(path);
    if (!cached.empty())
        return cached;

    std::string name = path;
    bool record = true;
    // The test is case-sensitive, so ".JPG" goes through the twin probe.
    const bool isJpg = path.size() >= 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
    if (!isJpg)
    {
        if (fileUtils->isInLookupDictionary(path))
        {
            record = false;
        }
        else
        {
            // A compressed twin beside the file is preferred.
            const size_t dot = path.rfind('.');
            // For example, a/b.png becomes a/b.pvr.ccz when that file exists. Pop-up notification
            // is turned off around the probe so a missing twin raises none, and it is restored
            // afterwards.
            if (dot != std::string::npos)
            {
                const std::string twin = path.substr(0, dot) + ".pvr.ccz";
                const bool notify = fileUtils->isPopupNotify();
                fileUtils->setPopupNotify(false);
                if (fileUtils->isFileExist(twin))
                    name = twin;
                fileUtils->setPopupNotify(notify);
            }
        }
    }

    std::string fullPath = fileUtils->fullPathForFilename(name);
    // The mapping from the requested path to the chosen name is recorded only on success, and only
    // when it was not already in the dictionary.
    if (!fullPath.empty() && record)
        fileUtils->addFilenameLookup(path, name);
    return fullPath;
}

Texture2D* TextureCache::addImage(const std::string& path)
{
    std::string fullpath;
    // A pending async request listed under this path already carries the resolved path, which is
    // reused.
    auto pending = _callbackMap.find(path);
    if (pending != _callbackMap.end() && !pending->second.empty())
        fullpath = pending->second.front()->filename;

    // Answers already decoded go first, so their callbacks run before this load.
    if (_asyncRefCount >= 1)
        addImageAsyncCallBack(0.0f);

    if (fullpath.empty())
        fullpath = checkFullPath(path);
    if (fullpath.empty())
        return nullptr;

    auto cached = _textures.find(fullpath);
    // A cache hit is returned without an extra reference; the cache keeps ownership.
    if (cached != _textures.end())
        return cached->second;

    auto* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    if (!image->initWithImageFile(fullpath))
    {
        image->release();
        return nullptr;
    }

    auto* texture = new (std::nothrow) Texture2D();
    if (texture && texture->initWithImage(image))
    {
        // The new texture's initial reference becomes the cache's.
        _textures.emplace(fullpath, texture);

        const std::string suffix = getETC1AlphaFileSuffix();
        if (image->getFileType() == Image::Format::ETC && !suffix.empty())
        {
            // The alpha companion's name adds the suffix to the requested path, not the resolved
            // one: a/b.pkm with suffix @alpha gives a/b.pkm@alpha.
            const std::string alphaPath = path + suffix;
            if (FileUtils::getInstance()->isFileExist(alphaPath))
            {
                auto* alphaImage = new (std::nothrow) Image();
                if (alphaImage && alphaImage->initWithImageFile(alphaPath))
                {
                    auto* alphaTexture = new (std::nothrow) Texture2D();
                    if (alphaTexture && alphaTexture->initWithImage(alphaImage))
                        texture->setAlphaTexture(alphaTexture);
                    // The alpha texture's creation reference is released here whether or not it
                    // was attached.
                    if (alphaTexture)
                        alphaTexture->release();
                }
                if (alphaImage)
                    alphaImage->release();
            }
        }
        // Cap insets are parsed only for names the nine-patch parser recognises.
        parseNinePatchImage(image, texture, path);
    }
    else
    {
        log("tessera: Couldn't create texture for file:%s in TextureCache", path.c_str());
        if (texture)
            texture->release();
        texture = nullptr;
    }
    image->release();
    return texture;
}

// The key is used as given, without path resolution; an existing entry wins and the image is then
// ignored.
Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    auto cached = _textures.find(key);
    if (cached != _textures.end())
        return cached->second;

    auto* texture = new (std::nothrow) Texture2D();
    TS_RETURN_IF(!texture, nullptr, "tessera: Allocating memory for Texture2D failed!");
    if (!texture->initWithImage(image))
    {
        log("tessera: initWithImage failed!");
        texture->release();
        return nullptr;
    }
    _textures.emplace(key, texture);
    return texture;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] asynchronous loads
// ---------------------------------------------------------------------------------------------

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback)
{
    addImageAsync(path, callback, path, true);
}

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback,
                                 const std::string& callbackKey, bool pushBack)
{
    // A cached texture, or a path that resolves to no existing file, is answered at once on the
    // calling thread, and no request is made.
    const std::string fullpath = checkFullPath(path);
    auto cached = _textures.find(fullpath);
    if (cached != _textures.end())
    {
        if (callback)
            callback(cached->second);
        return;
    }
    if (fullpath.empty() || !FileUtils::getInstance()->isFileExist(fullpath))
    {
        if (callback)
            callback(nullptr);
        return;
    }

    // Loader threads are started together on the first request; _needQuit is cleared under the
    // lock first so they don't exit at once.
    if (_loadingThreads[0] == nullptr)
    {
        {
            std::lock_guard<std::mutex> lock(_requestMutex);
            _needQuit = false;
        }
        for (std::thread*& thread : _loadingThreads)
            thread = new std::thread(&TextureCache::loadImage, this);
    }

    // The drain runs every frame (interval 0) only while requests are outstanding. The scheduler
    // is retained so unscheduleDrain reaches the same one.
    if (_asyncRefCount == 0)
    {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        scheduler->schedule(CC_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this, 0.0f, false);
        // Kept so that the drain can always be unscheduled from where it runs.
        scheduler->retain();
        if (_drainScheduler)
            _drainScheduler->release();
        _drainScheduler = scheduler;
    }
    ++_asyncRefCount;

    // The request is owned by its key list in _callbackMap until it is answered.
    auto* request = new AsyncStruct(fullpath, callback, callbackKey);
    auto& requests = _callbackMap[callbackKey];
    const bool first = requests.empty();
    requests.push_back(request);

    // Later requests of a key wait for the answer to its first.
    if (first)
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        // pushBack false puts the request ahead of those already queued.
        if (pushBack)
            _requestQueue.push_back(request);
        else
            _requestQueue.push_front(request);
        _sleepCondition.notify_one();
    }
}

// Each loader thread loops. Under _requestMutex it exits on _needQuit, sleeps while the queue is
// empty and re-checks after any wake, or takes the front request. Decoding happens outside the
// lock.
void TextureCache::loadImage()
{
    for (;;)
    {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            if (_needQuit)
                break;
            if (_requestQueue.empty())
            {
                _sleepCondition.wait(lock);
                continue;
            }
            request = _requestQueue.front();
            _requestQueue.pop_front();
        }
        if (!request)
            continue;

        // An unbound request is answered without decoding; its callback is never read here.
        if (request->bound.load(std::memory_order_acquire))
        {
            // The file service may be destroyed or remade on the main thread
            // meanwhile (a restart): it waits for this read, and without one
            // (between the two) the load fails.
            FileUtils::WorkerUse use;
            FileUtils* files = FileUtils::existingInstance();
            // Without a file service no image is created, so loadSuccess is false.
            request->image = files ? new (std::nothrow) Image() : nullptr;
            request->loadSuccess = request->image && request->image->initWithImageFileThreadSafe(request->filename);
            const std::string suffix = getETC1AlphaFileSuffix();
            if (request->loadSuccess && request->image->getFileType() == Image::Format::ETC && !suffix.empty())
            {
                const std::string alphaPath = request->filename + suffix;
                // files is non-null here, because loadSuccess needs an image and an image is made
                // only when files exists.
                if (files->isFileExist(alphaPath))
                {
                    request->imageAlpha = new (std::nothrow) Image();
                    if (request->imageAlpha)
                        request->imageAlpha->initWithImageFileThreadSafe(alphaPath);
                }
            }
        }

        // Every request taken, whether decoded, failed or unbound, goes to the responses so the
        // main thread deletes it and counts it down.
        std::lock_guard<std::mutex> lock(_responseMutex);
        _responseQueue.push_back(request);
    }
}

// Runs on the main thread, from the scheduler or from addImage. It takes one response at a time
// under _responseMutex so loaders can keep pushing.
void TextureCache::addImageAsyncCallBack(float /*dt*/)
{
    Director* director = Director::getInstance();
    for (;;)
    {
        AsyncStruct* response = nullptr;
        {
            std::lock_guard<std::mutex> lock(_responseMutex);
            if (_responseQueue.empty())
                break;
            response = _responseQueue.front();
            _responseQueue.pop_front();
        }

        Texture2D* texture = nullptr;
        bool lose = false;
        // A texture already cached under the path, such as one loaded synchronously meanwhile,
        // wins; the decoded image is dropped and the answer is logged as "lose".
        auto cached = _textures.find(response->filename);
        if (cached != _textures.end())
        {
            texture = cached->second;
            lose = true;
        }
        else if (response->loadSuccess)
        {
            texture = new (std::nothrow) Texture2D();
            if (texture && texture->initWithImage(response->image, response->pixelFormat))
            {
                parseNinePatchImage(response->image, texture, response->filename);
                _textures.emplace(response->filename, texture);
                // The retain and autorelease leave only the cache's reference once the autorelease
                // pool drains, with one extra for the rest of the frame.
                texture->retain();
                texture->autorelease();
                // An alpha texture is made only when the companion image is itself ETC.
                if (response->imageAlpha && response->imageAlpha->getFileType() == Image::Format::ETC)
                {
                    auto* alphaTexture = new (std::nothrow) Texture2D();
                    if (alphaTexture && alphaTexture->initWithImage(response->imageAlpha, response->pixelFormat))
                        texture->setAlphaTexture(alphaTexture);
                    if (alphaTexture)
                        alphaTexture->release();
                }
            }
            else if (texture)
            {
                texture->release();
                texture = nullptr;
            }
        }
        if (!texture)
            log("tessera: failed to call TextureCache::addImageAsync(%s)", response->filename.c_str());

        // With display stats on, each answer is logged with its raw path and its load result.
        if (director->isDisplayStats())
        {
            const std::string rawPath = FileUtils::getInstance()->getRawPathInRepoCache(response->filename);
            log(lose ? "addImageAsync %s lose %d" : "addImageAsync %s succ %d", rawPath.c_str(),
                response->loadSuccess ? 1 : 0);
        }

        // Every request of the key gets the answer of its first request.
        std::vector<AsyncStruct*> requests;
        // The key's list is moved out and erased before any callback runs, so a callback that
        // requests the same key starts a fresh list. When the list is missing or led by another
        // request, the response is put first so it is still answered and deleted.
        auto listed = _callbackMap.find(response->callbackKey);
        if (listed != _callbackMap.end())
        {
            requests = std::move(listed->second);
            _callbackMap.erase(listed);
        }
        if (requests.empty() || requests.front() != response)
            requests.insert(requests.begin(), response);

        // A callback may remove the texture from the cache: keep it alive for the others.
        if (texture)
            texture->Ref::retain();
        size_t current = 0;
        // _answering exposes this list and the live position, so an unbind called from a callback
        // can reach the requests not yet called. It is a stack because a callback may call
        // addImage, which drains again.
        _answering.push_back({&requests, &current});
        for (; current < requests.size(); ++current)
        {
            AsyncStruct* request = requests[current];
            // Unbound requests are skipped here but still deleted below.
            if (request->bound.load(std::memory_order_relaxed) && request->callback)
            {
                // Called through a copy: the callback may unbind (and so clear) itself.
                const std::function<void(Texture2D*)> callback = request->callback;
                callback(texture);
            }
        }
        _answering.pop_back();
        // Each deletion pairs with the increment made in addImageAsync.
        for (AsyncStruct* request : requests)
        {
            delete request;
            --_asyncRefCount;
        }
        if (texture)
            texture->release();
    }

    // Lists still present when nothing is outstanding are reported as leaked and cleared, and then
    // the drain is unscheduled.
    if (_asyncRefCount == 0)
    {
        if (!_callbackMap.empty())
        {
            int leaked = 0;
            for (const auto& entry : _callbackMap)
                leaked += static_cast<int>(entry.second.size());
            log("tessera: addImageAsync memory leak %d !!!", leaked);
            _callbackMap.clear();
        }
        unscheduleDrain();
    }
}

// The member is cleared before unscheduling, so a second call does nothing.
void TextureCache::unscheduleDrain()
{
    if (!_drainScheduler)
        return;
    Scheduler* scheduler = _drainScheduler;
    _drainScheduler = nullptr;
    scheduler->unschedule(CC_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
    scheduler->release();
}

void TextureCache::unbindRequests(std::vector<AsyncStruct*>& requests, size_t from)
{
    for (size_t i = from; i < requests.size(); ++i)
    {
        // The flag first: a loader that sees it cleared skips the decode.
        requests[i]->bound.store(false, std::memory_order_release);
        // Assigning nullptr destroys the stored callable and whatever it captured.
        requests[i]->callback = nullptr;
    }
}

void TextureCache::unbindImageAsync(const std::string& callbackKey)
{
    auto listed = _callbackMap.find(callbackKey);
    if (listed != _callbackMap.end())
        unbindRequests(listed->second, 0);
    // Requests of the key being answered right now (a callback unbinding its own key).
    for (const Answering& answering : _answering)
        if (answering.requests->front()->callbackKey == callbackKey)
            unbindRequests(*answering.requests, *answering.current + 1);
}

void TextureCache::unbindAllImageAsync()
{
    for (auto& entry : _callbackMap)
        unbindRequests(entry.second, 0);
    for (const Answering& answering : _answering)
        unbindRequests(*answering.requests, *answering.current + 1);
}

// _needQuit is set under the lock so no loader misses it between its check and its wait. All
// loaders are then woken and joined, each finishing any decode in hand.
void TextureCache::waitForQuit()
{
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_all();
    for (std::thread* thread : _loadingThreads)
        if (thread && thread->joinable())
            thread->join();
}

void TextureCache::dropPendingRequests()
{
    // Loaders must already be stopped, as the destructor ensures, because a loader could still
    // hold a request freed here. The queues are only cleared; their requests are freed through the
    // key lists.
    unscheduleDrain();
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.clear();
    }
    {
        std::lock_guard<std::mutex> lock(_responseMutex);
        _responseQueue.clear();
    }
    // Every request not yet answered sits in exactly one key list.
    for (auto& entry : _callbackMap)
        for (AsyncStruct* request : entry.second)
            delete request;
    _callbackMap.clear();
    // Nothing is outstanding any more, so the count restarts at zero.
    _asyncRefCount = 0;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] lookup, reload, rename, removal
// ---------------------------------------------------------------------------------------------

Texture2D* TextureCache::getTextureForKey(const std::string& key)
{
    // The key is tried as given first, then as a resolved path; that resolution can record a
    // lookup in FileUtils.
    auto it = _textures.find(key);
    if (it == _textures.end())
        it = _textures.find(checkFullPath(key));
    return it == _textures.end() ? nullptr : it->second;
}

std::string TextureCache::getTextureFilePath(Texture2D* texture) const
{
    // A linear search that returns the first key mapped to this texture, or an empty string.
    for (const auto& entry : _textures)
        if (entry.second == texture)
            return entry.first;
    return std::string();
}

bool TextureCache::reloadTexture(const std::string& fileName)
{
    // This uses fullPathForFilename directly, without the .pvr.ccz probe of checkFullPath.
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (fullpath.empty())
        return false;

    auto it = _textures.find(fullpath);
    // An uncached file is loaded as new. A cached one is re-initialised in place, so holders keep
    // the same Texture2D.
    if (it == _textures.end())
        return addImage(fullpath) != nullptr;

    auto* image = new (std::nothrow) Image();
    if (!image)
        return false;
    bool ok = image->initWithImageFile(fullpath);
    if (ok)
        ok = it->second->initWithImage(image);
    image->release();
    return ok;
}

void TextureCache::renameTextureWithKey(const std::string& srcName, const std::string& dstName)
{
    // The texture gets its pixels reloaded from dstName and its entry moved to dstName's resolved
    // path. If dstName cannot be decoded, nothing changes.
    auto it = _textures.find(srcName);
    if (it == _textures.end())
        it = _textures.find(checkFullPath(srcName));
    if (it == _textures.end())
        return;

    auto* image = new (std::nothrow) Image();
    if (!image)
        return;
    if (image->initWithImageFile(dstName))
    {
        Texture2D* texture = it->second;
        texture->initWithImage(image);
        _textures.erase(it);
        const std::string key = checkFullPath(dstName);
        auto existing = _textures.find(key);
        if (existing != _textures.end())
        {
            // The texture that held the new key would be unreachable from now on.
            if (existing->second != texture)
                existing->second->release();
            existing->second = texture;
        }
        else
        {
            _textures.emplace(key, texture);
        }
    }
    image->release();
}

void TextureCache::removeTexture(Texture2D* texture)
{
    if (!texture)
        return;
    // Only the first entry holding the texture is released and erased.
    for (auto it = _textures.begin(); it != _textures.end(); ++it)
    {
        if (it->second == texture)
        {
            texture->release();
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    auto it = _textures.find(key);
    if (it == _textures.end())
        it = _textures.find(checkFullPath(key));
    if (it != _textures.end())
    {
        it->second->release();
        _textures.erase(it);
    }
}

void TextureCache::removeAllTextures()
{
    for (auto& entry : _textures)
        entry.second->release();
    _textures.clear();
}

// Only textures whose sole reference is the cache's are candidates, and the predicate must also
// agree. A count of 0 means no limit, and a count of 3 stops after three removals. message is a
// format taking the raw path as its one %s.
unsigned int TextureCache::removeTextures(int count, const std::function<bool(Texture2D*)>& shouldRemove,
                                          const char* message)
{
    if (count == 0)
        count = static_cast<int>(_textures.size());
    unsigned int removed = 0;
    FileUtils* fileUtils = FileUtils::getInstance();
    for (auto it = _textures.begin(); it != _textures.end();)
    {
        Texture2D* texture = it->second;
        if (texture->getReferenceCount() == 1 && shouldRemove(texture))
        {
            log(message, fileUtils->getRawPathInRepoCache(it->first).c_str());
            texture->release();
            it = _textures.erase(it);
            ++removed;
            if (count <= 1)
                break;
            --count;
        }
        else
        {
            ++it;
        }
    }
    return removed;
}

unsigned int TextureCache::removeUnusedTextures(int count)
{
    return removeTextures(
        count, [](Texture2D*) { return true; }, "tessera: TextureCache: removing unused texture: %s");
}

unsigned int TextureCache::removeLongTimeUnusedTextures(int count, float seconds)
{
    return removeLongTimeUnusedTexturesWithCallback(nullptr, count, seconds);
}

unsigned int
TextureCache::removeLongTimeUnusedTexturesWithCallback(const std::function<bool(float, Texture2D*)>& callback,
                                                       int count, float seconds)
{
    // The director's last update time is captured once, so every texture is measured from the same
    // point.
    const auto lastUpdate = Director::getInstance()->_lastUpdate;
    return removeTextures(
        count,
        [&](Texture2D* texture) {
            const auto idleNanoseconds =
                std::chrono::duration_cast<std::chrono::nanoseconds>(lastUpdate - texture->getLastRetainTime()).count();
            // Integer division truncates to whole seconds before the conversion to float: 2.9 s of
            // idle time counts as 2, so with seconds set to 2 it is not removed.
            const float idleSeconds = static_cast<float>(idleNanoseconds / 1000000000);
            // The callback, when given, can still veto a texture that is idle long enough.
            return idleSeconds > seconds && (!callback || callback(idleSeconds, texture));
        },
        "tessera: TextureCache: removing long time unused texture: %s");
}

void TextureCache::parseNinePatchImage(Image* image, Texture2D* texture, const std::string& path)
{
    if (!image || !texture || !NinePatchImageParser::isNinePatchImage(path))
        return;
    // Parses the whole image and hands the cap insets to the texture, with nullptr as the first
    // argument.
    const NinePatchImageParser parser(
        image, Rect(0, 0, static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight())), false);
    texture->addSpriteFrameCapInset(nullptr, parser.parseCapInset());
}

// The placeholder is loaded once through addImage and retained on top of the cache's reference, so
// removing it from the cache keeps it alive. A failed load is retried on the next call.
Texture2D* TextureCache::get404Texture()
{
    if (!s_404Texture)
    {
        Texture2D* texture = addImage("res/img/placeholder.png");
        if (texture)
        {
            texture->retain();
            s_404Texture = texture;
        }
    }
    return s_404Texture;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] reports
// ---------------------------------------------------------------------------------------------

std::string TextureCache::getCachedTextureInfo() const
{
    std::string info;
    char line[4096];
    uint32_t totalBytes = 0;
    FileUtils* fileUtils = FileUtils::getInstance();
    for (const auto& entry : _textures)
    {
        Texture2D* texture = entry.second;
        const uint32_t bpp = texture->getBitsPerPixelForFormat();
        const uint32_t bytes = texture->getPixelsByteSize();
        totalBytes += bytes;
        const std::string rawPath = fileUtils->getRawPathInRepoCache(entry.first);
        // The line buffer is rewritten for each texture, and snprintf cuts very long paths. Sizes
        // are shown in KB through >> 10, so 5000 bytes shows as 4 KB.
        std::snprintf(
            line, sizeof(line) - 1, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", rawPath.c_str(),
            static_cast<unsigned long>(texture->getReferenceCount()), static_cast<unsigned long>(texture->getName()),
            static_cast<unsigned long>(texture->getPixelsWide()), static_cast<unsigned long>(texture->getPixelsHigh()),
            static_cast<long>(bpp), static_cast<unsigned long>(bytes >> 10));
        info += line;
    }
    std::snprintf(line, sizeof(line) - 1, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(_textures.size()), static_cast<unsigned long>(totalBytes >> 10),
                  totalBytes / 1048576.0);
    info += line;
    return info;
}

float TextureCache::getCachedTextureMemSize() const
{
    uint32_t totalBytes = 0;
    for (const auto& entry : _textures)
        totalBytes += entry.second->getPixelsByteSize();
    // Bytes are converted to MB by dividing by 1048576, so 3145728 bytes gives 3.0.
    return static_cast<float>(totalBytes / 1048576.0);
}

// Font atlas textures are tracked by FontAtlasCache, not in _textures, so these two calls delegate
// to it.
std::string TextureCache::getCachedFontTextureInfo() const { return FontAtlasCache::getCachedTextureInfo(); }

float TextureCache::getCachedFontTextureMemSize() const { return FontAtlasCache::getCachedTextureMemSize(); }

std::vector<std::string> TextureCache::getCachedTextureKeys() const
{
    std::vector<std::string> keys;
    // Returns a copy of the keys, so later changes to the cache don't affect it.
    keys.reserve(_textures.size());
    for (const auto& entry : _textures)
        keys.push_back(entry.first);
    return keys;
}

} // namespace tessera
