/*
 * Maps file paths to sound ids of the sound engine, loading a file on its first request and
 * unloading it on release. Ids come first from a stack of released ids and otherwise from a
 * counter, so ids stay small and get reused. The engine must be given at creation, since every
 * load and unload goes through it.
 */
#include "audio/sound/CDBufferManager.h"

#include <new>

#include "audio/sound/CDSoundEngine.h"

namespace tessera {

CDBufferManager* CDBufferManager::create(CDSoundEngine* theSoundEngine)
{
    return createWith(new (std::nothrow) CDBufferManager(),
                      [&](CDBufferManager* manager) { return manager->initWithEngine(theSoundEngine); });
}

bool CDBufferManager::initWithEngine(CDSoundEngine* theSoundEngine)
{
    soundEngine = theSoundEngine;
    loadedBuffers.reserve(64);
    return soundEngine != nullptr;
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create)
{
    auto found = loadedBuffers.find(filePath);
    if (found != loadedBuffers.end())
        return found->second;
    if (!create)
        return -1;

    int soundId = 0;
    if (!freedBuffers.empty())
    {
        soundId = freedBuffers.back();
        freedBuffers.pop_back();
    }
    else
    {
        soundId = nextBufferId++;
    }
    // A failed load puts the id back on the free stack, so the next request takes it again.
    if (!soundEngine->loadBuffer(soundId, filePath))
    {
        freedBuffers.push_back(soundId);
        return -1;
    }
    loadedBuffers[filePath] = soundId;
    return soundId;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath)
{
    auto found = loadedBuffers.find(filePath);
    if (found == loadedBuffers.end())
        return;
    const int soundId = found->second;
    soundEngine->unloadBuffer(soundId);
    loadedBuffers.erase(found);
    freedBuffers.push_back(soundId);
}

} // namespace tessera
