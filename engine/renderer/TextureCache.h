#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"
#include "renderer/Texture2D.h"

namespace tessera {

class Image;
class Scheduler;

// The textures made from image files, keyed by full path, so that everything
// naming a file shares one Texture2D. Loads synchronously (addImage) or on four
// loader threads that only decode; a drain scheduled on the main thread every
// frame while requests are pending makes the textures and calls back. Requests
// are served once per callback key. Textures only the cache holds can be
// removed by count or by how long nobody has retained them.
// Everything but the loaders runs on the main thread.
class TextureCache : public Ref
{
public:
    static void setETC1AlphaFileSuffix(const std::string& suffix);
    static std::string getETC1AlphaFileSuffix();

    TextureCache();
    ~TextureCache() override;

    virtual std::string getDescription() const;

    // The texture of a file, loaded and cached under its full path on first use;
    // null when it cannot be loaded.
    Texture2D* addImage(const std::string& filepath);
    // The texture under the key, or one made from the image and cached under the
    // key as given (no path resolution).
    Texture2D* addImage(Image* image, const std::string& key);

    // The callback always runs on the main thread, with the texture or null.
    // Requests under one callback key are served by the key's first request.
    virtual void addImageAsync(const std::string& filepath, const std::function<void(Texture2D*)>& callback);
    void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback,
                       const std::string& callbackKey, bool pushBack = true);
    // Pending requests under the key are answered without calling back.
    virtual void unbindImageAsync(const std::string& callbackKey);
    virtual void unbindAllImageAsync();

    // The full path of a name, preferring a ".pvr.ccz" twin; the choice is
    // recorded in the file lookup dictionary.
    std::string checkFullPath(const std::string& path);

    Texture2D* getTextureForKey(const std::string& key);
    std::string getTextureFilePath(Texture2D* texture) const;

    bool reloadTexture(const std::string& fileName);
    void renameTextureWithKey(const std::string& srcName, const std::string& dstName);

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    // At most `count` textures that only the cache holds (0: all of them).
    unsigned int removeUnusedTextures(int count = 0);
    // As removeUnusedTextures, for textures idle more than `seconds`.
    unsigned int removeLongTimeUnusedTextures(int count, float seconds);
    unsigned int removeLongTimeUnusedTexturesWithCallback(const std::function<bool(float, Texture2D*)>& callback,
                                                          int count, float seconds);

    std::string getCachedTextureInfo() const;
    float getCachedTextureMemSize() const;
    std::vector<std::string> getCachedTextureKeys() const;
    // The font atlas cache's reports.
    std::string getCachedFontTextureInfo() const;
    float getCachedFontTextureMemSize() const;

    // The placeholder "res/img/placeholder.png", kept for the life of the process.
    Texture2D* get404Texture();

    // When the path ends in ".9.png", the guide lines of the image become the
    // texture's cap insets (for the whole texture).
    void parseNinePatchImage(Image* image, Texture2D* texture, const std::string& path);

    // Stops the loader threads; requests still queued are never answered.
    void waitForQuit();

    // The response drain, scheduled every frame while requests are pending.
    void addImageAsyncCallBack(float dt);

    // One asynchronous request. The callback is cleared on the main thread only;
    // loaders read `bound` to skip decoding for unbound requests.
    struct AsyncStruct
    {
        AsyncStruct(const std::string& fn, const std::function<void(Texture2D*)>& f, const std::string& key);
        ~AsyncStruct();

        std::string filename;
        std::function<void(Texture2D*)> callback;
        std::string callbackKey;
        Image* image = nullptr;
        Image* imageAlpha = nullptr;
        Texture2D::PixelFormat pixelFormat;
        bool loadSuccess = false;
        std::atomic<bool> bound{true};
    };

protected:
    // A key's requests whose callbacks are being called: unbinding reaches those not yet called.
    struct Answering
    {
        std::vector<AsyncStruct*>* requests;
        const size_t* current;
    };

    void loadImage();
    void unbindRequests(std::vector<AsyncStruct*>& requests, size_t from);
    void unscheduleDrain();
    unsigned int removeTextures(int count, const std::function<bool(Texture2D*)>& shouldRemove, const char* message);
    // Drops every request not yet answered; their callbacks are never called.
    void dropPendingRequests();

    std::thread* _loadingThreads[4] = {nullptr, nullptr, nullptr, nullptr};
    std::unordered_map<std::string, std::vector<AsyncStruct*>> _callbackMap;
    std::deque<AsyncStruct*> _requestQueue;
    std::deque<AsyncStruct*> _responseQueue;
    std::mutex _requestMutex;
    std::mutex _responseMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false;
    int _asyncRefCount = 0;
    std::unordered_map<std::string, Texture2D*> _textures;
    // The scheduler the drain is on, retained while it is scheduled.
    Scheduler* _drainScheduler = nullptr;
    // Innermost last: a callback may load synchronously, which drains again.
    std::vector<Answering> _answering;

    static std::string s_etc1AlphaFileSuffix;
    static Texture2D* s_404Texture;
};

} // namespace tessera
