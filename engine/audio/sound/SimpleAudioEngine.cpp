/*
 * One flat facade over the audio stack: background music calls go to the shared CDAudioManager,
 * effects go to its CDSoundEngine, and CDBufferManager maps file paths to sound ids before a play.
 * The three collaborators live in static pointers filled by init, so every instance shares them.
 * sharedEngine builds the single instance on first use, and end tears it down. One recursive class
 * lock guards creation and teardown.
 */
#include "audio/sound/SimpleAudioEngine.h"

#include <mutex>
#include <new>

#include "audio/sound/CDAudioManager.h"
#include "audio/sound/CDBufferManager.h"
#include "audio/sound/CDSoundEngine.h"
#include "core/Log.h"

namespace tessera {

CDAudioManager* SimpleAudioEngine::am = nullptr;
CDSoundEngine* SimpleAudioEngine::soundEngine = nullptr;
CDBufferManager* SimpleAudioEngine::bufferManager = nullptr;

namespace {

std::recursive_mutex& classLock()
{
    // The lock is heap-allocated and never freed, so it stays usable even while other statics are
    // being destroyed.
    static std::recursive_mutex* lock = new std::recursive_mutex();
    return *lock;
}

SimpleAudioEngine* s_sharedEngine = nullptr;

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (!s_sharedEngine)
    {
        auto* engine = new (std::nothrow) SimpleAudioEngine();
        if (!engine)
            return nullptr;
        // A failed init leaves no shared engine, so the next call tries again from scratch.
        if (!engine->init())
        {
            delete engine;
            return nullptr;
        }
        s_sharedEngine = engine;
    }
    return s_sharedEngine;
}

SimpleAudioEngine* SimpleAudioEngine::create()
{
    std::lock_guard<std::recursive_mutex> lock(classLock());
    TS_RETURN_IF(s_sharedEngine != nullptr, nullptr, "Attempted to allocate a second instance of a singleton.");
    return createWith(new (std::nothrow) SimpleAudioEngine(), [](SimpleAudioEngine* engine) { return engine->init(); });
}

bool SimpleAudioEngine::init()
{
    am = CDAudioManager::sharedManager();
    if (!am)
        return false;
    soundEngine = am->soundEngine();
    bufferManager = CDBufferManager::create(soundEngine);
    if (!bufferManager)
        return false;
    // The engine's own reference, given back by end or by the destructor.
    bufferManager->retain();
    mute_ = false;
    enabled_ = true;
    return true;
}

void SimpleAudioEngine::end()
{
    std::lock_guard<std::recursive_mutex> lock(classLock());
    am = nullptr;
    CDAudioManager::end();
    // The buffer manager pointer is nulled before the shared engine is released, so the destructor
    // run by that release finds null and does not release the manager a second time.
    if (bufferManager)
        bufferManager->release();
    bufferManager = nullptr;
    if (s_sharedEngine)
        s_sharedEngine->release();
    s_sharedEngine = nullptr;
}

SimpleAudioEngine::~SimpleAudioEngine()
{
    am = nullptr;
    soundEngine = nullptr;
    if (bufferManager)
        bufferManager->release();
    bufferManager = nullptr;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) { am->preloadBackgroundMusic(filePath); }

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) { am->playBackgroundMusic(filePath, true); }

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop)
{
    am->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() { am->stopBackgroundMusic(); }

void SimpleAudioEngine::pauseBackgroundMusic() { am->pauseBackgroundMusic(); }

void SimpleAudioEngine::resumeBackgroundMusic() { am->resumeBackgroundMusic(); }

void SimpleAudioEngine::rewindBackgroundMusic() { am->rewindBackgroundMusic(); }

bool SimpleAudioEngine::isBackgroundMusicPlaying() { return am->isBackgroundMusicPlaying(); }

bool SimpleAudioEngine::willPlayBackgroundMusic() { return am->willPlayBackgroundMusic(); }

float SimpleAudioEngine::backgroundMusicVolume() { return am->backgroundMusic()->volume(); }

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) { am->backgroundMusic()->setVolume(volume); }

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop)
{
    // Plays at unchanged pitch, centred, and at full gain.
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain)
{
    const int soundId = bufferManager->bufferForFile(filePath, true);
    // A file that yields no sound id is reported the same way as a muted engine.
    if (soundId == -1)
        return kCDResultMuted;
    // Every effect from this facade plays in source group 0.
    return soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

// The argument is the source name that playEffect answered, not a sound id.
void SimpleAudioEngine::stopEffect(ALuint soundId) { soundEngine->stopSound(soundId); }

void SimpleAudioEngine::pauseEffect(ALuint soundId) { soundEngine->pauseSound(soundId); }

void SimpleAudioEngine::resumeEffect(ALuint soundId) { soundEngine->resumeSound(soundId); }

void SimpleAudioEngine::pauseAllEffects() { soundEngine->pauseAllSounds(); }

void SimpleAudioEngine::resumeAllEffects() { soundEngine->resumeAllSounds(); }

void SimpleAudioEngine::stopAllEffects() { soundEngine->stopAllSounds(); }

// Same lookup as playEffect, with the result dropped and nothing played.
void SimpleAudioEngine::preloadEffect(const std::string& filePath) { bufferManager->bufferForFile(filePath, true); }

void SimpleAudioEngine::unloadEffect(const std::string& filePath) { bufferManager->releaseBufferForFile(filePath); }

float SimpleAudioEngine::effectsVolume() { return soundEngine->masterGain(); }

void SimpleAudioEngine::setEffectsVolume(float volume) { soundEngine->setMasterGain(volume); }

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath)
{
    const int soundId = bufferManager->bufferForFile(filePath, true);
    if (soundId == -1)
        return nullptr;
    // Uses source group 0, like playEffect.
    return soundEngine->soundSourceForSound(soundId, 0);
}

void SimpleAudioEngine::setMute(bool muteValue)
{
    // Repeating the current value does not reach the manager.
    if (muteValue == mute_)
        return;
    mute_ = muteValue;
    am->setMute(muteValue);
}

void SimpleAudioEngine::setEnabled(bool enabledValue)
{
    if (enabledValue == enabled_)
        return;
    enabled_ = enabledValue;
    am->setEnabled(enabledValue);
}

} // namespace tessera
