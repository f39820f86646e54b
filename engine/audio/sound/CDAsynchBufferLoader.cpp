/*
 * Holds the request objects and the loader that feeds them to CDSoundEngine. The constructor
 * copies each non-null request's id and path into a plain list, so the Ref requests are not needed
 * afterwards. main() then loads the entries one by one on whichever thread calls it, steps the
 * engine's progress, and posts completion.
 */
#include "audio/sound/CDAsynchBufferLoader.h"

#include <new>

#include "audio/sound/CDSoundEngine.h"
#include "platform/linux/NotificationCenter.h"

namespace tessera {

CDBufferLoadRequest* CDBufferLoadRequest::create(int soundId, const std::string& filePath)
{
    return createWith(new (std::nothrow) CDBufferLoadRequest(),
                      [&](CDBufferLoadRequest* request) { return request->init(soundId, filePath); });
}

bool CDBufferLoadRequest::init(int soundId, const std::string& filePath)
{
    _soundId = soundId;
    _filePath = filePath;
    return true;
}

CDAsynchBufferLoader::CDAsynchBufferLoader(const std::vector<CDBufferLoadRequest*>& loadRequests,
                                           CDSoundEngine* theSoundEngine)
    : _soundEngine(theSoundEngine)
{
    for (const CDBufferLoadRequest* request : loadRequests)
    {
        // Null entries are skipped, so the progress step is 1 divided by the number of non-null
        // requests.
        if (request)
            _loadRequests.push_back({request->soundId(), request->filePath()});
    }
}

void CDAsynchBufferLoader::main()
{
    _soundEngine->setAsynchLoadProgress(0.0f);
    if (!_loadRequests.empty())
    {
        // With 4 requests the step is 0.25, and progress reads 0, 0.25, 0.5, 0.75 and then 1.0.
        const float increment = 1.0f / static_cast<float>(_loadRequests.size());
        for (const Request& request : _loadRequests)
        {
            _soundEngine->loadBuffer(request.soundId, request.filePath);
            _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + increment);
        }
    }
    // Set to exactly 1.0 so that rounding in the summed steps cannot leave progress just short. An
    // empty list goes from 0 straight to 1.
    _soundEngine->setAsynchLoadProgress(1.0f);
    platform::NotificationCenter::defaultCenter()->postNotification(kCDN_AsynchLoadComplete, nullptr);
}

} // namespace tessera
